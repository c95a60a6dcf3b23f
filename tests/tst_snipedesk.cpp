// The registry of launches, on a clock the test sets and with a stand-in for the agent: a crash
// at any step of a tick, a restart that adopts the run before, agents that end without
// bidding, rehearsals beside a snipe and the grid's commands on a launched snipe.
#include "auctionmodel.h"
#include "datetime.h"
#include "deleteundo.h"
#include "errors.h"
#include "gridfile.h"
#include "jobfiles.h"
#include "journal.h"
#include "numbertext.h"
#include "snipechanges.h"
#include "snipedesk.h"
#include "testsupport.h"
#include "trackedauction.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QtTest>
#include <memory>

#include <csignal>

using namespace testsupport;

namespace {

const double kNow = EncodeDateTime(2026, 12, 11, 12, 0, 0);

// Agents that exist only as entries in a table: started, running, ended by the test. Like the
// operating system, it outlives a crashed tracker.
class StandInAgents : public jobfiles::AgentStarter {
public:
    mutable QStringList started;  // job files, " rehearsal" added for a rehearsal
    mutable QHash<QString, qint64> running;
    mutable qint64 lastPid = 4000;
    bool refuse = false;

    Result<qint64> Start(const QString &jobFile, const QStringList &arguments) const override
    {
        if (refuse)
            return Failure(QStringLiteral("refused by the test"));
        started.append(jobFile + (arguments.contains("--rehearse") ? " rehearsal" : ""));
        running.insert(jobFile, ++lastPid);
        return lastPid;
    }
    bool IsRunning(qint64, const QString &jobFile) const override
    {
        return running.contains(jobFile);
    }
    // How many agents were started for the auction, rehearsals not counted.
    int startsFor(const QString &id) const
    {
        int n = 0;
        for (const QString &s : started)
            n += s.startsWith("BID-" + id + "-") && !s.endsWith(" rehearsal");
        return n;
    }
    QString runningFor(const QString &id, bool rehearsal = false) const
    {
        for (auto it = running.cbegin(); it != running.cend(); ++it) {
            const bool isRehearsal = started.contains(it.key() + " rehearsal");
            if (it.key().startsWith("BID-" + id + "-") && isRehearsal == rehearsal)
                return it.key();
        }
        return QString();
    }
};

struct Crash {};

// One run of the tracker: its grid (from "Grid.grd") and its desk.
struct Run {
    AuctionModel auctions;
    std::unique_ptr<SnipeDesk> desk;
    std::unique_ptr<SnipeChanges> changes;
    QStringList notices;
    QStringList alerts;  // "<auction id>: <note>"

    Run(const ManualClock &clock, const StandInAgents &agents)
    {
        auctions.setRows(LoadGridFile(trackedauction::kGridFile));
        desk = std::make_unique<SnipeDesk>(auctions, clock, agents);
        changes = std::make_unique<SnipeChanges>(auctions, *desk, clock);
        desk->notice = [this](const QString &, const QString &text) { notices.append(text); };
        desk->alert = [this](const QString &id, const QString &note) {
            alerts.append(id + ": " + note);
        };
        desk->account = [] { return SnipeDesk::Account{"alice", "secret"}; };
    }
    QString amount(const QString &id) const
    {
        return auctions.row(auctions.indexOfCaption(id)).subItem(col::Amount);
    }
};

// What outlives a tracker: the working folder with "Grid.grd", the clock and the agents.
struct Folder {
    TempWorkDir dir;
    ManualClock clock{kNow};
    StandInAgents agents;

