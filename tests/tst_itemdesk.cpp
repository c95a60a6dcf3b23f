// What the tracker makes of the prices it reads, without a window: the outcome written once,
// the hopeless snipe held back until its amount is raised, the members of a group waiting for
// each other and called off once one is won, the groups file that cannot be read, and the
// price column's texts.
#include "auctionmodel.h"
#include "datetime.h"
#include "gridfile.h"
#include "itemdesk.h"
#include "snipestatus.h"
#include "testsupport.h"
#include "textfile.h"

#include <QtTest>

using namespace testsupport;

Q_DECLARE_METATYPE(ItemPageState)

namespace {

const double kStart = EncodeDateTime(2026, 12, 12, 15, 0, 0, 0);

ItemPageState running(Cents price, int bids)
{
    return {Stage::Running, price, bids, bids ? QStringLiteral("r***l") : QString(), Reserve::None};
}

// The model, the price schedule and the item desk over them, at kStart, with rows bidding at the
// given seconds from then.
struct Desk {
    ManualClock clock{kStart};
    AuctionModel model;
    PriceSchedule prices{clock};
    ItemDesk desk{model, prices, clock};
    QList<journal::Entry> written;
    QStringList calledOff;
    QStringList notices;
    QStringList alerts;  // "id: note"
    int rechecks = 0;

    Desk()
    {
        desk.userId = [] { return QStringLiteral("alice"); };
        desk.write = [this](const journal::Entry &e) {
            written.append(e);
            return Result<>();
        };
        desk.callOff = [this](const QString &id) { calledOff.append(id); };
        desk.notice = [this](const QString &, const QString &text) { notices.append(text); };
        desk.alert = [this](const QString &id, const QString &note) {
            alerts.append(id + ": " + note);
            model.setStatusNote(id, note);
        };
        desk.recheck = [this] { ++rechecks; };
    }
    void add(const QString &id, double bidSecond, const QString &amount = "25.00")
    {
        model.append(AuctionRow(id, kStart + bidSecond * kOneSecond)
                         .amount(amount)
                         .description("lamp " + id));
    }
    // Takes back what was written, as the journal's reader would.
    void echo()
    {
        const QList<journal::Entry> lines = std::exchange(written, {});
        model.applyJournal(lines);
        desk.Journal(lines);
        writtenSoFar += lines;
    }
    void line(const QString &id, const QString &event, const QString &detail = {})
    {
        const journal::Entry e{clock.now, id, "25.00", event, detail};
        model.applyJournal({e});
        desk.Journal({e});
    }
    // Reads the item page of id with the reason given, moving the clock on until it is due.
    bool read(const QString &id, const ItemPageState &state, ReadReason reason)
    {
        desk.Sync(0);
        for (int i = 0; i < 20000; ++i) {
            const std::optional<PriceSchedule::Read> next = prices.Next();
            if (next) {
                prices.Finished(next->id,
                                next->id == id && next->reason == reason ? state : running(100, 1));
                if (next->id == id && next->reason == reason) {
                    desk.StateRead(id, state);
                    return true;
                }
            }
            clock.AdvanceSeconds(1);
        }
        return false;
    }
    QString status(const QString &id) const { return model.statusText(model.indexOfCaption(id)); }
    QStringList events() const
    {
        QStringList out;
        for (const journal::Entry &e : writtenSoFar + written)
            out.append(e.auctionId + ' ' + e.event + ' ' + e.detail);
        return out;
    }
    QList<journal::Entry> writtenSoFar;
};

}  // namespace

