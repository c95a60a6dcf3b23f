// The scheduler's choice among the tracked auctions, and the bid job of a row.
#include "auctionmodel.h"
#include "datetime.h"
#include "jobfiles.h"
#include "numbertext.h"
#include "scheduler.h"
#include "testsupport.h"
#include "trackedauction.h"

#include <QtTest>

using namespace testsupport;

namespace {

// Fixed "now" that every row's bid moment is offset from and that ChooseNextAuction receives, so
// outcomes never depend on the real clock.
const double kNow = EncodeDateTime(2026, 12, 11, 12, 0, 0);

// A row whose bid moment lies bidInSeconds from now; its end 30 s later.
GridRow auction(const QString &id, const QString &amount, double bidInSeconds,
                const QString &launched = "no", const QString &ends = "1 h 0 m")
{
    // The bid moment is kNow plus bidInSeconds seconds: 300 puts it five minutes ahead of kNow.
    return AuctionRow(id, kNow + bidInSeconds * kOneSecond)
        .amount(amount)
        .launched(launched)
        .ends(ends);
}

}  // namespace

// Needed so addColumn and QFETCH can carry a list of rows as one column.
Q_DECLARE_METATYPE(QList<GridRow>)

class TestScheduler : public QObject {
    Q_OBJECT
private slots:
    void choose_data()
    {
        QTest::addColumn<QList<GridRow>>("rows");
        // An empty name means no row is expected, which choose checks as found being false.
        QTest::addColumn<QString>("chosen");  // empty: none
        QTest::addColumn<bool>("due");
        QTest::addColumn<QStringList>("unreadable");
        QTest::newRow("nothing") << QList<GridRow>{} << "" << false << QStringList{};
        QTest::newRow("earliest bid moment")
            << QList<GridRow>{auction("a", "5", 900), auction("b", "5", 300),
                              auction("c", "5", 600)}
            << "b" << true << QStringList{};
        QTest::newRow("tie keeps the upper row")
            << QList<GridRow>{auction("a", "5", 300), auction("b", "5", 300)} << "a" << true
            << QStringList{};
        QTest::newRow("amount 0 is tracked only")
            << QList<GridRow>{auction("a", "0.00", 300), auction("b", "5", 900)} << "b" << false
            << QStringList{};
        QTest::newRow("negative amount still bids")
            << QList<GridRow>{auction("a", "-1", 300)} << "a" << true << QStringList{};
        QTest::newRow("launched") << QList<GridRow>{auction("a", "5", 300, "yes")} << "" << false
                                  << QStringList{};
        QTest::newRow("\"No\" is not \"no\"")
            << QList<GridRow>{auction("a", "5", 300, "No")} << "" << false << QStringList{};
        QTest::newRow("ended") << QList<GridRow>{auction("a", "5", 300, "no", "ended")} << ""
                               << false << QStringList{};
        // By these two rows the launch moment falls 360 s before the bid moment. At 360 s it
        // equals now and is not yet due; at 359 s it passed a second ago, so a launch is due only
        // strictly after it.
        QTest::newRow("launch moment equal to now is not due")
            << QList<GridRow>{auction("a", "5", 360)} << "a" << false << QStringList{};
        QTest::newRow("launch moment a second ago is due")
            << QList<GridRow>{auction("a", "5", 359)} << "a" << true << QStringList{};
        // The earliest row is still chosen even when it is not due, so later rows wait behind it
        // this tick.
        QTest::newRow("earliest not due holds the tick")
            << QList<GridRow>{auction("a", "5", 400), auction("b", "5", 500)} << "a" << false
            << QStringList{};
        // A comma decimal amount and a bid moment that is no number make rows unreadable; they are
        // skipped and reported by id in grid order.
        const GridRow badAmount = auction("bad", "12,50", 100);
        const GridRow badMoment =
            AuctionRow("worse", kNow + 100 * kOneSecond).amount("5").bidMoment("soon");
        QTest::newRow("unreadable rows are passed over")
            << QList<GridRow>{badAmount, badMoment, auction("good", "5", 300)} << "good" << true
            << QStringList{"bad", "worse"};
    }
    void choose()
    {
        QFETCH(QList<GridRow>, rows);
        QFETCH(QString, chosen);
        QFETCH(bool, due);
        QFETCH(QStringList, unreadable);
        AuctionModel grid;
        grid.setRows(rows);
        const AuctionChoice choice = ChooseNextAuction(grid.rows(), kNow);
        QCOMPARE(choice.found, !chosen.isEmpty());
        // choice.row indexes the model, and a negative row means none, so it compares as an empty
        // id.
        QCOMPARE(choice.row >= 0 ? grid.row(choice.row).auctionId() : QString(), chosen);
        QCOMPARE(choice.launchDue, due);
        QCOMPARE(choice.unreadable, unreadable);
    }

    void bidJobOfARow()
    {
        AuctionModel grid;
        grid.setRows({AuctionRow("123", kNow)
                          .amount("12.50")
                          .description("Desk lamp")
                          .bidMoment("39522.5")});
        // The job takes its moment from this argument, not from the row's own bid moment of
        // 39522.5, as the expected bytes show.
        const jobfiles::BidJob job = BidJobForRow(grid.row(0), "39522.5990162037", "alice", "pw");
        // Fields are a marker, description, moment, user, password, amount and id, joined by CRLF
        // with no trailing break.
        QCOMPARE(
            jobfiles::ComposeBidJob(job),
            QByteArray(
                "--autoBid--\r\nDesk lamp\r\n39522.5990162037\r\nalice\r\npw\r\n12.50\r\n123"));
    }
};

// No application object is created, since these checks need neither widgets nor an event loop.
QTEST_APPLESS_MAIN(TestScheduler)
#include "tst_scheduler.moc"
