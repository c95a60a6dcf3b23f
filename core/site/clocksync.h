#pragma once
// The clock offset (local time minus site time, in days) narrowed from several probes of the
// official-time page. The page shows whole seconds, so one probe only places the offset within
// a second plus a round trip; probes whose round trip straddles the moment the site's second
// changes narrow it down to about one round trip, and the probes prove the bound they give.
#include "clock.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// One fetch of the official-time page, as moments on the local clock and the site's clock.
struct ClockProbe {
    double sent = 0;      // local: no later than the request's first byte left
    double received = 0;  // local: no earlier than the answer's first byte arrived
    double siteTime = 0;  // the whole second the page showed, on the site's clock
    bool ok = false;      // false: no answer, or no readable time on the page

    double RoundTrip() const { return received - sent; }
};

// The offsets that the probes leave open: lower excluded, upper included.
struct ClockInterval {
    bool valid = false;
    double lower = 0;
    double upper = 0;

    double Middle() const { return lower + (upper - lower) / 2.0; }
    double Width() const { return upper - lower; }
};

// Both clocks are read to the millisecond; the bounds are widened by that much.
constexpr double kClockReading = 0.001 / 86400.0;

// The site read its clock at some local t in [sent, received] and showed the second it was in,
// so the offset lies in (sent - siteTime - 1 s, received - siteTime].
ClockInterval ProbeInterval(const ClockProbe &probe);

struct ClockEstimate {
    bool valid = false;  // false: no probe gave a readable answer
    double offset = 0;   // days: the middle of the interval
    double margin = 0;   // days: half its width; the offset is proven within +- margin
    ClockInterval interval;
    int probesUsed = 0;       // readable probes whose intervals were intersected
    int probesLeftOut = 0;    // readable probes that contradicted the ones used
    int probesFailed = 0;     // no answer, an unreadable page, or impossible timing
    bool consistent = false;  // every readable probe agreed with every other
};
Q_DECLARE_METATYPE(ClockEstimate)

// Intersects the intervals of the readable probes, in whatever order they came. When they do
// not all overlap (a stale page, a stepped clock), the estimate comes from the largest group of
// probes that do, the newest probe breaking a tie, and is marked not consistent.
ClockEstimate NarrowClockOffset(const QList<ClockProbe> &probes);

// The median of the round trips; 0 for none.
double MedianRoundTrip(const QList<double> &roundTrips);

// When to send the next probe: the first moment, not before now, at which a probe sent will
// have the site's second change midway through its round trip (the median seen so far), taking
// the offset in the middle of the interval. Now itself when there is no interval yet.
double NextProbeMoment(const ClockInterval &interval, const QList<double> &roundTrips, double now);

// The whole second the official-time page's text shows, as a moment on the site's clock.
// Raises ConvertError when the page holds no readable time.
double SiteSecondFromPage(const QString &pageText);

// Runs up to kMaxProbes probes within kBudgetMs and reports the narrowed offset once: finished
// when at least one probe gave a readable answer, failed otherwise. Probes go out one at a
// time, each aimed by NextProbeMoment; a probe that takes far longer than the others no longer
// holds up the next one, and its answer still counts if it comes in time. It stops early once
// the interval is about as narrow as the round trips allow.
class ClockMeasurement : public QObject {
    Q_OBJECT
public:
    // sent and received as in ClockProbe; 0 for either when the fetch could not tell.
    using FetchDone = std::function<void(bool ok, QString pageText, double sent, double received)>;
    // Starts one fetch of the official-time page and calls done later, from the event loop.
    using Fetch = std::function<void(FetchDone done)>;

    static constexpr int kMaxProbes = 10;
    static constexpr int kBudgetMs = 5000;

    ClockMeasurement(const Clock &clock, Fetch fetch, QObject *parent = nullptr);

    // Once; later calls do nothing.
    void start();
    bool isRunning() const { return m_started && !m_done; }
    QList<ClockProbe> probes() const { return m_probes; }

signals:
    // Exactly one of the two, once. Receivers that delete the measurement use deleteLater.
    void finished(const ClockEstimate &estimate);
    void failed(const QString &reason);

private:
    void plan();
    void sendProbe();
    void answer(int index, bool ok, const QString &pageText, double sent, double received);
    void finish();
    double elapsedMs(double moment) const;

    const Clock &m_clock;
    Fetch m_fetch;
    QList<ClockProbe> m_probes;
    QList<double> m_issued;  // local moment each probe was handed to the fetch
    QList<bool> m_pending;
    QTimer m_sendTimer;
    QTimer m_overdueTimer;
    QTimer m_deadlineTimer;
    double m_start = 0;
    QString m_lastError;
    bool m_started = false;
    bool m_done = false;
};
