/*
 * Checks the date-text helpers: reading two-digit-year date texts into moments, refusing malformed
 * ones, looking up month numbers, cutting the time text out of page lines and item titles, and the
 * day-count arithmetic behind moments. Each data-driven check pairs a _data table with a slot that
 * fetches its row. Expected QDateTimes pass through ToDateTime so both sides compare as the
 * program's own moment value. The far-moment checks show that extreme finite values give a defined
 * result rather than overflowing.
 */
#include "datetext.h"
#include "datetime.h"
#include "endtimes.h"
#include "errors.h"
#include "itemtitle.h"

#include <QtTest>

#include <limits>

class TestDateText : public QObject {
    Q_OBJECT
private slots:
    void converts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("moment");
        // The same moment comes from the hyphen, blank and trailing-zone forms, so neither the
        // separators between fields nor text after the seconds change the result.
        const QDateTime example(QDate(2008, 3, 16), QTime(14, 23, 45));
        QTest::newRow("hyphen form") << "03-16-08 14:23:45" << example;
        QTest::newRow("blank form") << "03 16 08 14:23:45" << example;
        QTest::newRow("zone word after") << "03-16-08 14:23:45 PDT)" << example;
        // Two-digit years land in 2000 to 2099: 00 gives 2000 and 99 gives 2099, not 1999.
        QTest::newRow("year 00") << "01-01-00 00:00:00"
                                 << QDateTime(QDate(2000, 1, 1), QTime(0, 0));
        QTest::newRow("year 99") << "12-31-99 23:59:59"
                                 << QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59));
        // A month padded with a blank instead of a zero still reads as March.
        QTest::newRow("leading blank in a field") << " 3-16-08 14:23:45" << example;
    }
    void converts()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, moment);
        QCOMPARE(DateTextToDateTime(text), ToDateTime(moment));
    }

    void rejects_data()
    {
        QTest::addColumn<QString>("text");
        // Unlike the blank-padded month above, a day written with one digit is refused.
        QTest::newRow("one-digit day") << "03-6-08 14:23:45";
        // Impossible calendar dates and out-of-range hours, minutes and months raise ConvertError
        // rather than giving an adjusted moment.
        QTest::newRow("February 30") << "02-30-08 10:00:00";
        QTest::newRow("hour 24") << "03-16-08 24:00:00";
        QTest::newRow("minute 60") << "03-16-08 14:60:00";
        QTest::newRow("month 00") << "00-16-08 14:23:45";
        // Empty and cut-short texts also raise ConvertError instead of giving a moment.
        QTest::newRow("empty") << "";
        QTest::newRow("short") << "03-16";
    }
    void rejects()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(ConvertError, DateTextToDateTime(text));
    }

    void monthNames()
    {
        QCOMPARE(MonthNameToNumber("January"), QStringLiteral("01"));
        QCOMPARE(MonthNameToNumber("September"), QStringLiteral("09"));
        QCOMPARE(MonthNameToNumber("December"), QStringLiteral("12"));
        // Only full English names with a capital first letter match; a lowercase or empty name
        // gives "00" instead of throwing.
        QCOMPARE(MonthNameToNumber("march"), QStringLiteral("00"));
        QCOMPARE(MonthNameToNumber(""), QStringLiteral("00"));
    }

    void siteTimeText_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("text");
        // The weekday and zone are dropped, the month name becomes its two-digit number and the
        // comma before the year stays, so "Sunday, March 16, 2008 14:23:45 PDT" gives "03 16, 2008
        // 14:23:45".
        QTest::newRow("official-time page")
            << QStringList{"<html>", "<p><b>Sunday, March 16, 2008 14:23:45 PDT</b></p>", "</html>"}
            << "03 16, 2008 14:23:45";
        QTest::newRow("first matching line wins")
            << QStringList{"<p><b>Wednesday, September 10, 2008 19:51:35 PDT</b></p>",
                           "<p><b>Sunday, March 16, 2008 14:23:45 PDT</b></p>"}
            << "09 10, 2008 19:51:35";
        // With no lines, or none that matches, the result is an empty string, not an exception.
        QTest::newRow("no lines") << QStringList{} << "";
        QTest::newRow("short last line") << QStringList{"<html>", "</html>"} << "";
        // Without a weekday the cut begins at the fifth character, so the four characters before
        // it are skipped whatever they hold.
        QTest::newRow("no day, cut starts at fifth character")
            << QStringList{"1234March 16, 2008 14:23:45 PDT</b></p>"} << "03 16, 2008 14:23:45";
    }
    void siteTimeText()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, text);
        QCOMPARE(ExtractSiteTimeText(lines), text);
    }

    void pageToMoment()
    {
        const QString text =
            ExtractSiteTimeText({"<p><b>Sunday, March 16, 2008 14:23:45 PDT</b></p>"});
        // The page text keeps ", 2008"; replacing ", 20" with a blank turns "03 16, 2008 14:23:45"
        // into "03 16 08 14:23:45", the blank form DateTextToDateTime accepts.
        QCOMPARE(DateTextToDateTime(QString(text).replace(", 20", " ")),
                 ToDateTime(QDateTime(QDate(2008, 3, 16), QTime(14, 23, 45))));
    }

    // The end text of an item page's title goes to the grid file, which cannot carry a line
    // break; its separators are never read, so any character may stand there.
    void itemTitleEndText_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("endText");
        QTest::newRow("hyphens") << "Lamp - eBay (item 7 end time Mar-16-08 14:23:45 PDT)"
                                 << "03-16-08 14:23:45";
        // A carriage return or a Unicode line separator becomes a blank in the end text, the
        // hyphens around it stay, and the moment is still read correctly.
        QTest::newRow("CR after the month")
            << "Lamp - eBay (item 7 end time Mar\r16-08 14:23:45 PDT)"
            << "03 16-08 14:23:45";
        QTest::newRow("line separator after the day")
            << QString("Lamp - eBay (item 7 end time Mar-16\u202808 14:23:45 PDT)")
            << "03-16 08 14:23:45";
    }
    void itemTitleEndText()
    {
        QFETCH(QString, title);
        QFETCH(QString, endText);
        const ItemPageValues values = ExtractItemPageValues(title);
        QCOMPARE(values.endText, endText);
        QCOMPARE(values.endMoment, ToDateTime(QDateTime(QDate(2008, 3, 16), QTime(14, 23, 45))));
    }

    void moments()
    {
        // Moments count days from 1899-12-30, with the time of day as a fraction: 1900-01-01 is 2
        // days later and noon adds 0.5, giving 2.5.
        QCOMPARE(EncodeDateTime(1899, 12, 30, 0, 0, 0), 0.0);
        QCOMPARE(EncodeDateTime(1900, 1, 1, 12, 0, 0), 2.5);
        // Thirty seconds is 30/86400 of a day.
        QCOMPARE(Duration(0, 0, 30), 30.0 / 86400);
        // The milliseconds survive the round trip through the day count.
        const double m = EncodeDateTime(2026, 12, 11, 9, 30, 15, 250);
        QCOMPARE(FromDateTime(m), QDateTime(QDate(2026, 12, 11), QTime(9, 30, 15, 250)));
    }

    // A moment read from the grid file or an offset from the acknowledgement file may be any
    // finite number; far ones still give a defined answer.
    void farMoments()
    {
        const double now = EncodeDateTime(2026, 12, 11, 9, 30, 15);
        // The remaining time is capped for far-off moments: the largest double gives the same
        // answer as 1e12 days ahead, and anything far in the past gives kEndedMinutes.
        QVERIFY(RemainingMinutes(1e12, now) > 0);  // far ahead, not "ended"
        QCOMPARE(RemainingMinutes(std::numeric_limits<double>::max(), now),
                 RemainingMinutes(1e12, now));
        QCOMPARE(RemainingMinutes(-1e12, now), kEndedMinutes);
        QCOMPARE(RemainingMinutes(-std::numeric_limits<double>::max(), now), kEndedMinutes);
        // No date, rather than an integer overflow (seen under the sanitizers).
        QVERIFY(!FromDateTime(1e300).isValid());
        QVERIFY(!FromDateTime(9.2233720368547748e18).isValid());
        QVERIFY(!FromDateTime(-std::numeric_limits<double>::max()).isValid());
    }
};

QTEST_APPLESS_MAIN(TestDateText)
#include "tst_datetext.moc"
