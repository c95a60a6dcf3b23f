/*
 * Builds the main window's clock text from the offset in use, given in days and converted to
 * seconds by multiplying by 86400, and optionally from this run's journal measurement.
 * SplitClockOffset divides an offset into a whole-quarter-hour zone part and the clock's
 * remainder. ZoneText, ClockText and EndTimeText format those parts, and ClockLine joins them into
 * the line.
 */
#include "clockline.h"

#include "datetime.h"
#include "journal.h"

#include <QStringList>
#include <QtMath>

#include <cmath>

namespace {

constexpr double kQuarterHour = 15 * 60;

QString Side(double seconds)
{
    // Ours minus the site's: a site ahead of us gives a negative offset.
    return seconds < 0 ? QStringLiteral("ahead") : QStringLiteral("behind");
}

QString ClockText(double seconds)
{
    return QStringLiteral("site clock %1 s %2").arg(qAbs(seconds), 0, 'f', 3).arg(Side(seconds));
}

// "8 h", "5 h 30 min", "45 min".
QString HoursAndMinutes(double seconds)
{
    // Minutes are rounded from the magnitude, so 19800 s gives 330 min, "5 h 30 min"; the
    // direction is told by the caller.
    const qint64 minutes = qRound64(qAbs(seconds) / 60);
    const qint64 hours = minutes / 60, rest = minutes % 60;
    if (hours == 0)
        return QStringLiteral("%1 min").arg(rest);
    if (rest == 0)
        return QStringLiteral("%1 h").arg(hours);
    return QStringLiteral("%1 h %2 min").arg(hours).arg(rest);
}

}  // namespace

ClockSplit SplitClockOffset(double offsetSeconds)
{
    // -28803 s rounds to -28800, a remainder of -3 s within the 300 s slack, giving a zone of "8 h
    // ahead of yours" and "site clock 3.000 s ahead". 1300 s rounds to 900 but lies 400 s away, so
    // all of it is clock.
    const double zone = std::round(offsetSeconds / kQuarterHour) * kQuarterHour;
    if (qAbs(offsetSeconds - zone) > kZoneSlackSeconds || qAbs(zone) > kWidestZoneSeconds)
        return {0, offsetSeconds};
    return {zone, offsetSeconds - zone};
}

QString ZoneText(double zoneSeconds)
{
    if (zoneSeconds == 0)
        return QString();
    return QStringLiteral("site time zone %1 %2")
        .arg(HoursAndMinutes(zoneSeconds),
             zoneSeconds < 0 ? QStringLiteral("ahead of yours") : QStringLiteral("behind yours"));
}

QString EndTimeText(double endMoment, double clockOffset)
{
    // Only the zone part shifts the end; the clock remainder is dropped.
    const double zone = SplitClockOffset(clockOffset * 86400.0).zoneSeconds;
    return FromDateTime(endMoment + zone / 86400.0).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString ClockLine(double clockOffset, const journal::Entry *measurement)
{
    const double inUse = clockOffset * 86400.0;
    // Written in seconds with a point, whatever the locale.
    const QStringList numbers =
        measurement ? measurement->detail.split(QLatin1Char(' ')) : QStringList();
    bool offsetRead = false, marginRead = false;
    const double offset = numbers.value(0).toDouble(&offsetRead);
    const double margin = numbers.value(1).toDouble(&marginRead);
    // The journal figures are used only when both numbers parse and the offset lies within 2 ms of
    // the one in use. Otherwise the offset in use is told without a margin.
    const bool measured =
        numbers.size() == 2 && offsetRead && marginRead && qAbs(offset - inUse) < 0.002;
    // A zero offset in use with no matching measurement is reported as unmeasured rather than as a
    // clock exactly in step.
    if (!measured && clockOffset == 0)
        return QStringLiteral("site clock not measured in this run: taken as ours");

    const ClockSplit split = SplitClockOffset(measured ? offset : inUse);
    QString line = ClockText(split.clockSeconds);
    if (measured)
        line += QStringLiteral(", \u00b1 %1 s").arg(margin, 0, 'f', 3);
    const QString zone = ZoneText(split.zoneSeconds);
    // The zone comes first, joined by "; ", and only when it is not zero.
    return zone.isEmpty() ? line : zone + QStringLiteral("; ") + line;
}