    explicit Folder(const QList<GridRow> &rows) { SaveGridFile(trackedauction::kGridFile, rows); }
    // One run of the tracker in it, past its start-up and, when asked, its first check.
    std::unique_ptr<Run> start(bool check = true)
    {
        auto run = std::make_unique<Run>(clock, agents);
        run->desk->Adopt();
        if (check)
            run->desk->Tick(0);
        return run;
    }
};

// An auction whose bid moment lies bidIn seconds after the test's start.
GridRow due(const QString &id, double bidIn, const QString &amount = "12.00",
            const QString &launched = "no")
{
    return AuctionRow(id, kNow + bidIn * kOneSecond).amount(amount).launched(launched);
}

// What an agent writes to the journal, given to the desk as the tracker's reading would.
void agentSays(AuctionModel &auctions, const ManualClock &clock, const QString &id,
               const QString &event, const QString &detail = QString())
{
    const journal::Entry entry{clock.now, id, "12.00", event, detail};
    QVERIFY(journal::Append(journal::kFileName, entry));
    auctions.applyJournal({entry});
}

int journalCount(const QString &event, const QString &id)
{
    if (!QFile::exists(journal::kFileName))
        return 0;
    int n = 0;
    for (const journal::Entry &e : journal::ParseLines(readFile(journal::kFileName)))
        n += e.event == event && e.auctionId == id;
    return n;
}

QStringList jobFilesOnDisk()
{
    return QDir().entryList({"BID-*.TDL"}, QDir::Files, QDir::Name);
}

}  // namespace

Q_DECLARE_METATYPE(LaunchStep)

class TestSnipeDesk : public QObject {
    Q_OBJECT
private slots:
    // Three snipes due in one tick, the tracker killed after each step of the second's launch:
    // after the restart every auction has exactly one agent, and no job file lies about
    // without one.
    void crashInATick_data()
    {
        QTest::addColumn<int>("crashAfter");  // -1: no crash
        QTest::addColumn<bool>("restarted");  // the second's agent had to be started again
        QTest::newRow("no crash") << -1 << false;
        QTest::newRow("record written") << int(LaunchStep::RecordWritten) << true;
        QTest::newRow("grid marked") << int(LaunchStep::GridMarked) << true;
        QTest::newRow("job file written") << int(LaunchStep::JobFileWritten) << true;
        QTest::newRow("agent started") << int(LaunchStep::AgentStarted) << false;
        QTest::newRow("pid recorded") << int(LaunchStep::PidRecorded) << false;
    }
    void crashInATick()
    {
        QFETCH(int, crashAfter);
        QFETCH(bool, restarted);
        TempWorkDir dir;
        ManualClock clock(kNow);
        StandInAgents agents;
        SaveGridFile(trackedauction::kGridFile, {due("a", 300), due("b", 300), due("c", 300)});
        {
            Run first(clock, agents);
            first.desk->afterStep = [&](LaunchStep step, const QString &id) {
                if (int(step) == crashAfter && id == "b")
                    throw Crash();
            };
            first.desk->Adopt();
            try {
                first.desk->Tick(0);
            } catch (const Crash &) {
            }
        }
        clock.AdvanceSeconds(1);
        Run second(clock, agents);
        second.desk->Adopt();
        second.desk->Tick(0);
        second.desk->CheckAgents();
        for (const QString id : {"a", "b", "c"}) {
            QCOMPARE(agents.startsFor(id), 1);
            QVERIFY2(!agents.runningFor(id).isEmpty(), qPrintable(id));
            QCOMPARE(
                second.auctions.row(second.auctions.indexOfCaption(id)).subItem(col::HasLaunched),
                text::Yes);
        }
        QCOMPARE(journalCount(journal::Restarted, "b"), restarted ? 1 : 0);
        // A second tick launches nothing more.
        clock.AdvanceSeconds(60);
        second.desk->Tick(0);
        QCOMPARE(agents.started.size(), 3);
        for (const QString &file : jobFilesOnDisk())
            QVERIFY2(agents.running.contains(file), qPrintable(file));
        QVERIFY(second.notices.isEmpty());
    }

