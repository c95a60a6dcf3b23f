// When the item pages are read, on a clock the test sets: the first read, the reads while an
// auction ends within a day, the one before its launch, those after its end, retries, the
// spacing between requests, one request at a time, which read goes first, and the prices
// kept across a restart.
#include "datetime.h"
#include "errors.h"
#include "priceschedule.h"
#include "testsupport.h"

#include <QDir>
#include <QtTest>

using namespace testsupport;

namespace {

// This is the same fixed starting moment the reader tests use, so every schedule time is an offset
// from it.
const double kStart = EncodeDateTime(2026, 12, 12, 12, 0, 0);

double at(double second)
{
    return kStart + second * kOneSecond;
}

// A running page with three bids. timeline passes 1000 plus the second as the price, so every
// answer differs from the last.
ItemPageState runningAt(Cents price)
{
    return {Stage::Running, price, 3, QStringLiteral("a***e"), Reserve::None};
}

const ItemPageState kSold{Stage::Sold, 2350, 7, QStringLiteral("a***e"), Reserve::None};
// This state has no bid count, no bidder and a currency text. It checks the empty field and the
// currency column in the saved file.
const ItemPageState kDollars{Stage::Running, 123450,        kBidsNotShown,
                             QString(),      Reserve::None, QStringLiteral("US $")};

// A read sent: the second it went out and why.
struct Sent {
    int second;
    ReadReason reason;
    bool operator==(const Sent &other) const
    {
        return second == other.second && reason == other.reason;
    }
};

// Writes a timeline as text such as "0 new, 900 regular", so a failed compare prints it whole.
// kNames is indexed by int(reason), so its order must follow ReadReason.
QString shown(const QList<Sent> &sent)
{
    static const char *const kNames[] = {"launch", "outcome", "new", "regular"};
    QStringList parts;
    for (const Sent &s : sent)
        parts.append(
            QStringLiteral("%1 %2").arg(s.second).arg(QLatin1String(kNames[int(s.reason)])));
    return parts.join(QStringLiteral(", "));
}

// Runs the watch second by second, answering every read at once: a failure at the seconds
// listed, the result from resultFrom on (never when negative), the running price otherwise.
QList<Sent> timeline(PriceSchedule &watch, ManualClock &clock, const QString &id, int from, int to,
                     int resultFrom, const QList<int> &failAt = {})
{
    // One step per second of the clock. A read asked for is answered in the same step, so no read
    // is in flight at the next step.
    QList<Sent> sent;
    for (int second = from; second <= to; ++second) {
        clock.now = at(second);
        const std::optional<PriceSchedule::Read> read = watch.Next();
        if (!read)
            continue;
        // QCOMPARE returns from the enclosing function on failure, which only compiles in a void
        // function. The lambda gives it one, and a failure ends only the lambda.
        [&] { QCOMPARE(read->id, id); }();
        sent.append({second, read->reason});
        // A listed failure wins over resultFrom, so a second in failAt fails even after the result
        // would show.
        if (failAt.contains(second))
            watch.Failed(id, QStringLiteral("no answer"));
        else if (resultFrom >= 0 && second >= resultFrom)
            watch.Finished(id, kSold);
        else
            watch.Finished(id, runningAt(1000 + second));
    }
    return sent;
}

}  // namespace

// This lets a QList<Sent> serve as the expected column of the data table.
Q_DECLARE_METATYPE(QList<Sent>)

