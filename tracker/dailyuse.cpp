// The main window's parts for daily use: deletes that ask and can be undone, a close that asks
// while snipes wait, the tray, the bid offset checked at Save, adding by number or address.
#include "auctionmodel.h"
#include "browser.h"
#include "endtimes.h"
#include "errors.h"
#include "inifile.h"
#include "itemdesk.h"
#include "itempage.h"
#include "mainwindow.h"
#include "settings.h"
#include "snipeledger.h"
#include "snipestatus.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

// The settings file's main section stores the tray option under this key. It is read when the
// window is built and written at Save.
const QString kTrayKey = QStringLiteral("tray");

}  // namespace

// Grid, btnSv, btnAdd and tsAddActn must already be built: the new widgets are placed beside them
// and take their sizes from them.
void TfrmMn::buildDailyUse()
{
    Auctions->setClock(m_env.clock);
    // Read once. mayClose hides the window into the tray only when this is true and a tray icon
    // exists.
    trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();

    // Keys of the grid alone: Delete and Ctrl+Z in a text field keep their own meaning.
    const auto gridKey = [this](const char *name, QKeySequence::StandardKey key,
                                void (TfrmMn::*handler)()) {
        auto *action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The shortcut context is measured from the widget that holds the action, so the action
        // belongs to Grid and not to the window.
        Grid->addAction(action);
        connect(action, &QAction::triggered, this, handler);
    };
    // These are the platform's standard keys, so the actual keys depend on the platform.
    gridKey("actDelete", QKeySequence::Delete, &TfrmMn::DeleteSelected);
    gridKey("actUndoDelete", QKeySequence::Undo, &TfrmMn::UndoDelete);

    // Beside Save on the Options tab, where the tab has room to spare: it keeps its size.
    cbTray = new QCheckBox(QStringLiteral("Keep running in the tray when the window is closed"));
    cbTray->setObjectName(QStringLiteral("cbTray"));
    // This works only when the Options tab lays Save out in a grid. Save's cell, spans included,
    // is emptied and then refilled with a row holding Save and the checkbox, and the stretch keeps
    // both at their natural width.
    if (auto *grid = qobject_cast<QGridLayout *>(btnSv->parentWidget()->layout())) {
        const int at = grid->indexOf(btnSv);
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(at, &row, &column, &rows, &columns);
        grid->removeWidget(btnSv);
        auto *both = new QHBoxLayout;
        both->setContentsMargins(0, 0, 0, 0);
        both->addWidget(btnSv);
        both->addSpacing(12);
        both->addWidget(cbTray);
        both->addStretch();
        grid->addLayout(both, row, column, rows, columns);
    }
    // This has to run after cbTray exists: it sets the box's check state and may create the tray
    // icon.
    readTrayOption();

    // Over the browser, beside Search and Add.
    edtItem = new QLineEdit(tsAddActn);
    edtItem->setObjectName(QStringLiteral("edtItem"));
    edtItem->setPlaceholderText(QStringLiteral("Item number or address, then Enter"));
    // The field sits 4 px right of Add, for example from x 163 when Add ends at 159. It takes
    // Add's height, so Add's geometry must already be set.
    edtItem->setGeometry(btnAdd->geometry().right() + 4, 0, 300, btnAdd->height());
    edtItem->raise();
    connect(edtItem, &QLineEdit::returnPressed, this, &TfrmMn::OpenItem);

    auto *second = new QTimer(this);
    second->setInterval(1000);
    // Every second, each row's status is refreshed, and the tray tooltip too while the icon
    // exists. This runs for the window's whole life, apart from tmr.
    connect(second, &QTimer::timeout, this, [this] {
        Auctions->refreshStatus();
        if (tray)
            tray->setToolTip(TrayText());
    });
    second->start();
}

// Counts the rows whose snipe still waits, which is 0 on an empty grid. The close question and the
// offset offer both use it.
int TfrmMn::WaitingSnipes() const
{
    int n = 0;
    for (const TrackedAuction &row : Auctions->rows())
        n += SnipeWaits(row) ? 1 : 0;
    return n;
}

