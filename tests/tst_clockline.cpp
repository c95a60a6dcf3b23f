// The main window's clock line: the site's time-zone difference and the clock's own offset
// told apart, for zones on both sides and clocks on both sides.
#include "auctionmodel.h"
#include "clockline.h"
#include "datetime.h"
#include "journal.h"
#include "numbertext.h"
#include "testsupport.h"

#include <QtTest>

using testsupport::AuctionRow;
using testsupport::ManualClock;

class TestClockLine : public QObject {
    Q_OBJECT

private slots:
    void measured_data()
    {
        QTest::addColumn<double>("offsetSeconds");
        QTest::addColumn<QString>("line");

        QTest::newRow("same zone, clock behind")
            << 0.009 << "site clock 0.009 s behind, \u00b1 0.011 s";
        QTest::newRow("same zone, clock ahead")
            << -1.25 << "site clock 1.250 s ahead, \u00b1 0.011 s";
        QTest::newRow("site 8 h behind, clock behind")
            << 28800.009
            << "site time zone 8 h behind yours; site clock 0.009 s behind, \u00b1 0.011 s";
        QTest::newRow("site 8 h behind, clock ahead")
            << 28799.5
            << "site time zone 8 h behind yours; site clock 0.500 s ahead, \u00b1 0.011 s";
        QTest::newRow("site 5 h 30 min ahead, clock behind")
            << -19799.75
            << "site time zone 5 h 30 min ahead of yours; site clock 0.250 s behind, \u00b1 0.011 "
               "s";
        QTest::newRow("site 5 h 30 min ahead, clock ahead")
            << -19802.0
            << "site time zone 5 h 30 min ahead of yours; site clock 2.000 s ahead, \u00b1 0.011 s";
        QTest::newRow("site 45 min ahead")
            << -2700.1
            << "site time zone 45 min ahead of yours; site clock 0.100 s ahead, \u00b1 0.011 s";
        // A clock minutes off still leaves the zone whole.
        QTest::newRow("site 8 h behind, clock 4 min behind")
            << 29040.0
            << "site time zone 8 h behind yours; site clock 240.000 s behind, \u00b1 0.011 s";
        // Halfway between quarter hours nothing tells a zone from a clock: all of it is the
        // clock's.
        QTest::newRow("no quarter hour near")
            << 29250.0 << "site clock 29250.000 s behind, \u00b1 0.011 s";
    }
    void measured()
    {
        QFETCH(double, offsetSeconds);
        QFETCH(QString, line);
        journal::Entry entry;
        entry.event = journal::ClockMeasured;
        entry.detail = QString::number(offsetSeconds, 'f', 3) + " 0.011";
        QCOMPARE(ClockLine(offsetSeconds / 86400.0, &entry), line);
    }

    // Without this run's measurement the line says so, or tells the offset in use without a margin.
    void notMeasured_data()
    {
        QTest::addColumn<double>("offsetSeconds");
        QTest::addColumn<QString>("detail");  // "-" for no journal line at all
        QTest::addColumn<QString>("line");

        QTest::newRow("no line, no offset") << 0.0 << "-"
                                            << "site clock not measured in this run: taken as ours";
        QTest::newRow("an older run's line")
            << 0.0 << "28800.009 0.011"
            << "site clock not measured in this run: taken as ours";
        QTest::newRow("unreadable line") << 0.0 << "fast"
                                         << "site clock not measured in this run: taken as ours";
        QTest::newRow("offset in use, no line")
            << 28800.5 << "-"
            << "site time zone 8 h behind yours; site clock 0.500 s behind";
        QTest::newRow("offset in use, another line") << -3.0 << "7.000 0.010"
                                                     << "site clock 3.000 s ahead";
    }
    void notMeasured()
    {
        QFETCH(double, offsetSeconds);
        QFETCH(QString, detail);
        QFETCH(QString, line);
        journal::Entry entry;
        entry.event = journal::ClockMeasured;
        entry.detail = detail;
        QCOMPARE(ClockLine(offsetSeconds / 86400.0, detail == "-" ? nullptr : &entry), line);
    }

    // The end time shown for an auction is the site's to the second, in our time zone: the
    // clock's own offset, a fraction of a second either way, never moves it.
    void endTime_data()
    {
        QTest::addColumn<double>("offsetSeconds");
        QTest::addColumn<QString>("shown");
        QTest::newRow("clocks agree") << 0.0 << "2026-12-12 15:40:30";
        QTest::newRow("site 0.4 s ahead") << -0.4 << "2026-12-12 15:40:30";
        QTest::newRow("site 20 ms ahead") << -0.02 << "2026-12-12 15:40:30";
        QTest::newRow("site 0.6 s behind") << 0.6 << "2026-12-12 15:40:30";
        QTest::newRow("site clock 37.4 s behind") << 37.4 << "2026-12-12 15:40:30";
        QTest::newRow("site 8 h behind, 0.3 s ahead") << 28799.7 << "2026-12-12 23:40:30";
        QTest::newRow("site 5 h 30 min ahead") << -19800.2 << "2026-12-12 10:10:30";
    }
    void endTime()
    {
        QFETCH(double, offsetSeconds);
        QFETCH(QString, shown);
        const double end = EncodeDateTime(2026, 12, 12, 15, 40, 30);
        QCOMPARE(EndTimeText(end, offsetSeconds / 86400.0), shown);

        // The row's tooltip says the same.
        ManualClock clock(end - 3600 * kOneSecond);
        AuctionModel model;
        model.setRows({AuctionRow("7", end - 30 * kOneSecond).endMoment(FloatToText(end))});
        model.setClock(&clock);
        model.setClockOffset(offsetSeconds / 86400.0);
        const QString tip = model.data(model.index(0, 1), Qt::ToolTipRole).toString();
        QCOMPARE(tip.split('\n').value(1), "ends " + shown);
    }

    void split_data()
    {
        QTest::addColumn<double>("offsetSeconds");
        QTest::addColumn<double>("zone");
        QTest::addColumn<double>("clock");
        QTest::newRow("zero") << 0.0 << 0.0 << 0.0;
        QTest::newRow("+8 h") << 28800.009 << 28800.0 << 0.009;
        QTest::newRow("-5.5 h") << -19800.2 << -19800.0 << -0.2;
        QTest::newRow("8 h and 5 min is the edge") << 29100.0 << 28800.0 << 300.0;
        QTest::newRow("just past the edge") << 29100.5 << 0.0 << 29100.5;
        QTest::newRow("10 min 1 s is 15 min of zone") << 601.0 << 900.0 << -299.0;
        QTest::newRow("+14 h") << 50400.0 << 50400.0 << 0.0;
        QTest::newRow("-26 h, the widest") << -93600.5 << -93600.0 << -0.5;
        // 27 h apart is a clock set to the wrong day, not a zone.
        QTest::newRow("beyond the widest") << 97200.0 << 0.0 << 97200.0;
    }
    void split()
    {
        QFETCH(double, offsetSeconds);
        QFETCH(double, zone);
        QFETCH(double, clock);
        const ClockSplit split = SplitClockOffset(offsetSeconds);
        QCOMPARE(split.zoneSeconds, zone);
        QVERIFY2(qAbs(split.clockSeconds - clock) < 1e-6,
                 qPrintable(QString::number(split.clockSeconds)));
    }
};

QTEST_GUILESS_MAIN(TestClockLine)
#include "tst_clockline.moc"
