#include "bidrun.h"

#include "countdown.h"
#include "journal.h"
#include "numbertext.h"
#include "texthelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kSecondsPerDay = 86400.0;

// Through whole milliseconds, the clock's resolution, so that five seconds never read as 4.999.
double secondsBetween(double from, double to)
{
    return double(std::llround((to - from) * kSecondsPerDay * 1000.0)) / 1000.0;
}

BidRun::Action act(BidRun::Action::Kind kind, int navigation = 0)
{
    BidRun::Action action;
    action.kind = kind;
    action.navigation = navigation;
    return action;
}

// Why the page is no answer from the site at all; empty for a page that the site sent.
QString unreachableReason(const BidRun::Page &page)
{
    if (!page.loadError.isEmpty()) {
        // "net::ERR_CONNECTION_REFUSED" reads "connection refused".
        const QLatin1String prefix("net::ERR_");
        if (!page.loadError.startsWith(prefix))
            return page.loadError;
        return page.loadError.mid(prefix.size())
            .replace(QLatin1Char('_'), QLatin1Char(' '))
            .toLower();
    }
    // A gateway, or the site itself, saying it cannot serve now.
    if (page.httpStatus == 502 || page.httpStatus == 503 || page.httpStatus == 504)
        return QStringLiteral("the site answered %1").arg(page.httpStatus);
    return QString();
}

// What a page that is not the bid form is called when the snipe fails on it.
QString pageName(const BidRun::Page &page)
{
    if (!page.title.isEmpty())
        return page.title;
    if (page.httpStatus >= 300)
        return QStringLiteral("the site answered %1").arg(page.httpStatus);
    return QStringLiteral("a page without a title");
}

}  // namespace

BidRun::BidRun(const Job &job) : m_job(job), m_amount(job.amount) {}

BidRun::Actions BidRun::Start(double now)
{
    return Handle(Event{Event::Kind::Start, now});
}

BidRun::Actions BidRun::CountdownTick(double now)
{
    return Handle(Event{Event::Kind::CountdownTick, now});
}

BidRun::Actions BidRun::Tick(double now)
{
    return Handle(Event{Event::Kind::Tick, now});
}

BidRun::Actions BidRun::PageLoaded(const Page &page)
{
    return Handle(Event(page));
}

BidRun::Actions BidRun::SignInSent(int navigation, bool sent, double now)
{
    return Handle(Event{Event::Kind::SignInSent, now, navigation, sent});
}

BidRun::Actions BidRun::SubmitSent(int navigation, bool sent, double now)
{
    return Handle(Event{Event::Kind::SubmitSent, now, navigation, sent});
}

BidRun::Actions BidRun::AmountChanged(const QString &amount, double now)
{
    return Handle(Event{Event::Kind::AmountChanged, now, 0, false, amount});
}

BidRun::Actions BidRun::AmountEdited(const QString &amount, double now)
{
    return Handle(Event{Event::Kind::AmountEdited, now, 0, false, amount});
}

BidRun::Actions BidRun::Cancel(double now)
{
    return Handle(Event{Event::Kind::Cancel, now});
}

