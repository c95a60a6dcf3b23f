/*
 * Tests the grid file: how SaveGridFile writes rows as marker lines, how LoadGridFile reads them
 * back, what it tolerates and what it refuses. A row is a ">>c<<" caption line followed by one
 * ">>s<<" line per sub-item, ">>e<<" ends the grid, and every line ends in CR LF. A file without
 * any marker line raises FileError and is left as it was, and KeepUnreadableGridFile moves such a
 * file aside under a name not yet taken. Saves give owner-only permissions, and a save whose
 * writer fails at the create, write or rename step leaves the old file and nothing else in the
 * folder.
 */
#include "errors.h"
#include "gridfile.h"
#include "testsupport.h"

#include <QtTest>

using testsupport::readFile;
using testsupport::writeFile;

// Lets a QTest data column hold a whole grid.
Q_DECLARE_METATYPE(QList<GridRow>)

class TestGridFile : public QObject {
    Q_OBJECT
private slots:
    // Texts go out as they are, leading and trailing blanks included; a row with no sub-items is
    // its caption line alone, and an empty caption still gets its marker.
    void saveFormat()
    {
        testsupport::TempWorkDir dir;
        const QList<GridRow> rows = {
            {"123456789", {"99:99", "0.00", " Desk lamp ", "09-15-08 17:45:12", "no"}},
            {"bare", {}},
            {"", {"", ""}},
        };
        SaveGridFile("Grid.grd", rows);
        QCOMPARE(readFile("Grid.grd"),
                 QByteArray(">>c<<123456789\r\n>>s<<99:99\r\n>>s<<0.00\r\n>>s<< Desk lamp \r\n"
                            ">>s<<09-15-08 17:45:12\r\n>>s<<no\r\n>>c<<bare\r\n>>c<<\r\n>>s<<\r\n"
                            ">>s<<\r\n>>e<<\r\n"));
        QCOMPARE(LoadGridFile("Grid.grd"), rows);  // blanks kept, empty texts kept

        // An empty grid is the end line alone, and loading it gives an empty grid rather than the
        // not-a-grid error.
        SaveGridFile("Grid.grd", {});
        QCOMPARE(readFile("Grid.grd"), QByteArray(">>e<<\r\n"));
        QVERIFY(LoadGridFile("Grid.grd").isEmpty());
    }

