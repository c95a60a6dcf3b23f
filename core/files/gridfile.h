#pragma once
// The grid file: one line per caption and per sub-item, each behind a five-character marker,
// closed by an end line. Knows nothing of auctions: a row is a caption and its sub-items.
#include "result.h"
#include "textfile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct GridRow {
    QString caption;
    QStringList subItems;
    bool operator==(const GridRow &other) const
    {
        return caption == other.caption && subItems == other.subItems;
    }
};

// The whole file, and the rows read back from it. A leading UTF-8 byte-order mark is read
// past; bytes that hold text but not a single marker line are not a grid file and raise
// FileError (an empty or blank file is an empty grid).
QByteArray GridFileBytes(const QList<GridRow> &rows);
QList<GridRow> GridFromBytes(const QByteArray &bytes);

// The lines of a file (without line breaks). A line break inside a text is saved as a blank,
// since the format cannot carry it.
QList<QByteArray> GridToLines(const QList<GridRow> &rows);
// Reads up to the end line, or up to the last line when there is none; skips lines with
// another marker and sub-item lines that come before the first caption line.
QList<GridRow> LinesToGrid(const QList<QByteArray> &lines);

// Whole-file save (temporary file and rename, owner-only: it names the user's auctions) and
// load; both raise FileError.
void SaveGridFile(const QString &fileName, const QList<GridRow> &rows,
                  const WholeFileWriter &writer = WholeFileWriter());
QList<GridRow> LoadGridFile(const QString &fileName);

// Moves a grid file that could not be read out of the way of the next save, under a name no
// file has: "<file>.unreadable", then "<file>.unreadable-2", "-3"... so that no kept copy is
// ever replaced. Gives the new name, or why the file could not be moved.
Result<QString> KeepUnreadableGridFile(const QString &fileName);
