#include "gridfile.h"

#include "textfile.h"

#include <QStringEncoder>

#include <cstring>

namespace {

const char kCaption[] = ">>c<<";
const char kSubItem[] = ">>s<<";
const char kEnd[] = ">>e<<";
const qsizetype kMarkerLength = 5;

// Appends marker, text and CR LF to out without a buffer of its own for each text: a grid of
// ten thousand rows has a hundred thousand of them.
void appendLine(QByteArray &out, const char *marker, const QString &text)
{
    out.append(marker, kMarkerLength);
    const qsizetype at = out.size();
    const qsizetype room = text.size() * 3;  // the most a UTF-16 unit takes in the narrow encoding
    out.resize(at + room);
    QStringEncoder encode(QStringConverter::System, QStringConverter::Flag::Stateless);
    char *written = encode.appendToBuffer(out.data() + at, text);
    out.resize(written - out.data());
    // The format cannot carry a line break inside a text: it is saved as a blank.
    for (char *p = out.data() + at, *end = out.data() + out.size(); p < end; ++p) {
        if (*p == '\r' || *p == '\n')
            *p = ' ';
    }
    out.append("\r\n", 2);
}

bool hasMarker(QByteArrayView line, const char *marker)
{
    return line.size() >= kMarkerLength && std::memcmp(line.data(), marker, kMarkerLength) == 0;
}

}  // namespace

QByteArray GridFileBytes(const QList<GridRow> &rows)
{
    QByteArray out;
    qsizetype estimate = 8;
    for (const GridRow &row : rows) {
        estimate += 8 + row.caption.size();
        for (const QString &sub : row.subItems)
            estimate += 8 + sub.size();
    }
    out.reserve(estimate + estimate / 4);
    for (const GridRow &row : rows) {
        appendLine(out, kCaption, row.caption);
        for (const QString &sub : row.subItems)
            appendLine(out, kSubItem, sub);
    }
    out.append(kEnd, kMarkerLength);
    out.append("\r\n", 2);
    return out;
}

QList<GridRow> GridFromBytes(const QByteArray &bytes)
{
    QList<GridRow> rows;
    const char *data = bytes.constData();
    const qsizetype n = bytes.size();
    for (qsizetype start = 0; start < n;) {
        // A line ends at CR LF, a lone CR or a lone LF.
        qsizetype end = start;
        while (end < n && data[end] != '\r' && data[end] != '\n')
            ++end;
        const QByteArrayView line(data + start, end - start);
        start = end + (end + 1 < n && data[end] == '\r' && data[end + 1] == '\n' ? 2 : 1);

        if (hasMarker(line, kEnd))
            break;
        if (hasMarker(line, kCaption)) {
            rows.append(GridRow{FromNarrow(line.sliced(kMarkerLength)), {}});
        } else if (hasMarker(line, kSubItem) && !rows.isEmpty()) {
            GridRow &row = rows.last();
            if (row.subItems.isEmpty())
                row.subItems.reserve(9);
            row.subItems.append(FromNarrow(line.sliced(kMarkerLength)));
        }
    }
    return rows;
}

QList<QByteArray> GridToLines(const QList<GridRow> &rows)
{
    return SplitLines(GridFileBytes(rows));
}

QList<GridRow> LinesToGrid(const QList<QByteArray> &lines)
{
    return GridFromBytes(JoinLines(lines, true));
}

void SaveGridFile(const QString &fileName, const QList<GridRow> &rows)
{
    WriteWholeFile(fileName, GridFileBytes(rows));
}

QList<GridRow> LoadGridFile(const QString &fileName)
{
    return GridFromBytes(ReadWholeFile(fileName));
}
