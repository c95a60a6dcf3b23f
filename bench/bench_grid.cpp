// The tracked auctions as a plain list under their model: saving and loading a 10,000-row
// grid file, "Calc ends" over 10,000 rows, and a scheduler tick over 10,000 rows with nothing
// due.
#include "auctionmodel.h"
#include "clock.h"
#include "datetime.h"
#include "gridfile.h"
#include "numbertext.h"
#include "scheduler.h"
#include "testsupport.h"
#include "trackedauction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const int kRows = 10000;
const int kRuns = 7;

QList<GridRow> makeRows(double now, double minutesAhead = 0)
{
    QList<GridRow> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        const double end = now + Duration(i % 48, i % 60, i % 60) + minutesAhead / 1440.0;
        const double bid = end - Duration(0, 0, 30);
        rows.append({QString::number(100000000 + i),
                     {text::NotCalculated, QStringLiteral("12.50"),
                      QStringLiteral("Item number %1 with a description of usual length").arg(i),
                      QStringLiteral("09-15-08 17:45:12"), text::No, FloatToText(end),
                      FloatToText(bid), FloatToText(bid - Duration(0, 6, 0))}});
    }
    return rows;
}

// Median of kRuns timed runs; prepare runs untimed before each.
double medianMs(const std::function<void()> &prepare, const std::function<void()> &run,
                int runs = kRuns)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool report(const char *what, double ms, double targetMs)
{
    const bool met = ms < targetMs;
    std::printf("%-40s median %8.2f ms   target < %.0f ms   %s\n", what, ms, targetMs,
                met ? "met" : "MISSED");
    return met;
}

}  // namespace

int main(int argc, char *argv[])
{
    // The core alone: no display, no application object beyond the event-less core one.
    QCoreApplication app(argc, argv);
    testsupport::TempWorkDir dir;
    const SystemClock &clock = SystemClock::instance();
    AuctionModel grid;

    const QList<GridRow> rows = makeRows(clock.Now());
    std::printf("%d rows, %d runs each\n", kRows, kRuns);

    bool met = true;
    grid.setRows(rows);
    met &= report(
        "save grid file",
        medianMs([] {}, [&] { SaveGridFile(trackedauction::kGridFile, grid.gridRows()); }), 10.0);
    met &= report("load grid file",
                  medianMs([&] { grid.clear(); },
                           [&] { grid.setRows(LoadGridFile(trackedauction::kGridFile)); }),
                  10.0);
    if (grid.count() != kRows) {
        std::printf("load gave %d rows\n", grid.count());
        return 2;
    }
    met &= report("Calc ends, every row changing",
                  medianMs(
                      [&] {
                          for (int i = 0; i < kRows; ++i)
                              grid.setSubItem(i, col::Ends, text::NotCalculated);
                      },
                      [&] { grid.refreshEnds(0, clock); }),
                  10.0);

    // A scheduler tick with nothing due: every bid moment lies more than six minutes ahead and
    // "ends" already shows the time left, as on every tick but the first.
    const QList<GridRow> waiting = makeRows(clock.Now(), 60);
    auto tick = [&] {
        QStringList unreadable;
        grid.refreshEnds(0, clock, &unreadable);
        return ChooseNextAuction(grid.rows(), clock.Now());
    };
    grid.setRows(waiting);
    report("first tick after a load (numbers read)", medianMs([] {}, [&] { tick(); }, 1), 10.0);
    met &= report("scheduler tick, nothing due", medianMs([] {}, [&] { tick(); }, 31), 1.0);
    if (tick().launchDue) {
        std::printf("the tick found a row due\n");
        return 2;
    }
    return met ? 0 : 1;
}
