// The price reader against a stand-in for the site's item host: the pages the site shows,
// a site that fails or says nothing readable, one request at a time two seconds apart, and its
// own turns.
#include "datetime.h"
#include "itempagestub.h"
#include "practicesiteprocess.h"
#include "pricereader.h"
#include "testsupport.h"

#include <QtTest>

using namespace testsupport;

// Registering ItemPageState as a metatype lets QTest use it as a data column and read it back with
// QFETCH.
Q_DECLARE_METATYPE(ItemPageState)

namespace {

// Every clock in these tests starts at this fixed moment, so each due time is a known offset from
// it.
const double kStart = EncodeDateTime(2026, 12, 12, 12, 0, 0);

// Turns an offset in seconds into the date-time unit by multiplying by kOneSecond; at(900), for
// example, is a quarter of an hour after kStart.
double at(double second)
{
    return kStart + second * kOneSecond;
}

// What the reader said, in order.
struct Heard {
    // Each signal appends its item id and payload, so a list's order is the order in which the
    // reader emitted.
    QList<QPair<QString, ItemPageState>> read;
    QList<QPair<QString, QString>> failed;
    QList<QPair<QString, QString>> unreadable;
    // The reader is the context object of each connection, so the connections end when the reader
    // is destroyed.
    explicit Heard(PriceReader &reader)
    {
        QObject::connect(&reader, &PriceReader::pageUnreadable, &reader,
                         [this](const QString &id, const QString &why) {
                             unreadable.append({id, why});
                         });
        QObject::connect(&reader, &PriceReader::stateRead, &reader,
                         [this](const QString &id, const ItemPageState &s) {
                             read.append({id, s});
                         });
        QObject::connect(&reader, &PriceReader::readFailed, &reader,
                         [this](const QString &id, const QString &why) {
                             failed.append({id, why});
                         });
    }
};

// Only the item host is set and the other SiteHosts fields keep their defaults; tests pass the
// stub's base or a closed port here.
SiteHosts hostsAt(const QString &base)
{
    SiteHosts hosts;
    hosts.item = base;
    return hosts;
}

// The stand-in host and a reader turned by hand on a set clock, told what the reader says.
struct Rig {
    // Members are initialised in declaration order, so the stub exists before the reader takes
    // stub.base(), the clock before the reader takes it, and the reader before Heard connects to
    // it.
    ItemPageStub stub;
    ManualClock clock{at(0)};
    PriceReader reader{hostsAt(stub.base()), clock};
    Heard heard{reader};
    // Serves the page, watches the auction (ending in an hour) and reads it once.
    void firstRead(const QString &id, const ItemPageState &state)
    {
        // An end at at(3600) with launch 0 asks for no launch read, so the single turn sends only
        // the item's first read.
        stub.serve(id, ContractItemPage(state));
        reader.schedule().Track(id, at(3600), 0);
        reader.turn();
    }
};

}  // namespace

