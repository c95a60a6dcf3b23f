// The bid journal's reader: any bytes read without harm, every line it reads writes back as a
// line that reads the same, and a fragment closed off by a later writer never reads as a line.
#include "fuzzcheck.h"
#include "journal.h"

using fuzzcheck::Shown;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzcheck::Bytes(data, size);
    const QList<journal::Entry> entries = journal::ParseLines(bytes);
    QByteArray closedOff = bytes;
    if (!closedOff.isEmpty() && !closedOff.endsWith('\n'))
        closedOff += QByteArray(1, journal::kTornMark) + '\n';
    FUZZ_CHECK(journal::ParseLines(closedOff) == entries, Shown(closedOff));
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
