// The grid's popup menu: its items in their order, and what each does to the selected or
// checked rows through the launch registry.
#include "mainwindow.h"

#include "auctionmodel.h"
#include "auctionview.h"
#include "errors.h"
#include "gridcommands.h"
#include "itemdesk.h"
#include "pricecolumns.h"
#include "settings.h"
#include "texthelpers.h"
#include "trackedauction.h"

#include <QAction>
#include <QMenu>

// The model is created before wireDesk and wireItemDesk because the desk is built over it; then
// each menu action is connected, and the popup is assembled with "Group…" placed before the action
// named N2.
void TfrmMn::buildGridView()
{
    Auctions = new AuctionModel(this);
    Auctions->setExtraColumns(PriceAndGroupCaptions());
    Auctions->setObjectName(QStringLiteral("Auctions"));
    SetUpAuctionView(Grid, Auctions);
    wireDesk();
    wireItemDesk();
    btnCalcTmRmng->hide();
    connect(btnCalcTmRmng, &QPushButton::clicked, this,
            [this] { guarded([this] { btnCalcTmRmngClick(); }); });

    // Entries are in menu order; a {nullptr, nullptr} pair keeps its place in the list handed to
    // SetUpGridMenu but gets no connection.
    const QList<std::pair<QAction *, void (TfrmMn::*)()>> items = {
        {ChangeSnipeAmountForSelected1, &TfrmMn::ChangeSnipeAmountForSelected1Click},
        {ViewSelectedInBrowser1, &TfrmMn::ViewSelectedInBrowser1Click},
        {RehearseSnipe1, &TfrmMn::RehearseSnipe1Click},
        {LaunchKestrinNowOverride1, &TfrmMn::LaunchKestrinNowOverride1Click},
        {nullptr, nullptr},
        {ZeroChecked1, &TfrmMn::ZeroChecked1Click},
        {ZeroAll1, &TfrmMn::ZeroAll1Click},
        {nullptr, nullptr},
        {DeleteChecked1, &TfrmMn::DeleteChecked1Click},
        {DeleteAll1, &TfrmMn::DeleteAll1Click},
        {DeleteEnded1, &TfrmMn::DeleteEnded1Click},
        {nullptr, nullptr},
        {Help1, &TfrmMn::Help1Click}};
    QList<QAction *> actions;
    for (const auto &[action, handler] : items) {
        actions.append(action);
        if (action)
            connect(action, &QAction::triggered, this, handler);
    }
    pmGd = SetUpGridMenu(Grid, actions,
                         {QStringLiteral("N1"), QStringLiteral("N3"), QStringLiteral("N2")});
    // The actions that SetUpGridMenu created under these three names are looked up by name, so
    // that pointers to them are kept.
    N1 = pmGd->findChild<QAction *>(QStringLiteral("N1"));
    N3 = pmGd->findChild<QAction *>(QStringLiteral("N3"));
    N2 = pmGd->findChild<QAction *>(QStringLiteral("N2"));
    pmGd->insertAction(N2, GroupSelected1);
    // Added to the grid as well, so the action belongs to the grid widget and not only to the
    // menu.
    Grid->addAction(GroupSelected1);
}

// Shows one message per string, in order; an empty list shows nothing.
void TfrmMn::Tell(const QStringList &messages)
{
    for (const QString &message : messages)
        m_env.messages->Message(message);
}

void TfrmMn::ChangeSnipeAmountForSelected1Click()
{
    guarded([this] {
        const int row = SelectedRow();
        if (row < 0) {
            m_env.messages->Message(kSelectAnItem);
            return;
        }
        const TrackedAuction &auction = Auctions->row(row);
        const QString id = auction.auctionId();
        // Named, so that a slip of the selection shows before the amount goes to another auction.
        const QString description = auction.subItem(col::Description);
        // With a description, the text is cut by CutText to 80 and followed by the id in brackets,
        // for example "Old lamp (123)"; an empty description falls back to shownName.
        const QString name = description.isEmpty()
                                 ? auction.shownName()
                                 : QStringLiteral("%1 (%2)").arg(CutText(description, 80), id);
        // The row's current amount is offered as the default text.
        const QString text = m_env.messages->Input(
            QStringLiteral("Change Bid Amount"),
            QStringLiteral("Enter new bid amount for %1").arg(name), auction.subItem(col::Amount));
        // The box runs its own loop: the row is found again by its id.
        const int now = Auctions->indexOfCaption(id);
        // The row was removed while the box was open, so nothing changes.
        if (now < 0)
            return;
        // The text goes to Changes exactly as typed; nothing is parsed here.
        Tell(Changes->ChangeAmount(now, text));
    });
}

void TfrmMn::ViewSelectedInBrowser1Click()
{
    guarded([this] {
        const int row = SelectedRow();
        if (row < 0) {
            m_env.messages->Message(kSelectAnItem);
            return;
        }
        // SiteHosts::Load() runs on every click.
        OpenOutside(QUrl(siteaddress::ItemView(SiteHosts::Load(), Auctions->row(row).auctionId())));
    });
}

void TfrmMn::ZeroChecked1Click()
{
    guarded([this] { Tell(Changes->ZeroChecked()); });
}

void TfrmMn::ZeroAll1Click()
{
    guarded([this] { Tell(Changes->ZeroAll()); });
}

void TfrmMn::DeleteChecked1Click()
{
    guarded([this] { DeleteRowsAsking(RowsToDelete(*Auctions, DeleteScope::Checked)); });
}

void TfrmMn::DeleteAll1Click()
{
    guarded([this] {
        // One row away from "Delete Ended" in the menu: a slip must not wipe the grid.
        if (Auctions->count() > 0)
            DeleteRowsAfterAnswer(
                Auctions->count() == 1
                    ? QStringLiteral("Delete the 1 tracked auction?")
                    : QStringLiteral("Delete all %1 tracked auctions?").arg(Auctions->count()),
                RowsToDelete(*Auctions, DeleteScope::All));
    });
}

void TfrmMn::DeleteEnded1Click()
{
    guarded([this] { DeleteRowsAsking(RowsToDelete(*Auctions, DeleteScope::Ended)); });
}

void TfrmMn::LaunchKestrinNowOverride1Click()
{
    // false: a real launch, not a rehearsal.
    guarded([this] { StartAgentForSelected(false); });
}

void TfrmMn::RehearseSnipe1Click()
{
    guarded([this] {
        const int selected = SelectedRow();
        if (selected < 0) {
            m_env.messages->Message(kSelectAnItem);
            return;
        }
        // The id is taken before the launch, and the note is later set through the id, not the row
        // index.
        const QString id = Auctions->row(selected).auctionId();
        const ItemDesk::Rehearsal rehearsal = Items->RehearsalStarts(Auctions->row(selected));
        // If the launch fails, StartAgentForSelected has already told the user, so no note is set;
        // if rehearsal.go is false, only the note is written.
        if (rehearsal.go && StartAgentForSelected(true) < 0)
            return;
        Auctions->setStatusNote(id, rehearsal.note);
    });
}

// The launch by hand, for a bid or a rehearsal: the selected row's job, now.
int TfrmMn::StartAgentForSelected(bool rehearse)
{
    const int row = SelectedRow();
    if (row < 0) {
        m_env.messages->Message(kSelectAnItem);
        return -1;
    }
    // A failed launch shows its error and returns -1, as an empty selection does, so callers test
    // only the sign.
    if (const Result<> started = Desk->LaunchNow(row, rehearse); !started) {
        m_env.messages->Error(started.error());
        return -1;
    }
    return row;
}
