#include "jobfiles.h"

#include "textfile.h"
#include "texthelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace jobfiles {

QByteArray ComposeBidJob(const BidJob &job)
{
    const QStringList values = {kBidMarker,   job.description, job.bidMoment, job.userId,
                                job.password, job.amount,      job.auctionId};
    QList<QByteArray> lines;
    for (const QString &value : values)
        lines.append(ToNarrow(SingleLine(value)));
    return JoinLines(lines, false);
}

QByteArray ComposeTimeProbeJob()
{
    return ToNarrow(kTimeProbeMarker);
}

Job ParseJob(const QByteArray &bytes)
{
    QStringList lines;
    for (const QByteArray &line : LinesOfFile(bytes))
        lines.append(FromNarrow(line));
    Job job;
    job.text = lines.join(QStringLiteral("\r\n"));
    // Only the marker line decides: a description may well mention "eBayTime".
    job.timeProbe = lines.value(Marker) == kTimeProbeMarker;
    job.bid.description = lines.value(Description);
    job.bid.bidMoment = lines.value(BidMoment);
    job.bid.userId = lines.value(UserId);
    job.bid.password = lines.value(Password);
    job.bid.amount = lines.value(Amount);
    job.bid.auctionId = lines.value(AuctionId);
    return job;
}

QByteArray WithoutPassword(const QByteArray &bytes)
{
    QList<LineWithBreak> lines = SplitLinesWithBreaks(bytes);
    if (lines.size() > Password) {
        LineWithBreak &password = lines[Password];
        password.text.clear();
        // Emptied, the line would leave a lone CR and a lone LF side by side, which read back
        // as one CR LF: every later line would move up one.
        if (password.lineBreak == "\n" && lines[Password - 1].lineBreak == "\r")
            password.lineBreak = "\r\n";
    }
    QByteArray out;
    for (const LineWithBreak &line : lines)
        out += line.text + line.lineBreak;
    return out;
}

QString NewBidJobFileName(const QString &auctionId, const QStringList &used)
{
    // Only characters that are safe in a file name on every system; the id is for people
    // looking at the folder, the number makes the name unique.
    QString id;
    for (const QChar c : auctionId.left(40)) {
        const bool safe = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                          || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                          || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                          || c == QLatin1Char('-');
        id += safe ? c : QLatin1Char('_');
    }
    const QString prefix = QStringLiteral("BID-%1-").arg(id);
    const QString suffix = QStringLiteral(".TDL");
    QStringList names = QDir().entryList({prefix + QLatin1Char('*') + suffix}, QDir::Files);
    names += used;
    int highest = 0;
    for (const QString &name : std::as_const(names)) {
        if (!name.startsWith(prefix) || !name.endsWith(suffix))
            continue;
        bool ok = false;
        const int n =
            name.mid(prefix.size(), name.size() - prefix.size() - suffix.size()).toInt(&ok);
        if (ok && n > highest)
            highest = n;
    }
    return QStringLiteral("%1%2%3").arg(prefix).arg(highest + 1).arg(suffix);
}

QString ChangeFileName(const QString &jobFile)
{
    QString name = jobFile;
    if (name.endsWith(QLatin1String(".TDL"), Qt::CaseInsensitive))
        name.chop(4);
    return name + QStringLiteral(".CHG");
}

void WriteJobFile(const QString &fileName, const QByteArray &bytes)
{
    WriteWholeFile(fileName, bytes, FileAccess::OwnerOnly);
}

void WriteAckFile(const QString &text)
{
    WriteWholeFile(kAckFile, ToNarrow(text));
}

QString AgentStarter::Program() const
{
    if (!m_program.isEmpty())
        return QFileInfo(m_program).isExecutable() ? m_program : QString();
    const QString name = QStringLiteral("kestrin");
    for (const QString &dir : {QDir::currentPath(), QCoreApplication::applicationDirPath()}) {
        const QFileInfo candidate(QDir(dir).filePath(name));
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(name);
}

namespace {

// Whether the process's command line names the agent (as the program itself, or as the script
// an interpreter runs) and the job file, and it works in this folder: an agent of another
// working folder may have a job file of the same name.
bool namesAgentAndJob(const QString &procDir, const QString &agentName, const QString &jobFile)
{
    const QString folder = QFileInfo(procDir + QStringLiteral("/cwd")).canonicalFilePath();
    if (folder != QDir::current().canonicalPath())
        return false;
    QFile file(procDir + QStringLiteral("/cmdline"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool agent = false, job = false;
    for (const QByteArray &argument : file.readAll().split('\0')) {
        if (argument.isEmpty())
            continue;  // the end of the last argument, or an empty one
        const QString text = FromNarrow(argument);
        const QString name = QFileInfo(text).fileName();
        agent = agent || name == QLatin1String("kestrin") || name == agentName;
        job = job || text == jobFile || name == jobFile;
    }
    return agent && job;
}

}  // namespace

bool AgentStarter::IsRunning(qint64 pid, const QString &jobFile) const
{
    const QString agentName = QFileInfo(m_program).fileName();
    if (pid > 0)
        return namesAgentAndJob(QStringLiteral("/proc/%1").arg(pid), agentName, jobFile);
    // Launched, but the process id never reached the record: any process of the agent's.
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        entry.toLongLong(&number);
        if (number && namesAgentAndJob(proc.filePath(entry), agentName, jobFile))
            return true;
    }
    return false;
}

Result<qint64> AgentStarter::Start(const QString &jobFile, const QStringList &arguments) const
{
    const QString program = Program();
    if (program.isEmpty()) {
        return Failure(
            QStringLiteral(
                "The bid agent \"kestrin\" was not found in %1, beside %2 or on the PATH.")
                .arg(QDir::currentPath(), QCoreApplication::applicationDirPath()));
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(QStringList{jobFile} + arguments);
    process.setWorkingDirectory(QDir::currentPath());
    // The agent outlives the tracker's terminal and pipes; it must hold none of them open.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        return Failure(QStringLiteral("The bid agent \"%1\" could not be started: %2")
                           .arg(program, process.errorString()));
    }
    return pid;
}

}  // namespace jobfiles
