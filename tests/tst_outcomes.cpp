// How an ended auction turns into the journal's line and the status text, when a snipe is
// skipped as hopeless, and how the snipes of a group wait for each other or are called off;
// the groups file.
#include "auctiongroups.h"
#include "auctionoutcome.h"
#include "datetime.h"
#include "errors.h"
#include "gridfile.h"
#include "testsupport.h"

#include <QtTest>

using namespace testsupport;

// QTest::addColumn and QFETCH need these types registered as metatypes.
Q_DECLARE_METATYPE(ItemPageState)
Q_DECLARE_METATYPE(QList<GroupMember>)
Q_DECLARE_METATYPE(QList<TooClose>)

namespace {

// The fixed moment from which every test time is counted; member and the judge rows add seconds to
// it in units of kOneSecond.
const double kMoment = EncodeDateTime(2026, 12, 12, 15, 30, 12, 345);

ItemPageState sold(Cents price, const QString &winner)
{
    return {Stage::Sold, price, 7, winner, Reserve::None};
}

// The bid falls bidSecond seconds after kMoment and the auction ends 30 s later, e.g. member("A",
// 100) bids at 100 s and ends at 130 s.
GroupMember member(const QString &id, double bidSecond, MemberState state = MemberState::Waiting)
{
    return {id, kMoment + bidSecond * kOneSecond, kMoment + (bidSecond + 30) * kOneSecond, state};
}

// A member whose auction ends at endSecond, its bid 30 s before.
GroupMember ending(const QString &id, int endSecond)
{
    // ending("B", 405) bids at 375 s and ends at 405 s.
    return member(id, endSecond - 30);
}

}  // namespace

// Checks auction outcomes and their journal lines, the hopeless-snipe test, group verdicts and the
// groups file. Plain slots build their cases inline; data-driven slots read rows from their *_data
// tables.
class TestOutcomes : public QObject {
    Q_OBJECT
private slots:
    // The winner mask matches the user id by first and last letter, ignoring case: "a***e" and
    // "A***E" mean alice, "a***a" does not, and an empty user id never wins. An empty event marks
    // rows where OutcomeOf gives nothing.
    void outcomes_data()
    {
        QTest::addColumn<ItemPageState>("page");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("event");  // empty: no outcome yet
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("status");
        QTest::newRow("won") << sold(2350, "a***e") << "alice"
                             << "won"
                             << "23.50"
                             << "won at 23.50";
        QTest::newRow("won, the site's mask in capitals") << sold(2350, "A***E") << "alice"
                                                          << "won"
                                                          << "23.50"
                                                          << "won at 23.50";
        QTest::newRow("lost") << sold(3100, "r***2") << "alice"
                              << "lost"
                              << "31.00 r***2"
                              << "lost: went for 31.00, your maximum 25.00";
        QTest::newRow("lost to a bidder masked like a near name")
            << sold(3100, "a***a") << "alice"
            << "lost"
            << "31.00 a***a"
            << "lost: went for 31.00, your maximum 25.00";
        QTest::newRow("no user id: never won") << sold(3100, "x***x") << ""
                                               << "lost"
                                               << "31.00 x***x"
                                               << "lost: went for 31.00, your maximum 25.00";
        QTest::newRow("reserve not met")
            << ItemPageState{Stage::ReserveNotMet, 1800, 2, QString(), Reserve::NotMet} << "alice"
            << "unsold"
            << "reserve not met"
            << "not sold: reserve not met";
        QTest::newRow("no bids") << ItemPageState{Stage::NoBids, 0, 0, QString(), Reserve::None}
                                 << "alice"
                                 << "unsold"
                                 << "no bids"
                                 << "not sold: no bids";
        QTest::newRow("still running")
            << ItemPageState{Stage::Running, 2350, 7, "a***e", Reserve::None} << "alice"
            << ""
            << ""
            << "";
        QTest::newRow("unreadable") << ItemPageState() << "alice"
                                    << ""
                                    << ""
                                    << "";
    }
    void outcomes()
    {
        QFETCH(ItemPageState, page);
        QFETCH(QString, userId);
        QFETCH(QString, event);
        QFETCH(QString, detail);
        QFETCH(QString, status);
        // The amount "25" is the user's maximum; the status shows it as 25.00 when an auction is
        // lost.
        const std::optional<outcome::AuctionOutcome> o = outcome::OutcomeOf(page, userId);
        // An outcome exists exactly when the row expects an event; running or unreadable pages
        // give none.
        QCOMPARE(o.has_value(), !event.isEmpty());
        if (!o)
            return;
        const journal::Entry e = outcome::OutcomeEntry(*o, kMoment, "110000000001", "25");
        QCOMPARE(e.event, event);
        QCOMPARE(e.detail, detail);
        QCOMPARE(e.amount, QString("25"));
        QCOMPARE(outcome::OutcomeStatus(*o, "25"), status);
        // Through the journal file and back, as the tracker reads it after a restart.
        const QList<journal::Entry> back = journal::ParseLines(journal::FormatLine(e));
        QCOMPARE(back.size(), 1);
        QCOMPARE(outcome::StatusOfEntry(back.first()), status);
        QCOMPARE(outcome::OutcomeFromEntry(back.first())->result, o->result);
    }

