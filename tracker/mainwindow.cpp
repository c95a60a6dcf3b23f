#include "mainwindow.h"

#include "auctionmodel.h"
#include "auctionview.h"
#include "browser.h"
#include "clockline.h"
#include "datetime.h"
#include "errors.h"
#include "gridfile.h"
#include "helplinks.h"
#include "itemdesk.h"
#include "pricereader.h"
#include "scheduler.h"
#include "settings.h"
#include "snipestatus.h"
#include "tipswindow.h"
#include "trackedauction.h"
#include "zazaza.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTimer>

TfrmMn *frmMn = nullptr;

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
        Items->Sync(clockOffset);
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

void TfrmMn::wireDesk()
{
    Desk = std::make_unique<SnipeDesk>(*Auctions, *m_env.clock, *m_env.agents);
    Changes = std::make_unique<SnipeChanges>(*Auctions, *Desk, *m_env.clock);
    Desk->notice = [this](const QString &cause, const QString &text) { NoticeOnce(cause, text); };
    Desk->alert = [this](const QString &id, const QString &note) {
        const int row = Auctions->indexOfCaption(id);
        // A snipe held back at every check is told once.
        if (row >= 0 && Auctions->statusText(row) == note)
            return;
        Auctions->setStatusNote(id, note);
        const QString kind = NewsOfNote(note);
        if (kind.isEmpty() || !tellNewsOnce(id, kind))
            return;
        const QString name = row >= 0 ? Auctions->row(row).shownName(true) : QString();
        m_env.notifications->Notify(name.isEmpty() || note.contains(Auctions->row(row).shownName())
                                        ? note
                                        : QStringLiteral("%1: %2").arg(name, note),
                                    QStringLiteral("Auction %1").arg(id));
    };
    Desk->saveGrid = [this] { SaveGrid(); };
    Desk->account = [this] { return SnipeDesk::Account{edtEbId->text(), edtEbPswrd->text()}; };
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
        StartItemDesk(written);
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
    const Result<QString> kept = KeepUnreadableGridFile(trackedauction::kGridFile);
    // Start-up goes on: the scheduler, the journal and the settings wait for no click.
    NoticeOnce(QStringLiteral("grid:") + error.message(),
               QStringLiteral("The tracked auctions could not be read from \"%1\": %2\n%3")
                   .arg(trackedauction::kGridFile, error.message(),
                        kept ? QStringLiteral("The file has been kept as \"%1\".").arg(kept.value())
                             : QStringLiteral("The file could not be moved aside either.")));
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
    Items->SavePrices();
    try {
        SaveGrid();
    } catch (const std::exception &e) {
        m_env.messages->Error(
            QStringLiteral("The tracked auctions could not be saved to \"%1\": %2")
                .arg(trackedauction::kGridFile, ErrorText(e)));
    }
}

void TfrmMn::OpenOutside(const QUrl &url)
{
    OpenAddress(*m_env.opener, url, this);
}

AuctionChoice TfrmMn::ChooseNextAuction() const
{
    return ::ChooseNextAuction(Auctions->rows(), m_env.clock->Now());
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
        Auctions->applyJournal({entry});
        Items->Journal({entry});
        // An outcome colours the whole row, not only the status cell that the line changed.
        Auctions->annotationChanged(entry.auctionId);
        const QString kind = NewsOfEntry(entry);
        const int row = Auctions->indexOfCaption(entry.auctionId);
        if (kind.isEmpty() || row < 0 || !tellNewsOnce(entry.auctionId, kind))
            continue;
        const TrackedAuction &auction = Auctions->row(row);
        m_env.notifications->Notify(
            QStringLiteral("%1: %2").arg(auction.shownName(true), Auctions->statusText(row)),
            QStringLiteral("Auction %1, bid amount %2").arg(auction.auctionId(), entry.amount));
    }
}

bool TfrmMn::tellNewsOnce(const QString &id, const QString &kind)
{
    const QString key = id + QLatin1Char('\t') + kind;
    if (m_newsTold.contains(key))
        return false;
    m_newsTold.insert(key);
    return true;
}

void TfrmMn::CheckSnipesAtRisk()
{
    Desk->CheckAgents();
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
        Desk->Adopt(clockOffset);
    Desk->Tick(clockOffset);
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
