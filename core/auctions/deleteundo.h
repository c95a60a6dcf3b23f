#pragma once
// Deleting rows of the grid so that a slip can be taken back: which rows a delete takes, which
// of them still have a snipe to place (the user is asked about those by name), and the rows of
// the latest deletes, kept with their places so that Ctrl+Z puts them back where they stood.
//
// A restored row comes back exactly as it was deleted: amount, moments, check mark and
// "Has Launched". An agent stopped by the delete stays stopped: a row that was launched keeps
// its "yes", so the scheduler starts no second agent and that snipe is not placed; a row whose
// agent had not started yet ("no") is scheduled again as before.
#include "trackedauction.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class AuctionModel;

enum class DeleteScope { Selected, Checked, Ended, All };

// The rows, first to last, that a delete of that scope takes. selected: the selected row's
// index, -1 when none is (then Selected takes nothing).
QList<int> RowsToDelete(const AuctionModel &auctions, DeleteScope scope, int selected = -1);

// Of those rows, the ones whose snipe waits or runs, as the predicate tells.
QList<int> RowsWithSnipe(const AuctionModel &auctions, const QList<int> &rows,
                         const std::function<bool(const TrackedAuction &)> &waitsOrRuns);

// The question to ask before deleting rows whose snipe waits or runs, naming each; empty when
// there are none.
QString DeleteQuestion(const AuctionModel &auctions, const QList<int> &withSnipe);

class DeleteUndo {
public:
    // Removes the rows (indices of the model as it is now, in any order) and keeps them as the
    // latest delete.
    void Delete(AuctionModel &auctions, const QList<int> &rows);

    bool CanUndo() const { return !m_deletes.isEmpty(); }

    struct Restored {
        QList<int> rows;        // the indices the rows are back at, first to last
        QStringList alreadyIn;  // auction ids added again since: those rows stay as they are
    };
    // Puts the rows of the latest delete not yet undone back in their places (a place past
    // the end is the end); rows added since stay after them. Does nothing when there is none.
    Restored Undo(AuctionModel &auctions);

private:
    struct Removed {
        int place;
        TrackedAuction row;
    };
    QList<QList<Removed>> m_deletes;  // oldest first
};
