#pragma once
// The bid journal "bids.log": one line per step of every agent, so that the tracker (and the
// user) can tell how each snipe went. UTF-8, tab-separated: local time (ISO 8601 with
// milliseconds), auction id, amount, event, detail. Lines are appended whole, so that several
// agents can write at once; the file is its owner's alone, as it names the user's auctions.
#include <QByteArray>
#include <QList>
#include <QString>

#include "result.h"

class QFile;

namespace journal {

inline const QString kFileName = QStringLiteral("bids.log");

// The events, exactly these words.
inline const QString Started = QStringLiteral("started");
inline const QString PageLoaded = QStringLiteral("page-loaded");
inline const QString SignedIn = QStringLiteral("signed-in");
inline const QString SignInRefused = QStringLiteral("sign-in-refused");
inline const QString Confirmed = QStringLiteral("confirmed");
inline const QString Answered = QStringLiteral("answered");
inline const QString Cancelled = QStringLiteral("cancelled");
inline const QString Failed = QStringLiteral("failed");
inline const QString Rehearsed = QStringLiteral("rehearsed");
// The site could not be reached (written once, with the reason), and answers again (with how
// long it was away); a confirmation that got no answer from the site and goes out again.
inline const QString Unreachable = QStringLiteral("unreachable");
inline const QString Reachable = QStringLiteral("reachable");
inline const QString ConfirmFailed = QStringLiteral("confirm-failed");
inline const QString Restarted = QStringLiteral("restarted");  // by the tracker, for a lost agent
// By the tracker: a new amount, add or password; the auction's news before it no longer holds.
inline const QString Afresh = QStringLiteral("afresh");
inline const QString ClockMeasured = QStringLiteral("clock");
inline const QString Won = QStringLiteral("won");
inline const QString Lost = QStringLiteral("lost");
inline const QString Unsold = QStringLiteral("unsold");
inline const QString Skipped = QStringLiteral("skipped");

struct Entry {
    double time = 0;  // local moment
    QString auctionId;
    QString amount;
    QString event;
    QString detail;
    bool operator==(const Entry &other) const
    {
        return time == other.time && auctionId == other.auctionId && amount == other.amount
               && event == other.event && detail == other.detail;
    }
};

// One line, with its line break. A tab or a line break inside a field becomes a blank, so a
// page title can never add a field or a line; the amount and the detail are cut to a readable
// length.
QByteArray FormatLine(const Entry &entry);
// The complete lines of the text; a line that is not five fields with a readable time, or a
// fragment that a later writer ended with kTornMark, is passed over.
QList<Entry> ParseLines(const QByteArray &text);

// Several agents append to one journal, so a line cut short (a full disk) can never be cut
// back: the next line written after it starts with this mark and a line break, which leaves the
// fragment a line of its own that the reader passes over.
inline constexpr char kTornMark = '\x18';

// Appends one line to the journal file in one write, creating the file readable by its owner
// only. Fails with the reason when it did not go in whole; a journal must never stop a bid.
Result<> Append(const QString &fileName, const Entry &entry);

// An agent's lines, in order: a line that did not go in whole is kept, and it and the lines after
// it are written again at the next Add or Flush (once a second from the agent) until they do.
class Writer {
public:
    explicit Writer(const QString &fileName = kFileName) : m_fileName(fileName) {}
    virtual ~Writer() = default;

    // Queues the line and writes every waiting line it can; ok when none waits any more.
    Result<> Add(const Entry &entry);
    Result<> Flush();
    bool Waiting() const { return !m_waiting.isEmpty(); }

protected:
    // Writes the bytes at the end of the open file and says how many went in (-1: none, with
    // the file's error). Lets a test cut a write short or fail it.
    virtual qint64 WriteAtEnd(QFile &file, const QByteArray &bytes) const;

private:
    Result<> writeLine(const QByteArray &line) const;

    QString m_fileName;
    QList<QByteArray> m_waiting;
};

// Whether an agent that wrote this has finished its work.
bool IsFinal(const QString &event);
// Whether a rehearsal wrote the line: its verdict, or a detail that says so.
bool IsRehearsal(const Entry &entry);

// Reads the journal as it grows: each Poll returns the whole lines added since the last one.
// A journal that was emptied or replaced is read again from its start.
class Follower {
public:
    explicit Follower(const QString &fileName = kFileName) : m_fileName(fileName) {}
    QList<Entry> Poll();

private:
    QString m_fileName;
    qint64 m_offset = 0;
};

}  // namespace journal