class TestItemDesk : public QObject {
    Q_OBJECT
private slots:
    void outcomeWrittenOnce_data()
    {
        QTest::addColumn<ItemPageState>("page");
        QTest::addColumn<QString>("line");  // empty: none
        QTest::addColumn<QString>("status");
        QTest::newRow("won") << ItemPageState{Stage::Sold, 2350, 7, "a***e", Reserve::None}
                             << "A won 23.50"
                             << "won at 23.50";
        QTest::newRow("lost") << ItemPageState{Stage::Sold, 3100, 9, "r***l", Reserve::None}
                              << "A lost 31.00 r***l"
                              << "lost: went for 31.00, your maximum 25.00";
        QTest::newRow("reserve not met")
            << ItemPageState{Stage::ReserveNotMet, 1800, 2, "r***l", Reserve::NotMet}
            << "A unsold reserve not met"
            << "not sold: reserve not met";
        QTest::newRow("no bids") << ItemPageState{Stage::NoBids, 0, 0, {}, Reserve::None}
                                 << "A unsold no bids"
                                 << "not sold: no bids";
        QTest::newRow("still running") << running(2000, 3) << ""
                                       << "waiting";
    }
    void outcomeWrittenOnce()
    {
        QFETCH(ItemPageState, page);
        QFETCH(QString, line);
        QFETCH(QString, status);
        Desk d;
        d.add("A", 3600);
        QVERIFY(d.read("A", page, ReadReason::New));
        // The same page read again (another turn of the reader) writes nothing more.
        d.desk.StateRead("A", page);
        QCOMPARE(d.events(), line.isEmpty() ? QStringList() : QStringList{line});
        d.echo();
        QCOMPARE(d.status("A"), status);
        QCOMPARE(d.prices.Decided("A"), !line.isEmpty());
        // Deleted and brought back by an undo, then read again: nothing more is written, and
        // the row shows its outcome.
        const TrackedAuction row = d.model.row(0);
        d.model.removeAuction(0);
        d.desk.Sync(0);
        d.model.insertAuction(0, row);
        d.desk.Sync(0);
        d.desk.StateRead("A", page);
        QCOMPARE(d.written.size(), 0);
        QCOMPARE(d.status("A"), status);
        QCOMPARE(d.prices.Decided("A"), !line.isEmpty());
    }

    // An undo brings a deleted row back with its group, its last price and its shade; an
    // auction added anew after its delete starts clean.
    void undoBringsBackGroupAndPrice()
    {
        TempWorkDir dir;
        Desk d;
        d.model.setExtraColumns({"price", "group"});
        d.add("A", 3600);
        d.add("B", 7200);
        d.desk.SetGroup({"A", "B"}, "lamps");
        QVERIFY(d.read("A", running(2350, 7), ReadReason::New));
        d.line("A", journal::Started);
        d.line("A", journal::Failed, "the bid form could not be sent");
        const TrackedAuction a = d.model.row(0);
        const TrackedAuction b = d.model.row(1);
        d.model.removeAuction(1);
        d.model.removeAuction(0);
        d.desk.Sync(0);
        QCOMPARE(d.desk.GroupOf("A"), QString());
        QVERIFY(AuctionGroups::Load().GroupOf("A").isEmpty());

        d.model.insertAuction(0, a);
        QSignalSpy drawn(&d.model, &QAbstractItemModel::dataChanged);
        d.desk.Returned({"A"});
        d.desk.Sync(0);
        // The row is drawn again with them: its price cell among what changed.
        QVERIFY(!drawn.isEmpty());
        QCOMPARE(drawn.last().at(0).value<QModelIndex>().row(), 0);
        QVERIFY(drawn.last().at(1).value<QModelIndex>().column() > trackedauction::kStatusColumn);
        QCOMPARE(d.desk.GroupOf("A"), "lamps");
        QCOMPARE(d.desk.PriceText("A"), "23.50 (7)");
        QCOMPARE(d.desk.ShadeOf("A"), ItemDesk::Shade::Failed);
        QCOMPARE(AuctionGroups::Load().GroupOf("A"), "lamps");

        // B added anew, not by an undo.
        d.model.append(b.gridRow());
        d.desk.Sync(0);
        d.desk.Returned({"B"});
        QCOMPARE(d.desk.GroupOf("B"), QString());
    }

