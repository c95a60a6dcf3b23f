#pragma once
// The commands of the grid's popup menu, over the tracked auctions alone. Asking the user
// and showing the outcome is the window's part.
#include <QString>

class AuctionModel;

inline const QString kSelectAnItem = QStringLiteral("You must select an item.");
inline const QString kEnterNumericValue = QStringLiteral("You must enter a numeric value.");

// The message that refuses a new amount text, empty when the text may be stored as it is.
QString AmountRefusal(const QString &text);
// The amounts change through SnipeDesk, which tells a running agent of the change.
// The remaining rows keep their order.
void DeleteCheckedRows(AuctionModel &auctions);
void DeleteAllRows(AuctionModel &auctions);
// Deletes the rows whose "ends" is exactly "ended".
void DeleteEndedRows(AuctionModel &auctions);
