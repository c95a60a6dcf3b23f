#include "mainwindow.h"

#include "auctionmodel.h"
#include "auctionview.h"
#include "auctionwatch.h"
#include "browser.h"
#include "clockline.h"
#include "datetime.h"
#include "endtimes.h"
#include "errors.h"
#include "gridcommands.h"
#include "gridfile.h"
#include "helplinks.h"
#include "inifile.h"
#include "itemtitle.h"
#include "pricecolumns.h"
#include "pricereader.h"
#include "scheduler.h"
#include "settings.h"
#include "tipswindow.h"
#include "trackedauction.h"
#include "webbrowser.h"
#include "zazaza.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

TfrmMn *frmMn = nullptr;

namespace {

const int kAddAuctionPage = 1;

const QString kAddHint = QStringLiteral(
    "To add an auction: browse to the eBay auction and click  the ADD button.  The program will "
    "need to access the Internet to visit the eBay site, click ALLOW THIS PROGRAM if a window "
    "appears.\t");

}  // namespace

// The pictures live in the tracker's static library, where nothing else would keep the linker
// from dropping them.
static void initTrackerResources()
{
    Q_INIT_RESOURCE(tracker);
}

TfrmMn::TfrmMn(Browser *browser, const Environment &environment, QWidget *parent)
    : QWidget(parent), m_env(environment)
{
    initTrackerResources();
    setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/images/corvane.png")));
    connect(pgCntrl, &QTabWidget::currentChanged, this, &TfrmMn::pgCntrlChange);

    buildGridView();
    buildAddAuction(browser);
    buildHelp();

    connect(btnSv, &QPushButton::clicked, this, &TfrmMn::btnSvClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmMn::Button1Click);

    pmMain = new QMenu(this);
    pmMain->setObjectName(QStringLiteral("pmMain"));
    pmMain->addAction(tmiHlp);
    tmiHlp->setShortcutContext(Qt::WindowShortcut);
    addAction(tmiHlp);
    connect(tmiHlp, &QAction::triggered, this, &TfrmMn::tmiHlpClick);
    // A right click on the window itself (outside the grid and the browser) opens its menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmMain->popup(mapToGlobal(pos)); });
    // F1 belongs to the grid's menu while the grid has the focus and to this menu elsewhere;
    // two live F1 shortcuts would cancel each other out as ambiguous.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        const bool inGrid = now && (now == Grid || Grid->isAncestorOf(now));
        tmiHlp->setShortcut(inGrid ? QKeySequence() : QKeySequence(Qt::Key_F1));
    });

    tmr = new QTimer(this);
    tmr->setObjectName(QStringLiteral("tmr"));
    tmr->setInterval(60000);
    connect(tmr, &QTimer::timeout, this, &TfrmMn::tmrTimer);

    m_journalTimer = new QTimer(this);
    m_journalTimer->setInterval(1000);
    connect(m_journalTimer, &QTimer::timeout, this, [this] {
        ReadJournal();
        // Late by more than a few seconds: the computer slept or the process was stopped, and
        // a snipe may have fallen due meanwhile.
        Watch->Sync(clockOffset);
        if (Desk->CameLate())
            tmrTimer();
        CheckSnipesAtRisk();
        KeepAwakeWhileSnipesWait();
    });
    // Said once, in the status of the snipe that needed it.
    m_env.wakefulness->unavailable = [this](const QString &why) {
        if (std::exchange(m_awakeUnavailableTold, true) || m_awakeFor.isEmpty())
            return;
        Auctions->setStatusNote(
            m_awakeFor, QStringLiteral("%1; this computer may sleep before the bid: %2")
                            .arg(Auctions->statusText(Auctions->indexOfCaption(m_awakeFor)), why));
    };

    buildDailyUse();
    qApp->installEventFilter(this);
}

TfrmMn::~TfrmMn()
{
    // The focus leaves the window while QWidget's destructor closes it, when this object is no
    // longer a TfrmMn: the focus handler must not run then.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // The grid may still be drawn while the window's children go, after the watch has gone.
    Auctions->annotate = nullptr;
    m_env.wakefulness->unavailable = nullptr;
    m_env.wakefulness->Release();
    qApp->removeEventFilter(this);
    if (frmMn == this)
        frmMn = nullptr;
}