class TestPriceReader : public QObject {
    Q_OBJECT
private slots:
    // The rows cover each Stage the page can show, a reserve that is not met, kBidsNotShown for a
    // page with no bid count, and a sixth field that gives a currency text.
    void readsThePages_data()
    {
        QTest::addColumn<ItemPageState>("state");
        QTest::newRow("running") << ItemPageState{Stage::Running, 2350, 7, "a***e", Reserve::None};
        QTest::newRow("running, nobody bid")
            << ItemPageState{Stage::Running, 500, 0, QString(), Reserve::None};
        QTest::newRow("running, reserve not met")
            << ItemPageState{Stage::Running, 1800, 2, "b***b", Reserve::NotMet};
        QTest::newRow("running, in pounds, no count") << ItemPageState{
            Stage::Running, 123450, kBidsNotShown, "b***b", Reserve::None, "\u00A3"};
        QTest::newRow("sold") << ItemPageState{Stage::Sold, 3100, 9, "r***2", Reserve::None};
        QTest::newRow("reserve not met")
            << ItemPageState{Stage::ReserveNotMet, 1800, 2, QString(), Reserve::NotMet};
        QTest::newRow("no bids") << ItemPageState{Stage::NoBids, 0, 0, QString(), Reserve::None};
    }
    // Each state is written into a page by ContractItemPage and must come back equal after the
    // reader parses it, from exactly one request.
    void readsThePages()
    {
        QFETCH(ItemPageState, state);
        Rig rig;
        // The structured binding only gives short names to the Rig's members.
        auto &[stub, clock, reader, heard] = rig;
        rig.firstRead("110000000001", state);
        // The request is asynchronous, so QTRY keeps the event loop running for up to 10 s until
        // the signal arrives.
        QTRY_COMPARE_WITH_TIMEOUT(heard.read.size(), 1, 10000);
        QCOMPARE(heard.read.first().first, QString("110000000001"));
        QCOMPARE(heard.read.first().second, state);
        QVERIFY(heard.failed.isEmpty());
        QCOMPARE(reader.schedule().Known("110000000001")->state, state);
        // Decided must match state.ended(), so a page that shows an ended stage decides the
        // auction on its first read.
        QCOMPARE(reader.schedule().Decided("110000000001"), state.ended());
        QCOMPARE(stub.requests.size(), 1);
    }

    // A site that does not answer or answers with an error: said each time, the last price
    // kept, asked again at the next turn.
    void failingSite_data()
    {
        // When listening is false, the reader is sent to a port nothing listens on; when true, the
        // stub answers with status 503.
        QTest::addColumn<bool>("listening");
        // The reason is checked as a prefix of the failure text, so the text may carry more after
        // it.
        QTest::addColumn<QString>("reason");
        QTest::newRow("nobody listens") << false << "the site did not answer";
        QTest::newRow("an error status") << true << "the site answered 503";
    }
    void failingSite()
    {
        QFETCH(bool, listening);
        QFETCH(QString, reason);
        Rig rig;
        auto &[stub, clock, reader, heard] = rig;
        const QString base =
            listening ? stub.base() : QStringLiteral("http://127.0.0.1:%1").arg(unusedPort());
        const ItemPageState running{Stage::Running, 2350, 7, "a***e", Reserve::None};
        rig.firstRead("1", running);
        QTRY_COMPARE_WITH_TIMEOUT(heard.read.size(), 1, 10000);

        // The regular read a quarter of an hour later fails.
        reader.setHosts(hostsAt(base));
        // With nobody listening, this 503 page is never fetched, because the request fails before
        // it reaches the stub.
        stub.serve("1", "<h1>Service unavailable</h1>", 503);
        // Second 900 is the regular read due a quarter of an hour after the read at 0. Second 930
        // is the retry 30 s after that read failed.
        for (int second : {900, 930}) {
            clock.now = at(second);
            reader.turn();
            // The first read counts as one request, so the count is 2 after the read at 900 and 3
            // after the one at 930.
            QCOMPARE(reader.requestsSent(), second == 900 ? 2 : 3);
            QTRY_COMPARE_WITH_TIMEOUT(heard.failed.size(), second == 900 ? 1 : 2, 10000);
            QVERIFY2(heard.failed.last().second.startsWith(reason),
                     qPrintable(heard.failed.last().second));
            const KnownPrice *known = reader.schedule().Known("1");
            QVERIFY(known->lastReadFailed);
            QCOMPARE(known->state, running);  // the last price stays
            // readAt stays at at(0), the moment of the last good read, not the moment of the
            // failed one.
            QCOMPARE(known->readAt, at(0));
            // A failed request is not an unreadable page, so pageUnreadable stays silent.
            QVERIFY(heard.unreadable.isEmpty());  // asked again, not news
            // Waiting until nothing is in flight means only the clock can hold back the next turn.
            QTRY_VERIFY_WITH_TIMEOUT(!reader.schedule().InFlight(), 10000);
            // Twenty-nine seconds after the failure is still short of the 30 s retry, so no
            // request goes out.
            clock.now = at(second + 29);
            reader.turn();
            QCOMPARE(reader.requestsSent(), second == 900 ? 2 : 3);  // not before the next turn
        }

        // The site is back.
        reader.setHosts(hostsAt(stub.base()));
        stub.serve("1", ContractItemPage({Stage::Running, 2400, 8, "b***b", Reserve::None}));
        // Second 960 is 30 s after the failure at 930, so the read goes out and its success clears
        // lastReadFailed.
        clock.now = at(960);
        reader.turn();
        QTRY_COMPARE_WITH_TIMEOUT(heard.read.size(), 2, 10000);
        QCOMPARE(reader.schedule().Known("1")->state.price, Cents(2400));
        QVERIFY(!reader.schedule().Known("1")->lastReadFailed);
    }

