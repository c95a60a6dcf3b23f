/*
 * Checks how an auction's end becomes its bid moment, launch moment and "ends" text.
 * ComputeMoments and BidOffsetSeconds are tested on plain values, and RemainingTimeText on spans.
 * AuctionModel's refreshEnds and refreshReadableEnds, and RetimeSnipes, are tested through grids
 * built with the row helper. Moments are day-based date-time numbers that the grid stores as
 * number text, so the tests convert them with FloatToText, TextToFloat and kMs. A ManualClock
 * supplies "now", which keeps every expected text fixed.
 */
#include "auctionmodel.h"
#include "datetime.h"
#include "endtimes.h"
#include "errors.h"
#include "numbertext.h"
#include "testsupport.h"
#include "trackedauction.h"

#include <QtTest>

using namespace trackedauction;

namespace {

using testsupport::ManualClock;

// One millisecond as a fraction of a day, since a day holds 86,400,000 ms. It builds sub-second
// spans and turns differences of moments back into whole milliseconds.
const double kMs = 1.0 / 86400000.0;

// Reads a grid number text back into a date-time and keeps only its time of day, so moments can be
// compared with wall-clock times such as 11:59:32.
QTime localTime(const QString &numberText)
{
    return FromDateTime(TextToFloat(numberText)).time();
}

// Builds a grid row from the given id, ends text and end moment. The other fields are fixed: a
// zero amount, a description naming the id, an end text, not launched, and "0" for the last two
// fields.
GridRow row(const QString &id, const QString &ends, const QString &endsMoment)
{
    return {id,
            {ends, text::ZeroAmount, "item " + id, "09-15-08 12:00:00", text::No, endsMoment, "0",
             "0"}};
}

}  // namespace

// Each slot that has a _data partner runs once for every row the partner adds, and QFETCH reads
// each column by name and type.
class TestEndTimes : public QObject {
    Q_OBJECT
private slots:
    void moments_data()
    {
        QTest::addColumn<double>("clockOffset");
        QTest::addColumn<QString>("bidOffset");
        QTest::addColumn<QTime>("bid");
        QTest::addColumn<QTime>("launch");
        // Worked example: the 12:00:00 end, plus a 2 s clock offset, minus a 30 s bid offset, puts
        // the bid at 11:59:32. The launch comes six minutes earlier, at 11:53:32.
        QTest::newRow("+2 s, bid 30 s")
            << 2 * kOneSecond << "30" << QTime(11, 59, 32) << QTime(11, 53, 32);
        QTest::newRow("no clock offset") << 0.0 << "30" << QTime(11, 59, 30) << QTime(11, 53, 30);
        QTest::newRow("bid offset 0")
            << 2 * kOneSecond << "0" << QTime(12, 0, 2) << QTime(11, 54, 2);
        QTest::newRow("bid offset 59") << 0.0 << "59" << QTime(11, 59, 1) << QTime(11, 53, 1);
        // A clock offset of minus one hour moves both moments an hour back: 12:00:00 − 3600 s − 5
        // s = 10:59:55, and the launch falls at 10:53:55.
        QTest::newRow("local clock behind")
            << -3600 * kOneSecond << "5" << QTime(10, 59, 55) << QTime(10, 53, 55);
    }
    void moments()
    {
        QFETCH(double, clockOffset);
        QFETCH(QString, bidOffset);
        QFETCH(QTime, bid);
        QFETCH(QTime, launch);
        // A noon end keeps every case's bid on the same day, which the date check below relies on.
        const double end = EncodeDateTime(2008, 9, 15, 12, 0, 0);
        const AuctionMoments m = ComputeMoments(end, clockOffset, bidOffset);
        // The end keeps the site's time; only the bid and launch moments are local.
        QCOMPARE(m.endsText, FloatToText(end));
        QCOMPARE(localTime(m.endsText), QTime(12, 0, 0));
        QCOMPARE(localTime(m.bidText), bid);
        QCOMPARE(localTime(m.launchText), launch);
        QCOMPARE(FromDateTime(m.bid).date(), QDate(2008, 9, 15));
        QCOMPARE(m.bidText, FloatToText(m.bid));
        QCOMPARE(m.launchText, FloatToText(m.launch));
        // The launch must sit exactly 360000 ms (six minutes) before the bid. Rounding to whole
        // milliseconds absorbs the floating-point error of day fractions.
        QCOMPARE(qRound64((m.bid - m.launch) / kMs), qint64(360000));
    }