    void hopelessSnipeSkippedUntilRaised_data()
    {
        QTest::addColumn<ItemPageState>("page");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("held");  // empty: launched
        QTest::newRow("price one increment below") << running(2450, 4) << "25.00"
                                                   << "";
        QTest::newRow("price less than an increment below")
            << running(2451, 4) << "25.00"
            << "outbid before the snipe: price 24.51, your maximum 25.00";
        QTest::newRow("price above") << running(3100, 9) << "25.00"
                                     << "outbid before the snipe: price 31.00, your maximum 25.00";
        QTest::newRow("no bids yet: the start price may be bid") << running(2500, 0) << "25.00"
                                                                 << "";
    }
    void hopelessSnipeSkippedUntilRaised()
    {
        QFETCH(ItemPageState, page);
        QFETCH(QString, amount);
        QFETCH(QString, held);
        Desk d;
        d.add("A", 3600, amount);
        // Before the launch read nothing holds the snipe back, however high the price.
        QVERIFY(d.read("A", page, ReadReason::New));
        QVERIFY(!d.desk.MayLaunch(d.model.row(0)));
        QVERIFY(d.read("A", page, ReadReason::Launch));
        const std::optional<QString> why = d.desk.MayLaunch(d.model.row(0));
        QCOMPARE(why.value_or(QString()), held);
        // Asked again at the next check: the journal line is not written twice.
        d.desk.MayLaunch(d.model.row(0));
        QCOMPARE(d.written.size(), held.isEmpty() ? 0 : 1);
        if (held.isEmpty())
            return;
        QCOMPARE(d.written.first().event, journal::Skipped);
        d.echo();
        QCOMPARE(d.status("A"), held);
        d.model.setSubItem(0, col::Amount, "99.00");
        QVERIFY(!d.desk.MayLaunch(d.model.row(0)));
        QVERIFY(d.written.isEmpty());
    }

    // A snipe that failed stands out like an outcome; a rehearsal's failure is not the snipe's,
    // and a new start of the agent takes the shade away.
    void failedSnipeIsShaded()
    {
        TempWorkDir dir;
        Desk d;
        d.add("A", 600);
        d.add("B", 600);
        d.line("A", journal::Started);
        d.line("A", journal::SignInRefused, "3 sign-ins not accepted");
        d.line("B", journal::Failed, "rehearsal: no sign-in form");
        QCOMPARE(d.desk.ShadeOf("A"), ItemDesk::Shade::Failed);
        QCOMPARE(d.desk.ShadeOf("B"), ItemDesk::Shade::None);
        d.line("A", journal::Started);
        QCOMPARE(d.desk.ShadeOf("A"), ItemDesk::Shade::None);
    }

    void groupMembersWaitAndAreCalledOff()
    {
        TempWorkDir dir;
        Desk d;
        // Given out of their order: C bids first, then A, then B.
        d.add("A", 1200);
        d.add("B", 1800);
        d.add("C", 600);
        d.desk.Sync(0);
        QVERIFY(d.desk.SetGroup({"A", "B", "C"}, " lamps ").isEmpty());
        QCOMPARE(d.desk.GroupOf("B"), "lamps");
        QVERIFY(!d.desk.MayLaunch(d.model.row(2)));
        QCOMPARE(d.desk.MayLaunch(d.model.row(0)).value_or(QString()),
                 "waiting for the outcome of lamp C");
        QCOMPARE(d.desk.MayLaunch(d.model.row(1)).value_or(QString()),
                 "waiting for the outcome of lamp C");
        // C lost: A goes, B waits for A.
        d.line("C", journal::Started);
        d.line("C", journal::Confirmed);
        d.line("C", journal::Lost, "31.00 r***l");
        QVERIFY(!d.desk.MayLaunch(d.model.row(0)));
        QCOMPARE(d.desk.MayLaunch(d.model.row(1)).value_or(QString()),
                 "waiting for the outcome of lamp A");
        // A won: B, still waiting, is called off with a line of its own and never launched.
        d.line("A", journal::Started);
        d.line("A", journal::Confirmed);
        d.line("A", journal::Won, "24.00");
        QCOMPARE(d.calledOff, QStringList{"B"});
        QCOMPARE(d.events(), QStringList{"B cancelled group won"});
        d.echo();
        QCOMPARE(d.status("B"), "cancelled: group won");
        QCOMPARE(d.desk.MayLaunch(d.model.row(1)).value_or(QString()), "cancelled: group won");
        QCOMPARE(d.desk.ShadeOf("A"), ItemDesk::Shade::Won);
        QCOMPARE(d.desk.ShadeOf("C"), ItemDesk::Shade::Lost);
        QCOMPARE(d.desk.ShadeOf("B"), ItemDesk::Shade::NotSold);
        // The groups file holds the three, and a deleted row leaves its group.
        QCOMPARE(AuctionGroups::Load().Members("lamps").size(), 3);
        d.model.removeAuction(1);
        d.desk.Sync(0);
        QCOMPARE(AuctionGroups::Load().GroupOf("B"), QString());
    }