    void unreadablePageToldOnce()
    {
        Rig rig;
        auto &[stub, clock, reader, heard] = rig;
        // A default ItemPageState makes a page with no price. The reader reports it through
        // readFailed with a fixed reason and marks the stage Unreadable.
        rig.firstRead("1", ItemPageState());
        QTRY_COMPARE_WITH_TIMEOUT(heard.failed.size(), 1, 10000);
        QCOMPARE(heard.failed.first().first, QString("1"));
        QCOMPARE(heard.failed.first().second,
                 QString("the item page was not understood (it shows no price)"));
        QCOMPARE(int(reader.schedule().Known("1")->state.stage), int(Stage::Unreadable));

        // Asked again at the next turn; the same unreadable page is not told again.
        clock.now = at(30);
        // At 30 s the retry fetches the same page again. failed stays at one, so an unreadable
        // page that repeats is reported only once.
        reader.turn();
        QTRY_COMPARE_WITH_TIMEOUT(stub.requests.size(), 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!reader.schedule().InFlight(), 10000);
        QCOMPARE(heard.failed.size(), 1);

        // At 60 s a readable page comes back as a normal read and adds no failure.
        stub.serve("1", ContractItemPage({Stage::Running, 100, 1, "c***c", Reserve::None}));
        clock.now = at(60);
        reader.turn();
        QTRY_COMPARE_WITH_TIMEOUT(heard.read.size(), 1, 10000);
        QCOMPARE(heard.failed.size(), 1);
        QVERIFY(heard.read.first().second.stage == Stage::Running);
        // The unreadable page, and only it, was news.
        QCOMPARE(heard.unreadable, heard.failed);
    }

