// Number text: the grid's moments, the job file's bid moment, the acknowledgement's offset
// and the whole numbers of the settings file, read in every locale the programs may run in.
#include "countdown.h"
#include "datetime.h"
#include "endtimes.h"
#include "errors.h"
#include "fuzzcheck.h"
#include "texthelpers.h"

#include <cstring>

using fuzzcheck::Shown;

namespace {

// A number read from the grid or the acknowledgement file is a moment or an offset: the date
// arithmetic that takes it gives a defined answer that agrees with it, for every finite value.
void checkMoment(double value)
{
    const double now = 46000.5;
    const QString detail = QString::number(value, 'g', 17);
    for (const double target : {value, value + value}) {  // an end moment plus an offset as large
        const qint64 minutes = RemainingMinutes(target, now);
        if (target >= now + 1)
            FUZZ_CHECK(minutes >= 24 * 60,
                       detail + QStringLiteral(" gives %1 minutes").arg(minutes));
        else if (target <= now - 1)
            FUZZ_CHECK(minutes == kEndedMinutes,
                       detail + QStringLiteral(" gives %1 minutes").arg(minutes));
        RemainingTimeText(minutes);
        FUZZ_CHECK(CountSeconds(target, now) >= 0, detail);
    }
    const QDateTime date = FromDateTime(value);
    if (std::fabs(value) < 1e6)
        FUZZ_CHECK(date.isValid(), detail);
}

void checkFloat(const QString &text)
{
    double value = 0;
    const bool ok = TryTextToFloat(text, &value);
    FUZZ_CHECK(TextIsNumber(text) == ok, Shown(text));
    try {
        const double thrown = TextToFloat(text);
        FUZZ_CHECK(ok && thrown == value, Shown(text));
    } catch (const ConvertError &) {
        FUZZ_CHECK(!ok, Shown(text));
    }
    if (ok) {
        FUZZ_CHECK(std::isfinite(value), Shown(text));
        FUZZ_NUMBER_ROUND_TRIP(value);
        checkMoment(value);
    }
}

void checkInt(const QString &text)
{
    int value = 0;
    const bool ok = TryTextToInt(text, &value);
    try {
        const int thrown = TextToInt(text);
        FUZZ_CHECK(ok && thrown == value, Shown(text));
    } catch (const ConvertError &) {
        FUZZ_CHECK(!ok, Shown(text));
    }
    if (!ok)
        return;
    // The same number in the decimal and the two hexadecimal forms reads the same.
    const qint64 magnitude = value < 0 ? -qint64(value) : qint64(value);
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    for (const QString &form :
         {QString::number(value), sign + QStringLiteral("0x") + QString::number(magnitude, 16),
          sign + QStringLiteral("$") + QString::number(magnitude, 16).toUpper()}) {
        int back = 0;
        FUZZ_CHECK(TryTextToInt(form, &back) && back == value, Shown(text) + " as " + Shown(form));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::vector<QString> texts = fuzzcheck::Texts(data, size);
    for (const QLocale &locale : fuzzcheck::Locales()) {
        QLocale::setDefault(locale);
        for (const QString &text : texts) {
            checkFloat(text);
            checkInt(text);
        }
        // The bytes as a double too, so that the writer meets every finite value, the
        // largest and the subnormal ones included.
        for (size_t at = 0; at + sizeof(double) <= size && at < 4 * sizeof(double);
             at += sizeof(double)) {
            double value = 0;
            std::memcpy(&value, data + at, sizeof value);
            FUZZ_NUMBER_ROUND_TRIP(value);
            if (std::isfinite(value))
                checkMoment(value);
        }
    }
    QLocale::setDefault(QLocale::c());
    return 0;
}