    void lineBreakInTextSavedAsBlank()
    {
        // Each CR and each LF becomes one blank: "a\r\nb" turns into "a  b" with two blanks and
        // "x\ny" into "x y", so a text never spans two lines of the file.
        const QList<GridRow> rows = {{"a\r\nb", {"x\ny"}}};
        QCOMPARE(LinesToGrid(GridToLines(rows)), (QList<GridRow>{{"a  b", {"x y"}}}));
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<GridRow>>("rows");
        const QList<GridRow> two = {{"1", {"a", "b"}}, {"2", {"c"}}};
        // CR LF, LF alone and CR alone all end a line and give the same two rows.
        QTest::newRow("CR LF") << QByteArray(
            ">>c<<1\r\n>>s<<a\r\n>>s<<b\r\n>>c<<2\r\n>>s<<c\r\n>>e<<\r\n")
                               << two;
        QTest::newRow("LF only") << QByteArray(">>c<<1\n>>s<<a\n>>s<<b\n>>c<<2\n>>s<<c\n>>e<<\n")
                                 << two;
        QTest::newRow("lone CR") << QByteArray(">>c<<1\r>>s<<a\r>>s<<b\r>>c<<2\r>>s<<c\r>>e<<\r")
                                 << two;
        // Reading stops at the first end line, so the rows after it are lost.
        QTest::newRow("end line first")
            << QByteArray(">>e<<\r\n>>c<<1\r\n>>s<<a\r\n") << QList<GridRow>{};
        // An end line with text after its marker still ends the grid, and row 3 behind it is not
        // read.
        QTest::newRow("text after end line") << QByteArray(
            ">>c<<1\r\n>>s<<a\r\n>>s<<b\r\n>>c<<2\r\n>>s<<c\r\n>>e<<junk\r\n>>c<<3\r\n")
                                             << two;
        // Markers are case-sensitive: ">>S<<x" is dropped and ">>C<<9" starts no row, so "b" still
        // joins row 1.
        QTest::newRow("wrong-case markers skipped") << QByteArray(
            ">>c<<1\r\n>>S<<x\r\n>>s<<a\r\n>>C<<9\r\n>>s<<b\r\n>>c<<2\r\n>>s<<c\r\n>>e<<\r\n")
                                                    << two;
        // Lines shorter than a marker, ">>" and an empty one, are skipped.
        QTest::newRow("short lines skipped")
            << QByteArray(">>c<<1\r\n>>\r\n\r\n>>s<<a\r\n>>s<<b\r\n>>c<<2\r\n>>s<<c\r\n>>e<<\r\n")
            << two;
        // Without an end line, the rows read up to the end of the file are kept, including a last
        // line with no line break.
        QTest::newRow("no end line keeps rows")
            << QByteArray(">>c<<1\r\n>>s<<a\r\n>>s<<b\r\n>>c<<2\r\n>>s<<c") << two;
        // An empty file is an empty grid, not the not-a-grid error that a text file gets below.
        QTest::newRow("empty file") << QByteArray() << QList<GridRow>{};
        QTest::newRow("sub-item before first caption skipped") << QByteArray(
            ">>s<<lost\r\n>>c<<1\r\n>>s<<a\r\n>>s<<b\r\n>>c<<2\r\n>>s<<c\r\n>>e<<\r\n")
                                                               << two;
        // Empty texts after a marker are kept as an empty caption and one empty sub-item.
        QTest::newRow("marker alone")
            << QByteArray(">>c<<\r\n>>s<<\r\n>>e<<\r\n") << QList<GridRow>{{"", {""}}};
        // An editor's UTF-8 byte-order mark must not cost the first row.
        QTest::newRow("byte-order mark")
            << QByteArray("\xEF\xBB\xBF>>c<<1\r\n>>s<<a\r\n>>s<<b\r\n>>c<<2\r\n>>s<<c\r\n>>e<<\r\n")
            << two;
        // Inside a line it is a character of the text: a caption that begins with one keeps it.
        QTest::newRow("byte-order mark in a text")
            << QByteArray(">>c<<\xEF\xBB\xBF\r\n>>s<<\xEF\xBB\xBF\xEF\xBB\xBF"
                          "a\r\n>>e<<\r\n")
            << QList<GridRow>{{QString(QChar(0xFEFF)), {QString(2, QChar(0xFEFF)) + "a"}}};
        // A byte-order mark alone, or only blank lines, loads as an empty grid without error.
        QTest::newRow("byte-order mark alone") << QByteArray("\xEF\xBB\xBF") << QList<GridRow>{};
        QTest::newRow("blank lines only") << QByteArray("\r\n \r\n\t\n") << QList<GridRow>{};
        // A marker line is present, so there is no error, but the sub-item has no row to join.
        QTest::newRow("only lines before the first caption")
            << QByteArray(">>s<<lost\r\n") << QList<GridRow>{};
    }
    void load()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<GridRow>, rows);
        testsupport::TempWorkDir dir;
        writeFile("Grid.grd", file);
        QCOMPARE(LoadGridFile("Grid.grd"), rows);
    }

    // Bytes without a single marker line are another file: loading them as an empty grid
    // would let the next save write over them.
    void notAGridFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("text") << QByteArray("my shopping list\r\nlamp\r\n");
        QTest::newRow("byte-order mark and text") << QByteArray("\xEF\xBB\xBFlamp\r\n");
        // The length 11 keeps the bytes after the first zero byte, where the plain C-string
        // constructor would stop.
        QTest::newRow("binary") << QByteArray("\x00\x01\xFF>>c\x00<<\r\x7F", 11);
        QTest::newRow("wrong-case markers only") << QByteArray(">>C<<1\r\n>>S<<a\r\n>>E<<\r\n");
        // A marker counts only at the very start of a line, so a leading blank hides it.
        QTest::newRow("marker not at the start") << QByteArray(" >>c<<1\r\n >>e<<\r\n");
    }
    // Loading must raise FileError with exactly this message and leave the file's bytes untouched.
    void notAGridFile()
    {
        QFETCH(QByteArray, file);
        testsupport::TempWorkDir dir;
        writeFile("Grid.grd", file);
        try {
            LoadGridFile("Grid.grd");
            QFAIL("no error raised");
        } catch (const FileError &e) {
            QCOMPARE(e.message(), QStringLiteral("It is not a grid file: no line begins with "
                                                 "\">>c<<\", \">>s<<\" or \">>e<<\"."));
        }
        QCOMPARE(readFile("Grid.grd"), file);
    }

    // Every unreadable grid file is kept under a name of its own; none replaces another.
    void unreadableFilesAllKept()
    {
        testsupport::TempWorkDir dir;
        const QStringList expected = {"Grid.grd.unreadable", "Grid.grd.unreadable-2",
                                      "Grid.grd.unreadable-3"};
        // With "-2" already taken, the second file goes to "-3", while the first takes the bare
        // ".unreadable".
        writeFile("Grid.grd.unreadable-2", "kept before");  // a gap is filled, nothing replaced
        const QStringList contents = {"first", "second"};
        QStringList kept;
        for (const QString &content : contents) {
            writeFile("Grid.grd", content.toLatin1());
            // valueOr({}) appends an empty name on failure, which the compare below then rejects.
            kept.append(KeepUnreadableGridFile("Grid.grd").valueOr({}));
            // The file is moved, not copied: the grid's own name is free afterwards.
            QVERIFY(!QFile::exists("Grid.grd"));
        }
        QCOMPARE(kept, (QStringList{expected[0], expected[2]}));
        QCOMPARE(readFile(expected[0]), QByteArray("first"));
        QCOMPARE(readFile(expected[1]), QByteArray("kept before"));
        QCOMPARE(readFile(expected[2]), QByteArray("second"));
        // With Grid.grd gone there is nothing to move, and the error names the file.
        const Result<QString> nothingToMove = KeepUnreadableGridFile("Grid.grd");
        QVERIFY(!nothingToMove);
        QVERIFY2(nothingToMove.error().contains("Grid.grd"), qPrintable(nothingToMove.error()));
        // Exactly the three kept files remain, the one made before the loop untouched.
        QCOMPARE(testsupport::folderEntries(dir.path()), expected);
    }

    // The grid names the user's auctions: its owner's only, whatever the old file allowed.
    void savedOwnerOnly()
    {
        testsupport::TempWorkDir dir;
        writeFile("Grid.grd", ">>e<<\r\n");
        // Group and others get read access before the save.
        QFile::setPermissions("Grid.grd", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                              | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        SaveGridFile("Grid.grd", {{"1", {"a"}}});
        // Qt reports the current user's flags together with the owner's, so an owner-only file
        // shows these four and nothing for group or others.
        QCOMPARE(QFileInfo("Grid.grd").permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                     | QFileDevice::WriteUser);
    }

    // A grid far larger than anyone keeps loads and saves whole.
    void hundredThousandRows()
    {
        testsupport::TempWorkDir dir;
        QList<GridRow> rows;
        // Captions start at 110000000000, past the 32-bit range, hence the long long literal.
        for (int i = 0; i < 100000; ++i)
            rows.append(testsupport::AuctionRow(QString::number(110000000000LL + i), 39522.5 + i));
        SaveGridFile("Grid.grd", rows);
        QCOMPARE(LoadGridFile("Grid.grd"), rows);
    }

    void missingFileRaises()
    {
        testsupport::TempWorkDir dir;
        // A missing file raises FileError instead of loading as an empty grid.
        QVERIFY_THROWS_EXCEPTION(FileError, LoadGridFile("Grid.grd"));
    }

    // A save that fails at any step leaves the old grid; shown with a failing writer, so that
    // it holds as root too.
    void failedSaveKeepsOldFile_data()
    {
        // The step goes through the table as an int and is turned back into WholeFileWriter::Step
        // below.
        QTest::addColumn<int>("step");
        QTest::newRow("create") << int(WholeFileWriter::Step::Create);
        QTest::newRow("write") << int(WholeFileWriter::Step::Write);
        QTest::newRow("rename") << int(WholeFileWriter::Step::Rename);
    }
    void failedSaveKeepsOldFile()
    {
        QFETCH(int, step);
        testsupport::TempWorkDir dir;
        // A real save first, so there is an old grid to keep.
        SaveGridFile("Grid.grd", {{"1", {"a"}}});
        const QByteArray before = readFile("Grid.grd");
        const testsupport::FailingWriter failing{WholeFileWriter::Step(step)};
        QVERIFY_THROWS_EXCEPTION(FileError, SaveGridFile("Grid.grd", {{"2", {"b"}}}, failing));
        QCOMPARE(readFile("Grid.grd"), before);
        // No temporary or partial file is left beside the grid.
        QCOMPARE(testsupport::folderEntries(dir.path()), QStringList{"Grid.grd"});
        QCOMPARE(LoadGridFile("Grid.grd"), (QList<GridRow>{{"1", {"a"}}}));
    }
};

// Runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TestGridFile)
#include "tst_gridfile.moc"
