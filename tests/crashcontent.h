#pragma once
// What the crash test's writer program writes over and over, and what the test expects to
// find on disk after killing it: two known contents of a 10,000-row grid file and of a
// settings file.
#include "gridfile.h"
#include "inifile.h"

#include <QByteArray>
#include <QList>

namespace crashcontent {

// Two grids of 10,000 rows that differ in every row and in length.
inline QList<GridRow> Grid(int variant)
{
    QList<GridRow> rows;
    rows.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        const QString n = QString::number(i);
        rows.append(GridRow{
            QString::number(110000000000LL + i),
            {variant ? QStringLiteral("1 h 2 m") : QStringLiteral("ended"),
             QString::number(variant ? i : 2 * i),
             (variant ? QStringLiteral("desk lamp with a shade ") : QStringLiteral("lamp ")) + n,
             QStringLiteral("09-15-08 17:45:12"), QStringLiteral("no"),
             QStringLiteral("39706.7393749999"), QStringLiteral("39706.739")}});
    }
    return rows;
}

// The one value the writer changes, and the whole settings file with it.
inline QByteArray SettingsValue(int variant)
{
    return variant ? QByteArray(60000, 'b') : QByteArray(20000, 'a');
}
inline QByteArray SettingsFile(int variant)
{
    return "; my notes\r\n[main]\r\nebId=alice\r\nnote=" + SettingsValue(variant)
           + "\r\nofst=30\r\n[site]\r\nsearch=http://127.0.0.1:9\r\n";
}
inline void WriteSettings(const QString &fileName, int variant)
{
    IniFile(fileName).WriteRaw(QStringLiteral("main"), QStringLiteral("note"),
                               SettingsValue(variant));
}

}  // namespace crashcontent
