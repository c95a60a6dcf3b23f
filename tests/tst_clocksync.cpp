// The clock offset narrowed from several probes of the official-time page: the intervals the
// probes prove, the aim of the next probe, and whole measurements against a site in this
// process and against the practice site with latency and jitter.
#include "clocksync.h"
#include "datetime.h"
#include "errors.h"
#include "practicesite.h"
#include "practicesiteprocess.h"

#include <QElapsedTimer>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSet>
#include <QTimer>
#include <QtTest>

#include <cmath>

// Registers ClockProbe with Qt's metatype system, so QList<ClockProbe> can be a data column in
// narrowing_data and be read back with QFETCH.
Q_DECLARE_METATYPE(ClockProbe)

namespace {

// Moments, offsets and round trips are all doubles of days here; dividing a millisecond count by
// this turns it into days, so 40 ms is 40 / 86400000 of a day.
constexpr double kMsPerDay = 86400000.0;
// Doubles of days hold a moment to about a microsecond.
constexpr double kToleranceMs = 0.01;

// Table moments are milliseconds from this whole second on the local clock; offsets are
// milliseconds too. Site seconds are whole seconds from the same moment on the site's clock.
const double kBase = EncodeDateTime(2024, 5, 1, 12, 0, 0);

// Turns a table moment into a local moment in days: localAt(150) is kBase plus 150 / 86400000,
// that is 150 ms after the base second.
double localAt(double ms)
{
    return kBase + ms / kMsPerDay;
}

// Builds a readable probe from milliseconds after kBase and a shown whole second: probe(100, 140,
// 37) says the site showed base plus 37 s while the request was out between local 100 and 140 ms.
ClockProbe probe(double sentMs, double receivedMs, int shownSecond)
{
    ClockProbe p;
    p.sent = localAt(sentMs);
    p.received = localAt(receivedMs);
    p.siteTime = kBase + shownSecond * kOneSecond;
    p.ok = true;
    return p;
}

// Keeps an ordinary probe's timing but marks it unread, so narrowing must count it in probesFailed
// without letting its shown second, here 0, move the interval.
ClockProbe failedProbe(double sentMs, double receivedMs)
{
    ClockProbe p = probe(sentMs, receivedMs, 0);
    p.ok = false;
    return p;
}

ClockInterval interval(double lowerMs, double upperMs)
{
    ClockInterval i;
    i.valid = true;
    i.lower = lowerMs / kMsPerDay;
    i.upper = upperMs / kMsPerDay;
    return i;
}

// Renders a site moment as the bold paragraph of the official-time page in the practice site's
// wording, the text SiteSecondFromPage has to read.
QString officialTimeLine(double siteMoment)
{
    return QStringLiteral("<p><b>%1</b></p>")
        .arg(practicesite::officialTimeText(FromDateTime(siteMoment)));
}

// A site inside the test: the page is made when a fetch starts and its answer comes after a
// delay; single probes (counted from 0) can be held back longer, fail, or never answer.
struct FakeSite {
    // Page answers with the time, Failure reports the fetch as failed, Garbage reports success
    // with a page holding no time, and Silence never calls back at all.
    enum Answer { Page, Failure, Garbage, Silence };

    // The page shows sent minus this, so a site 12.3 s ahead is set as -12.3 s in days.
    double offset = 0;  // local minus site, days
    int latencyMs = 40;
    Answer usual = Page;
    // Per probe number, a delay in ms that replaces latencyMs, so one answer can be overtaken by a
    // later probe's.
    QHash<int, int> heldMs;
    QSet<int> failing;
    QList<int> answerOrder;
    // Counts every fetch begun, silent ones included, so a test can bound how many probes were
    // tried.
    int started = 0;
    // Answers scheduled but not yet delivered; tests wait for zero so no delivery is still pending
    // when the test ends.
    int outstanding = 0;

