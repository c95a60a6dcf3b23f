// The tracker's main window with stand-ins for the browser, the message boxes, the desktop and
// the agent, on a clock the test sets: start, options, the grid's commands, the add, the
// scheduler's tick, the menus and keys, and what the user sees of the grid.
#include "auctionmodel.h"
#include "browserdouble.h"
#include "datetime.h"
#include "endtimes.h"
#include "errors.h"
#include "guisupport.h"
#include "inifile.h"
#include "itemdesk.h"
#include "jobfiles.h"
#include "journal.h"
#include "mainwindow.h"
#include "mainwindowprobe.h"
#include "numbertext.h"
#include "settings.h"
#include "texthelpers.h"
#include "trackedauction.h"
#include "zazaza.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QtTest>
#include <memory>

using namespace testsupport;
using namespace trackedauction;

namespace {

// Counts the mouse presses that reach one widget, by button.
class PressSpy : public QObject {
public:
    explicit PressSpy(QWidget *target) { target->installEventFilter(this); }
    int right = 0;
    int left = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress
            || event->type() == QEvent::MouseButtonDblClick) {
            const auto button = static_cast<QMouseEvent *>(event)->button();
            if (button == Qt::RightButton)
                ++right;
            else if (button == Qt::LeftButton)
                ++left;
        }
        return false;
    }
};

const double kNow = EncodeDateTime(2008, 9, 15, 12, 0, 0);
const QString kOptionsSaved = QStringLiteral("Options saved.  Message ID 18744");
const QString kHint = QStringLiteral(
    "To add an auction: browse to the eBay auction and click  the ADD button.  The program will "
    "need to access the Internet to visit the eBay site, click ALLOW THIS PROGRAM if a window "
    "appears.\t");
const QString kLampTitle = "Desk lamp - eBay (item 123456789 end time Sep-15-08 17:45:12 PDT)";

// A grid file row: caption, "ends", "amount", end moment.
QByteArray gridFileRow(const QString &id, const QString &ends, const QString &amount,
                       const QString &endMoment)
{
    return AuctionRow(id, 39706.7393749999)
        .ends(ends)
        .amount(amount)
        .endMoment(endMoment)
        .fileLines();
}

// A row whose bid moment lies bidInSeconds from now; its end 30 s later.
GridRow auction(const QString &id, const QString &amount, double bidInSeconds)
{
    return AuctionRow(id, kNow + bidInSeconds * kOneSecond).amount(amount);
}

QStringList idsAndAmounts(const AuctionModel &grid)
{
    QStringList out;
    for (const TrackedAuction &row : grid.rows())
        out.append(row.auctionId() + "|" + row.subItem(col::Amount));
    return out;
}

QStringList launchedFlags(const AuctionModel &grid)
{
    QStringList flags;
    for (const TrackedAuction &row : grid.rows())
        flags.append(row.subItem(col::HasLaunched));
    return flags;
}

QStringList jobFiles()
{
    return QDir().entryList({"BID-*.TDL"}, QDir::Files, QDir::Name);
}

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<UtilityForm> m_form;
    std::unique_ptr<TestEnvironment> m_env;

    MessageRecorder &rec() { return m_env->messages; }

    // A window as the start-up leaves it: shown, its grid loaded and its settings read. One
    // that never shows fails the test; the test goes on with it so later checks still report.
    std::unique_ptr<TfrmMn> openWindow(BrowserDouble *browser)
    {
        auto w = std::make_unique<TfrmMn>(browser, m_env->environment());
        w->ShowMainWindow();
        if (!QTest::qWaitForWindowExposed(w.get()))
            QTest::qFail("the main window was not exposed", __FILE__, __LINE__);
        return w;
    }