void TfrmMn::buildGridView()
{
    Auctions = new AuctionModel(this);
    Auctions->setExtraColumns(PriceAndGroupCaptions());
    Auctions->setObjectName(QStringLiteral("Auctions"));
    SetUpAuctionView(Grid, Auctions);
    wireDesk();
    wireAuctionWatch();
    btnCalcTmRmng->hide();
    connect(btnCalcTmRmng, &QPushButton::clicked, this,
            [this] { guarded([this] { btnCalcTmRmngClick(); }); });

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
    N1 = pmGd->findChild<QAction *>(QStringLiteral("N1"));
    N3 = pmGd->findChild<QAction *>(QStringLiteral("N3"));
    N2 = pmGd->findChild<QAction *>(QStringLiteral("N2"));
    pmGd->insertAction(N2, GroupSelected1);
    Grid->addAction(GroupSelected1);
}

void TfrmMn::wireDesk()
{
    Desk = std::make_unique<SnipeDesk>(*Auctions, *m_env.clock, *m_env.agents);
    Desk->notice = [this](const QString &cause, const QString &text) { NoticeOnce(cause, text); };
    Desk->alert = [this](const QString &id, const QString &note) {
        const int row = Auctions->indexOfCaption(id);
        // A snipe held back at every check is told once.
        if (row >= 0 && Auctions->statusText(row) == note)
            return;
        Auctions->setStatusNote(id, note);
        const QString name = row >= 0 ? Auctions->row(row).shownName(true) : QString();
        m_env.notifications->Notify(name.isEmpty() || note.contains(Auctions->row(row).shownName())
                                        ? note
                                        : QStringLiteral("%1: %2").arg(name, note),
                                    QStringLiteral("Auction %1").arg(id));
    };
    Desk->saveGrid = [this] { SaveGrid(); };
    Desk->account = [this] { return SnipeDesk::Account{edtEbId->text(), edtEbPswrd->text()}; };
}

void TfrmMn::buildAddAuction(Browser *browser)
{
    bro = browser ? browser : new WebBrowser(tsAddActn);
    auto *layout = new QVBoxLayout(tsAddActn);
    layout->setContentsMargins(0, 0, 0, 0);
    if (QWidget *view = bro->View()) {
        // Neither the page's own menu nor the window's: a right click here does nothing.
        view->setContextMenuPolicy(Qt::PreventContextMenu);
        layout->addWidget(view);
    }
    // Side by side over the browser's top left corner, outside the layout.
    const QSize size = btnSearch->sizeHint().expandedTo(btnAdd->sizeHint());
    btnSearch->setGeometry(QRect(QPoint(0, 0), size));
    btnAdd->setGeometry(QRect(QPoint(size.width(), 0), size));
    btnSearch->raise();
    btnAdd->raise();
    connect(btnSearch, &QPushButton::clicked, this,
            [this] { guarded([this] { btnSrchClick(); }); });
    connect(btnAdd, &QPushButton::clicked, this, &TfrmMn::btnAddClick);
}

void TfrmMn::buildHelp()
{
    imgHlp->setPixmap(QPixmap(QStringLiteral(":/images/corvane.png"))
                          .scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    connect(btnHlp, &QPushButton::clicked, this, &TfrmMn::btnHlpClick);
    tsHlp->installEventFilter(this);
}

TfrmZazAza *TfrmMn::utilityForm() const
{
    if (!frmZazAza)
        throw CorvaneError(QStringLiteral("The utility form has not been created."));
    return frmZazAza;
}

void TfrmMn::guarded(const std::function<void()> &body)
{
    Guarded(*m_env.messages, body);
}

int TfrmMn::SelectedRow() const
{
    return ::SelectedRow(Grid);
}

void TfrmMn::ShowMainWindow()
{
    if (!m_formShown)
        RestoreLayout();  // before the first showing, so the window appears where it was
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void TfrmMn::SelectPage(int index)
{
    const QSignalBlocker quiet(pgCntrl);
    pgCntrl->setCurrentIndex(index);
}

void TfrmMn::LoadGrid()
{
    TfrmZazAza *form = utilityForm();
    form->ListFileName = trackedauction::kGridFile;
    form->ListItems = Auctions;
    form->btnLdLstVwFrmFlClick();
}

void TfrmMn::SaveGrid()
{
    TfrmZazAza *form = utilityForm();
    form->ListFileName = trackedauction::kGridFile;
    form->ListItems = Auctions;
    form->btnSvLstVwTFlClick();
}

void TfrmMn::SaveGridAfterChange()
{
    Desk->SaveGrid();
}

void TfrmMn::btnSrchClick()
{
    bro->Navigate(siteaddress::SearchPage(SiteHosts::Load()));
}

void TfrmMn::btnCalcTmRmngClick()
{
    Auctions->refreshEnds(clockOffset, *m_env.clock);
}

void TfrmMn::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_formShown) {
        m_formShown = true;
        FormShow();
    }
}

