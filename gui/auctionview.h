#pragma once
// The grid of tracked auctions as the user sees it: a report with grid lines, a check box in
// front of every row, whole-row selection of at most one row, the stored columns at their
// widths (the hidden ones 1 pixel wide) and no editing in place.
#include <QList>
#include <QStringList>

class AuctionModel;
class QAction;
class QMenu;
class QTreeView;

void SetUpAuctionView(QTreeView *view, AuctionModel *model);

// The selected row, or -1 when none is.
int SelectedRow(const QTreeView *view);
// Selects the row (and makes it current); -1 clears the selection.
void SelectRow(QTreeView *view, int row);

// The grid's own popup menu: the actions in order, a null one for a separator (named in turn
// from separatorNames). Each shortcut acts while the grid has the focus, a hidden action's
// too. A right click selects the row under the pointer before the menu opens on it.
QMenu *SetUpGridMenu(QTreeView *view, const QList<QAction *> &actions,
                     const QStringList &separatorNames);
