#pragma once
// The job file that the tracker writes before it starts the agent, the acknowledgement file
// that a time-probe run of the agent writes back, and the one way to start the agent.
#include "result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace jobfiles {

// The job file of a time probe, and of an agent started by hand without naming one.
inline const QString kJobFile = QStringLiteral("BID.TDL");
inline const QString kAckFile = QStringLiteral("BID.ACK");
inline const QString kTimeProbeMarker = QStringLiteral("--eBayTime--");
inline const QString kBidMarker = QStringLiteral("--autoBid--");

// Line numbers of a bid job.
enum BidLine {
    Marker = 0,
    Description = 1,
    BidMoment = 2,
    UserId = 3,
    Password = 4,
    Amount = 5,
    AuctionId = 6
};

struct BidJob {
    QString description;
    QString bidMoment;  // number text
    QString userId;
    QString password;
    QString amount;
    QString auctionId;
};

// The seven lines joined by CR LF, no break after the last. A value never spans lines: a
// line break inside one is written as a blank.
QByteArray ComposeBidJob(const BidJob &job);
QByteArray ComposeTimeProbeJob();

// A job file as the agent reads it, once.
struct Job {
    bool timeProbe = true;  // no readable job file counts as a time probe
    QString text;           // the whole text, as read; empty when it could not be read
    BidJob bid;             // the values of a bid job
};
// Lines end at CR LF, LF or CR only, before the bytes are turned into text, so that no other
// character can move a value to another line. A job is a time probe when its first line is the
// probe marker; anything else is a bid job.
Job ParseJob(const QByteArray &bytes);
// The same job file without the password (its line left empty).
QByteArray WithoutPassword(const QByteArray &bytes);

// A new job file for one launch: "BID-<auction id>-<n>.TDL", n one more than any number of
// that auction's files in the folder and in used (names known from earlier runs), so that a
// name is never given twice and a later launch never replaces a job its agent has not read.
QString NewBidJobFileName(const QString &auctionId, const QStringList &used = {});

// Where the tracker puts a new amount for the agent of a job file once that agent runs:
// "BID-123-1.TDL" gives "BID-123-1.CHG". The amount "0" calls the snipe off.
QString ChangeFileName(const QString &jobFile);

// Whole-file writes through a temporary file; the job file holds the password in clear
// text, so it is readable by its owner only. Both raise FileError.
void WriteJobFile(const QString &fileName, const QByteArray &bytes);
void WriteAckFile(const QString &text);

// The one way to start the agent "kestrin": detached, in the current directory, for the job
// in a job file. Without a program named, it is looked for in the current directory, then
// beside this program, then on PATH.
// Tests put a stand-in in its place.
class AgentStarter {
public:
    explicit AgentStarter(const QString &program = QString()) : m_program(program) {}
    virtual ~AgentStarter() = default;
    // The started agent's process id, or why it cannot be started; arguments follow the job
    // file on the command line.
    virtual Result<qint64> Start(const QString &jobFile, const QStringList &arguments = {}) const;
    // Whether an agent for that job file still runs: the process pid, or any process when pid
    // is 0, whose command line names the agent and the job file, so that a reused process id
    // never passes for it.
    virtual bool IsRunning(qint64 pid, const QString &jobFile) const;
    // The program Start would run; empty when there is none.
    QString Program() const;

private:
    QString m_program;
};

}  // namespace jobfiles
