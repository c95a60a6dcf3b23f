// The snipes' ledger as tables: launches and journal lines in, each auction's record out; and
// the rule that starts a lost snipe again, over the time left and the restarts made.
#include "datetime.h"
#include "journal.h"
#include "numbertext.h"
#include "snipeledger.h"
#include "testsupport.h"
#include "trackedauction.h"

#include <QtTest>

using namespace testsupport;

namespace {

// Fixed base time for every ledger built here; each step of ledgerAfter adds one second before it
// happens, so the third step lands at kStart plus three seconds.
const double kStart = EncodeDateTime(2026, 12, 11, 12, 0, 0);

// Steps, a second apart: "launch <job>", "rehearse <job>", "gone <job>", or a journal line
// "<event> [detail]" of auction 7 (a rehearsal's detail starts "rehearsal:").
SnipeLedger ledgerAfter(const QStringList &steps, double *at = nullptr)
{
    SnipeLedger ledger;
    double now = kStart;
    for (const QString &step : steps) {
        // Time advances before the step is applied, so with four steps the last one, and the value
        // handed back through at, is kStart plus four seconds.
        now += kOneSecond;
        // The first word picks the step and the rest, after the first space, is its argument.
        // "failed rehearsal: no sign-in form" gives "failed" and "rehearsal: no sign-in form"; a
        // step with no space, such as "signed-in", gets an empty rest.
        const QString word = step.section(' ', 0, 0);
        const QString rest = step.section(' ', 1);
        // Both launch forms go to auction "7" with the rest as job file. Only the flag differs,
        // true for "rehearse". Every word other than launch, rehearse and gone becomes a journal
        // entry of auction "7", including "afresh" and "restarted".
        if (word == "launch" || word == "rehearse")
            ledger.Launched(AgentLaunch{rest, 0, word == "rehearse", {}, {}, "7", now});
        else if (word == "gone")
            ledger.Ended(rest);
        else
            ledger.Read(journal::Entry{now, "7", "25", word, rest});
    }
    // at is optional: record() passes none, while startAgain() needs the last step's time to place
    // the auction's end and any later question.
    if (at)
        *at = now;
    return ledger;
}

// Facts come in a fixed order and are joined with ", ", so each expected record in record_data
// must list them in this order. A record with nothing set describes as "".
QString describe(const SnipeRecord &r)
{
    QStringList facts;
    if (r.latest)
        facts << "latest " + r.latest->event;
    if (r.rehearsal)
        facts << "rehearsal " + r.rehearsal->event;
    if (r.realLaunch())
        facts << "real " + r.realLaunch()->jobFile;
    if (r.realAgentWorks())
        facts << "works";
    if (r.signedIn)
        facts << "signed in";
    if (r.bidTaken)
        facts << "taken";
    if (r.agentGone)
        facts << "gone";
    if (r.outcome)
        facts << "outcome " + r.outcome->event;
    if (!r.restarts.isEmpty())
        facts << QString("restarts %1").arg(r.restarts.size());
    return facts.join(", ");
}

}  // namespace

