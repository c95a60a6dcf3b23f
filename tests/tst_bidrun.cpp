// The bid run as sequences of events and the actions it answers with: the countdown, the
// sign-in, pages that are not the bid form, the confirmation and the site's answer.
#include "bidrun.h"
#include "datetime.h"
#include "numbertext.h"

#include <QtTest>

#include <cmath>

namespace {

// Every time in the steps and expected lines is counted in seconds from this moment. The job's bid
// moment text is made from it by FloatToText, so the run and the at() helper share one base.
const double kBidMoment = EncodeDateTime(2008, 3, 16, 14, 23, 45, 500);
// Pages of kind signin get this exact title, so the run sees them as the sign-in page. The step's
// own title words are dropped for them.
const QString kSignInTitle = BidRun::kSignInTitle;
// Title of the bid form page. Navigations answered by a site that is up load it, and the
// "page-loaded|" journal lines carry it as their detail.
const QString bidPage = QStringLiteral("Review and confirm your bid");

// Converts seconds from the bid moment into the run's absolute time. For example, at(-3) is
// kBidMoment minus three times kOneSecond, and positive values fall after the bid moment.
double at(double seconds)
{
    return kBidMoment + seconds * kOneSecond;
}

double at(const QString &seconds)
{
    return at(seconds.toDouble());
}

// Renders an action the way the expected lists spell it. A navigation carries its amount
// ("navigate 12.50"); journal actions become "event|detail" (for example "confirmed|3.500"), with
// an empty detail leaving a trailing bar ("signed-in|").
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
    // Reached only by a Journal action, through the break above.
    return action.event + QLatin1Char('|') + action.detail;
}

// Plays steps against a run and writes down what it answers. Each step is
// "<event> <seconds from the bid moment> ...":
//   count <t>                Timer1's tick            tick <t>      the 1 s tick
//   page <t> <kind> <title>  a page of the latest navigation; kind: bid, signin, other, an HTTP
//                            status such as 500 or 503, refused (connection refused) or dropped
//                            (the connection closed without an answer)
//   stale <t> <kind> <title> a page of the navigation before
//   change <amount>          from the tracker         edit <t> <amount>  typed into the field
//   cancel                   refuse-sign-in / refuse-submit: the next one cannot be sent
//   site down|up|manual      how a site answers from now on: down fails every request at once,
//                            up answers the bid page with the bid form and a confirmation with
//                            "Bid confirmed", manual leaves it to the page steps
//   run <t>                  whole seconds up to t: the 1 s ticks, and Timer1's every 3 s from
//                            the first count
// Sign-ins and confirmations are reported sent at once, as the window reports them.
class Player {
public:
    // Keeps a reference, so the run must outlive the player. Each test creates both on the stack
    // with the run declared first.
    explicit Player(BidRun &run) : m_run(run) {}

    // Appended before any follow-up actions are taken, so an action always precedes the actions
    // that answering it produces (for example "submit" before "confirmed|...").
    QStringList seen;        // every action, described
    // The time written is the player's current step time, not the absolute time, so an entry reads
    // like "unreachable@-300|connection refused".
    QStringList journal;     // the journal lines, "event@t|detail"
    // Filled only by Navigate and Submit actions, each with the step time at which the run asked.
    // Sign-ins are not recorded.
    QList<double> requests;  // when the bid page or a confirmation was asked for
    // Counted only while the site mode is "up"; a confirmation sent while the site is down or
    // manual does not count.
    int taken = 0;           // confirmations a site that is up took

