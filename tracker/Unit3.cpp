/*
 * Builds and runs the main tracker window: a tab widget with the grid of tracked auctions, an Add
 * Auction page hosting the browser, an Options page backed by the settings file, and a Help page.
 * On the first show the grid is loaded from its file through the utility form, settings are read,
 * the minute timer starts and the tips dialog may open; each grid command saves the grid again,
 * and so does closing. Each timer tick recalculates end times, picks due auctions one by one,
 * marks each as launched and starts a bid agent, undoing the mark for agents that fail to start.
 * The utility form (frmZazAza) must be set before the first show, since loading, saving, settings
 * and Add all go through it. An application-wide event filter swallows right mouse presses and
 * refreshes the release label whenever the Help tab is shown.
 */
#include "Unit3.h"

#include "addauction.h"
#include "browser.h"
#include "corvaneStartupTips.h"
#include "datetime.h"
#include "endtimes.h"
#include "errors.h"
#include "gridcommands.h"
#include "helplinks.h"
#include "inifile.h"
#include "listview.h"
#include "messages.h"
#include "numbertext.h"
#include "scheduler.h"
#include "systemopen.h"
#include "settings.h"
#include "trackedauction.h"
#include "webbrowser.h"
#include "zazaza.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

// The destructor clears this pointer when it still points at the window being destroyed.
TfrmMn *frmMn = nullptr;

namespace {

// Index of the Add Auction tab; it holds only while the tabs are added in the constructor's order
// (Grid View 0, Add Auction 1).
const int kAddAuctionPage = 1;

// Shown once, the first time the Add Auction tab is chosen while addHintPending is set.
const QString kAddHint = QStringLiteral(
    "To add an auction: browse to the eBay auction and click  the ADD button.  The program will "
    "need to access the Internet to visit the eBay site, click ALLOW THIS PROGRAM if a window "
    "appears.\t");

// Bulk changes to the grid repaint once, at the end.
class UpdatesPaused {
public:
    // Remembers whether updates were on and restores exactly that state, so nested pauses do not
    // switch repainting back on too early.
    explicit UpdatesPaused(QWidget *widget) : m_widget(widget), m_was(widget->updatesEnabled())
    {
        m_widget->setUpdatesEnabled(false);
    }
    ~UpdatesPaused() { m_widget->setUpdatesEnabled(m_was); }
    UpdatesPaused(const UpdatesPaused &) = delete;
    UpdatesPaused &operator=(const UpdatesPaused &) = delete;

private:
    QWidget *m_widget;
    bool m_was;
};

// Tabs appear in the order of the calls; addTab reparents the page to the tab widget, which then
// owns it.
QWidget *makePage(QTabWidget *tabs, const char *name, const QString &caption)
{
    auto *page = new QWidget;
    page->setObjectName(QLatin1String(name));
    tabs->addTab(page, caption);
    return page;
}

// Returns the same pointer, so an object can be created, named and stored in a single expression.
template <typename T>
T *named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

}  // namespace

// A null browser makes buildAddAuction create a WebBrowser of its own, which is what the main
// program gets by default.
TfrmMn::TfrmMn(Browser *browser, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMn"));
    setWindowTitle(QStringLiteral("Corvane"));
    resize(670, 265);

    pgCntrl = named(new QTabWidget(this), "pgCntrl");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pgCntrl);
    GridView = makePage(pgCntrl, "GridView", QStringLiteral("Grid View"));
    tsAddActn = makePage(pgCntrl, "tsAddActn", QStringLiteral("Add Auction"));
    tsOptns = makePage(pgCntrl, "tsOptns", QStringLiteral("Options"));
    tsHlp = makePage(pgCntrl, "tsHlp", QStringLiteral("Help"));
    // Connected only after all tabs exist, so adding the first tab (which makes it current) does
    // not reach pgCntrlChange.
    connect(pgCntrl, &QTabWidget::currentChanged, this, &TfrmMn::pgCntrlChange);

    buildGridView();
    buildAddAuction(browser);
    buildOptions();
    buildHelp();

    pmMain = named(new QMenu(this), "pmMain");
    tmiHlp = named(pmMain->addAction(QStringLiteral("Help")), "tmiHlp");
    tmiHlp->setShortcut(QKeySequence(Qt::Key_F1));
    tmiHlp->setShortcutContext(Qt::WindowShortcut);
    // Added to the window itself so the F1 shortcut works without the menu ever being shown.
    addAction(tmiHlp);
    connect(tmiHlp, &QAction::triggered, this, &TfrmMn::tmiHlpClick);
    // F1 belongs to the grid's menu while the grid has the focus and to this menu elsewhere;
    // two live F1 shortcuts would cancel each other out as ambiguous.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // "now" is null when the focus leaves the application; then F1 goes back to this menu.
        const bool inGrid = now && (now == Grid || Grid->isAncestorOf(now));
        tmiHlp->setShortcut(inGrid ? QKeySequence() : QKeySequence(Qt::Key_F1));
    });

    tmr = named(new QTimer(this), "tmr");
    // 60000 ms is one tick a minute; the timer is started in FormShow, after the grid has been
    // loaded.
    tmr->setInterval(60000);
    connect(tmr, &QTimer::timeout, this, &TfrmMn::tmrTimer);

    // Sees events for every object in the application, the grid and the browser view included; the
    // destructor removes it again.
    qApp->installEventFilter(this);
}

