// The agent's time probe: the real kestrin program against the practice site with a known
// clock offset, and a failed probe run in this process so that its message box can be
// answered.
#include "jobfiles.h"
#include "numbertext.h"
#include "practicesiteprocess.h"
#include "testsupport.h"

#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>

using testsupport::PracticeSiteProcess;
using testsupport::TempWorkDir;

namespace {

// The site's clock runs this far ahead of ours.
const double kSiteAheadSeconds = 37.0;

}  // namespace

class TestAgentProbe : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void kestrinReportsTheOffset_data();
    void kestrinReportsTheOffset();
    void failedProbe_data();
    void failedProbe();

private:
    PracticeSiteProcess m_site;
};

void TestAgentProbe::initTestCase()
{
    // The site shows its clock in our own zone, so the offset is the clocks' difference alone.
    QVERIFY2(
        m_site.startInLocalZone({QStringLiteral("--offset"), QString::number(kSiteAheadSeconds)}),
        m_site.stderrOutput().constData());
    QVERIFY(QFileInfo(testsupport::binPath(QStringLiteral("kestrin"))).isExecutable());
}

void TestAgentProbe::cleanupTestCase()
{
    m_site.stop();
}

void TestAgentProbe::kestrinReportsTheOffset_data()
{
    QTest::addColumn<bool>("withJobFile");
    QTest::newRow("time-probe job") << true;
    QTest::newRow("no job file") << false;
}

void TestAgentProbe::kestrinReportsTheOffset()
{
    QFETCH(bool, withJobFile);

    TempWorkDir dir;
    m_site.writeHostOverrides(dir.file(QStringLiteral("windowscorvane.ini")));
    if (withJobFile)
        testsupport::writeFile(dir.file(jobfiles::kJobFile), jobfiles::ComposeTimeProbeJob());

    QProcess kestrin;
    kestrin.setWorkingDirectory(dir.path());
    kestrin.setProcessChannelMode(QProcess::ForwardedChannels);
    kestrin.start(testsupport::binPath(QStringLiteral("kestrin")), {});
    QVERIFY(kestrin.waitForStarted(10000));
    // The program closes by itself once it has answered.
    QVERIFY(kestrin.waitForFinished(90000));
    QCOMPARE(kestrin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(kestrin.exitCode(), 0);

    const QByteArray ack = testsupport::readFile(dir.file(jobfiles::kAckFile));
    double offsetDays = 0;
    QVERIFY2(TryTextToFloat(QString::fromLocal8Bit(ack), &offsetDays), ack.constData());
    const double offsetSeconds = offsetDays * 86400.0;
    // Local minus site: a site ahead of us gives a negative offset. The fetcher's pause
    // after the page has arrived must not count.
    QVERIFY2(qAbs(offsetSeconds + kSiteAheadSeconds) < 1.0,
             qPrintable(QStringLiteral("measured %1 s").arg(offsetSeconds)));
    QVERIFY(!ack.contains('\n') && !ack.contains(' '));
}

void TestAgentProbe::failedProbe_data()
{
    QTest::addColumn<bool>("withJobFile");
    QTest::addColumn<QByteArray>("ack");
    QTest::newRow("time-probe job") << true << QByteArray("--eBayTime--");
    QTest::newRow("no job file") << false << QByteArray();
}

// A site that cannot be reached: the real kestrin answers with the job text at once, while
// its message waits for somebody (it ends by itself a minute later).
void TestAgentProbe::failedProbe()
{
    QFETCH(bool, withJobFile);
    QFETCH(QByteArray, ack);

    TempWorkDir dir;
    testsupport::ProcessReaper reaper(dir.path(), QStringLiteral("kestrin"));
    testsupport::writeFile(dir.file(QStringLiteral("windowscorvane.ini")),
                           QStringLiteral("[site]\r\ntime=http://127.0.0.1:%1\r\n")
                               .arg(testsupport::unusedPort())
                               .toUtf8());
    if (withJobFile)
        testsupport::writeFile(dir.file(jobfiles::kJobFile), jobfiles::ComposeTimeProbeJob());

    QProcess kestrin;
    kestrin.setWorkingDirectory(dir.path());
    kestrin.start(testsupport::binPath(QStringLiteral("kestrin")), {});
    QVERIFY(kestrin.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.file(jobfiles::kAckFile)), 30000);
    QCOMPARE(testsupport::readFile(dir.file(jobfiles::kAckFile)), ack);
    QCOMPARE(kestrin.state(), QProcess::Running);  // its message is up, the answer is out
    kestrin.kill();
    kestrin.waitForFinished(10000);
}

QTEST_MAIN(TestAgentProbe)
#include "tst_agentprobe.moc"