private slots:
    void initTestCase() { m_form = std::make_unique<UtilityForm>(); }
    void cleanupTestCase() { m_form.reset(); }
    void init()
    {
        // An agent that starts and leaves its job file in place, so the test can read it.
        m_env = std::make_unique<TestEnvironment>(kNow, QStringLiteral("/bin/true"));
    }

    // No settings file and no grid file: defaults, an empty grid, and the rest of the start
    // goes on as usual.
    void firstRun()
    {
        TempWorkDir dir;
        BrowserDouble browser;
        auto w = openWindow(&browser);
        QCOMPARE(w->pgCntrl->currentIndex(), 0);
        QCOMPARE(MainWindowProbe(w).Auctions->count(), 0);
        QCOMPARE(browser.navigations, QStringList{siteaddress::SearchPage(SiteHosts::Load())});
        QVERIFY(w->tmr->isActive());
        QCOMPARE(w->edtEbId->text(), QString());
        QCOMPARE(w->edtEbPswrd->text(), QString());
        QCOMPARE(w->edtOfst->text(), QStringLiteral("30"));
        QVERIFY(w->cbTips->isChecked());
        QVERIFY(!w->btnCalcTmRmng->isVisible());
        QVERIFY(rec().all.isEmpty());
        QVERIFY(!QFile::exists(settings::kFileName));

        // Shown once: showing again does not run the start again.
        w->hide();
        w->ShowMainWindow();
        QCOMPARE(browser.navigations.size(), 1);

        // "Search" goes to the search page of the configured host.
        writeFile(settings::kFileName, "[site]\r\nsearch=http://127.0.0.1:9/\r\n");
        w->btnSearch->click();
        QCOMPARE(browser.navigations.last(),
                 QStringLiteral("http://127.0.0.1:9/ws/search/AdvSearch?"));
    }

    void startWithGridFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("ends");
        QTest::addColumn<QStringList>("told");  // the auctions named in notices
        const QString inTwoHours = FloatToText(EncodeDateTime(2008, 9, 15, 14, 0, 0));
        const QString pastMoment = FloatToText(EncodeDateTime(2008, 9, 15, 11, 0, 0));
        QTest::newRow("readable") << gridFileRow("1", "99:99", "5", inTwoHours)
                                         + gridFileRow("2", "3 m", "0.00", pastMoment) + ">>e<<\r\n"
                                  << QStringList{"2 h 0 m", "ended"} << QStringList{};
        // "Calc ends" stops at the unreadable row; the first check, at once, passes over it.
        QTest::newRow("unreadable row")
            << gridFileRow("1", "99:99", "5", inTwoHours) + gridFileRow("2", "3 m", "0.00", "soon")
                   + gridFileRow("3", "4 m", "1", inTwoHours)
            << QStringList{"2 h 0 m", "3 m", "2 h 0 m"} << QStringList{"auction 2"};
    }
    void startWithGridFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, ends);
        QFETCH(QStringList, told);
        TempWorkDir dir;
        writeFile(kGridFile, file);
        BrowserDouble browser;
        auto w = openWindow(&browser);
        QStringList shown;
        for (const TrackedAuction &row : MainWindowProbe(w).Auctions->rows())
            shown.append(row.subItem(col::Ends));
        QCOMPARE(shown, ends);
        QCOMPARE(browser.navigations.size(), 1);
        QVERIFY(w->tmr->isActive());
        QCOMPARE(rec().all, rec().notices);
        QCOMPARE(rec().notices.size(), told.size());
        for (int i = 0; i < told.size(); ++i)
            QVERIFY2(rec().notices.at(i).contains(told.at(i)), qPrintable(rec().notices.at(i)));
    }

    // The first check comes as the window opens: a snipe due now is launched at once, not a
    // minute later. The settings file, which may hold the password, is narrowed to its owner
    // as it is read.
    void firstCheckAtOnce()
    {
        TempWorkDir dir;
        writeFile(kGridFile, AuctionRow("5", kNow + 300 * kOneSecond).amount("8").fileLines());
        writeFile(settings::kFileName, "[main]\r\nebId=someone\r\nshwTip=0\r\n");
        QFile::setPermissions(settings::kFileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                       | QFileDevice::ReadGroup
                                                       | QFileDevice::ReadOther);
        BrowserDouble browser;
        auto w = openWindow(&browser);
        QCOMPARE(launchedFlags(*MainWindowProbe(w).Auctions), QStringList{"yes"});
        QVERIFY(readFile("BID-5-1.TDL").startsWith("--autoBid--\r\nitem 5\r\n"));
        QCOMPARE(QFile::permissions(settings::kFileName),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                     | QFileDevice::WriteUser);
    }

    // A grid file that exists but cannot be read is moved aside and reported, so that the
    // next save cannot write an empty grid over it; the start goes on as on a first run.
    // A copy kept from an earlier run is never replaced: the new one gets a name of its own.
    void unreadableGridFile_data()
    {
        QTest::addColumn<QByteArray>("file");  // empty: a folder in its place
        QTest::addColumn<bool>("earlierKept");
        QTest::addColumn<QString>("kept");
        QTest::newRow("folder") << QByteArray() << false << "Grid.grd.unreadable";
        QTest::newRow("not a grid file")
            << QByteArray("lamp 123456789\r\n") << false << "Grid.grd.unreadable";
        QTest::newRow("one kept before")
            << QByteArray("lamp 123456789\r\n") << true << "Grid.grd.unreadable-2";
    }
    void unreadableGridFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, earlierKept);
        QFETCH(QString, kept);
        TempWorkDir dir;
        if (file.isEmpty())
            QVERIFY(QDir().mkdir(kGridFile));
        else
            writeFile(kGridFile, file);
        if (earlierKept)
            writeFile("Grid.grd.unreadable", "earlier");
        writeFile(settings::kFileName, "[main]\r\nebId=someone\r\n");
        BrowserDouble browser;
        auto w = openWindow(&browser);
        QCOMPARE(MainWindowProbe(w).Auctions->count(), 0);
        QCOMPARE(browser.navigations.size(), 1);
        QVERIFY(w->tmr->isActive());
        QCOMPARE(w->edtEbId->text(), QStringLiteral("someone"));
        // Told without a modal loop: the start waits for no click.
        QVERIFY(rec().errors.isEmpty());
        QCOMPARE(rec().notices.size(), 1);
        QVERIFY2(rec().notices.first().startsWith(
                     "The tracked auctions could not be read from \"Grid.grd\": "),
                 qPrintable(rec().notices.first()));
        QVERIFY2(rec().notices.first().endsWith(
                     QStringLiteral("\nThe file has been kept as \"%1\".").arg(kept)),
                 qPrintable(rec().notices.first()));
        if (file.isEmpty())
            QVERIFY(QFileInfo(kept).isDir());
        else
            QCOMPARE(readFile(kept), file);
        if (earlierKept)
            QCOMPARE(readFile("Grid.grd.unreadable"), QByteArray("earlier"));
        w->close();
        QCOMPARE(readFile(kGridFile), QByteArray(">>e<<\r\n"));
    }

    // Destroying the window moves the focus out of it after its own part is gone: the focus
    // handler must not run then (it would reach members of an object that no longer is one;
    // what it would do is seen in F1 coming back to the window's help action).
    void destroyedWithFocusInGrid()
    {
        TempWorkDir dir;
        BrowserDouble browser;
        auto w = openWindow(&browser);
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->Grid->setFocus();
        QTRY_VERIFY(w->Grid->hasFocus());
        QCOMPARE(w->tmiHlp->shortcut(), QKeySequence());  // F1 is the grid's
        QSignalSpy focusMoves(qApp, &QApplication::focusChanged);
        QSignalSpy helpChanged(w->tmiHlp, &QAction::changed);
        w.reset();
        QVERIFY(!focusMoves.isEmpty());  // the focus did move while the window went
        QVERIFY(!QApplication::focusWidget());
        QCOMPARE(helpChanged.size(), 0);
    }

    // The utility form saves and loads the grid's rows: check marks are not stored, the list
    // is emptied before the file is opened, and the line buffer holds the file's lines.
    void utilityFormWithTheGrid()
    {
        TempWorkDir dir;
        AuctionModel list;
        list.setRows({{"1", {"a"}}, {"2", {"b", "c"}}});
        list.setChecked(0, true);
        frmZazAza->ListFileName = "Grid.grd";
        frmZazAza->ListItems = &list;
        frmZazAza->btnSvLstVwTFlClick();
        QCOMPARE(frmZazAza->m(),
                 (QStringList{">>c<<1", ">>s<<a", ">>c<<2", ">>s<<b", ">>s<<c", ">>e<<"}));
        frmZazAza->btnLdLstVwFrmFlClick();
        QCOMPARE(list.count(), 2);
        QVERIFY(!list.row(0).checked);
        QCOMPARE(list.gridRows(), (QList<GridRow>{{"1", {"a"}}, {"2", {"b", "c"}}}));
        QCOMPARE(TfrmZazAza::IndexOfCaption(list, "2"), 1);

        QFile::remove("Grid.grd");
        QVERIFY_THROWS_EXCEPTION(FileError, frmZazAza->btnLdLstVwFrmFlClick());
        QCOMPARE(list.count(), 0);
    }

    void optionsSaveAndReload()
    {
        TempWorkDir dir;
        {
            BrowserDouble browser;
            auto w = openWindow(&browser);
            w->edtEbId->setText("buyer one");
            w->edtEbPswrd->setText("s3cret!pw");
            w->edtOfst->setText("abc");
            w->cbTips->setChecked(false);
            // Refused at Save with the words of the add, before anything is written.
            w->btnSv->click();
            QCOMPARE(rec().errors, QStringList{"The bid offset must be a whole number of seconds "
                                               "from 0 to 59 (Options tab); it is now \"abc\"."});
            QVERIFY(rec().messages.isEmpty());
            QCOMPARE(IniFile(settings::kFileName).ReadString("main", "ebId", "-"), "-");
            rec().clear();
            w->edtOfst->setText("45");
            w->btnSv->click();
            QCOMPARE(rec().messages, QStringList{kOptionsSaved});
            QVERIFY(rec().errors.isEmpty());
        }
        const IniFile ini(settings::kFileName);
        QCOMPARE(ini.ReadString("main", "ebId", "-"), QStringLiteral("buyer one"));
        QCOMPARE(ini.ReadRaw("main", "ebPswrd", "-"), ScrambleText("s3cret!pw"));
        QCOMPARE(ini.ReadString("main", "ofst", "-"), QStringLiteral("45"));
        QCOMPARE(ini.ReadString("main", "shwTip", "-"), QStringLiteral("0"));
        QVERIFY(!readFile(settings::kFileName).contains("s3cret"));

        BrowserDouble browser;
        auto w = openWindow(&browser);
        QCOMPARE(w->edtEbId->text(), QStringLiteral("buyer one"));
        QCOMPARE(w->edtEbPswrd->text(), QStringLiteral("s3cret!pw"));
        QCOMPARE(w->edtOfst->text(), QStringLiteral("45"));
        QVERIFY(!w->cbTips->isChecked());
    }

    // Closing while snipes wait asks first, without a modal loop; the answer decides.
    void closeAsksWhileSnipesWait_data()
    {
        QTest::addColumn<QList<GridRow>>("rows");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<bool>("closes");
        const QString two = "2 snipes are waiting; they are placed only while Corvane runs. "
                            "Close anyway?";
        const QList<GridRow> waiting{
            auction("1", "7", 600), auction("2", "0.00", 700),
            AuctionRow("3", kNow + 800 * kOneSecond).amount("5"),
            AuctionRow("4", kNow + 900 * kOneSecond).amount("5").launched("yes")};
        QTest::newRow("waiting, Yes") << waiting << true << QStringList{two} << true;
        QTest::newRow("waiting, No") << waiting << false << QStringList{two} << false;
        QTest::newRow("one waits")
            << QList<GridRow>{auction("1", "7", 600), auction("2", "0.00", 700)} << false
            << QStringList{"1 snipe is waiting; it is placed only while Corvane runs. Close "
                           "anyway?"}
            << false;
        QTest::newRow("nothing waits")
            << QList<GridRow>{auction("2", "0.00", 700),
                              AuctionRow("4", kNow + 900 * kOneSecond).amount("5").launched("yes")}
            << true << QStringList{} << true;
    }
    void closeAsksWhileSnipesWait()
    {
        QFETCH(QList<GridRow>, rows);
        QFETCH(bool, yes);
        QFETCH(QStringList, questions);
        QFETCH(bool, closes);
        TempWorkDir dir;
        BrowserDouble browser;
        auto w = openWindow(&browser);
        MainWindowProbe(w).Auctions->setRows(rows);
        QSignalSpy closed(w.get(), &TfrmMn::closed);
        rec().yes = yes;
        w->close();
        QCOMPARE(rec().questions, questions);
        bool later = false;
        QTimer::singleShot(0, [&] { later = true; });
        QTRY_VERIFY(later);
        QCOMPARE(closed.size(), closes ? 1 : 0);
        QCOMPARE(w->isVisible(), !closes);
        QCOMPARE(QFileInfo::exists(kGridFile), closes);  // the close saves the grid
    }

    // With the tray option, a close keeps the tracker running in the tray: its tooltip names
    // the next snipe and its time left, a click brings the window back, its Quit asks as the
    // window's close does. The option is kept in the settings.
    void trayKeepsRunning()
    {
        TempWorkDir dir;
        BrowserDouble browser;
        {
            auto w = openWindow(&browser);
            QVERIFY(!MainWindowProbe(w).cbTray->isChecked());
            QVERIFY(!MainWindowProbe(w).tray);
            MainWindowProbe(w).Auctions->setRows(
                {auction("1", "7", 600), auction("2", "0.00", 300)});
            MainWindowProbe(w).trayAvailable = true;  // the offscreen desktop has no tray
            MainWindowProbe(w).cbTray->setChecked(true);
            w->btnSv->click();
            QVERIFY(MainWindowProbe(w).tray);
            QCOMPARE(MainWindowProbe(w).TrayText(),
                     QStringLiteral("Corvane: next snipe item 1, 10 m left"));
            QSignalSpy closed(w.get(), &TfrmMn::closed);
            w->close();
            QVERIFY(!w->isVisible());
            QVERIFY(rec().questions.isEmpty());
            emit MainWindowProbe(w).tray->activated(QSystemTrayIcon::Trigger);
            QVERIFY(w->isVisible());
            QAction *quit = nullptr;
            for (QAction *a : MainWindowProbe(w).tray->contextMenu()->actions())
                quit = a->text() == "Quit" ? a : quit;
            QVERIFY(quit);
            quit->trigger();
            QCOMPARE(rec().questions,
                     QStringList{"1 snipe is waiting; it is placed only while Corvane runs. "
                                 "Close anyway?"});
            QTRY_COMPARE(closed.size(), 1);
            QVERIFY(!w->isVisible());
        }
        QCOMPARE(IniFile(settings::kFileName).ReadString("main", "tray", "-"), "1");
        auto again = openWindow(&browser);
        QVERIFY(MainWindowProbe(again).cbTray->isChecked());
        QVERIFY(MainWindowProbe(again).tray);
        MainWindowProbe(again).Auctions->setRows({});
        QCOMPARE(MainWindowProbe(again).TrayText(), QStringLiteral("Corvane: no snipe waiting"));
    }

    // The Delete key deletes the selected row; a row whose snipe waits is named in a question
    // first; Ctrl+Z brings the latest delete back in its place with its amount; the grid file
    // follows every step.
    void deleteKeyAndUndo_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("questions");
        const QString aboutOne = "The snipe of item 1 is waiting or running; deleting the row "
                                 "cancels it. Delete it anyway?";
        QTest::newRow("tracked only goes at once")
            << QStringList{"select 1", "delete"} << QStringList{"1|7", "3|5"} << QStringList{};
        QTest::newRow("a waiting snipe asks, Yes")
            << QStringList{"select 0", "yes", "delete"} << QStringList{"2|0.00", "3|5"}
            << QStringList{aboutOne};
        QTest::newRow("a waiting snipe asks, No")
            << QStringList{"select 0", "no", "delete"} << QStringList{"1|7", "2|0.00", "3|5"}
            << QStringList{aboutOne};
        QTest::newRow("undo puts it back in its place")
            << QStringList{"select 1", "delete", "undo"} << QStringList{"1|7", "2|0.00", "3|5"}
            << QStringList{};
        QTest::newRow("undo takes the latest delete first")
            << QStringList{"select 1", "delete", "select 0", "yes", "delete", "undo"}
            << QStringList{"1|7", "3|5"} << QStringList{aboutOne};
        QTest::newRow("undo twice")
            << QStringList{"select 1", "delete", "select 0", "yes", "delete", "undo", "undo"}
            << QStringList{"1|7", "2|0.00", "3|5"} << QStringList{aboutOne};
        QTest::newRow("delete checked can be undone")
            << QStringList{"check 0", "check 2", "yes", "delete checked", "undo"}
            << QStringList{"1|7", "2|0.00", "3|5"}
            << QStringList{"These 2 snipes are waiting or running; deleting their rows cancels "
                           "them:\nitem 1\nitem 3\nDelete them anyway?"};
    }
    void deleteKeyAndUndo()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, after);
        QFETCH(QStringList, questions);
        TempWorkDir dir;
        BrowserDouble browser;
        auto w = openWindow(&browser);
        MainWindowProbe(w).Auctions->setRows(
            {auction("1", "7", 600), auction("2", "0.00", 700), auction("3", "5", 800)});
        MainWindowProbe(w).SaveGrid();
        QApplication::setActiveWindow(w.get());
        w->Grid->setFocus();
        for (const QString &step : steps) {
            const QStringList words = step.split(' ');
            if (words[0] == "select") {
                w->Grid->setCurrentIndex(MainWindowProbe(w).Auctions->index(words[1].toInt(), 0));
            } else if (words[0] == "check") {
                MainWindowProbe(w).Auctions->setChecked(words[1].toInt(), true);
            } else if (step == "yes" || step == "no") {
                rec().yes = step == "yes";
            } else if (step == "delete" || step == "delete checked") {
                if (step == "delete")
                    QTest::keyClick(w->Grid, Qt::Key_Delete);
                else
                    w->DeleteChecked1->trigger();
                bool later = false;  // an answer comes from the event loop
                QTimer::singleShot(0, [&] { later = true; });
                QTRY_VERIFY(later);
            } else if (step == "undo") {
                QTest::keyClick(w->Grid, Qt::Key_Z, Qt::ControlModifier);
            } else {
                QFAIL(qPrintable("unknown step " + step));
            }
        }
        QCOMPARE(idsAndAmounts(*MainWindowProbe(w).Auctions), after);
        QCOMPARE(rec().questions, questions);
        QStringList saved;
        for (const GridRow &row : LoadGridFile(kGridFile))
            saved.append(row.caption + "|" + row.subItems.value(col::Amount));
        QCOMPARE(saved, after);
    }

    // The Add Auction tab opens an item page by its number or its address, on the item host of
    // the settings; anything else is refused with a message.
    void opensItemByNumberOrAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("opened");
        const QString page = "http://127.0.0.1:8123/eBayISAPI.dll?ViewItem&item=110000000042";
        QTest::newRow("number") << " 110000000042 " << page;
        QTest::newRow("address")
            << "https://cgi.ebay.com/ws/eBayISAPI.dll?ViewItem&item=110000000042" << page;
        QTest::newRow("words") << "lamp" << QString();
        QTest::newRow("address without an item") << "http://127.0.0.1:8123/other?x=1" << QString();
    }
    void opensItemByNumberOrAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QString, opened);
        TempWorkDir dir;
        writeFile(settings::kFileName, "[site]\r\nitem=http://127.0.0.1:8123\r\n");
        BrowserDouble browser;
        auto w = openWindow(&browser);
        browser.navigations.clear();
        MainWindowProbe(w).edtItem->setText(typed);
        QTest::keyClick(MainWindowProbe(w).edtItem, Qt::Key_Return);
        QCOMPARE(browser.navigations, opened.isEmpty() ? QStringList{} : QStringList{opened});
        QCOMPARE(rec().errors.size(), opened.isEmpty() ? 1 : 0);
    }

    // Notices that the programs give by themselves stand one after the other, never one over
    // another: the second shows when the first is closed.
    void noticesFollowOneAnother()
    {
        const auto shown = [] {
            QStringList texts;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                    texts.append(box->text());
            }
            return texts;
        };
        QWidget *first = BoxMessages::instance().Notice("first");
        QVERIFY(first);
        QVERIFY(!BoxMessages::instance().Notice("second"));
        QCOMPARE(shown(), QStringList{"first"});
        first->close();
        QTRY_COMPARE(shown(), QStringList{"second"});
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox *>(w))
                w->close();
        }
        QTRY_COMPARE(shown(), QStringList{});
    }

    // A new bid offset, saved while snipes wait, is offered to them; with Yes their bid and
    // launch moments follow it, launched and tracked-only rows keep theirs.
    void newOffsetOfferedToWaitingSnipes_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void newOffsetOfferedToWaitingSnipes()
    {
        QFETCH(bool, yes);
        TempWorkDir dir;
        BrowserDouble browser;
        auto w = openWindow(&browser);
        const QList<GridRow> rows{
            auction("1", "7", 600), auction("2", "0.00", 700),
            AuctionRow("3", kNow + 800 * kOneSecond).amount("5").launched("yes")};
        MainWindowProbe(w).Auctions->setRows(rows);
        rec().yes = yes;
        w->edtOfst->setText("10");
        w->btnSv->click();
        QCOMPARE(rec().questions,
                 QStringList{"The bid offset is now 10 s. Should the waiting snipe bid 10 s "
                             "before its end too?"});
        bool later = false;  // the answer comes from the event loop
        QTimer::singleShot(0, [&] { later = true; });
        QTRY_VERIFY(later);
        double end = 0;
        QVERIFY(MainWindowProbe(w).Auctions->row(0).endMoment(&end));
        const AuctionMoments moved = ComputeMoments(end, w->clockOffset, "10");
        QCOMPARE(MainWindowProbe(w).Auctions->row(0).subItem(col::BidMoment),
                 yes ? moved.bidText : rows[0].subItems[col::BidMoment]);
        QCOMPARE(MainWindowProbe(w).Auctions->row(0).subItem(col::LaunchMoment),
                 yes ? moved.launchText : rows[0].subItems[col::LaunchMoment]);
        for (int i : {1, 2})
            QCOMPARE(MainWindowProbe(w).Auctions->row(i).gridRow(), rows[i]);

        // The same offset again asks nothing.
        rec().clear();
        w->btnSv->click();
        QVERIFY(rec().questions.isEmpty());
    }

    // An offset in the file that no add would take (written there by hand or by an older
    // Save) is no error once a good one is saved: the check reads the new one, and the waiting
    // snipes are offered it, counted in words that fit their number.
    void saveOverUnreadableOffset_data()
    {
        QTest::addColumn<QList<GridRow>>("rows");
        QTest::addColumn<QStringList>("questions");
        QTest::newRow("none waiting") << QList<GridRow>{auction("2", "0.00", 700)} << QStringList{};
        QTest::newRow("one waiting")
            << QList<GridRow>{auction("1", "7", 600), auction("2", "0.00", 700)}
            << QStringList{"The bid offset is now 30 s. Should the waiting snipe bid 30 s before "
                           "its end too?"};
        QTest::newRow("two waiting")
            << QList<GridRow>{auction("1", "7", 600), auction("3", "5", 800)}
            << QStringList{"The bid offset is now 30 s. Should the 2 waiting snipes bid 30 s "
                           "before their end too?"};
    }
    void saveOverUnreadableOffset()
    {
        QFETCH(QList<GridRow>, rows);
        QFETCH(QStringList, questions);
        TempWorkDir dir;
        writeFile(settings::kFileName, "[main]\r\nofst=abc\r\nshwTip=0\r\n");
        BrowserDouble browser;
        auto w = openWindow(&browser);
        QCOMPARE(w->edtOfst->text(), QStringLiteral("abc"));
        MainWindowProbe(w).Auctions->setRows(rows);
        rec().yes = false;
        w->edtOfst->setText("30");
        w->btnSv->click();
        QCOMPARE(rec().messages, QStringList{kOptionsSaved});
        QCOMPARE(rec().errors, QStringList{});
        QCOMPARE(rec().questions, questions);
        QCOMPARE(IniFile(settings::kFileName).ReadString("main", "ofst", "-"), "30");
    }

    // Save writes the tray option only once the user has set it, or when the file has it
    // already; a file without it keeps without it.
    void trayKeyOnlyWhenSet()
    {
        TempWorkDir dir;
        BrowserDouble browser;
        auto w = openWindow(&browser);
        const auto tray = [] {
            return IniFile(settings::kFileName).ReadString("main", "tray", "missing");
        };
        w->btnSv->click();
        QVERIFY(QFile::exists(settings::kFileName));
        QCOMPARE(tray(), "missing");
        MainWindowProbe(w).cbTray->setChecked(true);
        w->btnSv->click();
        QCOMPARE(tray(), "1");
        MainWindowProbe(w).cbTray->setChecked(false);
        w->btnSv->click();
        QCOMPARE(tray(), "0");

        // In the file already, off: it stays there as it was.
        writeFile(settings::kFileName, "[main]\r\ntray=0\r\n");
        w->btnSv->click();
        QCOMPARE(tray(), "0");
        QVERIFY(rec().errors.isEmpty());
    }

    void saveFailureReported()
    {
        TempWorkDir dir;
        BrowserDouble browser;
        auto w = openWindow(&browser);
        QVERIFY(QDir().mkdir(settings::kFileName));
        w->btnSv->click();
        QCOMPARE(rec().errors, QStringList{"Unable to write to windowscorvane.ini"});
        QVERIFY(rec().messages.isEmpty());
    }

    void showTips_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("checked");
        QTest::newRow("0") << QByteArray("0") << false;
        QTest::newRow("7") << QByteArray("7") << true;
        QTest::newRow("x reads as the default") << QByteArray("x") << true;
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("0x0") << QByteArray("0x0") << false;
    }
    void showTips()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, checked);
        TempWorkDir dir;
        writeFile(settings::kFileName, "[main]\r\nshwTip=" + value + "\r\n");
        BrowserDouble browser;
        auto w = openWindow(&browser);
        QCOMPARE(w->cbTips->isChecked(), checked);
    }

    void addHintOncePerRun()
    {
        TempWorkDir dir;
        BrowserDouble browser;
        auto w = openWindow(&browser);
        QTabBar *bar = w->pgCntrl->tabBar();
        MainWindowProbe(w).SelectPage(1);
        QCOMPARE(w->pgCntrl->currentIndex(), 1);
        MainWindowProbe(w).SelectPage(0);
        QVERIFY(rec().messages.isEmpty());
        QVERIFY(w->addHintPending);

        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
        QCOMPARE(w->pgCntrl->currentIndex(), 2);
        QVERIFY(rec().messages.isEmpty());
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        QCOMPARE(w->pgCntrl->currentIndex(), 1);
        QCOMPARE(rec().messages, QStringList{kHint});
        QVERIFY(!w->addHintPending);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        QCOMPARE(rec().messages.size(), 1);
    }

    // Every change is saved at once, so that no crash loses it; "Delete All" asks first.
    void menuCommands_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("yes");  // the answer to a question
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("questions");
        QTest::newRow("zero checked")
            << "ZeroChecked1" << true << QStringList{"1|0.00", "2|0.00", "3|9", "4|-1"}
            << QStringList{};
        QTest::newRow("zero all") << "ZeroAll1" << true
                                  << QStringList{"1|0.00", "2|0.00", "3|0.00", "4|0.00"}
                                  << QStringList{};
        QTest::newRow("delete checked asks about the waiting snipe")
            << "DeleteChecked1" << true << QStringList{"3|9", "4|-1"}
            << QStringList{"The snipe of item 1 is waiting or running; deleting the row cancels "
                           "it. Delete it anyway?"};
        QTest::newRow("delete checked, answered No")
            << "DeleteChecked1" << false << QStringList{"1|5", "2|7", "3|9", "4|-1"}
            << QStringList{"The snipe of item 1 is waiting or running; deleting the row cancels "
                           "it. Delete it anyway?"};
        QTest::newRow("delete all") << "DeleteAll1" << true << QStringList{}
                                    << QStringList{"Delete all 4 tracked auctions?"};
        QTest::newRow("delete all, answered No")
            << "DeleteAll1" << false << QStringList{"1|5", "2|7", "3|9", "4|-1"}
            << QStringList{"Delete all 4 tracked auctions?"};
        QTest::newRow("delete ended keeps 99:99")
            << "DeleteEnded1" << true << QStringList{"1|5", "3|9"} << QStringList{};
    }
    void menuCommands()
    {
        QFETCH(QString, action);
        QFETCH(bool, yes);
        QFETCH(QStringList, after);
        QFETCH(QStringList, questions);
        TempWorkDir dir;
        const QString future = FloatToText(kNow + 1);
        const QString past = FloatToText(kNow - 1);
        writeFile(kGridFile, gridFileRow("1", "99:99", "5", future)
                                 + gridFileRow("2", "ended", "7", past)
                                 + gridFileRow("3", "99:99", "9", future)
                                 + gridFileRow("4", "1 m", "-1", past) + ">>e<<\r\n");
        BrowserDouble browser;
        auto w = openWindow(&browser);
        QCOMPARE(idsAndAmounts(*MainWindowProbe(w).Auctions),
                 (QStringList{"1|5", "2|7", "3|9", "4|-1"}));
        // Row 3 as a fresh add leaves it; rows 1 and 2 checked.
        MainWindowProbe(w).Auctions->setSubItem(2, col::Ends, text::NotCalculated);
        MainWindowProbe(w).Auctions->setChecked(0, true);
        MainWindowProbe(w).Auctions->setChecked(1, true);
        rec().yes = yes;
        QAction *a = w->findChild<QAction *>(action);
        QVERIFY(a);
        QVERIFY(w->pmGd->actions().contains(a));
        a->trigger();
        QCOMPARE(rec().questions, questions);
        if (!questions.isEmpty()) {
            // The answer comes from the event loop; a later event shows that it has come.
            bool later = false;
            QTimer::singleShot(0, [&] { later = true; });
            QTRY_VERIFY(later);
        }
        QCOMPARE(idsAndAmounts(*MainWindowProbe(w).Auctions), after);
        QVERIFY(rec().messages.isEmpty());
        QVERIFY(rec().errors.isEmpty());
        QStringList saved;
        for (const GridRow &row : LoadGridFile(kGridFile))
            saved.append(row.caption + "|" + row.subItems.value(col::Amount));
        QCOMPARE(saved, after);
    }

    // One of a thing is counted as one: "Delete All" over one row, a group of two checked rows.
    void countsInWords()
    {
        TempWorkDir dir;
        BrowserDouble browser;
        auto w = openWindow(&browser);
        MainWindowProbe(w).Auctions->setRows({auction("1", "0", 600)});
        rec().yes = false;
        w->DeleteAll1->trigger();
        QCOMPARE(rec().questions, QStringList{"Delete the 1 tracked auction?"});

        MainWindowProbe(w).Auctions->setRows({auction("1", "0", 600), auction("2", "0", 700)});
        MainWindowProbe(w).Auctions->setChecked(0, true);
        MainWindowProbe(w).Auctions->setChecked(1, true);
        MainWindowProbe(w).GroupSelected1->trigger();
        QCOMPARE(rec().prompts,
                 QStringList{"Group|Group name for 2 auctions; one of a group is to be won (empty "
                             "takes them out of their group)|"});
    }

    void changeAmount()
    {
        TempWorkDir dir;
        BrowserDouble browser;
        auto w = openWindow(&browser);
        MainWindowProbe(w).Auctions->setRows({auction("1", "7", 600), auction("2", "0.00", 700)});
        w->ChangeSnipeAmountForSelected1Click();
        QCOMPARE(rec().messages, QStringList{"You must select an item."});
        QVERIFY(rec().prompts.isEmpty());

        w->Grid->setCurrentIndex(MainWindowProbe(w).Auctions->index(1, 0));
        rec().answer = "12";
        w->ChangeSnipeAmountForSelected1Click();
        QCOMPARE(rec().prompts,
                 QStringList{"Change Bid Amount|Enter new bid amount for item 2 (2)|0.00"});
        QCOMPARE(idsAndAmounts(*MainWindowProbe(w).Auctions), (QStringList{"1|7", "2|12"}));
        QVERIFY(readFile(kGridFile).contains(">>s<<12\r\n"));

        rec().answer = "1,000.00";
        w->ChangeSnipeAmountForSelected1Click();
        QCOMPARE(rec().messages.last(), QStringLiteral("You must enter a numeric value."));
        QCOMPARE(idsAndAmounts(*MainWindowProbe(w).Auctions), (QStringList{"1|7", "2|12"}));
    }

    // The item page opens in the desktop's browser; when the desktop cannot, the user is told
    // and gets the address to copy.
    void viewSelected()
    {
        TempWorkDir dir;
        writeFile(settings::kFileName, "[site]\r\nitem=http://127.0.0.1:8123\r\n");
        BrowserDouble browser;
        auto w = openWindow(&browser);
        MainWindowProbe(w).Auctions->setRows(
            {auction("111", "7", 600), auction("2 2&x=1", "0", 700)});
        w->ViewSelectedInBrowser1Click();
        QCOMPARE(rec().messages, QStringList{"You must select an item."});
        QVERIFY(m_env->opener.opened.isEmpty());

        w->Grid->setCurrentIndex(MainWindowProbe(w).Auctions->index(0, 0));
        w->ViewSelectedInBrowser1Click();
        w->Grid->setCurrentIndex(MainWindowProbe(w).Auctions->index(1, 0));
        w->ViewSelectedInBrowser1Click();
        QCOMPARE(
            m_env->opener.opened,
            (QList<QUrl>{QUrl("http://127.0.0.1:8123/eBayISAPI.dll?ViewItem&item=111"),
                         QUrl("http://127.0.0.1:8123/eBayISAPI.dll?ViewItem&item=2%202%26x%3D1")}));
        QCOMPARE(rec().messages.size(), 1);

        m_env->opener.succeeds = false;
        w->ViewSelectedInBrowser1Click();
        w->Button1Click();
        w->Help1Click();
        // Each in a box of its own in front of the window, with the address to copy; no
        // modal loop holds the window up meanwhile.
        QCOMPARE(rec().messages.size(), 1);
        const QList<QMessageBox *> boxes = w->findChildren<QMessageBox *>();
        QCOMPARE(boxes.size(), 3);
        QStringList texts;
        for (QMessageBox *box : boxes) {
            QVERIFY(box->text().startsWith("The desktop could not open this address"));
            QVERIFY(box->isVisible());
            texts.append(box->text());
        }
        const QString all = texts.join('\n');
        QVERIFY(all.contains("http://127.0.0.1:8123/eBayISAPI.dll?ViewItem&item=2%202%26x%3D1"));
        QVERIFY(all.contains("/conkeep.htm"));
        QVERIFY(all.contains("Corvane.html"));
        qDeleteAll(boxes);
    }

    // On a desktop where the opener starts but no browser comes (the opener's error only on
    // its stderr), Ctrl+V, Help and the Connection Keeper button each bring the box with the
    // address to copy; nothing is silent.
    void openerWithoutBrowser()
    {
        TempWorkDir dir;
        writeFile(settings::kFileName, "[site]\r\nitem=http://127.0.0.1:8123\r\n");
        writeFile("opener", "#!/bin/sh\necho \"xdg-open: no method available for opening "
                            "'$1'\" >&2\nexit 3\n");
        QFile::setPermissions("opener", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        DesktopUrlOpener opener(dir.file("opener"));
        Environment env = m_env->environment();
        env.opener = &opener;
        BrowserDouble browser;
        TfrmMn w(&browser, env);
        w.ShowMainWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        MainWindowProbe(w).Auctions->setRows({auction("111", "7", 600)});
        w.Grid->setCurrentIndex(MainWindowProbe(w).Auctions->index(0, 0));
        w.Grid->setFocus();
        QTRY_VERIFY(w.Grid->hasFocus());
        QTest::keyClick(w.Grid, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(w.Grid, Qt::Key_F1);
        w.Button1->click();
        QTRY_COMPARE(w.findChildren<QMessageBox *>().size(), 3);
        QStringList texts;
        for (QMessageBox *box : w.findChildren<QMessageBox *>()) {
            QVERIFY(box->text().startsWith("The desktop could not open this address"));
            texts.append(box->text());
        }
        const QString all = texts.join('\n');
        QVERIFY(all.contains("http://127.0.0.1:8123/eBayISAPI.dll?ViewItem&item=111"));
        QVERIFY(all.contains("/conkeep.htm"));
        QVERIFY(all.contains("Corvane.html"));
        QVERIFY(rec().all.isEmpty());
        qDeleteAll(w.findChildren<QMessageBox *>());
    }

    // The add through the window: the row, its moments, the saved grid and the tab.
    void addsRow()
    {
        TempWorkDir dir;
        BrowserDouble bro;
        TfrmMn w(&bro, m_env->environment());
        w.clockOffset = 2 * kOneSecond;
        w.edtOfst->setText("30");
        MainWindowProbe(w).SelectPage(1);
        bro.ShowPage(kLampTitle);
        w.btnAddClick();
        bro.Settle();
        QCOMPARE(rec().messages,
                 QStringList{"Item added.  Right click to enter a snipe bid amount."});
        QCOMPARE(w.pgCntrl->currentIndex(), 0);
        QCOMPARE(MainWindowProbe(w).Auctions->count(), 1);
        const GridRow row = MainWindowProbe(w).Auctions->gridRows().first();
        const double end = EncodeDateTime(2008, 9, 15, 17, 45, 12);
        const double bid = end + 2 * kOneSecond - 30 * kOneSecond;
        QCOMPARE(row.caption, QStringLiteral("123456789"));
        QCOMPARE(row.subItems.mid(0, 5),
                 (QStringList{"5 h 45 m", "0.00", "Desk lamp", "09-15-08 17:45:12", "no"}));
        QCOMPARE(row.subItems.size(), 8);
        QCOMPARE(TextToFloat(row.subItems[col::EndMoment]), end);
        QVERIFY(qAbs(TextToFloat(row.subItems[col::BidMoment]) - bid) < 1e-9);
        QVERIFY(qAbs(TextToFloat(row.subItems[col::LaunchMoment]) - (bid - 360 * kOneSecond))
                < 1e-9);
        QVERIFY(qAbs(w.bidMoment - bid) < 1e-9);
        const QByteArray saved = readFile("Grid.grd");
        QVERIFY(
            saved.startsWith(">>c<<123456789\r\n>>s<<99:99\r\n>>s<<0.00\r\n>>s<<Desk lamp\r\n"));

        // The same item again: refused, nothing changes.
        rec().clear();
        MainWindowProbe(w).SelectPage(1);
        w.btnAddClick();
        bro.Settle();
        QCOMPARE(rec().messages, QStringList{"Item already in grid."});
        QCOMPARE(MainWindowProbe(w).Auctions->count(), 1);
        QCOMPARE(w.pgCntrl->currentIndex(), 1);
        QCOMPARE(readFile("Grid.grd"), saved);
    }

    // After an add the new row is the selected one, the grid has the keys, and Ctrl+B names
    // the auction whose amount it sets; a row without a description is named by its number.
    void addSelectsNewRow()
    {
        TempWorkDir dir;
        BrowserDouble bro;
        auto w = openWindow(&bro);
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        MainWindowProbe(w).Auctions->setRows({auction("1", "7", 600)});
        w->Grid->setCurrentIndex(MainWindowProbe(w).Auctions->index(0, 0));
        MainWindowProbe(w).SelectPage(1);
        bro.ShowPage(kLampTitle);
        w->btnAddClick();
        bro.Settle();
        QCOMPARE(w->pgCntrl->currentIndex(), 0);
        QCOMPARE(MainWindowProbe(w).SelectedRow(), 1);
        QTRY_VERIFY(w->Grid->hasFocus());
        rec().answer = "12.50";
        QTest::keyClick(w->Grid, Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(
            rec().prompts,
            QStringList{"Change Bid Amount|Enter new bid amount for Desk lamp (123456789)|0.00"});
        QCOMPARE(idsAndAmounts(*MainWindowProbe(w).Auctions),
                 (QStringList{"1|7", "123456789|12.50"}));

        MainWindowProbe(w).Auctions->setSubItem(1, col::Description, QString());
        w->ChangeSnipeAmountForSelected1Click();
        QCOMPARE(rec().prompts.last(),
                 "Change Bid Amount|Enter new bid amount for auction 123456789|12.50");
    }

    // A bid offset that is not 0 to 59 whole seconds, or a page that is no item page,
    // leaves no row and no file behind.
    void refusesWithoutLeavingRow_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("offset");
        QTest::addColumn<QString>("error");  // how it starts
        const QString badOffset = "The bid offset must be a whole number of seconds";
        const QString noItemPage = "This page is not an auction's item page";
        QTest::newRow("offset letters") << kLampTitle << "abc" << badOffset;
        QTest::newRow("offset 60") << kLampTitle << "60" << badOffset;
        QTest::newRow("offset negative") << kLampTitle << "-1" << badOffset;
        QTest::newRow("offset empty") << kLampTitle << "" << badOffset;
        QTest::newRow("search page") << "Practice auctions: search"
                                     << "30" << noItemPage;
        QTest::newRow("an item number the site does not know") << "Item not found"
                                                               << "30" << noItemPage;
        QTest::newRow("no page yet") << ""
                                     << "30" << noItemPage;
    }
    void refusesWithoutLeavingRow()
    {
        QFETCH(QString, title);
        QFETCH(QString, offset);
        QFETCH(QString, error);
        TempWorkDir dir;
        BrowserDouble bro;
        TfrmMn w(&bro, m_env->environment());
        w.edtOfst->setText(offset);
        bro.ShowPage(title);
        w.btnAddClick();
        bro.Settle();
        QCOMPARE(rec().errors.size(), 1);
        QVERIFY2(rec().errors.first().startsWith(error), qPrintable(rec().errors.first()));
        QVERIFY(rec().messages.isEmpty());
        QCOMPARE(MainWindowProbe(w).Auctions->count(), 0);
        QVERIFY(!QFile::exists("Grid.grd"));
    }

    // Every due row goes in the same tick, the upper one first, each with its own job file;
    // the grid is saved with their "yes" at once.
    void tickLaunchesEveryDueRow()
    {
        TempWorkDir dir;
        BrowserDouble bro;
        TfrmMn w(&bro, m_env->environment());
        w.edtEbId->setText("alice");
        w.edtEbPswrd->setText("");
        MainWindowProbe(w).Auctions->setRows({auction("1", "5", 300), auction("2", "0", 100),
                                              auction("3", "7.5", 300), auction("4", "9", 3600)});
        w.tmrTimer();
        QCOMPARE(launchedFlags(*MainWindowProbe(w).Auctions),
                 (QStringList{"yes", "no", "yes", "no"}));
        const QString bid = FloatToText(kNow + 300 * kOneSecond);
        QCOMPARE(jobFiles(), (QStringList{"BID-1-1.TDL", "BID-3-1.TDL"}));
        QCOMPARE(readFile("BID-1-1.TDL"),
                 jobfiles::ComposeBidJob({"item 1", bid, "alice", "", "5", "1"}));
        QCOMPARE(readFile("BID-3-1.TDL"),
                 jobfiles::ComposeBidJob({"item 3", bid, "alice", "", "7.5", "3"}));
        QVERIFY(readFile("Grid.grd")
                    .contains(">>c<<3\r\n>>s<<5 m\r\n>>s<<7.5\r\n>>s<<item 3\r\n>>s<<09-15-08 "
                              "17:45:12\r\n>>s<<yes\r\n"));
        QVERIFY(rec().all.isEmpty());

        w.tmrTimer();  // nothing more is due
        QCOMPARE(jobFiles().size(), 2);
    }

    // One unreadable row is named once per run, without a modal loop, and holds up nobody.
    void unreadableRowIsReportedOnce()
    {
        TempWorkDir dir;
        BrowserDouble bro;
        TfrmMn w(&bro, m_env->environment());
        MainWindowProbe(w).Auctions->setRows(
            {AuctionRow("77", kNow + 100 * kOneSecond).amount("5").endMoment("x"),
             auction("78", "5", 100)});
        w.tmrTimer();
        QCOMPARE(launchedFlags(*MainWindowProbe(w).Auctions), (QStringList{"no", "yes"}));
        QCOMPARE(rec().notices.size(), 1);
        QVERIFY(rec().notices.first().contains("77"));
        w.tmrTimer();
        QCOMPARE(rec().notices.size(), 1);
        QVERIFY(rec().messages.isEmpty());
    }

    // An agent that cannot be started is reported once, with the auction and the reason; the
    // auction waits for the next tick instead of being lost, and no password stays on disk.
    void missingAgentIsReported()
    {
        TempWorkDir dir;
        TestEnvironment env(kNow, dir.file("no-such-agent"));
        BrowserDouble bro;
        TfrmMn w(&bro, env.environment());
        MainWindowProbe(w).Auctions->setRows({auction("55", "5", 100), auction("56", "5", 200)});
        w.tmrTimer();
        QCOMPARE(launchedFlags(*MainWindowProbe(w).Auctions), (QStringList{"no", "no"}));
        QCOMPARE(env.messages.notices.size(), 2);
        QVERIFY(env.messages.notices.first().contains("55"));
        QVERIFY(env.messages.notices.first().contains("not found"));
        QVERIFY(jobFiles().isEmpty());
        w.tmrTimer();
        QCOMPARE(env.messages.notices.size(), 2);
    }

    // A tick runs while a message box of the window is open, as the timer fires in its loop.
    void tickWhileAMessageIsOpen()
    {
        TempWorkDir dir;
        BrowserDouble bro;
        auto w = openWindow(&bro);
        MainWindowProbe(w).Auctions->setRows({auction("9", "5", 100)});
        rec().whileOpen = [&] { w->tmrTimer(); };
        w->btnSv->click();  // "Options saved." is open while the minute comes round
        rec().whileOpen = nullptr;
        QCOMPARE(launchedFlags(*MainWindowProbe(w).Auctions), QStringList{"yes"});
    }

    // The override sends the selected row as it stands, whatever it holds, now. It marks an
    // unmarked row launched and saves the grid, so that the timer never starts a second agent
    // for the same snipe (which would bid twice).
    void overrideSendsSelectedRow()
    {
        TempWorkDir dir;
        BrowserDouble bro;
        TfrmMn w(&bro, m_env->environment());
        w.tmrTimer();  // the first check, as the window opens
        MainWindowProbe(w).Auctions->setRows(
            {AuctionRow("5", kNow - 100 * kOneSecond)
                 .amount("0")
                 .ends("ended")
                 .bidMoment("39522.5"),
             auction("6", "8", 300)});  // due: its launch moment has passed
        QCOMPARE(launchedFlags(*MainWindowProbe(w).Auctions), (QStringList{"no", "no"}));
        w.LaunchKestrinNowOverride1Click();
        QCOMPARE(rec().messages, QStringList{"You must select an item."});
        QVERIFY(jobFiles().isEmpty());

        w.Grid->setCurrentIndex(MainWindowProbe(w).Auctions->index(0, 0));
        w.LaunchKestrinNowOverride1Click();
        QCOMPARE(readFile("BID-5-1.TDL"),
                 jobfiles::ComposeBidJob({"item 5", "39522.5", "", "", "0", "5"}));
        QCOMPARE(MainWindowProbe(w).Auctions->row(0).subItem(col::Ends), QStringLiteral("ended"));

        w.Grid->setCurrentIndex(MainWindowProbe(w).Auctions->index(1, 0));
        w.LaunchKestrinNowOverride1Click();
        QCOMPARE(jobFiles(), (QStringList{"BID-5-1.TDL", "BID-6-1.TDL"}));
        QCOMPARE(launchedFlags(*MainWindowProbe(w).Auctions), (QStringList{"yes", "yes"}));
        QStringList saved;
        for (const GridRow &row : LoadGridFile(kGridFile))
            saved.append(row.subItems.value(col::HasLaunched));
        QCOMPARE(saved, (QStringList{"yes", "yes"}));

        // The minute comes round: the due row has its agent already.
        w.tmrTimer();
        QCOMPARE(jobFiles(), (QStringList{"BID-5-1.TDL", "BID-6-1.TDL"}));
        QVERIFY(rec().errors.isEmpty());
    }

    void closeRewritesGridFile()
    {
        TempWorkDir dir;
        // LF breaks and no end line: a rewrite is seen in the bytes even with nothing changed.
        const QByteArray lf = ">>c<<1\n>>s<<ended\n>>s<<5\n>>c<<2\n>>s<<ended\n>>s<<0.00";
        writeFile(kGridFile, lf);
        BrowserDouble browser;
        auto w = openWindow(&browser);
        MainWindowProbe(w).Auctions->setChecked(1, true);  // not stored
        w->close();
        QVERIFY(!w->isVisible());
        QCOMPARE(readFile(kGridFile), QByteArray(">>c<<1\r\n>>s<<ended\r\n>>s<<5\r\n>>c<<2\r\n>>s<<"
                                                 "ended\r\n>>s<<0.00\r\n>>e<<\r\n"));
        QVERIFY(rec().errors.isEmpty());

        // Every row deleted: a grid file without rows.
        auto w2 = openWindow(&browser);
        QCOMPARE(MainWindowProbe(w2).Auctions->count(), 2);
        w2->DeleteAll1->trigger();
        QTRY_COMPARE(MainWindowProbe(w2).Auctions->count(),
                     0);  // after the answer, from the event loop
        w2->close();
        QCOMPARE(readFile(kGridFile), QByteArray(">>e<<\r\n"));
    }

    void failedCloseSaveReported()
    {
        TempWorkDir dir;
        BrowserDouble browser;
        auto w = openWindow(&browser);
        QVERIFY(QDir().mkdir(kGridFile));
        w->close();
        QVERIFY(!w->isVisible());
        QCOMPARE(rec().errors.size(), 1);
        QVERIFY2(
            rec().errors[0].startsWith("The tracked auctions could not be saved to \"Grid.grd\": "),
            qPrintable(rec().errors[0]));
    }

    // An outcome read from the journal colours the whole row at once, not only its status.
    void outcomeColoursTheWholeRow()
    {
        TempWorkDir dir;
        writeFile(kGridFile, gridFileRow("1", "0 m", "5", FloatToText(kNow + 1)));
        BrowserDouble browser;
        auto w = openWindow(&browser);
        QSignalSpy changed(MainWindowProbe(w).Auctions, &QAbstractItemModel::dataChanged);
        QVERIFY(journal::Append(journal::kFileName,
                                journal::Entry{kNow, "1", "5", journal::Won, "4.50"}));
        MainWindowProbe(w).ReadJournal();
        QCOMPARE(MainWindowProbe(w).Auctions->statusText(0), "won at 4.50");
        const int last = MainWindowProbe(w).Auctions->columnCount() - 1;
        QVERIFY(std::any_of(changed.cbegin(), changed.cend(), [last](const QList<QVariant> &args) {
            return args.at(0).toModelIndex().column() == 0
                   && args.at(1).toModelIndex().column() == last;
        }));
        QCOMPARE(MainWindowProbe(w)
                     .Auctions->data(MainWindowProbe(w).Auctions->index(0, 0), Qt::ForegroundRole)
                     .value<QBrush>()
                     .color(),
                 QApplication::palette().color(QPalette::Link));
    }

    void shortcuts()
    {
        TempWorkDir dir;
        writeFile(kGridFile,
                  gridFileRow("1", "ended", "5", "1") + gridFileRow("2", "ended", "7", "1"));
        BrowserDouble browser;
        auto w = openWindow(&browser);
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->Grid->setFocus();
        QTRY_VERIFY(w->Grid->hasFocus());
        QSignalSpy launch(w->LaunchKestrinNowOverride1, &QAction::triggered);
        QSignalSpy gridHelp(w->Help1, &QAction::triggered);
        QSignalSpy windowHelp(w->tmiHlp, &QAction::triggered);
        QList<QUrl> &opened = m_env->opener.opened;

        // Without a selected row.
        QTest::keyClick(w->Grid, Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(rec().messages, QStringList{"You must select an item."});
        QVERIFY(rec().prompts.isEmpty());

        w->Grid->setCurrentIndex(MainWindowProbe(w).Auctions->index(1, 0));
        rec().answer = "15";
        QTest::keyClick(w->Grid, Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(rec().prompts,
                 QStringList{"Change Bid Amount|Enter new bid amount for item 2 (2)|7"});
        QCOMPARE(idsAndAmounts(*MainWindowProbe(w).Auctions), (QStringList{"1|5", "2|15"}));

        QTest::keyClick(w->Grid, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(opened, QList<QUrl>{QUrl(siteaddress::ItemView(SiteHosts::Load(), "2"))});

        // With no row checked, Ctrl+G groups the selected one.
        rec().answer = "lamps";
        QTest::keyClick(w->Grid, Qt::Key_G, Qt::ControlModifier);
        rec().answer = QString();
        QCOMPARE(rec().prompts.last(),
                 "Group|Group name for 1 auction; one of a group is to be won (empty takes it "
                 "out of its group)|");
        QCOMPARE(MainWindowProbe(w).Items->GroupOf("2"), "lamps");
        QCOMPARE(MainWindowProbe(w).Items->GroupOf("1"), QString());

        QTest::keyClick(w->Grid, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(launch.size(), 1);
        // Each launch has a job file of its own (this stand-in agent leaves it in place).
        QVERIFY(readFile("BID-2-1.TDL").startsWith("--autoBid--\r\n"));
        QVERIFY(readFile("BID-2-1.TDL").endsWith("\r\n15\r\n2"));
        QVERIFY(readFile(kGridFile).contains(">>s<<15\r\n"));  // the new amount is saved at once

        // The help guide opens from the current directory when it has one.
        writeFile("Corvane.html", "<html></html>");
        QTest::keyClick(w->Grid, Qt::Key_F1);
        QCOMPARE(gridHelp.size(), 1);
        QCOMPARE(windowHelp.size(), 0);
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.last(), QUrl::fromLocalFile(dir.file("Corvane.html")));

        // Elsewhere in the window F1 is the window menu's, and the grid's keys are gone.
        MainWindowProbe(w).SelectPage(2);
        w->edtEbId->setFocus();
        QTRY_VERIFY(w->edtEbId->hasFocus());
        QTest::keyClick(w->edtEbId, Qt::Key_F1);
        QCOMPARE(windowHelp.size(), 1);
        QCOMPARE(gridHelp.size(), 1);
        QCOMPARE(opened.size(), 3);
        QCOMPARE(opened.last(), QUrl::fromLocalFile(dir.file("Corvane.html")));

        // The Help tab shows the compiled-in release each time it is shown.
        MainWindowProbe(w).SelectPage(3);
        QTRY_COMPARE(w->lblVersion->text(), QStringLiteral("Release: 1.0.7.140"));
        MainWindowProbe(w).SelectPage(2);
        QTest::keyClick(w->edtEbId, Qt::Key_L, Qt::ControlModifier);
        QTest::keyClick(w->edtEbId, Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(launch.size(), 1);
        QCOMPARE(rec().prompts.size(), 2);  // the grid's Ctrl+B and Ctrl+G, none since
        w->hide();
    }

    // Right presses are eaten everywhere; over a row the row is selected and the grid's menu
    // opens; elsewhere in the window (but the browser) the window's own menu opens.
    void rightButton()
    {
        TempWorkDir dir;
        writeFile(kGridFile,
                  gridFileRow("1", "ended", "5", "1") + gridFileRow("2", "ended", "7", "1"));
        BrowserDouble browser;
        auto w = openWindow(&browser);
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QWindow *window = w->windowHandle();
        QVERIFY(window);
        QWidget *viewport = w->Grid->viewport();
        PressSpy onGrid(viewport);
        const QPoint rowPoint = viewport->mapTo(
            w.get(), w->Grid->visualRect(MainWindowProbe(w).Auctions->index(1, 1)).center());

        QTest::mousePress(window, Qt::RightButton, {}, rowPoint);
        QTest::mouseRelease(window, Qt::RightButton, {}, rowPoint);
        QTRY_VERIFY(w->pmGd->isVisible());
        QCOMPARE(onGrid.right, 0);
        QCOMPARE(MainWindowProbe(w).SelectedRow(), 1);
        QAction *change = w->ChangeSnipeAmountForSelected1;
        w->pmGd->hide();
        change->trigger();  // as chosen from the menu: the row under the pointer is the one
        QCOMPARE(rec().prompts,
                 QStringList{"Change Bid Amount|Enter new bid amount for item 2 (2)|7"});
        QTRY_VERIFY(!w->pmGd->isVisible());

        QTest::mousePress(window, Qt::LeftButton, {}, rowPoint);
        QTest::mouseRelease(window, Qt::LeftButton, {}, rowPoint);
        QCOMPARE(onGrid.left, 1);

        // The tab bar never sees a right press; the window's own menu opens with "Help".
        QTabBar *bar = w->pgCntrl->tabBar();
        PressSpy onTabs(bar);
        const QPoint tabPoint = bar->mapTo(w.get(), bar->tabRect(1).center());
        QTest::mousePress(window, Qt::RightButton, {}, tabPoint);
        QTest::mouseRelease(window, Qt::RightButton, {}, tabPoint);
        QCOMPARE(onTabs.right, 0);
        QTRY_VERIFY(w->pmMain->isVisible());
        QCOMPARE(w->pmMain->actions(), QList<QAction *>{w->tmiHlp});
        QVERIFY(!w->pmGd->isVisible());
        w->pmMain->hide();
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QTest::mousePress(window, Qt::LeftButton, {}, tabPoint);
        QTest::mouseRelease(window, Qt::LeftButton, {}, tabPoint);
        QCOMPARE(onTabs.left, 1);
        QCOMPARE(w->pgCntrl->currentIndex(), 1);

        // The browser's view: neither the page's menu nor the window's.
        QWidget *view = browser.View();
        PressSpy onView(view);
        const QPoint viewPoint = view->mapTo(w.get(), view->rect().center());
        QTest::mousePress(window, Qt::RightButton, {}, viewPoint);
        QTest::mouseRelease(window, Qt::RightButton, {}, viewPoint);
        QCOMPARE(onView.right, 0);
        // A call queued after the clicks runs once every event they made has been handled.
        bool later = false;
        QMetaObject::invokeMethod(
            qApp, [&later] { later = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(later);
        QVERIFY(!QApplication::activePopupWidget());
        w->hide();
    }

    // A selected row keeps the style's highlight: its text stays visible against it.
    void selectedRowStaysVisible()
    {
        TempWorkDir dir;
        BrowserDouble browser;
        auto w = openWindow(&browser);
        MainWindowProbe(w).Auctions->setRows({AuctionRow("110000000001", kNow + 600 * kOneSecond)
                                                  .amount("12.50")
                                                  .description("Desk lamp"),
                                              auction("110000000002", "7", 700)});
        w->Grid->setFocus();
        w->Grid->setCurrentIndex(MainWindowProbe(w).Auctions->index(0, 0));
        const QRect cell = w->Grid->visualRect(MainWindowProbe(w).Auctions->index(0, 3));
        const QImage shot = w->Grid->viewport()->grab(cell).toImage();
        const QPalette::ColorGroup group =
            w->isActiveWindow() ? QPalette::Active : QPalette::Inactive;
        const QColor highlight = w->Grid->palette().color(group, QPalette::Highlight);
        const QColor text = w->Grid->palette().color(group, QPalette::HighlightedText);
        // The style may shade its highlight a little: near the colour counts.
        auto near = [](const QColor &a, const QColor &b, int by) {
            return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue())
                   < by;
        };
        int highlightPixels = 0, textPixels = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                highlightPixels += near(c, highlight, 60);
                textPixels += near(c, text, 120) && !near(c, highlight, 200);
            }
        }
        QVERIFY2(highlightPixels > shot.width() * shot.height() / 3, "the row is not highlighted");
        QVERIFY2(textPixels > 10, "the selected row's text is not visible");
    }

    // The grid and the browser follow the window; the window's place and the grid's column
    // widths come back at the next start; a twelve-digit id fits beside its check box.
    void sizesFollowAndAreKept()
    {
        TempWorkDir dir;
        {
            BrowserDouble browser;
            auto w = openWindow(&browser);
            QCOMPARE(w->size(), QSize(670, 265));
            const int gridWidth = w->Grid->width();
            w->resize(900, 500);
            QTRY_VERIFY(w->Grid->width() > gridWidth + 200);
            QVERIFY(w->Grid->height() > 300);
            const QFontMetrics metrics(w->Grid->font());
            QVERIFY(w->Grid->header()->sectionSize(0)
                    > metrics.horizontalAdvance("000000000000") + 16);
            w->Grid->header()->resizeSection(3, 420);
            w->move(40, 30);
            w->close();
        }
        const IniFile ini(settings::kFileName);
        QVERIFY(!ini.ReadRaw("layout", "columns", {}).isEmpty());
        QVERIFY(ini.ReadString("main", "ebId", "absent") == "absent");  // no options were written

        BrowserDouble browser;
        auto w = openWindow(&browser);
        QCOMPARE(w->size(), QSize(900, 500));
        QCOMPARE(w->Grid->header()->sectionSize(3), 420);
        QVERIFY(w->Grid->header()->isSectionHidden(5));  // the hidden columns stay hidden
    }

    // The status column follows the journal: read at the start (so it survives a restart),
    // then as it grows; a bid sent and a snipe failed are told on the desktop too. The first
    // auction ends too soon for its failed agent to be started again.
    void statusFollowsTheJournal()
    {
        TempWorkDir dir;
        writeFile(kGridFile,
                  AuctionRow("1", kNow - 15 * kOneSecond).amount("5").launched("yes").fileLines()
                      + AuctionRow("2", kNow + 700 * kOneSecond)
                            .amount("7")
                            .launched("yes")
                            .description("Brass telescope")
                            .fileLines()
                      + AuctionRow("3", kNow + 800 * kOneSecond).amount("0").fileLines());
        QVERIFY(journal::Append(journal::kFileName,
                                {kNow, "1", "5", journal::Answered, "Bid confirmed"}));
        BrowserDouble browser;
        auto w = openWindow(&browser);
        auto status = [&](int row) { return MainWindowProbe(w).Auctions->statusText(row); };
        QCOMPARE(status(0), QStringLiteral("site answered \"Bid confirmed\""));
        QCOMPARE(status(1), QStringLiteral("agent started"));
        QCOMPARE(status(2), QStringLiteral("tracked only"));
        QCOMPARE(w->Grid->model()->headerData(kStatusColumn, Qt::Horizontal).toString(),
                 QStringLiteral("status"));
        QVERIFY(m_env->notifications.shown.isEmpty());  // nothing new at the start

        const double bid = kNow + 700 * kOneSecond;
        QVERIFY(journal::Append(journal::kFileName,
                                {bid - 2 * kOneSecond, "2", "7", journal::Confirmed, "2.000"}));
        QVERIFY(journal::Append(journal::kFileName,
                                {bid, "2", "7", journal::Answered, "Bid confirmed"}));
        QVERIFY(journal::Append(journal::kFileName,
                                {bid, "9", "7", journal::Failed, "not in the grid"}));
        QTRY_COMPARE(status(1), QStringLiteral("site answered \"Bid confirmed\""));
        QCOMPARE(
            m_env->notifications.shown,
            QStringList{"Brass telescope: bid sent 32 s before the end|Auction 2, bid amount 7"});

        QVERIFY(journal::Append(journal::kFileName,
                                {bid, "1", "5", journal::Failed, "Item not found"}));
        QTRY_COMPARE(status(0), QStringLiteral("failed: Item not found"));
        QCOMPARE(m_env->notifications.shown.last(),
                 QStringLiteral("item 1: failed: Item not found|Auction 1, bid amount 5"));
    }

    // A change after the agent has started reaches it, up to 10 s before the bid moment;
    // later the user is told that it comes too late, and the amount stays. Deleting the row
    // calls the agent off.
    void changeReachesTheRunningAgent()
    {
        TempWorkDir dir;
        WriteAgentScript("#!/bin/sh\nsleep 20\n");
        TestEnvironment env(kNow);
        BrowserDouble browser;
        TfrmMn w(&browser, env.environment());
        MainWindowProbe(w).Auctions->setRows(
            {auction("1", "5", 300), auction("2", "6", 9), auction("3", "7", 350)});
        w.tmrTimer();
        QCOMPARE(launchedFlags(*MainWindowProbe(w).Auctions), (QStringList{"yes", "yes", "yes"}));
        w.Grid->setCurrentIndex(MainWindowProbe(w).Auctions->index(0, 0));
        env.messages.answer = "25";
        w.ChangeSnipeAmountForSelected1Click();
        QCOMPARE(readFile("BID-1-1.CHG"), QByteArray("25"));

        w.Grid->setCurrentIndex(MainWindowProbe(w).Auctions->index(1, 0));
        w.ChangeSnipeAmountForSelected1Click();
        QVERIFY(!QFile::exists("BID-2-1.CHG"));
        QCOMPARE(env.messages.messages.size(), 1);
        QVERIFY(
            env.messages.messages.first().startsWith("The change comes too late for auction 2"));
        QCOMPARE(MainWindowProbe(w).Auctions->row(1).subItem(col::Amount), QStringLiteral("6"));

        // An agent that has finished is left alone.
        QVERIFY(journal::Append(journal::kFileName, {kNow, "1", "25", journal::Cancelled, ""}));
        MainWindowProbe(w).ReadJournal();
        QFile::remove("BID-1-1.CHG");
        MainWindowProbe(w).Auctions->setChecked(0, true);
        w.ZeroChecked1Click();
        QVERIFY(!QFile::exists("BID-1-1.CHG"));

        MainWindowProbe(w).Auctions->setChecked(0, false);
        MainWindowProbe(w).Auctions->setChecked(2, true);
        w.DeleteChecked1Click();
        QTRY_COMPARE(readFile("BID-3-1.CHG"), QByteArray("0.00"));
        QCOMPARE(MainWindowProbe(w).Auctions->count(), 2);
        killProcessesIn(dir.path(), "sleep");
    }

    // Ctrl+R rehearses the selected snipe: an agent with a job of its own, told to rehearse;
    // the row itself is not launched.
    void rehearsal()
    {
        TempWorkDir dir;
        writeFile("agent.sh", "#!/bin/sh\necho \"$@\" > args\n");
        QFile::setPermissions("agent.sh", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                              | QFileDevice::ExeOwner);
        TestEnvironment env(kNow, dir.file("agent.sh"));
        BrowserDouble browser;
        TfrmMn w(&browser, env.environment());
        MainWindowProbe(w).Auctions->setRows({auction("7", "12.50", 3600)});
        w.RehearseSnipe1Click();
        QCOMPARE(env.messages.messages, QStringList{"You must select an item."});
        w.Grid->setCurrentIndex(MainWindowProbe(w).Auctions->index(0, 0));
        w.RehearseSnipe1Click();
        QTRY_COMPARE(readFile("args"), QByteArray("BID-7-1.TDL --rehearse\n"));
        QVERIFY(readFile("BID-7-1.TDL").endsWith("\r\n12.50\r\n7"));
        QCOMPARE(MainWindowProbe(w).Auctions->row(0).subItem(col::HasLaunched),
                 QStringLiteral("no"));
        QCOMPARE(MainWindowProbe(w).Auctions->statusText(0), QStringLiteral("rehearsing"));
        QVERIFY(journal::Append(journal::kFileName, {kNow, "7", "12.50", journal::Rehearsed,
                                                     "Review and confirm your bid"}));
        MainWindowProbe(w).ReadJournal();
        QCOMPARE(MainWindowProbe(w).Auctions->statusText(0),
                 QStringLiteral("rehearsal passed: Review and confirm your bid"));
        QCOMPARE(w.findChild<QAction *>("RehearseSnipe1")->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::Key_R));
    }

    // A launched snipe whose agent has ended without the bid, or has not loaded its page a
    // minute before the bid, is told at once: on the desktop and in the status column.
    void watchdog()
    {
        TempWorkDir dir;
        // An agent that starts, writes that it has, and then does nothing more for a while.
        writeFile("agent.sh", "#!/bin/sh\nsleep 20\n");
        QFile::setPermissions("agent.sh", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                              | QFileDevice::ExeOwner);
        TestEnvironment env(kNow, dir.file("agent.sh"));
        BrowserDouble browser;
        TfrmMn w(&browser, env.environment());
        MainWindowProbe(w).Auctions->setRows(
            {AuctionRow("1", kNow + 300 * kOneSecond).amount("5").description("Desk lamp"),
             AuctionRow("2", kNow + 300 * kOneSecond)
                 .amount("6")
                 .launchMoment(FloatToText(kNow - kOneSecond))});
        w.tmrTimer();
        QCOMPARE(launchedFlags(*MainWindowProbe(w).Auctions), (QStringList{"yes", "yes"}));
        QVERIFY(
            journal::Append(journal::kFileName, {kNow, "1", "5", journal::Started, "BID-1-1.TDL"}));
        MainWindowProbe(w).ReadJournal();
        MainWindowProbe(w).CheckSnipesAtRisk();
        QVERIFY(env.notifications.shown.isEmpty());  // four minutes to go: nothing at risk yet

        env.clock.now = kNow + 241 * kOneSecond;  // 59 s before the bid moment
        MainWindowProbe(w).CheckSnipesAtRisk();
        MainWindowProbe(w).CheckSnipesAtRisk();  // told once
        QStringList told = env.notifications.shown;
        told.sort();
        QCOMPARE(told,
                 (QStringList{"snipe at risk: Desk lamp, its bid page has not loaded a minute "
                              "before the bid|Auction 1",
                              "snipe at risk: item 2, its bid agent has not started a minute "
                              "before the bid|Auction 2"}));
        QCOMPARE(
            MainWindowProbe(w).Auctions->statusText(0),
            QStringLiteral(
                "snipe at risk: Desk lamp, its bid page has not loaded a minute before the bid"));

        // The agents end (killed) without sending the bid, 89 s before the end: each is started
        // again.
        QTRY_COMPARE(processesIn(dir.path(), "sleep").size(), 2);
        killProcessesIn(dir.path(), "sleep");
        const auto journalHas = [](const QString &event) {
            int n = 0;
            for (const journal::Entry &e : journal::ParseLines(readFile(journal::kFileName)))
                n += e.event == event;
            return n;
        };
        QTRY_VERIFY_WITH_TIMEOUT(
            (MainWindowProbe(w).CheckSnipesAtRisk(), journalHas(journal::Restarted) == 2), 10000);
        QCOMPARE(MainWindowProbe(w).Auctions->statusText(0),
                 QStringLiteral("agent started again; 1 m 29 s left"));
        QTRY_COMPARE(processesIn(dir.path(), "sleep").size(), 2);
        // Ended again 15 s before the end: too late to start them again. Told once, on the
        // desktop with the words of the status column.
        env.clock.now = kNow + 315 * kOneSecond;
        killProcessesIn(dir.path(), "sleep");
        QTRY_VERIFY_WITH_TIMEOUT((MainWindowProbe(w).CheckSnipesAtRisk(),
                                  MainWindowProbe(w).ReadJournal(),
                                  journalHas(journal::Failed) == 2),
                                 10000);
        MainWindowProbe(w).CheckSnipesAtRisk();
        MainWindowProbe(w).ReadJournal();
        const QString late = "failed: the agent ended without bidding, 15 s before the end: too "
                             "late to start it again";
        QStringList ended = env.notifications.shown.filter("failed");
        ended.sort();
        QCOMPARE(ended, (QStringList{"Desk lamp: " + late + "|Auction 1, bid amount 5",
                                     "item 2: " + late + "|Auction 2, bid amount 6"}));
        QCOMPARE(MainWindowProbe(w).Auctions->statusText(0), late);
        QVERIFY(!QFile::exists("BID-1-1.TDL"));
    }

    // From 10 minutes before the first waiting snipe's launch the computer is held awake, with
    // a reason that names the auction; with nothing waiting it may sleep. Where that cannot
    // be done, the status says so once.
    void keepsTheComputerAwake()
    {
        TempWorkDir dir;
        TestEnvironment env(kNow, "/bin/true");
        BrowserDouble browser;
        TfrmMn w(&browser, env.environment());
        // Launch moments 11 and 12 minutes away: nothing to hold yet.
        MainWindowProbe(w).Auctions->setRows(
            {AuctionRow("1", kNow + 1020 * kOneSecond).amount("5").description("Desk lamp"),
             AuctionRow("2", kNow + 1080 * kOneSecond).amount("5"),
             AuctionRow("3", kNow + 600 * kOneSecond).amount("0")});
        MainWindowProbe(w).KeepAwakeWhileSnipesWait();
        QCOMPARE(env.wakefulness.held, QString());
        env.clock.now = kNow + 61 * kOneSecond;
        MainWindowProbe(w).KeepAwakeWhileSnipesWait();
        QVERIFY(env.wakefulness.held.startsWith("Corvane bids on Desk lamp at "));
        env.wakefulness.unavailable("no login manager");
        env.wakefulness.unavailable("no login manager");
        QCOMPARE(
            MainWindowProbe(w).Auctions->statusText(0),
            QStringLiteral("waiting; this computer may sleep before the bid: no login manager"));
        MainWindowProbe(w).Auctions->setSubItem(0, col::Amount, "0");
        MainWindowProbe(w).Auctions->setSubItem(1, col::Amount, "0");
        MainWindowProbe(w).KeepAwakeWhileSnipesWait();
        QCOMPARE(env.wakefulness.held, QString());
    }

    // With the box ticked the password goes to the keyring instead of the settings file and
    // comes back from it at the next start; a keyring that fails leaves it in the file.
    void passwordInTheKeyring()
    {
        TempWorkDir dir;
        {
            BrowserDouble browser;
            auto w = openWindow(&browser);
            w->edtEbPswrd->setText("s3cret");
            w->cbKeyring->setChecked(true);
            w->btnSv->click();
            QTRY_VERIFY(m_env->passwords.stored);
            QCOMPARE(m_env->passwords.password, QStringLiteral("s3cret"));
            const IniFile ini(settings::kFileName);
            QCOMPARE(ini.ReadRaw("main", "ebPswrd", "-"), QByteArray());
            QVERIFY(ini.ReadBool("keyring", "use", false));
        }
        {
            // A snipe due at the start waits for the password from the keyring.
            writeFile(kGridFile, AuctionRow("5", kNow + 300 * kOneSecond).amount("8").fileLines());
            BrowserDouble browser;
            auto w = openWindow(&browser);
            QVERIFY(w->cbKeyring->isChecked());
            QTRY_COMPARE(w->edtEbPswrd->text(), QStringLiteral("s3cret"));
            QTRY_VERIFY(QFile::exists("BID-5-1.TDL"));
            QVERIFY(readFile("BID-5-1.TDL").contains("\r\ns3cret\r\n"));
            MainWindowProbe(w).Auctions->clear();
        }
        // A locked keyring: told, and the password stays in the settings file.
        m_env->passwords.failure = "The desktop keyring is locked.";
        {
            BrowserDouble browser;
            auto w = openWindow(&browser);
            QTRY_COMPARE(rec().notices.size(), 1);
            QVERIFY(rec().notices[0].contains("The desktop keyring is locked."));
            w->edtEbPswrd->setText("n3w");
            w->btnSv->click();
            QTRY_COMPARE(rec().notices.size(), 2);
            QCOMPARE(IniFile(settings::kFileName).ReadRaw("main", "ebPswrd", "-"),
                     ScrambleText("n3w"));
        }
        // Unticked: the settings file as it always was, and the keyring emptied.
        m_env->passwords.failure.clear();
        BrowserDouble browser;
        auto w = openWindow(&browser);
        w->cbKeyring->setChecked(false);
        w->edtEbPswrd->setText("plain");
        w->btnSv->click();
        QCOMPARE(IniFile(settings::kFileName).ReadRaw("main", "ebPswrd", "-"),
                 ScrambleText("plain"));
        QVERIFY(!IniFile(settings::kFileName).ReadBool("keyring", "use", true));
        QTRY_COMPARE(m_env->passwords.requests.last(), QStringLiteral("remove"));
    }

    // The window carries the product's icon; the Help tab its picture.
    void icons()
    {
        TempWorkDir dir;
        BrowserDouble browser;
        TfrmMn w(&browser, m_env->environment());
        QVERIFY(!w.windowIcon().isNull());
        QVERIFY(!w.imgHlp->pixmap().isNull());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