    // The run is started at -600, ten minutes before the bid moment, and its actions are taken
    // before any step. This is why "started|..." always opens the seen list.
    void play(const QStringList &steps)
    {
        take(m_run.Start(at(m_now)));
        for (const QString &step : steps)
            playStep(step);
    }

private:
    // Steps are applied strictly in order, and each one leaves m_now at its own time. Steps
    // without a time (cancel, change, site, the refuse flags) therefore act at the time of the
    // step before them.
    void playStep(const QString &step)
    {
        // Split on single spaces. Page titles with spaces are joined again below, so "page -299
        // bid Review and confirm your bid" yields kind "bid" and the full title.
        const QStringList parts = step.split(QLatin1Char(' '));
        const QString &event = parts.at(0);
        // The second word is a time for every event that has one, except change and site, whose
        // second word is an amount or a site mode.
        const bool timed =
            parts.size() > 1 && event != QLatin1String("change") && event != QLatin1String("site");
        if (timed)
            m_now = parts.at(1).toDouble();
        // The first count fixes the phase that "run" uses for its generated 3 s countdown ticks.
        // Later counts tick the run without moving that phase.
        if (event == QLatin1String("count")) {
            if (!m_counting) {
                m_counting = true;
                m_countPhase = m_now;
            }
            take(m_run.CountdownTick(at(m_now)));
        } else if (event == QLatin1String("tick")) {
            take(m_run.Tick(at(m_now)));
        } else if (event == QLatin1String("page") || event == QLatin1String("stale")) {
            // A stale page carries the navigation number just before the run's current one.
            // PageLoaded can then tell that it belongs to an older request.
            const int navigation = m_run.navigation() - (event == QLatin1String("stale") ? 1 : 0);
            load(navigation, parts.at(2), parts.mid(3).join(QLatin1Char(' ')));
        } else if (event == QLatin1String("change")) {
            // The amount is the second word, and the time is whatever the previous step left in
            // m_now.
            take(m_run.AmountChanged(parts.at(1), at(m_now)));
        } else if (event == QLatin1String("edit")) {
            // Unlike change, the time comes first ("edit -200 20"), so the amount is the third
            // word.
            take(m_run.AmountEdited(parts.at(2), at(m_now)));
        } else if (event == QLatin1String("cancel")) {
            take(m_run.Cancel(at(m_now)));
        } else if (event == QLatin1String("refuse-sign-in")) {
            // Only a flag; it is consumed by the next SignIn action in take(), which then reports
            // that sign-in as not sent.
            m_signInFails = true;
        } else if (event == QLatin1String("refuse-submit")) {
            m_submitFails = true;
        } else if (event == QLatin1String("site")) {
            // Changes only how later Navigate and Submit actions are answered. Pages already
            // played are untouched.
            m_site = parts.at(1);
        } else if (event == QLatin1String("run")) {
            // Plays each whole second after the previous step's time up to and including the
            // target. After a step at -300, "run -295" plays -299 through -295. After a step at
            // -2.5, floor gives -3, so the first second played is -2.
            const double until = m_now;
            for (double t = std::floor(m_runFrom) + 1; t <= until; ++t) {
                m_now = t;
                // A countdown tick fires only when t minus the first count's time is an exact
                // multiple of 3. A first count at -300 therefore ticks at -297, -294, …, -3, and a
                // fractional first count gives no generated countdown ticks at all. Within a
                // second, the countdown tick is played before the 1 s tick.
                if (m_counting && std::fmod(t - m_countPhase, 3.0) == 0)
                    take(m_run.CountdownTick(at(t)));
                take(m_run.Tick(at(t)));
            }
        } else {
            // A misspelt step aborts the whole test process rather than being skipped silently.
            qFatal("unknown step %s", qPrintable(step));
        }
        // Set after every step, untimed ones included. The next "run" therefore continues from the
        // latest time, and an untimed step keeps the time it inherited.
        m_runFrom = m_now;
    }

    // Builds the page as the window would report it. The status is 200 unless stated, and only
    // kind "bid" marks the bid form. The page is stamped with the player's current time and the
    // given navigation number.
    void load(int navigation, const QString &kind, const QString &title)
    {
        BidRun::Page page;
        page.now = at(m_now);
        page.navigation = navigation;
        page.title = title;
        page.bidForm = kind == QLatin1String("bid");
        page.httpStatus = 200;
        // Sign-in pages are recognised by the fixed title, which replaces any words the step gave.
        if (kind == QLatin1String("signin")) {
            page.title = kSignInTitle;
        } else if (kind == QLatin1String("refused") || kind == QLatin1String("dropped")) {
            page.httpStatus = 0;
            page.loadError = kind == QLatin1String("refused")
                                 ? QStringLiteral("net::ERR_CONNECTION_REFUSED")
                                 : QStringLiteral("net::ERR_EMPTY_RESPONSE");
            page.title = QStringLiteral("127.0.0.1");  // the engine's own error page
        } else if (kind.toInt() > 0) {
            page.httpStatus = kind.toInt();
        }
        take(m_run.PageLoaded(page));
    }

    // Recursive. The follow-up of a sign-in or confirmation is taken before the remaining actions
    // of the same batch, which mimics the window reporting them as sent at once.
    void take(const BidRun::Actions &actions)
    {
        for (const BidRun::Action &action : actions) {
            seen.append(describe(action));
            switch (action.kind) {
            case BidRun::Action::Kind::Journal:
                journal.append(
                    QStringLiteral("%1@%2|%3").arg(action.event).arg(m_now).arg(action.detail));
                break;
            case BidRun::Action::Kind::SignIn:
                // Reports success unless refuse-sign-in was played. The flag is cleared so that it
                // refuses exactly one sign-in.
                take(m_run.SignInSent(action.navigation, !m_signInFails, at(m_now)));
                m_signInFails = false;
                break;
            case BidRun::Action::Kind::Submit:
                requests.append(m_now);
                // Same single-use pattern as sign-in. The send result goes back to the run before
                // the site's answer page is loaded below.
                take(m_run.SubmitSent(action.navigation, !m_submitFails, at(m_now)));
                m_submitFails = false;
                if (m_site == QLatin1String("up"))
                    ++taken;
                // In up mode the answer loads at the same step time as the confirmation. This is
                // why siteAway expects "confirmed@-3" and "answered@-3" together.
                answer(QStringLiteral("other Bid confirmed"));
                break;
            case BidRun::Action::Kind::Navigate:
                requests.append(m_now);
                // A navigation in up mode is answered at once with the bid form. In manual mode
                // nothing loads, and the test's own page steps supply the answer.
                answer(QStringLiteral("bid ") + bidPage);
                break;
            case BidRun::Action::Kind::Finish:
                break;
            }
        }
    }