TfrmMn::~TfrmMn()
{
    qApp->removeEventFilter(this);
    if (frmMn == this)
        frmMn = nullptr;
}

void TfrmMn::buildGridView()
{
    using namespace trackedauction;
    Grid = named(new QTreeWidget(GridView), "Grid");
    Grid->setColumnCount(kColumnCount);
    QStringList captions;
    for (const ColumnSpec &column : kColumns)
        captions.append(QString::fromLatin1(column.caption));
    Grid->setHeaderLabels(captions);
    QHeaderView *header = Grid->header();
    // A minimum of 1 lets the column specs' widths apply as given instead of being raised to the
    // header's default minimum.
    header->setMinimumSectionSize(1);
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    for (int c = 0; c < kColumnCount; ++c) {
        // Columns from kFirstHiddenColumn on cannot be resized by the user, so they keep the width
        // from their spec.
        if (c >= kFirstHiddenColumn)
            header->setSectionResizeMode(c, QHeaderView::Fixed);
        header->resizeSection(c, kColumns[c].width);
    }
    Grid->setRootIsDecorated(false);
    Grid->setUniformRowHeights(true);
    // A report with grid lines between its cells.
    Grid->setStyleSheet(QStringLiteral(
        "QTreeView::item { border-right: 1px solid palette(midlight); border-bottom: 1px solid palette(midlight); }"));
    Grid->setItemsExpandable(false);
    Grid->setSortingEnabled(false);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows change only through the menu commands, which save the grid after each change.
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setAllColumnsShowFocus(true);
    Grid->setToolTip(QStringLiteral("Right Click For Additional Features"));
    // The context-menu request still arrives after AppMessage has eaten the right press.
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);

    btnCalcTmRmng = named(new QPushButton(QStringLiteral("Calc ends"), GridView), "btnCalcTmRmng");
    // Kept hidden; its handler is also called directly after loading and after an auction is
    // added.
    btnCalcTmRmng->hide();
    connect(btnCalcTmRmng, &QPushButton::clicked, this,
            [this] { Guarded([this] { btnCalcTmRmngClick(); }); });

    auto *layout = new QVBoxLayout(GridView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Grid);

    pmGd = named(new QMenu(Grid), "pmGd");
    // Each action is also added to the grid with a WidgetWithChildrenShortcut context, so its key
    // fires only while the grid or one of its children has the focus.
    auto item = [this](const char *name, const QString &caption, const QKeySequence &key,
                       void (TfrmMn::*handler)()) {
        QAction *action = named(pmGd->addAction(caption), name);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        Grid->addAction(action);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    auto separator = [this](const char *name) { return named(pmGd->addSeparator(), name); };

    ChangeSnipeAmountForSelected1 =
        item("ChangeSnipeAmountForSelected1", QStringLiteral("Change Bid Amount For Selected"),
             QKeySequence(Qt::CTRL | Qt::Key_B), &TfrmMn::ChangeSnipeAmountForSelected1Click);
    ViewSelectedInBrowser1 =
        item("ViewSelectedInBrowser1", QStringLiteral("View Selected In Browser"),
             QKeySequence(Qt::CTRL | Qt::Key_V), &TfrmMn::ViewSelectedInBrowser1Click);
    LaunchKestrinNowOverride1 =
        item("LaunchKestrinNowOverride1", QStringLiteral("Launch Bid Agent Now Override"),
             QKeySequence(Qt::CTRL | Qt::Key_L), &TfrmMn::LaunchKestrinNowOverride1Click);
    // An invisible action's shortcut is dead, so a shortcut of the grid's own fires it.
    LaunchKestrinNowOverride1->setVisible(false);
    // Built with no receiver and connected to the action below, with the same context as the
    // grid's other actions.
    m_launchOverrideKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), Grid, nullptr, nullptr,
                                        Qt::WidgetWithChildrenShortcut);
    connect(m_launchOverrideKey, &QShortcut::activated, LaunchKestrinNowOverride1, &QAction::trigger);
    N1 = separator("N1");
    // An empty key sequence leaves the item reachable only through the menu.
    ZeroChecked1 = item("ZeroChecked1", QStringLiteral("Zero Snipe Amount Checked"), {},
                        &TfrmMn::ZeroChecked1Click);
    ZeroAll1 = item("ZeroAll1", QStringLiteral("Zero Snipe Amount  All"), {}, &TfrmMn::ZeroAll1Click);
    N3 = separator("N3");
    DeleteChecked1 = item("DeleteChecked1", QStringLiteral("Delete Checked"), {},
                          &TfrmMn::DeleteChecked1Click);
    DeleteAll1 = item("DeleteAll1", QStringLiteral("Delete All"), {}, &TfrmMn::DeleteAll1Click);
    DeleteEnded1 = item("DeleteEnded1", QStringLiteral("Delete Ended"), {}, &TfrmMn::DeleteEnded1Click);
    N2 = separator("N2");
    // This F1 works only in the grid; the window's F1 is cleared there, so only one of the two is
    // ever live.
    Help1 = item("Help1", QStringLiteral("Help"), QKeySequence(Qt::Key_F1), &TfrmMn::Help1Click);

    connect(Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The request gives a position in viewport coordinates, as for any scroll area, so it is
        // mapped from the viewport, not from the grid.
        pmGd->popup(Grid->viewport()->mapToGlobal(pos));
    });
}

