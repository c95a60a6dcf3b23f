// How auctions end for the user, with the real tracker code, the real agent and the practice
// site: a snipe outbid by a rival's higher maximum is lost, one above the rival's is won, and
// in a group the first auction won calls the later ones off before any of their bids.
#include "auctionmodel.h"
#include "auctionwatch.h"
#include "datetime.h"
#include "guisupport.h"
#include "journal.h"
#include "mainwindow.h"
#include "practicesiteprocess.h"
#include "settings.h"
#include "testsupport.h"
#include "trackedauction.h"

#include <QtTest>

using namespace testsupport;

namespace {

QList<journal::Entry> linesOf(const QString &auctionId)
{
    QList<journal::Entry> lines;
    for (const journal::Entry &e : journal::ParseLines(readFile(journal::kFileName))) {
        if (e.auctionId == auctionId)
            lines.append(e);
    }
    return lines;
}

QStringList eventsOf(const QString &auctionId)
{
    QStringList events;
    for (const journal::Entry &e : linesOf(auctionId)) {
        if (e.event != journal::Afresh)  // the tracker's own record of a new amount
            events.append(e.event);
    }
    return events;
}

// The detail of the auction's first line with the event; empty when there is none.
QString detailOf(const QString &auctionId, const QString &event)
{
    for (const journal::Entry &e : linesOf(auctionId)) {
        if (e.event == event)
            return e.detail;
    }
    return QString();
}

QStringList bidItems(const PracticeSiteProcess &site)
{
    QStringList items;
    for (const SiteRecord &r : site.records()) {
        if (r.kind == "bid")
            items.append(r.item);
    }
    return items;
}

AuctionTerms rivalUpTo(const QString &maximum)
{
    AuctionTerms terms;
    terms.rivals.append({maximum, 5});  // after the snipe, 30 s before the end
    return terms;
}

}  // namespace