    void groupWonCallsOffRunningButNotConfirmed_data()
    {
        QTest::addColumn<QStringList>("otherEvents");
        QTest::addColumn<bool>("calledOff");
        QTest::addColumn<bool>("lineWritten");  // only for one whose agent never started
        QTest::newRow("running") << QStringList{"started", "signed-in"} << true << false;
        QTest::newRow("confirmed") << QStringList{"started", "confirmed"} << false << false;
        QTest::newRow("waiting") << QStringList{} << true << true;
        QTest::newRow("failed before") << QStringList{"started", "failed"} << false << false;
    }
    void groupWonCallsOffRunningButNotConfirmed()
    {
        QFETCH(QStringList, otherEvents);
        QFETCH(bool, calledOff);
        QFETCH(bool, lineWritten);
        TempWorkDir dir;
        Desk d;
        d.add("A", 600);
        d.add("B", 700);
        d.desk.Sync(0);
        d.desk.SetGroup({"A", "B"}, "pens");
        for (const QString &event : std::as_const(otherEvents))
            d.line("B", event);
        d.line("A", journal::Won, "24.00");
        QCOMPARE(d.calledOff, calledOff ? QStringList{"B"} : QStringList());
        QCOMPARE(d.written.size(), lineWritten ? 1 : 0);
    }

    // An earlier member whose outcome never comes: an agent's answer that it was outbid lets
    // the next go; any other holds it, told once on the desktop and in its status a minute
    // after the earlier end, until it is taken out of the group, which releases it at once.
    void groupMemberHeldWhenTheEarlierOutcomeNeverComes_data()
    {
        QTest::addColumn<QStringList>("earlier");  // A's journal lines, "event:detail"
        QTest::addColumn<bool>("held");
        QTest::newRow("answered: outbid")
            << QStringList{"started", "confirmed", "answered:Bid confirmed - you have been outbid"}
            << false;
        QTest::newRow("answered: high bidder")
            << QStringList{"started", "confirmed", "answered:Bid confirmed"} << true;
        QTest::newRow("no answer")
            << QStringList{"started", "confirmed", "failed:no answer"} << true;
        QTest::newRow("never launched") << QStringList{} << true;
    }
    void groupMemberHeldWhenTheEarlierOutcomeNeverComes()
    {
        QFETCH(QStringList, earlier);
        QFETCH(bool, held);
        TempWorkDir dir;
        Desk d;
        d.model.setRows({AuctionRow("A", kStart + 600 * kOneSecond)
                             .amount("25.00")
                             .description("Oak bookend A"),
                         AuctionRow("B", kStart + 1800 * kOneSecond)
                             .amount("25.00")
                             .description("Oak bookend B")});
        d.desk.Sync(0);
        QVERIFY(d.desk.SetGroup({"A", "B"}, "bookends").isEmpty());
        for (const QString &line : std::as_const(earlier))
            d.line("A", line.section(':', 0, 0), line.section(':', 1));
        const QString heldNote = "Oak bookend B is held: the outcome of Oak bookend A could not "
                                 "be read; take B out of the group to snipe it";
        // A ends at 630 s; its outcome is never read.
        d.clock.now = kStart + 689 * kOneSecond;
        d.desk.Sync(0);
        QCOMPARE(d.alerts, QStringList());
        QCOMPARE(d.desk.MayLaunch(d.model.row(1)).value_or(QString()),
                 held ? "waiting for the outcome of Oak bookend A" : QString());
        d.clock.now = kStart + 690 * kOneSecond;
        d.desk.Sync(0);
        QCOMPARE(d.alerts, held ? QStringList{"B: " + heldNote} : QStringList());
        d.clock.now = kStart + 691 * kOneSecond;
        d.desk.Sync(0);
        QCOMPARE(d.alerts.size(), held ? 1 : 0);
        if (!held) {
            QVERIFY(!d.desk.MayLaunch(d.model.row(1)));
            return;
        }
        QCOMPARE(d.status("B"), heldNote);
        // At its launch it is still held, and not told again.
        d.clock.now = kStart + (1800 - 360) * kOneSecond;
        d.desk.Sync(0);
        QCOMPARE(d.desk.MayLaunch(d.model.row(1)).value_or(QString()), heldNote);
        QCOMPARE(d.alerts.size(), 1);
        // Out of the group: released at once, the note gone, a check asked for.
        const int rechecks = d.rechecks;
        QVERIFY(d.desk.SetGroup({"B"}, "").isEmpty());
        QVERIFY(!d.desk.MayLaunch(d.model.row(1)));
        QCOMPARE(d.status("B"), "waiting");
        QCOMPARE(d.rechecks, rechecks + 1);
        // Back in the group, held again and told again.
        d.desk.SetGroup({"B"}, "bookends");
        d.desk.Sync(0);
        QCOMPARE(d.alerts.size(), 2);
        QCOMPARE(d.status("B"), heldNote);
        // The outcome read at last frees it: the word goes at the next second.
        d.line("A", journal::Lost, "31.00 r***l");
        d.desk.Sync(0);
        QVERIFY(!d.desk.MayLaunch(d.model.row(1)));
        QCOMPARE(d.status("B"), "waiting");
    }

