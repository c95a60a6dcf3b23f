/*
 * Checks the job files handed to the bidding agent. ComposeBidJob writes a marker line and six
 * value lines joined by CR LF. ParseJob reads them back into a Job: its text is rebuilt with CR
 * LF, and its timeProbe flag comes only from the first line. WithoutPassword empties the password
 * line. Each value stays on its own line whatever separators a page title brings, and whether or
 * not a byte-order mark leads the file. The last tests run in a temporary working directory, where
 * NewBidJobFileName picks unused numbered names and WriteJobFile leaves group and others no
 * permission bits.
 */
#include "jobfiles.h"
#include "numbertext.h"
#include "testsupport.h"

#include <QFileInfo>
#include <QtTest>

using namespace jobfiles;

// Lets BidJob be a QTest data column; the aggregate's fields run description, bid moment, user id,
// password, amount, auction id, the same order the file's lines take.
Q_DECLARE_METATYPE(BidJob)

class TestJobFiles : public QObject {
    Q_OBJECT
private slots:
    void bidJobLines_data()
    {
        QTest::addColumn<BidJob>("job");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("full")
            << BidJob{"Desk lamp", "39522.5990162037", "alice", "pw", "12.50", "123"}
            << QByteArray(
                   "--autoBid--\r\nDesk lamp\r\n39522.5990162037\r\nalice\r\npw\r\n12.50\r\n123");
        // An empty value still writes its CR LF, so every later value keeps its place; here
        // description, user id and password are empty.
        QTest::newRow("empty values keep their lines")
            << BidJob{"", "1.5", "", "", "7", "9"}
            << QByteArray("--autoBid--\r\n\r\n1.5\r\n\r\n\r\n7\r\n9");
    }
    void bidJobLines()
    {
        QFETCH(BidJob, job);
        QFETCH(QByteArray, file);
        QCOMPARE(ComposeBidJob(job), file);
        // The agent reads the lines back at whichever break a file was saved with.
        for (const QByteArray &breakText :
             {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r")}) {
            // Each row's file is read three times, with its CR LF breaks swapped for LF and then
            // CR; read.text is always compared with the CR LF original, so ParseJob rebuilds the
            // text with CR LF whatever break it met.
            const Job read = ParseJob(QByteArray(file).replace("\r\n", breakText));
            QVERIFY(!read.timeProbe);
            QCOMPARE(read.bid.description, job.description);
            QCOMPARE(read.bid.bidMoment, job.bidMoment);
            QCOMPARE(read.bid.userId, job.userId);
            QCOMPARE(read.bid.password, job.password);
            QCOMPARE(read.bid.amount, job.amount);
            QCOMPARE(read.bid.auctionId, job.auctionId);
            QCOMPARE(read.text, QString::fromLatin1(file));
        }
    }

    void onlyTheFirstLineMarksAProbe_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("probe");
        QTest::newRow("time probe") << ComposeTimeProbeJob() << true;
        QTest::newRow("bid") << QByteArray("--autoBid--\r\nDesk lamp") << false;
        QTest::newRow("eBayTime in a description")
            << QByteArray("--autoBid--\r\nMy eBayTime clock\r\n1.5") << false;
        // The marker on the second line after an empty first line does not count, nor does the
        // lowercase spelling on the next row.
        QTest::newRow("marker not on the first line") << QByteArray("\r\n--eBayTime--") << false;
        QTest::newRow("other letter case") << QByteArray("--ebaytime--") << false;
        QTest::newRow("empty file") << QByteArray() << false;
        // A UTF-8 byte-order mark ahead of the marker is passed over, so the first line still
        // reads as the probe.
        QTest::newRow("an editor's byte-order mark")
            << "\xEF\xBB\xBF" + ComposeTimeProbeJob() << true;
    }
    void onlyTheFirstLineMarksAProbe()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, probe);
        QCOMPARE(ParseJob(file).timeProbe, probe);
    }

    // A value never leaves its line, whatever characters a page title brings, and the agent
    // reads the lines back at CR LF, LF and CR only.
    void separatorsStayOnTheirLine_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("stored");
        QTest::newRow("line separator") << QString("Lamp\u2028shade") << "Lamp shade";
        QTest::newRow("paragraph separator") << QString("Lamp\u2029shade") << "Lamp shade";
        QTest::newRow("editor paragraph mark") << QString("Lamp\uFDD0shade") << "Lamp shade";
        QTest::newRow("next line") << QString("Lamp\u0085shade") << "Lamp shade";
        QTest::newRow("CR LF") << "Lamp\r\nshade"
                               << "Lamp  shade";
        QTest::newRow("probe word") << "Vintage eBayTime clock"
                                    << "Vintage eBayTime clock";
    }
    void separatorsStayOnTheirLine()
    {
        QFETCH(QString, description);
        QFETCH(QString, stored);
        // The description goes through a full write and read; checking the values after it shows
        // that no separator pushed them onto another line. In the CR LF row each of the two
        // characters becomes its own blank.
        const Job job =
            ParseJob(ComposeBidJob({description, "1.5", "alice", "pw", "12.50", "123"}));
        QVERIFY(!job.timeProbe);
        QCOMPARE(job.bid.description, stored);
        QCOMPARE(job.bid.password, QString("pw"));
        QCOMPARE(job.bid.amount, QString("12.50"));
        QCOMPARE(job.bid.auctionId, QString("123"));
    }

    void parseJob()
    {
        const Job probe = ParseJob(ComposeTimeProbeJob());
        QVERIFY(probe.timeProbe);
        QCOMPARE(probe.text, QString("--eBayTime--"));
        // Mixed breaks: LF after the marker, CR after the description, CR LF after the moment,
        // then LF; the empty fifth line gives an empty password, and text comes back with CR LF
        // throughout.
        const Job bid = ParseJob("--autoBid--\nLamp\r1.5\r\nalice\n\n7\n9");
        QVERIFY(!bid.timeProbe);
        QCOMPARE(bid.text, QString("--autoBid--\r\nLamp\r\n1.5\r\nalice\r\n\r\n7\r\n9"));
        QCOMPARE(bid.bid.bidMoment, QString("1.5"));
        QCOMPARE(bid.bid.password, QString());
        QCOMPARE(bid.bid.amount, QString("7"));
        QCOMPARE(bid.bid.auctionId, QString("9"));

        // A byte-order mark that begins a value is part of it: the agent bids under the very id
        // the grid's row has, and the file's own mark in front is not.
        const QString marked = QString(QChar(0xFEFF)) + "9";
        const QByteArray file = ComposeBidJob({marked, "1.5", "alice", "pw", "7", marked});
        // Read once as written and once behind the file's own byte-order mark: only the mark ahead
        // of the file is dropped, while the marks that begin description and id stay.
        for (const QByteArray &bytes : {file, "\xEF\xBB\xBF" + file}) {
            const Job read = ParseJob(bytes);
            QCOMPARE(read.bid.auctionId, marked);
            QCOMPARE(read.bid.description, marked);
            QCOMPARE(read.bid.amount, QString("7"));
        }
    }

    void passwordIsTakenOut()
    {
        QCOMPARE(WithoutPassword(ComposeBidJob({"Lamp", "1.5", "alice", "s3cret", "12.50", "123"})),
                 QByteArray("--autoBid--\r\nLamp\r\n1.5\r\nalice\r\n\r\n12.50\r\n123"));
        // A time probe has no password line and comes back unchanged.
        QCOMPARE(WithoutPassword("--eBayTime--"), QByteArray("--eBayTime--"));

        // Emptied between a lone CR and a lone LF, the password line must not let the two
        // breaks read as one CR LF, which would put the amount on the password's line.
        const QByteArray loneBreaks = "--autoBid--\rLamp\r1.5\ralice\rs3cret\n12.50\n123";
        const QByteArray stripped = WithoutPassword(loneBreaks);
        // In the result alice keeps its lone CR and the emptied line ends in CR LF, so the reader
        // still finds alice, an empty password and 12.50 on three separate lines.
        QCOMPARE(stripped, QByteArray("--autoBid--\rLamp\r1.5\ralice\r\r\n12.50\n123"));
        const Job job = ParseJob(stripped);
        QCOMPARE(job.bid.userId, QString("alice"));
        QCOMPARE(job.bid.password, QString());
        QCOMPARE(job.bid.amount, QString("12.50"));
        QCOMPARE(job.bid.auctionId, QString("123"));
    }

    void jobFileNamesAreNew()
    {
        testsupport::TempWorkDir dir;
        // In an empty directory the sequence starts at 1; once that file exists the next call
        // gives 2.
        const QString first = NewBidJobFileName("110000000001");
        QCOMPARE(first, QString("BID-110000000001-1.TDL"));
        WriteJobFile(first, "x");
        QCOMPARE(NewBidJobFileName("110000000001"), QString("BID-110000000001-2.TDL"));
        // Each dot, slash and blank of the id becomes an underscore, so "../a b/c" yields
        // "___a_b_c" and the name holds no slash.
        QCOMPARE(NewBidJobFileName("../a b/c"), QString("BID-___a_b_c-1.TDL"));
    }

    void filesAreWrittenWhole()
    {
        testsupport::TempWorkDir dir;
        WriteJobFile(kJobFile, ComposeTimeProbeJob());
        QCOMPARE(testsupport::readFile(kJobFile), QByteArray("--eBayTime--"));
        // Masking with 0x00FF keeps Qt's group and other permission bits, and all of them must be
        // clear.
        QCOMPARE(int(QFileInfo(kJobFile).permissions() & 0x00FF), 0);  // it may hold the password
        WriteAckFile(FloatToText(2.0 / 86400));
        // Two seconds as a fraction of a day: 2 / 86400 is about 0.0000231481481481, written with
        // fifteen significant digits in exponent form.
        QCOMPARE(testsupport::readFile(kAckFile), QByteArray("2.31481481481481E-5"));
        WriteAckFile(FloatToText(0));
        // Zero is written as a bare 0, with no decimals or exponent.
        QCOMPARE(testsupport::readFile(kAckFile), QByteArray("0"));

        // An older job file that others could read does not lend them the new one.
        testsupport::writeFile("BID-7-1.TDL", "old job");
        // 0x6644 gives owner and user read and write, and group and others read, so the old file
        // starts out readable by others.
        QFile::setPermissions("BID-7-1.TDL", QFileDevice::Permissions(0x6644));
        WriteJobFile("BID-7-1.TDL", ComposeBidJob({"Lamp", "1.5", "alice", "pw", "12.50", "7"}));
        // Writing over it clears the group and other bits, and the new content replaces the old.
        QCOMPARE(int(QFileInfo("BID-7-1.TDL").permissions() & 0x00FF), 0);
        QVERIFY(testsupport::readFile("BID-7-1.TDL").endsWith("\r\npw\r\n12.50\r\n7"));
    }
};

QTEST_APPLESS_MAIN(TestJobFiles)
#include "tst_jobfiles.moc"
