#include "auctionview.h"

#include "auctionmodel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace {

// Lines between the cells, drawn over what the style has painted, so that a selected row
// keeps the style's own highlight colours.
class GridLinesDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        const QRect r = option.rect;
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }
};

}  // namespace

void SetUpAuctionView(QTreeView *view, AuctionModel *model)
{
    using namespace trackedauction;
    view->setModel(model);
    view->setItemDelegate(new GridLinesDelegate(view));
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setSortingEnabled(false);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAllColumnsShowFocus(true);

    QHeaderView *header = view->header();
    header->setMinimumSectionSize(1);
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    for (int c = 0; c < kColumnCount; ++c) {
        header->resizeSection(c, kColumns[c].width);
        if (c >= kFirstHiddenColumn) {
            // One pixel each would still add up to a band across the grid: never shown.
            header->setSectionResizeMode(c, QHeaderView::Fixed);
            header->setSectionHidden(c, true);
        }
    }
    header->resizeSection(kStatusColumn, kStatusColumnSpec.width);
    // The first columns hold a twelve-digit id beside its check box and an amount with its
    // cents, whatever the font.
    const QFontMetrics metrics(view->font());
    const int checkBox = view->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view);
    header->resizeSection(
        0, qMax(kColumns[0].width,
                metrics.horizontalAdvance(QStringLiteral("000000000000")) + checkBox + 24));
    header->resizeSection(col::Amount + 1,
                          qMax(kColumns[col::Amount + 1].width,
                               metrics.horizontalAdvance(QStringLiteral("00000.00")) + 16));
}

int SelectedRow(const QTreeView *view)
{
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void SelectRow(QTreeView *view, int row)
{
    if (row < 0) {
        view->selectionModel()->clearSelection();
        return;
    }
    const QModelIndex at = view->model()->index(row, 0);
    view->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect
                                                    | QItemSelectionModel::Rows);
}

QMenu *SetUpGridMenu(QTreeView *view, const QList<QAction *> &actions,
                     const QStringList &separatorNames)
{
    auto *menu = new QMenu(view);
    menu->setObjectName(QStringLiteral("pmGd"));
    int separators = 0;
    for (QAction *action : actions) {
        if (!action) {
            menu->addSeparator()->setObjectName(separatorNames.value(separators++));
            continue;
        }
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        menu->addAction(action);
        view->addAction(action);
        // An invisible action's shortcut is dead, so a shortcut of the grid's own fires it.
        if (!action->isVisible() && !action->shortcut().isEmpty()) {
            auto *key = new QShortcut(action->shortcut(), view, nullptr, nullptr,
                                      Qt::WidgetWithChildrenShortcut);
            QObject::connect(key, &QShortcut::activated, action, &QAction::trigger);
        }
    }
    // The right press never reaches the grid (the window eats it), so the row under the
    // pointer is selected here, before the menu opens on it.
    QObject::connect(view, &QWidget::customContextMenuRequested, menu, [view, menu](QPoint pos) {
        const QModelIndex at = view->indexAt(pos);
        if (at.isValid())
            SelectRow(view, at.row());
        menu->popup(view->viewport()->mapToGlobal(pos));
    });
    return menu;
}