void TfrmMn::buildAddAuction(Browser *browser)
{
    // A browser passed in is used as given; otherwise a WebBrowser parented to the Add Auction
    // page is created.
    bro = browser ? browser : new WebBrowser(tsAddActn);
    auto *layout = new QVBoxLayout(tsAddActn);
    layout->setContentsMargins(0, 0, 0, 0);
    // A browser with no view puts nothing in the layout; the buttons are still created.
    if (QWidget *view = bro->View()) {
        view->setContextMenuPolicy(Qt::NoContextMenu);
        layout->addWidget(view);
    }

    btnSearch = named(new QPushButton(QStringLiteral("Search"), tsAddActn), "btnSearch");
    btnSearch->setToolTip(QStringLiteral("Go to eBay search page"));
    btnAdd = named(new QPushButton(QStringLiteral("Add"), tsAddActn), "btnAdd");
    btnAdd->setToolTip(QStringLiteral(
        "Add this auction to tracked items grid...click when an item is loaded in browser..."));
    // Side by side over the browser's top left corner, outside the layout.
    const QSize size = btnSearch->sizeHint().expandedTo(btnAdd->sizeHint());
    btnSearch->setGeometry(QRect(QPoint(0, 0), size));
    btnAdd->setGeometry(QRect(QPoint(size.width(), 0), size));
    // Raised because the view laid out after them would otherwise cover them.
    btnSearch->raise();
    btnAdd->raise();
    connect(btnSearch, &QPushButton::clicked, this, [this] { Guarded([this] { btnSrchClick(); }); });
    connect(btnAdd, &QPushButton::clicked, this, &TfrmMn::btnAddClick);
}

