#pragma once
// The one registry of the agents the tracker has launched: which auction is due, the launch
// itself (written ahead to the grid file and the launch record, so that a crash at any moment
// never leads to a second agent for the same snipe), the rehearsals beside them, the change
// files, the watch over agents that end without bidding, and whether the computer must stay
// awake. A restarted tracker adopts the launches of the run before from the launch record.
#include "jobfiles.h"
#include "journal.h"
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
class DeleteUndo;

namespace launchrecord {

// In the working folder, owner-only: one line per launch whose agent may still run,
// "<job file>\t<pid>\t<when>\t<real|rehearsal>\t<auction id>".
inline const QString kFileName = QStringLiteral("launches.txt");

QByteArray Compose(const QList<LaunchWatch> &launches);
// Lines that are not five readable fields are passed over.
QList<LaunchWatch> Parse(const QByteArray &bytes);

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
    // still run are watched; gone ones are started again or reported; job files whose agent is
    // gone are removed.
    void Adopt();
    // A check: "ends" refreshed, then every due snipe launched, each with a job file of its own.
    void Tick(double clockOffset);
    // What the agents have written to the journal since the last call.
    void Journal(const QList<journal::Entry> &entries);
    // Once a second: agents that ended without bidding, snipes at risk, left-over job files.
    void Watch();
    // Whether a check is due at once because the last call came more than 5 s late (the
    // computer slept or the process was stopped); called about once a second.
    bool CameLate();

    // The selected row's agent, now: a real one (the override), or a rehearsal that never
    // takes the row's real agent's place. False with the reason when it could not start.
    bool LaunchNow(int row, bool rehearsal, QString *reason);

    // The grid's commands. Each gives the messages for the user, empty when there is none.
    // An unchanged amount writes nothing; a change reaches a running agent through its change
    // file, or starts the snipe again after a zero; a change too late is not kept.
    QStringList ChangeAmount(int row, const QString &text);
    QStringList ZeroChecked();
    QStringList ZeroAll();
    // Deletes the rows (indices as the grid is now) so that undo can bring them back, and saves
    // the grid; the running real agents of the rows read "0.00" first. Messages as above.
    QStringList Delete(const QList<int> &rows, DeleteUndo &undo);

    // Writes the grid file through saveGrid; a failure is told, once per cause, and the rows
    // stay in the grid for the next save.
    void SaveGrid();

    // The waiting or running snipe that bids first and needs the computer awake now.
    struct AwakeChoice {
        QString auctionId;
        double bidMoment = 0;
    };
    std::optional<AwakeChoice> KeepAwakeFor() const;

    // The real agent's launch that works for the auction now, if any.
    const LaunchWatch *RealLaunch(const QString &auctionId) const;
    const QList<LaunchWatch> &Launches() const { return m_launches; }

private:
    bool launch(int row, const QString &bidMomentText, bool rehearsal, QString *reason);
    void writeRecord();
    void step(LaunchStep done, const QString &auctionId);
    bool agentRunning(const LaunchWatch &launch) const;
    bool finished(const LaunchWatch &launch) const;
    QString newJobFile(const QString &auctionId) const;
    // Each running real agent of these rows reads "0.00"; a message where that comes too late.
    QStringList callOff(const QList<int> &rows);
    QString tooLate(const TrackedAuction &row, double bidMoment) const;
    void retryOrReport(const LaunchWatch &lost);
    void removeStrayJobFiles();

    AuctionModel &m_auctions;
    const Clock &m_clock;
    const jobfiles::AgentStarter &m_agents;
    QList<LaunchWatch> m_launches;
    QSet<QString> m_usedJobFiles;  // of this run, the record and the journal: never again
    QMetaObject::Connection m_afresh;
    QHash<QString, QString> m_lastRealEvent;  // by auction: the latest line of a real agent
    QHash<QString, int> m_restarts;           // by auction, in this run
    double m_lastCall = 0;
};