    void bidOffsetRefused_data()
    {
        QTest::addColumn<QString>("text");
        // Each text is refused for a different reason: empty, not digits, a sign, out of range, a
        // fraction, padding spaces, hex, a number far too large, and a digit outside ASCII. The
        // row names quote the text so that the empty and padded cases stay distinguishable.
        for (const char *text : {"", "abc", "-1", "60", "1.5", " 30", "30 ", "+5", "0x1F",
                                 "99999999999", "\xd9\xa3"})  // the last: an Arabic-Indic 3
            QTest::newRow(qPrintable(QStringLiteral("\"%1\"").arg(QString::fromUtf8(text))))
                << QString::fromUtf8(text);
    }
    void bidOffsetRefused()
    {
        QFETCH(QString, text);
        // Only a CorvaneError counts as a refusal, and its message must quote the text verbatim.
        // Reaching QFAIL means the text was accepted.
        try {
            ComputeMoments(40000, 0, text);
            QFAIL("accepted");
        } catch (const CorvaneError &e) {
            QCOMPARE(e.message(),
                     QStringLiteral("The bid offset must be a whole number of seconds from 0 to 59 "
                                    "(Options tab); it is now \"%1\".")
                         .arg(text));
        }
    }

    void bidOffsetAccepted()
    {
        // A leading zero is allowed ("07" gives 7), and both ends of the 0–59 range are accepted.
        const QList<QPair<QString, int>> cases = {{"0", 0}, {"30", 30}, {"59", 59}, {"07", 7}};
        for (const auto &c : cases)
            QCOMPARE(BidOffsetSeconds(c.first), c.second);
    }

    void remainingTime_data()
    {
        QTest::addColumn<double>("span");  // target minus now, in days
        QTest::addColumn<QString>("text");
        // The rows set the rules. A target at least 1 ms past reads "ended", but 0.4 ms past still
        // reads "0 m". Under an hour, the text shows minutes rounded down, so 59.9 s gives "0 m".
        // From an hour on, it shows hours and minutes, with days counted as hours (74 h).
        QTest::newRow("now") << 0.0 << "0 m";
        QTest::newRow("1 ms before") << -kMs << "ended";
        QTest::newRow("under half a ms before") << -0.4 * kMs << "0 m";
        QTest::newRow("a day before") << -1.0 << "ended";
        QTest::newRow("59.9 s") << 59900 * kMs << "0 m";
        QTest::newRow("1 min") << Duration(0, 1, 0) << "1 m";
        QTest::newRow("59 min 59.9 s") << Duration(0, 59, 59) + 900 * kMs << "59 m";
        QTest::newRow("60 min") << Duration(1, 0, 0) << "1 h 0 m";
        QTest::newRow("30 h 5 m") << Duration(30, 5, 0) << "30 h 5 m";
        QTest::newRow("3 days 2 h 7 m 59 s") << Duration(74, 7, 59) << "74 h 7 m";
    }
    void remainingTime()
    {
        QFETCH(double, span);
        QFETCH(QString, text);
        // The 250 ms in "now" keeps every span off whole-second boundaries.
        const double now = EncodeDateTime(2008, 9, 15, 11, 0, 0, 250);
        QCOMPARE(RemainingTimeText(now + span, now), text);
    }