void TfrmMn::buildOptions()
{
    lblEbId = named(new QLabel(QStringLiteral("eBay ID"), tsOptns), "lblEbId");
    edtEbId = named(new QLineEdit(tsOptns), "edtEbId");
    lblEbPswrd = named(new QLabel(QStringLiteral("eBay Password"), tsOptns), "lblEbPswrd");
    edtEbPswrd = named(new QLineEdit(tsOptns), "edtEbPswrd");
    edtEbPswrd->setEchoMode(QLineEdit::Password);
    lblOfst = named(new QLabel(QStringLiteral("Bid Offset (in seconds)"), tsOptns), "lblOfst");
    // "30" matches the default readSettings uses when no offset is stored.
    edtOfst = named(new QLineEdit(QStringLiteral("30"), tsOptns), "edtOfst");
    edtOfst->setMaximumWidth(48);
    cbTips = named(new QCheckBox(QStringLiteral("Show Tips At Startup"), tsOptns), "cbTips");
    btnSv = named(new QPushButton(QStringLiteral("Save"), tsOptns), "btnSv");
    lblCnctnKpr = named(new QLabel(QStringLiteral("Connection Keeper Software"), tsOptns),
                        "lblCnctnKpr");
    Button1 = named(new QPushButton(QStringLiteral(">"), tsOptns), "Button1");
    Button1->setMaximumWidth(32);
    lblEbId->setBuddy(edtEbId);
    lblEbPswrd->setBuddy(edtEbPswrd);
    lblOfst->setBuddy(edtOfst);

    auto *grid = new QGridLayout(tsOptns);
    grid->addWidget(lblEbId, 0, 0);
    grid->addWidget(edtEbId, 0, 1);
    grid->addWidget(lblEbPswrd, 1, 0);
    grid->addWidget(edtEbPswrd, 1, 1);
    grid->addWidget(lblOfst, 2, 0);
    grid->addWidget(edtOfst, 2, 1, Qt::AlignLeft);
    grid->addWidget(cbTips, 3, 1);
    grid->addWidget(btnSv, 4, 1, Qt::AlignLeft);
    grid->addWidget(lblCnctnKpr, 5, 0);
    grid->addWidget(Button1, 5, 1, Qt::AlignLeft);
    // The empty third column and seventh row take up the spare space, keeping the fields at the
    // top left.
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(6, 1);

    connect(btnSv, &QPushButton::clicked, this, &TfrmMn::btnSvClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmMn::Button1Click);
}

void TfrmMn::buildHelp()
{
    // Replaced by ReleaseLabelText() every time the Help page is shown (see eventFilter).
    lblVersion = named(new QLabel(QStringLiteral("Release 1.0.7"), tsHlp), "lblVersion");
    lblPrdct = named(new QLabel(QStringLiteral("Corvane eBay Auction Sniper"), tsHlp), "lblPrdct");
    btnHlp = named(new QPushButton(QStringLiteral("Help"), tsHlp), "btnHlp");
    auto *layout = new QVBoxLayout(tsHlp);
    layout->addWidget(lblPrdct);
    layout->addWidget(lblVersion);
    layout->addWidget(btnHlp, 0, Qt::AlignLeft);
    layout->addStretch(1);
    connect(btnHlp, &QPushButton::clicked, this, &TfrmMn::btnHlpClick);
}

TfrmZazAza *TfrmMn::utilityForm() const
{
    // Loading, saving, reading settings and adding an auction all need the form, so each of them
    // fails with this error until it is set.
    if (!frmZazAza)
        throw CorvaneError(QStringLiteral("The utility form has not been created."));
    return frmZazAza;
}

void TfrmMn::ShowMainWindow()
{
    // showNormal restores a minimized window, which show alone would leave minimized.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void TfrmMn::SelectPage(int index)
{
    // Blocks currentChanged for the switch, so moving pages from code never triggers the Add
    // Auction hint; the blocker lifts when it goes out of scope.
    const QSignalBlocker quiet(pgCntrl);
    pgCntrl->setCurrentIndex(index);
}

void TfrmMn::LoadGrid()
{
    TfrmZazAza *form = utilityForm();
    // Both fields are set right before every load and save, so the form works on the grid file and
    // this grid whatever they held before.
    form->ListFileName = trackedauction::kGridFile;
    form->ListItems = Grid;
    const UpdatesPaused paused(Grid);
    form->btnLdLstVwFrmFlClick();
}

void TfrmMn::SaveGrid()
{
    TfrmZazAza *form = utilityForm();
    form->ListFileName = trackedauction::kGridFile;
    form->ListItems = Grid;
    form->btnSvLstVwTFlClick();
}

void TfrmMn::btnSrchClick()
{
    bro->Navigate(siteaddress::SearchPage(SiteHosts::Load()));
}

void TfrmMn::btnCalcTmRmngClick()
{
    const UpdatesPaused paused(Grid);
    CalcEnds(Grid, clockOffset);
}

void TfrmMn::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Everything in FormShow runs once, on the first show only; later shows after hiding do
    // nothing extra.
    if (!m_formShown) {
        m_formShown = true;
        FormShow();
    }
}