void TfrmMn::FormShow()
{
    guarded([this] {
        SelectPage(0);
        try {
            // No grid file yet is the first run: start with an empty grid.
            if (QFileInfo::exists(trackedauction::kGridFile))
                LoadGrid();
            else
                Auctions->clear();
        } catch (const FileError &e) {
            KeepUnreadableGrid(e);
        }
        try {
            btnSrchClick();
            btnCalcTmRmngClick();
        } catch (const std::exception &) {
            // An unreadable row skips the rest of this block without a message; the scheduler
            // runs all the same and reports such rows itself.
        }
        tmr->start();
        // What the agents wrote before this run: the status column as it stood, no news.
        Auctions->setClockOffset(clockOffset);
        const QList<journal::Entry> written = m_journal.Poll();
        Auctions->applyJournal(written);
        StartAuctionWatch(written);
        const journal::Entry *lastClock = nullptr;
        for (const journal::Entry &entry : written) {
            if (entry.event == journal::ClockMeasured)
                lastClock = &entry;
        }
        ShowClock(lastClock);
        readSettings();
        m_journalTimer->start();
        // The first check at once: a tracker started late must not miss a minute. A password
        // from the keyring comes later; the check waits for it.
        if (!cbKeyring->isChecked())
            tmrTimer();
        if (frmTips && cbTips->isChecked())  // "shwTip" as just read
            frmTips->ShowModal();
    });
}

void TfrmMn::KeepUnreadableGrid(const FileError &error)
{
    // The next save would write the (empty) grid over a file that may still hold the user's
    // auctions: move it aside first and say so.
    const QString kept = KeepUnreadableGridFile(trackedauction::kGridFile);
    // Start-up goes on: the scheduler, the journal and the settings wait for no click.
    NoticeOnce(QStringLiteral("grid:") + error.message(),
               QStringLiteral("The tracked auctions could not be read from \"%1\": %2\n%3")
                   .arg(trackedauction::kGridFile, error.message(),
                        !kept.isEmpty()
                            ? QStringLiteral("The file has been kept as \"%1\".").arg(kept)
                            : QStringLiteral("The file could not be moved aside either.")));
}

void TfrmMn::readSettings()
{
    const Options options = Options::Load();
    edtEbId->setText(options.userId);
    edtEbPswrd->setText(options.password);
    edtOfst->setText(options.offset);
    cbTips->setChecked(options.showTips);
    cbKeyring->setChecked(options.keyring);
    if (!options.keyring)
        return;
    // The password comes from the keyring later; what the settings file holds stands in the
    // meantime, and stays when the keyring cannot be read.
    QPointer<TfrmMn> self(this);
    m_env.passwords->Load([self](const QString &password, const QString &error) {
        if (!self)
            return;
        if (error.isEmpty()) {
            self->edtEbPswrd->setText(password);
            self->tmrTimer();
            return;
        }
        self->tmrTimer();
        self->m_env.messages->Notice(
            QStringLiteral("The password could not be read from the desktop keyring: %1\n"
                           "The password from the settings file is used instead.")
                .arg(error));
    });
}

void TfrmMn::btnSvClick()
{
    guarded([this] {
        checkOffsetBeforeSave();
        const Options before = Options::Load();
        const bool keyringBefore = Options::Load().keyring;
        const bool keyring = cbKeyring->isChecked();
        const QString password = edtEbPswrd->text();
        // Kept in the keyring, the password leaves the settings file.
        Options{edtEbId->text(), password, edtOfst->text(), cbTips->isChecked(), keyring}.Save();
        if (keyring) {
            QPointer<TfrmMn> self(this);
            m_env.passwords->Store(password, [self, password](const QString &error) {
                if (!self || error.isEmpty())
                    return;
                // The keyring is locked or absent: the password goes to the settings file.
                self->guarded([&] {
                    IniFile fallback(settings::kFileName);
                    fallback.WriteRaw(settings::kMainSection, settings::kEbPswrd,
                                      self->utilityForm()->ScrambleText(password));
                    self->m_env.messages->Notice(
                        QStringLiteral("The password could not be kept in the desktop keyring: "
                                       "%1\nIt is kept in the settings file instead, as before.")
                            .arg(error));
                });
            });
        } else if (keyringBefore) {
            m_env.passwords->Remove([](const QString &) {});
        }
        m_env.messages->Message(QStringLiteral("Options saved.  Message ID 18744"));
        afterSave(before.password != password, before.offset);
    });
}

void TfrmMn::pgCntrlChange(int index)
{
    guarded([this, index] {
        if (index == kAddAuctionPage && addHintPending) {
            addHintPending = false;
            m_env.messages->Message(kAddHint);
        }
    });
}

