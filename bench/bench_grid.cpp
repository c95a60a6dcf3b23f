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
#include <cstdio>

using testsupport::medianMs;
using testsupport::reportFigure;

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
    met &= reportFigure(
        "save grid file",
        medianMs(kRuns, [&] { SaveGridFile(trackedauction::kGridFile, grid.gridRows()); }), 10.0);
    met &= reportFigure("load grid file",
                        medianMs(
                            kRuns, [&] { grid.setRows(LoadGridFile(trackedauction::kGridFile)); },
                            [&] { grid.clear(); }),
                        10.0);
    if (grid.count() != kRows) {
        std::printf("load gave %d rows\n", grid.count());
        return 2;
    }
    met &= reportFigure("Calc ends, every row changing",
                        medianMs(
                            kRuns, [&] { grid.refreshEnds(0, clock); },
                            [&] {
                                for (int i = 0; i < kRows; ++i)
                                    grid.setSubItem(i, col::Ends, text::NotCalculated);
                            }),
                        10.0);

    // A scheduler tick with nothing due: every bid moment lies more than six minutes ahead and
    // "ends" already shows the time left, as on every tick but the first.
    const QList<GridRow> waiting = makeRows(clock.Now(), 60);
    auto tick = [&] {
        grid.refreshReadableEnds(0, clock);
        return ChooseNextAuction(grid.rows(), clock.Now());
    };
    grid.setRows(waiting);
    reportFigure("first tick after a load (numbers read)", medianMs(1, [&] { tick(); }), 10.0);
    met &= reportFigure("scheduler tick, nothing due", medianMs(31, [&] { tick(); }), 1.0);
    if (tick().launchDue) {
        std::printf("the tick found a row due\n");
        return 2;
    }
    return met ? 0 : 1;
}