    // An agent that is gone while its snipe can still win: started again while the margin
    // to the end remains, otherwise "failed" is written with the reason; one still running is
    // looked after as the tracker's own. Found at start-up, or while the tracker runs.
    void lostAgent_data()
    {
        QTest::addColumn<bool>("atStartUp");
        QTest::addColumn<bool>("stillRunning");
        QTest::addColumn<int>("secondsToEnd");
        QTest::addColumn<QStringList>("lastEvents");
        QTest::addColumn<int>("starts");      // agents started for it after the loss
        QTest::addColumn<QString>("failed");  // the "failed" line's detail; empty: none
        const QString late = "the agent ended without bidding, %1 s before the end: too late "
                             "to start it again";
        const QStringList signedIn{journal::SignedIn};
        for (const bool atStartUp : {true, false}) {
            const char *when = atStartUp ? "restart: " : "running: ";
            QTest::addRow("%sagent still running", when)
                << atStartUp << true << 150 << signedIn << 0 << QString();
            for (const int left : {150, 85, 55, 25, 21, 20})
                QTest::addRow("%sgone with %d s to the end", when, left)
                    << atStartUp << false << left << QStringList{journal::PageLoaded} << 1
                    << QString();
            for (const int left : {19, 10})
                QTest::addRow("%sgone with %d s to the end", when, left)
                    << atStartUp << false << left << QStringList{journal::PageLoaded} << 0
                    << late.arg(left);
            QTest::addRow("%sgone after its bid went out, before the answer", when)
                << atStartUp << false << 55 << QStringList{journal::Confirmed} << 1 << QString();
            QTest::addRow("%sgone after a confirmation the site did not answer", when)
                << atStartUp << false << 55
                << QStringList{journal::Confirmed, journal::ConfirmFailed} << 1 << QString();
            QTest::addRow("%sgone after the site answered its bid", when)
                << atStartUp << false << 55 << QStringList{journal::Confirmed, journal::Answered}
                << 0 << QString();
            QTest::addRow("%sgone after a cancel", when)
                << atStartUp << false << 120 << QStringList{journal::Cancelled} << 0 << QString();
            QTest::addRow("%sgone after a refused sign-in", when)
                << atStartUp << false << 120 << QStringList{journal::SignInRefused} << 0
                << QString();
        }
    }
    void lostAgent()
    {
        QFETCH(bool, atStartUp);
        QFETCH(bool, stillRunning);
        QFETCH(int, secondsToEnd);
        QFETCH(QStringList, lastEvents);
        QFETCH(int, starts);
        QFETCH(QString, failed);
        TempWorkDir dir;
        ManualClock clock(kNow);
        StandInAgents agents;
        SaveGridFile(trackedauction::kGridFile, {due("a", 300)});  // ends 30 s after its bid
        QString jobFile;
        {
            Run first(clock, agents);
            first.desk->Adopt();
            first.desk->Tick(0);
            jobFile = agents.runningFor("a");
            QVERIFY(!jobFile.isEmpty());
            agentSays(first.auctions, clock, "a", journal::Started, jobFile);
            clock.AdvanceSeconds(330 - secondsToEnd);
            for (const QString &event : lastEvents)
                agentSays(first.auctions, clock, "a", event);
            if (!stillRunning)
                agents.running.remove(jobFile);
            if (!atStartUp) {
                first.desk->CheckAgents();
                QCOMPARE(agents.startsFor("a"), 1 + starts);
                QVERIFY(first.alerts.isEmpty());
            }
        }
        Run second(clock, agents);
        second.desk->Adopt();
        second.desk->Tick(0);
        second.desk->CheckAgents();
        QCOMPARE(agents.startsFor("a"), 1 + starts);
        QCOMPARE(journalCount(journal::Restarted, "a"), starts);
        QCOMPARE(journalCount(journal::Failed, "a"), failed.isEmpty() ? 0 : 1);
        if (!failed.isEmpty()) {
            QCOMPARE(journal::ParseLines(readFile(journal::kFileName)).last().detail, failed);
            QCOMPARE(second.auctions.statusText(0), "failed: " + failed);
        }
        // The gone agent's job file (with the password) is removed; a new one has its own name.
        QCOMPARE(QFile::exists(jobFile), stillRunning);
        if (starts > 0)
            QVERIFY(agents.runningFor("a") != jobFile);
        QCOMPARE(second.desk->RealLaunch("a") != nullptr, stillRunning || starts > 0);
    }

