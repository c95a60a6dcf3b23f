/*
 * Picks the rows a delete takes and those whose snipe still waits or runs, and words the
 * confirmation naming them. Each delete is kept as a group of rows with their old indices, on a
 * stack that Undo pops. Delete snapshots the rows before removing any, then removes from the
 * highest index; Undo reinserts from the lowest. Both orders keep the saved indices valid.
 */
#include "deleteundo.h"

#include "auctionmodel.h"

#include <algorithm>

QList<int> RowsToDelete(const AuctionModel &auctions, DeleteScope scope, int selected)
{
    QList<int> rows;
    if (scope == DeleteScope::Selected) {
        // A selection out of range takes nothing.
        if (selected >= 0 && selected < auctions.count())
            rows.append(selected);
        return rows;
    }
    for (int i = 0; i < auctions.count(); ++i) {
        const TrackedAuction &row = auctions.row(i);
        if (scope == DeleteScope::All || (scope == DeleteScope::Checked && row.checked)
            || (scope == DeleteScope::Ended && row.subItem(col::Ends) == text::Ended))
            rows.append(i);
    }
    return rows;
}

QList<int> RowsWithSnipe(const AuctionModel &auctions, const QList<int> &rows,
                         const std::function<bool(const TrackedAuction &)> &waitsOrRuns)
{
    QList<int> withSnipe;
    for (int i : rows) {
        if (waitsOrRuns(auctions.row(i)))
            withSnipe.append(i);
    }
    return withSnipe;
}

QString DeleteQuestion(const AuctionModel &auctions, const QList<int> &withSnipe)
{
    if (withSnipe.isEmpty())
        return QString();
    if (withSnipe.size() == 1)
        return QStringLiteral("The snipe of %1 is waiting or running; deleting the row cancels "
                              "it. Delete it anyway?")
            .arg(auctions.row(withSnipe.first()).shownName());
    QStringList names;
    for (int i : withSnipe)
        names.append(auctions.row(i).shownName());
    return QStringLiteral("These %1 snipes are waiting or running; deleting their rows cancels "
                          "them:\n%2\nDelete them anyway?")
        .arg(withSnipe.size())
        .arg(names.join(QLatin1Char('\n')));
}

void DeleteUndo::Delete(AuctionModel &auctions, const QList<int> &rows)
{
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    // Duplicates are dropped, so no row is snapshotted or removed twice.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.isEmpty())
        return;
    QList<Removed> removed;
    // Snapshotted with their current indices before any removal shifts them.
    for (int i : sorted)
        removed.append({i, auctions.row(i)});
    // From the last, so that the places still to be taken stay where they are.
    for (auto i = sorted.crbegin(); i != sorted.crend(); ++i)
        auctions.removeAuction(*i);
    m_deletes.append(removed);
}

DeleteUndo::Restored DeleteUndo::Undo(AuctionModel &auctions)
{
    Restored restored;
    if (m_deletes.isEmpty())
        return restored;
    // First to last, so that each row finds the rows before it where they were.
    for (const Removed &removed : m_deletes.takeLast()) {
        // A row whose id was added again since is left out and reported, so the id is not
        // duplicated.
        if (auctions.indexOfCaption(removed.row.auctionId()) >= 0) {
            restored.alreadyIn.append(removed.row.auctionId());
            continue;
        }
        // insertAuction clamps a place past the end; rows 1 and 3 deleted from five rows come back
        // at 1 and then 3, in their old order.
        restored.rows.append(auctions.insertAuction(removed.place, removed.row));
    }
    return restored;
}
