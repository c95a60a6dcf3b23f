// The bid run as sequences of events and the actions it answers with: the countdown, the
// sign-in, pages that are not the bid form, the confirmation and the site's answer.
#include "bidrun.h"
#include "datetime.h"
#include "numbertext.h"

#include <QtTest>

namespace {

const double kBidMoment = EncodeDateTime(2008, 3, 16, 14, 23, 45, 500);
const QString kSignInTitle = BidRun::kSignInTitle;

double at(const QString &seconds)
{
    return kBidMoment + seconds.toDouble() * kOneSecond;
}

QString describe(const BidRun::Action &action)
{
    switch (action.kind) {
    case BidRun::Action::Kind::Navigate:
        return QStringLiteral("navigate ") + action.amount;
    case BidRun::Action::Kind::SignIn:
        return QStringLiteral("sign-in");
    case BidRun::Action::Kind::Submit:
        return QStringLiteral("submit");
    case BidRun::Action::Kind::Finish:
        return QStringLiteral("finish");
    case BidRun::Action::Kind::Journal:
        break;
    }
    return action.event + QLatin1Char('|') + action.detail;
}

// Plays the steps, each "<event> <seconds from the bid moment> ...":
//   count <t>              Timer1's tick           tick <t>    the 1 s tick
//   page <t> <kind> <title> a page of the latest navigation; kind bid, signin, other or 500
//   stale <t> <kind> <title> a page of the navigation before
//   change <amount>        cancel                  refuse-sign-in / refuse-submit: the next
//                                                  one cannot be sent
// Sign-ins and confirmations are reported sent at once, as the window reports them.
QStringList play(BidRun &run, const QStringList &steps)
{
    QStringList seen;
    bool signInFails = false;
    bool submitFails = false;
    double now = at(QStringLiteral("-600"));
    auto take = [&](const BidRun::Actions &actions, auto &self) -> void {
        for (const BidRun::Action &action : actions) {
            seen.append(describe(action));
            if (action.kind == BidRun::Action::Kind::SignIn) {
                self(run.SignInSent(action.navigation, !signInFails), self);
                signInFails = false;
            } else if (action.kind == BidRun::Action::Kind::Submit) {
                self(run.SubmitSent(action.navigation, !submitFails, now), self);
                submitFails = false;
            }
        }
    };
    take(run.Start(now), take);
    for (const QString &step : steps) {
        const QStringList parts = step.split(QLatin1Char(' '));
        const QString &event = parts.at(0);
        if (parts.size() > 1 && event != QLatin1String("change"))
            now = at(parts.at(1));
        if (event == QLatin1String("count")) {
            take(run.CountdownTick(now), take);
        } else if (event == QLatin1String("tick")) {
            take(run.Tick(now), take);
        } else if (event == QLatin1String("page") || event == QLatin1String("stale")) {
            BidRun::Page page;
            page.now = now;
            page.navigation = run.navigation() - (event == QLatin1String("stale") ? 1 : 0);
            const QString &kind = parts.at(2);
            page.title = parts.mid(3).join(QLatin1Char(' '));
            page.bidForm = kind == QLatin1String("bid");
            page.signInForm = kind == QLatin1String("signin");
            if (page.signInForm)
                page.title = kSignInTitle;
            page.httpStatus = kind == QLatin1String("500") ? 500 : 200;
            take(run.PageLoaded(page), take);
        } else if (event == QLatin1String("change")) {
            take(run.AmountChanged(parts.at(1)), take);
        } else if (event == QLatin1String("cancel")) {
            take(run.Cancel(), take);
        } else if (event == QLatin1String("refuse-sign-in")) {
            signInFails = true;
        } else if (event == QLatin1String("refuse-submit")) {
            submitFails = true;
        } else {
            qFatal("unknown step %s", qPrintable(step));
        }
    }
    return seen;
}

BidRun::Job job(const QString &bidMoment = FloatToText(kBidMoment), bool rehearsal = false)
{
    BidRun::Job j;
    j.bidMomentText = bidMoment;
    j.amount = QStringLiteral("12.50");
    j.jobFile = QStringLiteral("BID-1-3.TDL");
    j.rehearsal = rehearsal;
    return j;
}

const QString bidPage = QStringLiteral("Review and confirm your bid");

}  // namespace