    // An agent that ends at once every time is started again three times, ten seconds apart at
    // the least (counted across a restart of the tracker), then "failed" is written.
    void anAgentThatKeepsEnding()
    {
        Folder folder({due("a", 300)});
        ManualClock &clock = folder.clock;
        StandInAgents &agents = folder.agents;
        std::unique_ptr<Run> run = folder.start();
        const auto loseAgent = [&](int seconds) {
            agents.running.clear();
            clock.AdvanceSeconds(seconds);
            run->desk->CheckAgents();
        };
        loseAgent(1);
        QCOMPARE(agents.startsFor("a"), 2);
        loseAgent(9);  // 9 s after the restart: not yet
        QCOMPARE(agents.startsFor("a"), 2);
        loseAgent(1);
        QCOMPARE(agents.startsFor("a"), 3);
        // The tracker itself starts again: the journal's restarts still count.
        run.reset();
        run = folder.start();
        QCOMPARE(agents.startsFor("a"), 3);
        loseAgent(10);
        QCOMPARE(agents.startsFor("a"), 4);
        loseAgent(10);
        loseAgent(10);
        QCOMPARE(agents.startsFor("a"), 4);
        QCOMPARE(journalCount(journal::Restarted, "a"), 3);
        QCOMPARE(journalCount(journal::Failed, "a"), 1);
        QCOMPARE(run->auctions.statusText(0),
                 QString("failed: the agent ended without bidding 4 times"));
        QCOMPARE(jobFilesOnDisk(), QStringList());
    }

    // A restart whose journal line cannot be written still restarts, and says so.
    void aRestartTheJournalRefuses()
    {
        Folder folder({due("a", 300)});
        const std::unique_ptr<Run> started = folder.start();
        Run &run = *started;
        QVERIFY(QDir().mkdir(journal::kFileName));
        folder.agents.running.clear();
        folder.clock.AdvanceSeconds(1);
        run.desk->CheckAgents();
        QCOMPARE(folder.agents.startsFor("a"), 2);
        QCOMPARE(run.notices.size(), 1);
        QVERIFY2(run.notices.first().startsWith("The bid journal could not be written: "),
                 qPrintable(run.notices.first()));
    }

    // A launch whose grid file could not be saved, then a tracker started again: the launch
    // record holds the launch, so its agent stays the only one.
    void aLaunchWhoseGridSaveFailed()
    {
        Folder folder({due("a", 300)});
        {
            Run first(folder.clock, folder.agents);
            first.desk->saveGrid = [] { throw FileError(QStringLiteral("disk full")); };
            first.desk->Adopt();
            first.desk->Tick(0);
            QCOMPARE(folder.agents.startsFor("a"), 1);
        }
        QCOMPARE(LoadGridFile(trackedauction::kGridFile).first().subItems.at(col::HasLaunched),
                 text::No);
        folder.clock.AdvanceSeconds(1);
        const std::unique_ptr<Run> second = folder.start();
        second->desk->CheckAgents();
        folder.clock.AdvanceSeconds(60);
        second->desk->Tick(0);
        QCOMPARE(folder.agents.startsFor("a"), 1);
        QCOMPARE(folder.agents.running.size(), 1);
    }

    // One snipe per auction: of two rows of one auction only the upper is launched, and the
    // user is told of the other; an auction whose agent runs is never launched again, whatever
    // its row's mark says.
    void oneSnipePerAuction()
    {
        Folder folder({due("a", 300), due("a", 200, "30.00"), due("b", 300)});
        const std::unique_ptr<Run> run = folder.start();
        QCOMPARE(folder.agents.startsFor("a"), 1);
        QCOMPARE(folder.agents.startsFor("b"), 1);
        run->notices.removeDuplicates();  // told once per cause by the tracker
        QCOMPARE(run->notices.size(), 1);
        QVERIFY2(run->notices.first().contains("a is in the grid twice"),
                 qPrintable(run->notices.first()));
        QCOMPARE(run->auctions.row(1).subItem(col::HasLaunched), text::No);
        // The mark of "b" lost (a grid edited by hand): its running agent stays the only one.
        run->auctions.setSubItem(2, col::HasLaunched, text::No);
        folder.clock.AdvanceSeconds(1);
        run->desk->Tick(0);
        run->desk->CheckAgents();
        QCOMPARE(folder.agents.startsFor("b"), 1);
        QCOMPARE(folder.agents.startsFor("a"), 1);
    }