BidRun::Actions BidRun::Handle(const Event &e)
{
    using K = Event::Kind;
    Actions out;
    m_now = e.now;
    if (m_state == State::Finished)
        return out;

    // The confirmation goes out when it is due and the bid form shows, a repeat not too soon
    // after the one before (the next tick sends it then).
    const auto confirmIfReady = [&] {
        if (m_job.rehearsal || m_countdown != Countdown::Due || m_state != State::BidForm)
            return;
        if (m_lastConfirmation >= 0 && secondsSince(m_lastConfirmation) < kConfirmSpacingSeconds)
            return;
        if (m_signedOutConfirmations >= kMaxConfirmations) {
            // A session that runs out at every confirmation: the site is not taking the bid.
            finish(out, Outcome::Failed, journal::Failed,
                   QStringLiteral("the site did not take the bid"));
            return;
        }
        submit(out);
    };

    // No answer from the site: never a reason to give up while the auction runs.
    const auto siteAway = [&](const QString &reason) {
        if (m_state == State::Confirming) {
            // The bid may not have been taken: the bid page again, and the bid again (the same
            // maximum, which cannot raise the price) once the form is back.
            journal(out, journal::ConfirmFailed, reason);
            navigate(out);
            return;
        }
        if (m_countdown == Countdown::NotAsked) {
            enter(State::Idle);  // nothing of ours was asked for: the first tick asks
            return;
        }
        if (m_awaySince < 0) {
            m_awaySince = m_since;  // away since the request that got no answer
            m_awayReason = reason;
            journal(out, journal::Unreachable, reason);
        }
        ++m_triesAway;
        double pause =
            std::min(kFirstPauseSeconds * std::pow(2.0, m_triesAway - 1), kLongestPauseSeconds);
        // Closer together near the end, and no pause that reaches into the last seconds.
        const double toCloseToEnd = secondsToBidMoment() - kCloseToEndSeconds;
        m_pause = std::min(pause, std::max(kCloseToEndPauseSeconds, toCloseToEnd));
        enter(State::Unreachable);
    };

    switch (e.kind) {
    case K::Start:
        m_started = e.now;
        journal(out, journal::Started, m_job.jobFile);
        if (m_job.rehearsal) {
            // No countdown: the page at once, and never a confirmation.
            m_countdown = Countdown::Counting;
            navigate(out);
        } else if (!TryTextToFloat(m_job.bidMomentText, &m_bidMoment)) {
            // The text names no password: it is the job's second line.
            m_jobUnreadable = true;
            finish(out, Outcome::Failed, journal::Failed,
                   QStringLiteral("The bid moment '%1' is not a number.")
                       .arg(CutText(SingleLine(m_job.bidMomentText))));
        }
        break;

    case K::CountdownTick:
        if (m_job.rehearsal || m_countdown == Countdown::Due)
            break;
        if (m_countdown == Countdown::NotAsked) {
            m_countdown = Countdown::Counting;
            navigate(out);
        }
        // The count is a distance on either side of the bid moment: an agent that starts late
        // (after a sleep, a late tracker) confirms at once rather than never.
        if (CountConfirms(CountSeconds(m_bidMoment, e.now)) || e.now >= m_bidMoment) {
            m_countdown = Countdown::Due;
            confirmIfReady();
        }
        break;

    case K::Tick: {
        if (m_countdown == Countdown::NotAsked)
            break;
        const double limit = m_job.rehearsal ? m_started : m_bidMoment;
        if (secondsBetween(limit, e.now) > kGiveUpSeconds) {
            const QString why =
                m_awaySince >= 0 ? QStringLiteral("the site could not be reached for %1 s (%2)")
                                       .arg(std::lround(secondsSince(m_awaySince)))
                                       .arg(m_awayReason)
                : m_state == State::Confirming
                    ? QStringLiteral("no answer from the site to the bid")
                : !m_loadedFor.isEmpty() ? QStringLiteral("the bid was not sent")
                                         : QStringLiteral("the bid page never loaded");
            finish(out, Outcome::Failed, journal::Failed, why);
            break;
        }
        switch (m_state) {
        case State::Loading:
        case State::SigningIn:
        case State::Confirming:
            if (secondsSince(m_since) >= kNoAnswerSeconds)
                siteAway(QStringLiteral("no answer in %1 s").arg(kNoAnswerSeconds));
            break;
        case State::OtherPage:
            // The site did not move on from a page that is not the bid form: ask again, a few
            // times.
            if (secondsSince(m_since) < kMovesOnSeconds)
                break;
            if (m_requestsAgain >= kMaxRequestsAgain) {
                finish(out, Outcome::Failed, journal::Failed, m_pageTitle);
                break;
            }
            ++m_requestsAgain;
            navigate(out);
            break;
        case State::Unreachable:
            if (secondsSince(m_since) >= m_pause)
                navigate(out);
            break;
        case State::BidForm:
            confirmIfReady();
            break;
        case State::Idle:
        case State::Finished:
            break;
        }
        break;
    }

    case K::PageLoaded: {
        const Page &page = e.page;
        // A page of a navigation left behind is not ours.
        if (page.navigation != m_navigation)
            break;
        const QString unreachable = unreachableReason(page);
        if (!unreachable.isEmpty()) {
            siteAway(unreachable);
            break;
        }
        if (m_awaySince >= 0) {
            journal(out, journal::Reachable,
                    QStringLiteral("after %1 s").arg(std::lround(secondsSince(m_awaySince))));
            m_awaySince = -1;
            m_awayReason.clear();
        }
        m_triesAway = 0;
        const State answered = m_state;  // what this page is the answer to
        // An error page in answer to the confirmation ("500 Server busy") says the site did not
        // handle it: no answer to the bid, which goes out again once the bid form is back.
        if (answered == State::Confirming && page.httpStatus >= 400) {
            siteAway(pageName(page));
            break;
        }
        if (page.title == kSignInTitle) {
            if (answered == State::SigningIn && ++m_refusedSignIns >= kMaxSignIns) {
                // More tries would get the account locked.
                if (m_job.rehearsal) {
                    finish(out, Outcome::Failed, journal::Failed,
                           QStringLiteral("the site refused the sign-in"));
                } else {
                    finish(out, Outcome::SignInRefused, journal::SignInRefused,
                           QStringLiteral("%1 sign-ins not accepted").arg(kMaxSignIns));
                }
                break;
            }
            // Whenever the site asks, before the bid page is asked for too; after a
            // confirmation the session ran out and the site did not take the bid: it goes out
            // again once the bid form is back.
            if (answered == State::Confirming)
                ++m_signedOutConfirmations;
            signIn(out);
            break;
        }
        if (answered == State::SigningIn) {
            m_refusedSignIns = 0;
            journal(out, journal::SignedIn);
        }
        if (m_countdown == Countdown::NotAsked) {
            enter(State::Idle);  // nothing of ours asked for yet
            break;
        }
        if (!page.bidForm) {
            if (answered == State::Confirming) {
                finish(out, Outcome::Answered, journal::Answered, page.title);
                break;
            }
            // An interstitial, a busy server, an empty page: the site may still move on by
            // itself.
            m_pageTitle = pageName(page);
            enter(State::OtherPage);
            break;
        }
        // The bid form as the answer to the confirmation is not the site's last word, and it is
        // no reason to send the bid twice.
        if (answered == State::Confirming)
            break;
        m_requestsAgain = 0;
        if (m_loadedFor != m_amount) {
            m_loadedFor = m_amount;
            journal(out, journal::PageLoaded, page.title);
        }
        if (m_job.rehearsal) {
            finish(out, Outcome::Rehearsed, journal::Rehearsed, page.title);
            break;
        }
        enter(State::BidForm);
        confirmIfReady();
        break;
    }

    case K::SignInSent:
        if (e.navigation != m_navigation || e.sent)
            break;
        // No form to sign in with: no answer will come, so the page is one the site must move
        // on from.
        if (m_countdown == Countdown::NotAsked) {
            enter(State::Idle);
            break;
        }
        m_pageTitle = kSignInTitle;
        enter(State::OtherPage);
        break;

    case K::SubmitSent:
        if (e.navigation != m_navigation)
            break;
        if (e.sent) {
            journal(out, journal::Confirmed,
                    QString::number((m_bidMoment - e.now) * kSecondsPerDay, 'f', 3));
        } else {
            finish(out, Outcome::Failed, journal::Failed,
                   QStringLiteral("the bid form could not be sent"));
        }
        break;

    case K::AmountEdited:
        // Typed into the agent's field: taken as one from the tracker, up to the same limit.
        if (secondsToBidMoment() < kLastChangeSeconds)
            break;
        [[fallthrough]];
    case K::AmountChanged: {
        // Once the confirmation is due the amount it carries is the one that counts.
        double value = 0;
        if (m_countdown == Countdown::Due || !TryTextToFloat(e.amount, &value)
            || e.amount == m_amount)
            break;
        if (value == 0) {
            finish(out, Outcome::Cancelled, journal::Cancelled, QString());
            break;
        }
        m_amount = e.amount;
        if (m_countdown == Countdown::NotAsked)
            break;  // the first tick asks for the page with the new amount
        // The page already loaded carries the old amount in its form; a sign-in in flight is
        // cut short and does not count as refused.
        m_requestsAgain = 0;
        navigate(out);
        break;
    }

    case K::Cancel:
        finish(out, Outcome::Cancelled, journal::Cancelled, QString());
        break;
    }
    return out;
}

