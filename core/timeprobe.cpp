#include "timeprobe.h"

#include "datetext.h"
#include "datetime.h"
#include "pagefetcher.h"

double SiteTimeFromText(const QString &officialTimeText)
{
    QString text = officialTimeText;
    // "MM DD, YYYY hh:mm:ss" to "MM DD YY hh:mm:ss", the fixed positions of the date text.
    text.replace(QStringLiteral(", 20"), QStringLiteral(" "));
    return DateTextToDateTime(text) + 0.5 * kOneSecond;
}

double MeasurementMoment(const FetchTiming &timing, double now)
{
    if (!timing.valid || timing.sent <= 0 || timing.received <= 0)
        return now;
    return timing.Midpoint();
}

double ClockOffsetFrom(const QStringList &documentLines, const FetchTiming &timing, double now)
{
    // Taken before the conversion, which may raise: the timing belongs to this fetch.
    const double local = MeasurementMoment(timing, now);
    return local - SiteTimeFromText(ExtractSiteTimeText(documentLines));
}