    // The site's answer to what was just asked of it, as the site stands.
    void answer(const QString &whenUp)
    {
        // In down mode every request fails at once with a refused connection for the current
        // navigation. whenUp is split into its kind (first word) and its title (the rest).
        if (m_site == QLatin1String("down"))
            load(m_run.navigation(), QStringLiteral("refused"), QString());
        else if (m_site == QLatin1String("up"))
            load(m_run.navigation(), whenUp.section(QLatin1Char(' '), 0, 0),
                 whenUp.section(QLatin1Char(' '), 1));
    }

    // The run being driven; every step and every answer is passed to it.
    BidRun &m_run;
    // Starts ten minutes before the bid moment, the time the run is started at.
    double m_now = -600;
    // Equal to the start, so a "run" before any timed step begins at -599.
    double m_runFrom = -600;
    // Manual by default, so the runs() rows answer only through their own page steps.
    QString m_site = QStringLiteral("manual");
    // Stays false until the first count step. "run" sends countdown ticks only after that.
    bool m_counting = false;
    double m_countPhase = 0;
    bool m_signInFails = false;
    bool m_submitFails = false;
};

// Convenience for runs(), which only needs the described actions and not the journal, requests or
// taken counts.
QStringList play(BidRun &run, const QStringList &steps)
{
    Player player(run);
    player.play(steps);
    return player.seen;
}

// The job every test runs. Its default bid moment is the text of kBidMoment, so at() offsets line
// up with the run. Its amount and file name are the "12.50" in navigate lines and the
// "BID-1-3.TDL" in the started line.
BidRun::Job job(const QString &bidMoment = FloatToText(kBidMoment), bool rehearsal = false)
{
    BidRun::Job j;
    j.bidMomentText = bidMoment;
    j.amount = QStringLiteral("12.50");
    j.jobFile = QStringLiteral("BID-1-3.TDL");
    j.rehearsal = rehearsal;
    return j;
}

}  // namespace

// Three tests. Two are table-driven and replay step scripts through Player: runs compares the
// described actions, siteAway compares the journal, request times and confirmations taken. The
// third drives the run by hand to check navigation numbers.
class TestBidRun : public QObject {
    Q_OBJECT
private slots:
    void runs_data();
    void runs();
    void siteAway_data();
    void siteAway();
    void pagesOfAnOlderNavigationAreIgnored();
};

