#pragma once
// The grid of tracked auctions as the user sees it: a report with grid lines, a check box in
// front of every row, whole-row selection of at most one row, the stored columns at their
// widths (the hidden ones 1 pixel wide) and no editing in place.
class AuctionModel;
class QTreeView;

void SetUpAuctionView(QTreeView *view, AuctionModel *model);

// The selected row, or -1 when none is.
int SelectedRow(const QTreeView *view);
// Selects the row (and makes it current); -1 clears the selection.
void SelectRow(QTreeView *view, int row);