    ClockMeasurement::Fetch fetch()
    {
        return [this](ClockMeasurement::FetchDone done) {
            // Numbers probes 0, 1, 2 in the order their fetches start, the numbering heldMs and
            // failing refer to.
            const int number = started++;
            const double sent = SystemClock::instance().Now();
            const Answer answer = failing.contains(number) ? Failure : usual;
            if (answer == Silence)
                return;
            // The page is made at send time, so its second is the site's second at that moment and
            // lies inside the probe's sent-to-received window, as the interval arithmetic assumes.
            const QString page = answer == Garbage ? QStringLiteral("<p>Service unavailable</p>")
                                                   : officialTimeLine(sent - offset);
            ++outstanding;
            // A precise timer keeps the delay close to the asked milliseconds; the lambda uses
            // this, so the FakeSite has to outlive every pending answer.
            QTimer::singleShot(heldMs.value(number, latencyMs), Qt::PreciseTimer, [=] {
                --outstanding;
                answerOrder.append(number);
                // Received is read at delivery, so the round trip includes the whole delay; only
                // Failure passes ok as false, while Garbage passes true with an unreadable page.
                done(answer != Failure, page, sent, SystemClock::instance().Now());
            });
        };
    }
};

}  // namespace

class TestClockSync : public QObject {
    Q_OBJECT

private slots:
    void narrowing_data();
    void narrowing();
    void nextProbeMoment_data();
    void nextProbeMoment();
    void siteSecondFromPage();

    void measurementTakesLateAndFailedAnswers();
    void measurementWithoutReadableAnswerFails_data();
    void measurementWithoutReadableAnswerFails();
    void answerAfterTheMeasurementIsGone();

    void measurementAgainstPracticeSite();
};

