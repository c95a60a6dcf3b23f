#include "testsupport.h"

#include "datetime.h"
#include "numbertext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace testsupport {

void ManualClock::AdvanceSeconds(double seconds)
{
    now += seconds * kOneSecond;
}

AuctionRow::AuctionRow(const QString &id, double bidMoment)
{
    m_row.caption = id;
    m_row.subItems = {QStringLiteral("1 h 0 m"),    QStringLiteral("0.00"),
                      QStringLiteral("item ") + id, QStringLiteral("09-15-08 17:45:12"),
                      QStringLiteral("no"),         FloatToText(bidMoment + 30 * kOneSecond),
                      FloatToText(bidMoment),       FloatToText(bidMoment - 360 * kOneSecond)};
}

AuctionRow &AuctionRow::set(int subItem, const QString &text)
{
    m_row.subItems[subItem] = text;
    return *this;
}

QByteArray AuctionRow::fileLines() const
{
    QList<QByteArray> lines = GridToLines({m_row});
    lines.removeLast();  // the end line belongs to the whole file
    QByteArray out;
    for (const QByteArray &line : lines)
        out += line + "\r\n";
    return out;
}

TempWorkDir::TempWorkDir() : m_previous(QDir::currentPath())
{
    if (m_dir.isValid())
        QDir::setCurrent(m_dir.path());
}

TempWorkDir::~TempWorkDir()
{
    QDir::setCurrent(m_previous);
}

QString binDir()
{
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
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    for (const qint64 id : processIds()) {
        const QString base = QStringLiteral("/proc/%1").arg(id);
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
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

int FailingWriter::BeforeStep(Step step, const QString &temporaryPath) const
{
    steps.append(step);
    temporary = temporaryPath;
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

}  // namespace testsupport