void BidRun::enter(State state)
{
    m_state = state;
    m_since = m_now;
}

void BidRun::navigate(Actions &out)
{
    ++m_navigation;
    enter(State::Loading);
    Action action = act(Action::Kind::Navigate, m_navigation);
    action.amount = m_amount;
    out.append(action);
}

void BidRun::signIn(Actions &out)
{
    ++m_navigation;
    enter(State::SigningIn);
    out.append(act(Action::Kind::SignIn, m_navigation));
}

void BidRun::submit(Actions &out)
{
    ++m_navigation;
    m_lastConfirmation = m_now;
    enter(State::Confirming);
    out.append(act(Action::Kind::Submit, m_navigation));
}

void BidRun::journal(Actions &out, const QString &event, const QString &detail) const
{
    Action action = act(Action::Kind::Journal);
    action.event = event;
    // Every line of a rehearsal says so, for whoever reads the journal.
    action.detail = !m_job.rehearsal   ? detail
                    : detail.isEmpty() ? QStringLiteral("rehearsal:")
                                       : QStringLiteral("rehearsal: ") + detail;
    out.append(action);
}

void BidRun::finish(Actions &out, Outcome outcome, const QString &event, const QString &detail)
{
    journal(out, event, detail);
    m_outcome = outcome;
    if (outcome == Outcome::Failed || outcome == Outcome::SignInRefused)
        m_failure = detail;
    enter(State::Finished);
    out.append(act(Action::Kind::Finish));
}

double BidRun::secondsSince(double moment) const
{
    return secondsBetween(moment, m_now);
}

double BidRun::secondsToBidMoment() const
{
    if (m_job.rehearsal)
        return std::numeric_limits<double>::infinity();
    return secondsBetween(m_now, m_bidMoment);
}
