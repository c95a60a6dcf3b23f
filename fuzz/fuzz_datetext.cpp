// The site's date and time texts: a date text at fixed positions, and the official-time page
// from which the agent cuts the site time.
#include "clocksync.h"
#include "datetext.h"
#include "datetime.h"
#include "errors.h"
#include "fuzzcheck.h"

using fuzzcheck::Shown;

namespace {

// A date text always names a moment of 2000 to 2099 in whole seconds.
void checkMoment(double moment, double extra, const QString &text)
{
    static const double first = EncodeDateTime(2000, 1, 1, 0, 0, 0);
    static const double last = EncodeDateTime(2099, 12, 31, 23, 59, 59);
    FUZZ_CHECK(std::isfinite(moment) && moment >= first + extra && moment <= last + extra,
               Shown(text) + QStringLiteral(" gives %1").arg(moment, 0, 'g', 17));
    const QDateTime shown = FromDateTime(moment - extra);
    FUZZ_CHECK(shown.isValid() && shown.time().msec() == 0, Shown(text));
}

void checkDateText(const QString &text)
{
    try {
        checkMoment(DateTextToDateTime(text), 0, text);
    } catch (const ConvertError &) {
    }
}

void checkPage(const QString &page)
{
    // As the agent reads a probe's page: the whole second it shows, then the offset narrowed
    // from that probe.
    const QString siteTime = ExtractSiteTimeText(SplitLines(page));
    try {
        ClockProbe probe;
        probe.siteTime = SiteSecondFromPage(page);
        checkMoment(probe.siteTime, 0, siteTime);
        probe.sent = 45000.25;
        probe.received = 45000.25 + kOneSecond;
        probe.ok = true;
        const ClockEstimate estimate = NarrowClockOffset({probe});
        FUZZ_CHECK(estimate.valid && std::isfinite(estimate.offset) && estimate.margin > 0,
                   Shown(siteTime));
    } catch (const ConvertError &) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const QString &text : fuzzcheck::Texts(data, size)) {
        checkDateText(text);
        checkPage(text);
    }
    return 0;
}
