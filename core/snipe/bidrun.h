#pragma once
// One snipe of the bid agent as explicit states: it counts down to the bid moment, asks for the
// bid page, signs in when the site asks, waits for the bid form and confirms the bid, then reads
// the site's answer. It is fed by events (ticks with the clock's time, pages loaded, amount
// changes) and answers with actions that the agent's window performs; it never touches a
// browser, a file or a timer itself. Every decision is taken in one place, Handle.
//
// A site that cannot be reached (refused, reset or dropped connection, no answer, name not
// found, an HTTP 502, 503 or 504) is not a page: it is asked again after a growing pause, and
// only the auction's end gives up on it. A confirmation answered that way is sent again once
// the bid form is back; the same maximum sent twice never raises a proxy auction's price.
#include "snipeledger.h"

#include <QList>
#include <QString>

class BidRun {
public:
    // Timer1's side: where the countdown stands.
    enum class Countdown {
        NotAsked,  // the bid page not yet asked for
        Counting,  // asked for; the confirmation not yet due
        Due,       // the confirmation goes out as soon as the bid form shows
    };
    // The site's side: what the browser shows or waits for.
    enum class State {
        Idle,         // nothing of ours asked for yet (a sign-in page is answered all the same)
        Loading,      // a page of ours is on its way
        SigningIn,    // a sign-in has been sent, its answer is on its way
        OtherPage,    // a page that is not the bid form shows; the site may still move on
        Unreachable,  // the site could not be reached; it is asked again after a pause
        BidForm,      // the bid form shows; the confirmation goes out when due
        Confirming,   // the confirmation has been sent, its answer is on its way
        Finished,     // see outcome()
    };
    enum class Outcome { None, Answered, Failed, Cancelled, SignInRefused, Rehearsed };

    struct Action {
        enum class Kind { Navigate, SignIn, Submit, Journal, Finish };
        Kind kind = Kind::Journal;
        // Navigate, SignIn and Submit: the number of the navigation they start; pages that come
        // with an older number answer something already left behind and are ignored.
        int navigation = 0;
        QString amount;  // Navigate: the amount the bid page is asked for with
        QString event;   // Journal
        QString detail;  // Journal
        bool operator==(const Action &other) const
        {
            return kind == other.kind && navigation == other.navigation && amount == other.amount
                   && event == other.event && detail == other.detail;
        }
    };
    using Actions = QList<Action>;

    struct Page {
        int navigation = 0;  // the number of the last navigation the window had started
        QString title;
        bool bidForm = false;
        int httpStatus = 0;  // the site's HTTP status; 0 when no answer came
        // Why the page could not be loaded, as the browser says it ("net::ERR_CONNECTION_REFUSED");
        // empty when the site answered. The browser then shows its own error page.
        QString loadError;
        double now = 0;
    };

    struct Job {
        QString bidMomentText;  // as the job gave it, to read and to name when it cannot be read
        QString amount;
        QString jobFile;
        bool rehearsal = false;
    };

    // The title of the site's sign-in page, the whole title in exact letter case.
    static inline const QString kSignInTitle = QStringLiteral("Sign in or register to continue");

    // Seconds a page that is not the bid form may stay before the bid page is asked for again,
    // and how many times in a row it is asked for again before the snipe fails.
    static constexpr double kMovesOnSeconds = 5;
    static constexpr int kMaxRequestsAgain = 3;
    // Sign-ins the site may answer with its sign-in page again before the account is left alone.
    static constexpr int kMaxSignIns = 3;
    // Confirmations the site may answer with its sign-in page (the session ran out) before the
    // snipe fails: the site is not taking the bid.
    static constexpr int kMaxConfirmations = 3;
    // An agent without an answer this long after its bid moment (a rehearsal: after its start)
    // gives up. The bid offset is at most 59 s, so the auction has ended by then.
    static constexpr int kGiveUpSeconds = 120;
    // A page of ours (or the answer to a sign-in or to the confirmation) that has not come this
    // long after it was asked for counts as the site being away.
    static constexpr double kNoAnswerSeconds = 5;
    // The auction ends at the bid moment at the earliest; from this long before it on, the site
    // that could not be reached is asked again after this pause, at the first 1 s tick after
    // it: never more than two seconds apart.
    static constexpr double kCloseToEndSeconds = 30;
    static constexpr double kCloseToEndPauseSeconds = 1;
    // Pauses before the site is asked again after it could not be reached: doubled from the
    // first, never longer than the longest.
    static constexpr double kFirstPauseSeconds = 2;
    static constexpr double kLongestPauseSeconds = 10;
    // Confirmations sent again go out at least this far apart.
    static constexpr double kConfirmSpacingSeconds = 1;
    // An amount typed into the agent's field counts up to this long before the bid moment, as a
    // change from the tracker does.
    static constexpr int kLastChangeSeconds = snipe::kLastChangeSeconds;