// m_close decides from the tray's presence and the waiting count. Close lets the event through,
// and Hide keeps the program running in the tray. Ask ignores this event and asks without a modal
// loop; on a yes, the answer is recorded and close() runs again, which comes back through here.
bool TfrmMn::mayClose(QCloseEvent *event)
{
    const int waiting = WaitingSnipes();
    switch (m_close.Closing(tray && trayAvailable, waiting)) {
    case CloseQuestion::Step::Close:
        return true;
    case CloseQuestion::Step::Hide:
        event->ignore();
        hide();
        return false;
    case CloseQuestion::Step::Ask:
        break;
    }
    event->ignore();
    // If the window is destroyed before the answer comes, the QPointer turns null and the answer
    // is dropped.
    QPointer<TfrmMn> self(this);
    m_env.messages->AskLater(CloseQuestion::Text(waiting), [self](bool yes) {
        if (!self)
            return;
        self->m_close.Answered(yes);
        if (yes)
            self->close();
    });
    return false;
}

void TfrmMn::readTrayOption()
{
    const IniFile ini(settings::kFileName);
    // When the key is absent the option is off.
    const bool on = ini.ReadBool(settings::kMainSection, kTrayKey, false);
    cbTray->setChecked(on);
    showTray(on);
}

// Turning the option off deletes the icon. When it is on and an icon already exists, nothing
// happens, so repeated Saves make no second icon.
void TfrmMn::showTray(bool on)
{
    if (!on) {
        delete tray;
        tray = nullptr;
        return;
    }
    if (tray)
        return;
    tray = new QSystemTrayIcon(windowIcon(), this);
    tray->setObjectName(QStringLiteral("tray"));
    auto *menu = new QMenu(this);
    menu->addAction(QStringLiteral("Show Corvane"), this, &TfrmMn::ShowMainWindow);
    // This goes through closeEvent like any other close, after m_close has been told that the quit
    // came from the tray.
    menu->addAction(QStringLiteral("Quit"), this, [this] {
        m_close.QuitFromTray();
        ShowMainWindow();
        close();
    });
    tray->setContextMenu(menu);
    connect(tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
        if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick)
            ShowMainWindow();
    });
    tray->setToolTip(TrayText());
    tray->show();
}

QString TfrmMn::TrayText() const
{
    return Desk->TrayText(clockOffset);
}

void TfrmMn::DeleteSelected()
{
    guarded([this] {
        DeleteRowsAsking(RowsToDelete(*Auctions, DeleteScope::Selected, SelectedRow()));
    });
}

void TfrmMn::DeleteRowsAsking(const QList<int> &rows)
{
    if (rows.isEmpty())
        return;
    // A row needs the question when its snipe waits or a real launch for it is running.
    const QList<int> withSnipe = RowsWithSnipe(*Auctions, rows, [this](const TrackedAuction &row) {
        return SnipeWaits(row) || Desk->RealLaunch(row.auctionId()) != nullptr;
    });
    if (withSnipe.isEmpty()) {
        Tell(Changes->Delete(rows, m_undo));
        return;
    }
    // When the question is answered, every row in the list is deleted, not only those with a
    // snipe.
    DeleteRowsAfterAnswer(DeleteQuestion(*Auctions, withSnipe), rows);
}

void TfrmMn::DeleteRowsAfterAnswer(const QString &question, const QList<int> &rows)
{
    QStringList ids;
    for (int i : rows)
        ids.append(Auctions->row(i).auctionId());
    QPointer<TfrmMn> self(this);
    m_env.messages->AskLater(question, [self, ids](bool yes) {
        if (!self || !yes)
            return;
        // The rows are found again by their ids: the grid may change while the question stands.
        self->guarded([&] {
            QList<int> now;
            for (const QString &id : ids) {
                // A row deleted meanwhile is not found and is skipped.
                const int at = self->Auctions->indexOfCaption(id);
                if (at >= 0)
                    now.append(at);
            }
            self->Tell(self->Changes->Delete(now, self->m_undo));
        });
    });
}