void TestClockSync::narrowing_data()
{
    // The last three columns are the estimate's counts of probes used, probes left out as
    // contradicting the rest, and failed probes.
    QTest::addColumn<QList<ClockProbe>>("probes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("lowerMs");
    QTest::addColumn<double>("upperMs");
    QTest::addColumn<int>("used");
    QTest::addColumn<int>("leftOut");
    QTest::addColumn<int>("failed");

    // The site runs 37.4 s ahead: its second changes at local ...600 ms, and the true offset
    // is -37400 ms. Each probe's interval is (sent - shown - 1 s, received - shown], widened
    // by 1 ms on either side for the clocks' resolution.
    const ClockProbe a = probe(100, 140, 37);        // (-37901, -36859]
    // 200 ms after a and showing the same second: together they give (-37701, -36859], the later
    // send raising the lower bound and a's earlier receipt keeping the upper.
    const ClockProbe b0 = probe(300, 340, 37);       // (-37701, -36659]
    const ClockProbe b = probe(580, 620, 38);        // (-38421, -37379]: saw the change
    const ClockProbe c = probe(1350, 1370, 38);      // (-37651, -36629]
    const ClockProbe d = probe(1590, 1610, 39);      // (-38411, -37389]: saw the next change
    // Its lower bound -35901 lies above the upper bounds of a, b and d, so it overlaps none of
    // them.
    const ClockProbe stale = probe(2100, 2140, 37);  // (-35901, -34859]: two seconds behind

    // A single probe yields its own interval.
    QTest::newRow("one probe") << QList<ClockProbe>{a} << true << -37901.0 << -36859.0 << 1 << 0
                               << 0;
    QTest::newRow("no change seen")
        << QList<ClockProbe>{a, b0} << true << -37701.0 << -36859.0 << 2 << 0 << 0;
    // The intersection of a and b: lower bound -37901 from a, upper bound -37379 from b.
    QTest::newRow("one change") << QList<ClockProbe>{a, b} << true << -37901.0 << -37379.0 << 2 << 0
                                << 0;
    // All four meet in lower -37651 from c and upper -37389 from d, 262 ms wide, so the margin is
    // 131 ms.
    QTest::newRow("two changes") << QList<ClockProbe>{a, b, c, d} << true << -37651.0 << -37389.0
                                 << 4 << 0 << 0;
    QTest::newRow("reordered answers")
        << QList<ClockProbe>{d, c, a, b} << true << -37651.0 << -37389.0 << 4 << 0 << 0;
    QTest::newRow("a failed probe") << QList<ClockProbe>{a, failedProbe(200, 240), b} << true
                                    << -37901.0 << -37379.0 << 2 << 0 << 1;
    // An answer at 650 ms to a request sent at 700 ms is no real round trip, so it counts as
    // failed and a alone is used.
    QTest::newRow("an answer before its request counts as failed")
        << QList<ClockProbe>{a, probe(700, 650, 38)} << true << -37901.0 << -36859.0 << 1 << 0 << 1;
    // a, b and d overlap in (-37901, -37389] while stale meets none of them; the largest agreeing
    // group is kept and stale is left out.
    QTest::newRow("a contradiction: the most probes that agree")
        << QList<ClockProbe>{a, stale, b, d} << true << -37901.0 << -37389.0 << 3 << 1 << 0;
    // Each probe is a group of one; the tie goes to stale, sent at 2100 ms against a's 100 ms,
    // even though it comes first in the list.
    QTest::newRow("a contradiction of two: the newer probe")
        << QList<ClockProbe>{stale, a} << true << -35901.0 << -34859.0 << 1 << 1 << 0;
    // With nothing readable the estimate is invalid but still counts its failures.
    QTest::newRow("no readable probe")
        << QList<ClockProbe>{failedProbe(0, 40), failedProbe(500, 540)} << false << 0.0 << 0.0 << 0
        << 0 << 2;
    QTest::newRow("no probe") << QList<ClockProbe>{} << false << 0.0 << 0.0 << 0 << 0 << 0;
}

// A valid estimate's offset is checked as the interval's midpoint and its margin as the
// half-width, within kToleranceMs; an invalid one only has validity and failure count checked.
void TestClockSync::narrowing()
{
    QFETCH(QList<ClockProbe>, probes);
    QFETCH(bool, valid);
    QFETCH(double, lowerMs);
    QFETCH(double, upperMs);
    QFETCH(int, used);
    QFETCH(int, leftOut);
    QFETCH(int, failed);

    const ClockEstimate e = NarrowClockOffset(probes);
    QCOMPARE(e.valid, valid);
    QCOMPARE(e.probesFailed, failed);
    if (!valid)
        return;
    QVERIFY2(std::fabs(e.interval.lower * kMsPerDay - lowerMs) < kToleranceMs,
             qPrintable(QString::number(e.interval.lower * kMsPerDay, 'f', 3)));
    QVERIFY2(std::fabs(e.interval.upper * kMsPerDay - upperMs) < kToleranceMs,
             qPrintable(QString::number(e.interval.upper * kMsPerDay, 'f', 3)));
    QVERIFY(std::fabs(e.offset * kMsPerDay - (lowerMs + upperMs) / 2) < kToleranceMs);
    QVERIFY(std::fabs(e.margin * kMsPerDay - (upperMs - lowerMs) / 2) < kToleranceMs);
    QCOMPARE(e.probesUsed, used);
    QCOMPARE(e.probesLeftOut, leftOut);
    QCOMPARE(e.consistent, leftOut == 0);
}

void TestClockSync::nextProbeMoment_data()
{
    QTest::addColumn<ClockInterval>("open");
    QTest::addColumn<QList<double>>("roundTripsMs");
    QTest::addColumn<double>("nowMs");
    QTest::addColumn<double>("expectedMs");

    // Middle -37640 ms: the site's second changes at local ...360 ms.
    const ClockInterval narrowed = interval(-37901, -37379);
    // A default ClockInterval is invalid, so there is nothing to aim at and the probe goes at now.
    QTest::newRow("no interval yet: at once")
        << ClockInterval() << QList<double>{} << 123.0 << 123.0;
    // With a 40 ms round trip the aim is 360 - 20 = 340 ms.
    QTest::newRow("half a round trip before the change")
        << narrowed << QList<double>{40} << 150.0 << 340.0;
    QTest::newRow("on the moment itself") << narrowed << QList<double>{40} << 340.0 << 340.0;
    // At 345 ms the aim at 340 has passed, so the next second's, 1340 ms, is chosen.
    QTest::newRow("just missed: the next second")
        << narrowed << QList<double>{40} << 345.0 << 1340.0;
    // The median of 30, 200 and 50 is 50, so 360 - 25 = 335 ms; the 200 ms outlier does not move
    // it.
    QTest::newRow("the median round trip")
        << narrowed << QList<double>{30, 200, 50} << 150.0 << 335.0;
    // Sorted 20, 40, 60, 100, the middle two average 50, giving 335 ms again.
    QTest::newRow("even count: between the middle two")
        << narrowed << QList<double>{100, 40, 20, 60} << 150.0 << 335.0;
    // A site eight hours behind in its zone: the offset carries that too.
    QTest::newRow("zone difference in the offset")
        << interval(8 * 3600000.0 + 400, 8 * 3600000.0 + 600) << QList<double>{100} << 460.0
        << 1450.0;
}

void TestClockSync::nextProbeMoment()
{
    QFETCH(ClockInterval, open);
    QFETCH(QList<double>, roundTripsMs);
    QFETCH(double, nowMs);
    QFETCH(double, expectedMs);

    QList<double> roundTrips;
    for (double ms : roundTripsMs)
        roundTrips.append(ms / kMsPerDay);
    const double send = NextProbeMoment(open, roundTrips, localAt(nowMs));
    QVERIFY2(std::fabs((send - kBase) * kMsPerDay - expectedMs) < kToleranceMs,
             qPrintable(QString::number((send - kBase) * kMsPerDay, 'f', 3)));
}

// The zone abbreviation on the page does not shift the result, and a page without a time throws
// ConvertError.
void TestClockSync::siteSecondFromPage()
{
    // The whole second as shown: no half second added.
    const QString page = QStringLiteral(
        "<h1>Official time</h1>\r\n<p><b>Sunday, March 16, 2008 14:23:45 PDT</b></p>\r\n");
    QCOMPARE(SiteSecondFromPage(page), EncodeDateTime(2008, 3, 16, 14, 23, 45));
    QVERIFY_THROWS_EXCEPTION(ConvertError,
                             SiteSecondFromPage(QStringLiteral("<p>Service unavailable</p>")));
}

// Probe 1 is held 1500 ms so probe 2 answers first, and probe 3 fails; the estimate must still be
// consistent, count one failure and hold -12.3 s within its margin.
void TestClockSync::measurementTakesLateAndFailedAnswers()
{
    FakeSite site;
    site.offset = -12.3 * kOneSecond;
    site.heldMs.insert(1, 1500);  // overtaken by the probe after it
    site.failing.insert(3);
    ClockMeasurement measurement(SystemClock::instance(), site.fetch());
    QSignalSpy finished(&measurement, &ClockMeasurement::finished);
    QSignalSpy failed(&measurement, &ClockMeasurement::failed);
    measurement.start();

    QVERIFY(finished.wait(ClockMeasurement::kBudgetMs + 1000));
    // Waits for the held answers to land after finished, then checks finished was emitted only
    // once.
    QTRY_COMPARE(site.outstanding, 0);  // answers after the end change nothing
    QCOMPARE(finished.count(), 1);
    QCOMPARE(failed.count(), 0);

    const ClockEstimate e = finished.first().first().value<ClockEstimate>();
    const QList<ClockProbe> probes = measurement.probes();
    QVERIFY(probes.size() <= ClockMeasurement::kMaxProbes);
    // Shows the overtaking really happened, so a late answer is exercised.
    QVERIFY(site.answerOrder.indexOf(2) < site.answerOrder.indexOf(1));
    // Probe 1's late answer is read rather than dropped.
    QVERIFY(probes[1].ok);
    QCOMPARE(e.probesFailed, 1);
    QVERIFY(e.consistent);
    QVERIFY2(std::fabs(e.offset - site.offset) <= e.margin,
             qPrintable(QStringLiteral("offset %1 s, margin %2 s")
                            .arg(e.offset * 86400, 0, 'f', 4)
                            .arg(e.margin * 86400, 0, 'f', 4)));
}

void TestClockSync::measurementWithoutReadableAnswerFails_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("every fetch fails") << int(FakeSite::Failure);
    QTest::newRow("no time on the page") << int(FakeSite::Garbage);
    QTest::newRow("no answer at all") << int(FakeSite::Silence);
}

