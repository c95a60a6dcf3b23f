// The real corvane killed in the middle of a tick that launches several snipes, then started
// again; one of the real kestrin agents killed in its countdown. Against the practice site,
// every auction gets exactly one bid.
#include "datetime.h"
#include "errors.h"
#include "gridfile.h"
#include "journal.h"
#include "practicesiteprocess.h"
#include "settings.h"
#include "snipedesk.h"
#include "testsupport.h"
#include "trackedauction.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <csignal>

using namespace testsupport;

namespace {

int recordedLaunches()
{
    if (!QFile::exists(launchrecord::kFileName))
        return 0;
    try {
        return int(launchrecord::Parse(readFile(launchrecord::kFileName)).size());
    } catch (const FileError &) {
        return 0;  // renamed away between the look and the read
    }
}

QList<journal::Entry> journalLines()
{
    return QFile::exists(journal::kFileName) ? journal::ParseLines(readFile(journal::kFileName))
                                             : QList<journal::Entry>();
}

bool said(const QString &id, const QString &event)
{
    for (const journal::Entry &e : journalLines()) {
        if (e.auctionId == id && e.event == event && !e.detail.startsWith("rehearsal:"))
            return true;
    }
    return false;
}

QMap<QString, int> bidsByItem(const PracticeSiteProcess &site)
{
    QMap<QString, int> bids;
    for (const SiteRecord &r : site.records()) {
        if (r.kind == "bid")
            ++bids[r.item];
    }
    return bids;
}

bool startTracker(QProcess &tracker, const QString &dir)
{
    tracker.setWorkingDirectory(dir);
    tracker.start(binPath("corvane"), {});
    return tracker.waitForStarted(10000);
}

}  // namespace

class TestE2eCrash : public QObject {
    Q_OBJECT
private slots:
    void crashedTrackerAndKilledAgentBidOnce()
    {
        TempWorkDir dir;
        ProcessReaper agents(dir.path(), "kestrin");
        ProcessReaper browsers(dir.path(), "QtWebEngineProcess");
        PracticeSiteProcess site;
        QVERIFY(site.startInLocalZone());
        writeFile(settings::kFileName, "[main]\r\nshwTip=0\r\nebId=alice\r\n");
        site.writeHostOverrides(settings::kFileName);
        // Four auctions due at once; their bids far enough ahead that an agent lost now is
        // started again.
        const double bidMoment = SystemClock::instance().Now() + 170 * kOneSecond;
        QList<GridRow> rows;
        QStringList items;
        for (int i = 0; i < 4; ++i) {
            const QString item = site.createAuction(QStringLiteral("Lot %1").arg(i), 200);
            QVERIFY(!item.isEmpty());
            items.append(item);
            rows.append(AuctionRow(item, bidMoment).amount(QStringLiteral("%1.00").arg(5 + i)));
        }
        SaveGridFile(trackedauction::kGridFile, rows);

        // Killed once two launches are on record: the tick is still at work.
        {
            QProcess first;
            QVERIFY(startTracker(first, dir.path()));
            QElapsedTimer waited;
            waited.start();
            while (recordedLaunches() < 2) {
                QVERIFY2(waited.elapsed() < 90000, "the tracker launched nothing");
                QThread::msleep(2);
            }
            ::kill(pid_t(first.processId()), SIGKILL);
            QVERIFY(first.waitForFinished(10000));
            // How far the tick had come: the rest is the restarted tracker's.
            qInfo("killed with %d launches on record", recordedLaunches());
        }

        QProcess second;
        QVERIFY(startTracker(second, dir.path()));
        // Every auction launched exactly once across the two runs: all marked in the grid.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QList<GridRow> saved = LoadGridFile(trackedauction::kGridFile);
                for (const GridRow &row : saved) {
                    if (row.subItems.value(col::HasLaunched) != text::Yes)
                        return false;
                }
                return saved.size() == 4;
            }(),
            90000);

        // One agent killed in its countdown, with its page loaded: it is started again.
        const QString victim = items.at(3);
        QTRY_VERIFY_WITH_TIMEOUT(said(victim, journal::PageLoaded), 90000);
        QString victimFile;
        for (const journal::Entry &e : journalLines()) {
            if (e.auctionId == victim && e.event == journal::Started)
                victimFile = e.detail;
        }
        QVERIFY(!victimFile.isEmpty());
        int killed = 0;
        for (const qint64 pid : processesIn(dir.path(), "kestrin")) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (cmdline.open(QIODevice::ReadOnly)
                && cmdline.readAll().contains(victimFile.toLatin1()))
                killed += ::kill(pid_t(pid), SIGKILL) == 0;
        }
        QCOMPARE(killed, 1);
        QTRY_VERIFY_WITH_TIMEOUT(said(victim, journal::Restarted), 20000);

        // Each auction gets its bid, and once the agents have ended no second one comes.
        QTRY_VERIFY_WITH_TIMEOUT(bidsByItem(site).size() == 4, 200000);
        QTRY_VERIFY_WITH_TIMEOUT(processesIn(dir.path(), "kestrin").isEmpty(), 60000);
        const QMap<QString, int> bids = bidsByItem(site);
        for (const QString &item : items)
            QVERIFY2(bids.value(item) == 1, qPrintable(item));
        // No job file, and so no password, is left behind.
        QTRY_COMPARE_WITH_TIMEOUT(QDir().entryList({"BID-*.TDL"}, QDir::Files), QStringList(),
                                  10000);
        second.kill();
        QVERIFY(second.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(TestE2eCrash)
#include "tst_e2e_crash.moc"
