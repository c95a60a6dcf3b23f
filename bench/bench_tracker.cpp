// The whole tracker window over 500 tracked auctions, in a working folder of its own: the time
// of one scheduler check (the minute's tick, prices and groups included) and the CPU the
// tracker takes while nothing is due, its price reads fresh and its once-a-second work running.
//   bench_tracker [--idle-seconds N]   (60 by default)
#include "auctionmodel.h"
#include "browserdouble.h"
#include "datetime.h"
#include "gridfile.h"
#include "guisupport.h"
#include "itemdesk.h"
#include "mainwindow.h"
#include "mainwindowprobe.h"
#include "settings.h"
#include "testsupport.h"
#include "textfile.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace testsupport;

namespace {

const int kRows = 500;

QString idOf(int row)
{
    return QString::number(120000000000LL + row);
}

}  // namespace

int main(int argc, char *argv[])
{
    // A benchmark run by hand needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({"idle-seconds", "How long the idle CPU is measured.", "seconds", "60"});
    parser.process(app);
    const int idleSeconds = std::max(1, parser.value("idle-seconds").toInt());

    TempWorkDir dir;
    // Ends from 10 minutes to two days ahead, half of them with a snipe; every price just read,
    // so that no read is due for a quarter of an hour; the item host closed.
    const double now = SystemClock::instance().Now();
    QList<GridRow> rows;
    QList<QByteArray> prices;
    for (int i = 0; i < kRows; ++i) {
        const double bid = now + (600 + i * 345) * kOneSecond;
        rows.append(AuctionRow(idOf(i), bid).amount(i % 2 ? "25.00" : "0.00"));
        prices.append(QStringLiteral("%1\trunning\t23.50\t7\ta***e\t%2")
                          .arg(idOf(i), MomentText(now))
                          .toUtf8());
    }
    SaveGridFile(trackedauction::kGridFile, rows);
    WriteWholeFile(priceschedule::kFileName, JoinLines(prices, true));
    WriteWholeFile(settings::kFileName,
                   "[main]\r\nshwTip=0\r\n[site]\r\nitem=http://127.0.0.1:9\r\n");

    UtilityForm form;
    TestEnvironment env;
    BrowserDouble bro;
    TfrmMn main(&bro, env.withSystemClock());
    main.show();
    runEventsFor(2000);
    std::printf("%d tracked auctions, %d of them with a snipe, ends 10 minutes to 2 days ahead\n",
                MainWindowProbe(main).Auctions->count(), kRows / 2);

    bool met = true;
    {
        QList<double> us;
        for (int run = 0; run < 21; ++run) {
            QElapsedTimer t;
            t.start();
            main.tmrTimer();
            us.append(double(t.nsecsElapsed()) / 1000.0);
        }
        std::sort(us.begin(), us.end());
        const bool ok = us.at(us.size() / 2) < 50000;
        met &= ok;
        std::printf("%-44s median %8.1f us   max %8.1f us   target < 50 ms   %s\n",
                    "scheduler check, 500 rows", us.at(us.size() / 2), us.last(),
                    ok ? "met" : "MISSED");
    }
    {
        QElapsedTimer wall;
        wall.start();
        const double cpu = processCpuSeconds();
        runEventsFor(qint64(idleSeconds) * 1000, {}, 1000);
        const double percent =
            100.0 * (processCpuSeconds() - cpu) / (double(wall.nsecsElapsed()) / 1e9);
        const bool ok = percent < 1.0;
        met &= ok;
        std::printf("%-44s %8.3f %% of one core over %d s   target < 1 %%   %s\n",
                    "tracker CPU while idle, 500 rows", percent, idleSeconds,
                    ok ? "met" : "MISSED");
    }
    main.close();
    return met ? 0 : 1;
}