void TfrmMn::UndoDelete()
{
    guarded([this] {
        if (!m_undo.CanUndo())
            return;
        // The restored ids are passed to Items and the grid is saved. The first restored row
        // becomes current.
        const DeleteUndo::Restored restored = m_undo.Undo(*Auctions);
        QStringList back;
        for (int row : restored.rows)
            back.append(Auctions->row(row).auctionId());
        Items->Returned(back);
        SaveGridAfterChange();
        if (!restored.rows.isEmpty())
            Grid->setCurrentIndex(Auctions->index(restored.rows.first(), 0));
    });
}

void TfrmMn::checkOffsetBeforeSave()
{
    // The same rule and message as at an add; nothing is saved.
    BidOffsetSeconds(edtOfst->text());
}

void TfrmMn::afterSave(bool newPassword, const QString &offsetBefore)
{
    // A file that never had the option keeps without it until the user sets it.
    IniFile ini(settings::kFileName);
    // A checked box is always written. An unchecked one is written only over a stored true.
    if (cbTray->isChecked() || ini.ReadBool(settings::kMainSection, kTrayKey, false))
        ini.WriteBool(settings::kMainSection, kTrayKey, cbTray->isChecked());
    showTray(cbTray->isChecked());
    if (newPassword) {
        // Only the snipes that wait or run; an ended one keeps its end.
        for (const TrackedAuction &row : Auctions->rows()) {
            const SnipeRecord &record = Auctions->ledger().Of(row.auctionId());
            // record.latest may be empty and is tested before it is read. Besides waiting and
            // running snipes, a row whose last event was a refused sign-in is also restarted.
            if (SnipeWaits(row) || record.realAgentWorks()
                || (record.latest && record.latest->event == journal::SignInRefused))
                Auctions->startAfresh(row.auctionId(), QStringLiteral("new password"));
        }
    }
    offerNewOffset(offsetBefore);
}

void TfrmMn::offerNewOffset(const QString &before)
{
    const QString after = edtOfst->text();
    const int seconds = BidOffsetSeconds(after);
    // An offset the file held that no add would take (typed there by hand) counts as another.
    int was = 0;
    const int waiting = WaitingSnipes();
    // An empty previous value counts as unchanged. Going from "30" to "45" with 2 waiting asks
    // "The bid offset is now 45 s. Should the 2 waiting snipes bid 45 s before their end too?"
    const bool same = before.isEmpty() || (TryBidOffsetSeconds(before, &was) && was == seconds);
    if (same || waiting == 0)
        return;
    QPointer<TfrmMn> self(this);
    m_env.messages->AskLater(
        waiting == 1 ? QStringLiteral("The bid offset is now %1 s. Should the waiting snipe bid "
                                      "%1 s before its end too?")
                           .arg(seconds)
                     : QStringLiteral("The bid offset is now %1 s. Should the %2 waiting snipes "
                                      "bid %1 s before their end too?")
                           .arg(seconds)
                           .arg(waiting),
        [self, after](bool yes) {
            if (!self || !yes)
                return;
            self->guarded([&] {
                QList<int> rows;
                // Rows are chosen again when the answer comes, and retimed with the text captured
                // at the question, not the field's current text.
                for (int i = 0; i < self->Auctions->count(); ++i) {
                    if (SnipeWaits(self->Auctions->row(i)))
                        rows.append(i);
                }
                RetimeSnipes(*self->Auctions, rows, self->clockOffset, after);
                self->SaveGridAfterChange();
            });
        });
}

void TfrmMn::OpenItem()
{
    guarded([this] {
        // ItemNumberIn gives an empty id for text that is neither a number nor an item address.
        // Then only the error is shown and the browser stays where it is.
        const QString id = ItemNumberIn(edtItem->text());
        if (id.isEmpty()) {
            m_env.messages->Error(
                QStringLiteral("\"%1\" is neither an item number nor the address of an item page.")
                    .arg(edtItem->text().trimmed()));
            return;
        }
        bro->Navigate(siteaddress::ItemView(SiteHosts::Load(), id));
    });
}
