// The job file as the agent reads it, the job file without its password as the agent leaves it
// behind, and the acknowledgement file as the tracker reads it.
#include "fuzzcheck.h"
#include "jobfiles.h"
#include "texthelpers.h"

using fuzzcheck::Shown;
using namespace jobfiles;

namespace {

QStringList fields(const BidJob &bid)
{
    return {bid.description, bid.bidMoment, bid.userId, bid.password, bid.amount, bid.auctionId};
}

bool hasBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzcheck::Bytes(data, size);
    // An editor's byte-order mark in front of the file is no part of its first line.
    const QList<QByteArray> lines = SplitLines(WithoutByteOrderMark(bytes));

    // Every line lands where its number says; a value never holds a break.
    const Job job = ParseJob(bytes);
    const auto line = [&lines](int n) { return FromNarrow(lines.value(n)); };
    FUZZ_CHECK(job.timeProbe == (line(Marker) == kTimeProbeMarker), Shown(line(Marker)));
    // The whole text, as shown to the user, holds the same lines.
    const QStringList textLines = SplitLines(job.text);
    FUZZ_CHECK(textLines.value(Marker) == line(Marker), Shown(job.text));
    const QStringList values = fields(job.bid);
    for (int n = Description; n <= AuctionId; ++n) {
        const QString &value = values.at(n - 1);
        FUZZ_CHECK(value == line(n), QStringLiteral("line %1: %2").arg(n).arg(Shown(value)));
        FUZZ_CHECK(!hasBreak(value), Shown(value));
        FUZZ_CHECK(textLines.value(n) == value, QStringLiteral("line %1 of the job text").arg(n));
    }

    // The file left behind: the password line empty, every other line byte for byte.
    const QByteArray withoutPassword = WithoutPassword(bytes);
    const Job stripped = ParseJob(withoutPassword);
    FUZZ_CHECK(stripped.timeProbe == job.timeProbe, Shown(withoutPassword));
    FUZZ_CHECK(stripped.bid.password.isEmpty(), Shown(withoutPassword));
    QStringList expected = values;
    expected[Password - 1].clear();
    FUZZ_CHECK(fields(stripped.bid) == expected,
               Shown(bytes) + " without the password " + Shown(withoutPassword));
    const QList<LineWithBreak> before = SplitLinesWithBreaks(bytes);
    const QList<LineWithBreak> after = SplitLinesWithBreaks(withoutPassword);
    for (int i = 0; i < before.size() && i < after.size(); ++i) {
        if (i != Password)
            FUZZ_CHECK(before[i].text == after[i].text,
                       QStringLiteral("line %1 of ").arg(i) + Shown(withoutPassword));
    }

    // A bid job composed from the values read gives back the same values, as the narrow
    // encoding carries them.
    const Job again = ParseJob(ComposeBidJob(job.bid));
    FUZZ_CHECK(!again.timeProbe, Shown(job.text));
    QStringList carried;
    for (const QString &value : values)
        carried << FromNarrow(ToNarrow(SingleLine(value)));
    FUZZ_CHECK(fields(again.bid) == carried, Shown(job.text));

    // The acknowledgement: the whole file is the offset or it is refused.
    double offset = 0;
    if (TryTextToFloat(FromNarrow(bytes), &offset))
        FUZZ_NUMBER_ROUND_TRIP(offset);
    return 0;
}
