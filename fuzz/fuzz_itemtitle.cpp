// The title of an item page, cut into the values of a new grid row; those values then travel
// through the grid file and the job file, so they must stay on one line.
#include "datetext.h"
#include "errors.h"
#include "fuzzcheck.h"
#include "gridfile.h"
#include "itemtitle.h"
#include "jobfiles.h"
#include "texthelpers.h"

using fuzzcheck::Shown;

namespace {

bool onOneLine(const QString &text)
{
    return SingleLine(text) == text;
}

void checkTitle(const QString &title)
{
    ItemPageValues values;
    try {
        values = ExtractItemPageValues(title);
    } catch (const ConvertError &) {
        return;
    }
    FUZZ_CHECK(onOneLine(values.description), Shown(values.description));
    FUZZ_CHECK(onOneLine(values.auctionId), Shown(values.auctionId));
    FUZZ_CHECK(onOneLine(values.endText), Shown(values.endText));
    FUZZ_CHECK(values.endText.size() <= 18, Shown(values.endText));
    FUZZ_CHECK(values.endMoment == DateTextToDateTime(values.endText), Shown(values.endText));

    // The row that the add saves, and the job that a launch writes, keep every value in place.
    const auto narrow = [](const QString &text) { return FromNarrow(ToNarrow(text)); };
    const GridRow row{values.auctionId,
                      {QStringLiteral("99:99"), QStringLiteral("0.00"), values.description,
                       values.endText, QStringLiteral("no")}};
    const QList<GridRow> loaded = LinesToGrid(SplitLines(JoinLines(GridToLines({row}), true)));
    FUZZ_CHECK(loaded.size() == 1 && loaded.first().caption == narrow(values.auctionId)
                   && loaded.first().subItems.size() == 5
                   && loaded.first().subItems.at(2) == narrow(values.description)
                   && loaded.first().subItems.at(3) == narrow(values.endText),
               Shown(title));
    const jobfiles::Job job = jobfiles::ParseJob(
        jobfiles::ComposeBidJob({values.description, QStringLiteral("1.5"), QStringLiteral("alice"),
                                 QStringLiteral("pw"), QStringLiteral("12.50"), values.auctionId}));
    FUZZ_CHECK(!job.timeProbe && job.bid.description == narrow(values.description)
                   && job.bid.password == QLatin1String("pw")
                   && job.bid.amount == QLatin1String("12.50")
                   && job.bid.auctionId == narrow(values.auctionId),
               Shown(title));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const QString &title : fuzzcheck::Texts(data, size))
        checkTitle(title);
    return 0;
}
