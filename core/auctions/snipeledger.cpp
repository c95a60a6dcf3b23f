/*
 * Keeps one SnipeRecord per auction id and updates it from two sources: the tracker's reports of
 * its launches (Launched, SetPid, Ended) and the journal lines passed to Read in the order they
 * were written. Read sorts each line into one of several kinds: the tracker's own restarts, new
 * starts, outcomes, rehearsal lines, or the real agent's progress. Agent lines are matched to the
 * newest fitting launch. The flags signedIn, confirmed and agentGone are cleared whenever a real
 * agent starts, so they describe only the latest agent. StartAgainVerdict then combines a record
 * with its row and the clock to decide whether to launch again.
 */
#include "snipeledger.h"

#include "datetime.h"
#include "trackedauction.h"

#include <algorithm>
#include <cmath>

namespace {

// The tracker enters its own "restarted" at once and reads it back from the journal later,
// a few milliseconds apart at most; two real restarts lie seconds apart.
bool sameRestart(double a, double b)
{
    // Restarts closer than kOneSecond count as one, so the entry the tracker adds in memory and
    // its echo from the journal are counted once.
    return std::abs(a - b) < kOneSecond;
}

bool isOutcome(const QString &event)
{
    // Read stores these in both outcome and latest.
    return event == journal::Won || event == journal::Lost || event == journal::Unsold;
}

}  // namespace

bool SnipeWaits(const TrackedAuction &row)
{
    double amount = 0;
    // All four must hold: the amount parses and is not 0, Has Launched is exactly "no", and the
    // auction has not ended; an empty Has Launched does not count as waiting.
    return row.amount(&amount) && amount != 0 && row.subItem(col::HasLaunched) == text::No
           && row.subItem(col::Ends) != text::Ended;
}

const AgentLaunch *SnipeRecord::realLaunch() const
{
    // Launched appends, so walking from the back finds the newest launch that is not a rehearsal.
    for (auto it = launches.crbegin(); it != launches.crend(); ++it) {
        if (!it->rehearsal)
            return &*it;
    }
    return nullptr;
}

bool SnipeRecord::realAgentWorks() const
{
    // Without a real launch nothing works; a real launch works until one of its own events is
    // final or the bid has been taken.
    const AgentLaunch *real = realLaunch();
    if (!real)
        return false;
    // Its own final line, or the taken bid, ends its work even while its process lingers.
    for (const QString &event : real->events) {
        if (journal::IsFinal(event))
            return false;
    }
    return !bidTaken;
}

bool SnipeRecord::over() const
{
    // A final latest line ends the snipe only when no real agent is still working, so an earlier
    // agent's final line cannot mark a fresh agent's run as over.
    return bidTaken || outcome.has_value()
           || (latest && journal::IsFinal(latest->event) && !realAgentWorks());
}

void SnipeLedger::Launched(const AgentLaunch &launch)
{
    // operator[] creates an empty record for an auction not seen before.
    SnipeRecord &record = m_records[launch.auctionId];
    // Rehearsal job files are recorded as used too.
    m_usedJobFiles.insert(launch.jobFile);
    record.launches.append(launch);
    // A rehearsal launch clears only the rehearsal line and leaves the real agent's state alone.
    if (launch.rehearsal) {
        record.rehearsal.reset();
        return;
    }
    // An earlier agent's end, or a rehearsal, no longer says anything about this one.
    record.everLaunched = true;
    record.agentGone = false;
    record.latest.reset();
    record.rehearsal.reset();
    record.signedIn = false;
    record.confirmed = false;
}

void SnipeLedger::SetPid(const QString &jobFile, qint64 pid)
{
    if (AgentLaunch *launch = LaunchOf(jobFile))
        launch->pid = pid;
}

