#include "bidrun.h"

#include "countdown.h"
#include "numbertext.h"
#include "texthelpers.h"

#include <cmath>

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

}  // namespace

BidRun::BidRun(const Job &job) : m_job(job), m_amount(job.amount) {}

BidRun::Actions BidRun::Start(double now)
{
    Actions out;
    m_started = now;
    m_now = now;
    journal(out, QStringLiteral("started"), m_job.jobFile);
    if (m_job.rehearsal) {
        navigate(out);  // no countdown: the page at once, and never a confirmation
        return out;
    }
    if (!TryTextToFloat(m_job.bidMomentText, &m_bidMoment)) {
        // The text names no password: it is the job's second line.
        m_failure = QStringLiteral("The bid moment '%1' is not a number.")
                        .arg(CutText(SingleLine(m_job.bidMomentText)));
        finish(out, Outcome::Failed, QStringLiteral("failed"), m_failure);
    }
    return out;
}

BidRun::Actions BidRun::CountdownTick(double now)
{
    Actions out;
    m_now = now;
    if (finished() || m_confirmDue || m_job.rehearsal)
        return out;
    if (m_state == State::Counting)
        navigate(out);
    // The count is a distance on either side of the bid moment: an agent that starts late
    // (after a sleep, a late tracker) confirms at once rather than never.
    if (CountConfirms(CountSeconds(m_bidMoment, now)) || now >= m_bidMoment) {
        m_confirmDue = true;
        confirmIfDue(out);
    }
    return out;
}

BidRun::Actions BidRun::Tick(double now)
{
    Actions out;
    m_now = now;
    if (finished() || m_state == State::Counting)
        return out;
    if (m_otherPageSince >= 0 && secondsBetween(m_otherPageSince, now) >= kMovesOnSeconds) {
        // The site did not move on from a page that is not the bid form: ask again, a few times.
        if (m_requestsAgain >= kMaxRequestsAgain) {
            finish(out, Outcome::Failed, QStringLiteral("failed"), m_otherPageTitle);
            return out;
        }
        ++m_requestsAgain;
        navigate(out);
    }
    if (secondsBetween(limit(), now) > kGiveUpSeconds) {
        finish(out, Outcome::Failed, QStringLiteral("failed"),
               m_state == State::Confirming ? QStringLiteral("no answer from the site to the bid")
               : m_pageRecorded             ? QStringLiteral("the bid was not sent")
                                            : QStringLiteral("the bid page never loaded"));
    }
    return out;
}

BidRun::Actions BidRun::PageLoaded(const Page &page)
{
    Actions out;
    m_now = page.now;
    // A page of a navigation left behind is not ours.
    if (finished() || page.navigation != m_navigation)
        return out;
    const bool answersSignIn = m_signInNavigation == m_navigation;
    if (page.title == kSignInTitle) {
        if (answersSignIn && ++m_refusedSignIns >= kMaxSignIns) {
            // More tries would get the account locked.
            if (m_job.rehearsal) {
                finish(out, Outcome::Failed, QStringLiteral("failed"),
                       QStringLiteral("the site refused the sign-in"));
            } else {
                finish(out, Outcome::SignInRefused, QStringLiteral("sign-in-refused"),
                       QStringLiteral("%1 sign-ins not accepted").arg(kMaxSignIns));
            }
            return out;
        }
        // Whenever the site asks, before the bid page is asked for too; after a confirmation
        // the session ran out and the site did not take the bid: it goes out again once the
        // bid form is back.
        signIn(out);
        return out;
    }
    if (answersSignIn) {
        m_signInNavigation = -1;
        m_refusedSignIns = 0;
        journal(out, QStringLiteral("signed-in"));
    }
    if (m_state == State::Counting)
        return out;  // nothing of ours asked for yet
    if (!page.bidForm) {
        if (m_state == State::Confirming) {
            finish(out, Outcome::Answered, QStringLiteral("answered"), page.title);
            return out;
        }
        otherPage(page);
        return out;
    }
    // The bid form as the answer to the confirmation is not the site's last word, and it is
    // no reason to send the bid twice.
    if (m_state == State::Confirming)
        return out;
    m_otherPageSince = -1;
    m_requestsAgain = 0;
    if (!m_pageRecorded) {
        m_pageRecorded = true;
        journal(out, QStringLiteral("page-loaded"), page.title);
    }
    if (m_job.rehearsal) {
        finish(out, Outcome::Rehearsed, QStringLiteral("rehearsed"), page.title);
        return out;
    }
    m_state = State::BidFormReady;
    confirmIfDue(out);
    return out;
}