void TfrmMn::FormShow()
{
    Guarded([this] {
        // Page 0 is chosen with signals blocked, so no hint appears at startup.
        SelectPage(0);
        try {
            // No grid file yet is the first run: start with an empty grid.
            if (QFileInfo::exists(trackedauction::kGridFile))
                LoadGrid();
            else
                Grid->clear();
        } catch (const FileError &e) {
            // A file that exists but cannot be read is moved aside, so the next save does not
            // overwrite it.
            KeepUnreadableGrid(e);
        }
        try {
            // If the search page throws, the end-time calculation is skipped too, since both share
            // this block.
            btnSrchClick();
            btnCalcTmRmngClick();
        } catch (const std::exception &) {
            // An unreadable row skips the rest of this block without a message; the scheduler
            // runs all the same and reports such rows itself.
        }
        // Started after the grid is loaded; the first tick comes a full minute later.
        tmr->start();
        readSettings();
        // readSettings has just set the check box from the stored shwTip, so the stored choice
        // decides whether the modal tips dialog opens.
        if (frmTips && cbTips->isChecked())  // "shwTip" as just read
            frmTips->exec();
    });
}

void TfrmMn::KeepUnreadableGrid(const FileError &error)
{
    // The next save would write the (empty) grid over a file that may still hold the user's
    // auctions: move it aside first and say so.
    const QString kept = trackedauction::kGridFile + QStringLiteral(".unreadable");
    // QFile::rename fails when the target exists, so an older kept copy is removed first; the
    // newest unreadable file wins.
    QFile::remove(kept);
    // Example: a grid file named "g" is kept as "g.unreadable"; if the rename fails, the message
    // says so, and the original file is what the next save writes over.
    const bool moved = QFile::rename(trackedauction::kGridFile, kept);
    ShowError(QStringLiteral("The tracked auctions could not be read from \"%1\": %2\n%3")
                  .arg(trackedauction::kGridFile, error.message(),
                       moved ? QStringLiteral("The file has been kept as \"%1\".").arg(kept)
                             : QStringLiteral("The file could not be moved aside either.")));
}

void TfrmMn::readSettings()
{
    const IniFile ini(settings::kFileName);
    const QString &main = settings::kMainSection;
    edtEbId->setText(ini.ReadString(main, settings::kEbId, QString()));
    // The password is stored in scrambled raw form and unscrambled through the utility form; an
    // absent key passes an empty value.
    edtEbPswrd->setText(utilityForm()->UnscrambleText(ini.ReadRaw(main, settings::kEbPswrd, {})));
    edtOfst->setText(ini.ReadString(main, settings::kOfst, QStringLiteral("30")));
    // A missing shwTip counts as true, so tips show on a fresh install.
    cbTips->setChecked(ini.ReadBool(main, settings::kShwTip, true));
}

void TfrmMn::btnSvClick()
{
    Guarded([this] {
        IniFile ini(settings::kFileName);
        const QString &main = settings::kMainSection;
        ini.WriteString(main, settings::kEbId, edtEbId->text());
        // Scrambled with the same form that readSettings unscrambles with, so the two stay a
        // matched pair.
        ini.WriteRaw(main, settings::kEbPswrd, utilityForm()->ScrambleText(edtEbPswrd->text()));
        ini.WriteString(main, settings::kOfst, edtOfst->text());
        ini.WriteBool(main, settings::kShwTip, cbTips->isChecked());
        ShowMessage(QStringLiteral("Options saved.  Message ID 18744"));
    });
}

void TfrmMn::pgCntrlChange(int index)
{
    Guarded([this, index] {
        // addHintPending is cleared before the message, so the hint appears only on the first
        // visit.
        if (index == kAddAuctionPage && addHintPending) {
            addHintPending = false;
            ShowMessage(kAddHint);
        }
    });
}

void TfrmMn::closeEvent(QCloseEvent *event)
{
    // Saves first; a failed save is reported but does not stop the window from closing.
    FormClose();
    QWidget::closeEvent(event);
    // Emitted after the base handler, whether or not the save worked.
    emit closed();
}