std::optional<AgentLaunch> SnipeLedger::Ended(const QString &jobFile)
{
    // Searches every record and removes only the first launch with this job file; returns nullopt
    // when there is none.
    for (SnipeRecord &record : m_records) {
        for (qsizetype i = 0; i < record.launches.size(); ++i) {
            if (record.launches.at(i).jobFile != jobFile)
                continue;
            const AgentLaunch launch = record.launches.takeAt(i);
            // agentGone is set only for a real launch that leaves no other real launch behind,
            // whose snipe has no final latest line and whose bid was not taken, that is, an agent
            // that ended without a word of its own.
            if (!launch.rehearsal && !record.realLaunch()
                && !(record.latest && journal::IsFinal(record.latest->event)) && !record.bidTaken)
                record.agentGone = true;
            return launch;
        }
    }
    return std::nullopt;
}

void SnipeLedger::Read(const journal::Entry &entry)
{
    using namespace journal;
    // Lines without an auction id belong to no record.
    if (entry.auctionId.isEmpty())
        return;
    SnipeRecord &record = m_records[entry.auctionId];
    // A rehearsal's "started" names its job file after the "rehearsal: " of all its lines.
    const QString jobFile = entry.detail.section(QLatin1String("rehearsal: "), -1);
    if (entry.event == Started)
        m_usedJobFiles.insert(jobFile);
    // The tracker's own lines.
    if (entry.event == Restarted) {
        const bool known = std::any_of(record.restarts.cbegin(), record.restarts.cend(),
                                       [&](double at) { return sameRestart(at, entry.time); });
        if (known)
            return;
        // A restart from before the latest new start is not counted against kMostRestarts.
        if (!record.afresh || entry.time >= record.afresh->time)
            record.restarts.append(entry.time);
        // "agent started again", until its agent's own lines come.
        if (!record.latest || entry.time >= record.latest->time)
            record.latest = entry;
        record.everLaunched = true;
        return;
    }
    if (entry.event == Afresh) {
        record.afresh = entry;
        // Restarts before the new start are dropped, so the restart limit counts from it again.
        record.restarts.removeIf([&](double at) { return at < entry.time; });
        record.rehearsal.reset();
        // The news of a running agent holds; an ended snipe keeps its end.
        if (!record.realAgentWorks() && !record.bidTaken && !record.outcome) {
            record.latest.reset();
            record.signedIn = false;
            record.confirmed = false;
            record.agentGone = false;
        }
        return;
    }
    if (isOutcome(entry.event)) {
        record.outcome = entry;
        record.latest = entry;
        return;
    }
    const bool rehearsal = IsRehearsal(entry);
    AgentLaunch *owner = nullptr;
    // A "started" line belongs to the launch with its job file; any other line belongs to the
    // newest launch of the same kind (rehearsal or real) launched at or before the line's time.
    for (auto it = record.launches.rbegin(); it != record.launches.rend() && !owner; ++it) {
        if (entry.event == Started ? jobFile == it->jobFile
                                   : it->rehearsal == rehearsal && entry.time >= it->when)
            owner = &*it;
    }
    if (owner && !(entry.event == Started && owner->rehearsal))
        owner->events.insert(entry.event);
    // Rehearsal lines go only to record.rehearsal and never touch the real snipe's state.
    if (rehearsal || (owner && owner->rehearsal)) {
        record.rehearsal = entry;
        return;
    }
    record.latest = entry;
    record.everLaunched = true;
    if (entry.event == Started) {
        record.signedIn = false;
        record.confirmed = false;
        record.agentGone = false;
    } else if (entry.event == SignedIn) {
        record.signedIn = true;
    } else if (entry.event == Confirmed) {
        record.confirmed = true;
    } else if (entry.event == ConfirmFailed) {
        record.confirmed = false;
    } else if (entry.event == Answered && record.confirmed) {
        record.bidTaken = true;
    }
}

