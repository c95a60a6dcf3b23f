// The user's files at sizes nobody should have: reading settings out of a file with a 10 MB
// line or 10 MB of binary junk, and loading and saving a grid file of 100,000 rows. Each must
// end in bounded time (and without a crash, which the tests show).
#include "gridfile.h"
#include "inifile.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <cstdio>

using testsupport::medianMs;
using testsupport::reportFigure;

namespace {

const int kRuns = 5;
const int kGridRows = 100000;
const qsizetype kTenMegabytes = 10 * 1024 * 1024;

// A settings file with the user's section after the junk, so that every read goes through it.
void writeSettings(const QString &name, const QByteArray &junk)
{
    testsupport::writeFile(name, junk + "\r\n[main]\r\nebId=alice\r\nofst=30\r\n");
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    testsupport::TempWorkDir dir;
    std::printf("%d runs each\n", kRuns);
    bool met = true;

    const IniFile ini(QStringLiteral("windowscorvane.ini"));
    auto readOptions = [&] {
        // What the main window reads at start-up.
        if (ini.ReadString(QStringLiteral("main"), QStringLiteral("ebId"), QString())
            != QStringLiteral("alice"))
            std::exit(2);
        ini.ReadInteger(QStringLiteral("main"), QStringLiteral("ofst"), 30);
        ini.ReadBool(QStringLiteral("main"), QStringLiteral("shwTip"), true);
    };
    writeSettings(ini.fileName(), QByteArray(kTenMegabytes, 'x'));
    met &= reportFigure("settings: 3 reads past a 10 MB line", medianMs(kRuns, readOptions), 500);
    QByteArray junk(kTenMegabytes, Qt::Uninitialized);
    QRandomGenerator random(1);
    random.fillRange(reinterpret_cast<quint32 *>(junk.data()), junk.size() / 4);
    writeSettings(ini.fileName(), junk);
    met &= reportFigure("settings: 3 reads past 10 MB of binary junk", medianMs(kRuns, readOptions),
                        500);

    QList<GridRow> rows;
    rows.reserve(kGridRows);
    for (int i = 0; i < kGridRows; ++i)
        rows.append(testsupport::AuctionRow(QString::number(110000000000LL + i), 39522.5 + i)
                        .description(QStringLiteral("Item number %1 with a description").arg(i)));
    met &= reportFigure("grid: save 100,000 rows",
                        medianMs(kRuns, [&] { SaveGridFile(QStringLiteral("Grid.grd"), rows); }),
                        1000);
    met &=
        reportFigure("grid: load 100,000 rows",
                     medianMs(kRuns,
                              [&] {
                                  if (LoadGridFile(QStringLiteral("Grid.grd")).size() != kGridRows)
                                      std::exit(2);
                              }),
                     1000);
    return met ? 0 : 1;
}
