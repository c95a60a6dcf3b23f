// The grid file: whatever the file holds loads without harm, and the rows it gives save and
// load again as the same rows.
#include "fuzzcheck.h"
#include "gridfile.h"

using fuzzcheck::Shown;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzcheck::Bytes(data, size);
    const QList<GridRow> rows = GridFromBytes(bytes);
    // The reader of whole files and the reader of lines agree.
    const QList<GridRow> byLines = LinesToGrid(SplitLines(bytes));
    FUZZ_CHECK(
        byLines == rows,
        QStringLiteral("%1 rows by bytes, %2 by lines").arg(rows.size()).arg(byLines.size()));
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
