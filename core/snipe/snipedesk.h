#pragma once
// The one registry of the agents the tracker has launched: which auction is due, the launch
// itself (written ahead to the grid file and the launch record, so that a crash at any moment
// never leads to a second agent for the same snipe), the rehearsals beside them, the care of
// agents that end without bidding (started again while the snipe can still win), and whether
// the computer must stay awake. The grid's commands on snipes are SnipeChanges'. A restarted
// tracker adopts the launches of the run before from the launch record. What it decides it reads
// from the snipes' ledger.
#include "jobfiles.h"
#include "journal.h"
#include "result.h"
#include "snipeledger.h"
#include "watchdog.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class AuctionModel;
class Clock;

namespace launchrecord {

// In the working folder, owner-only: one line per launch whose agent may still run,
// "<job file>\t<pid>\t<when>\t<real|rehearsal>\t<auction id>".
inline const QString kFileName = QStringLiteral("launches.txt");

QByteArray Compose(const QList<AgentLaunch> &launches);
// Lines that are not five readable fields are passed over.
QList<AgentLaunch> Parse(const QByteArray &bytes);

}  // namespace launchrecord

// The steps of one launch, in their order; a crash may come after any of them.
enum class LaunchStep { RecordWritten, GridMarked, JobFileWritten, AgentStarted, PidRecorded };

class SnipeDesk {
public:
    // The account an agent signs in with, read when it is launched.
    struct Account {
        QString userId;
        QString password;
    };

    SnipeDesk(AuctionModel &auctions, const Clock &clock, const jobfiles::AgentStarter &agents);
    ~SnipeDesk();
    SnipeDesk(const SnipeDesk &) = delete;
    SnipeDesk &operator=(const SnipeDesk &) = delete;

    // What the desk has to tell: a report without a modal loop (each cause once per run is the
    // caller's choice), and news of one snipe for its status column and the desktop.
    std::function<void(const QString &cause, const QString &text)> notice;
    std::function<void(const QString &auctionId, const QString &note)> alert;
    // Writes the grid file; raises FileError. By default "Grid.grd" in the working folder.
    std::function<void()> saveGrid;
    std::function<Account()> account;
    // Whether the row may launch now; a reason when it may not. Every row may by default.
    std::function<std::optional<QString>(const TrackedAuction &row)> mayLaunch;
    // Told after each step of a launch, for the tests of a crash in between.
    std::function<void(LaunchStep step, const QString &auctionId)> afterStep;

    // At start-up, before the first tick: the launch record and the whole journal. Agents that
    // still run are looked after; gone ones are started again or reported; job files whose
    // agent is gone are removed. clockOffset turns the site's ends into local time.
    void Adopt(double clockOffset = 0);
    // A check: "ends" refreshed, then every due snipe launched, each with a job file of its own.
    // One snipe per auction: a second row of an auction, or an auction whose real agent runs,
    // is never launched.
    void Tick(double clockOffset);
    // Once a second: agents gone, snipes that can still win started again (or, when they
    // cannot, "failed" written with the reason), snipes at risk told. Nothing before Adopt:
    // until then the agents of the run before are not known.
    void CheckAgents();
    // Whether a check is due at once because the last call came more than 5 s late (the
    // computer slept or the process was stopped); called about once a second.
    bool CameLate();

    // The selected row's agent, now: a real one (the override), or a rehearsal that never
    // takes the row's real agent's place; the reason when it could not start.
    Result<> LaunchNow(int row, bool rehearsal);

    // Writes the grid file through saveGrid; a failure is told, once per cause, and the rows
    // stay in the grid for the next save.
    void SaveGrid();

    // The waiting or running snipe that bids first and needs the computer awake now.
    struct AwakeChoice {
        QString auctionId;
        double bidMoment = 0;
    };
    std::optional<AwakeChoice> KeepAwakeFor() const;
    // The waiting or running snipe that bids first, however far off.
    std::optional<AwakeChoice> NextSnipe() const;
    // The tray's tooltip: "Corvane: next snipe Desk lamp, 10 m left", or "Corvane: no snipe
    // waiting". clockOffset turns the site's end into local time.
    QString TrayText(double clockOffset) const;

    // The real agent's launch whose agent may still run, if any.
    const AgentLaunch *RealLaunch(const QString &auctionId) const;

private:
    Result<> launch(int row, const QString &bidMomentText, bool rehearsal);
    void writeRecord();
    void step(LaunchStep done, const QString &auctionId);
    bool agentRunning(const AgentLaunch &launch) const;
    // Whether the auction's real agent runs and still works for the snipe.
    bool agentWorks(const QString &auctionId) const;
    QString newJobFile(const QString &auctionId) const;
    void startAgainWhereDue();
    // Appends the tracker's own line to the journal and enters it in the ledger; a failure told.
    void write(const journal::Entry &entry);
    void removeStrayJobFiles();
    // The first snipe that waits (only from 10 minutes before its launch when awakeNow) or whose
    // real agent works.
    std::optional<AwakeChoice> firstSnipe(bool awakeNow) const;

    AuctionModel &m_auctions;
    const Clock &m_clock;
    const jobfiles::AgentStarter &m_agents;
    SnipeLedger &m_ledger;
    QMetaObject::Connection m_afresh;
    QSet<QString> m_gaveUp;  // snipes whose "failed" this run has written
    double m_clockOffset = 0;
    bool m_adopted = false;
    double m_lastCall = 0;
};
