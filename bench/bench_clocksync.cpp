// The clock offset measured three ways, side by side, against the practice site running a
// known offset with 40 ms latency and 20 ms jitter on every answer:
//  (a) the single probe after the pause: the page fetch with its 2000 ms pause, then the
//      local clock; offset = that local time minus the page's time;
//  (b) the single midpoint probe that came before: the midpoint of the request and the answer
//      minus the page's time plus half a second;
//  (c) the measurement the agent takes (ClockMeasurement): up to 10 aimed probes within 5 s.
// (a) and (b) are read off the same fetch. Each round starts at a random point of the second.
#include "clocksync.h"
#include "datetime.h"
#include "pagefetcher.h"
#include "practicesiteprocess.h"
#include "settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

namespace {

// Offsets and clock readings are in days, so a difference multiplied by this is in milliseconds:
// for example, 0.5/86400 of a day gives 500 ms.
constexpr double kMsPerDay = 86400000.0;

// These are running totals for one method over all rounds: the size of its error, and how long it
// took.
struct Figures {
    double sumAbs = 0;
    double largest = 0;
    double sumMs = 0;
    double largestMs = 0;
    int count = 0;

    // Errors are counted by their size only, so errors of +30 ms and -30 ms each add 30 to the
    // mean and the largest.
    void add(double errorMs, double tookMs)
    {
        sumAbs += std::fabs(errorMs);
        largest = std::max(largest, std::fabs(errorMs));
        sumMs += tookMs;
        largestMs = std::max(largestMs, tookMs);
        ++count;
    }
    // With no rounds counted, both means are 0 rather than a division by zero.
    double meanAbs() const { return count ? sumAbs / count : 0; }
    double meanMs() const { return count ? sumMs / count : 0; }
};

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);

    const double siteAhead = 37.4;
    const int latencyMs = 40;
    const int jitterMs = 20;
    const int rounds = 20;
    // The offset is local minus site, so a site 37.4 s ahead gives -37.4 s, expressed in days.
    const double truth = -siteAhead * kOneSecond;  // local minus site

    testsupport::PracticeSiteProcess site;
    // Any failure to start or measure exits with 2, which keeps it apart from a benchmark FAIL,
    // which exits with 1.
    if (!site.startInLocalZone({QStringLiteral("--offset"), QString::number(siteAhead),
                                QStringLiteral("--latency"), QString::number(latencyMs),
                                QStringLiteral("--jitter"), QString::number(jitterMs)})) {
        std::fprintf(stderr, "bench_clocksync: the practice site did not start\n%s\n",
                     site.stderrOutput().constData());
        return 2;
    }
    SiteHosts hosts;
    hosts.time = site.baseUrl();
    // Methods (a) and (b) fetch this full URL through PageFetcher, while (c) asks the site
    // directly for the path below.
    const QString url = siteaddress::OfficialTime(hosts);
    const QString path = QStringLiteral("/ws/eBayISAPI.dll?EbayTime");

    const SystemClock &systemClock = SystemClock::instance();
    PageFetcher form(systemClock);
    QNetworkAccessManager nam;
    // Without a proxy, requests go straight to the local practice site, so the only delay is the
    // latency and jitter the site adds.
    nam.setProxy(QNetworkProxy::NoProxy);
    // getTimed stamps each probe's sent and received times with this clock, the same clock the
    // measurement reads.
    const std::function<double()> clock = [&] { return systemClock.Now(); };

    Figures afterPause;
    Figures midpoint;
    Figures narrowed;
    double sumMargin = 0;
    double largestMargin = 0;
    int withinMargin = 0;
    int sumProbes = 0;
    int mostProbes = 0;
    double sumRoundTripMs = 0;

    std::printf("site ahead by %.1f s, answers %d ms late plus 0..%d ms; %d rounds\n", siteAhead,
                latencyMs, jitterMs, rounds);
    std::printf("round  phase   (a) error   (b) error   (c) error   margin  probes  (a,b) took  "
                "(c) took\n");
    for (int round = 1; round <= rounds; ++round) {
        // A random wait of 0 to 999 ms before each round varies where in the second the fetch
        // lands, so the figures cover every phase of the page's shown second.
        const int phase = QRandomGenerator::global()->bounded(1000);
        QThread::msleep(ulong(phase));

        // (a) and (b) from one fetch of the product's page fetcher, pause included.
        double errorA = 0;
        double errorB = 0;
        QElapsedTimer took;
        took.start();
        try {
            QEventLoop fetched;
            // FetchPage answers asynchronously, so a local event loop runs until its callback
            // quits it. The page text is read from DocumentMemo afterwards, not from the
            // callback's argument.
            form.FetchPage(url, [&](const QString &) { fetched.quit(); });
            fetched.exec();
            // The local time is read the moment the fetch ends, before the page is parsed, so the
            // parsing time does not count toward (a).
            const double localA = systemClock.Now();
            // The single probe of before: the midpoint of request and answer, against the
            // middle of the second the page shows.
            const double siteB = SiteSecondFromPage(form.DocumentMemo.join(QStringLiteral("\r\n")));
            // For example, if the request is sent at local t and the answer arrives at t+100 ms,
            // the midpoint is t+50 ms. That midpoint is set against the page's second S plus 500
            // ms, the middle of that second.
            const double offsetB = form.lastTiming().Midpoint() - (siteB + 0.5 * kOneSecond);
            // Method (a) takes no half-second correction: it sets the clock reading after the
            // pause against the page's second as shown.
            const double offsetA =
                localA - SiteSecondFromPage(form.DocumentMemo.join(QStringLiteral("\r\n")));
            errorA = (offsetA - truth) * kMsPerDay;
            errorB = (offsetB - truth) * kMsPerDay;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "bench_clocksync: round %d, the single probe failed: %s\n", round,
                         e.what());
            return 2;
        }
        const double tookAB = double(took.elapsed());
        const FetchTiming timing = form.lastTiming();
        // This is the fetcher's own sent-to-received span, which excludes its pause. It is summed
        // to report the shared fetch's average round trip.
        sumRoundTripMs += (timing.received - timing.sent) * kMsPerDay;
        afterPause.add(errorA, tookAB);
        midpoint.add(errorB, tookAB);

        // (c)
        ClockMeasurement measurement(systemClock, [&](ClockMeasurement::FetchDone done) {
            site.getTimed(nam, path, clock,
                          [done](bool ok, const QByteArray &body, double sent, double received) {
                              done(ok, QString::fromUtf8(body), sent, received);
                          });
        });
        ClockEstimate estimate;
        QString failure;
        QEventLoop loop;
        // Either signal quits the loop. A failed run leaves estimate unset, and the check on
        // estimate.valid below then reports the failure reason.
        QObject::connect(&measurement, &ClockMeasurement::finished, &loop,
                         [&](const ClockEstimate &e) {
                             estimate = e;
                             loop.quit();
                         });
        QObject::connect(&measurement, &ClockMeasurement::failed, &loop,
                         [&](const QString &reason) {
                             failure = reason;
                             loop.quit();
                         });
        // Restarting the timer makes tookC cover only (c), not the fetch for (a) and (b).
        took.restart();
        measurement.start();
        loop.exec();
        const double tookC = double(took.elapsed());
        if (!estimate.valid) {
            std::fprintf(stderr, "bench_clocksync: round %d, the measurement failed: %s\n", round,
                         qPrintable(failure));
            return 2;
        }
        const double errorC = (estimate.offset - truth) * kMsPerDay;
        const double marginMs = estimate.margin * kMsPerDay;
        const int probes = int(measurement.probes().size());
        narrowed.add(errorC, tookC);
        sumMargin += marginMs;
        largestMargin = std::max(largestMargin, marginMs);
        // A round counts as within the margin when the error's size is no larger than the margin,
        // so an error of 3.2 ms against a 5 ms margin counts.
        if (std::fabs(errorC) <= marginMs)
            ++withinMargin;
        sumProbes += probes;
        mostProbes = std::max(mostProbes, probes);

        std::printf(
            "%5d  %5d  %+8.0f ms  %+8.0f ms  %+8.1f ms  %5.1f ms  %6d  %7.0f ms  %5.0f ms%s\n",
            round, phase, errorA, errorB, errorC, marginMs, probes, tookAB, tookC,
            estimate.consistent ? "" : "  (inconsistent)");
    }

    std::printf("\nmethod                                       mean |error|  largest |error|  "
                "mean time  longest\n");
    std::printf("(a) single probe after the pause             %8.1f ms     %8.1f ms    %6.0f ms  "
                "%6.0f ms\n",
                afterPause.meanAbs(), afterPause.largest, afterPause.meanMs(),
                afterPause.largestMs);
    std::printf("(b) single midpoint probe + half a second    %8.1f ms     %8.1f ms    %6.0f ms  "
                "%6.0f ms\n",
                midpoint.meanAbs(), midpoint.largest, midpoint.meanMs(), midpoint.largestMs);
    std::printf("(c) narrowed from aimed probes               %8.1f ms     %8.1f ms    %6.0f ms  "
                "%6.0f ms\n",
                narrowed.meanAbs(), narrowed.largest, narrowed.meanMs(), narrowed.largestMs);
    std::printf("(a) and (b) share one fetch; its round trip averaged %.1f ms, the rest of their "
                "time is the "
                "fetcher's pause\n",
                sumRoundTripMs / rounds);
    std::printf(
        "(c) margin: mean %.1f ms, largest %.1f ms; error within the margin in %d of %d rounds\n",
        sumMargin / rounds, largestMargin, withinMargin, rounds);
    // This is the mean time of (c) minus the mean time of (a). A positive figure means the aimed
    // probes took longer than the single fetch with its pause.
    std::printf("(c) probes: mean %.1f, most %d; start-up time beyond (a), the one probe with its "
                "pause: %+.0f ms on average\n",
                double(sumProbes) / rounds, mostProbes, narrowed.meanMs() - afterPause.meanMs());
    // The benchmark passes only if the worst error of (c) stays below 50 ms and every round's
    // error lies within its reported margin. The process exit code follows the result.
    const bool pass = narrowed.largest < 50.0 && withinMargin == rounds;
    std::printf(
        "%s: the largest error of (c) must stay under 50 ms, and every error within its margin\n",
        pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
