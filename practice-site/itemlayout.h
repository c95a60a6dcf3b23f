#pragma once
// The item page's bidding block in the layouts the real site has used over the years, and the
// money forms of its currencies, so that a reader of item pages meets them all here:
//  - plain: one paragraph per line, "Current price: 23.50", "Bids: 7", bare amounts;
//  - table: label and value in two cells, "Current bid:" / "Starting bid:" / "Winning bid:",
//    "Bid history: 7 bids", the bidder with feedback figures, "Bidding has ended on this item.";
//  - modern: label and value in two spans without a colon, "[7 bids]", the count in a script
//    variable, "Sold for", "Winner:", "This listing has ended.".
#include "auction.h"

#include <QString>
#include <QStringList>

namespace practicesite {

enum class ItemLayout { Plain, Table, Modern };

// "plain", "table", "modern".
QString itemLayoutName(ItemLayout layout);
bool itemLayoutFromName(const QString &name, ItemLayout *layout);

// How an auction's amounts are written, by name: "none" (bare "1234.50"), "usd"
// ("US $1,234.50"), "dollar" ("$"), "cad" ("C $"), "aud" ("AU $"), "gbp" ("GBP 1,234.50"),
// "pound" ("£"), "eur" ("EUR 1.234,50"), "eur-after" ("1.234,50 EUR"). Empty: the layout's
// own (none for plain, usd for the others).
bool isCurrencyName(const QString &name);
QString moneyIn(Cents amount, const QString &currency, ItemLayout layout);

// The HTML lines of the bidding block, the time left included.
QStringList biddingBlock(ItemLayout layout, const QString &currency, const AuctionRules &rules,
                         qint64 nowMs, const QString &timeLeft);

}  // namespace practicesite
