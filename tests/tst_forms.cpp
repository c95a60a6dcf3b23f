// The tracker's forms as the Designer files lay them out: every control the handlers and the
// user rely on, under its name, with its text; the grid's columns and menu; the captions.
#include "application.h"
#include "auctionmodel.h"
#include "browserdouble.h"
#include "guisupport.h"
#include "mainwindow.h"
#include "mainwindowprobe.h"
#include "startupwindow.h"
#include "tipswindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QtTest>

using namespace testsupport;

// Declares `var` as the child of that name and kind; a missing one fails the test, naming what
// is missing.
#define CHILD(var, T, parent, name)                                                                \
    T *var = (parent)->findChild<T *>(QLatin1String(name));                                        \
    QVERIFY2(var, qPrintable(QStringLiteral("no %1 named %2")                                      \
                                 .arg(QLatin1String(T::staticMetaObject.className()),              \
                                      QLatin1String(name))))

// Each slot builds one window with a TestEnvironment and, where needed, a BrowserDouble. It then
// finds the controls by object name through CHILD, which fails the slot when a control is missing
// or of another kind.
class TestForms : public QObject {
    Q_OBJECT
private slots:
    void mainWindow()
    {
        TempWorkDir dir;
        TestEnvironment env;
        BrowserDouble browser;
        TfrmMn w(&browser, env.environment());
        // The window's object name, title and size must be exactly the values given here.
        QCOMPARE(w.objectName(), QStringLiteral("frmMn"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Corvane"));
        // The size is compared exactly, so any change to the layout's geometry shows up here.
        QCOMPARE(w.size(), QSize(670, 265));

        CHILD(tabs, QTabWidget, &w, "pgCntrl");
        // Page names and captions are matched by index, so the order of the tabs counts as much as
        // their texts.
        const QStringList pages = {"GridView", "tsAddActn", "tsOptns", "tsHlp"};
        const QStringList captions = {"Grid View", "Add Auction", "Options", "Help"};
        QCOMPARE(tabs->count(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(tabs->widget(i)->objectName(), pages[i]);
            QCOMPARE(tabs->tabText(i), captions[i]);
        }

        // Each pair holds an object name and its exact text. CHILD declares button afresh on every
        // pass of the loop.
        const QList<QPair<const char *, QString>> buttons = {
            {"btnSearch", "Search"}, {"btnAdd", "Add"},  {"btnSv", "Save"},
            {"Button1", ">"},        {"btnHlp", "Help"}, {"btnCalcTmRmng", "Calc ends"}};
        for (const auto &[name, text] : buttons) {
            CHILD(button, QPushButton, &w, name);
            QCOMPARE(button->text(), text);
        }
        QCOMPARE(w.btnSearch->toolTip(), QStringLiteral("Go to eBay search page"));
        QCOMPARE(w.btnAdd->toolTip(),
                 QStringLiteral("Add this auction to tracked items grid...click when an item is "
                                "loaded in browser..."));
        // Search sits at the top-left corner, and Add sits immediately to its right with no gap.
        QCOMPARE(w.btnSearch->pos(), QPoint(0, 0));
        QCOMPARE(w.btnAdd->pos(), QPoint(w.btnSearch->width(), 0));

        // Label texts, the product and release labels included, must match exactly.
        const QList<QPair<const char *, QString>> labels = {
            {"lblEbId", "eBay ID"},
            {"lblEbPswrd", "eBay Password"},
            {"lblOfst", "Bid Offset (in seconds)"},
            {"lblCnctnKpr", "Connection Keeper Software"},
            {"lblVersion", "Release 1.0.7"},
            {"lblPrdct", "Corvane eBay Auction Sniper"}};
        for (const auto &[name, text] : labels) {
            CHILD(label, QLabel, &w, name);
            QCOMPARE(label->text(), text);
        }
        // The ID field starts empty, the password field hides what is typed, and the offset field
        // starts at "30".
        CHILD(edtEbId, QLineEdit, &w, "edtEbId");
        QCOMPARE(edtEbId->text(), QString());
        CHILD(edtEbPswrd, QLineEdit, &w, "edtEbPswrd");
        QCOMPARE(edtEbPswrd->echoMode(), QLineEdit::Password);
        CHILD(edtOfst, QLineEdit, &w, "edtOfst");
        QCOMPARE(edtOfst->text(), QStringLiteral("30"));
        CHILD(cbTips, QCheckBox, &w, "cbTips");
        // Both check boxes start unchecked.
        QVERIFY(!cbTips->isChecked());
        QCOMPARE(cbTips->text(), QStringLiteral("Show Tips At Startup"));
        CHILD(cbKeyring, QCheckBox, &w, "cbKeyring");
        QCOMPARE(cbKeyring->text(), QStringLiteral("Keep the password in the desktop keyring"));
        QVERIFY(!cbKeyring->isChecked());

        // The grid: a report of the stored columns, the hidden ones 1 pixel wide.
        CHILD(grid, QTreeView, &w, "Grid");
        // The view must show the very model object that the probe reaches as Auctions; the
        // comparison is by pointer.
        QCOMPARE(grid->model(), MainWindowProbe(w).Auctions);
        // A value of -1 means the width is not compared here. Columns 0 and 2 get font-based
        // minimums below. The 1s of the hidden columns are never compared, because only columns
        // below 4 are size-checked.
        const QList<int> widths = {-1, 75, -1, 300, 1, 1, 1, 1, 1, 1};
        const QStringList columns = {"auction id",
                                     "ends",
                                     "amount",
                                     "description",
                                     "Actual End Text",
                                     "Has Launched",
                                     "TDateTime Ends",
                                     "TDateTime bidmoment",
                                     "tdatetime launchmoment",
                                     ""};
        // Columns 0 to 3 must be visible and not fixed in size, and columns 4 to 9 hidden with a
        // fixed size. Column 9's header is empty.
        for (int c = 0; c < 10; ++c) {
            QCOMPARE(MainWindowProbe(w).Auctions->headerData(c, Qt::Horizontal).toString(),
                     columns[c]);
            // The hidden ones are never shown, not even as the line of a pixel.
            QCOMPARE(grid->header()->isSectionHidden(c), c >= 4);
            if (widths[c] > 0 && c < 4)
                QCOMPARE(grid->header()->sectionSize(c), widths[c]);
            QCOMPARE(grid->header()->sectionResizeMode(c) == QHeaderView::Fixed, c >= 4);
        }
        // The id beside its check box, and an amount with its cents, fit whatever the font.
        const QFontMetrics metrics(grid->font());
        QVERIFY(grid->header()->sectionSize(0) >= 100);
        // The id column must exceed the width of twelve digits plus 16 pixels, and the amount
        // column the width of "00000.00", both measured in the grid's own font.
        QVERIFY(grid->header()->sectionSize(0) > metrics.horizontalAdvance("000000000000") + 16);
        QVERIFY(grid->header()->sectionSize(2) >= 50);
        QVERIFY(grid->header()->sectionSize(2) > metrics.horizontalAdvance("00000.00"));
        // The status column must stay visible, whichever index kStatusColumn holds.
        QVERIFY(!grid->header()->isSectionHidden(trackedauction::kStatusColumn));
        QVERIFY(!grid->rootIsDecorated());
        // No sorting, one whole row selected at a time, and no editing in place.
        QVERIFY(!grid->isSortingEnabled());
        QCOMPARE(grid->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(grid->toolTip(), QStringLiteral("Right Click For Additional Features"));

        // The grid's menu, in menu order; the override hidden but named.
        const QStringList names = {"ChangeSnipeAmountForSelected1",
                                   "ViewSelectedInBrowser1",
                                   "RehearseSnipe1",
                                   "LaunchKestrinNowOverride1",
                                   "N1",
                                   "ZeroChecked1",
                                   "ZeroAll1",
                                   "N3",
                                   "DeleteChecked1",
                                   "DeleteAll1",
                                   "DeleteEnded1",
                                   "GroupSelected1",
                                   "N2",
                                   "Help1"};
        // Empty texts mark the three separators. Texts are compared exactly, including the double
        // space in "Zero Snipe Amount  All" and the single ellipsis character in "Group…".
        const QStringList texts = {"Change Bid Amount For Selected",
                                   "View Selected In Browser",
                                   "Rehearse Snipe",
                                   "Launch Bid Agent Now Override",
                                   "",
                                   "Zero Snipe Amount Checked",
                                   "Zero Snipe Amount  All",
                                   "",
                                   "Delete Checked",
                                   "Delete All",
                                   "Delete Ended",
                                   "Group…",
                                   "",
                                   "Help"};
        // An empty key means no shortcut. The names, texts and keys lists line up by index.
        const QStringList keys = {"Ctrl+B", "Ctrl+V", "Ctrl+R", "Ctrl+L", "",       "", "",
                                  "",       "",       "",       "",       "Ctrl+G", "", "F1"};
        QCOMPARE(w.pmGd->objectName(), QStringLiteral("pmGd"));
        const QList<QAction *> actions = w.pmGd->actions();
        // The sizes are compared first, so the index loop below stays inside all three lists.
        QCOMPARE(actions.size(), names.size());
        for (int i = 0; i < actions.size(); ++i) {
            QCOMPARE(actions[i]->objectName(), names[i]);
            QCOMPARE(actions[i]->text(), texts[i]);
            QCOMPARE(actions[i]->shortcut().toString(), keys[i]);
            QCOMPARE(actions[i]->isSeparator(), texts[i].isEmpty());
            // Only LaunchKestrinNowOverride1 is hidden; every other action, separators included,
            // must be visible.
            QCOMPARE(actions[i]->isVisible(), names[i] != "LaunchKestrinNowOverride1");
        }
        QCOMPARE(w.pmMain->objectName(), QStringLiteral("pmMain"));
        // The main popup holds only the help item, which is bound to F1.
        QCOMPARE(w.pmMain->actions(), QList<QAction *>{w.tmiHlp});
        QCOMPARE(w.tmiHlp->objectName(), QStringLiteral("tmiHlp"));
        QCOMPARE(w.tmiHlp->text(), QStringLiteral("Help"));
        QCOMPARE(w.tmiHlp->shortcut(), QKeySequence(Qt::Key_F1));

        // The window must use the browser it was given, with that browser's view placed on the Add
        // Auction page.
        QCOMPARE(w.bro, &browser);
        QCOMPARE(browser.View()->parentWidget(), w.tsAddActn);
        // Construction sets up the one-minute timer without starting it. The clock offset starts
        // at 0, and the add hint starts pending.
        QCOMPARE(w.tmr->interval(), 60000);
        QVERIFY(!w.tmr->isActive());
        QCOMPARE(w.clockOffset, 0.0);
        QVERIFY(w.addHintPending);
    }

    void tipsWindow()
    {
        TestEnvironment env;
        TfrmTips w(env.environment());
        // The tips window is checked the same way: its name, title and exact size, then each
        // control by name.
        QCOMPARE(w.objectName(), QStringLiteral("frmTips"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Tip Of The Day"));
        QCOMPARE(w.size(), QSize(418, 214));
        // imgTip and mTip are checked only for existence and kind; the other controls also have
        // their texts compared.
        CHILD(imgTip, QLabel, &w, "imgTip");
        CHILD(lblDdYKnw, QLabel, &w, "lblDdYKnw");
        QCOMPARE(lblDdYKnw->text(), QStringLiteral("Did you know...."));
        CHILD(mTip, QPlainTextEdit, &w, "mTip");
        CHILD(cbShwTps, QCheckBox, &w, "cbShwTps");
        QCOMPARE(cbShwTps->text(), QStringLiteral("Show Tips At Startup"));
        CHILD(btnNext, QPushButton, &w, "btnNext");
        QCOMPARE(btnNext->text(), QStringLiteral("Next"));
        CHILD(btnCls, QPushButton, &w, "btnCls");
        QCOMPARE(btnCls->text(), QStringLiteral("Close"));
    }

    // The splash window is built with the main window as its first argument. Its status text
    // begins with a space, which is compared exactly, and its timer fires every 2 s.
    void startupWindow()
    {
        TestEnvironment env;
        BrowserDouble browser;
        TfrmMn main(&browser, env.environment());
        TfrmCorvaneSplsh w(&main, env.environment());
        QCOMPARE(w.objectName(), QStringLiteral("frmCorvaneSplsh"));
        QCOMPARE(w.size(), QSize(416, 323));
        QCOMPARE(w.lblStatus->text(), QStringLiteral(" Obtaining eBay Time"));
        QCOMPARE(w.Timer1->interval(), 2000);
    }

    // Captions read exactly as the windows give them: the application sets no display name
    // that the desktop would add to each; message boxes carry "Corvane" themselves.
    void captionsWithoutSuffix()
    {
        // Setting the application name must change the display name too, which Qt does only while
        // no display name of its own has been set. The original name is restored afterwards.
        SetUpTrackerApplication(*qApp);
        const QString name = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(QStringLiteral("probe-name"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("probe-name"));
        QCoreApplication::setApplicationName(name);
        // Setup must also give the application a window icon.
        QVERIFY(!qApp->windowIcon().isNull());

        // Notice returns its box at once, non-modal and titled "Corvane". Closing the box keeps it
        // from outliving this test.
        QWidget *box = BoxMessages::instance().Notice(QStringLiteral("x"));
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Corvane"));
        QVERIFY(!box->isModal());
        box->close();
    }
};

// QTEST_MAIN creates the QApplication that the widgets in these tests need.
QTEST_MAIN(TestForms)
#include "tst_forms.moc"