void TfrmMn::FormClose()
{
    try {
        SaveGrid();
    } catch (const std::exception &e) {
        ShowError(QStringLiteral("The tracked auctions could not be saved to \"%1\": %2")
                      .arg(trackedauction::kGridFile, ErrorText(e)));
    }
}

void TfrmMn::ChangeSnipeAmountForSelected1Click()
{
    Guarded([this] {
        // If the command throws, the save below is skipped.
        ChangeSelectedAmount(Grid);
        SaveGridAfterChange();
    });
}

void TfrmMn::ViewSelectedInBrowser1Click()
{
    Guarded([this] { ViewSelectedInBrowser(Grid, SiteHosts::Load()); });
}

void TfrmMn::ZeroChecked1Click()
{
    Guarded([this] {
        ZeroCheckedAmounts(Grid);
        SaveGridAfterChange();
    });
}

void TfrmMn::ZeroAll1Click()
{
    Guarded([this] {
        ZeroAllAmounts(Grid);
        SaveGridAfterChange();
    });
}

void TfrmMn::DeleteChecked1Click()
{
    Guarded([this] {
        DeleteCheckedRows(Grid);
        SaveGridAfterChange();
    });
}

void TfrmMn::DeleteAll1Click()
{
    Guarded([this] {
        DeleteAllRows(Grid);
        SaveGridAfterChange();
    });
}

void TfrmMn::DeleteEnded1Click()
{
    Guarded([this] {
        DeleteEndedRows(Grid);
        SaveGridAfterChange();
    });
}

void TfrmMn::ChooseNextAuction()
{
    // Copies the choice into members because tmrTimer reads chosenRow and launchDue after this
    // call.
    const AuctionChoice choice = ::ChooseNextAuction(Grid, Now());
    chosenRow = choice.row;
    chosenBidMoment = choice.bidMoment;
    chosenFound = choice.found;
    launchDue = choice.launchDue;
    ReportUnreadable(choice.unreadable);
}

void TfrmMn::NoticeOnce(const QString &cause, const QString &text)
{
    // The cause string is the key, so the same cause is reported once for the window's lifetime;
    // the shown code never clears the set.
    if (m_noticesGiven.contains(cause))
        return;
    m_noticesGiven.insert(cause);
    ShowNotice(text);
}

void TfrmMn::ReportUnreadable(const QStringList &auctionIds)
{
    for (const QString &id : auctionIds) {
        // Keyed by auction id, so an auction that stays unreadable is reported once and not on
        // every tick.
        NoticeOnce(QStringLiteral("unreadable:") + id,
                   QStringLiteral("The auction %1 in the grid has an amount or a time that is not a "
                                  "number, so the bid agent cannot be started for it. The other "
                                  "auctions go on. Set its amount again or delete the row.")
                       .arg(id));
    }
}

bool TfrmMn::StartAgentFor(const QTreeWidgetItem *row, const jobfiles::BidJob &job, QString *reason)
{
    try {
        // LaunchAgent may refuse and fill in a reason, or throw a FileError whose message becomes
        // the reason; either way the reason is then wrapped with the auction id (column 0) and its
        // description.
        if (LaunchAgent(job, reason))
            return true;
    } catch (const FileError &e) {
        *reason = e.message();
    }
    *reason = QStringLiteral("The bid agent could not be started for auction %1 (%2).\n%3")
                  .arg(row->text(0), SubItem(row, col::Description), *reason);
    // On success the reason is left as the caller passed it.
    return false;
}

void TfrmMn::SaveGridAfterChange()
{
    try {
        SaveGrid();
    } catch (const std::exception &e) {
        const QString why = ErrorText(e);
        // Keyed by the error text: the same failure is reported once, and a different one is
        // reported again.
        NoticeOnce(QStringLiteral("save:") + why,
                   QStringLiteral("The tracked auctions could not be saved to \"%1\": %2\n"
                                  "They stay in the grid; Corvane saves them again with the next change.")
                       .arg(trackedauction::kGridFile, why));
    }
}