class TestE2ePrices : public QObject {
    Q_OBJECT
private slots:
    // Two snipes of 25.00: a rival at 40.00 outbids one after its bid, a rival at 10.00 does
    // not outbid the other. The tracker reads the results from the item pages by itself.
    void lostToAHigherMaximumAndWonAboveALowerOne()
    {
        UtilityForm form;
        TestEnvironment env;
        SiteFolder folder;
        QVERIFY(folder.start());
        PracticeSiteProcess &site = folder.site;
        const int bidOffset = 30;
        const double bidIn = 40;
        const QString lost =
            site.createAuction("Fountain pen", bidOffset + bidIn, rivalUpTo("40.00"));
        const QString won =
            site.createAuction("Pocket watch", bidOffset + bidIn, rivalUpTo("10.00"));
        QVERIFY(!lost.isEmpty() && !won.isEmpty());
        const double bid = SystemClock::instance().Now() + bidIn * kOneSecond;

        TfrmMn main(nullptr, env.withSystemClock());
        main.edtEbId->setText("alice");
        main.edtEbPswrd->setText("pw");
        main.Auctions->setRows({AuctionRow(lost, bid).amount("25.00").description("Fountain pen"),
                                AuctionRow(won, bid).amount("25.00").description("Pocket watch")});
        main.StartAuctionWatch({});
        main.tmrTimer();
        // The price column fills from the first reads, long before the end.
        QTRY_VERIFY_WITH_TIMEOUT(!main.Watch->PriceText(won).isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT((main.ReadJournal(), eventsOf(lost).contains(journal::Lost)
                                                          && eventsOf(won).contains(journal::Won)),
                                 int(bidIn + bidOffset) * 1000 + 60000);
        QCOMPARE(bidItems(site).count(lost), 1);
        QCOMPARE(bidItems(site).count(won), 1);
        QVERIFY2(detailOf(lost, journal::Lost).contains(" r***"),
                 qPrintable(detailOf(lost, journal::Lost)));
        QCOMPARE(main.Auctions->statusText(1), "won at " + detailOf(won, journal::Won));
        QVERIFY2(main.Auctions->statusText(0).startsWith("lost: went for ")
                     && main.Auctions->statusText(0).endsWith(", your maximum 25.00"),
                 qPrintable(main.Auctions->statusText(0)));
        QCOMPARE(main.Watch->ShadeOf(won), AuctionWatch::Shade::Won);
        QCOMPARE(main.Watch->ShadeOf(lost), AuctionWatch::Shade::Lost);
        // The desktop is told of both.
        const QString shown = env.notifications.shown.join('\n');
        QVERIFY2(shown.contains("Pocket watch: won at ") && shown.contains("Fountain pen: lost: "),
                 qPrintable(shown));
        // Decided: the price column keeps the final price.
        QCOMPARE(main.Watch->PriceText(won).left(detailOf(won, journal::Won).size()),
                 detailOf(won, journal::Won));
        QTRY_COMPARE_WITH_TIMEOUT(processesIn(folder.dir.path(), "kestrin").size(), 0, 60000);
    }

    // Three auctions of one group ending 4 minutes apart: the later two wait for the first,
    // which is won; they are then called off, and no bid of theirs ever reaches the site.
    void groupWonCallsTheOthersOff()
    {
        UtilityForm form;
        TestEnvironment env;
        SiteFolder folder;
        QVERIFY(folder.start());
        PracticeSiteProcess &site = folder.site;
        const int bidOffset = 30;
        const double bidIn = 40;
        const double gap = 240;
        const QStringList titles = {"Desk lamp", "Floor lamp", "Table lamp"};
        QStringList items;
        QList<GridRow> rows;
        const double now = SystemClock::instance().Now();
        for (int i = 0; i < 3; ++i) {
            items.append(site.createAuction(titles[i], bidOffset + bidIn + i * gap));
            rows.append(AuctionRow(items[i], now + (bidIn + i * gap) * kOneSecond)
                            .amount("25.00")
                            .description(titles[i]));
        }
        QVERIFY(!items.contains(QString()));

        TfrmMn main(nullptr, env.withSystemClock());
        main.edtEbId->setText("alice");
        main.edtEbPswrd->setText("pw");
        main.Auctions->setRows(rows);
        main.StartAuctionWatch({});
        // The group through the grid's command, for the checked rows.
        for (int i = 0; i < 3; ++i)
            main.Auctions->setChecked(i, true);
        env.messages.answer = "lamps";
        main.GroupSelected1Click();
        QCOMPARE(env.messages.messages, QStringList());  // none too close to wait
        QCOMPARE(main.Watch->GroupOf(items[2]), "lamps");

        // The first two are due (their launch moments have passed; the third's comes after
        // the first's end): only the first goes, the second waits for its outcome.
        main.tmrTimer();
        QCOMPARE(main.Auctions->row(0).subItem(col::HasLaunched), text::Yes);
        QCOMPARE(main.Auctions->statusText(1), "waiting for the outcome of Desk lamp");
        for (int i = 1; i < 3; ++i)
            QCOMPARE(main.Auctions->row(i).subItem(col::HasLaunched), text::No);

        QTRY_VERIFY_WITH_TIMEOUT(
            (main.ReadJournal(), eventsOf(items[0]).contains(journal::Won)
                                     && eventsOf(items[2]).contains(journal::Cancelled)),
            int(bidIn + bidOffset) * 1000 + 60000);
        main.ReadJournal();
        for (int i = 1; i < 3; ++i) {
            QCOMPARE(eventsOf(items[i]), QStringList{journal::Cancelled});
            QCOMPARE(detailOf(items[i], journal::Cancelled), auctiongroups::kCalledOffDetail);
            QCOMPARE(main.Auctions->row(i).subItem(col::Amount), "0");
            QCOMPARE(main.Auctions->statusText(i), "cancelled: group won");
        }
        // A check after the call-off launches nothing more.
        main.tmrTimer();
        for (int i = 1; i < 3; ++i)
            QCOMPARE(main.Auctions->row(i).subItem(col::HasLaunched), text::No);
        QTRY_COMPARE_WITH_TIMEOUT(processesIn(folder.dir.path(), "kestrin").size(), 0, 60000);
        QCOMPARE(bidItems(site), QStringList{items[0]});
    }
};

QTEST_MAIN(TestE2ePrices)
#include "tst_e2e_prices.moc"
