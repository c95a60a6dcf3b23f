#include "gridcommands.h"

#include "auctionmodel.h"
#include "texthelpers.h"

QString AmountRefusal(const QString &text)
{
    return TextIsNumber(text) ? QString() : kEnterNumericValue;
}

QString SetAmount(AuctionModel &auctions, int row, const QString &text)
{
    const QString refusal = AmountRefusal(text);
    if (refusal.isEmpty())
        auctions.setSubItem(row, col::Amount, text);
    return refusal;
}

void ZeroCheckedAmounts(AuctionModel &auctions)
{
    for (int i = 0; i < auctions.count(); ++i) {
        if (auctions.row(i).checked)
            auctions.setSubItem(i, col::Amount, text::ZeroAmount);
    }
}

void ZeroAllAmounts(AuctionModel &auctions)
{
    for (int i = 0; i < auctions.count(); ++i)
        auctions.setSubItem(i, col::Amount, text::ZeroAmount);
}

void DeleteCheckedRows(AuctionModel &auctions)
{
    auctions.removeRowsWhere([](const TrackedAuction &row) { return row.checked; });
}

void DeleteAllRows(AuctionModel &auctions)
{
    auctions.clear();
}

void DeleteEndedRows(AuctionModel &auctions)
{
    auctions.removeRowsWhere(
        [](const TrackedAuction &row) { return row.subItem(col::Ends) == text::Ended; });
}