    // StatusOfEntry gives empty text when the detail does not fit the event's form. This covers a
    // won detail that is not money, a comma decimal, an unknown unsold reason, a skipped detail
    // with one or three amounts, and an answered event.
    void entriesThatTellNoStatus()
    {
        const QList<journal::Entry> entries = {
            {kMoment, "1", "25", journal::Won, "soon"},
            {kMoment, "1", "25", journal::Won, ""},
            {kMoment, "1", "25", journal::Lost, "31,00 r***2"},
            {kMoment, "1", "25", journal::Unsold, "sold out"},
            {kMoment, "1", "25", journal::Skipped, "31.00"},
            {kMoment, "1", "25", journal::Skipped, "31.00 25.00 1.00"},
            {kMoment, "1", "25", journal::Answered, "23.50"},
        };
        for (const journal::Entry &e : entries)
            QVERIFY2(outcome::StatusOfEntry(e).isEmpty(), qPrintable(e.event + ' ' + e.detail));
        // An amount that is not money is shown as the row holds it.
        QCOMPARE(outcome::StatusOfEntry({kMoment, "1", " lots ", journal::Lost, "31.00 r***2"}),
                 QString("lost: went for 31.00, your maximum lots"));
        // A row only tracked (amount 0) neither won nor lost: the auction ended.
        QCOMPARE(outcome::StatusOfEntry({kMoment, "1", "0.00", journal::Lost, "12.50 r***2"}),
                 QString("ended: went for 12.50"));
        QCOMPARE(outcome::StatusOfEntry({kMoment, "1", "0.00", journal::Won, "12.50"}),
                 QString("ended: went for 12.50"));
        QCOMPARE(outcome::StatusOfEntry({kMoment, "1", "0", journal::Unsold, "no bids"}),
                 QString("not sold: no bids"));
    }