void SnipeLedger::Forget(const QString &auctionId)
{
    const auto it = m_records.find(auctionId);
    if (it == m_records.end())
        return;
    // latest falls back to the outcome (empty when there is none). Launches, restarts, afresh,
    // confirmed and bidTaken all stay.
    it->latest = it->outcome;
    it->rehearsal.reset();
    it->signedIn = false;
}

const SnipeRecord &SnipeLedger::Of(const QString &auctionId) const
{
    // Unknown auctions get one shared default record: no launches, every flag false.
    static const SnipeRecord none;
    const auto it = m_records.constFind(auctionId);
    return it == m_records.constEnd() ? none : it.value();
}

AgentLaunch *SnipeLedger::LaunchOf(const QString &jobFile)
{
    for (SnipeRecord &record : m_records) {
        for (AgentLaunch &launch : record.launches) {
            // The pointer points into that record's launch list.
            if (launch.jobFile == jobFile)
                return &launch;
        }
    }
    return nullptr;
}

QList<AgentLaunch> SnipeLedger::Launches() const
{
    QList<AgentLaunch> all;
    for (const SnipeRecord &record : m_records)
        all += record.launches;
    // Sorts by launch time; the sort is stable, so launches with the same time keep the order in
    // which they were gathered.
    std::stable_sort(all.begin(), all.end(),
                     [](const AgentLaunch &a, const AgentLaunch &b) { return a.when < b.when; });
    return all;
}

StartAgain StartAgainVerdict(const SnipeRecord &record, const TrackedAuction &row,
                             double clockOffset, double now)
{
    using Verdict = StartAgain::Verdict;
    double amount = 0, end = 0;
    // Any failed precondition returns a default StartAgain, which is Verdict::No with no reason.
    if (!row.amount(&amount) || amount <= 0 || !record.everLaunched
        || row.subItem(col::HasLaunched) != text::Yes || record.realLaunch() || record.bidTaken
        || record.outcome || !row.endMoment(&end))
        return {};
    // An agent that failed on its own (the site's pages, a form it could not send) is started
    // again like one that vanished, and its own word stands when that cannot be.
    const bool agentFailed = record.latest && record.latest->event == journal::Failed
                             && !record.latest->detail.startsWith(snipe::kGaveUpDetail);
    // Called off, refused or given up: only a new start (amount, password) sends it again.
    if (record.latest && journal::IsFinal(record.latest->event) && !agentFailed)
        return {};
    // end is site time and clockOffset brings it to local time; dividing the difference in days by
    // kOneSecond gives seconds. For example, 30 s left passes the 20 s margin.
    const double left = (end + clockOffset - now) / kOneSecond;
    // The 0.0005 lets a value within half a millisecond of the margin count as reaching it.
    if (left < snipe::kRestartMarginSeconds - 0.0005) {
        // After the agent's own failure, its own "failed" stays the status instead of a give-up.
        if (agentFailed)
            return {};
        // The seconds left are rounded and held at 0 or more, as in "…, 12 s before the end: too
        // late to start it again".
        return {Verdict::GiveUp, QStringLiteral("%1, %2 s before the end: too late to "
                                                "start it again")
                                     .arg(snipe::kGaveUpDetail)
                                     .arg(std::max<qint64>(0, std::llround(left)))};
    }
    if (record.restarts.size() >= snipe::kMostRestarts) {
        if (agentFailed)
            return {};
        // The count adds the first launch, so three restarts read "… 4 times".
        return {Verdict::GiveUp, QStringLiteral("%1 %2 times")
                                     .arg(snipe::kGaveUpDetail)
                                     .arg(record.restarts.size() + 1)};
    }
    // Waits while the newest restart is less than kRestartSpacingSeconds old; for example, one 6 s
    // old gives No and one 10 s old gives Now.
    if (!record.restarts.isEmpty()
        && (now - *std::max_element(record.restarts.cbegin(), record.restarts.cend())) / kOneSecond
               < snipe::kRestartSpacingSeconds - 0.0005)
        return {};
    return {Verdict::Now, QString()};
}