class TestPriceSchedule : public QObject {
    Q_OBJECT
private slots:
    void schedule_data()
    {
        QTest::addColumn<int>("end");     // seconds from the start
        // Launch 0 means no launch. Any other value, even a negative one, is passed on as
        // at(launch).
        QTest::addColumn<int>("launch");  // 0: no snipe to launch
        QTest::addColumn<int>("until");
        QTest::addColumn<int>("resultFrom");
        QTest::addColumn<QList<int>>("failAt");
        QTest::addColumn<QList<Sent>>("expected");
        const auto L = ReadReason::Launch;
        const auto O = ReadReason::Outcome;
        const auto N = ReadReason::New;
        const auto R = ReadReason::Regular;

        // The end is more than a day away, so after the first read nothing is due within six
        // hours.
        QTest::newRow("ends in two days: read when added, then not for hours")
            << 2 * 86400 << 0 << 6 * 3600 << -1 << QList<int>{} << QList<Sent>{{0, N}};
        // At second 1000 the end comes within a day, so a regular read goes out then and every 900
        // s after it.
        QTest::newRow("comes within a day: read at once, then every 15 minutes")
            << 86400 + 1000 << 0 << 3000 << -1 << QList<int>{}
            << QList<Sent>{{0, N}, {1000, R}, {1900, R}, {2800, R}};
        QTest::newRow("ends within the hour: every 15 minutes")
            << 3600 << 0 << 2800 << -1 << QList<int>{}
            << QList<Sent>{{0, N}, {900, R}, {1800, R}, {2700, R}};
        // The launch read goes at 750, 60 s before the launch at 810. The 15-minute count restarts
        // from it, which puts the next regular read at 1650, past the end of the run.
        QTest::newRow("one read a minute before the launch")
            << 1200 << 810 << 1100 << -1 << QList<int>{} << QList<Sent>{{0, N}, {750, L}};
        // Failed launch reads repeat every 10 s up to 800. Once the launch at 810 has passed, the
        // retry at 830 (30 s after 800) counts as a regular read.
        QTest::newRow("launch read failing: again every 10 s until the launch")
            << 1200 << 810 << 1100 << -1 << QList<int>{750, 760, 770, 780, 790, 800}
            << QList<Sent>{{0, N},   {750, L}, {760, L}, {770, L},
                           {780, L}, {790, L}, {800, L}, {830, R}};
        // The launch at -10 is already past, so no launch read is made. Outcome reads start 5 s
        // after the end at 600 and repeat every 10 s.
        QTest::newRow("a launch already past when added: no launch read")
            << 600 << -10 << 700 << -1 << QList<int>{}
            << QList<Sent>{{0, N},   {605, O}, {615, O}, {625, O}, {635, O}, {645, O},
                           {655, O}, {665, O}, {675, O}, {685, O}, {695, O}};
        // The read at 135 is the first at or after 131, so it returns kSold and decides the
        // auction, and the reads stop.
        QTest::newRow("after the end every 10 s until the result")
            << 100 << 0 << 400 << 131 << QList<int>{}
            << QList<Sent>{{0, N}, {105, O}, {115, O}, {125, O}, {135, O}};
        // Thirteen outcome reads go out, from 105 to 225, and nothing goes out after them.
        QTest::newRow("after the end for two minutes at most")
            << 100 << 0 << 600 << -1 << QList<int>{}
            << QList<Sent>{{0, N},   {105, O}, {115, O}, {125, O}, {135, O}, {145, O}, {155, O},
                           {165, O}, {175, O}, {185, O}, {195, O}, {205, O}, {215, O}, {225, O}};
        // Failed outcome reads keep the 10 s pace rather than the 30 s retry, and the read at 125
        // gets the result.
        QTest::newRow("failed outcome reads are retried in turn")
            << 100 << 0 << 400 << 120 << QList<int>{105, 115}
            << QList<Sent>{{0, N}, {105, O}, {115, O}, {125, O}};
        // The failed first reads at 0 and 30 each retry after 30 s. The read at 60 succeeds, so
        // the regular read is due at 960.
        QTest::newRow("a failed first read is tried again after 30 s")
            << 3600 << 0 << 1000 << -1 << QList<int>{0, 30}
            << QList<Sent>{{0, N}, {30, N}, {60, N}, {960, R}};
        QTest::newRow("a failed regular read is tried again after 30 s")
            << 3600 << 0 << 1000 << -1 << QList<int>{900}
            << QList<Sent>{{0, N}, {900, R}, {930, R}};
        // An auction that had already ended when it was added gets a single outcome read in place
        // of the first read, whether or not it shows a result.
        QTest::newRow("ended before it was added: one read for the result")
            << -3600 << 0 << 300 << 0 << QList<int>{} << QList<Sent>{{0, O}};
        QTest::newRow("ended long before, no result shown: one read only")
            << -3600 << 0 << 300 << -1 << QList<int>{} << QList<Sent>{{0, O}};
    }
    void schedule()
    {
        QFETCH(int, end);
        QFETCH(int, launch);
        QFETCH(int, until);
        QFETCH(int, resultFrom);
        QFETCH(QList<int>, failAt);
        QFETCH(QList<Sent>, expected);
        ManualClock clock(at(0));
        PriceSchedule watch(clock);
        watch.Track("1", at(end), launch ? at(launch) : 0);
        const QList<Sent> sent = timeline(watch, clock, "1", 0, until, resultFrom, failAt);
        QCOMPARE(shown(sent), shown(expected));
        // The auction must be decided only when a read at or after resultFrom was answered with
        // kSold.
        QCOMPARE(watch.Decided("1"),
                 resultFrom >= 0 && !sent.isEmpty() && sent.last().second >= resultFrom);
    }