// Each row gives a step script and the exact list of described actions it must produce, plus the
// final outcome as an int. Any extra, missing or reordered action fails the row.
void TestBidRun::runs_data()
{
    QTest::addColumn<bool>("rehearsal");
    QTest::addColumn<QString>("bidMoment");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<int>("outcome");
    // The bid moment as job text. Rows with an unreadable moment or a rehearsal pass their own
    // text instead.
    const QString moment = FloatToText(kBidMoment);
    using O = BidRun::Outcome;
    const QString started = QStringLiteral("started|BID-1-3.TDL");
    const QString loaded = QStringLiteral("page-loaded|") + bidPage;

    // Nothing is sent on the count at -4, and the confirmation goes out on the count at -3.5,
    // logged as 3.500 s before the bid moment. The page at -3 is then the site's answer, which
    // finishes the run.
    QTest::newRow("a bid: page, confirmation at a count of 3, answer")
        << false << moment
        << QStringList{"count -300.5", "page -299 bid " + bidPage,    "count -6.5", "count -4",
                       "count -3.5",   "page -3 other Bid confirmed", "count 0"}
        << QStringList{started,           "navigate 12.50",         loaded,  "submit",
                       "confirmed|3.500", "answered|Bid confirmed", "finish"}
        << int(O::Answered);
    // A detail of -11.000 means the confirmation went out 11 s after the bid moment. No answer
    // page follows, so the outcome stays None.
    QTest::newRow("late start: confirmed as soon as the page is there")
        << false << moment << QStringList{"count 10", "page 11 bid " + bidPage}
        << QStringList{started, "navigate 12.50", loaded, "submit", "confirmed|-11.000"}
        << int(O::None);
    // The count at -2 both navigates and makes the confirmation due, so the bid form arriving at
    // -0.5 is confirmed at once (0.500).
    QTest::newRow("first tick 2 s before: the bid waits for the page")
        << false << moment << QStringList{"count -2", "tick -1", "page -0.5 bid " + bidPage}
        << QStringList{started, "navigate 12.50", loaded, "submit", "confirmed|0.500"}
        << int(O::None);
    // The titled waiting page after sign-in triggers no new navigation. The bid page arriving a
    // second later is loaded, and the count at -2 sends the confirmation.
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
    // The untitled page at -298 is treated like any other page. Nothing happens at -294 (4 s), and
    // at -293 (5 s) the bid page is asked for again.
    QTest::newRow("an untitled page between the sign-in and the bid page")
        << false << moment
        << QStringList{"count -300", "page -299 signin", "page -298 other",
                       "tick -294",  "tick -293",        "page -292 bid " + bidPage}
        << QStringList{started, "navigate 12.50", "sign-in", "signed-in|", "navigate 12.50", loaded}
        << int(O::None);
    // The 500 page is a site page, not the site being away. It is asked for again at the 5 s mark
    // (-294), not at 4 s (-295).
    QTest::newRow("500 once, then the bid page")
        << false << moment
        << QStringList{"count -300", "page -299 500 500 Server busy", "tick -295",
                       "tick -294",  "page -293 bid " + bidPage,      "tick -280"}
        << QStringList{started, "navigate 12.50", "navigate 12.50", loaded} << int(O::None);
    // Re-navigations come at -294, -288 and -282, 5 s after each unchanged page. After the fourth
    // unchanged page, the fifth second (-276) fails the run with that page's title as the reason.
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
    // Same limit as the row above, but with no title the reason falls back to the status code.
    QTest::newRow("an empty 500 page that never moves on names its status")
        << false << moment << QStringList{"count -300",    "page -299 500", "tick -294",
                                          "page -293 500", "tick -288",     "page -287 500",
                                          "tick -282",     "page -281 500", "tick -276"}
        << QStringList{started,          "navigate 12.50", "navigate 12.50",
                       "navigate 12.50", "navigate 12.50", "failed|the site answered 500",
                       "finish"}
        << int(O::Failed);
    // The count at -2 cannot send while another page shows. The returning bid form at -0.5 sends
    // it, and the later count and tick do not send a second time.
    QTest::newRow("due while another page shows: sent once the bid form is back, once")
        << false << moment << QStringList{"count -5", "page -4.5 other Please wait", "count -2",
                                          "tick -1",  "page -0.5 bid " + bidPage,    "count 1",
                                          "tick 2"}
        << QStringList{started, "navigate 12.50", loaded, "submit", "confirmed|0.500"}
        << int(O::None);
    // A sign-in page answering a confirmation leads to a sign-in. The bid form that follows is
    // confirmed again, and its answer finishes the run.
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
    // Bid forms arriving after a confirmation do not trigger another one; only the confirmation
    // page ends the run.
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
    // The third sign-in after a confirmation fails the run straight after it is accepted. The bid
    // page at 0 then produces nothing.
    QTest::newRow("a session that runs out at every confirmation: three, then failed")
        << false << moment
        << QStringList{"count -30",
                       "page -29 bid " + bidPage,
                       "count -3",
                       "page -2.9 signin",
                       "page -2.0 bid " + bidPage,
                       "page -1.9 signin",
                       "page -1.0 bid " + bidPage,
                       "page -0.9 signin",
                       "page 0 bid " + bidPage}
        << QStringList{started,
                       "navigate 12.50",
                       loaded,
                       "submit",
                       "confirmed|3.000",
                       "sign-in",
                       "signed-in|",
                       "submit",
                       "confirmed|2.000",
                       "sign-in",
                       "signed-in|",
                       "submit",
                       "confirmed|1.000",
                       "sign-in",
                       "signed-in|",
                       "failed|the site did not take the bid",
                       "finish"}
        << int(O::Failed);
    // A sign-in page is answered even before the first navigation. The stale Welcome page belongs
    // to the navigation before the current one and is ignored.
    QTest::newRow("a sign-in page before the bid page is asked for is answered")
        << false << moment
        << QStringList{"page -599 signin", "page -598 other Welcome", "count -300",
                       "stale -299 other Welcome", "page -298 bid " + bidPage}
        << QStringList{started, "sign-in", "signed-in|", "navigate 12.50", loaded} << int(O::None);
    // Each change starts a new navigation. Four sign-ins are sent without a refusal because every
    // sign-in page came after a different navigation, and the stale bid page is ignored.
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
    // Three sign-ins are sent for the first three sign-in pages. The fourth sign-in page ends the
    // run as refused, and the fifth gets nothing.
    QTest::newRow("three refused sign-ins")
        << false << moment
        << QStringList{"count -300",       "page -299 signin", "page -298 signin",
                       "page -297 signin", "page -296 signin", "page -295 signin",
                       "count -2"}
        << QStringList{started,   "navigate 12.50", "sign-in",
                       "sign-in", "sign-in",        "sign-in-refused|3 sign-ins not accepted",
                       "finish"}
        << int(O::SignInRefused);
    // With the sign-in not sent, the bid page is asked for again at the 5 s mark (-294), not at
    // -295.
    QTest::newRow("a sign-in page without its form: asked for again after 5 s")
        << false << moment
        << QStringList{"count -300", "refuse-sign-in", "page -299 signin", "tick -295", "tick -294"}
        << QStringList{started, "navigate 12.50", "sign-in", "navigate 12.50"} << int(O::None);
    // The change before the first count sets the amount of the first navigation. Amount 0 cancels,
    // and the later count produces only the finish.
    QTest::newRow("a change, then the amount 0 calls it off; a change after due is not taken")
        << false << moment
        << QStringList{"change 15", "count -300", "page -299 bid " + bidPage, "change 0",
                       "count -2"}
        << QStringList{started, "navigate 15", loaded, "cancelled|", "finish"} << int(O::Cancelled);
    // After the count at -2 makes the confirmation due, the change to 40 produces no navigation.
    QTest::newRow("no change once the confirmation is due")
        << false << moment
        << QStringList{"count -5", "count -2", "change 40", "page -1 bid " + bidPage}
        << QStringList{started, "navigate 12.50", loaded, "submit", "confirmed|1.000"}
        << int(O::None);
    // A second cancel adds no second "cancelled|" line.
    QTest::newRow("called off by hand")
        << false << moment << QStringList{"count -300", "cancel", "cancel", "count -2"}
        << QStringList{started, "navigate 12.50", "cancelled|", "finish"} << int(O::Cancelled);
    // A confirmation that cannot be sent fails the run at once; no retry follows.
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
    // The navigation at -2 gets no page; the tick at 119 reports the site away. The tick at 121 is
    // past 120 s after the bid moment and fails with the time away, 121 - (-2) = 123 s. The tick
    // at 122 adds nothing.
    QTest::newRow("no page at all: the site is away; gives up two minutes after the bid moment")
        << false << moment << QStringList{"count -2", "tick 119", "tick 121", "tick 122"}
        << QStringList{started, "navigate 12.50", "unreachable|no answer in 5 s",
                       "failed|the site could not be reached for 123 s (no answer in 5 s)",
                       "finish"}
        << int(O::Failed);
    // The 503 is a failed confirmation. The bid form back at -2.5 is not confirmed at once:
    // nothing is sent at -2.001, and at -2 the second confirmation goes out, one second after the
    // first.
    QTest::newRow("a 503 answers the confirmation: the bid again once the bid form is back")
        << false << moment
        << QStringList{"count -30",
                       "page -29 bid " + bidPage,
                       "count -3",
                       "page -2.9 503 Service Unavailable",
                       "page -2.5 bid " + bidPage,
                       "tick -2.001",
                       "tick -2",
                       "page -1.5 other Bid confirmed"}
        << QStringList{started,
                       "navigate 12.50",
                       loaded,
                       "submit",
                       "confirmed|3.000",
                       "confirm-failed|the site answered 503",
                       "navigate 12.50",
                       "submit",
                       "confirmed|2.000",
                       "answered|Bid confirmed",
                       "finish"}
        << int(O::Answered);
    // A 500 with a title is reported by that title and is not taken as the site's answer. The
    // confirmation is repeated at -2 as in the 503 row.
    QTest::newRow("a 500 answers the confirmation: not the site's answer, the bid again")
        << false << moment
        << QStringList{"count -30",
                       "page -29 bid " + bidPage,
                       "count -3",
                       "page -2.9 500 Server busy",
                       "page -2.5 bid " + bidPage,
                       "tick -2",
                       "page -1.5 other Bid confirmed"}
        << QStringList{started,
                       "navigate 12.50",
                       loaded,
                       "submit",
                       "confirmed|3.000",
                       "confirm-failed|Server busy",
                       "navigate 12.50",
                       "submit",
                       "confirmed|2.000",
                       "answered|Bid confirmed",
                       "finish"}
        << int(O::Answered);
    // The dropped connection fails the confirmation; the refused reload marks the site away. Once
    // a bid form loads, "reachable" reports the time away, and the due confirmation goes out at
    // once (0.900).
    QTest::newRow("a dropped connection answers the confirmation: the site away, then the bid")
        << false << moment << QStringList{"count -30",
                                          "page -29 bid " + bidPage,
                                          "count -3",
                                          "page -2.9 dropped",
                                          "page -2.8 refused",
                                          "tick -2",
                                          "tick -1",
                                          "page -0.9 bid " + bidPage,
                                          "page -0.5 other Bid confirmed"}
        << QStringList{started,
                       "navigate 12.50",
                       loaded,
                       "submit",
                       "confirmed|3.000",
                       "confirm-failed|empty response",
                       "navigate 12.50",
                       "unreachable|connection refused",
                       "navigate 12.50",
                       "reachable|after 2 s",
                       "submit",
                       "confirmed|0.900",
                       "answered|Bid confirmed",
                       "finish"}
        << int(O::Answered);
    // The confirmation at -3.5 times out exactly 5 s later, at 1.5; one millisecond earlier
    // nothing happens. The bid form at 2 is confirmed at once, 2 s after the bid moment.
    QTest::newRow("no answer to the confirmation in 5 s: the bid page, and the bid, again")
        << false << moment
        << QStringList{"count -30",
                       "page -29 bid " + bidPage,
                       "count -3.5",
                       "tick 1.499",
                       "tick 1.5",
                       "page 2 bid " + bidPage,
                       "page 2.5 other Bid confirmed"}
        << QStringList{started,
                       "navigate 12.50",
                       loaded,
                       "submit",
                       "confirmed|3.500",
                       "confirm-failed|no answer in 5 s",
                       "navigate 12.50",
                       "submit",
                       "confirmed|-2.000",
                       "answered|Bid confirmed",
                       "finish"}
        << int(O::Answered);
    // The change at -291 navigates. The engine's error page at -290.9 marks the site away, and the
    // bid form at -287.9 brings it back after 3 s.
    QTest::newRow("the engine's error page between two bid forms")
        << false << moment
        << QStringList{"count -300",
                       "page -299 bid " + bidPage,
                       "tick -291",
                       "change 20",
                       "page -290.9 refused",
                       "tick -290",
                       "tick -289",
                       "tick -288",
                       "page -287.9 bid " + bidPage}
        << QStringList{started,
                       "navigate 12.50",
                       loaded,
                       "navigate 20",
                       "unreachable|connection refused",
                       "navigate 20",
                       "reachable|after 3 s",
                       "page-loaded|" + bidPage}
        << int(O::None);
    // The 504 answering the confirmation is a failed confirmation, and the 502 on the reload marks
    // the site away. The 500 with a title at -0.5 counts as the site being back.
    QTest::newRow("502 and 504 are the site away, a 500 is a page of the site's")
        << false << moment << QStringList{"count -30",
                                          "page -29 bid " + bidPage,
                                          "count -3",
                                          "page -2.9 504",
                                          "page -2.8 502 Bad Gateway",
                                          "tick -1",
                                          "page -0.5 500 Server busy"}
        << QStringList{started,
                       "navigate 12.50",
                       loaded,
                       "submit",
                       "confirmed|3.000",
                       "confirm-failed|the site answered 504",
                       "navigate 12.50",
                       "unreachable|the site answered 502",
                       "navigate 12.50",
                       "reachable|after 2 s"}
        << int(O::None);
    // Without an answer, the tick at 121 (over 120 s after the bid moment) fails the run.
    QTest::newRow("no answer to the confirmation")
        << false << moment
        << QStringList{"count -5", "page -4 bid " + bidPage, "count -2", "tick 121"}
        << QStringList{started,  "navigate 12.50",  loaded,
                       "submit", "confirmed|2.000", "failed|no answer from the site to the bid",
                       "finish"}
        << int(O::Failed);
    // Each time limit just below, at and just above it.
    for (const auto &[tick, asks] :
         {std::pair{"-294.001", false}, {"-294", true}, {"-293.999", true}}) {
        // With the other page at -299, asking again is due exactly 5 s later, at -294. The row at
        // -294.001 must show nothing.
        QTest::addRow("another page for 5 s (tick %s): asked for again", tick)
            << false << moment
            << QStringList{"count -300", "page -299 other Please wait",
                           QStringLiteral("tick ") + tick}
            << (asks ? QStringList{started, "navigate 12.50", "navigate 12.50"}
                     : QStringList{started, "navigate 12.50"})
            << int(O::None);
    }
    for (const auto &[tick, away] :
         {std::pair{"-295.001", false}, {"-295", true}, {"-294.999", true}}) {
        // With the navigation at -300 and no page, the site counts as away exactly 5 s later, at
        // -295.
        QTest::addRow("no page for 5 s (tick %s): the site is away", tick)
            << false << moment << QStringList{"count -300", QStringLiteral("tick ") + tick}
            << (away ? QStringList{started, "navigate 12.50", "unreachable|no answer in 5 s"}
                     : QStringList{started, "navigate 12.50"})
            << int(O::None);
    }
    for (const auto &[tick, over] :
         {std::pair{"119.999", false}, {"120", false}, {"120.001", true}}) {
        // Giving up needs strictly more than 120 s after the bid moment: 120 itself still waits,
        // 120.001 fails.
        QTest::addRow("no bid 120 s after the bid moment (tick %s): given up", tick)
            << false << moment
            << QStringList{"count -300", "page -299 bid " + bidPage, QStringLiteral("tick ") + tick}
            << (over ? QStringList{started, "navigate 12.50", loaded, "failed|the bid was not sent",
                                   "finish"}
                     : QStringList{started, "navigate 12.50", loaded})
            << int(over ? O::Failed : O::None);
    }
    // Here the binding named at hides the at() helper; the loop body uses it only as text.
    for (const auto &[at, taken] : {std::pair{"-10.001", true}, {"-10", true}, {"-9.999", false}}) {
        // A typed amount is taken up to and including 10 s before the bid moment (-10) and ignored
        // at -9.999.
        QTest::addRow("an amount typed into the field %s s before the bid moment", at)
            << false << moment
            << QStringList{"count -300", "page -299 bid " + bidPage,
                           QStringLiteral("edit %1 20").arg(at)}
            << (taken ? QStringList{started, "navigate 12.50", loaded, "navigate 20"}
                      : QStringList{started, "navigate 12.50", loaded})
            << int(O::None);
    }
    // Text that is not a number and the unchanged amount produce nothing. Amount 0 cancels the
    // run.
    QTest::newRow("an amount typed in that is no number, or the same, is not taken; 0 calls off")
        << false << moment
        << QStringList{"count -300", "page -299 bid " + bidPage, "edit -200 abc", "edit -200 12.50",
                       "edit -200 0"}
        << QStringList{started, "navigate 12.50", loaded, "cancelled|", "finish"}
        << int(O::Cancelled);
    // The accepted sign-in at -297 resets the refusal count. The three sign-in pages after the
    // change each get a sign-in with no refusal.
    QTest::newRow("a sign-in accepted between refused ones starts their count again")
        << false << moment << QStringList{"count -300",       "page -299 signin",
                                          "page -298 signin", "page -297 bid " + bidPage,
                                          "change 20",        "page -296 signin",
                                          "page -295 signin", "page -294 signin"}
        << QStringList{started, "navigate 12.50", "sign-in", "sign-in", "signed-in|",
                       loaded,  "navigate 20",    "sign-in", "sign-in", "sign-in"}
        << int(O::None);
    // An unreadable bid moment fails right after the start line, and every later step produces
    // nothing.
    QTest::newRow("a job whose bid moment cannot be read")
        << false << QStringLiteral("soon")
        << QStringList{"count -300", "tick 500", "page -299 bid " + bidPage}
        << QStringList{started, "failed|The bid moment 'soon' is not a number.", "finish"}
        << int(O::Failed);
    // A rehearsal navigates at start without a count, as "navigate" precedes "sign-in". Every
    // journal detail gains the "rehearsal:" prefix, and loading the bid form ends it as Rehearsed
    // without a confirmation.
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
    // As with a real run, the fourth sign-in page after three sign-ins ends the rehearsal, but as
    // Failed.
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

// Each row plays its script on a fresh run and compares the described actions in order, then the
// outcome.
void TestBidRun::runs()
{
    QFETCH(bool, rehearsal);
    QFETCH(QString, bidMoment);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, actions);
    QFETCH(int, outcome);
    BidRun run(job(bidMoment, rehearsal));
    const QStringList seen = play(run, steps);
    // Setting SHOW in the environment prints the actual actions, which helps when writing a new
    // row's expected list.
    if (qEnvironmentVariableIsSet("SHOW"))
        qDebug() << seen;
    QCOMPARE(seen, actions);
    QCOMPARE(int(run.outcome()), outcome);
    // The run must report finished exactly when its outcome is anything but None.
    QCOMPARE(run.finished(), outcome != int(BidRun::Outcome::None));
}