void TestClockSync::measurementWithoutReadableAnswerFails()
{
    QFETCH(int, answer);
    FakeSite site;
    // A 5 ms latency lets many probes come and go within the budget.
    site.latencyMs = 5;
    site.usual = FakeSite::Answer(answer);
    ClockMeasurement measurement(SystemClock::instance(), site.fetch());
    QSignalSpy finished(&measurement, &ClockMeasurement::finished);
    QSignalSpy failed(&measurement, &ClockMeasurement::failed);
    measurement.start();

    QVERIFY(failed.wait(ClockMeasurement::kBudgetMs + 1000));
    QTRY_COMPARE(site.outstanding, 0);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(finished.count(), 0);
    // The failure signal carries a message.
    QVERIFY(!failed.first().first().toString().isEmpty());
    QVERIFY(site.started >= 2);  // a lost or failed probe does not end the measurement
    // Lost and failed probes still count against kMaxProbes.
    QVERIFY(site.started <= ClockMeasurement::kMaxProbes);
    QVERIFY(!measurement.isRunning());
}

// The fetch only stores each callback; the measurement is deleted while a probe is out, then the
// stored callback is called with a readable page, and reaching the end of the test is the check.
void TestClockSync::answerAfterTheMeasurementIsGone()
{
    QList<ClockMeasurement::FetchDone> waiting;
    auto *measurement =
        new ClockMeasurement(SystemClock::instance(), [&waiting](ClockMeasurement::FetchDone done) {
            waiting.append(done);
        });
    measurement->start();
    // Spins the event loop until start has asked for at least one fetch.
    QTRY_VERIFY(!waiting.isEmpty());
    delete measurement;
    waiting.first()(true, officialTimeLine(SystemClock::instance().Now()),
                    SystemClock::instance().Now(), SystemClock::instance().Now());
}

