/*
 * Tests the startup tips: the list's count and wording, how the stored next-tip index in the
 * settings file is read, wrapped and advanced, and how the tips window shows a tip, steps on with
 * Next and writes its check box straight away. Each case runs in a fresh temporary working
 * directory and compares the settings file byte for byte, CRLF line endings and key order
 * included, so any change in how settings are written shows up here. Further cases cover the
 * release label, which help file is found first, and the connection keeper address built from the
 * settings.
 */
#include "guisupport.h"
#include "helplinks.h"
#include "inifile.h"
#include "priceschedule.h"
#include "settings.h"
#include "testsupport.h"
#include "tipswindow.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Reads the settings file as raw bytes rather than through IniFile, so the comparisons also catch
// changes in line endings, key order and the other sections.
QByteArray settingsText()
{
    return readFile(settings::kFileName);
}

}  // namespace

// Each slot builds its own window and settings file, so the cases do not depend on the order they
// run in.
class TestTips : public QObject {
    Q_OBJECT
private slots:
    // Only some indexes are pinned by wording; the others are covered by the count and the
    // blank-edge check in tipTexts.
    void tipTexts_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        // The row name is the tip's index in StartupTips(), so a failing row points straight at
        // the entry.
        QTest::newRow("0")
            << 0
            << "The first time you run Corvane you will likely have to immediately restart the "
               "program because of common system firewall settings.  Be sure to allow corvane "
               "and the bid agent to contact the Internet if your system asks you to.";
        QTest::newRow("2")
            << 2
            << "Auctions with lots of photos have to completely load in the add auction tab's "
               "browser  before they can be added to the grid view.";
        QTest::newRow("3")
            << 3
            << "The default bid amount starts at $0.00.  After the auction loads, you must "
               "click CTRL B to set the desired snipe amount.";
        QTest::newRow("11")
            << 11
            << "It is possible to track an auction without bidding on it.  Checking the items "
               "that you want to track and selecting \"Zero snipe amount checked\" from the "
               "right click menu will accomplish this.";
        QTest::newRow("14")
            << 14
            << "It is possible to delete all tracked auctions.  Just select \"Delete All\" "
               "from the right click menu.";
        // The price column reads prices now: the tip says how, sparing the site.
        QTest::newRow("18")
            << 18
            << "The price column reads each auction's current price gently, to spare the eBay "
               "web site: every 15 minutes while the auction ends within a day, and never more "
               "than one request every 2 seconds.";
        QTest::newRow("20")
            << 20
            << "When the Bid Agent launches (about 6 minutes before bidding), do not click the "
               "browser, as it will automatically bid for you.";
    }

    void tipTexts()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        // The list must hold exactly 21 tips; the rotation cases below wrap at this count, so
        // adding or removing a tip means updating those expectations too.
        QCOMPARE(StartupTips().size(), 21);
        QCOMPARE(StartupTips().at(index), text);
        // Tip 18 quotes the price reader's schedule, so its numbers are checked against the
        // priceschedule constants and a change to either side fails here.
        if (index == 18) {
            // What the tip promises is what the price reader does.
            QVERIFY(text.contains(QStringLiteral("every %1 minutes while the auction ends within "
                                                 "a day")
                                      .arg(priceschedule::kRegularEvery / 60)));
            // 24 * 3600 = 86400 seconds, which is the "within a day" of the tip text.
            QCOMPARE(priceschedule::kRegularWithin, 24 * 3600);
            QVERIFY(text.contains(
                QStringLiteral("one request every %1 seconds").arg(priceschedule::kSpacing)));
        }
        // Every tip must be non-empty and have no leading or trailing whitespace, since the window
        // shows the text as it stands.
        for (const QString &tip : StartupTips())
            QVERIFY2(!tip.isEmpty() && tip == tip.trimmed(), qPrintable(tip));
    }

    // One step over the settings file: what is shown and what is stored for the next time.
    void rotationStep_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QByteArray>("after");
        // With no settings file, tip 0 is shown and 1 is stored as the next one; the file is
        // created with only the [main] section.
        QTest::newRow("no file") << QByteArray() << 0 << QByteArray("[main]\r\nnxtTip=1\r\n");
        // Existing keys stay where they are and the new key is appended at the end of [main].
        QTest::newRow("no key") << QByteArray("[main]\r\nebId=bob\r\n") << 0
                                << QByteArray("[main]\r\nebId=bob\r\nnxtTip=1\r\n");
        // A value that is not a number counts as missing, so the rotation starts again at 0.
        QTest::newRow("not a number")
            << QByteArray("[main]\r\nnxtTip=x\r\n") << 0 << QByteArray("[main]\r\nnxtTip=1\r\n");
        QTest::newRow("middle") << QByteArray("[main]\r\nnxtTip=9\r\n") << 9
                                << QByteArray("[main]\r\nnxtTip=10\r\n");
        // Hexadecimal is accepted: 0x0A reads as 10, tip 10 is shown, and 11 is stored in decimal.
        QTest::newRow("hexadecimal") << QByteArray("[main]\r\nnxtTip=0x0A\r\n") << 10
                                     << QByteArray("[main]\r\nnxtTip=11\r\n");
        // Tip 20 is the last of 21, so the stored next is (20 + 1) % 21 = 0.
        QTest::newRow("last wraps")
            << QByteArray("[main]\r\nnxtTip=20\r\n") << 20 << QByteArray("[main]\r\nnxtTip=0\r\n");
        // A stored value past the end wraps: 25 % 21 = 4, so tip 4 is shown and 5 is stored.
        QTest::newRow("beyond the list")
            << QByteArray("[main]\r\nnxtTip=25\r\n") << 4 << QByteArray("[main]\r\nnxtTip=5\r\n");
        // 41 % 21 = 20, the last tip, so the stored next wraps to 0 as in "last wraps".
        QTest::newRow("one list beyond, last")
            << QByteArray("[main]\r\nnxtTip=41\r\n") << 20 << QByteArray("[main]\r\nnxtTip=0\r\n");
        // A negative value is treated like a missing one: tip 0 is shown and 1 is stored.
        QTest::newRow("negative") << QByteArray("[main]\r\nnxtTip=-3\r\n") << 0
                                  << QByteArray("[main]\r\nnxtTip=1\r\n");
    }

    void rotationStep()
    {
        QFETCH(QByteArray, before);
        QFETCH(int, shown);
        QFETCH(QByteArray, after);
        testsupport::TempWorkDir dir;
        // An empty "before" means no settings file at all, not an empty one.
        if (!before.isEmpty())
            writeFile(settings::kFileName, before);
        IniFile ini(settings::kFileName);
        // TipToShow only reads; StoreNextTip then writes the successor of the tip just shown, and
        // these two steps are what the window does when it opens.
        const int tip = TipToShow(ini);
        QCOMPARE(tip, shown);
        StoreNextTip(ini, tip);
        QCOMPARE(settingsText(), after);
    }

    void windowOpensOnStoredTipAndNextContinues()
    {
        testsupport::TempWorkDir dir;
        writeFile(settings::kFileName, "[main]\r\nnxtTip=20\r\n");
        testsupport::TestEnvironment env;
        TfrmTips window(env.environment());
        // Nothing is shown, and so nothing is stored, until the window is first shown.
        QCOMPARE(window.shownTip(), -1);
        window.show();
        QCOMPARE(window.shownTip(), 20);
        QCOMPARE(window.mTip->toPlainText(), StartupTips().at(20));
        // Opening has already stored the next index, so a crash right after showing still moves
        // the rotation on.
        QCOMPARE(settingsText(), QByteArray("[main]\r\nnxtTip=0\r\n"));

        // Next shows the stored tip and stores its successor in the same step.
        window.btnNext->click();
        QCOMPARE(window.shownTip(), 0);
        QCOMPARE(window.mTip->toPlainText(), StartupTips().at(0));
        QCOMPARE(settingsText(), QByteArray("[main]\r\nnxtTip=1\r\n"));

        // Every opening is a step of its own, continuing the rotation.
        window.hide();
        // Showing again reads the file once more, so the tip after the last one stored is shown
        // and the file moves on by one.
        window.show();
        QCOMPARE(window.shownTip(), 1);
        QCOMPARE(settingsText(), QByteArray("[main]\r\nnxtTip=2\r\n"));
    }

    void nextGoesOnceRoundTheList_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("first");
        // Each row gives the stored nxtTip value ("missing": no file) and the tip expected on
        // opening; 25 wraps to 4 and -3 falls back to 0.
        QTest::newRow("missing") << QByteArray() << 0;
        QTest::newRow("7") << QByteArray("7") << 7;
        QTest::newRow("25") << QByteArray("25") << 4;
        QTest::newRow("-3") << QByteArray("-3") << 0;
    }

    void nextGoesOnceRoundTheList()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, first);
        testsupport::TempWorkDir dir;
        if (!stored.isEmpty())
            writeFile(settings::kFileName, "[main]\r\nnxtTip=" + stored + "\r\n");
        testsupport::TestEnvironment env;
        TfrmTips window(env.environment());
        window.show();
        QCOMPARE(window.shownTip(), first);
        const QByteArray afterOpening = settingsText();
        // Example: for "25" the first tip is 4, so opening stores (4 + 1) % 21 = 5.
        QCOMPARE(afterOpening, "[main]\r\nnxtTip=" + QByteArray::number((first + 1) % 21) + "\r\n");

        QSet<int> seen{first};
        // 21 presses take one full turn of a 21-tip list: every tip is seen once and the last
        // press lands back on the first tip.
        for (int press = 0; press < 21; ++press) {
            window.btnNext->click();
            seen.insert(window.shownTip());
            QCOMPARE(window.mTip->toPlainText(), StartupTips().at(window.shownTip()));
        }
        QCOMPARE(seen.size(), 21);
        QCOMPARE(window.shownTip(), first);
        // After a full turn the stored next index equals the one written on opening, since the
        // same tip is showing again.
        QCOMPARE(settingsText(), afterOpening);
    }

    void checkBoxWritesAtOnce()
    {
        testsupport::TempWorkDir dir;
        // Other keys and a second section are present so the test proves that only shwTip changes
        // and the rest of the file is written back unchanged.
        writeFile(settings::kFileName,
                  "[main]\r\nebId=bob\r\nshwTip=1\r\n[site]\r\nconkeep=http://x\r\n");
        testsupport::TestEnvironment env;
        TfrmTips window(env.environment());
        QVERIFY(window.cbShwTps->isChecked());
        window.cbShwTps->click();
        QCOMPARE(settingsText(),
                 QByteArray("[main]\r\nebId=bob\r\nshwTip=0\r\n[site]\r\nconkeep=http://x\r\n"));
        // Reading back with a default of true proves the stored value parses as false, not merely
        // that the key is present.
        QCOMPARE(IniFile(settings::kFileName).ReadBool("main", "shwTip", true), false);
        window.cbShwTps->click();
        QCOMPARE(settingsText(),
                 QByteArray("[main]\r\nebId=bob\r\nshwTip=1\r\n[site]\r\nconkeep=http://x\r\n"));
    }

    void unwritableSettingsAreReported()
    {
        testsupport::TempWorkDir dir;
        // A directory at the settings path makes every write fail while the window still opens
        // normally.
        QVERIFY(QDir().mkdir(settings::kFileName));  // a folder in the file's place
        testsupport::TestEnvironment recorder;
        TfrmTips window(recorder.environment());
        window.show();
        // The tip is shown before the store fails.
        QCOMPARE(window.shownTip(), 0);
        // With nothing readable the rotation starts at 0, as with a missing file.
        QCOMPARE(window.mTip->toPlainText(), StartupTips().at(0));
        window.cbShwTps->click();
        // Two errors are expected, one from storing the next tip when the window opened and one
        // from the check box; neither failure is shown as a plain message.
        QCOMPARE(recorder.messages.errors, QStringList({"Unable to write to windowscorvane.ini",
                                                        "Unable to write to windowscorvane.ini"}));
        QVERIFY(recorder.messages.messages.isEmpty());
    }

    void windowLooksAndCloses()
    {
        testsupport::TempWorkDir dir;
        testsupport::TestEnvironment env;
        TfrmTips window(env.environment());
        QCOMPARE(window.windowTitle(), QStringLiteral("Tip Of The Day"));
        QCOMPARE(window.size(), QSize(418, 214));
        QVERIFY(!window.imgTip->pixmap().isNull());
        QCOMPARE(window.lblDdYKnw->text(), QStringLiteral("Did you know...."));
        QCOMPARE(window.lblDdYKnw->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(window.lblDdYKnw->font().pixelSize(), 21);
        QCOMPARE(window.mTip->font().pixelSize(), 13);
        QVERIFY(window.mTip->isReadOnly());
        QCOMPARE(window.mTip->frameShape(), QFrame::NoFrame);
        QCOMPARE(window.mTip->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(window.mTip->palette().color(QPalette::Base),
                 window.palette().color(QPalette::Window));
        QCOMPARE(window.cbShwTps->text(), QStringLiteral("Show Tips At Startup"));
        QCOMPARE(window.btnNext->text(), QStringLiteral("Next"));
        QCOMPARE(window.btnCls->text(), QStringLiteral("Close"));
        QCOMPARE(window.mDbTips, StartupTips());

        // Tab order: Close, Next, the check box, the tip area, and round again.
        QList<QWidget *> order;
        // Walks the circular focus chain once, starting and ending at Close, and keeps only the
        // widgets that take focus from the Tab key.
        QWidget *w = window.btnCls;
        do {
            if (w->focusPolicy() & Qt::TabFocus)
                order << w;
            w = w->nextInFocusChain();
        } while (w != window.btnCls);
        QCOMPARE(order,
                 (QList<QWidget *>{window.btnCls, window.btnNext, window.cbShwTps, window.mTip}));

        window.show();
        QCOMPARE(window.focusWidget(), window.btnCls);
        window.btnCls->click();
        QVERIFY(!window.isVisible());
        // Close accepts the dialog rather than rejecting it.
        QCOMPARE(window.result(), int(QDialog::Accepted));
    }

    void releaseLabel() { QCOMPARE(ReleaseLabelText(), QStringLiteral("Release: 1.0.7.140")); }

    void helpFileInCurrentDirectoryComesFirst()
    {
        // Without a local copy the URL must still be a local file named Corvane.html, but one
        // outside the temporary directory.
        testsupport::TempWorkDir dir;
        const QUrl elsewhere = HelpFileUrl();
        QVERIFY(elsewhere.isLocalFile());
        QCOMPARE(elsewhere.fileName(), QStringLiteral("Corvane.html"));
        QVERIFY(QFileInfo(elsewhere.toLocalFile()).canonicalPath()
                != QFileInfo(dir.path()).canonicalFilePath());

        // writeFile uses a relative path here, and the check below shows that it lands in the
        // temporary directory, which is the current working directory.
        writeFile("Corvane.html", "<html><body>local guide</body></html>");
        const QUrl local = HelpFileUrl();
        QVERIFY(local.isLocalFile());
        QCOMPARE(QFileInfo(local.toLocalFile()).canonicalFilePath(),
                 QFileInfo(dir.file("Corvane.html")).canonicalFilePath());
    }

    void connectionKeeperPage_data()
    {
        QTest::addColumn<QByteArray>("settingsFile");
        QTest::addColumn<QString>("url");
        // Without a settings file the default host is used; with [site] conkeep set, "conkeep.htm"
        // is appended to that host's address.
        QTest::newRow("default host") << QByteArray() << "http://www.corvane.example/conkeep.htm";
        QTest::newRow("own host") << QByteArray("[site]\r\nconkeep=http://127.0.0.1:8080/\r\n")
                                  << "http://127.0.0.1:8080/conkeep.htm";
    }

    void connectionKeeperPage()
    {
        QFETCH(QByteArray, settingsFile);
        QFETCH(QString, url);
        testsupport::TempWorkDir dir;
        if (!settingsFile.isEmpty())
            writeFile(settings::kFileName, settingsFile);
        QCOMPARE(ConnectionKeeperUrl(), QUrl(url));
    }
};

QTEST_MAIN(TestTips)
#include "tst_tips.moc"
