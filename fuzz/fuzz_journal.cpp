// The bid journal's reader: any bytes read without harm, and every line it reads writes back
// as a line that reads the same.
#include "fuzzcheck.h"
#include "journal.h"

using fuzzcheck::Shown;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<journal::Entry> entries = journal::ParseLines(fuzzcheck::Bytes(data, size));
    for (const journal::Entry &entry : entries) {
        const QByteArray line = journal::FormatLine(entry);
        FUZZ_CHECK(line.endsWith('\n') && line.count('\n') == 1 && line.count('\t') == 4,
                   Shown(line));
        const QList<journal::Entry> again = journal::ParseLines(line);
        FUZZ_CHECK(again.size() == 1, Shown(line));
        FUZZ_CHECK(again.first().auctionId == entry.auctionId && again.first().event == entry.event
                       && again.first().time == entry.time,
                   Shown(line));
    }
    return 0;
}
