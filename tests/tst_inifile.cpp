/*
 * Tests IniFile against a settings file in a throwaway working folder. The tests cover default
 * values, line-preserving writes, owner-only permissions, how values are parsed, the length limit,
 * failed writes and junk content, and they end with site addresses built from SiteHosts. Several
 * tests rewrite the file after the IniFile object exists and then read again, so each read must
 * see the file's bytes at the time of the call. Every slot makes its own TempWorkDir first, so the
 * relative name windowscorvane.ini resolves inside a fresh folder.
 */
#include "errors.h"
#include "inifile.h"
#include "settings.h"
#include "testsupport.h"

#include <QFileInfo>
#include <QtTest>

using testsupport::readFile;
using testsupport::writeFile;

class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    void missingFileAndKeysGiveDefaults()
    {
        testsupport::TempWorkDir dir;
        IniFile ini("windowscorvane.ini");
        QCOMPARE(ini.ReadString("main", "ofst", "30"), QStringLiteral("30"));
        QCOMPARE(ini.ReadBool("main", "shwTip", true), true);
        QCOMPARE(ini.ReadInteger("main", "nxtTip", 0), 0);
        // The file appears only after the IniFile is made, and it holds ofst under another
        // section, so the default still comes back: a key is looked up only inside its own
        // section.
        writeFile("windowscorvane.ini", "[other]\r\nofst=5\r\n");
        QCOMPARE(ini.ReadString("main", "ofst", "30"), QStringLiteral("30"));
    }

    void writeChangesOnlyItsLine()
    {
        testsupport::TempWorkDir dir;
        // The ofst line ends in a bare \n while the others end in \r\n, so the expected bytes
        // check that a rewritten line keeps its own ending and every other line stays untouched.
        const QByteArray before =
            "; my notes\r\n[main]\r\nebId=alice\r\nofst=30\n[site]\r\nsearch=http://x\r\n";
        writeFile("windowscorvane.ini", before);
        IniFile ini("windowscorvane.ini");
        ini.WriteString("main", "ofst", "abc");
        QCOMPARE(
            readFile("windowscorvane.ini"),
            QByteArray(
                "; my notes\r\n[main]\r\nebId=alice\r\nofst=abc\n[site]\r\nsearch=http://x\r\n"));
        ini.WriteBool("main", "shwTip", false);  // a new key joins its own section
        QCOMPARE(readFile("windowscorvane.ini"),
                 QByteArray("; my "
                            "notes\r\n[main]\r\nebId=alice\r\nofst=abc\nshwTip=0\r\n[site]"
                            "\r\nsearch=http://x\r\n"));
        ini.WriteInteger("tips", "nxtTip", 4);  // a new section goes at the end
        QVERIFY(
            readFile("windowscorvane.ini").endsWith("search=http://x\r\n[tips]\r\nnxtTip=4\r\n"));
        QCOMPARE(ini.ReadString("MAIN", "OFST", ""), QStringLiteral("abc"));  // names ignore case

        // An editor's byte-order mark in front of the first section hides none of it, and stays.
        writeFile("windowscorvane.ini", "\xEF\xBB\xBF[main]\r\nebId=alice\r\n");
        // The file was replaced under an IniFile that already exists, and the new value is read,
        // so nothing from the earlier file is kept in memory.
        QCOMPARE(ini.ReadString("main", "ebId", ""), QStringLiteral("alice"));
        ini.WriteString("main", "ofst", "20");
        QCOMPARE(readFile("windowscorvane.ini"),
                 QByteArray("\xEF\xBB\xBF[main]\r\nebId=alice\r\nofst=20\r\n"));
    }

    // It holds the password: nothing for group or others, whether the file is new or an
    // older copy let others read it.
    void writesArePrivate_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("permissions");
        QTest::newRow("new file") << false << 0;
        // These are QFileDevice flags: 0x6644 gives read and write to owner and user and read to
        // group and others, and 0x6666 also gives write to group and others.
        QTest::newRow("readable by all") << true << 0x6644;
        QTest::newRow("writable by all") << true << 0x6666;
    }
    void writesArePrivate()
    {
        QFETCH(bool, exists);
        QFETCH(int, permissions);
        testsupport::TempWorkDir dir;
        if (exists) {
            writeFile("windowscorvane.ini", "[main]\r\n");
            QFile::setPermissions("windowscorvane.ini", QFileDevice::Permissions(permissions));
        }
        IniFile ini("windowscorvane.ini");
        ini.WriteString("main", "ebId", "bob");
        QCOMPARE(readFile("windowscorvane.ini"), QByteArray("[main]\r\nebId=bob\r\n"));
        const QFileDevice::Permissions p = QFileInfo("windowscorvane.ini").permissions();
        QVERIFY(p.testFlag(QFileDevice::ReadOwner) && p.testFlag(QFileDevice::WriteOwner));
        // In QFileDevice::Permissions the low byte holds the group and other flags, so zero there
        // means neither can read nor write, even when the file already had wider bits.
        QCOMPARE(int(p & 0x00FF), 0);
    }

    void booleansAndIntegers_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<int>("number");
        QTest::newRow("0") << QByteArray("0") << false << 0;
        QTest::newRow("1") << QByteArray("1") << true << 1;
        QTest::newRow("7") << QByteArray("7") << true << 7;
        // Hex text is parsed as a number: 0x1A gives 26, and any nonzero number reads as true
        // while 0x0 reads as false.
        QTest::newRow("hex zero") << QByteArray("0x0") << false << 0;
        QTest::newRow("hex") << QByteArray("0x1A") << true << 26;
        // Text that is not a number, and an empty value, both give the defaults: -1 for the
        // integer and true for the bool.
        QTest::newRow("not a number") << QByteArray("x") << true << -1;
        QTest::newRow("empty") << QByteArray("") << true << -1;
    }
    void booleansAndIntegers()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, flag);
        QFETCH(int, number);
        testsupport::TempWorkDir dir;
        writeFile("windowscorvane.ini", "[main]\r\nshwTip=" + stored + "\r\n");
        IniFile ini("windowscorvane.ini");
        QCOMPARE(ini.ReadBool("main", "shwTip", true), flag);
        QCOMPARE(ini.ReadInteger("main", "shwTip", -1), number);
    }

    void longValuesAreCut()
    {
        testsupport::TempWorkDir dir;
        writeFile("windowscorvane.ini", "[main]\r\nebId=" + QByteArray(3000, 'a') + "\r\n");
        // 3000 bytes are stored but 2047 come back, so the cut is made by IniFile when reading.
        QCOMPARE(IniFile("windowscorvane.ini").ReadString("main", "ebId", "").size(), 2047);
    }

    void failedWriteRaisesAndKeepsFile()
    {
        testsupport::TempWorkDir dir;
        // The folder is never created, so the write cannot open its file and must raise
        // CorvaneError naming the full path.
        IniFile ini(dir.file("missing-folder/windowscorvane.ini"));
        try {
            ini.WriteString("main", "ebId", "x");
            QFAIL("no error raised");
        } catch (const CorvaneError &e) {
            QCOMPARE(e.message(), QStringLiteral("Unable to write to ")
                                      + dir.file("missing-folder/windowscorvane.ini"));
        }

        // A full disk at the last step: the old file stays, byte for byte, and alone.
        const QByteArray before = "[main]\r\nebId=alice\r\n";
        writeFile("windowscorvane.ini", before);
        // FailingWriter makes the Rename step of WholeFileWriter fail, and the checks below show
        // the old file kept intact with no temporary file left beside it.
        const testsupport::FailingWriter failing(WholeFileWriter::Step::Rename);
        IniFile full("windowscorvane.ini", &failing);
        try {
            full.WriteString("main", "ebId", "mallory");
            QFAIL("no error raised");
        } catch (const CorvaneError &e) {
            QCOMPARE(e.message(), QStringLiteral("Unable to write to windowscorvane.ini"));
        }
        QCOMPARE(readFile("windowscorvane.ini"), before);
        QCOMPARE(testsupport::folderEntries(dir.path()), QStringList{"windowscorvane.ini"});
    }

    // Whatever the file holds, reading ends with a value or the default, and a write changes
    // only its own line: junk and a 10 MB line stay byte for byte.
    void junkSettingsFile_data()
    {
        QTest::addColumn<QByteArray>("junk");
        QByteArray binary;
        // A fixed seed and a linear congruential step give the same 200000 bytes on every run,
        // taking the top byte of each 32-bit state.
        quint32 state = 12345;
        for (int i = 0; i < 200000; ++i) {
            state = state * 1103515245u + 12345u;
            binary.append(char(state >> 24));
        }
        QTest::newRow("binary") << binary;
        QTest::newRow("10 MB line") << QByteArray(10 * 1024 * 1024, 'x');
        QTest::newRow("10 MB section header") << "[" + QByteArray(10 * 1024 * 1024, 's');
        QTest::newRow("10 MB key") << QByteArray(10 * 1024 * 1024, 'k') + "=v";
        // The literal holds embedded NULs, so its length comes from sizeof minus the terminator
        // rather than from a C-string length.
        const char nul[] = "[main\0]\r\nebId\0=\0\r\n=\r\n[\r\n]";
        QTest::newRow("NUL bytes") << QByteArray(nul, sizeof nul - 1);
    }
    void junkSettingsFile()
    {
        QFETCH(QByteArray, junk);
        testsupport::TempWorkDir dir;
        // The junk sits both before and after the real section, and the \r\n after the first copy
        // makes [main] start a line of its own.
        const QByteArray file = junk + "\r\n[main]\r\nofst=12\r\n" + junk;
        writeFile("windowscorvane.ini", file);
        IniFile ini("windowscorvane.ini");
        ini.ReadString("main", "ebId", "none");  // whatever the junk makes of it, no crash
        QCOMPARE(ini.ReadInteger("main", "ofst", 30), 12);
        ini.WriteString("main", "ofst", "7");
        QCOMPARE(ini.ReadInteger("main", "ofst", 30), 7);
        QByteArray expected = file;
        // The span starts after the junk and its two-byte \r\n. Its 17 bytes are "[main]\r\n" (8)
        // plus "ofst=12\r\n" (9), and they are swapped for the 16-byte section holding ofst=7.
        expected.replace(junk.size() + 2, 17, "[main]\r\nofst=7\r\n");
        QCOMPARE(readFile("windowscorvane.ini"), expected);
    }

    void siteHostOverrides()
    {
        testsupport::TempWorkDir dir;
        writeFile("windowscorvane.ini",
                  "[site]\r\nsearch=http://127.0.0.1:9/\r\nbid=http://127.0.0.1:8\r\n");
        // SiteHosts::Load reads the [site] section from the file in the current folder, which is
        // the temporary one.
        const SiteHosts hosts = SiteHosts::Load();
        QCOMPARE(siteaddress::SearchPage(hosts),
                 QStringLiteral("http://127.0.0.1:9/ws/search/AdvSearch?"));
        QCOMPARE(siteaddress::BidPage(hosts, "12.50", "123456"),
                 QStringLiteral("http://127.0.0.1:8/ws/"
                                "eBayISAPI.dll?maxbid=12.50&MfcISAPICommand=MakeBid&item=123456"));
        // Values holding &, = or # are percent-encoded so they cannot add or cut query parameters:
        // 5&maxbid=999 becomes 5%26maxbid%3D999 and 1#2 becomes 1%232.
        QCOMPARE(siteaddress::BidPage(hosts, "5&maxbid=999", "1#2"),
                 QStringLiteral(
                     "http://127.0.0.1:8/ws/"
                     "eBayISAPI.dll?maxbid=5%26maxbid%3D999&MfcISAPICommand=MakeBid&item=1%232"));
        QVERIFY(siteaddress::ItemView(hosts, "123").endsWith("/eBayISAPI.dll?ViewItem&item=123"));
        QVERIFY(siteaddress::ItemView(hosts, "1 2&x").endsWith("item=1%202%26x"));
        QVERIFY(siteaddress::OfficialTime(hosts).endsWith("/ws/eBayISAPI.dll?EbayTime"));
    }
};

// QTEST_APPLESS_MAIN runs the slots without creating any application object.
QTEST_APPLESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