void TfrmMn::closeEvent(QCloseEvent *event)
{
    if (!mayClose(event))
        return;
    FormClose();
    QWidget::closeEvent(event);
    emit closed();
}

void TfrmMn::FormClose()
{
    SaveLayout();
    Watch->SavePrices();
    try {
        SaveGrid();
    } catch (const std::exception &e) {
        m_env.messages->Error(
            QStringLiteral("The tracked auctions could not be saved to \"%1\": %2")
                .arg(trackedauction::kGridFile, ErrorText(e)));
    }
}

void TfrmMn::RestoreLayout()
{
    const IniFile ini(settings::kFileName);
    const QString &section = settings::kLayoutSection;
    // Qt puts a window whose screen has gone back on one that is there.
    restoreGeometry(QByteArray::fromBase64(ini.ReadRaw(section, settings::kWindowGeometry, {})));
    Grid->header()->restoreState(
        QByteArray::fromBase64(ini.ReadRaw(section, settings::kGridColumns, {})));
}

void TfrmMn::SaveLayout()
{
    try {
        IniFile ini(settings::kFileName);
        const QString &section = settings::kLayoutSection;
        ini.WriteRaw(section, settings::kWindowGeometry, saveGeometry().toBase64());
        ini.WriteRaw(section, settings::kGridColumns, Grid->header()->saveState().toBase64());
    } catch (const std::exception &) {
        // The layout is a convenience; the grid's save below reports what matters.
    }
}

void TfrmMn::OpenOutside(const QUrl &url)
{
    OpenAddress(*m_env.opener, url, this);
}

void TfrmMn::ChangeSnipeAmountForSelected1Click()
{
    guarded([this] {
        const int row = SelectedRow();
        if (row < 0) {
            m_env.messages->Message(kSelectAnItem);
            return;
        }
        const QString id = Auctions->row(row).auctionId();
        const QString text = m_env.messages->Input(QStringLiteral("Change Bid Amount"),
                                                   QStringLiteral("Enter new bid amount"),
                                                   Auctions->row(row).subItem(col::Amount));
        // The box runs its own loop: the row is found again by its id.
        const int now = Auctions->indexOfCaption(id);
        if (now < 0)
            return;
        Tell(Desk->ChangeAmount(now, text));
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
        OpenOutside(QUrl(siteaddress::ItemView(SiteHosts::Load(), Auctions->row(row).auctionId())));
    });
}

void TfrmMn::Tell(const QStringList &messages)
{
    for (const QString &message : messages)
        m_env.messages->Message(message);
}

void TfrmMn::ZeroChecked1Click()
{
    guarded([this] { Tell(Desk->ZeroChecked()); });
}

void TfrmMn::ZeroAll1Click()
{
    guarded([this] { Tell(Desk->ZeroAll()); });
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
                QStringLiteral("Delete all %1 tracked auctions?").arg(Auctions->count()),
                RowsToDelete(*Auctions, DeleteScope::All));
    });
}

void TfrmMn::DeleteEnded1Click()
{
    guarded([this] { DeleteRowsAsking(RowsToDelete(*Auctions, DeleteScope::Ended)); });
}

void TfrmMn::ChooseNextAuction()
{
    const AuctionChoice choice = ::ChooseNextAuction(Auctions->rows(), m_env.clock->Now());
    chosenRow = choice.row;
    chosenBidMoment = choice.bidMoment;
    launchDue = choice.launchDue;
}

void TfrmMn::ShowClock(const journal::Entry *measurement)
{
    lblClock->setText(ClockLine(clockOffset, measurement));
}

void TfrmMn::ReadJournal()
{
    // Line by line, so that each bid or failure is told with the status it had then.
    for (const journal::Entry &entry : m_journal.Poll()) {
        if (entry.event == journal::ClockMeasured) {
            ShowClock(&entry);
            continue;
        }
        Desk->Journal({entry});
        Auctions->applyJournal({entry});
        Watch->Journal({entry});
        const bool news = entry.event == journal::Confirmed || entry.event == journal::Failed
                          || entry.event == journal::SignInRefused || entry.event == journal::Won
                          || entry.event == journal::Lost;
        const int row = Auctions->indexOfCaption(entry.auctionId);
        if (!news || row < 0)
            continue;
        const TrackedAuction &auction = Auctions->row(row);
        m_env.notifications->Notify(
            QStringLiteral("%1: %2").arg(auction.shownName(true), Auctions->statusText(row)),
            QStringLiteral("Auction %1, bid amount %2").arg(auction.auctionId(), entry.amount));
    }
}

