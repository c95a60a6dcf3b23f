#pragma once
// What an auction's item page says about its price and, after the end, its result; and the
// money texts and rules shared by everything that reads or shows a price. Money is held in
// whole cents so that comparisons with the snipe amount are exact.
#include <QString>
#include <QtGlobal>

using Cents = qint64;

enum class Stage {
    Unreadable,     // neither a readable price nor a readable result
    Running,        // price, bids and high bidder as they stand now
    Sold,           // ended: highBidder won at price
    ReserveNotMet,  // ended unsold: price is the highest bid
    NoBids,         // ended unsold: nobody bid
};

enum class Reserve { None, NotMet, Met };

struct ItemPageState {
    Stage stage = Stage::Unreadable;
    Cents price = 0;
    int bids = 0;        // as the page says; 0 when it does not say
    QString highBidder;  // masked; the winner once sold, empty when nobody bid
    Reserve reserve = Reserve::None;
    bool operator==(const ItemPageState &other) const
    {
        return stage == other.stage && price == other.price && bids == other.bids
               && highBidder == other.highBidder && reserve == other.reserve;
    }
    bool ended() const { return stage != Stage::Unreadable && stage != Stage::Running; }
};

// Reads the page's text lines whatever markup surrounds them: tags are dropped (a block tag
// ends a line), character references decoded, blanks collapsed, labels matched whatever
// their case. A page that says the bidding has ended but not how, or that shows no
// readable current price while running, is Unreadable.
ItemPageState ReadItemPage(const QString &html);

// The stage as one word, for files and messages: "unreadable", "running", "sold",
// "reserve-not-met", "no-bids"; StageFromWord reads it back.
QString StageWord(Stage stage);
bool StageFromWord(const QString &word, Stage *stage);

// "23.50": two decimals, a dot, no currency sign and no thousands separator.
QString MoneyText(Cents cents);
// What a user types for an amount: "25", "25.5", "25.00", ".50", "1,234.50", blanks around.
// Commas only between groups of three digits (so that "25,50" is refused, not read as 2550),
// at most two decimals, nothing negative, at most 13 whole digits.
bool ParseMoney(const QString &text, Cents *cents);

// The step by which a bid must beat the current price, by the price's band.
Cents BidIncrement(Cents price);

// How the site shows a bidder: first character, "***", last character ("alice" -> "a***e",
// "x" -> "x***x"); empty for an empty id.
QString MaskedBidder(const QString &userId);
// Whether the masked name shown by the site is this user's. User ids are not case-sensitive
// at the site, so neither is the comparison.
bool IsMaskOf(const QString &masked, const QString &userId);