    void oneAtATimeTwoSecondsApart()
    {
        Rig rig;
        auto &[stub, clock, reader, heard] = rig;
        // Each answer is held back 300 ms of real time, which keeps a request in flight while the
        // manual clock moves.
        stub.delayMs = 300;
        for (const QString id : {"1", "2", "3"})
            stub.serve(id, ContractItemPage({Stage::Running, 100, 1, "c***c", Reserve::None}));
        for (const QString id : {"1", "2", "3"})
            reader.schedule().Track(id, at(3600), 0);

        // Two turns at the same moment still send only one request.
        reader.turn();
        reader.turn();
        clock.now = at(5);
        // At second 5, the 2 s spacing has passed since the first request, yet nothing is sent
        // while it is unanswered.
        reader.turn();  // the first is still on its way
        QCOMPARE(reader.requestsSent(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(heard.read.size(), 1, 10000);
        // The second request goes at second 5. Spacing counts from that send, so 6.999 is too
        // early, while 7 (exactly 2 s later) is allowed.
        reader.turn();
        QCOMPARE(reader.requestsSent(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(heard.read.size(), 2, 10000);
        clock.now = at(6.999);
        reader.turn();  // under 2 s since the last request
        QCOMPARE(reader.requestsSent(), 2);
        clock.now = at(7);
        reader.turn();
        QCOMPARE(reader.requestsSent(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(heard.read.size(), 3, 10000);
        // The stub never had two connections open at the same time.
        QCOMPARE(stub.mostOpenAtOnce, 1);
        QStringList items;
        // The three requests went in the order the items were tracked.
        for (const auto &r : stub.requests)
            items.append(r.item);
        QCOMPARE(items, (QStringList{"1", "2", "3"}));
    }

    void turnsByItself()
    {
        // No ManualClock is used here, so the schedule runs on SystemClock and start() makes the
        // reader turn by itself.
        ItemPageStub stub;
        stub.serve("1", ContractItemPage({Stage::Running, 100, 1, "c***c", Reserve::None}));
        stub.serve("2", ContractItemPage({Stage::NoBids, 0, 0, QString(), Reserve::None}));
        PriceReader reader(hostsAt(stub.base()));
        Heard heard(reader);
        reader.schedule().Track("1", SystemClock::instance().Now() + 1, 0);
        reader.schedule().Track("2", SystemClock::instance().Now() + 1, 0);
        reader.start();
        QTRY_COMPARE_WITH_TIMEOUT(heard.read.size(), 2, 10000);
        // The stub's millisecond timestamps show at least 1900 ms between the two requests, which
        // leaves some margin under the 2 s spacing.
        QVERIFY(stub.requests.at(1).atMs - stub.requests.at(0).atMs >= 1900.0);
        reader.stop();
    }

    // The practice site's own item pages: one running with a rival's bid, one that ends with
    // nobody bidding and one that ends below its reserve, read until each shows its result.
    void practiceSitePages()
    {
        // The practice site runs as a process. Each createAuction returns an id, and an empty id
        // means the auction was not made.
        PracticeSiteProcess site;
        QVERIFY(site.start());
        const QString running =
            site.createAuction("Desk lamp", 3600, {"5.00", QString(), {}, {}, {}});
        const QString unbid = site.createAuction("Floor lamp", 2, {});
        const QString reserved = site.createAuction("Wall lamp", 2, {"1.00", "50.00", {}, {}, {}});
        QVERIFY(!running.isEmpty() && !unbid.isEmpty() && !reserved.isEmpty());
        QVERIFY(!site.placeRivalBid(running, "31.00", "rival2").isEmpty());
        QVERIFY(!site.placeRivalBid(reserved, "18.00", "rival2").isEmpty());

        PriceReader reader(hostsAt(site.baseUrl()));
        Heard heard(reader);
        const double now = SystemClock::instance().Now();
        reader.schedule().Track(running, now + 3600 * kOneSecond, 0);
        reader.schedule().Track(unbid, now + 2 * kOneSecond, 0);
        reader.schedule().Track(reserved, now + 2 * kOneSecond, 0);
        reader.start();
        // Both auctions that run two seconds must become decided within 30 s of real time.
        QTRY_VERIFY_WITH_TIMEOUT(
            reader.schedule().Decided(unbid) && reader.schedule().Decided(reserved), 30000);
        QVERIFY(heard.failed.isEmpty());
        // The running auction is expected to show 5.00 with one bid by a masked bidder, not the
        // rival's 31.00.
        QCOMPARE(reader.schedule().Known(running)->state,
                 (ItemPageState{Stage::Running, 500, 1, "r***2", Reserve::None}));
        QCOMPARE(int(reader.schedule().Known(unbid)->state.stage), int(Stage::NoBids));
        const ItemPageState below = reader.schedule().Known(reserved)->state;
        QCOMPARE(int(below.stage), int(Stage::ReserveNotMet));
        // Only bounds are checked here, from 1.00 to 18.00, the two amounts given for this
        // auction.
        QVERIFY(below.price >= 100 && below.price <= 1800);
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, whose event loop the network requests and QTRY
// waits need.
QTEST_GUILESS_MAIN(TestPriceReader)
#include "tst_pricereader.moc"