void TfrmMn::CheckSnipesAtRisk()
{
    Desk->Watch();
}

void TfrmMn::KeepAwakeWhileSnipesWait()
{
    const std::optional<SnipeDesk::AwakeChoice> first = Desk->KeepAwakeFor();
    const int row = first ? Auctions->indexOfCaption(first->auctionId) : -1;
    if (row < 0) {
        m_awakeFor.clear();
        m_env.wakefulness->Release();
        return;
    }
    m_awakeFor = first->auctionId;
    m_env.wakefulness->Hold(
        QStringLiteral("Corvane bids on %1 at %2")
            .arg(Auctions->row(row).shownName(),
                 FromDateTime(first->bidMoment).time().toString(QStringLiteral("HH:mm:ss"))));
}

void TfrmMn::NoticeOnce(const QString &cause, const QString &text)
{
    if (m_noticesGiven.contains(cause))
        return;
    m_noticesGiven.insert(cause);
    m_env.messages->Notice(text);
}

void TfrmMn::tmrTimer()
{
    // Every due auction is launched in this tick, each agent with a job file of its own, its
    // launch written ahead; reports wait for nobody.
    // The launches of the run before are known before anything is launched.
    if (!std::exchange(m_adopted, true))
        Desk->Adopt();
    Desk->Tick(clockOffset);
}

void TfrmMn::LaunchKestrinNowOverride1Click()
{
    guarded([this] { StartAgentForSelected(false); });
}

void TfrmMn::RehearseSnipe1Click()
{
    guarded([this] {
        const int row = StartAgentForSelected(true);
        if (row >= 0)
            Auctions->setStatusNote(Auctions->row(row).auctionId(), QStringLiteral("rehearsing"));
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
    QString reason;
    if (!Desk->LaunchNow(row, rehearse, &reason)) {
        m_env.messages->Error(reason);
        return -1;
    }
    return row;
}

void TfrmMn::btnAddClick()
{
    guarded([this] {
        QPointer<TfrmMn> self(this);
        utilityForm()->DocumentTitle(bro, [self](const QString &title) {
            if (!self)
                return;
            self->guarded([&] {
                self->pageTitle = title;
                self->btnExtrctClick();
                self->btnAdditClick();
            });
        });
    });
}

void TfrmMn::btnExtrctClick()
{
    const ItemPageValues values = ExtractItemPageValues(pageTitle);
    itemDescription = values.description;
    endText = values.endText;
    endMoment = values.endMoment;
    auctionId = values.auctionId;
}

void TfrmMn::btnAdditClick()
{
    if (TfrmZazAza::IndexOfCaption(*Auctions, auctionId) >= 0) {
        m_env.messages->Message(QStringLiteral("Item already in grid."));
        return;
    }
    // The moments first: a bad bid offset is refused before any row is appended.
    const AuctionMoments moments = ComputeMoments(endMoment, clockOffset, edtOfst->text());
    bidMoment = moments.bid;
    Auctions->append(GridRow{auctionId,
                             {text::NotCalculated, text::ZeroAmount, itemDescription, endText,
                              text::No, moments.endsText, moments.bidText, moments.launchText}});
    Auctions->startAfresh(auctionId, QStringLiteral("added"));
    SaveGridAfterChange();
    m_env.messages->Message(
        QStringLiteral("Item added.  Right click to enter a snipe bid amount."));
    SelectPage(0);
    btnCalcTmRmngClick();
}

void TfrmMn::Help1Click()
{
    guarded([this] { OpenOutside(HelpFileUrl()); });
}

void TfrmMn::btnHlpClick()
{
    Help1Click();
}

void TfrmMn::tmiHlpClick()
{
    Help1Click();
}

void TfrmMn::tsHlpShow()
{
    lblVersion->setText(ReleaseLabelText());
}

void TfrmMn::Button1Click()
{
    guarded([this] { OpenOutside(ConnectionKeeperUrl()); });
}

bool TfrmMn::eventFilter(QObject *watched, QEvent *event)
{
    if (AppMessage(watched, event))
        return true;
    if (watched == tsHlp && event->type() == QEvent::Show)
        tsHlpShow();
    return QWidget::eventFilter(watched, event);
}

bool TfrmMn::AppMessage(QObject *watched, QEvent *event)
{
    // Right presses are eaten at the widget, not at the window, so that the window system
    // still turns them into context-menu requests (the grid's menu); keys all pass, so Enter
    // reaches the page in the browser.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return watched->isWidgetType()
               && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton;
    default:
        return false;
    }
}
