/*
 * Computes the local time as a day count from UTC milliseconds. The zone's offset is fetched again
 * after a second has passed or when the clock has gone back.
 */
#include "clock.h"

#include <QDateTime>

double SystemClock::Now() const
{
    const qint64 utcMs = QDateTime::currentMSecsSinceEpoch();
    if (!m_offsetKnown || utcMs - m_offsetCheckedAt > 1000 || utcMs < m_offsetCheckedAt) {
        m_offsetMs =
            qint64(QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime).offsetFromUtc()) * 1000;
        m_offsetCheckedAt = utcMs;
        m_offsetKnown = true;
    }
    const double kUnixEpochDay = 25569.0;  // 1970-01-01 counted from 1899-12-30
    return kUnixEpochDay + double(utcMs + m_offsetMs) / 86400000.0;
}

const SystemClock &SystemClock::instance()
{
    static const SystemClock clock;
    return clock;
}
