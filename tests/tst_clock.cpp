// The machine's clock as the programs read it: local wall-clock time, in whatever zone the
// machine is (the test runs once in UTC and once in Tokyo, nine hours ahead of it).
#include "clock.h"
#include "datetime.h"

#include <QDateTime>
#include <QtTest>

#include <cmath>

class TestClock : public QObject {
    Q_OBJECT
private slots:
    void localWallClock()
    {
        const SystemClock &clock = SystemClock::instance();
        for (int reading = 0; reading < 3; ++reading) {
            const double now = clock.Now();
            const double local = ToDateTime(QDateTime::currentDateTime());
            QVERIFY2(std::fabs(now - local) * 86400 < 1.0,
                     qPrintable(QString::number((now - local) * 86400)));
            const double utc = 25569.0 + double(QDateTime::currentMSecsSinceEpoch()) / 86400000.0;
            const int zone = QDateTime::currentDateTime().offsetFromUtc();
            QVERIFY(std::fabs((now - utc) * 86400 - zone) < 1.0);
            if (qgetenv("TZ") == "Asia/Tokyo")
                QCOMPARE(zone, 9 * 3600);
            QTest::qSleep(600);  // past the second for which the zone's offset is kept
        }
    }

    // Readings never go backwards within a zone that does not change.
    void readingsMoveOn()
    {
        const SystemClock &clock = SystemClock::instance();
        double last = clock.Now();
        for (int i = 0; i < 10000; ++i) {
            const double now = clock.Now();
            QVERIFY(now >= last);
            last = now;
        }
    }
};

QTEST_APPLESS_MAIN(TestClock)
#include "tst_clock.moc"
