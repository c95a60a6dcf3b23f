/*
 * Sums the memory of process trees read from /proc at a fixed interval and keeps the largest
 * values seen. processTreeOf finds a root's descendants by mapping every process to its parent
 * from /proc/<pid>/stat, then walking the map breadth-first. sample adds up VmRSS from status, and
 * Pss and private pages from smaps_rollup, over the trees of all roots. When the PSS sum reaches a
 * new high, each process's kind and PSS are listed for that sample.
 */
#include "memorysampler.h"

#include "testsupport.h"

#include <QHash>

#include <algorithm>

namespace testsupport {

namespace {

// A "Key:  123 kB" line of a /proc file's text.
qint64 kbField(const QByteArray &text, const QByteArray &key)
{
    // A file that cannot be read gives empty text, so a process that ended between listing and
    // reading counts as 0.
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

qint64 parentOf(qint64 pid)
{
    // The parent follows the name, which is in parentheses and may hold blanks itself.
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // After the last ')' come a blank, the state letter and then the parent id, hence the second
    // word from close + 2.
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 ? -1 : stat.mid(close + 2).split(' ').value(1).toLongLong();
}

QList<qint64> processTreeOf(qint64 root)
{
    QHash<qint64, QList<qint64>> children;
    for (const qint64 pid : processIds())
        children[parentOf(pid)].append(pid);
    QList<qint64> tree{root};
    // tree grows while it is walked, so each appended child is visited in turn, and the loop ends
    // once no newly added process has children.
    for (int i = 0; i < tree.size(); ++i)
        tree += children.value(tree[i]);
    return tree;
}

// "kestrin", or the browser process's role, as "QtWebEngineProcess zygote"; a page's
// renderer is forked by the zygote and keeps the zygote's command line.
QString processKind(qint64 pid)
{
    const QByteArray cmdline = readFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
    const QList<QByteArray> args = cmdline.split('\0');
    // Only the program's file name is kept, taken from the first NUL-separated argument.
    QString kind = QString::fromLocal8Bit(args.value(0)).section(QLatin1Char('/'), -1);
    for (const QByteArray &arg : args)
        if (arg.startsWith("--type="))
            kind += QLatin1Char(' ') + QString::fromLocal8Bit(arg.mid(7));
    // A zygote whose parent has the same command line was forked from it, which is how a renderer
    // appears.
    if (kind.endsWith(QLatin1String("zygote"))
        && readFile(QStringLiteral("/proc/%1/cmdline").arg(parentOf(pid))) == cmdline)
        kind += QLatin1String(" child (renderer)");
    return kind;
}

}  // namespace

QList<qint64> processTree(qint64 root)
{
    return processTreeOf(root);
}

MemorySampler::MemorySampler(const QList<qint64> &roots, int intervalMs) : m_roots(roots)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(intervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { sample(); });
    // One sample is taken at once, so a sampler stopped before its first tick still has a peak.
    sample();
    m_timer.start();
}

void MemorySampler::sample()
{
    qint64 rss = 0, pss = 0, priv = 0;
    QList<qint64> tree;
    for (const qint64 root : m_roots)
        tree += processTreeOf(root);
    QList<qint64> pssOf;
    for (qint64 pid : tree) {
        rss += kbField(readFile(QStringLiteral("/proc/%1/status").arg(pid)), "VmRSS:");
        const QByteArray rollup = readFile(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        pssOf.append(kbField(rollup, "Pss:"));
        pss += pssOf.last();
        priv += kbField(rollup, "Private_Clean:") + kbField(rollup, "Private_Dirty:");
    }
    m_peak.rssKb = std::max(m_peak.rssKb, rss);
    m_peak.privateKb = std::max(m_peak.privateKb, priv);
    // kinds is rebuilt only on a new PSS high, so it describes the same sample as pssKb; the other
    // maxima may come from different samples.
    if (pss > m_peak.pssKb) {
        m_peak.pssKb = pss;
        m_peak.kinds.clear();
        for (int i = 0; i < tree.size(); ++i)
            m_peak.kinds.append(QStringLiteral("%1 %2 MB")
                                    .arg(processKind(tree[i]))
                                    .arg(double(pssOf[i]) / 1024.0, 0, 'f', 1));
    }
    m_peak.processes = std::max(m_peak.processes, int(tree.size()));
    ++m_peak.samples;
}

}  // namespace testsupport
