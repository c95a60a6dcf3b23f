#pragma once
// The memory of a process and all its children (a bid agent and its browser processes),
// sampled from /proc while it runs; the largest sums seen are kept.
#include <QList>
#include <QStringList>
#include <QTimer>

namespace testsupport {

struct MemoryPeak {
    qint64 rssKb = 0;  // largest sum over the tree at one sample
    qint64 pssKb = 0;
    qint64 privateKb = 0;  // pages no other process maps: what ending the process would free
    int processes = 0;
    int samples = 0;
    QStringList kinds;  // the processes and their PSS at the largest PSS sum
};

// The process and every process below it.
QList<qint64> processTree(qint64 root);

class MemorySampler {
public:
    // Samples every 50 ms from now on; several roots are summed together.
    explicit MemorySampler(const QList<qint64> &roots) : MemorySampler(roots, 50) {}
    // The same every intervalMs: many browser processes cost a while to read at each sample.
    MemorySampler(const QList<qint64> &roots, int intervalMs);
    void stop() { m_timer.stop(); }
    const MemoryPeak &peak() const { return m_peak; }

private:
    void sample();

    QList<qint64> m_roots;
    QTimer m_timer;
    MemoryPeak m_peak;
};

}  // namespace testsupport
