/*
 * Shared helpers for the tests: a settable clock, auction rows in the grid file format, a scratch
 * working folder, lookup and killing of processes through /proc, file and event-loop utilities,
 * and timing helpers for benchmarks. Process lookup lists the numeric /proc entries, then matches
 * the executable's name and the process's current folder. ProcessReaper uses that lookup on
 * destruction to end whatever a test left running in its folder. runEventsFor and medianMs let a
 * test wait on a condition or time a step without a fixed sleep.
 */
#include "testsupport.h"

#include "datetime.h"
#include "numbertext.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

void ManualClock::AdvanceSeconds(double seconds)
{
    // now counts in the same units as kOneSecond, so AdvanceSeconds(1.5) adds one and a half of
    // them.
    now += seconds * kOneSecond;
}

AuctionRow::AuctionRow(const QString &id, double bidMoment)
{
    m_row.caption = id;
    // Eight sub-items in the grid's column order; the last three moments lie 30 s after, at, and
    // 360 s before bidMoment, in kOneSecond units.
    m_row.subItems = {QStringLiteral("1 h 0 m"),    QStringLiteral("0.00"),
                      QStringLiteral("item ") + id, QStringLiteral("09-15-08 17:45:12"),
                      QStringLiteral("no"),         FloatToText(bidMoment + 30 * kOneSecond),
                      FloatToText(bidMoment),       FloatToText(bidMoment - 360 * kOneSecond)};
}

AuctionRow &AuctionRow::set(int subItem, const QString &text)
{
    // The index is not checked, so subItem must be 0 to 7, the sub-items set in the constructor.
    m_row.subItems[subItem] = text;
    return *this;
}

QByteArray AuctionRow::fileLines() const
{
    QList<QByteArray> lines = GridToLines({m_row});
    lines.removeLast();  // the end line belongs to the whole file
    QByteArray out;
    // Lines are joined with CRLF, so several rows can be put into one file ahead of its end line.
    for (const QByteArray &line : lines)
        out += line + "\r\n";
    return out;
}

TempWorkDir::TempWorkDir() : m_previous(QDir::currentPath())
{
    // The current folder changes only when the temporary folder was created; the destructor
    // restores the earlier one either way.
    if (m_dir.isValid())
        QDir::setCurrent(m_dir.path());
}

TempWorkDir::~TempWorkDir()
{
    QDir::setCurrent(m_previous);
}

QString binDir()
{
    // An environment setting overrides the test binary's own folder.
    const QByteArray env = qgetenv("CORVANE_BIN_DIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QCoreApplication::applicationDirPath();
}

QString binPath(const QString &program)
{
    return QDir(binDir()).filePath(program);
}

QList<qint64> processIds()
{
    QList<qint64> ids;
    const QStringList entries =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 id = entry.toLongLong(&numeric);
        if (numeric)
            ids.append(id);
    }
    return ids;
}

QList<qint64> processesIn(const QString &dir, const QString &program)
{
    QList<qint64> found;
    // canonicalFilePath resolves symlinks, so the comparison is made against the resolved path
    // that /proc/<pid>/cwd points to.
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    for (const qint64 id : processIds()) {
        const QString base = QStringLiteral("/proc/%1").arg(id);
        // A process whose exe link cannot be read yields an empty name and is skipped.
        if (QFileInfo(base + QStringLiteral("/exe")).symLinkTarget().section(QLatin1Char('/'), -1)
            != program)
            continue;
        if (QFileInfo(base + QStringLiteral("/cwd")).symLinkTarget() == canonical)
            found.append(id);
    }
    return found;
}

int killProcessesIn(const QString &dir, const QString &program)
{
    int killed = 0;
    for (const qint64 id : processesIn(dir, program)) {
        // SIGKILL cannot be caught; a process that exited in the meantime makes kill fail and is
        // not counted.
        if (::kill(pid_t(id), SIGKILL) == 0)
            ++killed;
    }
    return killed;
}

ProcessReaper::~ProcessReaper()
{
    killProcessesIn(m_dir, m_program);
}

quint16 unusedPort()
{
    QTcpServer server;
    // The system chooses a free loopback port. It is released again, so another socket may take it
    // before the caller binds.
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

int FailingWriter::BeforeStep(Step step, const QString &temporaryPath) const
{
    steps.append(step);
    temporary = temporaryPath;
    // Records every step and fails only the chosen one, returning ENOSPC as a full disk would.
    return m_failAt == step ? ENOSPC : 0;
}

QStringList folderEntries(const QString &path)
{
    return QDir(path).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

bool runEventsFor(qint64 ms, const std::function<bool()> &done, int poll)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms) {
        if (done && done())
            return true;
        QEventLoop loop;
        // Each pass waits at most poll ms, less near the end, so done is checked often and the
        // total stays within ms.
        QTimer::singleShot(int(qMin<qint64>(poll, ms - elapsed.elapsed())), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        loop.exec();
    }
    // Checked once more after time runs out, so a condition met during the last wait still counts.
    return done && done();
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double medianMs(int runs, const std::function<void()> &run, const std::function<void()> &prepare)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        // prepare runs outside the timed span.
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // For an even count the upper middle is taken: four runs sorted 1, 2, 3, 9 give 3.
    return times.empty() ? 0.0 : times[times.size() / 2];
}

bool reportFigure(const char *what, double ms, double targetMs)
{
    // Only a figure strictly below the target counts as met.
    const bool met = ms < targetMs;
    std::printf("%-44s median %8.2f ms   target < %.0f ms   %s\n", what, ms, targetMs,
                met ? "met" : "MISSED");
    return met;
}

void prepareBenchmarkEnvironment()
{
    // With no display of any kind, the offscreen platform lets widgets be created headless.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // When running as root, the web engine's sandbox is turned off unless the environment already
    // sets that variable.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

}  // namespace testsupport
