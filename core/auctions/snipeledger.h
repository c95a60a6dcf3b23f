#pragma once
// How each tracked auction's snipe stands, one record per auction: built from its launches (of
// this run, and the launch record of the run before) and from the journal as its lines come.
// The status column, the decisions about launches (finished, start again, keep awake, watch)
// and the groups all read this record; nothing else works a snipe's state out of the journal.
#include "journal.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class TrackedAuction;

namespace snipe {
// The agent reaches its bid page about 3.4 s after its start (bench_bids), and an agent past its
// bid moment bids as soon as the page is there: a lost agent is started again while this much
// of the auction is left, room for its start and a slow site with some to spare.
constexpr int kRestartMarginSeconds = 20;
// An agent that ends again and again (a broken install) is not started without end.
constexpr int kMostRestarts = 3;
constexpr int kRestartSpacingSeconds = 10;
// The agent reads a change of amount no later than this before its bid moment.
constexpr int kLastChangeSeconds = 10;
// How every "failed" of the tracker's own begins: a snipe it has given up. Any other "failed"
// is its agent's, and a new agent may still win while the auction runs.
inline const QString kGaveUpDetail = QStringLiteral("the agent ended without bidding");
}  // namespace snipe

// A snipe that waits for its launch: an amount (not 0), not launched, the auction not ended.
bool SnipeWaits(const TrackedAuction &row);

// One launch of an agent, in this run or adopted from the run before.
struct AgentLaunch {
    QString jobFile;
    qint64 pid = 0;  // 0 until the agent has been started
    bool rehearsal = false;
    QSet<QString> events;  // what its agent has written to the journal since
    QSet<QString> warned;  // the risks already told
    QString auctionId;
    double when = 0;  // the launch, on the local clock
};

struct SnipeRecord {
    QList<AgentLaunch> launches;              // whose agents may still run, oldest first
    std::optional<journal::Entry> latest;     // the real agent's latest line, or the outcome
    std::optional<journal::Entry> rehearsal;  // the latest rehearsal's latest line
    bool signedIn = false;                    // the real agent has signed in since it started
    bool confirmed = false;                   // it has sent the bid and no error came back yet
    bool bidTaken = false;                    // it sent the bid and the site answered
    bool everLaunched = false;  // a real agent is known to have been launched for the snipe
    bool agentGone = false;     // the real agent ended without a word of its own
    std::optional<journal::Entry> outcome;  // won, lost, not sold
    std::optional<journal::Entry> afresh;   // the latest new start (amount, add, password)
    QList<double> restarts;                 // when; since the latest new start

    // The latest real launch whose agent may still run; null when none.
    const AgentLaunch *realLaunch() const;
    // A real agent runs and has not finished its work.
    bool realAgentWorks() const;
    // The snipe has ended: its bid was taken, it has an outcome, or its agent gave up.
    bool over() const;
};

class SnipeLedger {
public:
    // A launch, before its agent starts; a real one starts the snipe's news afresh.
    void Launched(const AgentLaunch &launch);
    void SetPid(const QString &jobFile, qint64 pid);
    // The launch's agent is gone (or never started): the launch leaves the record.
    std::optional<AgentLaunch> Ended(const QString &jobFile);
    // One journal line, in the order they were written.
    void Read(const journal::Entry &entry);
    // The row is gone from the grid: its news goes, its outcome and restarts stay.
    void Forget(const QString &auctionId);

    const SnipeRecord &Of(const QString &auctionId) const;
    AgentLaunch *LaunchOf(const QString &jobFile);
    // Every launch whose agent may still run, in the order they were launched.
    QList<AgentLaunch> Launches() const;
    // Job files of the launches and of every "started" line read: never used again.
    const QSet<QString> &UsedJobFiles() const { return m_usedJobFiles; }

private:
    QHash<QString, SnipeRecord> m_records;
    QSet<QString> m_usedJobFiles;
};

// Whether a launched snipe that can still win is to be started again now.
struct StartAgain {
    enum class Verdict { No, Now, GiveUp };
    Verdict verdict = Verdict::No;
    QString reason;  // for GiveUp: why it cannot be started again
};

// A snipe is started again when it has an amount above 0, was launched, has no real agent
// running, its bid was not taken, it was not called off nor refused (unless started afresh
// since), and the auction's end is at least kRestartMarginSeconds away; at most kMostRestarts
// times, kRestartSpacingSeconds apart. clockOffset turns the site's end into local time.
StartAgain StartAgainVerdict(const SnipeRecord &record, const TrackedAuction &row,
                             double clockOffset, double now);
