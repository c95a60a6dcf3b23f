#pragma once
// What an auction's item page says about its price and, after the end, its result; and the
// money texts and rules shared by everything that reads or shows a price. Money is held in
// whole cents so that comparisons with the snipe amount are exact.
#include <QString>
#include <QtGlobal>

#include <utility>

using Cents = qint64;

enum class Stage {
    Unreadable,     // neither a readable price nor a readable result
    Running,        // price, bids and high bidder as they stand now
    Sold,           // ended: highBidder won at price
    ReserveNotMet,  // ended unsold: price is the highest bid
    NoBids,         // ended unsold: nobody bid
};

enum class Reserve { None, NotMet, Met };

// The bid count of a page that does not give one.
constexpr int kBidsNotShown = -1;

struct ItemPageState {
    ItemPageState() = default;
    ItemPageState(Stage stage_, Cents price_, int bids_, QString highBidder_, Reserve reserve_,
                  QString currency_ = QString(), QString problem_ = QString())
        : stage(stage_), price(price_), bids(bids_), highBidder(std::move(highBidder_)),
          reserve(reserve_), currency(std::move(currency_)), problem(std::move(problem_))
    {
    }

    Stage stage = Stage::Unreadable;
    Cents price = 0;  // 0 when an ended unsold page gives none
    int bids = kBidsNotShown;
    QString highBidder;  // masked; the winner once sold, empty when nobody bid
    Reserve reserve = Reserve::None;
    // As the page writes it: "US $", "$", "C $", "AU $", "GBP", "£", "EUR"; empty for a bare
    // amount. Amounts in different currencies are never compared.
    QString currency;
    // Unreadable: what the page did not make clear, for the user.
    QString problem;
    bool operator==(const ItemPageState &other) const
    {
        return stage == other.stage && price == other.price && bids == other.bids
               && highBidder == other.highBidder && reserve == other.reserve
               && currency == other.currency && problem == other.problem;
    }
    bool ended() const { return stage != Stage::Unreadable && stage != Stage::Running; }
};

// Reads the page's text whatever markup surrounds it. A label ("Current bid", "Bid history",
// "High bidder", ...; the colon optional, the case free) takes its value from the rest of its
// own element or from the next piece of text (cell, span or line), never from further away.
// Anything it cannot be sure of makes the page Unreadable with the problem named: no price
// while running, two different prices, bid counts or bidders, a currency it does not know, an
// end without a result. Script text gives only a bid count ("bidCount": 7).
ItemPageState ReadItemPage(const QString &html);

// A price as the page wrote it: "US $23.50", "£12.00", "EUR 12,00", "23.50" without a currency.
QString MoneyShown(Cents cents, const QString &currency);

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