    // Through the grid: the end comes back from its number text and the clock offset is added.
    void calcEnds_data()
    {
        QTest::addColumn<double>("endMinusNow");
        QTest::addColumn<double>("clockOffset");
        QTest::addColumn<QString>("ends");
        QTest::newRow("equal") << 0.0 << 0.0 << "0 m";
        QTest::newRow("1 ms before") << -kMs << 0.0 << "ended";
        QTest::newRow("59 min 59.9 s") << Duration(0, 59, 59) + 900 * kMs << 0.0 << "59 m";
        QTest::newRow("60 min") << Duration(1, 0, 0) << 0.0 << "1 h 0 m";
        QTest::newRow("30 h 5 m") << Duration(30, 5, 0) << 0.0 << "30 h 5 m";
        QTest::newRow("under a minute") << 30 * kOneSecond << 0.0 << "0 m";
        // An end 30 min past, plus a one-hour offset, lies 30 min ahead and gives "30 m". The next
        // row mirrors this case into "ended".
        QTest::newRow("offset brings it back")
            << -Duration(0, 30, 0) << Duration(1, 0, 0) << "30 m";
        QTest::newRow("offset makes it ended")
            << Duration(0, 30, 0) << -Duration(1, 0, 0) << "ended";
    }
    void calcEnds()
    {
        QFETCH(double, endMinusNow);
        QFETCH(double, clockOffset);
        QFETCH(QString, ends);
        const ManualClock clock(EncodeDateTime(2008, 9, 15, 11, 0, 0));
        AuctionModel grid;
        // The row starts as not calculated, so any text in its ends column afterwards was written
        // by refreshEnds.
        grid.setRows({row("1", text::NotCalculated, FloatToText(clock.now + endMinusNow))});
        grid.refreshEnds(clockOffset, clock);
        QCOMPARE(grid.row(0).subItem(col::Ends), ends);
    }

    // A new offset re-times the rows given, from their ends; a row whose end cannot be read, a
    // row not given, and every row under a refused offset keep their moments.
    void retimeSnipes_data()
    {
        QTest::addColumn<QString>("offset");
        QTest::addColumn<double>("clockOffset");
        QTest::addColumn<bool>("refused");
        QTest::newRow("new offset") << "10" << 0.0 << false;
        QTest::newRow("no offset") << "0" << 0.0 << false;
        QTest::newRow("last offset taken") << "59" << 0.0 << false;
        QTest::newRow("clock offset too") << "10" << Duration(0, 0, 3) << false;
        // "60" is one past the range, and "1O" holds a letter O. Both must throw and leave every
        // row as it was.
        QTest::newRow("offset refused") << "60" << 0.0 << true;
        QTest::newRow("offset not a number") << "1O" << 0.0 << true;
    }
    void retimeSnipes()
    {
        QFETCH(QString, offset);
        QFETCH(double, clockOffset);
        QFETCH(bool, refused);
        const double end = EncodeDateTime(2008, 9, 15, 12, 0, 0);
        AuctionModel grid;
        grid.setRows({row("1", "1 h", FloatToText(end)), row("2", "1 h", "not a number"),
                      row("3", "1 h", FloatToText(end))});
        // Snapshot of each row's stored moments, to show which rows the call left alone.
        QList<QStringList> before;
        for (int i = 0; i < grid.count(); ++i)
            before.append(
                {grid.row(i).subItem(col::BidMoment), grid.row(i).subItem(col::LaunchMoment)});
        if (refused)
            QVERIFY_THROWS_EXCEPTION(CorvaneError, RetimeSnipes(grid, {0, 1}, clockOffset, offset));
        else
            RetimeSnipes(grid, {0, 1}, clockOffset, offset);
        // In the refused cases, "0" only keeps this call valid. Its values are never compared,
        // because no row counts as retimed.
        const AuctionMoments expected = ComputeMoments(end, clockOffset, refused ? "0" : offset);
        for (int i = 0; i < grid.count(); ++i) {
            // Only the first row changes. The second row was passed in, but its end is unreadable,
            // and the third row was not passed in.
            const bool retimed = i == 0 && !refused;
            QCOMPARE(grid.row(i).subItem(col::BidMoment),
                     retimed ? expected.bidText : before.at(i).at(0));
            QCOMPARE(grid.row(i).subItem(col::LaunchMoment),
                     retimed ? expected.launchText : before.at(i).at(1));
        }
        if (!refused) {
            double bid = 0;
            QVERIFY(grid.row(0).bidMoment(&bid));
            // With offset "10" and a 3 s clock offset: 12:00:00 + 3 s − 10 s = 11:59:53.
            QCOMPARE(FloatToText(bid),
                     FloatToText(end + clockOffset - Duration(0, 0, offset.toInt())));
        }
    }