    // Once someone has bid, a snipe is hopeless unless the amount reaches price plus the increment
    // of the price's band. For example, 24.50 + 0.50 = 25.00 is enough but 24.51 is not, and at
    // 100.00 the step is 2.50. With no bids the start price itself is enough, and amount 0 is
    // never hopeless.
    void skip_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("bids");
        QTest::addColumn<bool>("hopeless");
        QTest::newRow("far above") << "31.00"
                                   << "25.00" << 7 << true;
        QTest::newRow("one increment below: still winnable") << "24.50"
                                                             << "25.00" << 7 << false;
        QTest::newRow("a cent more: hopeless") << "24.51"
                                               << "25.00" << 7 << true;
        QTest::newRow("at the amount") << "25.00"
                                       << "25.00" << 7 << true;
        QTest::newRow("low band") << "0.95"
                                  << "1.00" << 1 << false;
        QTest::newRow("low band, a cent more") << "0.96"
                                               << "1.00" << 1 << true;
        QTest::newRow("the increment of the price's band") << "100.00"
                                                           << "102.50" << 3 << false;
        QTest::newRow("the band's increment, a cent short") << "100.00"
                                                            << "102.49" << 3 << true;
        // ParseMoney reads "1,000" as 1000.00. With 990.00 in a band whose step is at most 10.00,
        // the snipe stays winnable.
        QTest::newRow("high band") << "990.00"
                                   << "1,000" << 40 << false;
        QTest::newRow("nobody bid: the start price may be bid") << "25.00"
                                                                << "25.00" << 0 << false;
        QTest::newRow("nobody bid, start above the amount") << "25.01"
                                                            << "25.00" << 0 << true;
        QTest::newRow("no amount: no snipe to skip") << "31.00"
                                                     << "0" << 7 << false;
        QTest::newRow("far below") << "1.00"
                                   << "25.00" << 1 << false;
    }
    void skip()
    {
        QFETCH(QString, price);
        QFETCH(QString, amount);
        QFETCH(int, bids);
        QFETCH(bool, hopeless);
        Cents p = 0, a = 0;
        // Prices and amounts are parsed as the site shows them. A row whose text fails to parse
        // fails here, before SnipeIsHopeless is asked.
        QVERIFY(ParseMoney(price, &p) && ParseMoney(amount, &a));
        QCOMPARE(outcome::SnipeIsHopeless(p, a, bids), hopeless);
    }

    // What the status says of a snipe the site would refuse, by the price of its page.
    void belowPriceNote_data()
    {
        QTest::addColumn<qint64>("price");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<int>("bids");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("note");
        // A note names the current price when the amount is below it. At the price but short of
        // price plus increment (41.00 + 1.00 = 42.00), it names the least bid. A non-empty
        // currency goes in front of each sum with one blank.
        QTest::newRow("under the price")
            << Cents(4100) << "" << 3 << Cents(2500) << "below the current price 41.00";
        QTest::newRow("a cent under the price, in dollars")
            << Cents(4100) << "US $" << 3 << Cents(4099) << "below the current price US $41.00";
        QTest::newRow("at the price, under the least bid")
            << Cents(4100) << "GBP" << 3 << Cents(4100)
            << "below the least bid GBP 42.00 at the current price GBP 41.00";
        QTest::newRow("the least bid") << Cents(4100) << "" << 3 << Cents(4200) << "";
        // With no bids, or with kBidsNotShown, the price itself is enough, so only an amount below
        // it gets a note.
        QTest::newRow("nobody bid: the start price is enough")
            << Cents(4100) << "" << 0 << Cents(4100) << "";
        QTest::newRow("no count given: the price is enough")
            << Cents(4100) << "" << kBidsNotShown << Cents(4100) << "";
        QTest::newRow("no count given, under the price")
            << Cents(4100) << "" << kBidsNotShown << Cents(4000) << "below the current price 41.00";
        QTest::newRow("amount 0 is no snipe") << Cents(4100) << "" << 3 << Cents(0) << "";
    }
    void belowPriceNote()
    {
        QFETCH(qint64, price);
        QFETCH(QString, currency);
        QFETCH(int, bids);
        QFETCH(qint64, amount);
        QFETCH(QString, note);
        // BelowPriceNote takes the amount before the bid count, unlike the column order.
        QCOMPARE(outcome::BelowPriceNote(price, currency, amount, bids), note);
    }

    void skippedEntryAndStatus()
    {
        // The skipped detail holds exactly two sums, price then maximum. That is the form
        // StatusOfEntry reads back; one or three sums gave no status in entriesThatTellNoStatus.
        const journal::Entry e = outcome::SkippedEntry(kMoment, "110000000001", "25", 3100, 2500);
        QCOMPARE(e.event, QString("skipped"));
        QCOMPARE(e.detail, QString("31.00 25.00"));
        QCOMPARE(e.amount, QString("25"));
        const QString status("outbid before the snipe: price 31.00, your maximum 25.00");
        QCOMPARE(outcome::SkippedStatus(3100, 2500), status);
        QCOMPARE(outcome::StatusOfEntry(journal::ParseLines(journal::FormatLine(e)).first()),
                 status);
    }

    // States are compared as ints because the column is int. "clock" changes nothing, and "failed"
    // after "confirmed" keeps Confirmed since the bid may stand. A start after a failure or a
    // cancel returns to Running, won stays won, and an answer saying outbid gives Outbid until a
    // later answer or outcome replaces it.
    void memberStateFromJournal_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("state");
        const int Waiting = int(MemberState::Waiting), Running = int(MemberState::Running),
                  Confirmed = int(MemberState::Confirmed), Won = int(MemberState::Won),
                  NotWon = int(MemberState::NotWon);
        QTest::newRow("nothing yet") << QStringList{} << Waiting;
        QTest::newRow("the clock only") << QStringList{"clock"} << Waiting;
        QTest::newRow("agent at work")
            << QStringList{"started", "signed-in", "page-loaded"} << Running;
        QTest::newRow("confirmed")
            << QStringList{"started", "page-loaded", "confirmed"} << Confirmed;
        QTest::newRow("answered") << QStringList{"started", "confirmed", "answered"} << Confirmed;
        QTest::newRow("failed after confirming: the bid may stand")
            << QStringList{"started", "confirmed", "failed"} << Confirmed;
        QTest::newRow("failed before confirming") << QStringList{"started", "failed"} << NotWon;
        QTest::newRow("failed, then started again by the tracker")
            << QStringList{"started", "failed", "restarted"} << Running;
        QTest::newRow("sign-in refused") << QStringList{"started", "sign-in-refused"} << NotWon;
        QTest::newRow("skipped") << QStringList{"skipped"} << NotWon;
        QTest::newRow("called off") << QStringList{"started", "cancelled"} << NotWon;
        QTest::newRow("called off, then launched again")
            << QStringList{"started", "cancelled", "started"} << Running;
        QTest::newRow("won") << QStringList{"started", "confirmed", "answered", "won"} << Won;
        QTest::newRow("lost") << QStringList{"started", "confirmed", "answered", "lost"} << NotWon;
        QTest::newRow("unsold") << QStringList{"unsold"} << NotWon;
        QTest::newRow("won stays won") << QStringList{"won", "started", "failed"} << Won;
        const int Outbid = int(MemberState::Outbid);
        QTest::newRow("answered: outbid")
            << QStringList{"started", "confirmed", "answered:Bid confirmed - you have been outbid"}
            << Outbid;
        QTest::newRow("answered: outbid, then the agent failed")
            << QStringList{"started", "confirmed", "answered:You've been OUTBID", "failed"}
            << Outbid;
        QTest::newRow("answered again after a new sign-in: the latest answer counts")
            << QStringList{"confirmed", "answered:Bid confirmed - you have been outbid",
                           "answered:Bid confirmed"}
            << Confirmed;
        QTest::newRow("outbid, then lost") << QStringList{"answered:outbid", "lost"} << NotWon;
        QTest::newRow("outbid, yet won") << QStringList{"answered:outbid", "won"} << Won;
    }
    void memberStateFromJournal()
    {
        QFETCH(QStringList, events);
        QFETCH(int, state);
        QList<journal::Entry> entries;
        for (const QString &event : events)
            entries.append({kMoment, "1", "25", event.section(':', 0, 0), event.section(':', 1)});
        QCOMPARE(int(MemberStateFromJournal(entries)), state);
    }

    // Bid moments, not list order, rank the members: A at 100 s, B at 200 s, C at 300 s. A member
    // waits for the earliest one before it whose outcome is unknown. A won member calls off later
    // Waiting or Running members, but Confirmed and Outbid bids stay.
    void judge_data()
    {
        QTest::addColumn<QList<GroupMember>>("members");
        QTest::addColumn<QString>("judged");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QString>("waitFor");
        using S = MemberState;
        const auto group = [](S a, S b, S c) {
            // Given out of order: the bid moments decide.
            return QList<GroupMember>{member("C", 300, c), member("A", 100, a),
                                      member("B", 200, b)};
        };
        // The column is added after the lambda; rows still stream their values in column order,
        // with the second last.
        QTest::addColumn<int>("second");  // the moment judged, in seconds from kMoment
        const int Free = GroupVerdict::Free, Wait = GroupVerdict::Wait, Held = GroupVerdict::Held,
                  CallOff = GroupVerdict::CallOff;
        QTest::newRow("first goes")
            << group(S::Waiting, S::Waiting, S::Waiting) << "A" << Free << "" << 0;
        QTest::newRow("second waits for the first")
            << group(S::Waiting, S::Waiting, S::Waiting) << "B" << Wait << "A" << 0;
        QTest::newRow("third waits for the first unknown")
            << group(S::Waiting, S::Waiting, S::Waiting) << "C" << Wait << "A" << 0;
        QTest::newRow("first running")
            << group(S::Running, S::Waiting, S::Waiting) << "B" << Wait << "A" << 0;
        QTest::newRow("first confirmed, outcome unknown")
            << group(S::Confirmed, S::Waiting, S::Waiting) << "B" << Wait << "A" << 0;
        QTest::newRow("first not won: second goes")
            << group(S::NotWon, S::Waiting, S::Waiting) << "B" << Free << "" << 0;
        QTest::newRow("first not won: third waits for the second")
            << group(S::NotWon, S::Waiting, S::Waiting) << "C" << Wait << "B" << 0;
        QTest::newRow("two not won: third goes")
            << group(S::NotWon, S::NotWon, S::Waiting) << "C" << Free << "" << 0;
        QTest::newRow("first won: second called off")
            << group(S::Won, S::Waiting, S::Waiting) << "B" << CallOff << "" << 0;
        QTest::newRow("first won: third called off")
            << group(S::Won, S::Waiting, S::Waiting) << "C" << CallOff << "" << 0;
        QTest::newRow("first won: a running agent called off")
            << group(S::Won, S::Running, S::Waiting) << "B" << CallOff << "" << 0;
        QTest::newRow("first won: a confirmed bid stays")
            << group(S::Won, S::Confirmed, S::Waiting) << "B" << Free << "" << 0;
        QTest::newRow("the won one itself")
            << group(S::Won, S::Waiting, S::Waiting) << "A" << Free << "" << 0;
        QTest::newRow("a later one won: the earlier, decided, stays")
            << group(S::NotWon, S::NotWon, S::Won) << "A" << Free << "" << 0;
        QTest::newRow("not a member")
            << group(S::Waiting, S::Waiting, S::Waiting) << "D" << Free << "" << 0;
        QTest::newRow("equal bid moments: the first given goes first")
            << QList<GroupMember>{member("X", 100), member("Y", 100)} << "Y" << Wait << "X" << 0;
        // An earlier outcome that does not come: outbid at the site lets the next go; any other
        // holds it, a minute after that member's end.
        QTest::newRow("first outbid, outcome unknown: second goes")
            << group(S::Outbid, S::Waiting, S::Waiting) << "B" << Free << "" << 0;
        QTest::newRow("first outbid: third waits for the second")
            << group(S::Outbid, S::Waiting, S::Waiting) << "C" << Wait << "B" << 0;
        // A ends at 130 s, so at 189 s, 59 s after its end, B still waits; from 190 s, a full
        // minute after, B is held for A.
        QTest::newRow("first confirmed, 59 s after its end: second waits")
            << group(S::Confirmed, S::Waiting, S::Waiting) << "B" << Wait << "A" << 189;
        QTest::newRow("first confirmed, a minute after its end: second held")
            << group(S::Confirmed, S::Waiting, S::Waiting) << "B" << Held << "A" << 190;
        QTest::newRow("first never launched, a minute after its end: second held")
            << group(S::Waiting, S::Waiting, S::Waiting) << "B" << Held << "A" << 190;
        // At 500 s C is held for A, the earliest unknown member, not for B.
        QTest::newRow("held: the third for the first too")
            << group(S::Running, S::Waiting, S::Waiting) << "C" << Held << "A" << 500;
        // B ends at 230 s, so at 290 s, a minute after B's end, C is held for B.
        QTest::newRow("second's outcome late, the first's known: third held for the second")
            << group(S::NotWon, S::Confirmed, S::Waiting) << "C" << Held << "B" << 290;
        QTest::newRow("first won: an outbid bid stays")
            << group(S::Won, S::Outbid, S::Waiting) << "B" << Free << "" << 0;
        QTest::newRow("second outbid, then the first won: third called off")
            << group(S::Won, S::Outbid, S::Waiting) << "C" << CallOff << "" << 0;
    }
    void judge()
    {
        QFETCH(QList<GroupMember>, members);
        QFETCH(QString, judged);
        QFETCH(int, verdict);
        QFETCH(QString, waitFor);
        QFETCH(int, second);
        // The verdict is judged at kMoment plus the row's seconds.
        const GroupVerdict v = Judge(members, judged, kMoment + second * kOneSecond);
        QCOMPARE(int(v.kind), verdict);
        QCOMPARE(v.waitFor, waitFor);
    }

    // In the first case the last clause shortens "Oak bookend B" to "B". Identical names, names
    // with no shared start, and a name that merely begins another keep the full name.
    void heldNotes()
    {
        const QList<QPair<QStringList, QString>> cases = {
            {{"Oak bookend B", "Oak bookend A"},
             "Oak bookend B is held: the outcome of Oak bookend A could not be read; take B out of "
             "the group to snipe it"},
            {{"Brass desk lamp", "Floor lamp"},
             "Brass desk lamp is held: the outcome of Floor lamp could not be read; take Brass "
             "desk lamp out of the group to snipe it"},
            {{"Lamp", "Lamp"},
             "Lamp is held: the outcome of Lamp could not be read; take Lamp out of the group to "
             "snipe it"},
            {{"Lamp", "Lamp with shade"},
             "Lamp is held: the outcome of Lamp with shade could not be read; take Lamp out of "
             "the group to snipe it"}};
        for (const auto &c : cases)
            QCOMPARE(HeldNote(c.first.at(0), c.first.at(1)), c.second);
        // AnswerSaysOutbid looks for outbid in the site's answer. The memberStateFromJournal rows
        // show it also matching "OUTBID" in capitals.
        QVERIFY(AnswerSaysOutbid("Bid confirmed - you have been outbid"));
        QVERIFY(AnswerSaysOutbid("You've been outbid by an automatic bid"));
        QVERIFY(!AnswerSaysOutbid("Bid confirmed"));
        QVERIFY(!AnswerSaysOutbid("You are the high bidder"));
    }

    void tooClose_data()
    {
        // Pairs name the later member and the earliest earlier member whose end lies too close.
        // Results follow the order of ends whatever the input order: in "three, four minutes
        // apart" C is 480 s from A, far enough, but only 240 s from B.
        QTest::addColumn<QList<GroupMember>>("members");
        QTest::addColumn<QList<TooClose>>("expected");
        // With a bid offset of 30 s, the later's agent starts 6 min 30 s before its end and the
        // earlier's outcome is known 15 s after its end: ends must lie 6 min 45 s apart.
        QTest::newRow("ten minutes apart")
            << QList<GroupMember>{ending("A", 0), ending("B", 600)} << QList<TooClose>{};
        QTest::newRow("just far enough")
            << QList<GroupMember>{ending("A", 0), ending("B", 405)} << QList<TooClose>{};
        QTest::newRow("a second too close")
            << QList<GroupMember>{ending("A", 0), ending("B", 404)} << QList<TooClose>{{"B", "A"}};
        QTest::newRow("three, four minutes apart")
            << QList<GroupMember>{ending("C", 480), ending("A", 0), ending("B", 240)}
            << QList<TooClose>{{"B", "A"}, {"C", "B"}};
        QTest::newRow("the third too close to the second only")
            << QList<GroupMember>{ending("A", 0), ending("B", 1000), ending("C", 1100)}
            << QList<TooClose>{{"C", "B"}};
        // C lies within 405 s of both A and B, and is reported against A, the earlier.
        QTest::newRow("the third too close to the first")
            << QList<GroupMember>{ending("A", 0), ending("B", 100), ending("C", 200)}
            << QList<TooClose>{{"B", "A"}, {"C", "A"}};
        QTest::newRow("one member") << QList<GroupMember>{ending("A", 0)} << QList<TooClose>{};
    }
    void tooClose()
    {
        QFETCH(QList<GroupMember>, members);
        QFETCH(QList<TooClose>, expected);
        // Six minutes plus the 30 s bid offset gives the agent's 6 min 30 s lead from the comment
        // above.
        const QList<TooClose> found = TooCloseToWait(members, Duration(0, 6, 0));
        QCOMPARE(found.size(), expected.size());
        for (qsizetype i = 0; i < found.size(); ++i) {
            QCOMPARE(found.at(i).member, expected.at(i).member);
            QCOMPARE(found.at(i).earlier, expected.at(i).earlier);
        }
    }

    // SetGroup trims the name and turns each inner blank, tab or line break into one space, so "\t
    // " becomes two spaces. Assigning an id again moves it to the new group, a blank name takes it
    // out of its group, and Remove drops it.
    void groupNames()
    {
        AuctionGroups groups;
        groups.SetGroup({"1", "2", "3"}, "  lamps\t for\nthe desk ");
        groups.SetGroup({"4"}, "chairs");
        QCOMPARE(groups.GroupOf("1"), QString("lamps  for the desk"));
        QCOMPARE(groups.GroupOf("5"), QString());
        groups.SetGroup({"3", "4"}, "chairs");
        groups.SetGroup({"2"}, "   ");
        QStringList lamps = groups.Members("lamps  for the desk");
        QCOMPARE(lamps, QStringList{"1"});
        QStringList chairs = groups.Members("chairs");
        chairs.sort();
        QCOMPARE(chairs, (QStringList{"3", "4"}));
        QCOMPARE(groups.GroupOf("2"), QString());
        groups.Remove("1");
        QVERIFY(groups.Members("lamps  for the desk").isEmpty());
        // Each member is written as id, tab, group name and CRLF.
        QCOMPARE(groups.ToBytes(), QByteArray("3\tchairs\r\n4\tchairs\r\n"));
    }

    // With no groups file, Load gives empty groups. Save writes names as UTF-8, and FromBytes
    // accepts CR or LF breaks and blank lines; equality here does not depend on line order.
    void groupsFile()
    {
        TempWorkDir dir;
        QVERIFY(AuctionGroups::Load().IsEmpty());  // no file yet: no groups
        AuctionGroups groups;
        groups.SetGroup({"110000000001", "110000000002"}, QString("L\u00e4mpchen"));
        groups.SetGroup({"110000000003"}, "chairs");
        groups.Save();
        QCOMPARE(readFile(auctiongroups::kFileName),
                 QByteArray("110000000001\tL\xc3\xa4mpchen\r\n110000000002\tL\xc3\xa4mpchen\r\n"
                            "110000000003\tchairs\r\n"));
        QVERIFY(AuctionGroups::Load() == groups);
        // Other line breaks and blank lines read as well.
        QVERIFY(AuctionGroups::FromBytes("\n110000000003\tchairs\r110000000001\tL\xc3\xa4mpchen"
                                         "\n\n110000000002\tL\xc3\xa4mpchen")
                == groups);
        // An auction id may begin with a byte-order mark and comes back with it; an editor's
        // mark in front of the file is not part of the first id.
        AuctionGroups marked;
        // A byte-order mark inside an id survives ToBytes and FromBytes. A UTF-8 mark in front of
        // the whole file is dropped.
        marked.SetGroup({QString(QChar(0xFEFF)) + "7"}, "chairs");
        QVERIFY(AuctionGroups::FromBytes(marked.ToBytes()) == marked);
        QVERIFY(AuctionGroups::FromBytes("\xEF\xBB\xBF" + groups.ToBytes()) == groups);
    }

    // The error message starts with "line N " for the first bad line; in "an auction twice" that
    // is the second mention of id 1.
    void unreadableGroupsFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("line");
        QTest::newRow("no tab") << QByteArray("1\tlamps\n2 lamps\n") << "line 2 ";
        QTest::newRow("no name") << QByteArray("1\t \n") << "line 1 ";
        QTest::newRow("no id") << QByteArray("1\tlamps\r\n\tlamps\r\n") << "line 2 ";
        QTest::newRow("a third field") << QByteArray("1\tlamps\tmore\n") << "line 1 ";
        QTest::newRow("an auction twice") << QByteArray("1\tlamps\n1\tchairs\n") << "line 2 ";
        QTest::newRow("not UTF-8") << QByteArray("1\tL\xe4mpchen\n") << "line 1 ";
        // The length is given because the bytes contain NUL, which would end a plain C string.
        QTest::newRow("binary") << QByteArray("\x7f\x45\x4c\x46\x02\x01\x01\0\0\0", 10)
                                << "line 1 ";
    }
    void unreadableGroupsFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, line);
        TempWorkDir dir;
        writeFile(auctiongroups::kFileName, bytes);
        // Load must throw FileError; reaching QFAIL means the bad file was read.
        try {
            AuctionGroups::Load();
            QFAIL("read");
        } catch (const FileError &e) {
            QVERIFY2(e.message().startsWith(line), qPrintable(e.message()));
        }
        // Kept aside like an unreadable grid, so that the next save loses nothing.
        QCOMPARE(KeepUnreadableGridFile(auctiongroups::kFileName).valueOr({}),
                 auctiongroups::kFileName + ".unreadable");
        QCOMPARE(readFile(auctiongroups::kFileName + ".unreadable"), bytes);
        QVERIFY(AuctionGroups::Load().IsEmpty());
    }
};

// Only a core application is created; none of these tests shows a widget.
QTEST_GUILESS_MAIN(TestOutcomes)
#include "tst_outcomes.moc"
