/*
 * Converts between QDate/QTime values and moments counted in days from kEpochJulianDay, by
 * subtracting or adding that Julian day number and turning the time of day into a fraction of
 * 86400000 ms. EncodeDateTime is the one place ranges are checked, and TryMomentFromText leans on
 * it, so a text of the right shape with an impossible date reads as false rather than throwing.
 * FromDateTime and MomentText split a moment back into day and milliseconds the same way, carrying
 * a rounded-up full day into the next date.
 */
#include "datetime.h"

#include "errors.h"

#include <cmath>

namespace {

// Julian day of 1899-12-30, the day the moments count from (a constant: no start-up order).
constexpr qint64 kEpochJulianDay = 2415019;

}  // namespace

double Duration(int hours, int minutes, int seconds)
{
    // Example: Duration(1, 30, 0) is 5400000 ms, which is 0.0625 of a day.
    return (double(hours) * 3600000.0 + double(minutes) * 60000.0 + double(seconds) * 1000.0)
           / 86400000.0;
}

double EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    const QDate date(year, month, day);
    if (!date.isValid())
        throw ConvertError(
            QStringLiteral("'%1-%2-%3' is not a valid date").arg(year).arg(month).arg(day));
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0
        || msec > 999)
        throw ConvertError(
            QStringLiteral("'%1:%2:%3' is not a valid time").arg(hour).arg(minute).arg(second));
    // Example: 2000-01-01 has Julian day 2451545, so its whole part is 36526.
    const double days = double(date.toJulianDay() - kEpochJulianDay);
    return days + (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
}

double ToDateTime(const QDateTime &local)
{
    // The fraction comes from local wall-clock time, so a UTC input gives its local time of day.
    const QDateTime l = local.toLocalTime();
    const QTime t = l.time();
    return double(l.date().toJulianDay() - kEpochJulianDay) + t.msecsSinceStartOfDay() / 86400000.0;
}

QDateTime FromDateTime(double moment)
{
    // Beyond this the day would not fit the integer arithmetic below.
    if (!(std::fabs(moment) < 1e15))
        return QDateTime();
    const double dayPart = std::floor(moment);
    qint64 msecs = qint64(std::llround((moment - dayPart) * 86400000.0));
    qint64 day = qint64(dayPart) + kEpochJulianDay;
    // Rounding can give a full 86400000 ms for a fraction just below 1; that is midnight of the
    // next day.
    if (msecs >= 86400000) {
        msecs -= 86400000;
        ++day;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

QString MomentText(double moment)
{
    const double dayPart = std::floor(moment);
    qint64 msecs = std::llround((moment - dayPart) * 86400000.0);
    qint64 day = qint64(dayPart) + kEpochJulianDay;
    if (msecs >= 86400000) {
        msecs -= 86400000;
        ++day;
    }
    const QDate date = QDate::fromJulianDay(day);
    return QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(msecs / 3600000, 2, 10, QLatin1Char('0'))
        .arg(msecs / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(msecs / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(msecs % 1000, 3, 10, QLatin1Char('0'));
}

bool TryMomentFromText(QStringView text, double *moment)
{
    // yyyy-MM-ddTHH:mm:ss.zzz, digits where digits belong and nothing else.
    static const char kShape[] = "dddd-dd-ddTdd:dd:dd.ddd";
    if (text.size() != qsizetype(sizeof(kShape) - 1))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (kShape[i] == 'd' ? !digit : c != QLatin1Char(kShape[i]))
            return false;
    }
    // The shape check above guarantees that every character read here is a digit.
    auto number = [&](qsizetype at, qsizetype length) {
        int value = 0;
        for (qsizetype i = at; i < at + length; ++i)
            value = value * 10 + (text.at(i).unicode() - u'0');
        return value;
    };
    try {
        *moment = EncodeDateTime(number(0, 4), number(5, 2), number(8, 2), number(11, 2),
                                 number(14, 2), number(17, 2), number(20, 3));
    } catch (const ConvertError &) {
        // An impossible date or time of the right shape, such as month 13 or 2026-02-30, reaches
        // EncodeDateTime and comes out as false here.
        return false;
    }
    return true;
}
