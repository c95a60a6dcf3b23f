/*
 * Carries out the grid's popup commands on an AuctionModel. It checks a new amount with
 * TextIsNumber and removes the checked rows, all rows, or the rows that have ended.
 */
#include "gridcommands.h"

#include "auctionmodel.h"
#include "texthelpers.h"

QString AmountRefusal(const QString &text)
{
    return TextIsNumber(text) ? QString() : kEnterNumericValue;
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
    // An exact comparison with text::Ended, so any other text in the column keeps the row.
    auctions.removeRowsWhere(
        [](const TrackedAuction &row) { return row.subItem(col::Ends) == text::Ended; });
}