    void endedRowsNeverRecomputed()
    {
        ManualClock clock(EncodeDateTime(2008, 9, 15, 11, 0, 0));
        AuctionModel grid;
        // Neither a future end nor an unreadable one is looked at once a row reads "ended".
        grid.setRows({row("1", text::Ended, FloatToText(clock.now + 1)),
                      row("2", text::Ended, "not a number"),
                      row("3", "Ended", FloatToText(clock.now + Duration(2, 0, 0))),
                      row("4", "1 m", FloatToText(clock.now + Duration(0, 1, 0)))});
        // Rows holding text::Ended stay ended, even with a future end or unreadable text. The
        // third row's literal "Ended" is not taken as ended, so its end is recomputed to "2 h 0
        // m".
        grid.refreshEnds(0, clock);
        QCOMPARE(grid.row(0).subItem(col::Ends), text::Ended);
        QCOMPARE(grid.row(1).subItem(col::Ends), text::Ended);
        QCOMPARE(grid.row(2).subItem(col::Ends), QStringLiteral("2 h 0 m"));
        // Once it has ended, a later clock offset that would put the end ahead changes nothing.
        clock.AdvanceSeconds(61);
        // After 61 s, the fourth row's one-minute end lies 1 s behind, so the row becomes ended.
        grid.refreshEnds(0, clock);
        QCOMPARE(grid.row(3).subItem(col::Ends), text::Ended);
        grid.refreshEnds(Duration(1, 0, 0), clock);
        QCOMPARE(grid.row(3).subItem(col::Ends), text::Ended);
    }

    void unreadableRowStopsTheRefresh()
    {
        const ManualClock clock(EncodeDateTime(2008, 9, 15, 11, 0, 0));
        AuctionModel grid;
        grid.setRows({row("1", text::NotCalculated, FloatToText(clock.now + Duration(0, 5, 0))),
                      row("2", text::NotCalculated, "12,5"),
                      row("3", text::NotCalculated, FloatToText(clock.now + Duration(0, 7, 0)))});
        // "12,5" cannot be read, so refreshEnds throws on the second row. The first row has
        // already been updated and the third is never reached, which shows rows are handled in
        // order.
        QVERIFY_THROWS_EXCEPTION(ConvertError, grid.refreshEnds(0, clock));
        QCOMPARE(grid.row(0).subItem(col::Ends), QStringLiteral("5 m"));
        QCOMPARE(grid.row(1).subItem(col::Ends), text::NotCalculated);
        QCOMPARE(grid.row(2).subItem(col::Ends), text::NotCalculated);

        // The scheduler's refresh passes over such a row and names it instead.
        QCOMPARE(grid.refreshReadableEnds(0, clock), QStringList{"2"});
        // Because the unreadable row is skipped, the third row now gets its ends text.
        QCOMPARE(grid.row(2).subItem(col::Ends), QStringLiteral("7 m"));
    }

    // The clock is read afresh for every row.
    void clockReadPerRow()
    {
        ManualClock clock(EncodeDateTime(2008, 9, 15, 11, 0, 0));
        // Each read moves the clock 10 min on, so the reads give 11:00, 11:10 and 11:20. The same
        // end, 25 min ahead, therefore shows as 25, 15 and 5 m.
        clock.step = Duration(0, 10, 0);
        AuctionModel grid;
        const QString end = FloatToText(clock.now + Duration(0, 25, 0));
        grid.setRows({row("1", "", end), row("2", "", end), row("3", "", end)});
        grid.refreshEnds(0, clock);
        QCOMPARE(grid.row(0).subItem(col::Ends), QStringLiteral("25 m"));
        QCOMPARE(grid.row(1).subItem(col::Ends), QStringLiteral("15 m"));
        QCOMPARE(grid.row(2).subItem(col::Ends), QStringLiteral("5 m"));
    }
};

// QTEST_APPLESS_MAIN runs these slots without creating a QApplication.
QTEST_APPLESS_MAIN(TestEndTimes)
#include "tst_endtimes.moc"
