#include "mainwindow.h"

#include "auctionmodel.h"
#include "auctionview.h"
#include "browser.h"
#include "endtimes.h"
#include "errors.h"
#include "gridcommands.h"
#include "gridfile.h"
#include "helplinks.h"
#include "inifile.h"
#include "itemtitle.h"
#include "numbertext.h"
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
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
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

    qApp->installEventFilter(this);
}

TfrmMn::~TfrmMn()
{
    // The focus leaves the window while QWidget's destructor closes it, when this object is no
    // longer a TfrmMn: the focus handler must not run then.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    qApp->removeEventFilter(this);
    if (frmMn == this)
        frmMn = nullptr;
}

void TfrmMn::buildGridView()
{
    Auctions = new AuctionModel(this);
    Auctions->setObjectName(QStringLiteral("Auctions"));
    SetUpAuctionView(Grid, Auctions);
    // Wide enough for a twelve-digit auction id beside its check box.
    const int checkBox = Grid->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, Grid);
    const int idWidth = Grid->fontMetrics().horizontalAdvance(QStringLiteral("000000000000"));
    Grid->header()->resizeSection(0,
                                  qMax(trackedauction::kColumns[0].width, idWidth + checkBox + 24));
    btnCalcTmRmng->hide();
    connect(btnCalcTmRmng, &QPushButton::clicked, this,
            [this] { guarded([this] { btnCalcTmRmngClick(); }); });

    pmGd = new QMenu(Grid);
    pmGd->setObjectName(QStringLiteral("pmGd"));
    auto item = [this](QAction *action, void (TfrmMn::*handler)()) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        pmGd->addAction(action);
        Grid->addAction(action);
        connect(action, &QAction::triggered, this, handler);
    };
    auto separator = [this](const char *name) {
        QAction *action = pmGd->addSeparator();
        action->setObjectName(QLatin1String(name));
        return action;
    };
    item(ChangeSnipeAmountForSelected1, &TfrmMn::ChangeSnipeAmountForSelected1Click);
    item(ViewSelectedInBrowser1, &TfrmMn::ViewSelectedInBrowser1Click);
    item(LaunchKestrinNowOverride1, &TfrmMn::LaunchKestrinNowOverride1Click);
    // An invisible action's shortcut is dead, so a shortcut of the grid's own fires it.
    m_launchOverrideKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), Grid, nullptr, nullptr,
                                        Qt::WidgetWithChildrenShortcut);
    connect(m_launchOverrideKey, &QShortcut::activated, LaunchKestrinNowOverride1,
            &QAction::trigger);
    N1 = separator("N1");
    item(ZeroChecked1, &TfrmMn::ZeroChecked1Click);
    item(ZeroAll1, &TfrmMn::ZeroAll1Click);
    N3 = separator("N3");
    item(DeleteChecked1, &TfrmMn::DeleteChecked1Click);
    item(DeleteAll1, &TfrmMn::DeleteAll1Click);
    item(DeleteEnded1, &TfrmMn::DeleteEnded1Click);
    N2 = separator("N2");
    item(Help1, &TfrmMn::Help1Click);

    // The right press never reaches the grid (AppMessage eats it), so the row under the
    // pointer is selected here, before the menu opens on it.
    connect(Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex at = Grid->indexAt(pos);
        if (at.isValid())
            SelectRow(Grid, at.row());
        pmGd->popup(Grid->viewport()->mapToGlobal(pos));
    });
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
    try {
        SaveGrid();
    } catch (const std::exception &e) {
        const QString why = ErrorText(e);
        NoticeOnce(
            QStringLiteral("save:") + why,
            QStringLiteral("The tracked auctions could not be saved to \"%1\": %2\n"
                           "They stay in the grid; Corvane saves them again with the next change.")
                .arg(trackedauction::kGridFile, why));
    }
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
        readSettings();
        if (frmTips && cbTips->isChecked())  // "shwTip" as just read
            frmTips->ShowModal();
    });
}

void TfrmMn::KeepUnreadableGrid(const FileError &error)
{
    // The next save would write the (empty) grid over a file that may still hold the user's
    // auctions: move it aside first and say so.
    const QString kept = KeepUnreadableGridFile(trackedauction::kGridFile);
    m_env.messages->Error(
        QStringLiteral("The tracked auctions could not be read from \"%1\": %2\n%3")
            .arg(trackedauction::kGridFile, error.message(),
                 !kept.isEmpty() ? QStringLiteral("The file has been kept as \"%1\".").arg(kept)
                                 : QStringLiteral("The file could not be moved aside either.")));
}

