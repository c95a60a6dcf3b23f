#pragma once
// The practice site's auction rules: start price, reserve, increments and proxy bidding,
// in whole cents so that no sum is ever off by a rounding.
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

namespace practicesite {

using Cents = qint64;

// The step by which a price must rise at this price level.
Cents bidIncrement(Cents price);
// "23.50": two decimals, a dot, no currency sign.
QString moneyText(Cents amount);
// Reads "12.50", "12.5", "7" or "7."; false for anything else, signs included.
bool parseMoney(const QString &text, Cents *amount);
// "alice" -> "a***e", "x" -> "x***x".
QString maskedBidder(const QString &name);

// Unchanged: the high bidder sent a maximum no higher than the one standing.
enum class BidOutcome { High, Outbid, TooLow, Ended, Unchanged };
// "high", "outbid", "too-low", "ended", "unchanged": the words of the site's records.
QString outcomeName(BidOutcome outcome);

// What an auction is created with. A reserve of 0 means none.
struct Rival {
    Cents maximum = 0;
    double secondsBeforeEnd = 0;
    QString name;
};
struct AuctionTerms {
    Cents start = 100;
    Cents reserve = 0;
    QList<Rival> rivals;
};

class AuctionRules {
public:
    AuctionRules() = default;
    AuctionRules(qint64 endMs, Cents start, Cents reserve);

    // One maximum bid from bidder at atMs (site epoch ms); the answer says how it stands.
    BidOutcome bid(const QString &bidder, Cents maximum, qint64 atMs);

    bool ended(qint64 nowMs) const { return nowMs >= m_endMs; }
    qint64 endMs() const { return m_endMs; }
    Cents price() const { return m_price; }
    Cents minimumBid() const;
    int bidCount() const { return m_bids; }
    QString highBidder() const { return m_highBidder; }
    Cents highMaximum() const { return m_highMaximum; }
    bool hasReserve() const { return m_reserve > 0; }
    bool reserveMet() const { return m_bids > 0 && m_highMaximum >= m_reserve; }

    Cents start() const { return m_start; }

    // The item page's lines about the bidding (plain text, one per paragraph), the amounts
    // written by money.
    QStringList pageLines(qint64 nowMs,
                          const std::function<QString(Cents)> &money = moneyText) const;

private:
    qint64 m_endMs = 0;
    Cents m_start = 100;
    Cents m_reserve = 0;
    Cents m_price = 100;
    int m_bids = 0;
    QString m_highBidder;
    Cents m_highMaximum = 0;
};

}  // namespace practicesite
