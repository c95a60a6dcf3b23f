// The tracker's start-up and scheduler with the real kestrin against the practice site.
#include "auctionmodel.h"
#include "browserdouble.h"
#include "datetime.h"
#include "guisupport.h"
#include "jobfiles.h"
#include "journal.h"
#include "mainwindow.h"
#include "mainwindowprobe.h"
#include "numbertext.h"
#include "practicesiteprocess.h"
#include "startupwindow.h"
#include "testsupport.h"
#include "trackedauction.h"
#include "zazaza.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QtTest>

using namespace testsupport;

class TestE2eClock : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_form = std::make_unique<UtilityForm>(); }
    void cleanupTestCase() { m_form.reset(); }
    void init() { m_env = std::make_unique<TestEnvironment>(); }

    // Start-up writes the time-probe job, starts the real agent, reads its answer and shows
    // the main window with the measured offset (site 37 s ahead: offset -37 s).
    void startupMeasuresClockOffset()
    {
        TempWorkDir dir;
        ProcessReaper reaper(dir.path(), "kestrin");
        PracticeSiteProcess site;
        QVERIFY(site.startInLocalZone({"--offset", "37.4", "--latency", "40", "--jitter", "20"}));
        site.writeHostOverrides("windowscorvane.ini");
        writeNoTips();

        BrowserDouble bro;
        TfrmMn main(&bro, m_env->withSystemClock());
        TfrmCorvaneSplsh splash(&main, m_env->withSystemClock());
        splash.show();
        QTRY_VERIFY_WITH_TIMEOUT(main.isVisible(), 60000);
        QVERIFY(!splash.isVisible());
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        QCOMPARE(readFile("BID.TDL"), QByteArray("--eBayTime--"));
        QVERIFY(!QFile::exists("BID.ACK"));
        // Several probes narrow the offset down to its margin, which the journal keeps and the
        // Options tab shows.
        const double seconds = main.clockOffset * 86400;
        const QList<journal::Entry> lines = journal::ParseLines(readFile(journal::kFileName));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].event, journal::ClockMeasured);
        const double margin = lines[0].detail.section(' ', 1).toDouble();
        QVERIFY2(margin > 0 && margin < 0.1, qPrintable(lines[0].detail));
        QVERIFY2(qAbs(seconds + 37.4) <= margin + 0.002,
                 qPrintable(QStringLiteral("%1 s, margin %2 s").arg(seconds).arg(margin)));
        QVERIFY(site.requestLog().count("EbayTime") > 1);
        QVERIFY2(main.lblClock->text().startsWith("site clock 37."),
                 qPrintable(main.lblClock->text()));
        QVERIFY(main.lblClock->text().contains(QStringLiteral(" s ahead, \u00b1 0.0")));
    }

    // An agent that cannot be started is a failed measurement, not a wait without end.
    void startupWithoutAgentShowsMainWindow()
    {
        TempWorkDir dir;
        m_env = std::make_unique<TestEnvironment>(0, dir.file("no-such-kestrin"));
        expectFailedStartup();
    }

    // An agent that starts but never answers: after the time limit the measurement counts as
    // failed, and an answer left over from an earlier run is not taken for this run's.
    void agentThatNeverAnswers()
    {
        TempWorkDir dir;
        writeFile("BID.ACK", "0.5");
        WriteAgentScript("#!/bin/sh\nexit 0\n");
        expectFailedStartup(3000);
        QVERIFY(!QFile::exists("BID.ACK"));
    }

    // The failure is told without a modal loop: the main window comes while the message is
    // still open.
    void failureMessageHoldsNothing()
    {
        TempWorkDir dir;
        writeNoTips();
        writeFile("BID.ACK", "--eBayTime--");
        WriteAgentScript("#!/bin/sh\nprintf -- --eBayTime-- > BID.ACK\n");
        Environment env = m_env->withSystemClock();
        env.messages = &BoxMessages::instance();
        BrowserDouble bro;
        TfrmMn main(&bro, env);
        TfrmCorvaneSplsh splash(&main, env);
        splash.show();
        QTRY_VERIFY_WITH_TIMEOUT(main.isVisible(), 20000);
        QMessageBox *box = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
                box = b;
        }
        QVERIFY(box);
        QCOMPARE(box->text(), kSyncFailedMessage);
        QVERIFY(!box->isModal());
        QCOMPARE(main.clockOffset, 0.0);
        box->close();
    }

    // A tick with a due row marks it, saves the grid, writes the bid job and starts the real
    // agent, which goes for the bid page on the practice site.
    void tickStartsAgentForDueRow()
    {
        TempWorkDir dir;
        ProcessReaper reaper(dir.path(), "kestrin");
        PracticeSiteProcess site;
        QVERIFY(site.startInLocalZone());
        site.writeHostOverrides("windowscorvane.ini");
        writeNoTips();
        const QString item = site.createAuction("Brass telescope", 600);
        QVERIFY(!item.isEmpty());

        BrowserDouble bro;
        TfrmMn main(&bro, m_env->withSystemClock());
        main.edtEbId->setText("alice");
        main.edtEbPswrd->setText("secret");
        const double bid =
            SystemClock::instance().Now() + 300 * kOneSecond;  // due: launch moment 1 minute ago
        MainWindowProbe(main).Auctions->setRows({
            AuctionRow("1", bid - 200 * kOneSecond).amount("0").description("Tracked only"),
            AuctionRow(item, bid).amount("25.00").description("Brass telescope"),
        });
        main.tmrTimer();

        QCOMPARE(MainWindowProbe(main).Auctions->row(1).subItem(col::HasLaunched),
                 QStringLiteral("yes"));
        QCOMPARE(MainWindowProbe(main).Auctions->row(0).subItem(col::HasLaunched),
                 QStringLiteral("no"));
        QVERIFY(readFile("Grid.grd").contains(">>s<<yes"));  // survives a crash
        QVERIFY(messages().isEmpty());

        // The agent's first countdown tick asks for the bid page of this item and amount.
        QTRY_VERIFY_WITH_TIMEOUT(
            site.requestLog().contains("MfcISAPICommand=MakeBid&item=" + item.toLatin1()), 30000);
        QVERIFY(site.requestLog().contains("maxbid=25.00"));
        // The agent took its own job file, password and all, off the disk.
        QTRY_VERIFY(QDir().entryList({"BID-*.TDL"}, QDir::Files).isEmpty());
    }

private:
    // Start-up in the current directory ends with the failure message and offset 0.
    void expectFailedStartup(int probeTimeoutMs = 60000)
    {
        writeNoTips();
        BrowserDouble bro;
        TfrmMn main(&bro, m_env->withSystemClock());
        TfrmCorvaneSplsh splash(&main, m_env->withSystemClock());
        splash.probeTimeoutMs = probeTimeoutMs;
        splash.show();
        QTRY_VERIFY_WITH_TIMEOUT(main.isVisible(), 20000);
        QCOMPARE(messages(), QStringList{kSyncFailedMessage});
        QCOMPARE(main.clockOffset, 0.0);
    }

    static void writeNoTips()
    {
        QFile f("windowscorvane.ini");
        QVERIFY(f.open(QIODevice::Append));
        f.write("[main]\r\nshwTip=0\r\n");
    }
    const QStringList &messages() const { return m_env->messages.all; }

    std::unique_ptr<UtilityForm> m_form;
    std::unique_ptr<TestEnvironment> m_env;
};

QTEST_MAIN(TestE2eClock)
#include "tst_e2e_clock.moc"
