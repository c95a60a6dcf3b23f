// The grid file: whatever the file holds either loads without harm or is refused as not a
// grid file, and the rows it gives save and load again as the same rows.
#include "errors.h"
#include "fuzzcheck.h"
#include "gridfile.h"

#include <optional>

using fuzzcheck::Shown;

namespace {

// The rows, or nothing when the reader refuses the text as some other file.
template <typename Read> std::optional<QList<GridRow>> readOrRefuse(Read read)
{
    try {
        return read();
    } catch (const FileError &) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzcheck::Bytes(data, size);
    const auto read = readOrRefuse([&] { return GridFromBytes(bytes); });
    // The reader of whole files and the reader of lines agree, refusal included.
    const auto byLines = readOrRefuse([&] { return LinesToGrid(SplitLines(bytes)); });
    FUZZ_CHECK(read.has_value() == byLines.has_value(),
               QStringLiteral("refused by %1 only").arg(read ? "lines" : "bytes"));
    if (!read)
        return 0;
    const QList<GridRow> &rows = *read;
    FUZZ_CHECK(
        *byLines == rows,
        QStringLiteral("%1 rows by bytes, %2 by lines").arg(rows.size()).arg(byLines->size()));
    for (const GridRow &row : rows) {
        FUZZ_CHECK(!row.caption.contains(QLatin1Char('\r'))
                       && !row.caption.contains(QLatin1Char('\n')),
                   Shown(row.caption));
        for (const QString &sub : row.subItems)
            FUZZ_CHECK(!sub.contains(QLatin1Char('\r')) && !sub.contains(QLatin1Char('\n')),
                       Shown(sub));
    }

    // Through the lines, and through the bytes as SaveGridFile and LoadGridFile see them.
    const QList<QByteArray> lines = GridToLines(rows);
    const QList<GridRow> fromLines = LinesToGrid(lines);
    const QList<GridRow> fromFile = GridFromBytes(GridFileBytes(rows));
    for (const QList<GridRow> &again : {fromLines, fromFile}) {
        FUZZ_CHECK(again.size() == rows.size(),
                   QStringLiteral("%1 rows, then %2").arg(rows.size()).arg(again.size()));
        for (int i = 0; i < rows.size(); ++i) {
            FUZZ_CHECK(again.at(i).caption == rows.at(i).caption,
                       Shown(rows.at(i).caption) + " then " + Shown(again.at(i).caption));
            FUZZ_CHECK(again.at(i).subItems == rows.at(i).subItems,
                       QStringLiteral("row %1 (%2)").arg(i).arg(Shown(rows.at(i).caption)));
        }
    }
    return 0;
}