void TfrmMn::readSettings()
{
    const IniFile ini(settings::kFileName);
    const QString &main = settings::kMainSection;
    edtEbId->setText(ini.ReadString(main, settings::kEbId, QString()));
    edtEbPswrd->setText(utilityForm()->UnscrambleText(ini.ReadRaw(main, settings::kEbPswrd, {})));
    edtOfst->setText(ini.ReadString(main, settings::kOfst, QStringLiteral("30")));
    cbTips->setChecked(ini.ReadBool(main, settings::kShwTip, true));
}

void TfrmMn::btnSvClick()
{
    guarded([this] {
        IniFile ini(settings::kFileName);
        const QString &main = settings::kMainSection;
        ini.WriteString(main, settings::kEbId, edtEbId->text());
        ini.WriteRaw(main, settings::kEbPswrd, utilityForm()->ScrambleText(edtEbPswrd->text()));
        ini.WriteString(main, settings::kOfst, edtOfst->text());
        ini.WriteBool(main, settings::kShwTip, cbTips->isChecked());
        m_env.messages->Message(QStringLiteral("Options saved.  Message ID 18744"));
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
    FormClose();
    QWidget::closeEvent(event);
    emit closed();
}

void TfrmMn::FormClose()
{
    SaveLayout();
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
    const QStringList place =
        ini.ReadString(section, settings::kWindowGeometry, QString()).split(QLatin1Char(','));
    if (place.size() == 4) {
        int v[4];
        bool ok = true;
        for (int i = 0; i < 4; ++i)
            ok = ok && TryTextToInt(place.at(i), &v[i]);
        const QRect rect(v[0], v[1], v[2], v[3]);
        // Only a place that is still on one of the screens (a monitor may have gone).
        bool onScreen = false;
        for (const QScreen *screen : QGuiApplication::screens())
            onScreen = onScreen || screen->availableGeometry().intersects(rect);
        if (ok && onScreen && v[2] >= minimumWidth() && v[3] >= minimumHeight())
            setGeometry(rect);
    }
    const QStringList widths = ini.ReadString(section, settings::kGridColumns, QString())
                                   .split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int c = 0; c < widths.size() && c < trackedauction::kFirstHiddenColumn; ++c) {
        int width = 0;
        if (TryTextToInt(widths.at(c), &width) && width >= 8 && width <= 2000)
            Grid->header()->resizeSection(c, width);
    }
    if (ini.ReadBool(section, settings::kWindowMaximized, false))
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmMn::SaveLayout()
{
    try {
        IniFile ini(settings::kFileName);
        const QString &section = settings::kLayoutSection;
        const QRect place = normalGeometry();
        ini.WriteString(section, settings::kWindowGeometry,
                        QStringLiteral("%1,%2,%3,%4")
                            .arg(place.x())
                            .arg(place.y())
                            .arg(place.width())
                            .arg(place.height()));
        ini.WriteBool(section, settings::kWindowMaximized, isMaximized());
        QStringList widths;
        for (int c = 0; c < trackedauction::kFirstHiddenColumn; ++c)
            widths.append(QString::number(Grid->header()->sectionSize(c)));
        ini.WriteString(section, settings::kGridColumns, widths.join(QLatin1Char(',')));
    } catch (const std::exception &) {
        // The layout is a convenience; the grid's save below reports what matters.
    }
}

void TfrmMn::OpenOutside(const QUrl &url)
{
    if (utilityForm()->OpenInSystemBrowser(url.toString()))
        return;
    m_env.messages->Message(
        QStringLiteral("The desktop could not open this address; no program for it may be "
                       "installed. Copy it into a web browser:\n\n%1")
            .arg(url.isLocalFile() ? url.toLocalFile() : QString::fromLatin1(url.toEncoded())));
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
        const QString refusal = SetAmount(*Auctions, now, text);
        if (!refusal.isEmpty()) {
            m_env.messages->Message(refusal);
            return;
        }
        SaveGridAfterChange();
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

void TfrmMn::ZeroChecked1Click()
{
    guarded([this] {
        ZeroCheckedAmounts(*Auctions);
        SaveGridAfterChange();
    });
}

void TfrmMn::ZeroAll1Click()
{
    guarded([this] {
        ZeroAllAmounts(*Auctions);
        SaveGridAfterChange();
    });
}

void TfrmMn::DeleteChecked1Click()
{
    guarded([this] {
        DeleteCheckedRows(*Auctions);
        SaveGridAfterChange();
    });
}

void TfrmMn::DeleteAll1Click()
{
    guarded([this] {
        // One row away from "Delete Ended" in the menu: a slip must not wipe the grid.
        if (Auctions->count() == 0
            || !m_env.messages->Ask(
                QStringLiteral("Delete all %1 tracked auctions?").arg(Auctions->count())))
            return;
        DeleteAllRows(*Auctions);
        SaveGridAfterChange();
    });
}

void TfrmMn::DeleteEnded1Click()
{
    guarded([this] {
        DeleteEndedRows(*Auctions);
        SaveGridAfterChange();
    });
}

void TfrmMn::ChooseNextAuction()
{
    const AuctionChoice choice = ::ChooseNextAuction(Auctions->rows(), m_env.clock->Now());
    chosenRow = choice.row;
    chosenBidMoment = choice.bidMoment;
    chosenFound = choice.found;
    launchDue = choice.launchDue;
    ReportUnreadable(choice.unreadable);
}

void TfrmMn::NoticeOnce(const QString &cause, const QString &text)
{
    if (m_noticesGiven.contains(cause))
        return;
    m_noticesGiven.insert(cause);
    m_env.messages->Notice(text);
}

void TfrmMn::ReportUnreadable(const QStringList &auctionIds)
{
    for (const QString &id : auctionIds) {
        NoticeOnce(
            QStringLiteral("unreadable:") + id,
            QStringLiteral("The auction %1 in the grid has an amount or a time that is not a "
                           "number, so the bid agent cannot be started for it. The other "
                           "auctions go on. Set its amount again or delete the row.")
                .arg(id));
    }
}

bool TfrmMn::StartAgentFor(int row, const jobfiles::BidJob &job, QString *reason)
{
    try {
        if (LaunchAgent(*m_env.agents, job, reason))
            return true;
    } catch (const FileError &e) {
        *reason = e.message();
    }
    *reason = QStringLiteral("The bid agent could not be started for auction %1 (%2).\n%3")
                  .arg(Auctions->row(row).auctionId(), Auctions->row(row).subItem(col::Description),
                       *reason);
    return false;
}

void TfrmMn::tmrTimer()
{
    // Every due auction is launched in this tick, each agent with a job file of its own, so
    // nothing waits between launches; reports wait for nobody either.
    QStringList notStarted;
    bool changed = false;
    try {
        for (;;) {
            QStringList unreadable;
            Auctions->refreshEnds(clockOffset, *m_env.clock, &unreadable);
            ReportUnreadable(unreadable);
            ChooseNextAuction();
            if (!launchDue)
                break;
            Auctions->setSubItem(chosenRow, col::HasLaunched, text::Yes);
            launchDue = false;
            changed = true;
            const jobfiles::BidJob job =
                BidJobForRow(Auctions->row(chosenRow), FloatToText(chosenBidMoment),
                             edtEbId->text(), edtEbPswrd->text());
            QString reason;
            if (!StartAgentFor(chosenRow, job, &reason)) {
                notStarted.append(job.auctionId);
                NoticeOnce(QStringLiteral("start:") + job.auctionId + reason, reason);
            }
        }
    } catch (const std::exception &e) {
        NoticeOnce(QStringLiteral("tick:") + ErrorText(e), ErrorText(e));
    }
    // An auction whose agent did not start waits for the next tick instead of being lost.
    for (const QString &id : notStarted) {
        const int row = Auctions->indexOfCaption(id);
        if (row >= 0)
            Auctions->setSubItem(row, col::HasLaunched, text::No);
    }
    if (changed)
        SaveGridAfterChange();  // the "yes" must outlive a crash, or a restart would launch again
}

void TfrmMn::LaunchKestrinNowOverride1Click()
{
    guarded([this] {
        const int row = SelectedRow();
        if (row < 0) {
            m_env.messages->Message(kSelectAnItem);
            return;
        }
        const TrackedAuction &auction = Auctions->row(row);
        QString reason;
        if (!StartAgentFor(row,
                           BidJobForRow(auction, auction.subItem(col::BidMoment), edtEbId->text(),
                                        edtEbPswrd->text()),
                           &reason))
            m_env.messages->Error(reason);
    });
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