void TfrmMn::tmrTimer()
{
    // Every due auction is launched in this tick, each agent with a job file of its own, so
    // nothing waits between launches; reports wait for nobody either.
    QList<QTreeWidgetItem *> notStarted;
    bool changed = false;
    try {
        for (;;) {
            // Each pass recalculates end times before choosing, so every choice sees the current
            // clock.
            QStringList unreadable;
            CalcEnds(Grid, clockOffset, &unreadable);
            ReportUnreadable(unreadable);
            ChooseNextAuction();
            if (!launchDue)
                break;
            // The row is marked launched before the agent starts, which lets the next pass move on
            // to another row and lets the loop end once nothing is due.
            SetSubItem(chosenRow, col::HasLaunched, text::Yes);
            launchDue = false;
            changed = true;
            const jobfiles::BidJob job = BidJobForRow(chosenRow, FloatToText(chosenBidMoment),
                                                      edtEbId->text(), edtEbPswrd->text());
            QString reason;
            if (!StartAgentFor(chosenRow, job, &reason)) {
                // The "No" is restored only after the loop; restoring it here would make the next
                // pass choose the same row again, and the loop would never end.
                notStarted.append(chosenRow);
                // Keyed by auction id and reason, so a row that keeps failing is reported once per
                // distinct reason, though it is retried every tick.
                NoticeOnce(QStringLiteral("start:") + chosenRow->text(0) + reason, reason);
            }
        }
    } catch (const std::exception &e) {
        // A throw ends this tick's launches; rows already marked stay marked and are still saved
        // below.
        NoticeOnce(QStringLiteral("tick:") + ErrorText(e), ErrorText(e));
    }
    // An auction whose agent did not start waits for the next tick instead of being lost.
    for (QTreeWidgetItem *row : notStarted)
        SetSubItem(row, col::HasLaunched, text::No);
    if (changed)
        SaveGridAfterChange();  // the "yes" must outlive a crash, or a restart would launch again
}

void TfrmMn::LaunchKestrinNowOverride1Click()
{
    Guarded([this] {
        // Uses the row's stored bid moment text as it stands and leaves its HasLaunched column
        // untouched, so the timer may still launch it later.
        const QTreeWidgetItem *row = SelectedRow(Grid);
        if (!row) {
            ShowMessage(kSelectAnItem);
            return;
        }
        QString reason;
        // Unlike the timer's launches, a failure here is shown every time, not once.
        if (!StartAgentFor(row, BidJobForRow(row, SubItem(row, col::BidMoment), edtEbId->text(),
                                             edtEbPswrd->text()),
                           &reason))
            ShowError(reason);
    });
}

void TfrmMn::btnAddClick()
{
    Guarded([this] {
        // The page title must be taken first, since btnExtrctClick parses pageTitle.
        pageTitle = utilityForm()->DocumentTitle(bro);
        btnExtrctClick();
        btnAdditClick();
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
    // The auction id is the row's caption, so an auction already tracked is refused without any
    // change.
    if (TfrmZazAza::IndexOfCaption(Grid, auctionId) >= 0) {
        ShowMessage(QStringLiteral("Item already in grid."));
        return;
    }
    // The moments first: a bad bid offset is refused before any row is appended.
    const AuctionMoments moments = ComputeMoments(endMoment, clockOffset, edtOfst->text());
    bidMoment = moments.bid;
    // A new row starts with its amount zeroed, not launched, and its remaining time not yet
    // calculated; the moments fill the last three columns.
    AppendListViewRow(Grid, GridRow{auctionId,
                                    {text::NotCalculated, text::ZeroAmount, itemDescription,
                                     endText, text::No, moments.endsText, moments.bidText,
                                     moments.launchText}});
    SaveGridAfterChange();
    ShowMessage(QStringLiteral("Item added.  Right click to enter a snipe bid amount."));
    SelectPage(0);
    // Recalculates at once so the new row's remaining time shows without waiting for the timer.
    btnCalcTmRmngClick();
}

void TfrmMn::Help1Click()
{
    Guarded([] { OpenHelp(); });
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
    // Called from eventFilter each time the Help page is shown.
    lblVersion->setText(ReleaseLabelText());
}

void TfrmMn::Button1Click()
{
    Guarded([] { OpenInSystem(ConnectionKeeperUrl()); });
}

bool TfrmMn::eventFilter(QObject *watched, QEvent *event)
{
    // An event AppMessage consumes stops here and reaches neither the Help page check nor its
    // target.
    if (AppMessage(watched, event))
        return true;
    // Only the Help page's own Show event counts, not those of its children.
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
        // Only right presses and double clicks on widgets are eaten; left and middle presses, key
        // events and events on windows all pass through.
        return watched->isWidgetType()
            && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton;
    default:
        return false;
    }
}