class TestBidRun : public QObject {
    Q_OBJECT
private slots:
    void runs_data();
    void runs();
    void pagesOfAnOlderNavigationAreIgnored();
};

void TestBidRun::runs_data()
{
    QTest::addColumn<bool>("rehearsal");
    QTest::addColumn<QString>("bidMoment");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<int>("outcome");
    const QString moment = FloatToText(kBidMoment);
    using O = BidRun::Outcome;
    const QString started = QStringLiteral("started|BID-1-3.TDL");
    const QString loaded = QStringLiteral("page-loaded|") + bidPage;

    QTest::newRow("a bid: page, confirmation at a count of 3, answer")
        << false << moment
        << QStringList{"count -300.5", "page -299 bid " + bidPage,    "count -6.5", "count -4",
                       "count -3.5",   "page -3 other Bid confirmed", "count 0"}
        << QStringList{started,           "navigate 12.50",         loaded,  "submit",
                       "confirmed|3.500", "answered|Bid confirmed", "finish"}
        << int(O::Answered);
    QTest::newRow("late start: confirmed as soon as the page is there")
        << false << moment << QStringList{"count 10", "page 11 bid " + bidPage}
        << QStringList{started, "navigate 12.50", loaded, "submit", "confirmed|-11.000"}
        << int(O::None);
    QTest::newRow("first tick 2 s before: the bid waits for the page")
        << false << moment << QStringList{"count -2", "tick -1", "page -0.5 bid " + bidPage}
        << QStringList{started, "navigate 12.50", loaded, "submit", "confirmed|0.500"}
        << int(O::None);
    QTest::newRow("a page between the sign-in and the bid page")
        << false << moment << QStringList{"count -300",
                                          "page -299 signin",
                                          "page -298 other Signing in - please wait",
                                          "tick -297",
                                          "page -297 bid " + bidPage,
                                          "tick -290",
                                          "count -2"}
        << QStringList{started, "navigate 12.50", "sign-in",        "signed-in|",
                       loaded,  "submit",         "confirmed|2.000"}
        << int(O::None);
    QTest::newRow("an untitled page between the sign-in and the bid page")
        << false << moment
        << QStringList{"count -300", "page -299 signin", "page -298 other",
                       "tick -294",  "tick -293",        "page -292 bid " + bidPage}
        << QStringList{started, "navigate 12.50", "sign-in", "signed-in|", "navigate 12.50", loaded}
        << int(O::None);
    QTest::newRow("500 once, then the bid page")
        << false << moment
        << QStringList{"count -300", "page -299 500 500 Server busy", "tick -295",
                       "tick -294",  "page -293 bid " + bidPage,      "tick -280"}
        << QStringList{started, "navigate 12.50", "navigate 12.50", loaded} << int(O::None);
    QTest::newRow("a page that never moves on: asked for three times more, then failed")
        << false << moment << QStringList{"count -300", "page -299 other Item not found",
                                          "tick -294",  "page -293 other Item not found",
                                          "tick -288",  "page -287 other Item not found",
                                          "tick -282",  "page -281 other Item not found",
                                          "tick -277",  "tick -276",
                                          "count -2"}
        << QStringList{started,          "navigate 12.50", "navigate 12.50",
                       "navigate 12.50", "navigate 12.50", "failed|Item not found",
                       "finish"}
        << int(O::Failed);
    QTest::newRow("an empty 500 page that never moves on names its status")
        << false << moment << QStringList{"count -300",    "page -299 500", "tick -294",
                                          "page -293 500", "tick -288",     "page -287 500",
                                          "tick -282",     "page -281 500", "tick -276"}
        << QStringList{started,          "navigate 12.50", "navigate 12.50",
                       "navigate 12.50", "navigate 12.50", "failed|the site answered 500",
                       "finish"}
        << int(O::Failed);
    QTest::newRow("due while another page shows: sent once the bid form is back, once")
        << false << moment << QStringList{"count -5", "page -4.5 other Please wait", "count -2",
                                          "tick -1",  "page -0.5 bid " + bidPage,    "count 1",
                                          "tick 2"}
        << QStringList{started, "navigate 12.50", loaded, "submit", "confirmed|0.500"}
        << int(O::None);
    QTest::newRow("session expired at the confirmation: signed in, confirmed again")
        << false << moment
        << QStringList{"count -30",        "page -29 bid " + bidPage, "count -3",
                       "page -2.5 signin", "page -2 bid " + bidPage,  "page -1 other Bid confirmed"}
        << QStringList{started,
                       "navigate 12.50",
                       loaded,
                       "submit",
                       "confirmed|3.000",
                       "sign-in",
                       "signed-in|",
                       "submit",
                       "confirmed|2.000",
                       "answered|Bid confirmed",
                       "finish"}
        << int(O::Answered);
    QTest::newRow("the bid form as the answer: not sent again")
        << false << moment
        << QStringList{"count -30",
                       "page -29 bid " + bidPage,
                       "count -3",
                       "page -2.8 bid " + bidPage,
                       "page -2.6 bid " + bidPage,
                       "page -2.4 other Bid confirmed"}
        << QStringList{started,           "navigate 12.50",         loaded,  "submit",
                       "confirmed|3.000", "answered|Bid confirmed", "finish"}
        << int(O::Answered);
    QTest::newRow("a session that runs out at every confirmation: three, then failed")
        << false << moment
        << QStringList{"count -30",
                       "page -29 bid " + bidPage,
                       "count -3",
                       "page -2.9 signin",
                       "page -2.8 bid " + bidPage,
                       "page -2.7 signin",
                       "page -2.6 bid " + bidPage,
                       "page -2.5 signin",
                       "page -2.4 bid " + bidPage}
        << QStringList{started,
                       "navigate 12.50",
                       loaded,
                       "submit",
                       "confirmed|3.000",
                       "sign-in",
                       "signed-in|",
                       "submit",
                       "confirmed|2.800",
                       "sign-in",
                       "signed-in|",
                       "submit",
                       "confirmed|2.600",
                       "sign-in",
                       "signed-in|",
                       "failed|the site did not take the bid",
                       "finish"}
        << int(O::Failed);
    QTest::newRow("a sign-in page before the bid page is asked for is answered")
        << false << moment
        << QStringList{"page -599 signin", "page -598 other Welcome", "count -300",
                       "stale -299 other Welcome", "page -298 bid " + bidPage}
        << QStringList{started, "sign-in", "signed-in|", "navigate 12.50", loaded} << int(O::None);
    QTest::newRow("changes during a slow sign-in: no sign-in counts as refused")
        << false << moment << QStringList{"count -300",       "page -299 signin",
                                          "change 20",        "stale -297 bid " + bidPage,
                                          "page -296 signin", "change 25",
                                          "page -294 signin", "change 30",
                                          "page -292 signin", "page -291 bid " + bidPage}
        << QStringList{started,   "navigate 12.50", "sign-in", "navigate 20",
                       "sign-in", "navigate 25",    "sign-in", "navigate 30",
                       "sign-in", "signed-in|",     loaded}
        << int(O::None);
    QTest::newRow("three refused sign-ins")
        << false << moment
        << QStringList{"count -300",       "page -299 signin", "page -298 signin",
                       "page -297 signin", "page -296 signin", "page -295 signin",
                       "count -2"}
        << QStringList{started,   "navigate 12.50", "sign-in",
                       "sign-in", "sign-in",        "sign-in-refused|3 sign-ins not accepted",
                       "finish"}
        << int(O::SignInRefused);
    QTest::newRow("a sign-in page without its form: asked for again after 5 s")
        << false << moment
        << QStringList{"count -300", "refuse-sign-in", "page -299 signin", "tick -295", "tick -294"}
        << QStringList{started, "navigate 12.50", "sign-in", "navigate 12.50"} << int(O::None);
    QTest::newRow("a change, then the amount 0 calls it off; a change after due is not taken")
        << false << moment
        << QStringList{"change 15", "count -300", "page -299 bid " + bidPage, "change 0",
                       "count -2"}
        << QStringList{started, "navigate 15", loaded, "cancelled|", "finish"} << int(O::Cancelled);
    QTest::newRow("no change once the confirmation is due")
        << false << moment
        << QStringList{"count -5", "count -2", "change 40", "page -1 bid " + bidPage}
        << QStringList{started, "navigate 12.50", loaded, "submit", "confirmed|1.000"}
        << int(O::None);
    QTest::newRow("called off by hand")
        << false << moment << QStringList{"count -300", "cancel", "cancel", "count -2"}
        << QStringList{started, "navigate 12.50", "cancelled|", "finish"} << int(O::Cancelled);
    QTest::newRow("the form cannot be sent")
        << false << moment
        << QStringList{"count -5", "page -4 bid " + bidPage, "refuse-submit", "count -2"}
        << QStringList{started,
                       "navigate 12.50",
                       loaded,
                       "submit",
                       "failed|the bid form could not be sent",
                       "finish"}
        << int(O::Failed);
    QTest::newRow("no page at all: gives up two minutes after the bid moment")
        << false << moment << QStringList{"count -2", "tick 119", "tick 121", "tick 122"}
        << QStringList{started, "navigate 12.50", "failed|the bid page never loaded", "finish"}
        << int(O::Failed);
    QTest::newRow("no answer to the confirmation")
        << false << moment
        << QStringList{"count -5", "page -4 bid " + bidPage, "count -2", "tick 121"}
        << QStringList{started,  "navigate 12.50",  loaded,
                       "submit", "confirmed|2.000", "failed|no answer from the site to the bid",
                       "finish"}
        << int(O::Failed);
    QTest::newRow("a job whose bid moment cannot be read")
        << false << QStringLiteral("soon")
        << QStringList{"count -300", "tick 500", "page -299 bid " + bidPage}
        << QStringList{started, "failed|The bid moment 'soon' is not a number.", "finish"}
        << int(O::Failed);
    QTest::newRow("a rehearsal: every line says so, and no confirmation")
        << true << QString()
        << QStringList{"page -599 signin", "page -598 bid " + bidPage, "count -2"}
        << QStringList{"started|rehearsal: BID-1-3.TDL",
                       "navigate 12.50",
                       "sign-in",
                       "signed-in|rehearsal:",
                       "page-loaded|rehearsal: " + bidPage,
                       "rehearsed|rehearsal: " + bidPage,
                       "finish"}
        << int(O::Rehearsed);
    QTest::newRow("a rehearsal whose sign-in the site refuses")
        << true << QString()
        << QStringList{"page -599 signin", "page -598 signin", "page -597 signin",
                       "page -596 signin"}
        << QStringList{"started|rehearsal: BID-1-3.TDL",
                       "navigate 12.50",
                       "sign-in",
                       "sign-in",
                       "sign-in",
                       "failed|rehearsal: the site refused the sign-in",
                       "finish"}
        << int(O::Failed);
}

