/*
 * Turns an ended item page into won, lost or unsold for the user, writes that as a journal entry,
 * reads it back, and words it for the status column. The journal detail holds money text, which
 * lets OutcomeFromEntry and StatusOfEntry parse what OutcomeEntry and SkippedEntry wrote. It also
 * decides when a snipe's amount can no longer beat the current price, and words that refusal.
 */
#include "auctionoutcome.h"

namespace outcome {

namespace {

// Written into journal details and compared exactly when reading them back, so an unsold entry
// with any other detail reads as nothing.
const QString kReserveNotMet = QStringLiteral("reserve not met");
const QString kNoBids = QStringLiteral("no bids");

// The amount as money text when it reads as money, else as the row holds it.
QString amountShown(const QString &amount)
{
    Cents cents = 0;
    // An amount that does not parse as money is shown trimmed rather than dropped.
    return ParseMoney(amount, &cents) ? MoneyText(cents) : amount.trimmed();
}

}  // namespace

std::optional<AuctionOutcome> OutcomeOf(const ItemPageState &state, const QString &userId)
{
    AuctionOutcome o;
    o.price = state.price;
    switch (state.stage) {
    case Stage::Sold:
        o.winner = state.highBidder;
        o.result = IsMaskOf(state.highBidder, userId) ? Result::Won : Result::Lost;
        return o;
    case Stage::ReserveNotMet:
        // Reserve not met stays Unsold and keeps the page's price.
        o.reserveNotMet = true;
        return o;
    case Stage::NoBids:
        // With no bids, the page's price is not kept.
        o.price = 0;
        return o;
    case Stage::Running:
    case Stage::Unreadable:
        break;
    }
    return std::nullopt;
}

journal::Entry OutcomeEntry(const AuctionOutcome &outcome, double time, const QString &auctionId,
                            const QString &amount)
{
    journal::Entry e{time, auctionId, amount, QString(), QString()};
    switch (outcome.result) {
    case Result::Won:
        e.event = journal::Won;
        e.detail = MoneyText(outcome.price);
        break;
    case Result::Lost:
        e.event = journal::Lost;
        e.detail = MoneyText(outcome.price) + QLatin1Char(' ') + outcome.winner;
        break;
    case Result::Unsold:
        e.event = journal::Unsold;
        e.detail = outcome.reserveNotMet ? kReserveNotMet : kNoBids;
        break;
    }
    return e;
}

std::optional<AuctionOutcome> OutcomeFromEntry(const journal::Entry &entry)
{
    AuctionOutcome o;
    if (entry.event == journal::Unsold) {
        if (entry.detail != kReserveNotMet && entry.detail != kNoBids)
            return std::nullopt;
        // An unsold outcome reads back with price 0, since its entry stores no price.
        o.reserveNotMet = entry.detail == kReserveNotMet;
        return o;
    }
    const bool won = entry.event == journal::Won;
    if (!won && entry.event != journal::Lost)
        return std::nullopt;
    const qsizetype blank = entry.detail.indexOf(QLatin1Char(' '));
    // A lost detail is split at its first space: "31.00 r***2" gives price "31.00" and winner
    // "r***2"; with no space the whole detail is the price and the winner is empty.
    const QString price = won || blank < 0 ? entry.detail : entry.detail.left(blank);
    if (!ParseMoney(price, &o.price))
        return std::nullopt;
    o.result = won ? Result::Won : Result::Lost;
    if (!won)
        o.winner = blank < 0 ? QString() : entry.detail.mid(blank + 1);
    return o;
}

QString OutcomeStatus(const AuctionOutcome &outcome, const QString &amount)
{
    // A row only tracked had no snipe to win or lose.
    Cents cents = 0;
    // An amount that parses to 0 or less means the row was only tracked; an amount that does not
    // parse falls through to won or lost.
    if (outcome.result != Result::Unsold && ParseMoney(amount, &cents) && cents <= 0)
        return QStringLiteral("ended: went for %1").arg(MoneyText(outcome.price));
    switch (outcome.result) {
    case Result::Won:
        return QStringLiteral("won at %1").arg(MoneyText(outcome.price));
    case Result::Lost:
        return QStringLiteral("lost: went for %1, your maximum %2")
            .arg(MoneyText(outcome.price), amountShown(amount));
    case Result::Unsold:
        break;
    }
    return QStringLiteral("not sold: ") + (outcome.reserveNotMet ? kReserveNotMet : kNoBids);
}

bool SnipeIsHopeless(Cents price, Cents amount, int bids)
{
    if (amount <= 0)
        return false;
    if (bids <= 0)
        return price > amount;
    // With bids, the amount must reach the price plus one increment: if BidIncrement(4100) were
    // 100, an amount of 4150 gives 4100 > 4050, so the snipe is hopeless, while 4200 passes.
    return price > amount - BidIncrement(price);
}

QString BelowPriceNote(Cents price, const QString &currency, Cents amount, int bids)
{
    if (!SnipeIsHopeless(price, amount, bids))
        return QString();
    // An amount under the price itself names only the price; otherwise the amount lies between the
    // price and the least bid.
    if (amount < price)
        return QStringLiteral("below the current price %1").arg(MoneyShown(price, currency));
    return QStringLiteral("below the least bid %1 at the current price %2")
        .arg(MoneyShown(price + BidIncrement(price), currency), MoneyShown(price, currency));
}

journal::Entry SkippedEntry(double time, const QString &auctionId, const QString &amount,
                            Cents price, Cents amountCents)
{
    return {time, auctionId, amount, journal::Skipped,
            MoneyText(price) + QLatin1Char(' ') + MoneyText(amountCents)};
}

QString SkippedStatus(Cents price, Cents amount)
{
    return QStringLiteral("outbid before the snipe: price %1, your maximum %2")
        .arg(MoneyText(price), MoneyText(amount));
}

QString StatusOfEntry(const journal::Entry &entry)
{
    if (entry.event == journal::Skipped) {
        // Reverses SkippedEntry's detail: exactly two space-separated money texts, otherwise an
        // empty status.
        const QStringList parts = entry.detail.split(QLatin1Char(' '));
        Cents price = 0, amount = 0;
        if (parts.size() != 2 || !ParseMoney(parts.at(0), &price)
            || !ParseMoney(parts.at(1), &amount))
            return QString();
        return SkippedStatus(price, amount);
    }
    const std::optional<AuctionOutcome> o = OutcomeFromEntry(entry);
    return o ? OutcomeStatus(*o, entry.amount) : QString();
}

}  // namespace outcome
