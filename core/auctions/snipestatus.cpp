/*
 * Turns a snipe's record and its row into the status column's words, and decides which journal
 * lines and tracker notes count as news. SnipeStatus first checks for an agent that vanished, then
 * goes through the latest line's event, and last falls back on the row's own texts; the first rule
 * that fits wins. NewsOfEntry and NewsOfNote return a kind, which the caller uses to tell each
 * kind once. RehearsalStatus prefixes every rehearsal line, and TimeLeftText formats a countdown.
 */
#include "snipestatus.h"

#include "auctiongroups.h"
#include "auctionoutcome.h"
#include "numbertext.h"

#include <cmath>

QString SnipeStatus(const TrackedAuction &row, const SnipeRecord &record, double clockOffset,
                    const std::optional<SeenPrice> &price)
{
    using namespace journal;
    // latest is null until a real agent line, a restart or an outcome has been read, and again
    // after Forget when there is no outcome.
    const journal::Entry *latest = record.latest ? &*record.latest : nullptr;
    const bool signedIn = record.signedIn;
    // Gone without a word of its own: whatever it said last is no longer so.
    if (record.agentGone && !record.bidTaken && !record.outcome
        && !(latest && IsFinal(latest->event)))
        return record.confirmed ? QStringLiteral("the agent ended before the site answered the bid")
                                : QStringLiteral("the agent ended without bidding");
    // Each event maps to one text and returns at once; the outbid answer is tested before the
    // general answer text.
    if (latest) {
        const QString &event = latest->event;
        if (event == Unreachable)
            return QStringLiteral("site unreachable (%1); asking again").arg(latest->detail);
        if (event == Reachable)
            return QStringLiteral("site reachable again");
        if (event == ConfirmFailed)
            return QStringLiteral("bid not taken (%1); sending it again").arg(latest->detail);
        if (event == Started)
            return QStringLiteral("agent started");
        if (event == Restarted)
            return QStringLiteral("agent started again");
        // The bid page comes after the sign-in, where the site asks for one.
        if (event == SignedIn || (event == PageLoaded && signedIn))
            return QStringLiteral("signed in");
        if (event == PageLoaded)
            return QStringLiteral("bid page loaded");
        if (event == Confirmed) {
            double end = 0;
            if (!row.endMoment(&end))
                return QStringLiteral("bid sent");
            // Moments are counted in days, so multiplying by 86400 gives seconds. For example,
            // 0.00005 days gives 4.32, shown as "bid sent 4 s before the end".
            const double before = (end + clockOffset - latest->time) * 86400.0;
            return QStringLiteral("bid sent %1 s before the end").arg(std::lround(before));
        }
        // An outbid answer in the site's own long words would lose its point to the cut.
        if (event == Answered && AnswerSaysOutbid(latest->detail)) {
            // A price is told only when it was read after the answer; otherwise the generic outbid
            // text is shown.
            if (price && !price->shown.isEmpty() && price->readAt > latest->time)
                return QStringLiteral("outbid at %1").arg(price->shown);
            return QStringLiteral("outbid: another bidder's maximum is higher");
        }
        if (event == Answered)
            return QStringLiteral("site answered \"%1\"").arg(latest->detail);
        if (event == Failed)
            return QStringLiteral("failed: %1").arg(latest->detail);
        if (event == SignInRefused)
            return QStringLiteral("failed: the site refused the sign-in");
        // Only the called-off detail is shown; any other cancel reads plain "cancelled".
        if (event == Cancelled && latest->detail == auctiongroups::kCalledOffDetail)
            return QStringLiteral("cancelled: %1").arg(latest->detail);
        if (event == Cancelled)
            return QStringLiteral("cancelled");
        // A non-empty text from the outcome module ends the search; an empty one falls through.
        const QString ended = outcome::StatusOfEntry(*latest);
        if (!ended.isEmpty())
            return ended;
        if (event == Rehearsed)
            return QStringLiteral("rehearsal passed: %1").arg(latest->detail);
    }
    // With no latest line, or an event none of the checks above took, the row's texts decide.
    if (row.subItem(col::Ends) == text::Ended)
        return QStringLiteral("ended");
    if (row.subItem(col::HasLaunched) == text::Yes)
        return QStringLiteral("agent started");
    double amount = 0;
    // Only an amount that parses to exactly 0 reads "tracked only"; an unparsable amount reads
    // "waiting".
    if (row.amount(&amount) && amount == 0)
        return QStringLiteral("tracked only");
    return QStringLiteral("waiting");
}

QString NewsOfEntry(const journal::Entry &entry)
{
    using namespace journal;
    // Rehearsal lines are never news.
    if (IsRehearsal(entry))
        return QString();
    // For these three kinds, the event name itself is the kind.
    if (entry.event == Confirmed || entry.event == Failed || entry.event == SignInRefused)
        return entry.event;
    if (entry.event == Won || entry.event == Lost || entry.event == Unsold) {
        // A row only tracked had no snipe: its end is no news of one.
        double amount = 0;
        // "won" or "lost" with an amount that parses to 0 is no news. An unparsable amount still
        // counts, and "not sold" always does.
        if (entry.event != Unsold && TryTextToFloat(entry.amount, &amount) && amount == 0)
            return QString();
        return QStringLiteral("outcome");
    }
    return QString();
}

QString NewsOfNote(const QString &note)
{
    if (note.startsWith(auctiongroups::kWaitingNote))
        return QString();
    // The kind is the text before the first colon, so "snipe at risk: …" gives "snipe at risk"; a
    // note with no colon is returned whole.
    return note.section(QLatin1Char(':'), 0, 0);
}

QString RehearsalStatus(const journal::Entry &entry)
{
    using namespace journal;
    const QLatin1String prefix("rehearsal:");
    // Strips the rehearsal prefix already in the detail so that it is not doubled.
    const QString detail =
        entry.detail.startsWith(prefix) ? entry.detail.mid(prefix.size()).trimmed() : entry.detail;
    if (entry.event == Rehearsed)
        return QStringLiteral("rehearsal passed: %1").arg(detail);
    QString what;
    if (entry.event == Started)
        what = QStringLiteral("agent started");
    else if (entry.event == SignedIn)
        what = QStringLiteral("signed in");
    else if (entry.event == PageLoaded)
        what = QStringLiteral("bid page loaded");
    else if (entry.event == SignInRefused)
        what = QStringLiteral("the site refused the sign-in");
    else if (entry.event == Cancelled)
        what = QStringLiteral("cancelled");
    else
        what = detail.isEmpty() ? entry.event : detail;
    return QStringLiteral("rehearsal: %1").arg(what);
}

QString TimeLeftText(double seconds)
{
    // Only negative values read "ended"; 0 reads "0 s left".
    if (seconds < 0)
        return QStringLiteral("ended");
    const qint64 whole = qint64(std::floor(seconds));
    // Below 600 s, seconds are shown padded to two digits: for example, 545.7 gives 545 and then
    // "9 m 05 s left".
    if (seconds < kSecondsShownFrom) {
        if (whole < 60)
            return QStringLiteral("%1 s left").arg(whole);
        return QStringLiteral("%1 m %2 s left")
            .arg(whole / 60)
            .arg(whole % 60, 2, 10, QLatin1Char('0'));
    }
    // From 600 s on, whole minutes are shown: for example, 7500 s gives 125 minutes and then "2 h
    // 5 m left"; minutes are not padded here.
    const qint64 minutes = whole / 60;
    if (minutes < 60)
        return QStringLiteral("%1 m left").arg(minutes);
    return QStringLiteral("%1 h %2 m left").arg(minutes / 60).arg(minutes % 60);
}
