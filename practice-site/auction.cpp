/*
 * Money arithmetic and proxy bidding for the practice site, all in integer cents. bid keeps the
 * high bidder's maximum hidden and moves the visible price only as far as it takes to beat the
 * runner-up, then lifts it to the reserve once the high maximum reaches that. pageLines turns this
 * state into the item page's text, writing each amount with the money function it is given.
 */
#include "auction.h"

#include <QRegularExpression>

namespace practicesite {

Cents bidIncrement(Cents price)
{
    struct Step {
        Cents below;
        Cents increment;
    };
    // Steps are checked in order and the first bound above the price wins: 499 is below 500 and
    // rises by 25. The bound 0 closes the table, so 50000 and above rise by 1000.
    static const Step steps[] = {{100, 5},     {500, 25},    {2500, 50}, {10000, 100},
                                 {25000, 250}, {50000, 500}, {0, 1000}};
    for (const Step &s : steps) {
        if (s.below == 0 || price < s.below)
            return s.increment;
    }
    return 1000;
}

QString moneyText(Cents amount)
{
    const QString sign = amount < 0 ? QStringLiteral("-") : QString();
    const Cents a = qAbs(amount);
    // The sign is written apart from the absolute value, so -5 gives "-0.05"; the whole part 0
    // carries no sign of its own.
    return sign + QStringLiteral("%1.%2").arg(a / 100).arg(int(a % 100), 2, 10, QLatin1Char('0'));
}

bool parseMoney(const QString &text, Cents *amount)
{
    // Up to ten whole digits keeps every sum far inside 64 bits.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,10})(?:\\.(\\d{0,2}))?$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    // A short or missing fraction is padded on the right: "7" and "7." give 700, and "12.5" gives
    // 1250.
    const QString fraction = m.captured(2).leftJustified(2, QLatin1Char('0'));
    *amount = m.captured(1).toLongLong() * 100 + fraction.toLongLong();
    return true;
}

QString maskedBidder(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("***");
    // A one-character name shows that character on both sides.
    return name.front() + QStringLiteral("***") + name.back();
}

QString outcomeName(BidOutcome outcome)
{
    switch (outcome) {
    case BidOutcome::High:
        return QStringLiteral("high");
    case BidOutcome::Outbid:
        return QStringLiteral("outbid");
    case BidOutcome::TooLow:
        return QStringLiteral("too-low");
    case BidOutcome::Ended:
        return QStringLiteral("ended");
    case BidOutcome::Unchanged:
        return QStringLiteral("unchanged");
    }
    // The switch names every enumerator, so this empty string is only for a value outside them.
    return QString();
}

AuctionRules::AuctionRules(qint64 endMs, Cents start, Cents reserve)
    : m_endMs(endMs), m_start(start), m_reserve(reserve), m_price(start)
{
}

Cents AuctionRules::minimumBid() const
{
    // Before the first bid the start price is enough; after it, the price plus its increment, so a
    // price of 1000 asks 1050.
    return m_bids == 0 ? m_start : m_price + bidIncrement(m_price);
}

BidOutcome AuctionRules::bid(const QString &bidder, Cents maximum, qint64 atMs)
{
    if (ended(atMs))
        return BidOutcome::Ended;
    // The high bidder again: the same maximum (a repeated confirmation) or a lower one changes
    // nothing; a higher one raises the maximum. The price never moves on one's own bid.
    if (m_bids > 0 && bidder == m_highBidder) {
        if (maximum <= m_highMaximum)
            return BidOutcome::Unchanged;
        m_highMaximum = maximum;
        ++m_bids;
        // Going past the reserve is the one case where one's own bid lifts the price, and only up
        // to the reserve.
        if (hasReserve() && m_highMaximum >= m_reserve)
            m_price = qMax(m_price, m_reserve);
        return BidOutcome::High;
    }
    // The check is against the visible price, not the hidden maximum, so a bid between them is
    // accepted and comes back Outbid.
    if (maximum < minimumBid())
        return BidOutcome::TooLow;

    if (m_bids == 0) {
        m_highBidder = bidder;
        m_highMaximum = maximum;
        m_price = m_start;
    } else if (maximum > m_highMaximum) {
        // The new leader pays one increment over the old maximum, capped at its own: old 1000 and
        // new 2000 give min(2000, 1050) = 1050.
        m_price = qMin(maximum, m_highMaximum + bidIncrement(m_highMaximum));
        m_highBidder = bidder;
        m_highMaximum = maximum;
    } else {
        // A tie goes to the earlier maximum, which is the one already standing.
        m_price = qMin(m_highMaximum, maximum + bidIncrement(maximum));
    }
    ++m_bids;
    if (hasReserve() && m_highMaximum >= m_reserve)
        m_price = qMax(m_price, m_reserve);
    // The outcome depends on who holds the maximum after this bid, not on who sent it.
    return bidder == m_highBidder ? BidOutcome::High : BidOutcome::Outbid;
}

QStringList AuctionRules::pageLines(qint64 nowMs, const std::function<QString(Cents)> &money) const
{
    QStringList lines;
    if (!ended(nowMs)) {
        lines << QStringLiteral("Current price: %1").arg(money(m_price))
              << QStringLiteral("Bids: %1").arg(m_bids);
        if (m_bids > 0)
            lines << QStringLiteral("High bidder: %1").arg(maskedBidder(m_highBidder));
        if (hasReserve())
            lines << (reserveMet() ? QStringLiteral("Reserve met")
                                   : QStringLiteral("Reserve not met"));
        return lines;
    }
    lines << QStringLiteral("Bidding has ended.") << QStringLiteral("Bids: %1").arg(m_bids);
    if (m_bids == 0) {
        lines << QStringLiteral("Not sold: no bids.")
              << QStringLiteral("Starting bid: %1").arg(money(m_start));
    } else if (hasReserve() && !reserveMet()) {
        // With bids but the reserve unmet, the price is shown as the highest bid even though
        // nothing is sold.
        lines << QStringLiteral("Not sold: reserve not met.")
              << QStringLiteral("Highest bid: %1").arg(money(m_price));
    } else {
        lines << QStringLiteral("Winning bidder: %1").arg(maskedBidder(m_highBidder))
              << QStringLiteral("Final price: %1").arg(money(m_price));
    }
    return lines;
}

}  // namespace practicesite
