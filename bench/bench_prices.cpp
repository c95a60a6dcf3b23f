// The price reader over 500 tracked auctions against a stand-in item host in this process:
// the time of one schedule turn, the CPU the reader takes while nothing is due, and, with every
// auction waiting for its first read, the requests it sends in a minute, their spacing and the
// CPU then (the stand-in host's share included).
#include "datetime.h"
#include "itempagestub.h"
#include "pricereader.h"
#include "priceschedule.h"
#include "testsupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace testsupport;

namespace {

const int kRows = 500;

// Ends spread over two days, so that some are read every quarter of an hour and some not yet.
double endOf(int row, double now)
{
    return now + (600 + row * 345) * kOneSecond;
}

// The prices of every row as just read: nothing is due for a quarter of an hour.
QByteArray freshPrices(double now)
{
    QList<QByteArray> lines;
    for (int i = 0; i < kRows; ++i)
        lines.append(QStringLiteral("%1\trunning\t23.50\t7\ta***e\t%2")
                         .arg(110000000000LL + i)
                         .arg(MomentText(now))
                         .toUtf8());
    return JoinLines(lines, true);
}

struct Window {
    double cpuPercent;
    double seconds;
};

Window measure(int seconds)
{
    QElapsedTimer wall;
    wall.start();
    const double cpu = processCpuSeconds();
    runEventsFor(qint64(seconds) * 1000, {}, 1000);
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    return {100.0 * (processCpuSeconds() - cpu) / elapsed, elapsed};
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    options.addHelpOption();
    options.addOption({"idle-seconds", "The window in which the idle CPU is measured.", "s", "60"});
    options.addOption({"send-seconds", "The window in which the requests are counted.", "s", "60"});
    options.process(app);
    const int idleSeconds = qMax(1, options.value("idle-seconds").toInt());
    const int sendSeconds = qMax(1, options.value("send-seconds").toInt());
    bool met = true;

    ItemPageStub stub;
    const QByteArray page = ContractItemPage({Stage::Running, 2350, 7, "a***e", Reserve::None});
    for (int i = 0; i < kRows; ++i)
        stub.serve(QString::number(110000000000LL + i), page);
    SiteHosts hosts;
    hosts.item = stub.base();
    std::printf("%d tracked auctions, ends from 10 minutes to 2 days ahead\n", kRows);

    // One turn: the watch looking through every row for the read that is due.
    {
        ManualClock clock(SystemClock::instance().Now());
        PriceSchedule watch(clock);
        watch.LoadBytes(freshPrices(clock.now), nullptr);
        for (int i = 0; i < kRows; ++i)
            watch.Track(QString::number(110000000000LL + i), endOf(i, clock.now), 0);
        const double idleTurn = medianMs(201,
                                         [&] {
                                             for (int i = 0; i < 100; ++i)
                                                 watch.Next();
                                         })
                                / 100.0;
        std::printf("%-44s median %8.1f us   target < 1000 us   %s\n",
                    "schedule turn, 500 rows, nothing due", idleTurn * 1000.0,
                    idleTurn < 1.0 ? "met" : "MISSED");
        met &= idleTurn < 1.0;
        PriceSchedule fresh(clock);
        for (int i = 0; i < kRows; ++i)
            fresh.Track(QString::number(110000000000LL + i), endOf(i, clock.now), 0);
        const double busyTurn = medianMs(
            kRows - 1,
            [&] {
                if (const auto read = fresh.Next())
                    fresh.Finished(read->id, {Stage::Running, 100, 1, "a***e", Reserve::None});
            },
            [&] { clock.AdvanceSeconds(2); });
        std::printf("%-44s median %8.1f us   target < 1000 us   %s\n",
                    "schedule turn, 500 rows, all waiting a read", busyTurn * 1000.0,
                    busyTurn < 1.0 ? "met" : "MISSED");
        met &= busyTurn < 1.0;
    }

    // Idle: every price fresh, the reader turning once a second with nothing to send.
    {
        PriceReader reader(hosts);
        reader.schedule().LoadBytes(freshPrices(SystemClock::instance().Now()), nullptr);
        const double now = SystemClock::instance().Now();
        for (int i = 0; i < kRows; ++i)
            reader.schedule().Track(QString::number(110000000000LL + i), endOf(i, now), 0);
        reader.start();
        const Window idle = measure(idleSeconds);
        const bool ok = idle.cpuPercent < 1.0 && reader.requestsSent() == 0;
        met &= ok;
        std::printf("%-44s %8.3f %% of one core over %.0f s, %d requests   target < 1 %%   %s\n",
                    "CPU while idle, 500 rows", idle.cpuPercent, idle.seconds,
                    reader.requestsSent(), ok ? "met" : "MISSED");
    }

    // Sending: 500 auctions just added, each waiting for its first read.
    {
        PriceReader reader(hosts);
        const double now = SystemClock::instance().Now();
        for (int i = 0; i < kRows; ++i)
            reader.schedule().Track(QString::number(110000000000LL + i), endOf(i, now), 0);
        stub.requests.clear();
        reader.start();
        const Window sending = measure(sendSeconds);
        reader.stop();
        double smallestGap = -1;
        for (qsizetype i = 1; i < stub.requests.size(); ++i) {
            const double gap = stub.requests.at(i).atMs - stub.requests.at(i - 1).atMs;
            smallestGap = smallestGap < 0 ? gap : std::min(smallestGap, gap);
        }
        const double perMinute = 60.0 * double(stub.requests.size()) / sending.seconds;
        // The spacing is measured where the requests arrive, as the site sees it: the way there
        // may be a few milliseconds longer for one request than for the next.
        const bool ok = perMinute <= 30.5 && smallestGap >= 1990 && stub.mostOpenAtOnce == 1;
        met &= ok;
        std::printf("%-44s %8.1f per minute (%lld in %.0f s), smallest gap %.1f ms on arrival, "
                    "at most %d at once   target <= 30, 2000 ms less 10 ms of arrival jitter, 1"
                    "   %s\n",
                    "requests sent, 500 rows waiting", perMinute,
                    static_cast<long long>(stub.requests.size()), sending.seconds, smallestGap,
                    stub.mostOpenAtOnce, ok ? "met" : "MISSED");
        std::printf("%-44s %8.3f %% of one core, the stand-in host's share included\n",
                    "CPU while sending", sending.cpuPercent);
        std::printf("%-44s %8.1f minutes to read all 500 once\n", "one read of every row",
                    kRows * priceschedule::kSpacing / 60.0);
    }
    return met ? 0 : 1;
}
