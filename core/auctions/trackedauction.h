#pragma once
// One tracked auction: the auction id as caption, then the sub-items below, all texts, as the
// grid file holds them; plus the check mark, which lives for the run only.
#include "gridfile.h"

#include <QString>
#include <QStringList>

// Sub-item indices (column = index + 1).
namespace col {
enum : int {
    Ends = 0,           // "ends": time left, or "ended"
    Amount = 1,         // "amount": the snipe amount as typed
    Description = 2,    // "description"
    ActualEndText = 3,  // "Actual End Text": MM-DD-YY hh:mm:ss, site time
    HasLaunched = 4,    // "Has Launched": "no" or "yes"
    EndMoment = 5,      // "TDateTime Ends": end moment, site time
    BidMoment = 6,      // "TDateTime bidmoment": local time
    LaunchMoment = 7,   // "tdatetime launchmoment": local time
    Unused = 8          // captionless, never written
};
}  // namespace col

// The fixed texts of a row.
namespace text {
inline const QString Ended = QStringLiteral("ended");
inline const QString NotCalculated = QStringLiteral("99:99");  // "ends" of a new row
inline const QString ZeroAmount = QStringLiteral("0.00");
inline const QString No = QStringLiteral("no");
inline const QString Yes = QStringLiteral("yes");
}  // namespace text

namespace trackedauction {

// Caption plus nine sub-item columns, as stored.
constexpr int kColumnCount = 10;

struct ColumnSpec {
    const char *caption;
    int width;  // 1 for the columns the user never sees
};

// Captions and widths of the stored columns, caption column first.
inline constexpr ColumnSpec kColumns[kColumnCount] = {
    {"auction id", 100},
    {"ends", 75},
    {"amount", 50},
    {"description", 300},
    {"Actual End Text", 1},
    {"Has Launched", 1},
    {"TDateTime Ends", 1},
    {"TDateTime bidmoment", 1},
    {"tdatetime launchmoment", 1},
    {"", 1},
};
// Columns from this one on are hidden, up to the status column.
constexpr int kFirstHiddenColumn = col::ActualEndText + 1;
// How the snipe stands, at the right: shown, never stored.
constexpr int kStatusColumn = kColumnCount;
inline constexpr ColumnSpec kStatusColumnSpec = {"status", 240};

// The grid file, in the current directory.
inline const QString kGridFile = QStringLiteral("Grid.grd");

}  // namespace trackedauction

class TrackedAuction {
public:
    TrackedAuction() = default;
    explicit TrackedAuction(GridRow row) : m_row(std::move(row)) {}

    const QString &auctionId() const { return m_row.caption; }
    // Sub-item n; empty when the row has none.
    QString subItem(int n) const { return m_row.subItems.value(n); }
    // A row shorter than n gets empty sub-items up to it.
    void setSubItem(int n, const QString &text);
    int subItemCount() const { return int(m_row.subItems.size()); }
    const GridRow &gridRow() const { return m_row; }
    // The auction as the user knows it: its description, or "auction <id>" when it has none
    // ("Auction <id>" to begin a sentence).
    QString shownName(bool sentenceStart = false) const;

    bool checked = false;

    // The numbers the scheduler reads, taken from their texts once and kept until the text
    // changes: a tick reads every row every minute. False when the text is not a number.
    bool amount(double *value) const { return number(col::Amount, value); }
    bool endMoment(double *value) const { return number(col::EndMoment, value); }
    bool bidMoment(double *value) const { return number(col::BidMoment, value); }
    bool launchMoment(double *value) const { return number(col::LaunchMoment, value); }

private:
    friend class AuctionModel;
    bool number(int n, double *value) const;

    GridRow m_row;
    // The whole minutes left that "ends" shows now, so that a refresh formats a text only
    // when it changes; -1 when unknown.
    qint64 m_shownMinutes = -1;
    struct CachedNumber {
        enum State : unsigned char { Unread, Number, NotANumber } state = Unread;
        double value = 0;
    };
    // Amount, EndMoment, BidMoment and LaunchMoment, in that order.
    mutable CachedNumber m_numbers[4];
};
