#pragma once
// One snipe of the bid agent as explicit states: it counts down to the bid moment, asks for the
// bid page, signs in when the site asks, waits for the bid form and confirms the bid, then reads
// the site's answer. It is fed by events (ticks with the clock's time, pages loaded, amount
// changes) and answers with actions that the agent's window performs; it never touches a
// browser, a file or a timer itself.
#include <QList>
#include <QString>

class BidRun {
public:
    enum class State {
        Counting,       // the bid page not yet asked for
        PageRequested,  // a page of ours is awaited, or a page that is not the bid form shows
        SigningIn,      // a sign-in has been sent, its answer is awaited
        BidFormReady,   // the bid form shows; the confirmation goes out when due
        Confirming,     // the confirmation has been sent, its answer is awaited
        Answered,       // the site has answered the confirmation (also Finished)
        Finished,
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
        bool signInForm = false;  // holds the sign-in form (the title decides the sign-in page)
        bool bidForm = false;
        int httpStatus = 0;  // 0 when not known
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
    // Confirmations sent at most: the site may end the session at one, and after the sign-in
    // the bid goes out again.
    static constexpr int kMaxConfirmations = 3;
    // An agent without an answer this long after its bid moment (a rehearsal: after its start)
    // gives up.
    static constexpr int kGiveUpSeconds = 120;

    explicit BidRun(const Job &job);

    // The job begins: "started", and a rehearsal asks for the page at once. A bid moment that
    // cannot be read fails the run here.
    Actions Start(double now);
    // Timer1's tick every 3 s: the first asks for the bid page, one near the bid moment makes
    // the confirmation due.
    Actions CountdownTick(double now);
    // Once a second: the time limits.
    Actions Tick(double now);
    Actions PageLoaded(const Page &page);
    // The window's report whether a sign-in or a confirmation could be sent.
    Actions SignInSent(int navigation, bool sent);
    Actions SubmitSent(int navigation, bool sent, double now);
    // A new amount from the tracker; one that reads as 0 calls the snipe off.
    Actions AmountChanged(const QString &amount);
    // The user called the snipe off.
    Actions Cancel();

    State state() const { return m_state; }
    Outcome outcome() const { return m_outcome; }
    bool finished() const { return m_state == State::Finished || m_state == State::Answered; }
    // The countdown has reached the bid moment: Timer1 has nothing more to do.
    bool confirmDue() const { return m_confirmDue; }
    bool counting() const { return m_state == State::Counting; }
    QString amount() const { return m_amount; }
    double bidMoment() const { return m_bidMoment; }
    int navigation() const { return m_navigation; }
    int confirmations() const { return m_confirmations; }
    QString failure() const { return m_failure; }

private:
    void navigate(Actions &out);
    void signIn(Actions &out);
    void confirmIfDue(Actions &out);
    void otherPage(const Page &page);
    void journal(Actions &out, const QString &event, const QString &detail = QString()) const;
    void finish(Actions &out, Outcome outcome, const QString &event, const QString &detail);
    double limit() const;

    Job m_job;
    double m_bidMoment = 0;
    double m_now = 0;  // the latest time an event brought
    QString m_amount;
    State m_state = State::Counting;
    Outcome m_outcome = Outcome::None;
    int m_navigation = 0;
    bool m_confirmDue = false;
    int m_confirmations = 0;
    int m_signInNavigation = -1;  // the navigation of the sign-in whose answer is awaited
    int m_refusedSignIns = 0;
    bool m_pageRecorded = false;  // "page-loaded" written for the page now asked for
    // A page that is not the bid form shows since this moment (negative: none).
    double m_otherPageSince = -1;
    QString m_otherPageTitle;
    int m_requestsAgain = 0;
    double m_started = 0;
    QString m_failure;
};
