// How auctions end for the user, with the real tracker code, the real agent and the practice
// site: a snipe outbid by a rival's higher maximum is lost, one above the rival's is won, the
// item pages of each of the site's layouts read alike, and in a group the first auction won
// calls the later ones off before any of their bids.
#include "auctionmodel.h"
#include "datetime.h"
#include "guisupport.h"
#include "itemdesk.h"
#include "journal.h"
#include "mainwindow.h"
#include "mainwindowprobe.h"
#include "practicesiteprocess.h"
#include "pricereader.h"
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
        MainWindowProbe(main).Auctions->setRows(
            {AuctionRow(lost, bid).amount("25.00").description("Fountain pen"),
             AuctionRow(won, bid).amount("25.00").description("Pocket watch")});
        MainWindowProbe(main).StartItemDesk({});
        main.tmrTimer();
        // The price column fills from the first reads, long before the end.
        QTRY_VERIFY_WITH_TIMEOUT(!MainWindowProbe(main).Items->PriceText(won).isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            (MainWindowProbe(main).ReadJournal(),
             eventsOf(lost).contains(journal::Lost) && eventsOf(won).contains(journal::Won)),
            int(bidIn + bidOffset) * 1000 + 60000);
        QCOMPARE(bidItems(site).count(lost), 1);
        QCOMPARE(bidItems(site).count(won), 1);
        QVERIFY2(detailOf(lost, journal::Lost).contains(" r***"),
                 qPrintable(detailOf(lost, journal::Lost)));
        QCOMPARE(MainWindowProbe(main).Auctions->statusText(1),
                 "won at " + detailOf(won, journal::Won));
        QVERIFY2(
            MainWindowProbe(main).Auctions->statusText(0).startsWith("lost: went for ")
                && MainWindowProbe(main).Auctions->statusText(0).endsWith(", your maximum 25.00"),
            qPrintable(MainWindowProbe(main).Auctions->statusText(0)));
        QCOMPARE(MainWindowProbe(main).Items->ShadeOf(won), ItemDesk::Shade::Won);
        QCOMPARE(MainWindowProbe(main).Items->ShadeOf(lost), ItemDesk::Shade::Lost);
        // The desktop is told of both.
        const QString shown = env.notifications.shown.join('\n');
        QVERIFY2(shown.contains("Pocket watch: won at ") && shown.contains("Fountain pen: lost: "),
                 qPrintable(shown));
        // Decided: the price column keeps the final price.
        QCOMPARE(
            MainWindowProbe(main).Items->PriceText(won).left(detailOf(won, journal::Won).size()),
            detailOf(won, journal::Won));
        QTRY_COMPARE_WITH_TIMEOUT(processesIn(folder.dir.path(), "kestrin").size(), 0, 60000);
    }

    // The same auctions in the practice site's three item page layouts, one site for all: the
    // tracker reads the same price, bid count and high bidder from each while they run, and
    // the same won or lost after the end, the final price and count staying in the column.
    // Bids placed through the site, so that no agent is needed.
    void layoutsReadAlike()
    {
        UtilityForm form;
        TestEnvironment env;
        SiteFolder folder;
        QVERIFY(folder.start());
        PracticeSiteProcess &site = folder.site;
        const double endsIn = 30;
        const double now = SystemClock::instance().Now();
        const QStringList layouts = {"plain", "table", "modern"};
        QStringList won, lost;
        QList<GridRow> rows;
        for (const QString &layout : layouts) {
            AuctionTerms terms;
            terms.itemPage = layout;
            won.append(site.createAuction("Pocket watch " + layout, endsIn, terms));
            lost.append(site.createAuction("Fountain pen " + layout, endsIn, terms));
            // alice leads at 10.50 over a rival's 10.00; a rival's 31.00 outbids her 25.00
            // at 26.00.
            QCOMPARE(site.placeRivalBid(won.last(), "25.00", "alice"), QString("high"));
            QCOMPARE(site.placeRivalBid(won.last(), "10.00", "rival"), QString("outbid"));
            QCOMPARE(site.placeRivalBid(lost.last(), "31.00", "rival"), QString("high"));
            QCOMPARE(site.placeRivalBid(lost.last(), "25.00", "alice"), QString("outbid"));
            for (const QString &id : {won.last(), lost.last()})
                rows.append(AuctionRow(id, now + (endsIn - 30) * kOneSecond).amount("0"));
        }
        AuctionTerms unbid;
        unbid.itemPage = "modern";
        unbid.start = "4.00";
        const QString unsold = site.createAuction("Desk lamp", endsIn, unbid);
        rows.append(AuctionRow(unsold, now + (endsIn - 30) * kOneSecond).amount("0"));
        QVERIFY(!won.contains(QString()) && !lost.contains(QString()) && !unsold.isEmpty());

        TfrmMn main(nullptr, env.withSystemClock());
        main.edtEbId->setText("alice");
        MainWindowProbe(main).Auctions->setRows(rows);
        MainWindowProbe(main).StartItemDesk({});
        const auto state = [&main](const QString &id) {
            const KnownPrice *known = MainWindowProbe(main).Prices->schedule().Known(id);
            return known ? known->state : ItemPageState();
        };
        QTRY_VERIFY_WITH_TIMEOUT(state(unsold).stage == Stage::Running, 30000);
        for (int i = 0; i < layouts.size(); ++i) {
            const QString currency = i == 0 ? "" : "US $";
            QCOMPARE(state(won[i]),
                     ItemPageState(Stage::Running, 1050, 2, "a***e", Reserve::None, currency));
            QCOMPARE(state(lost[i]),
                     ItemPageState(Stage::Running, 2600, 2, "r***l", Reserve::None, currency));
            QCOMPARE(MainWindowProbe(main).Items->PriceText(won[i]), currency + "10.50 (2)");
        }
        QCOMPARE(MainWindowProbe(main).Items->PriceText(unsold), "US $4.00 (0)");

        // After the end: the same outcomes, the final figures in the column.
        const auto allEnded = [&] {
            MainWindowProbe(main).ReadJournal();
            bool all = eventsOf(unsold).contains(journal::Unsold);
            for (int i = 0; i < layouts.size(); ++i)
                all = all && eventsOf(won[i]).contains(journal::Won)
                      && eventsOf(lost[i]).contains(journal::Lost);
            return all;
        };
        QTRY_VERIFY_WITH_TIMEOUT(allEnded(), int(endsIn) * 1000 + 60000);
        for (int i = 0; i < layouts.size(); ++i) {
            const QString currency = i == 0 ? "" : "US $";
            const int w = MainWindowProbe(main).Auctions->indexOfCaption(won[i]);
            const int l = MainWindowProbe(main).Auctions->indexOfCaption(lost[i]);
            // The rows are only tracked (amount 0): the journal keeps the outcome, the status
            // tells no snipe's win or loss.
            QCOMPARE(MainWindowProbe(main).Auctions->statusText(w), "ended: went for 10.50");
            QCOMPARE(MainWindowProbe(main).Auctions->statusText(l), "ended: went for 26.00");
            QCOMPARE(detailOf(won[i], journal::Won), "10.50");
            QCOMPARE(detailOf(lost[i], journal::Lost), "26.00 r***l");
            QCOMPARE(MainWindowProbe(main).Items->PriceText(won[i]), currency + "10.50 (2)");
            QCOMPARE(MainWindowProbe(main).Items->PriceText(lost[i]), currency + "26.00 (2)");
        }
        QCOMPARE(MainWindowProbe(main).Auctions->statusText(
                     MainWindowProbe(main).Auctions->indexOfCaption(unsold)),
                 "not sold: no bids");
        QCOMPARE(MainWindowProbe(main).Items->PriceText(unsold), "US $4.00 (0)");
        QVERIFY2(!env.notifications.shown.join('\n').contains("not understood"),
                 qPrintable(env.notifications.shown.join('\n')));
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
        MainWindowProbe(main).Auctions->setRows(rows);
        MainWindowProbe(main).StartItemDesk({});
        // The group through the grid's command, for the checked rows.
        for (int i = 0; i < 3; ++i)
            MainWindowProbe(main).Auctions->setChecked(i, true);
        env.messages.answer = "lamps";
        MainWindowProbe(main).GroupSelected1Click();
        QCOMPARE(env.messages.messages, QStringList());  // none too close to wait
        QCOMPARE(MainWindowProbe(main).Items->GroupOf(items[2]), "lamps");

        // The first two are due (their launch moments have passed; the third's comes after
        // the first's end): only the first goes, the second waits for its outcome.
        main.tmrTimer();
        QCOMPARE(MainWindowProbe(main).Auctions->row(0).subItem(col::HasLaunched), text::Yes);
        QCOMPARE(MainWindowProbe(main).Auctions->statusText(1),
                 "waiting for the outcome of Desk lamp");
        for (int i = 1; i < 3; ++i)
            QCOMPARE(MainWindowProbe(main).Auctions->row(i).subItem(col::HasLaunched), text::No);

        QTRY_VERIFY_WITH_TIMEOUT((MainWindowProbe(main).ReadJournal(),
                                  eventsOf(items[0]).contains(journal::Won)
                                      && eventsOf(items[2]).contains(journal::Cancelled)),
                                 int(bidIn + bidOffset) * 1000 + 60000);
        MainWindowProbe(main).ReadJournal();
        for (int i = 1; i < 3; ++i) {
            QCOMPARE(eventsOf(items[i]), QStringList{journal::Cancelled});
            QCOMPARE(detailOf(items[i], journal::Cancelled), auctiongroups::kCalledOffDetail);
            QCOMPARE(MainWindowProbe(main).Auctions->row(i).subItem(col::Amount), "0");
            QCOMPARE(MainWindowProbe(main).Auctions->statusText(i), "cancelled: group won");
        }
        // A check after the call-off launches nothing more.
        main.tmrTimer();
        for (int i = 1; i < 3; ++i)
            QCOMPARE(MainWindowProbe(main).Auctions->row(i).subItem(col::HasLaunched), text::No);
        QTRY_COMPARE_WITH_TIMEOUT(processesIn(folder.dir.path(), "kestrin").size(), 0, 60000);
        QCOMPARE(bidItems(site), QStringList{items[0]});
    }
};

QTEST_MAIN(TestE2ePrices)
#include "tst_e2e_prices.moc"