// Rows here change the site's mode instead of playing single pages. The journal is compared as
// "event@time|detail" entries, together with when requests went out and how many confirmations an
// up site took.
void TestBidRun::siteAway_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("journal");     // "event@seconds from the bid moment|detail"
    QTest::addColumn<QList<double>>("requests");  // when asked; empty: not checked
    QTest::addColumn<int>("taken");               // confirmations a site that was up took
    QTest::addColumn<int>("outcome");
    using O = BidRun::Outcome;
    // The run is started at -600, so that is the start line's time.
    const QString started = QStringLiteral("started@-600|BID-1-3.TDL");
    // The countdown ticks generated from a count at -300 land on every third second. The first one
    // within 3.5 s of the bid moment is -3, and an up site answers in the same step.
    const QString answered = QStringLiteral("answered@-3|Bid confirmed");
    const QString confirmed = QStringLiteral("confirmed@-3|3.000");

    // Requests go out at -300, -298 and -294, after pauses of 2 and 4 s. The site is up from -295,
    // so -294 succeeds, after 6 s away.
    QTest::newRow("away at the start for 5 s")
        << QStringList{"site down", "count -300", "run -295", "site up", "run 5"}
        << QStringList{started,
                       "unreachable@-300|connection refused",
                       "reachable@-294|after 6 s",
                       "page-loaded@-294|" + bidPage,
                       confirmed,
                       answered}
        << QList<double>{-300, -298, -294, -3} << 1 << int(O::Answered);
    // Pauses of 2, 4 and 8 s, then 10 s twice (-276, -266), give 34 s away.
    QTest::newRow("away at the start for 30 s: pauses of 2, 4, 8 and at most 10 s")
        << QStringList{"site down", "count -300", "run -270", "site up", "run 5"}
        << QStringList{started,
                       "unreachable@-300|connection refused",
                       "reachable@-266|after 34 s",
                       "page-loaded@-266|" + bidPage,
                       confirmed,
                       answered}
        << QList<double>{-300, -298, -294, -286, -276, -266, -3} << 1 << int(O::Answered);
    QTest::newRow("away at the start for 200 s")
        << QStringList{"site down", "count -300", "run -100", "site up", "run 5"}
        << QStringList{started,
                       "unreachable@-300|connection refused",
                       "reachable@-96|after 204 s",
                       "page-loaded@-96|" + bidPage,
                       confirmed,
                       answered}
        << QList<double>() << 1 << int(O::Answered);
    // The second outage starts with the change at -200. Its retries at -198, -194 and -186 repeat
    // the 2, 4, 8 s pauses from the start.
    QTest::newRow("away twice: the pauses start again from the first")
        << QStringList{"site down", "count -300", "run -295", "site up", "run -200",
                       "site down", "change 20",  "run -190", "site up", "run 5"}
        << QStringList{started,
                       "unreachable@-300|connection refused",
                       "reachable@-294|after 6 s",
                       "page-loaded@-294|" + bidPage,
                       "unreachable@-200|connection refused",
                       "reachable@-186|after 14 s",
                       "page-loaded@-186|" + bidPage,
                       confirmed,
                       answered}
        << QList<double>{-300, -298, -294, -200, -198, -194, -186, -3} << 1 << int(O::Answered);
    // After -31 the next pause would pass -30, so from -30 the page is asked for every second
    // until the site answers at -19.
    QTest::newRow("close to the end: asked again every second, never past the last 30 s")
        << QStringList{"site down", "count -45", "run -20", "site up", "run 5"}
        << QStringList{started,
                       "unreachable@-45|connection refused",
                       "reachable@-19|after 26 s",
                       "page-loaded@-19|" + bidPage,
                       confirmed,
                       answered}
        << QList<double>{-45, -43, -39, -31, -30, -29, -28, -27, -26,
                         -25, -24, -23, -22, -21, -20, -19, -3}
        << 1 << int(O::Answered);
    // The confirmation at -3 fails on the refused connection while down. When the site is back at
    // 9, the confirmation goes out once (-9.000), and only that one counts as taken.
    QTest::newRow("away across the bid moment and back 8 s after it: bids late, once")
        << QStringList{"site up", "count -300", "run -20", "site down",
                       "run 8",   "site up",    "run 20"}
        << QStringList{started,
                       "page-loaded@-300|" + bidPage,
                       confirmed,
                       "confirm-failed@-3|connection refused",
                       "unreachable@-3|connection refused",
                       "reachable@9|after 12 s",
                       "confirmed@9|-9.000",
                       "answered@9|Bid confirmed"}
        << QList<double>() << 1 << int(O::Answered);
    // One "unreachable" line covers the whole outage. The failure comes at 121, the first whole
    // second past 120 s, after 121 - (-300) = 421 s away.
    QTest::newRow("away for good: one line, and failed only after the end")
        << QStringList{"site down", "count -300", "run 130"}
        << QStringList{started, "unreachable@-300|connection refused",
                       "failed@121|the site could not be reached for 421 s (connection refused)"}
        << QList<double>() << 0 << int(O::Failed);
    // In manual mode nothing answers. The request at -300 is given up at -295, the retry at -293
    // at -288, and the next retry comes at -284, with a single journal line.
    QTest::newRow("a site that never answers: each request given up after 5 s")
        << QStringList{"site manual", "count -300", "run -280"}
        << QStringList{started, "unreachable@-295|no answer in 5 s"}
        << QList<double>{-300, -293, -284} << 0 << int(O::None);
}

