#pragma once
// Small helpers shared by the tests and benchmarks, on QtCore only: the core's tests link
// nothing of the GUI.
#include "clock.h"
#include "gridfile.h"
#include "textfile.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <optional>

namespace testsupport {

// A clock the test sets. With a step, every reading moves it on by that much (days).
class ManualClock : public Clock {
public:
    explicit ManualClock(double start = 0) : now(start) {}
    double Now() const override
    {
        const double t = now;
        now += step;
        return t;
    }
    void AdvanceSeconds(double seconds);

    mutable double now;
    double step = 0;
};

// A tracked auction's row as the grid holds it, with everything a test does not care about
// filled in: bid moment given, end 30 s after it, launch 6 minutes before it, amount "0.00",
// "ends" "1 h 0 m", description "item <id>", not launched.
class AuctionRow {
public:
    AuctionRow(const QString &id, double bidMoment);
    AuctionRow &amount(const QString &text) { return set(1, text); }
    AuctionRow &ends(const QString &text) { return set(0, text); }
    AuctionRow &description(const QString &text) { return set(2, text); }
    AuctionRow &launched(const QString &text) { return set(4, text); }
    AuctionRow &endMoment(const QString &text) { return set(5, text); }
    AuctionRow &bidMoment(const QString &text) { return set(6, text); }
    AuctionRow &launchMoment(const QString &text) { return set(7, text); }
    operator GridRow() const { return m_row; }
    // The row's lines as the grid file holds them.
    QByteArray fileLines() const;

private:
    AuctionRow &set(int subItem, const QString &text);
    GridRow m_row;
};

// Runs the test inside a fresh temporary directory, made the current one,
// and restores the previous current directory afterwards.
class TempWorkDir {
public:
    TempWorkDir();
    ~TempWorkDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// Folder that holds the built programs (corvane, kestrin, practice-site).
QString binDir();
QString binPath(const QString &program);

// Ends, when it goes out of scope, the agents started in dir (a failed check included).
class ProcessReaper {
public:
    ProcessReaper(const QString &dir, const QString &program) : m_dir(dir), m_program(program) {}
    ~ProcessReaper();

private:
    QString m_dir;
    QString m_program;
};

// A loopback port that nobody listens on (it was free a moment ago).
quint16 unusedPort();

// A whole-file writer that fails one step (if any) as a full disk would, "No space left on
// device", and notes every step it was asked about with the temporary file's path.
class FailingWriter : public WholeFileWriter {
public:
    explicit FailingWriter(std::optional<Step> failAt = std::nullopt) : m_failAt(failAt) {}
    mutable QList<Step> steps;
    mutable QString temporary;

protected:
    int BeforeStep(Step step, const QString &temporaryPath) const override;

private:
    std::optional<Step> m_failAt;
};

// Every name in a folder, hidden ones included, sorted.
QStringList folderEntries(const QString &path);

QByteArray readFile(const QString &path);
// The ids of every process on the machine.
QList<qint64> processIds();

// The processes of that program name whose working directory is dir.
QList<qint64> processesIn(const QString &dir, const QString &program);
// Ends every process of that program name whose working directory is dir (the agents a test
// started through the tracker's own code run detached and would otherwise stay).
int killProcessesIn(const QString &dir, const QString &program);
void writeFile(const QString &path, const QByteArray &bytes);

// Runs the event loop for ms milliseconds, or until done() holds (checked every poll ms); what
// done() says at the end. For the benchmarks, which have no QTest to wait with.
bool runEventsFor(qint64 ms, const std::function<bool()> &done = {}, int poll = 100);

// The median of runs timed runs of run, in milliseconds; prepare runs untimed before each.
double medianMs(int runs, const std::function<void()> &run,
                const std::function<void()> &prepare = {});
// Prints a benchmark's figure beside its target; true when the target is met.
bool reportFigure(const char *what, double ms, double targetMs);
// A benchmark on the test machine, before its application is made: windowless without a
// display, and the browser's sandbox off when running as root, as in the tests' environment.
// The programs it starts inherit both.
void prepareBenchmarkEnvironment();
// The processor time this process has used so far, in seconds, for idle-load figures.
double processCpuSeconds();

}  // namespace testsupport
