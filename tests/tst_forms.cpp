// The tracker's forms as the Designer files lay them out: every control the handlers and the
// user rely on, under its name, with its text; the grid's columns and menu; the captions.
#include "application.h"
#include "auctionmodel.h"
#include "browserdouble.h"
#include "guisupport.h"
#include "mainwindow.h"
#include "startupwindow.h"
#include "tipswindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QtTest>

using namespace testsupport;

namespace {

// The child of that name and kind; a test failure names what is missing.
template <typename T> T *child(QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning("no %s named %s", T::staticMetaObject.className(), name);
    return found;
}

}  // namespace

class TestForms : public QObject {
    Q_OBJECT
private slots:
    void mainWindow()
    {
        TempWorkDir dir;
        TestEnvironment env;
        BrowserDouble browser;
        TfrmMn w(&browser, env.environment());
        QCOMPARE(w.objectName(), QStringLiteral("frmMn"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Corvane"));
        QCOMPARE(w.size(), QSize(670, 265));

        auto *tabs = child<QTabWidget>(&w, "pgCntrl");
        QVERIFY(tabs);
        const QStringList pages = {"GridView", "tsAddActn", "tsOptns", "tsHlp"};
        const QStringList captions = {"Grid View", "Add Auction", "Options", "Help"};
        QCOMPARE(tabs->count(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(tabs->widget(i)->objectName(), pages[i]);
            QCOMPARE(tabs->tabText(i), captions[i]);
        }

        const QList<QPair<const char *, QString>> buttons = {
            {"btnSearch", "Search"}, {"btnAdd", "Add"},  {"btnSv", "Save"},
            {"Button1", ">"},        {"btnHlp", "Help"}, {"btnCalcTmRmng", "Calc ends"}};
        for (const auto &[name, text] : buttons) {
            auto *button = child<QPushButton>(&w, name);
            QVERIFY(button);
            QCOMPARE(button->text(), text);
        }
        QCOMPARE(child<QPushButton>(&w, "btnSearch")->toolTip(),
                 QStringLiteral("Go to eBay search page"));
        QCOMPARE(child<QPushButton>(&w, "btnAdd")->toolTip(),
                 QStringLiteral("Add this auction to tracked items grid...click when an item is "
                                "loaded in browser..."));
        QCOMPARE(w.btnSearch->pos(), QPoint(0, 0));
        QCOMPARE(w.btnAdd->pos(), QPoint(w.btnSearch->width(), 0));

        const QList<QPair<const char *, QString>> labels = {
            {"lblEbId", "eBay ID"},
            {"lblEbPswrd", "eBay Password"},
            {"lblOfst", "Bid Offset (in seconds)"},
            {"lblCnctnKpr", "Connection Keeper Software"},
            {"lblVersion", "Release 1.0.7"},
            {"lblPrdct", "Corvane eBay Auction Sniper"}};
        for (const auto &[name, text] : labels) {
            auto *label = child<QLabel>(&w, name);
            QVERIFY(label);
            QCOMPARE(label->text(), text);
        }
        QCOMPARE(child<QLineEdit>(&w, "edtEbId")->text(), QString());
        QCOMPARE(child<QLineEdit>(&w, "edtEbPswrd")->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QLineEdit>(&w, "edtOfst")->text(), QStringLiteral("30"));
        QVERIFY(!child<QCheckBox>(&w, "cbTips")->isChecked());
        QCOMPARE(w.cbTips->text(), QStringLiteral("Show Tips At Startup"));
        QCOMPARE(child<QCheckBox>(&w, "cbKeyring")->text(),
                 QStringLiteral("Keep the password in the desktop keyring"));
        QVERIFY(!w.cbKeyring->isChecked());

        // The grid: a report of the stored columns, the hidden ones 1 pixel wide.
        auto *grid = child<QTreeView>(&w, "Grid");
        QVERIFY(grid);
        QCOMPARE(grid->model(), w.Auctions);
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
        for (int c = 0; c < 10; ++c) {
            QCOMPARE(w.Auctions->headerData(c, Qt::Horizontal).toString(), columns[c]);
            // The hidden ones are never shown, not even as the line of a pixel.
            QCOMPARE(grid->header()->isSectionHidden(c), c >= 4);
            if (widths[c] > 0 && c < 4)
                QCOMPARE(grid->header()->sectionSize(c), widths[c]);
            QCOMPARE(grid->header()->sectionResizeMode(c) == QHeaderView::Fixed, c >= 4);
        }
        // The id beside its check box, and an amount with its cents, fit whatever the font.
        const QFontMetrics metrics(grid->font());
        QVERIFY(grid->header()->sectionSize(0) >= 100);
        QVERIFY(grid->header()->sectionSize(0) > metrics.horizontalAdvance("000000000000") + 16);
        QVERIFY(grid->header()->sectionSize(2) >= 50);
        QVERIFY(grid->header()->sectionSize(2) > metrics.horizontalAdvance("00000.00"));
        QVERIFY(!grid->header()->isSectionHidden(trackedauction::kStatusColumn));
        QVERIFY(!grid->rootIsDecorated());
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
        const QStringList keys = {"Ctrl+B", "Ctrl+V", "Ctrl+R", "Ctrl+L", "",       "", "",
                                  "",       "",       "",       "",       "Ctrl+G", "", "F1"};
        QCOMPARE(w.pmGd->objectName(), QStringLiteral("pmGd"));
        const QList<QAction *> actions = w.pmGd->actions();
        QCOMPARE(actions.size(), names.size());
        for (int i = 0; i < actions.size(); ++i) {
            QCOMPARE(actions[i]->objectName(), names[i]);
            QCOMPARE(actions[i]->text(), texts[i]);
            QCOMPARE(actions[i]->shortcut().toString(), keys[i]);
            QCOMPARE(actions[i]->isSeparator(), texts[i].isEmpty());
            QCOMPARE(actions[i]->isVisible(), names[i] != "LaunchKestrinNowOverride1");
        }
        QCOMPARE(w.pmMain->objectName(), QStringLiteral("pmMain"));
        QCOMPARE(w.pmMain->actions(), QList<QAction *>{w.tmiHlp});
        QCOMPARE(w.tmiHlp->objectName(), QStringLiteral("tmiHlp"));
        QCOMPARE(w.tmiHlp->text(), QStringLiteral("Help"));
        QCOMPARE(w.tmiHlp->shortcut(), QKeySequence(Qt::Key_F1));

        QCOMPARE(w.bro, &browser);
        QCOMPARE(browser.View()->parentWidget(), w.tsAddActn);
        QCOMPARE(w.tmr->interval(), 60000);
        QVERIFY(!w.tmr->isActive());
        QCOMPARE(w.clockOffset, 0.0);
        QVERIFY(w.addHintPending);
    }

    void tipsWindow()
    {
        TestEnvironment env;
        TfrmTips w(env.environment());
        QCOMPARE(w.objectName(), QStringLiteral("frmTips"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Tip Of The Day"));
        QCOMPARE(w.size(), QSize(418, 214));
        QVERIFY(child<QLabel>(&w, "imgTip"));
        QCOMPARE(child<QLabel>(&w, "lblDdYKnw")->text(), QStringLiteral("Did you know...."));
        QVERIFY(child<QPlainTextEdit>(&w, "mTip"));
        QCOMPARE(child<QCheckBox>(&w, "cbShwTps")->text(), QStringLiteral("Show Tips At Startup"));
        QCOMPARE(child<QPushButton>(&w, "btnNext")->text(), QStringLiteral("Next"));
        QCOMPARE(child<QPushButton>(&w, "btnCls")->text(), QStringLiteral("Close"));
    }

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
        SetUpTrackerApplication(*qApp);
        const QString name = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(QStringLiteral("probe-name"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("probe-name"));
        QCoreApplication::setApplicationName(name);
        QVERIFY(!qApp->windowIcon().isNull());

        QWidget *box = BoxMessages::instance().Notice(QStringLiteral("x"));
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Corvane"));
        QVERIFY(!box->isModal());
        box->close();
    }
};

QTEST_MAIN(TestForms)
#include "tst_forms.moc"
