#include "clocksync.h"

#include "datetext.h"
#include "datetime.h"
#include "errors.h"
#include "textfile.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMsPerDay = 86400000.0;

// Once the interval is within this many median round trips, another probe gains little:
// each one can at best halve the interval plus half a round trip.
constexpr double kNarrowEnoughRoundTrips = 1.5;

// A probe still out after this many median round trips (and at least kOverdueFloorMs) no
// longer holds up the next one; before any round trip is known, after kOverdueFirstMs.
constexpr double kOverdueRoundTrips = 3.0;
constexpr int kOverdueFloorMs = 300;
constexpr int kOverdueFirstMs = 1000;

// A probe goes out only if this many median round trips still fit in the budget.
constexpr double kBudgetRoundTrips = 2.0;

bool Readable(const ClockProbe &probe)
{
    return probe.ok && probe.received >= probe.sent;
}

int MsUntil(double from, double to)
{
    return int(std::max(0.0, std::ceil((to - from) * kMsPerDay)));
}

}  // namespace

ClockInterval ProbeInterval(const ClockProbe &probe)
{
    ClockInterval interval;
    interval.valid = true;
    interval.lower = probe.sent - probe.siteTime - kOneSecond - kClockReading;
    interval.upper = probe.received - probe.siteTime + kClockReading;
    return interval;
}

ClockEstimate NarrowClockOffset(const QList<ClockProbe> &probes)
{
    ClockEstimate estimate;
    QList<int> readable;
    for (int i = 0; i < probes.size(); ++i) {
        if (Readable(probes[i]))
            readable.append(i);
        else
            ++estimate.probesFailed;
    }
    if (readable.isEmpty())
        return estimate;

    QList<ClockInterval> intervals(probes.size());
    for (int i : readable)
        intervals[i] = ProbeInterval(probes[i]);

    // The largest group of overlapping intervals: the group's own intersection ends at one of
    // their upper bounds, so trying each upper bound as the common point finds it.
    QList<int> best;
    double bestNewest = 0;
    double bestWidth = 0;
    for (int j : readable) {
        const double point = intervals[j].upper;
        QList<int> group;
        double newest = 0;
        double lower = intervals[j].lower;
        double upper = point;
        for (int i : readable) {
            if (intervals[i].lower < point && point <= intervals[i].upper) {
                group.append(i);
                newest = std::max(newest, probes[i].sent);
                lower = std::max(lower, intervals[i].lower);
                upper = std::min(upper, intervals[i].upper);
            }
        }
        const double width = upper - lower;
        const bool better =
            group.size() > best.size()
            || (group.size() == best.size()
                && (newest > bestNewest || (newest == bestNewest && width < bestWidth)));
        if (better) {
            best = group;
            bestNewest = newest;
            bestWidth = width;
        }
    }

    ClockInterval &narrowed = estimate.interval;
    narrowed.valid = true;
    narrowed.lower = intervals[best.first()].lower;
    narrowed.upper = intervals[best.first()].upper;
    for (int i : best) {
        narrowed.lower = std::max(narrowed.lower, intervals[i].lower);
        narrowed.upper = std::min(narrowed.upper, intervals[i].upper);
    }
    estimate.valid = true;
    estimate.offset = narrowed.Middle();
    estimate.margin = narrowed.Width() / 2.0;
    estimate.probesUsed = int(best.size());
    estimate.probesLeftOut = int(readable.size() - best.size());
    estimate.consistent = estimate.probesLeftOut == 0;
    return estimate;
}

double MedianRoundTrip(const QList<double> &roundTrips)
{
    if (roundTrips.isEmpty())
        return 0;
    QList<double> sorted = roundTrips;
    std::sort(sorted.begin(), sorted.end());
    const qsizetype n = sorted.size();
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
}

double NextProbeMoment(const ClockInterval &interval, const QList<double> &roundTrips, double now)
{
    if (!interval.valid)
        return now;
    const double halfTrip = MedianRoundTrip(roundTrips) / 2.0;
    const double middle = interval.Middle();
    // Taking the middle offset, the site's second changes at the local moments
    // middle + n seconds; the first whose probe would go out at or after now. The microsecond
    // keeps a boundary that falls on now from slipping a whole second by rounding.
    const double seconds = std::ceil((now + halfTrip - middle) / kOneSecond - 1e-6);
    return std::max(now, middle + seconds * kOneSecond - halfTrip);
}

double SiteSecondFromPage(const QString &pageText)
{
    QString text = ExtractSiteTimeText(SplitLines(pageText));
    // "MM DD, YYYY hh:mm:ss" to the fixed positions "MM DD YY hh:mm:ss".
    text.replace(QStringLiteral(", 20"), QStringLiteral(" "));
    return DateTextToDateTime(text);
}