void TestBidRun::runs()
{
    QFETCH(bool, rehearsal);
    QFETCH(QString, bidMoment);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, actions);
    QFETCH(int, outcome);
    BidRun run(job(bidMoment, rehearsal));
    QCOMPARE(play(run, steps), actions);
    QCOMPARE(int(run.outcome()), outcome);
    QCOMPARE(run.finished(), outcome != int(BidRun::Outcome::None));
}

// A change while the answers about the old page are on their way: those answers, the bid
// form among them, do not make the new page ready, and the confirmation goes to the new one.
void TestBidRun::pagesOfAnOlderNavigationAreIgnored()
{
    BidRun run(job());
    run.Start(at(QStringLiteral("-600")));
    const BidRun::Actions first = run.CountdownTick(at(QStringLiteral("-300")));
    QCOMPARE(first.size(), 1);
    const int old = first.at(0).navigation;
    const BidRun::Actions change = run.AmountChanged(QStringLiteral("20"));
    QCOMPARE(change.size(), 1);
    QVERIFY(change.at(0).navigation > old);
    QCOMPARE(change.at(0).amount, QStringLiteral("20"));
    QVERIFY(run.CountdownTick(at(QStringLiteral("-2"))).isEmpty());
    BidRun::Page oldPage;
    oldPage.navigation = old;
    oldPage.title = bidPage;
    oldPage.bidForm = true;
    oldPage.now = at(QStringLiteral("-1.5"));
    QVERIFY(run.PageLoaded(oldPage).isEmpty());
    QCOMPARE(run.state(), BidRun::State::PageRequested);
    BidRun::Page newPage = oldPage;
    newPage.navigation = change.at(0).navigation;
    const BidRun::Actions submit = run.PageLoaded(newPage);
    QCOMPARE(submit.size(), 2);
    QCOMPARE(submit.at(1).kind, BidRun::Action::Kind::Submit);
    QCOMPARE(run.amount(), QStringLiteral("20"));
}

QTEST_GUILESS_MAIN(TestBidRun)
#include "tst_bidrun.moc"