class TestSnipeLedger : public QObject {
    Q_OBJECT
private slots:
    void record_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("record");
        QTest::newRow("nothing") << QStringList{} << "";
        QTest::newRow("a launch") << QStringList{"launch BID-7-1.TDL"} << "real BID-7-1.TDL, works";
        QTest::newRow("signed in")
            << QStringList{"launch BID-7-1.TDL", "started BID-7-1.TDL", "signed-in"}
            << "latest signed-in, real BID-7-1.TDL, works, signed in";
        // The rehearsal's own lines, marked "rehearsal:" in their detail, fill only the rehearsal
        // slot. The latest stays the real agent's "started", and the rehearsal's end does not mark
        // the real agent gone.
        QTest::newRow("a rehearsal beside the real agent")
            << QStringList{"launch BID-7-1.TDL",
                           "started BID-7-1.TDL",
                           "rehearse BID-7-2.TDL",
                           "started rehearsal: BID-7-2.TDL",
                           "failed rehearsal: no sign-in form",
                           "gone BID-7-2.TDL"}
            << "latest started, rehearsal failed, real BID-7-1.TDL, works";
        // A line without the "rehearsal:" detail counts for the real agent even while a rehearsal
        // has been launched after it.
        QTest::newRow("a real agent's line during a rehearsal is the real agent's")
            << QStringList{"launch BID-7-1.TDL", "rehearse BID-7-2.TDL", "signed-in"}
            << "latest signed-in, real BID-7-1.TDL, works, signed in";
        // "works" holds until the bid is taken; taken needs a confirmation followed by an answer
        // with no "confirm-failed" between them, as the next three rows show.
        QTest::newRow("confirmed, no answer: not taken")
            << QStringList{"launch BID-7-1.TDL", "confirmed 5.000"}
            << "latest confirmed, real BID-7-1.TDL, works";
        QTest::newRow("confirmed and answered: taken")
            << QStringList{"launch BID-7-1.TDL", "confirmed 5.000", "answered Bid confirmed"}
            << "latest answered, real BID-7-1.TDL, taken";
        QTest::newRow("an answer after a failed confirmation is no taken bid")
            << QStringList{"launch BID-7-1.TDL", "confirmed 5.000", "confirm-failed 503",
                           "answered Item page"}
            << "latest answered, real BID-7-1.TDL";
        QTest::newRow("confirmed again after a failed one")
            << QStringList{"launch BID-7-1.TDL", "confirmed 5.000", "confirm-failed 503",
                           "confirmed 1.000", "answered Bid confirmed"}
            << "latest answered, real BID-7-1.TDL, taken";
        // After an end with no closing word the real launch is no longer reported and "gone"
        // appears, while the earlier sign-in is kept.
        QTest::newRow("gone without a word")
            << QStringList{"launch BID-7-1.TDL", "signed-in", "gone BID-7-1.TDL"}
            << "latest signed-in, signed in, gone";
        // When the last line was a closing word such as "cancelled", the end adds neither "gone"
        // nor the real launch.
        QTest::newRow("gone after its last word")
            << QStringList{"launch BID-7-1.TDL", "cancelled", "gone BID-7-1.TDL"}
            << "latest cancelled";
        // "afresh new password" clears the whole record, latest line included, so a refused
        // sign-in no longer stands.
        QTest::newRow("a refused sign-in, then a new password")
            << QStringList{"launch BID-7-1.TDL", "sign-in-refused 3 sign-ins not accepted",
                           "gone BID-7-1.TDL", "afresh new password"}
            << "";
        // Unlike a new password, "afresh new amount" keeps the news of an agent that is still
        // running.
        QTest::newRow("a new amount keeps a running agent's news")
            << QStringList{"launch BID-7-1.TDL", "signed-in", "afresh new amount"}
            << "latest signed-in, real BID-7-1.TDL, works, signed in";
        // A won or lost line survives a new start as the outcome and stays the latest. The earlier
        // taken bid is kept too.
        QTest::newRow("an outcome outlives a new start")
            << QStringList{"launch BID-7-1.TDL", "confirmed 1.000", "answered Bid confirmed",
                           "gone BID-7-1.TDL",   "won 12.50",       "afresh new password"}
            << "latest won, taken, outcome won";
        // Restart lines are counted even with no launch at all.
        QTest::newRow("restarts count until a new start")
            << QStringList{"restarted BID-7-2.TDL", "restarted BID-7-3.TDL"}
            << "latest restarted, restarts 2";
        QTest::newRow("restarts before a new start no longer count")
            << QStringList{"restarted BID-7-2.TDL", "afresh new amount", "restarted BID-7-3.TDL"}
            << "latest restarted, restarts 1";
        // A new launch drops the earlier failure and end; the record then shows only the new real
        // agent.
        QTest::newRow("a new launch puts the earlier end aside")
            << QStringList{"launch BID-7-1.TDL", "failed x", "gone BID-7-1.TDL",
                           "launch BID-7-2.TDL"}
            << "real BID-7-2.TDL, works";
    }
    void record()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, record);
        QCOMPARE(describe(ledgerAfter(steps).Of("7")), record);
    }

    // The tracker's own "restarted" entered at once and read back from the journal is one.
    void aRestartReadBackCountsOnce()
    {
        SnipeLedger ledger;
        // The same restart entry is read twice: once as the tracker writes it, once after a trip
        // through the journal's text form.
        const journal::Entry restart{kStart, "7", "25", journal::Restarted, "BID-7-2.TDL"};
        ledger.Read(restart);
        // Formatting one entry and parsing it back must give exactly one entry, checked next,
        // before it is read again.
        const QList<journal::Entry> back = journal::ParseLines(journal::FormatLine(restart));
        QCOMPARE(back.size(), 1);
        ledger.Read(back.first());
        QCOMPARE(ledger.Of("7").restarts.size(), 1);
    }

    // A lost snipe is started again while it can still win: over the time to the end, the
    // restarts made and what its agent said last.
    void startAgain_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<double>("secondsToEnd");  // from the last step
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("verdict");  // "no", "now", or the reason given up
        const QStringList gone{"launch BID-7-1.TDL", "started BID-7-1.TDL", "page-loaded",
                               "gone BID-7-1.TDL"};
        const QString late = "the agent ended without bidding, %1 s before the end: too late to "
                             "start it again";
        // For 85 down to 20 seconds left a lost agent is started at once. From 19 seconds down the
        // verdict gives up with the late reason, so the limit lies between 20 and 19.
        for (const double left : {85.0, 55.0, 25.0, 21.0, 20.0})
            QTest::addRow("gone, %g s to the end", left) << gone << left << "12.00"
                                                         << "now";
        QTest::addRow("gone, 19 s to the end") << gone << 19.0 << "12.00" << late.arg(19);
        QTest::addRow("gone, 10 s to the end") << gone << 10.0 << "12.00" << late.arg(10);
        // An auction already over reports 0 seconds in its reason, not the negative time.
        QTest::addRow("gone, the auction over") << gone << -5.0 << "12.00" << late.arg(0);
        QTest::addRow("still running") << QStringList{"launch BID-7-1.TDL"} << 85.0 << "12.00"
                                       << "no";
        QTest::addRow("never launched") << QStringList{} << 85.0 << "12.00"
                                        << "no";
        // An amount of 0.00 means the auction is only tracked, so nothing is started even though
        // its agent is gone.
        QTest::addRow("tracked only") << gone << 85.0 << "0.00"
                                      << "no";
        QTest::addRow("its bid taken")
            << QStringList{"launch BID-7-1.TDL", "confirmed 1.0", "answered ok", "gone BID-7-1.TDL"}
            << 85.0 << "12.00"
            << "no";
        // A sent bid with no answer is not taken, so the snipe is started again.
        QTest::addRow("its bid sent, no answer")
            << QStringList{"launch BID-7-1.TDL", "confirmed 1.0", "gone BID-7-1.TDL"} << 55.0
            << "12.00"
            << "now";
        QTest::addRow("called off")
            << QStringList{"launch BID-7-1.TDL", "cancelled", "gone BID-7-1.TDL"} << 85.0 << "12.00"
            << "no";
        QTest::addRow("refused") << QStringList{"launch BID-7-1.TDL", "sign-in-refused x",
                                                "gone BID-7-1.TDL"}
                                 << 85.0 << "12.00"
                                 << "no";
        QTest::addRow("refused, then a new password")
            << QStringList{"launch BID-7-1.TDL", "sign-in-refused x", "gone BID-7-1.TDL",
                           "afresh new password"}
            << 85.0 << "12.00"
            << "now";
        // A cancelled snipe that later gets a new amount, here 20.00, is started again.
        QTest::addRow("zeroed, then a new amount")
            << QStringList{"launch BID-7-1.TDL", "cancelled", "gone BID-7-1.TDL",
                           "afresh new amount"}
            << 85.0 << "20.00"
            << "now";
        // Its agent's own failure while the auction runs: a new agent may still win.
        const QStringList failed{"launch BID-7-1.TDL", "started BID-7-1.TDL",
                                 "failed Bid page unavailable", "gone BID-7-1.TDL"};
        QTest::addRow("its agent failed") << failed << 85.0 << "12.00"
                                          << "now";
        // mid(0, 3) drops the end, so the failed agent still runs and nothing starts. At 19
        // seconds a failed agent gets a plain "no" rather than the late reason given for a silent
        // end.
        QTest::addRow("its agent failed, still running") << failed.mid(0, 3) << 85.0 << "12.00"
                                                         << "no";
        QTest::addRow("its agent failed, 19 s to the end") << failed << 19.0 << "12.00"
                                                           << "no";
        // Three restarts followed by another failure: nothing more is started.
        QStringList failedAgain = failed;
        failedAgain << "restarted BID-7-2.TDL"
                    << "restarted BID-7-3.TDL"
                    << "restarted BID-7-4.TDL"
                    << "failed Bid page unavailable";
        QTest::addRow("its agent failed after three restarts") << failedAgain << 85.0 << "12.00"
                                                               << "no";
        // The tracker's own "failed ... 4 times" line ends the retries even with 85 seconds left.
        QTest::addRow("given up by the tracker")
            << (QStringList(gone) << "failed the agent ended without bidding 4 times") << 85.0
            << "12.00"
            << "no";
        QTest::addRow("with an outcome")
            << QStringList{"launch BID-7-1.TDL", "gone BID-7-1.TDL", "lost 30.00 x"} << 85.0
            << "12.00"
            << "no";
        // Rows marked "wait N" ask N seconds after the last restart. startAgain turns them into
        // "now" from 10 seconds on and "no" below, so 9 waits and 10 starts.
        QStringList spaced = gone;
        spaced << "restarted BID-7-2.TDL";
        QTest::addRow("9 s after a restart") << spaced << 85.0 << "12.00"
                                             << "wait 9";
        QTest::addRow("10 s after a restart") << spaced << 85.0 << "12.00"
                                              << "wait 10";
        QStringList most = gone;
        most << "restarted BID-7-2.TDL"
             << "restarted BID-7-3.TDL";
        // Two restarts still allow a third once 10 seconds have passed. After three, the verdict
        // gives up at once with the reason below.
        QTest::addRow("after two restarts") << most << 85.0 << "12.00"
                                            << "wait 10";
        most << "restarted BID-7-4.TDL";
        QTest::addRow("after three restarts") << most << 85.0 << "12.00"
                                              << "the agent ended without bidding 4 times";
    }
    void startAgain()
    {
        QFETCH(QStringList, steps);
        QFETCH(double, secondsToEnd);
        QFETCH(QString, amount);
        QFETCH(QString, verdict);
        double now = 0;
        SnipeLedger ledger = ledgerAfter(steps, &now);
        // "wait N": asked N s after the last step, the end as far away as before.
        int wait = 0;
        // "wait N" is not a verdict of its own: N of 10 or more expects "now", anything less
        // expects "no".
        if (verdict.startsWith("wait ")) {
            wait = verdict.mid(5).toInt();
            verdict = wait >= 10 ? "now" : "no";
        }
        // The question is asked wait seconds after the last step.
        now += wait * kOneSecond;
        // The row's time is placed secondsToEnd minus 30 seconds from now: 85 puts it 55 seconds
        // after now, 19 puts it 11 seconds before, -5 puts it 35 seconds before. launched is "no"
        // only when there were no steps.
        const GridRow row = AuctionRow("7", now + (secondsToEnd - 30) * kOneSecond)
                                .amount(amount)
                                .launched(steps.isEmpty() ? "no" : "yes");
        const StartAgain got = StartAgainVerdict(ledger.Of("7"), TrackedAuction(row), 0, now);
        // Now and GiveUp map to "now" and the reason; any other verdict compares as "no".
        const QString said = got.verdict == StartAgain::Verdict::Now      ? QString("now")
                             : got.verdict == StartAgain::Verdict::GiveUp ? got.reason
                                                                          : QString("no");
        QCOMPARE(said, verdict);
    }

    // Whether a snipe waits for its launch, as the scheduler, the tray and the close ask it.
    void snipeWaits_data()
    {
        // A snipe waits only with a readable, nonzero amount, no launch yet and an end that is not
        // text::Ended. A negative amount still counts as a bid, while "x" does not.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("launched");
        QTest::addColumn<QString>("ends");
        QTest::addColumn<bool>("waits");
        QTest::newRow("waits") << "12.00"
                               << "no"
                               << "1 h 0 m" << true;
        QTest::newRow("launched") << "12.00"
                                  << "yes"
                                  << "1 h 0 m" << false;
        QTest::newRow("tracked only") << "0.00"
                                      << "no"
                                      << "1 h 0 m" << false;
        QTest::newRow("a negative amount still bids") << "-5"
                                                      << "no"
                                                      << "1 h 0 m" << true;
        QTest::newRow("ended") << "12.00"
                               << "no" << text::Ended << false;
        QTest::newRow("amount unreadable") << "x"
                                           << "no"
                                           << "1 h 0 m" << false;
    }
    void snipeWaits()
    {
        QFETCH(QString, amount);
        QFETCH(QString, launched);
        QFETCH(QString, ends);
        QFETCH(bool, waits);
        // Each row shares kStart as its time and differs only in amount, launch and end text.
        const GridRow row = AuctionRow("7", kStart).amount(amount).launched(launched).ends(ends);
        QCOMPARE(SnipeWaits(TrackedAuction(row)), waits);
    }
};

// Runs with a core application only, no GUI, as the ledger needs Qt's event types but no windows.
QTEST_GUILESS_MAIN(TestSnipeLedger)
#include "tst_snipeledger.moc"
