#include "gridfile.h"

#include "errors.h"
#include "textfile.h"

#include <QFile>
#include <QFileInfo>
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
    const char *written = encode.appendToBuffer(out.data() + at, text);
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

bool isBlank(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return true;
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
    // An editor may have put a byte-order mark before the first caption line.
    const QByteArrayView file = WithoutByteOrderMark(QByteArrayView(bytes));
    const char *data = file.data();
    const qsizetype n = file.size();
    bool anyMarker = false;
    for (qsizetype start = 0; start < n;) {
        // A line ends at CR LF, a lone CR or a lone LF.
        qsizetype end = start;
        while (end < n && data[end] != '\r' && data[end] != '\n')
            ++end;
        const QByteArrayView line(data + start, end - start);
        start = end + (end + 1 < n && data[end] == '\r' && data[end + 1] == '\n' ? 2 : 1);

        if (hasMarker(line, kEnd)) {
            anyMarker = true;
            break;
        }
        if (hasMarker(line, kCaption)) {
            anyMarker = true;
            rows.append(GridRow{FromNarrow(line.sliced(kMarkerLength)), {}});
        } else if (hasMarker(line, kSubItem)) {
            anyMarker = true;
            if (rows.isEmpty())
                continue;
            GridRow &row = rows.last();
            if (row.subItems.isEmpty())
                row.subItems.reserve(9);
            row.subItems.append(FromNarrow(line.sliced(kMarkerLength)));
        }
    }
    // Text without a single marker line is some other file: loading it as an empty grid would
    // let the next save write over it.
    if (!anyMarker && !isBlank(file))
        throw FileError(QStringLiteral("It is not a grid file: no line begins with \">>c<<\", "
                                       "\">>s<<\" or \">>e<<\"."));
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

void SaveGridFile(const QString &fileName, const QList<GridRow> &rows,
                  const WholeFileWriter &writer)
{
    writer.Write(fileName, GridFileBytes(rows));
}

QList<GridRow> LoadGridFile(const QString &fileName)
{
    return GridFromBytes(ReadWholeFile(fileName));
}

Result<QString> KeepUnreadableGridFile(const QString &fileName)
{
    const QString base = fileName + QStringLiteral(".unreadable");
    for (int n = 1; n <= 10000; ++n) {
        const QString kept = n == 1 ? base : QStringLiteral("%1-%2").arg(base).arg(n);
        const QFileInfo at(kept);
        if (at.exists() || at.isSymLink())
            continue;
        // QFile::rename never replaces a file; one that appeared meanwhile makes it fail.
        QFile file(fileName);
        if (file.rename(kept))
            return kept;
        if (!QFileInfo::exists(kept))
            return Failure(QStringLiteral("\"%1\" could not be moved to \"%2\": %3")
                               .arg(fileName, kept, file.errorString()));
    }
    return Failure(
        QStringLiteral("\"%1\" could not be moved aside: every name is taken").arg(fileName));
}