    // A change file that cannot be written: the user is told, the amount stays, and nothing
    // is thrown (a group's call-off makes this change from inside the journal's timer).
    void aChangeThatCannotReachTheAgent()
    {
        Folder folder({due("a", 300)});
        const std::unique_ptr<Run> run = folder.start();
        const QString real = folder.agents.runningFor("a");
        QVERIFY(QDir().mkdir(jobfiles::ChangeFileName(real)));  // in the way of the file
        QStringList messages;
        try {
            messages = run->changes->ChangeAmount(0, "0");
        } catch (...) {
            QFAIL("the change threw");
        }
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains("could not reach the bid agent of auction a"),
                 qPrintable(messages.first()));
        QCOMPARE(run->amount("a"), QString("12.00"));
    }

    // A rehearsal is an entry of its own: a change and a delete reach the real agent, and
    // the rehearsal's end is not the snipe's.
    void rehearsalBesideARealAgent()
    {
        Folder folder({due("a", 300)});
        ManualClock &clock = folder.clock;
        StandInAgents &agents = folder.agents;
        const std::unique_ptr<Run> started = folder.start();
        Run &run = *started;
        const QString real = agents.runningFor("a");
        agentSays(run.auctions, clock, "a", journal::Started, real);
        QFile::remove(real);  // the agent has read its job
        const Result<> launched = run.desk->LaunchNow(0, true);
        QVERIFY2(launched, qPrintable(launched.error()));
        const QString rehearsal = agents.runningFor("a", true);
        QVERIFY(!rehearsal.isEmpty());
        QVERIFY(rehearsal != real);
        agentSays(run.auctions, clock, "a", journal::Started, "rehearsal: " + rehearsal);
        agentSays(run.auctions, clock, "a", journal::PageLoaded, "rehearsal: Review your bid");
        agentSays(run.auctions, clock, "a", journal::Failed, "rehearsal: no sign-in form");
        agentSays(run.auctions, clock, "a", journal::Rehearsed, "rehearsal: bid page reached");
        agents.running.remove(rehearsal);
        run.desk->CheckAgents();
        QCOMPARE(run.desk->RealLaunch("a")->jobFile, real);
        QVERIFY(run.alerts.isEmpty());
        QCOMPARE(agents.startsFor("a"), 1);

        QCOMPARE(run.changes->ChangeAmount(0, "99"), QStringList());
        QCOMPARE(readFile(jobfiles::ChangeFileName(real)), QByteArray("99"));
        // The journal keeps the new start, so that a restart does not show the old news.
        const journal::Entry afresh = journal::ParseLines(readFile(journal::kFileName)).last();
        QCOMPARE(afresh.event, journal::Afresh);
        QCOMPARE(afresh.amount, QStringLiteral("99"));
        QCOMPARE(afresh.detail, QStringLiteral("new amount"));
        QVERIFY(!QFile::exists(jobfiles::ChangeFileName(rehearsal)));
        DeleteUndo undo;
        QCOMPARE(run.changes->Delete({0}, undo), QStringList());
        QCOMPARE(readFile(jobfiles::ChangeFileName(real)), QByteArray("0.00"));
        QCOMPARE(run.auctions.count(), 0);
        QCOMPARE(LoadGridFile(trackedauction::kGridFile).size(), 0);
    }

    // The amount commands on a launched snipe: what the agent, the grid and the user get.
    void changeAmount_data()
    {
        QTest::addColumn<QString>("agentState");  // "none", "running", "cancelled"
        QTest::addColumn<int>("secondsLeft");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("amount");      // in the grid and "Grid.grd" afterwards
        QTest::addColumn<QString>("changeFile");  // what the running agent reads; empty: none
        QTest::addColumn<int>("starts");          // agents started by the change
        QTest::addColumn<QString>("message");     // a part of it; empty: none
        QTest::newRow("cancel keeps the preset") << "running" << 200 << "12.00"
                                                 << "12.00"
                                                 << "" << 0 << "";
        QTest::newRow("new amount to the agent") << "running" << 200 << "15"
                                                 << "15"
                                                 << "15" << 0 << "";
        QTest::newRow("zero to the agent") << "running" << 200 << "0.00"
                                           << "0.00"
                                           << "0.00" << 0 << "";
        QTest::newRow("too late is not kept") << "running" << 8 << "99"
                                              << "12.00"
                                              << "" << 0 << "confirms the bid at 12:05:00";
        QTest::newRow("not a number") << "running" << 200 << "1,000"
                                      << "12.00"
                                      << "" << 0 << "You must enter a numeric value.";
        QTest::newRow("after a zero: started again") << "cancelled" << 200 << "20"
                                                     << "20"
                                                     << "0.00" << 1 << "";
        QTest::newRow("after a zero, too late") << "cancelled" << 8 << "20"
                                                << "0.00"
                                                << "0.00" << 0 << "confirms the bid at 12:05:00";
        QTest::newRow("not launched yet") << "none" << 600 << "20"
                                          << "20"
                                          << "" << 0 << "";
    }
    void changeAmount()
    {
        QFETCH(QString, agentState);
        QFETCH(int, secondsLeft);
        QFETCH(QString, text);
        QFETCH(QString, amount);
        QFETCH(QString, changeFile);
        QFETCH(int, starts);
        QFETCH(QString, message);
        TempWorkDir dir;
        ManualClock clock(kNow);
        StandInAgents agents;
        SaveGridFile(trackedauction::kGridFile, {due("a", 300)});
        Run run(clock, agents);
        run.desk->Adopt();
        QString jobFile;
        if (agentState != "none") {
            run.desk->Tick(0);
            jobFile = agents.runningFor("a");
            agentSays(run.auctions, clock, "a", journal::Started, jobFile);
        }
        if (agentState == "cancelled") {
            QCOMPARE(run.changes->ChangeAmount(0, "0.00"), QStringList());
            agentSays(run.auctions, clock, "a", journal::Cancelled);
            agents.running.remove(jobFile);
            run.desk->CheckAgents();
        }
        clock.AdvanceSeconds(300 - secondsLeft);
        const int before = int(agents.started.size());
        const QStringList messages = run.changes->ChangeAmount(0, text);
        QCOMPARE(messages.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QVERIFY2(messages.first().contains(message), qPrintable(messages.first()));
        QCOMPARE(run.amount("a"), amount);
        QCOMPARE(LoadGridFile(trackedauction::kGridFile).first().subItems.at(col::Amount), amount);
        const QString change = jobfiles::ChangeFileName(jobFile);
        QCOMPARE(!jobFile.isEmpty() && QFile::exists(change), !changeFile.isEmpty());
        if (!changeFile.isEmpty())
            QCOMPARE(readFile(change), changeFile.toLatin1());
        QCOMPARE(int(agents.started.size()) - before, starts);
        if (starts > 0)
            QVERIFY(run.auctions.statusText(0).contains("started again"));
    }

    // Names once given are never given again, not even after a restart and with the files gone.
    void jobNamesAreNeverReused()
    {
        TempWorkDir dir;
        ManualClock clock(kNow);
        StandInAgents agents;
        SaveGridFile(trackedauction::kGridFile, {due("a", 300)});
        for (const char *name : {"BID-a-1.TDL", "BID-a-2.TDL", "BID-a-7.TDL"})
            QVERIFY(journal::Append(journal::kFileName,
                                    journal::Entry{kNow - 1, "a", "5", journal::Started, name}));
        Run run(clock, agents);
        run.desk->Adopt();
        run.desk->Tick(0);
        QCOMPARE(agents.started, QStringList{"BID-a-8.TDL"});
        QVERIFY(run.desk->LaunchNow(0, true));
        QCOMPARE(agents.started.last(), QString("BID-a-9.TDL rehearsal"));
    }

    // A held row waits with its reason; the other due rows go on.
    void aRowHeldBackWaits()
    {
        TempWorkDir dir;
        ManualClock clock(kNow);
        StandInAgents agents;
        SaveGridFile(trackedauction::kGridFile, {due("a", 300), due("b", 310)});
        Run run(clock, agents);
        run.desk->mayLaunch = [](const TrackedAuction &row) -> std::optional<QString> {
            if (row.auctionId() == "a")
                return QString("held by the test");
            return std::nullopt;
        };
        run.desk->Adopt();
        run.desk->Tick(0);
        QCOMPARE(agents.startsFor("a"), 0);
        QCOMPARE(agents.startsFor("b"), 1);
        QCOMPARE(run.alerts, QStringList{"a: held by the test"});
        QCOMPARE(run.amount("a"), QString("12.00"));
        QCOMPARE(run.auctions.row(0).subItem(col::HasLaunched), text::No);
    }

    // The tray names the snipe that bids first, waiting however far off or with its agent at
    // work; the computer is held awake only for the near one.
    void nextSnipeForTheTray()
    {
        TempWorkDir dir;
        ManualClock clock(kNow);
        StandInAgents agents;
        SaveGridFile(trackedauction::kGridFile,
                     {due("far", 7200), due("only tracked", 60, "0.00"), due("near", 1800)});
        Run run(clock, agents);
        run.desk->Adopt();
        QCOMPARE(run.desk->TrayText(0), QStringLiteral("Corvane: next snipe item near, 30 m left"));
        QVERIFY(!run.desk->KeepAwakeFor());
        QVERIFY(run.desk->LaunchNow(2, false));
        agentSays(run.auctions, clock, "near", journal::Started);
        QCOMPARE(run.desk->KeepAwakeFor()->auctionId, QStringLiteral("near"));
        // Its agent gone without a bid: the far one is next.
        agents.running.clear();
        agentSays(run.auctions, clock, "near", journal::Cancelled);
        run.desk->CheckAgents();
        QCOMPARE(run.desk->TrayText(0),
                 QStringLiteral("Corvane: next snipe item far, 2 h 0 m left"));
        run.auctions.setRows({});
        QCOMPARE(run.desk->TrayText(0), QStringLiteral("Corvane: no snipe waiting"));
    }

    // An agent that cannot start leaves no job file, no record and the row waiting for the
    // next tick; the user is told why.
    void anAgentThatCannotStart()
    {
        Folder folder({due("a", 300)});
        ManualClock &clock = folder.clock;
        StandInAgents &agents = folder.agents;
        agents.refuse = true;
        const std::unique_ptr<Run> started = folder.start();
        Run &run = *started;
        QCOMPARE(jobFilesOnDisk(), QStringList());
        QCOMPARE(launchrecord::Parse(readFile(launchrecord::kFileName)).size(), 0);
        QCOMPARE(run.auctions.row(0).subItem(col::HasLaunched), text::No);
        QCOMPARE(LoadGridFile(trackedauction::kGridFile).first().subItems.at(col::HasLaunched),
                 text::No);
        QCOMPARE(run.notices.size(), 1);
        QVERIFY(run.notices.first().contains("refused by the test"));
        agents.refuse = false;
        clock.AdvanceSeconds(60);
        run.desk->Tick(0);
        QCOMPARE(agents.startsFor("a"), 1);
    }

    // The real starter without its program: the same, with the reason it gives.
    void theRealStarterWithoutItsProgram()
    {
        TempWorkDir dir;
        ManualClock clock(kNow);
        const jobfiles::AgentStarter agents(dir.file("no-such-agent"));
        SaveGridFile(trackedauction::kGridFile, {due("a", 300)});
        AuctionModel auctions;
        auctions.setRows(LoadGridFile(trackedauction::kGridFile));
        SnipeDesk desk(auctions, clock, agents);
        QStringList notices;
        desk.notice = [&](const QString &, const QString &text) { notices.append(text); };
        desk.Tick(0);
        QCOMPARE(jobFilesOnDisk(), QStringList());
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices.first().contains("not found"));
        QVERIFY(!agents.IsRunning(0, "BID-a-1.TDL"));
    }

    // The real starter knows its agent by the command line, not by the process id alone: an id
    // reused by another program does not pass for the agent.
    void theRealStarterKnowsItsAgent()
    {
        TempWorkDir dir;
        writeFile("kestrin", "#!/bin/sh\nwhile :; do sleep 1; done\n");
        QFile::setPermissions("kestrin", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                             | QFileDevice::ExeOwner);
        const jobfiles::AgentStarter agents(dir.file("kestrin"));
        const Result<qint64> started = agents.Start("BID-a-1.TDL");
        QVERIFY2(started, qPrintable(started.error()));
        const qint64 pid = started.value();
        QTRY_VERIFY(agents.IsRunning(pid, "BID-a-1.TDL"));
        QVERIFY(agents.IsRunning(0, "BID-a-1.TDL"));
        QVERIFY(!agents.IsRunning(pid, "BID-a-2.TDL"));
        QVERIFY(!agents.IsRunning(QCoreApplication::applicationPid(), "BID-a-1.TDL"));
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QTRY_VERIFY(!agents.IsRunning(pid, "BID-a-1.TDL"));
        QVERIFY(!agents.IsRunning(0, "BID-a-1.TDL"));
    }

    // Left-over job files of agents that are gone are removed at start-up, whatever made them.
    void strayJobFilesAreRemovedAtStartUp()
    {
        TempWorkDir dir;
        ManualClock clock(kNow);
        StandInAgents agents;
        SaveGridFile(trackedauction::kGridFile, {});
        writeFile("BID-x-1.TDL", "--autoBid--\r\nx\r\n1\r\nalice\r\nsecret\r\n5\r\nx");
        writeFile("BID-y-3.TDL", "--autoBid--\r\ny\r\n1\r\nalice\r\nsecret\r\n5\r\ny");
        agents.running.insert("BID-y-3.TDL", 77);
        Run run(clock, agents);
        run.desk->Adopt();
        QCOMPARE(jobFilesOnDisk(), QStringList{"BID-y-3.TDL"});
    }

    // The launch record reads back what it wrote and passes over lines it cannot read.
    void launchRecordLines()
    {
        AgentLaunch real;
        real.jobFile = "BID-1-2.TDL";
        real.pid = 4242;
        real.when = kNow;
        real.auctionId = "1";
        AgentLaunch rehearsal = real;
        rehearsal.jobFile = "BID-1-3.TDL";
        rehearsal.rehearsal = true;
        rehearsal.pid = 0;
        const QByteArray bytes = launchrecord::Compose({real, rehearsal})
                                 + "broken line\r\nBID-1-4.TDL\tx\t1\treal\t1\r\n"
                                   "BID-1-5.TDL\t1\t1\tmaybe\t1\r\n";
        const QList<AgentLaunch> read = launchrecord::Parse(bytes);
        QCOMPARE(read.size(), 2);
        QCOMPARE(read.at(0).jobFile, real.jobFile);
        QCOMPARE(read.at(0).pid, real.pid);
        QCOMPARE(read.at(0).when, real.when);
        QCOMPARE(read.at(0).rehearsal, false);
        QCOMPARE(read.at(1).rehearsal, true);
        QCOMPARE(read.at(1).auctionId, QString("1"));
    }

    // The auctions' model stays a sound item model through everything the desk does to it.
    void theModelStaysSound()
    {
        TempWorkDir dir;
        ManualClock clock(kNow);
        StandInAgents agents;
        SaveGridFile(trackedauction::kGridFile,
                     {due("a", 300), due("b", 3600), due("c", 300, "0.00"), due("d", 30)});
        Run run(clock, agents);
        QAbstractItemModelTester tester(&run.auctions,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        run.desk->Adopt();
        run.desk->Tick(0);
        agentSays(run.auctions, clock, "a", journal::Started, agents.runningFor("a"));
        run.auctions.applyJournal(journal::ParseLines(readFile(journal::kFileName)));
        QCOMPARE(run.changes->ChangeAmount(1, "7"), QStringList());
        run.auctions.setChecked(0, true);
        run.auctions.setChecked(2, true);
        QCOMPARE(run.changes->ZeroChecked(), QStringList());
        agentSays(run.auctions, clock, "a", journal::Cancelled);
        clock.AdvanceSeconds(3600);
        run.desk->Tick(0);
        DeleteUndo undo;
        QCOMPARE(run.changes->Delete(RowsToDelete(run.auctions, DeleteScope::Checked), undo),
                 QStringList());
        QCOMPARE(run.auctions.count(), 2);
        // Both remaining agents are past their bid moments: too late to call them off.
        QCOMPARE(run.changes->Delete(RowsToDelete(run.auctions, DeleteScope::All), undo).size(), 2);
        QCOMPARE(run.auctions.count(), 0);
    }

    // A check at once after a pause of the process or a sleep of the computer.
    void aLateCallAsksForACheck()
    {
        ManualClock clock(kNow);
        StandInAgents agents;
        AuctionModel auctions;
        SnipeDesk desk(auctions, clock, agents);
        QVERIFY(!desk.CameLate());
        clock.AdvanceSeconds(1);
        QVERIFY(!desk.CameLate());
        clock.AdvanceSeconds(5.9);
        QVERIFY(!desk.CameLate());
        clock.AdvanceSeconds(6.5);
        QVERIFY(desk.CameLate());
        clock.AdvanceSeconds(1);
        QVERIFY(!desk.CameLate());
    }
};

QTEST_GUILESS_MAIN(TestSnipeDesk)
#include "tst_snipedesk.moc"
