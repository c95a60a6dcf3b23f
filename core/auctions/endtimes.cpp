#include "endtimes.h"

#include "datetime.h"
#include "errors.h"
#include "numbertext.h"
#include "trackedauction.h"

#include <cmath>

namespace {

// Milliseconds that a qint64 holds with room to spare.
constexpr double kMaxSpanMs = 9.0e18;

}  // namespace

double LaunchLeadTime()
{
    return Duration(0, 6, 0);
}

bool TryBidOffsetSeconds(const QString &bidOffsetText, int *seconds)
{
    bool digitsOnly = !bidOffsetText.isEmpty() && bidOffsetText.size() <= 9;
    for (const QChar c : bidOffsetText) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            digitsOnly = false;
    }
    const int value = digitsOnly ? bidOffsetText.toInt() : -1;
    if (value < 0 || value > 59)
        return false;
    *seconds = value;
    return true;
}

int BidOffsetSeconds(const QString &bidOffsetText)
{
    int seconds = 0;
    if (!TryBidOffsetSeconds(bidOffsetText, &seconds))
        throw CorvaneError(QStringLiteral("The bid offset must be a whole number of seconds from "
                                          "0 to 59 (Options tab); it is now \"%1\".")
                               .arg(bidOffsetText));
    return seconds;
}

AuctionMoments ComputeMoments(double endMoment, double clockOffset, const QString &bidOffsetText)
{
    const int seconds = BidOffsetSeconds(bidOffsetText);
    AuctionMoments m;
    m.ends = endMoment;
    m.bid = endMoment + clockOffset - Duration(0, 0, seconds);
    m.launch = m.bid - LaunchLeadTime();
    m.endsText = FloatToText(m.ends);
    m.bidText = FloatToText(m.bid);
    m.launchText = FloatToText(m.launch);
    return m;
}

qint64 RemainingMinutes(double target, double now)
{
    // Taken to the millisecond, the clock's resolution: a moment read back from its 15-digit
    // text, or an hour's span, must not turn into "ended" or "59 m" through a double's last bits.
    const double span = (target - now) * 86400000.0;
    // Out of range, llround has no defined result: a far moment read from the grid file
    // would show as "ended".
    if (span >= kMaxSpanMs)
        return qint64(kMaxSpanMs) / 60000;
    if (span <= -kMaxSpanMs)
        return kEndedMinutes;
    const qint64 ms = std::llround(span);
    return ms < 0 ? kEndedMinutes : ms / 60000;
}

QString RemainingTimeText(qint64 minutes)
{
    if (minutes == kEndedMinutes)
        return text::Ended;
    const qint64 hours = minutes / 60;
    if (hours < 1)
        return QString::number(minutes) + QStringLiteral(" m");
    return QString::number(hours) + QStringLiteral(" h ") + QString::number(minutes % 60)
           + QStringLiteral(" m");
}

QString RemainingTimeText(double target, double now)
{
    return RemainingTimeText(RemainingMinutes(target, now));
}
