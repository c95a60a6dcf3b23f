#pragma once
// How an auction ended for the user, in the journal and in the status column, and the rule
// that skips a snipe the price has already passed.
#include "itempage.h"
#include "journal.h"

#include <QString>
#include <optional>

namespace outcome {

enum class Result { Won, Lost, Unsold };

struct AuctionOutcome {
    Result result = Result::Unsold;
    Cents price = 0;             // the final price; the highest bid when the reserve was not met
    QString winner;              // masked, as the site shows it; empty when unsold
    bool reserveNotMet = false;  // unsold with bids; false for no bids
    bool operator==(const AuctionOutcome &other) const
    {
        return result == other.result && price == other.price && winner == other.winner
               && reserveNotMet == other.reserveNotMet;
    }
};

// What an ended page means for this user (won when the winner's masked name is theirs);
// nothing for a page of an auction still running or an unreadable one.
std::optional<AuctionOutcome> OutcomeOf(const ItemPageState &state, const QString &userId);

// The journal line: event won, lost or unsold; detail "23.50", "31.00 r***2",
// "reserve not met" or "no bids". amount is the snipe amount as the row holds it.
journal::Entry OutcomeEntry(const AuctionOutcome &outcome, double time, const QString &auctionId,
                            const QString &amount);
// Reads back what OutcomeEntry writes; nothing for any other entry.
std::optional<AuctionOutcome> OutcomeFromEntry(const journal::Entry &entry);

// "won at 23.50", "lost: went for 31.00, your maximum 25.00", "not sold: reserve not met",
// "not sold: no bids"; "ended: went for 12.50" for a row only tracked (amount 0).
QString OutcomeStatus(const AuctionOutcome &outcome, const QString &amount);

// Whether the site would refuse the snipe already: its amount is below the current price
// plus one increment. While nobody has bid, the start price itself may be bid, so only a
// price above the amount makes it hopeless. No amount (0) is no snipe, never hopeless.
bool SnipeIsHopeless(Cents price, Cents amount, int bids = 1);

// Why the site would refuse the snipe's amount by the price of its running auction, for its
// status: "below the current price 41.00", or "below the least bid 42.00 at the current price
// 41.00" for an amount that is not under the price but under the price plus one increment;
// empty when the amount is enough, or 0.
QString BelowPriceNote(Cents price, const QString &currency, Cents amount, int bids);

// The journal line of a skipped snipe: detail "31.00 25.00", the price and the amount.
journal::Entry SkippedEntry(double time, const QString &auctionId, const QString &amount,
                            Cents price, Cents amountCents);
// "outbid before the snipe: price 31.00, your maximum 25.00".
QString SkippedStatus(Cents price, Cents amount);

// The status text for a won, lost, unsold or skipped journal entry; empty for any other
// entry or a detail that does not read.
QString StatusOfEntry(const journal::Entry &entry);

}  // namespace outcome