    void decidedAuctionsAreNotRead()
    {
        ManualClock clock(at(0));
        PriceSchedule watch(clock);
        // The decided auction is never read, not even for its launch at 200. timeline also fails
        // on any read that is not for "open".
        watch.Track("decided", at(600), at(200));
        watch.Track("open", at(600), 0);
        watch.SetDecided("decided");
        QCOMPARE(shown(timeline(watch, clock, "open", 0, 700, 600)),
                 shown({{0, ReadReason::New}, {605, ReadReason::Outcome}}));
        QVERIFY(watch.Decided("open"));
    }

    void outcomeGivenUp()
    {
        ManualClock clock(at(0));
        PriceSchedule watch(clock);
        watch.Track("1", at(100), 0);
        // The reads from 105 to 225 leave the outcome still being tried; by 240 it has been given
        // up, without the auction being decided.
        timeline(watch, clock, "1", 0, 225, -1);
        QVERIFY(!watch.OutcomeGivenUp("1"));
        timeline(watch, clock, "1", 226, 240, -1);
        QVERIFY(watch.OutcomeGivenUp("1"));
        QVERIFY(!watch.Decided("1"));
        // A new end (the auction was extended) starts the reads after it again.
        watch.Track("1", at(400), 0);
        QCOMPARE(shown(timeline(watch, clock, "1", 241, 405, 0)),
                 shown({{405, ReadReason::Outcome}}));
    }

    void unreadablePageChangesNothing()
    {
        ManualClock clock(at(0));
        PriceSchedule watch(clock);
        watch.Track("1", at(3600), 0);
        QVERIFY(watch.Next());
        watch.Finished("1", runningAt(2350));
        clock.now = at(900);
        QVERIFY(watch.Next());
        ItemPageState unclear;
        // A state that carries a problem counts as a failed read. Stage, price and readAt stay as
        // they were after the read at 0, and the failure text wraps the problem.
        unclear.problem = "it gives two different prices, 23.50 and 99.00";
        watch.Finished("1", unclear);
        const KnownPrice *known = watch.Known("1");
        QCOMPARE(int(known->state.stage), int(Stage::Running));
        QCOMPARE(known->state.price, Cents(2350));
        QCOMPARE(known->readAt, at(0));
        QVERIFY(known->lastReadFailed);
        QCOMPARE(known->failure, "the item page was not understood (" + unclear.problem + ")");
        // Asked again at the next turn, like a site that did not answer.
        clock.now = at(929);
        // The retry is due 30 s after the read at 900, so nothing is due at 929 and it goes out at
        // 930.
        QVERIFY(!watch.Next());
        clock.now = at(930);
        QVERIFY(watch.Next());
        watch.Finished("1", runningAt(2400));
        QVERIFY(!watch.Known("1")->lastReadFailed);
        QCOMPARE(watch.Known("1")->state.price, Cents(2400));
    }