    void membersTooCloseAreToldWhenGrouped()
    {
        TempWorkDir dir;
        Desk d;
        d.add("A", 600);
        d.add("B", 600 + 60);  // ends a minute after A: B cannot wait for A's outcome
        d.add("C", 600 + 240);
        d.desk.Sync(0);
        const QStringList told = d.desk.SetGroup({"A", "B", "C"}, "clocks");
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith("lamp B ends too soon after lamp A"),
                 qPrintable(told.first()));
        QVERIFY(d.desk.SetGroup({"A", "B", "C"}, "").isEmpty());
        QCOMPARE(d.desk.GroupOf("A"), QString());
    }

    void unreadableGroupsFileKeptAsideAndUngrouped()
    {
        TempWorkDir dir;
        WriteWholeFile(auctiongroups::kFileName, "A\tlamps\nnot a line\n");
        Desk d;
        d.add("A", 600);
        d.add("B", 700);
        d.desk.LoadFiles();
        QCOMPARE(d.notices.size(), 1);
        QVERIFY2(d.notices.first().contains("groups.txt"), qPrintable(d.notices.first()));
        QVERIFY(!QFileInfo::exists(auctiongroups::kFileName));
        QVERIFY(QFileInfo::exists("groups.txt.unreadable"));
        d.desk.Sync(0);
        QVERIFY(!d.desk.MayLaunch(d.model.row(1)));
    }

    // The price and group columns are shown after the status and never reach the grid file.
    void extraColumnsNeverStored()
    {
        TempWorkDir dir;
        Desk d;
        d.model.setExtraColumns({"price", "group"});
        d.model.annotate = [&](const QString &id, int column, int role) -> QVariant {
            if (role != Qt::DisplayRole)
                return QVariant();
            return column == 0 ? d.desk.PriceText(id) : d.desk.GroupOf(id);
        };
        d.add("A", 3600);
        const QByteArray before = GridFileBytes(d.model.gridRows());
        QVERIFY(d.read("A", running(2350, 7), ReadReason::New));
        d.desk.SetGroup({"A"}, "lamps");
        const int price = trackedauction::kStatusColumn + 1;
        QCOMPARE(d.model.columnCount(), price + 2);
        QCOMPARE(d.model.headerData(price + 1, Qt::Horizontal).toString(), "group");
        QCOMPARE(d.model.data(d.model.index(0, price)).toString(), "23.50 (7)");
        QCOMPARE(d.model.data(d.model.index(0, price + 1)).toString(), "lamps");
        QCOMPARE(GridFileBytes(d.model.gridRows()), before);
    }

    // After the end the column shows what the page gives: the final price and the bid count,
    // the highest bid or the start price of one not sold, never "0.00 (0)".
    void priceColumnAfterTheEnd_data()
    {
        QTest::addColumn<ItemPageState>("page");
        QTest::addColumn<QString>("text");
        QTest::newRow("running") << running(2350, 7) << "23.50 (7)";
        QTest::newRow("running in dollars, no count")
            << ItemPageState{Stage::Running, 123450, kBidsNotShown, {}, Reserve::None, "US $"}
            << "US $1234.50";
        QTest::newRow("sold") << ItemPageState{Stage::Sold, 3100,          9,
                                               "r***l",     Reserve::None, "\u00A3"}
                              << "\u00A331.00 (9)";
        QTest::newRow("reserve not met: the highest bid")
            << ItemPageState{Stage::ReserveNotMet, 1800, 2, {}, Reserve::NotMet} << "18.00 (2)";
        QTest::newRow("reserve not met, no price given")
            << ItemPageState{Stage::ReserveNotMet, 0, 2, {}, Reserve::NotMet}
            << "reserve not met (2)";
        QTest::newRow("nobody bid: the start price")
            << ItemPageState{Stage::NoBids, 500, 0, {}, Reserve::None, "EUR"} << "EUR 5,00 (0)";
        QTest::newRow("nobody bid, no price given")
            << ItemPageState{Stage::NoBids, 0, 0, {}, Reserve::None} << "no bids";
    }
    void priceColumnAfterTheEnd()
    {
        QFETCH(ItemPageState, page);
        QFETCH(QString, text);
        TempWorkDir dir;
        Desk d;
        d.add("A", 3600);
        QVERIFY(d.read("A", page, ReadReason::New));
        QCOMPARE(d.desk.PriceText("A"), text);
    }

    // A snipe whose amount the site would refuse at the price read says so at once in its
    // status, again after a new amount that is still too low, never over another word of the
    // tracker's, and no more once the amount is enough.
    void belowThePriceToldAtOnce()
    {
        TempWorkDir dir;
        Desk d;
        d.add("A", 3600);
        d.add("B", 3600);
        QVERIFY(d.read("A", running(4100, 3), ReadReason::New));
        QCOMPARE(d.status("A"), "below the current price 41.00");
        QCOMPARE(d.status("B"), "waiting");
        const auto newAmount = [&d](const QString &amount) {
            d.model.setSubItem(0, col::Amount, amount);
            d.line("A", journal::Afresh, "amount");
        };
        newAmount("30.00");
        QCOMPARE(d.status("A"), "below the current price 41.00");
        newAmount("41.50");  // above the price, below the least bid after it
        QCOMPARE(d.status("A"), "below the least bid 42.00 at the current price 41.00");
        newAmount("42.00");
        QCOMPARE(d.status("A"), "waiting");
        // A price read that passes the amount again says so; one that leaves it does not stay.
        QVERIFY(d.read("A", running(4200, 4), ReadReason::Regular));
        QCOMPARE(d.status("A"), "below the least bid 43.00 at the current price 42.00");
        newAmount("0");
        QCOMPARE(d.status("A"), "tracked only");
        // Another word of the tracker's stands.
        d.model.setStatusNote("B", "waiting for the outcome of lamp A");
        QVERIFY(d.read("B", running(5000, 3), ReadReason::Regular));
        QCOMPARE(d.status("B"), "waiting for the outcome of lamp A");
        QVERIFY(d.desk.BelowPrice(d.model.row(1)) == "below the current price 50.00");
        // Nothing is said of a snipe already launched.
        d.model.setSubItem(1, col::HasLaunched, text::Yes);
        d.model.setStatusNote("B", QString());
        QVERIFY(d.read("B", running(5100, 4), ReadReason::Regular));
        QCOMPARE(d.status("B"), "agent started");
    }

    // A rehearsal of amount 0 has nothing to bid and starts no agent; one of a snipe below the
    // price says so while it runs and in its verdict. The verdicts read back from the journal
    // at a start are left as they were.
    void rehearsalSaysWhatItCannot()
    {
        TempWorkDir dir;
        Desk d;
        d.add("A", 3600, "0");
        d.add("B", 3600);
        d.add("C", 3600);
        const ItemDesk::Rehearsal zero = d.desk.RehearsalStarts(d.model.row(0));
        QVERIFY(!zero.go);
        QCOMPARE(zero.note, "rehearsal: nothing to bid, the amount is 0");
        QVERIFY(d.read("B", running(4100, 3), ReadReason::New));
        QVERIFY(d.read("C", running(4100, 3), ReadReason::New));
        const ItemDesk::Rehearsal below = d.desk.RehearsalStarts(d.model.row(1));
        QVERIFY(below.go);
        QCOMPARE(below.note, "rehearsing; below the current price 41.00");
        d.line("B", journal::Started, "rehearsal: BID-B-1.TDL");
        d.line("B", journal::Rehearsed, "Review and confirm your bid");
        QCOMPARE(d.status("B"),
                 "rehearsal passed: Review and confirm your bid; below the current price 41.00");
        // C's verdict comes from a rehearsal not started in this run.
        d.line("C", journal::Rehearsed, "Review and confirm your bid");
        QCOMPARE(d.status("C"), "rehearsal passed: Review and confirm your bid");
        QCOMPARE(d.desk.RehearsalStarts(d.model.row(2)).note, "rehearsing; below the current "
                                                              "price 41.00");
        d.model.setSubItem(2, col::Amount, "99.00");
        QCOMPARE(d.desk.RehearsalStarts(d.model.row(2)).note, "rehearsing");
    }

    // An outbid answer says at what price, from a read asked for at once; never from a read
    // made before the bid.
    void outbidAnswerTellsThePriceReadAfterIt()
    {
        TempWorkDir dir;
        Desk d;
        d.add("A", 3600);
        QVERIFY(d.read("A", running(2350, 7), ReadReason::New));
        d.clock.AdvanceSeconds(1);
        d.model.setSubItem(0, col::HasLaunched, text::Yes);
        d.line("A", journal::Started);
        d.line("A", journal::Confirmed);
        d.line("A", journal::Answered, "Bid confirmed - you have been outbid");
        QCOMPARE(d.status("A"), "outbid: another bidder's maximum is higher");
        d.clock.AdvanceSeconds(priceschedule::kSpacing);
        const std::optional<PriceSchedule::Read> next = d.prices.Next();
        QVERIFY(next && next->id == "A");
        QCOMPARE(next->reason, ReadReason::Launch);
        d.prices.Finished("A", running(3600, 9));
        d.desk.StateRead("A", running(3600, 9));
        QCOMPARE(d.status("A"), "outbid at 36.00");
        // Once: the reads go on as before.
        d.clock.AdvanceSeconds(priceschedule::kSpacing);
        QVERIFY(!d.prices.Next());
    }

    void priceColumnAndItsTooltip()
    {
        TempWorkDir dir;
        Desk d;
        d.add("A", 3600);
        d.desk.Sync(0);
        QCOMPARE(d.desk.PriceText("A"), QString());
        QVERIFY(d.read("A", running(2350, 7), ReadReason::New));
        QCOMPARE(d.desk.PriceText("A"), "23.50 (7)");
        QCOMPARE(d.desk.PriceTip("A"), QString());
        // A failed read keeps the price and says so.
        std::optional<PriceSchedule::Read> next;
        for (int i = 0; i < 20000 && !next; ++i) {
            d.clock.AdvanceSeconds(1);
            next = d.prices.Next();
        }
        QVERIFY(next && next->id == "A");
        d.prices.Failed("A", "the site did not answer");
        QCOMPARE(d.desk.PriceText("A"), "23.50 (7)");
        QVERIFY2(d.desk.PriceTip("A").contains("the site did not answer"),
                 qPrintable(d.desk.PriceTip("A")));
        // And the last price survives a restart.
        d.desk.SavePrices();
        Desk again;
        again.add("A", 3600);
        again.desk.LoadFiles();
        again.desk.Sync(0);
        QCOMPARE(again.desk.PriceText("A"), "23.50 (7)");
    }
};

QTEST_GUILESS_MAIN(TestItemDesk)
#include "tst_itemdesk.moc"