    explicit BidRun(const Job &job);

    // The job begins: "started", and a rehearsal asks for the page at once. A bid moment that
    // cannot be read fails the run here.
    Actions Start(double now);
    // Timer1's tick every 3 s: the first asks for the bid page, one near the bid moment makes
    // the confirmation due.
    Actions CountdownTick(double now);
    // Once a second: the time limits, the pauses, a confirmation waiting for its spacing.
    Actions Tick(double now);
    Actions PageLoaded(const Page &page);
    // The window's report whether a sign-in or a confirmation could be sent.
    Actions SignInSent(int navigation, bool sent, double now);
    Actions SubmitSent(int navigation, bool sent, double now);
    // A new amount from the tracker; one that reads as 0 calls the snipe off.
    Actions AmountChanged(const QString &amount, double now);
    // An amount typed into the agent's own field: the same, but only up to kLastChangeSeconds
    // before the bid moment; later, or not a number, it is not taken (amount() stays).
    Actions AmountEdited(const QString &amount, double now);
    // The user called the snipe off.
    Actions Cancel(double now);

    State state() const { return m_state; }
    Countdown countdown() const { return m_countdown; }
    Outcome outcome() const { return m_outcome; }
    bool finished() const { return m_state == State::Finished; }
    // The countdown has reached the bid moment: Timer1 has nothing more to do.
    bool confirmDue() const { return m_countdown == Countdown::Due; }
    QString amount() const { return m_amount; }
    double bidMoment() const { return m_bidMoment; }
    int navigation() const { return m_navigation; }
    // Why the run failed or stopped (a failure's or a refused sign-in's detail); empty otherwise.
    QString failure() const { return m_failure; }
    // The job itself could not be read: the run ended at its start.
    bool jobUnreadable() const { return m_jobUnreadable; }

private:
    struct Event {
        enum class Kind {
            Start,
            CountdownTick,
            Tick,
            PageLoaded,
            SignInSent,
            SubmitSent,
            AmountChanged,
            AmountEdited,
            Cancel
        };
        Event(Kind eventKind, double eventNow, int eventNavigation = 0, bool eventSent = false,
              const QString &eventAmount = QString())
            : kind(eventKind), now(eventNow), navigation(eventNavigation), sent(eventSent),
              amount(eventAmount)
        {
        }
        explicit Event(const Page &eventPage)
            : kind(Kind::PageLoaded), now(eventPage.now), navigation(0), sent(false),
              page(eventPage)
        {
        }
        Kind kind;
        double now;
        int navigation;  // SignInSent, SubmitSent
        bool sent;       // SignInSent, SubmitSent
        QString amount;  // AmountChanged, AmountEdited
        Page page;       // PageLoaded
    };
    // The one transition function: every event, every state.
    Actions Handle(const Event &event);

    // What the transitions do; they decide nothing.
    void enter(State state);
    void navigate(Actions &out);
    void signIn(Actions &out);
    void submit(Actions &out);
    void journal(Actions &out, const QString &event, const QString &detail = QString()) const;
    void finish(Actions &out, Outcome outcome, const QString &event, const QString &detail);
    double secondsSince(double moment) const;
    // Seconds from now to the bid moment (a rehearsal: never close to it).
    double secondsToBidMoment() const;

    Job m_job;
    double m_bidMoment = 0;
    double m_started = 0;
    double m_now = 0;  // the latest time an event brought
    QString m_amount;
    State m_state = State::Idle;
    Countdown m_countdown = Countdown::NotAsked;
    Outcome m_outcome = Outcome::None;
    int m_navigation = 0;
    double m_since = 0;                // when the state was entered
    QString m_pageTitle;               // OtherPage: what shows, for a failure to name
    QString m_loadedFor;               // the amount "page-loaded" was written for
    int m_requestsAgain = 0;           // OtherPage: the bid page asked for again in a row
    int m_refusedSignIns = 0;          // sign-ins answered with the sign-in page again, in a row
    int m_signedOutConfirmations = 0;  // confirmations answered with the sign-in page
    double m_lastConfirmation = -1;    // when the latest confirmation went out
    // The site away: since when (negative: it answers), why, and the tries since then.
    double m_awaySince = -1;
    QString m_awayReason;
    int m_triesAway = 0;
    double m_pause = 0;  // Unreachable: seconds until the site is asked again
    QString m_failure;
    bool m_jobUnreadable = false;
};