    // An ended page without a price and without bids: the price read while it ran was its
    // start price, and stays; any other ended page stands as it is.
    void unsoldWithoutAPriceKeepsTheStartPrice_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<qint64>("pagePrice");
        QTest::addColumn<qint64>("kept");
        QTest::addColumn<QString>("currency");
        QTest::newRow("no bids, no price") << int(Stage::NoBids) << Cents(0) << Cents(500) << "GBP";
        // A no-bids page that gives a price replaces both the price and the currency, which is
        // empty here.
        QTest::newRow("no bids, the start price given")
            << int(Stage::NoBids) << Cents(450) << Cents(450) << "";
        // Only no-bids pages keep the earlier price. A reserve-not-met page with price 0 is kept
        // as it is.
        QTest::newRow("reserve not met, no price")
            << int(Stage::ReserveNotMet) << Cents(0) << Cents(0) << "";
    }
    void unsoldWithoutAPriceKeepsTheStartPrice()
    {
        QFETCH(int, stage);
        QFETCH(qint64, pagePrice);
        QFETCH(qint64, kept);
        QFETCH(QString, currency);
        ManualClock clock(at(0));
        PriceSchedule watch(clock);
        watch.Track("1", at(100), 0);
        QVERIFY(watch.Next());
        // While running, the read stored 5.00 in GBP. That is the price a no-bids page without a
        // price keeps.
        watch.Finished("1", {Stage::Running, 500, 0, QString(), Reserve::None, "GBP"});
        clock.now = at(105);
        QVERIFY(watch.Next());
        // The read at 105 is the outcome read, 5 s after the end at 100.
        watch.Finished("1", {Stage(stage), pagePrice, kBidsNotShown, QString(), Reserve::None});
        QCOMPARE(watch.Known("1")->state.price, kept);
        QCOMPARE(watch.Known("1")->state.currency, currency);
        QVERIFY(watch.Decided("1"));
    }

    // Ten auctions added at once: their first reads two seconds apart, and none while one is
    // in flight, however long it takes.
    void spacingAndOneAtATime_data()
    {
        QTest::addColumn<int>("answerAfterMs");
        QTest::addColumn<QList<int>>("sentAtMs");
        QTest::newRow("answered at once: every 2 s")
            << 0 << QList<int>{0, 2000, 4000, 6000, 8000, 10000, 12000, 14000, 16000, 18000};
        QTest::newRow("answered within the spacing: every 2 s")
            << 1500 << QList<int>{0, 2000, 4000, 6000, 8000, 10000, 12000, 14000, 16000, 18000};
        QTest::newRow("slow answers: the next after each answer")
            << 3500 << QList<int>{0, 3500, 7000, 10500, 14000, 17500, 21000, 24500, 28000, 31500};
    }
    void spacingAndOneAtATime()
    {
        QFETCH(int, answerAfterMs);
        QFETCH(QList<int>, sentAtMs);
        ManualClock clock(at(0));
        PriceSchedule watch(clock);
        for (int i = 0; i < 10; ++i)
            watch.Track(QString::number(i), at(3600 + i), 0);
        QList<int> sent;
        QString inFlight;
        int answerAt = 0;
        // Simulated time moves in 250 ms steps, and an answer due by a step is delivered before
        // Next is asked.
        for (int ms = 0; ms <= 40000; ms += 250) {
            clock.now = at(ms / 1000.0);
            if (!inFlight.isEmpty() && ms >= answerAt) {
                // std::exchange passes the id on and clears inFlight in a single step.
                watch.Finished(std::exchange(inFlight, QString()), runningAt(100));
            }
            const std::optional<PriceSchedule::Read> read = watch.Next();
            if (!read)
                continue;
            QVERIFY2(inFlight.isEmpty(), "a second request while one is in flight");
            QCOMPARE(int(read->reason), int(ReadReason::New));
            sent.append(ms);
            inFlight = read->id;
            answerAt = ms + answerAfterMs;
            // An answer with no delay comes in the same step, so only the 2 s spacing limits the
            // sends.
            if (answerAfterMs == 0)
                watch.Finished(std::exchange(inFlight, QString()), runningAt(100));
        }
        QCOMPARE(sent, sentAtMs);
        QVERIFY(!watch.InFlight());
    }

    // Four reads due at the same moment for four reasons go launch, outcome, new, regular.
    void priorities()
    {
        ManualClock clock(at(0));
        PriceSchedule watch(clock);
        watch.Track("regular", at(3600), 0);
        watch.Track("outcome", at(895), 0);
        watch.Track("launch", at(3000), at(960));
        for (int second : {0, 2, 4}) {
            clock.now = at(second);
            const std::optional<PriceSchedule::Read> read = watch.Next();
            QVERIFY(read);
            QCOMPARE(int(read->reason), int(ReadReason::New));
            watch.Finished(read->id, runningAt(500));
        }
        clock.now = at(904);
        watch.Track("new", at(5000), 0);
        QStringList order;
        for (int second = 904; second <= 911; ++second) {
            clock.now = at(second);
            if (const std::optional<PriceSchedule::Read> read = watch.Next()) {
                order.append(QStringLiteral("%1 %2").arg(second).arg(read->id));
                watch.Finished(read->id, runningAt(600));
            }
        }
        // All four reads are due at 904, and they go 2 s apart in the order launch, outcome, new,
        // regular.
        QCOMPARE(order, (QStringList{"904 launch", "906 outcome", "908 new", "910 regular"}));
        QVERIFY(watch.LaunchReadDone("launch"));
        // A new launch moment (the amount was raised and relaunched) asks for a new launch read.
        watch.Track("launch", at(3000), at(2000));
        QVERIFY(!watch.LaunchReadDone("launch"));
    }

    void saveAndLoad()
    {
        TempWorkDir dir;
        ManualClock clock(at(0));
        {
            PriceSchedule watch(clock);
            watch.Track("running", at(3600), 0);
            watch.Track("sold", at(100), 0);
            watch.Track("never read", at(3600), 0);
            watch.Track("odd\tbidder", at(3600), 0);
            clock.now = at(0);
            watch.Next();
            watch.Finished("running", runningAt(2350));
            clock.now = at(105);
            QCOMPARE(watch.Next()->id, QString("sold"));
            watch.Finished("sold", kSold);
            clock.now = at(110);
            QCOMPARE(watch.Next()->id, QString("never read"));
            watch.Failed("never read", "no answer");
            clock.now = at(112);
            QCOMPARE(watch.Next()->id, QString("odd\tbidder"));
            watch.Finished("odd\tbidder", {Stage::Running, 100, 1, "x\ty", Reserve::None});
            watch.Track("dollars", at(3600), 0);
            clock.now = at(114);
            QCOMPARE(watch.Next()->id, QString("dollars"));
            watch.Finished("dollars", kDollars);
            // Save writes five tracked items as four lines. The first and last lines are checked
            // field by field below.
            watch.Save();
        }
        const QList<QByteArray> lines = SplitLines(readFile(priceschedule::kFileName));
        QCOMPARE(lines.size(), 4);
        // Fields are tab-separated: id, stage, price in units (2350 cents becomes 23.50), bid
        // count, bidder, read moment and currency. An empty currency still leaves a trailing tab.
        QCOMPARE(lines.at(0), QByteArray("running\trunning\t23.50\t3\ta***e\t")
                                  + MomentText(at(0)).toUtf8() + "\t");
        // No bid count given, a currency: an empty field and the currency's text.
        QCOMPARE(lines.at(3), QByteArray("dollars\trunning\t1234.50\t\t\t")
                                  + MomentText(at(114)).toUtf8() + "\tUS $");

        clock.now = at(200);
        PriceSchedule watch(clock);
        // Items tracked before Load or after it both get their saved prices.
        watch.Track("running", at(3600), 0);  // watched before the load and after it
        const Result<> loaded = watch.Load(priceschedule::kFileName);
        watch.Track("sold", at(100), 0);
        watch.Track("never read", at(3600), 0);
        watch.Track("dollars", at(3600), 0);
        // Load's result is checked only once all the items are tracked.
        QVERIFY2(loaded, qPrintable(loaded.error()));
        QCOMPARE(watch.Known("dollars")->state, kDollars);
        QCOMPARE(watch.Known("running")->state, runningAt(2350));
        QCOMPARE(watch.Known("running")->readAt, at(0));
        QCOMPARE(watch.Known("sold")->state.price, kSold.price);
        QCOMPARE(watch.Known("sold")->state.highBidder, kSold.highBidder);
        QVERIFY(watch.Decided("sold"));
        QCOMPARE(int(watch.Known("never read")->state.stage), int(Stage::Unreadable));
        // The one never read goes first; the one read before the restart waits for its turn.
        QCOMPARE(watch.Next()->id, QString("never read"));
        watch.Finished("never read", runningAt(1));
        clock.now = at(899);
        QVERIFY(!watch.Next());
        clock.now = at(900);
        QCOMPARE(watch.Next()->id, QString("running"));

        // An id that begins the file with a byte-order mark keeps it.
        const QString marked = QString(QChar(0xFEFF)) + "7";
        PriceSchedule first(clock);
        first.Track(marked, at(3600), 0);
        QCOMPARE(first.Next()->id, marked);
        first.Finished(marked, kDollars);
        PriceSchedule second(clock);
        QVERIFY(second.LoadBytes(first.SaveBytes()));
        second.Track(marked, at(3600), 0);
        QCOMPARE(second.Known(marked)->state, kDollars);
    }

    void loadPassesOverBadLines()
    {
        ManualClock clock(at(0));
        PriceSchedule watch(clock);
        const QByteArray moment = MomentText(at(-60)).toUtf8();
        // "@" stands for the moment of the read.
        QByteArray text("1\trunning\t23.50\t7\ta***e\t@\r\n"
                        "2\trunning\t23,50\t7\ta***e\t@\r\n"
                        "3\tended\t23.50\t7\ta***e\t@\n"
                        "4\trunning\t23.50\t7\ta***e\tyesterday\n"
                        "\n"
                        "5\trunning\t23.50\t-7\ta***e\t@\n"
                        "6\tunreadable\t0.00\t0\t\t@\n"
                        "just some text\r"
                        "\trunning\t1.00\t1\t\t@\n"
                        "7\tsold\t1.00\t1\tb***b\t@\n"
                        "8\trunning\t1.00\t\t\t@\tGBP\n"
                        "9\trunning\t1.00\t1\t\t@\tGBP\tmore\n");
        const Result<> loaded = watch.LoadBytes(text.replace('@', moment));
        QVERIFY(!loaded);
        // Problems are joined with "; ", one per bad line in file order, and each starts with
        // "line N: ".
        const QStringList problems = loaded.error().split("; ");
        QCOMPARE(problems.size(), 8);
        // The bad lines are 2 (comma price), 3 (ended stage), 4 (bad moment), 6 (negative bids), 7
        // (unreadable stage), 8 (plain text), 9 (empty id) and 12 (extra field).
        const QList<int> badLines = {2, 3, 4, 6, 7, 8, 9, 12};
        for (qsizetype i = 0; i < badLines.size(); ++i)
            QVERIFY2(problems.at(i).startsWith(QStringLiteral("line %1: ").arg(badLines.at(i))),
                     qPrintable(problems.at(i)));
        for (const QString id : {"1", "7", "8"}) {
            watch.Track(id, at(3600), 0);
            QVERIFY2(watch.Known(id)->readAt == at(-60), qPrintable(id));
        }
        // An empty bid field loads as kBidsNotShown.
        QCOMPARE(watch.Known("8")->state.bids, kBidsNotShown);
        QCOMPARE(watch.Known("8")->state.currency, "GBP");
        watch.Track("2", at(3600), 0);
        // A rejected line leaves nothing known, so a newly tracked item starts Unreadable.
        QCOMPARE(int(watch.Known("2")->state.stage), int(Stage::Unreadable));
    }

    void unreadableFileRaises()
    {
        TempWorkDir dir;
        ManualClock clock(at(0));
        PriceSchedule watch(clock);
        // A missing file is no error; it just means nothing was saved yet.
        QVERIFY(watch.Load("missing.txt"));  // nothing read yet is no error
        // A directory with the file's name makes both Load and Save throw FileError instead of
        // returning.
        QVERIFY(QDir().mkdir(priceschedule::kFileName));
        QVERIFY_THROWS_EXCEPTION(FileError,
                                 static_cast<void>(watch.Load(priceschedule::kFileName)));
        QVERIFY_THROWS_EXCEPTION(FileError, watch.Save());
    }
};

// The schedule needs no GUI, so QTEST_GUILESS_MAIN runs the tests on a QCoreApplication.
QTEST_GUILESS_MAIN(TestPriceSchedule)
#include "tst_priceschedule.moc"