BidRun::Actions BidRun::SignInSent(int navigation, bool sent)
{
    Actions out;
    if (finished() || navigation != m_navigation || sent)
        return out;
    // No form to sign in with: no answer will come, so the page is one the site must move on
    // from.
    m_signInNavigation = -1;
    if (m_state == State::Counting)
        return out;
    m_state = State::PageRequested;
    m_otherPageSince = m_now;
    m_otherPageTitle = kSignInTitle;
    return out;
}

BidRun::Actions BidRun::SubmitSent(int navigation, bool sent, double now)
{
    Actions out;
    m_now = now;
    if (finished() || navigation != m_navigation)
        return out;
    if (sent) {
        journal(out, QStringLiteral("confirmed"),
                QString::number((m_bidMoment - now) * kSecondsPerDay, 'f', 3));
    } else {
        finish(out, Outcome::Failed, QStringLiteral("failed"),
               QStringLiteral("the bid form could not be sent"));
    }
    return out;
}

BidRun::Actions BidRun::AmountChanged(const QString &amount)
{
    Actions out;
    // Once the confirmation is due the amount it carries is the one that counts.
    if (finished() || m_confirmDue)
        return out;
    double value = 0;
    if (!TryTextToFloat(amount, &value))
        return out;
    if (value == 0) {
        finish(out, Outcome::Cancelled, QStringLiteral("cancelled"), QString());
        return out;
    }
    m_amount = amount;
    if (m_state == State::Counting)
        return out;  // the first tick asks for the page with the new amount
    // The page already loaded carries the old amount in its form; a sign-in in flight is cut
    // short and does not count as refused.
    m_requestsAgain = 0;
    navigate(out);
    return out;
}

BidRun::Actions BidRun::Cancel()
{
    Actions out;
    if (!finished())
        finish(out, Outcome::Cancelled, QStringLiteral("cancelled"), QString());
    return out;
}

void BidRun::navigate(Actions &out)
{
    ++m_navigation;
    m_state = State::PageRequested;
    m_pageRecorded = false;
    m_otherPageSince = -1;
    m_signInNavigation = -1;
    Action action = act(Action::Kind::Navigate, m_navigation);
    action.amount = m_amount;
    out.append(action);
}

void BidRun::signIn(Actions &out)
{
    ++m_navigation;
    if (m_state != State::Counting)
        m_state = State::SigningIn;
    m_signInNavigation = m_navigation;
    m_otherPageSince = -1;
    out.append(act(Action::Kind::SignIn, m_navigation));
}

void BidRun::confirmIfDue(Actions &out)
{
    // A page still loading, or one that is not the bid form, has no confirmation form: the bid
    // waits for the form, and goes out once for it.
    if (!m_confirmDue || m_state != State::BidFormReady || m_job.rehearsal)
        return;
    if (m_confirmations >= kMaxConfirmations) {
        // A session that runs out at every confirmation: the site is not taking the bid.
        finish(out, Outcome::Failed, QStringLiteral("failed"),
               QStringLiteral("the site did not take the bid"));
        return;
    }
    ++m_navigation;
    ++m_confirmations;
    m_state = State::Confirming;
    out.append(act(Action::Kind::Submit, m_navigation));
}

void BidRun::otherPage(const Page &page)
{
    // An interstitial, a busy server, an empty page: the site may still move on by itself.
    m_state = State::PageRequested;
    m_otherPageSince = page.now;
    m_otherPageTitle = !page.title.isEmpty() ? page.title
                       : page.httpStatus > 0
                           ? QStringLiteral("the site answered %1").arg(page.httpStatus)
                           : QStringLiteral("the bid page did not load");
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
    m_state = outcome == Outcome::Answered ? State::Answered : State::Finished;
    out.append(act(Action::Kind::Finish));
}

double BidRun::limit() const
{
    return m_job.rehearsal ? m_started : m_bidMoment;
}