ClockMeasurement::ClockMeasurement(const Clock &clock, Fetch fetch, QObject *parent)
    : QObject(parent), m_clock(clock), m_fetch(std::move(fetch))
{
    // Probes are aimed to the millisecond.
    m_sendTimer.setSingleShot(true);
    m_sendTimer.setTimerType(Qt::PreciseTimer);
    m_overdueTimer.setSingleShot(true);
    m_deadlineTimer.setSingleShot(true);
    m_deadlineTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_sendTimer, &QTimer::timeout, this, &ClockMeasurement::sendProbe);
    connect(&m_overdueTimer, &QTimer::timeout, this, &ClockMeasurement::plan);
    connect(&m_deadlineTimer, &QTimer::timeout, this, &ClockMeasurement::finish);
}

void ClockMeasurement::start()
{
    if (m_started)
        return;
    m_started = true;
    m_start = m_clock.Now();
    m_deadlineTimer.start(kBudgetMs);
    // Through the timer even now: the outcome never reaches the caller inside start().
    m_sendTimer.start(0);
}

double ClockMeasurement::elapsedMs(double moment) const
{
    return (moment - m_start) * kMsPerDay;
}

void ClockMeasurement::plan()
{
    if (m_done)
        return;
    const double now = m_clock.Now();
    const ClockEstimate estimate = NarrowClockOffset(m_probes);
    QList<double> roundTrips;
    for (const ClockProbe &probe : std::as_const(m_probes)) {
        if (Readable(probe))
            roundTrips.append(probe.RoundTrip());
    }
    const double median = MedianRoundTrip(roundTrips);
    if (estimate.valid
        && estimate.interval.Width() <= kNarrowEnoughRoundTrips * median + 2 * kClockReading) {
        finish();
        return;
    }

    int inFlight = 0;
    const double overdueMs =
        roundTrips.isEmpty()
            ? kOverdueFirstMs
            : std::max<double>(kOverdueFloorMs, kOverdueRoundTrips * median * kMsPerDay);
    double soonestOverdue = -1;
    for (int i = 0; i < m_probes.size(); ++i) {
        if (!m_pending[i])
            continue;
        ++inFlight;
        const double dueMs = overdueMs - (now - m_issued[i]) * kMsPerDay;
        if (dueMs > 0 && (soonestOverdue < 0 || dueMs < soonestOverdue))
            soonestOverdue = dueMs;
    }
    if (soonestOverdue >= 0) {
        // Wait for the answer; plan again should it become overdue.
        m_sendTimer.stop();
        m_overdueTimer.start(int(std::ceil(soonestOverdue)));
        return;
    }
    if (m_probes.size() >= kMaxProbes) {
        if (inFlight == 0)
            finish();
        return;
    }

    const double send = NextProbeMoment(estimate.interval, roundTrips, now);
    // The median rather than the slowest: a first probe that also set up the connection, or
    // one held up on the way, would otherwise shorten the time left for all the others.
    if (elapsedMs(send + kBudgetRoundTrips * median) > kBudgetMs) {
        // No answer would come in time: wait out any probe still out, or stop now.
        if (inFlight == 0)
            finish();
        return;
    }
    m_sendTimer.start(MsUntil(now, send));
}

void ClockMeasurement::sendProbe()
{
    if (m_done)
        return;
    const int index = int(m_probes.size());
    m_probes.append(ClockProbe());
    m_issued.append(m_clock.Now());
    m_pending.append(true);
    // The callback may come after this object is gone, or after it has finished.
    QPointer<ClockMeasurement> self(this);
    m_fetch([self, index](bool ok, QString pageText, double sent, double received) {
        if (self)
            self->answer(index, ok, pageText, sent, received);
    });
    if (!m_done)
        plan();
}

void ClockMeasurement::answer(int index, bool ok, const QString &pageText, double sent,
                              double received)
{
    if (m_done || index < 0 || index >= m_probes.size() || !m_pending[index])
        return;
    m_pending[index] = false;
    ClockProbe &probe = m_probes[index];
    // A fetch that kept no timing: the moments taken here, when it was handed over and when it
    // called back, enclose the true ones, which keeps the bound sound.
    probe.sent = sent > 0 ? sent : m_issued[index];
    probe.received = received > 0 ? received : m_clock.Now();
    if (!ok) {
        m_lastError = QStringLiteral("The official-time page could not be fetched");
    } else {
        try {
            probe.siteTime = SiteSecondFromPage(pageText);
            probe.ok = probe.received >= probe.sent;
            if (!probe.ok)
                m_lastError =
                    QStringLiteral("The official-time fetch reported an answer before its request");
        } catch (const ConvertError &e) {
            m_lastError = QStringLiteral("The official-time page holds no readable time: %1")
                              .arg(e.message());
        }
    }
    plan();
}

void ClockMeasurement::finish()
{
    if (m_done)
        return;
    m_done = true;
    m_sendTimer.stop();
    m_overdueTimer.stop();
    m_deadlineTimer.stop();
    const ClockEstimate estimate = NarrowClockOffset(m_probes);
    if (estimate.valid) {
        emit finished(estimate);
        return;
    }
    emit failed(m_lastError.isEmpty()
                    ? QStringLiteral("No answer from the official-time page within %1 s")
                          .arg(kBudgetMs / 1000)
                    : m_lastError);
}