// Runs the practice site as its own process in the local zone, 37.4 s ahead with 40 ms latency and
// 20 ms jitter, and measures it over real network requests.
void TestClockSync::measurementAgainstPracticeSite()
{
    const double siteAhead = 37.4;
    testsupport::PracticeSiteProcess site;
    QVERIFY2(site.startInLocalZone({QStringLiteral("--offset"), QString::number(siteAhead),
                                    QStringLiteral("--latency"), QStringLiteral("40"),
                                    QStringLiteral("--jitter"), QStringLiteral("20")}),
             site.stderrOutput().constData());
    QNetworkAccessManager nam;
    // No proxy, so requests go straight to the local practice site.
    nam.setProxy(QNetworkProxy::NoProxy);
    // getTimed stamps sent and received with this clock, the same one the measurement reads.
    const std::function<double()> clock = [] { return SystemClock::instance().Now(); };
    ClockMeasurement measurement(SystemClock::instance(), [&](ClockMeasurement::FetchDone done) {
        site.getTimed(nam, QStringLiteral("/ws/eBayISAPI.dll?EbayTime"), clock,
                      [done](bool ok, const QByteArray &body, double sent, double received) {
                          done(ok, QString::fromUtf8(body), sent, received);
                      });
    });
    QSignalSpy finished(&measurement, &ClockMeasurement::finished);
    QSignalSpy failed(&measurement, &ClockMeasurement::failed);
    QElapsedTimer took;
    took.start();
    measurement.start();

    QVERIFY(finished.wait(ClockMeasurement::kBudgetMs + 2000));
    const qint64 tookMs = took.elapsed();
    QCOMPARE(failed.count(), 0);
    const ClockEstimate e = finished.first().first().value<ClockEstimate>();
    // Offsets are local minus site, so a site 37.4 s ahead is -37.4 s.
    const double truth = -siteAhead * kOneSecond;
    const double errorMs = (e.offset - truth) * kMsPerDay;
    qInfo("offset error %+.1f ms, margin %.1f ms, %d probes (%d failed), %lld ms", errorMs,
          e.margin * kMsPerDay, int(measurement.probes().size()), e.probesFailed, tookMs);
    QVERIFY(e.consistent);
    // The true offset must lie within the reported margin despite the jitter.
    QVERIFY(std::fabs(errorMs) <= e.margin * kMsPerDay);
    QVERIFY(measurement.probes().size() <= ClockMeasurement::kMaxProbes);
    // The budget's own timer ends it; the rest allows for a timer firing late on a busy machine.
    QVERIFY2(tookMs <= ClockMeasurement::kBudgetMs + 250, qPrintable(QString::number(tookMs)));
}

QTEST_GUILESS_MAIN(TestClockSync)
#include "tst_clocksync.moc"