// Runs the script with a default job and checks the journal, the request times when listed, the
// taken count and the outcome.
void TestBidRun::siteAway()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, journal);
    QFETCH(QList<double>, requests);
    QFETCH(int, taken);
    QFETCH(int, outcome);
    BidRun run(job());
    Player player(run);
    player.play(steps);
    if (qEnvironmentVariableIsSet("SHOW"))
        qDebug() << player.requests << player.seen;
    QCOMPARE(player.journal, journal);
    // An empty expected list means the request times are not checked; long outages would make them
    // unwieldy.
    if (!requests.isEmpty())
        QCOMPARE(player.requests, requests);
    QCOMPARE(player.taken, taken);
    QCOMPARE(int(run.outcome()), outcome);
}

// A change while the answers about the old page are on their way: those answers, the bid
// form among them, do not make the new page ready, and the confirmation goes to the new one.
void TestBidRun::pagesOfAnOlderNavigationAreIgnored()
{
    BidRun run(job());
    // Start's actions are not inspected; only later navigation numbers matter here.
    run.Start(at(QStringLiteral("-600")));
    // The first count gives a single navigation, whose number identifies the old page.
    const BidRun::Actions first = run.CountdownTick(at(QStringLiteral("-300")));
    QCOMPARE(first.size(), 1);
    const int old = first.at(0).navigation;
    // The change must give a single navigation with a higher number that carries the new amount.
    const BidRun::Actions change = run.AmountChanged(QStringLiteral("20"), at("-299"));
    QCOMPARE(change.size(), 1);
    QVERIFY(change.at(0).navigation > old);
    QCOMPARE(change.at(0).amount, QStringLiteral("20"));
    // The confirmation is due at -2, but nothing is sent while the new page has not loaded.
    QVERIFY(run.CountdownTick(at(QStringLiteral("-2"))).isEmpty());
    BidRun::Page oldPage;
    oldPage.navigation = old;
    oldPage.title = bidPage;
    oldPage.bidForm = true;
    oldPage.now = at(QStringLiteral("-1.5"));
    // The old navigation's bid form yields no actions and leaves the run loading, so it cannot
    // make the new page ready.
    QVERIFY(run.PageLoaded(oldPage).isEmpty());
    QCOMPARE(run.state(), BidRun::State::Loading);
    BidRun::Page newPage = oldPage;
    newPage.navigation = change.at(0).navigation;
    // The new navigation's bid form gives two actions: the page-loaded journal line, then the
    // confirmation, sent with the changed amount.
    const BidRun::Actions submit = run.PageLoaded(newPage);
    QCOMPARE(submit.size(), 2);
    QCOMPARE(submit.at(1).kind, BidRun::Action::Kind::Submit);
    QCOMPARE(run.amount(), QStringLiteral("20"));
}

QTEST_GUILESS_MAIN(TestBidRun)
#include "tst_bidrun.moc"
