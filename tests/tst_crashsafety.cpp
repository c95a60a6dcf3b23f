// A writer killed at any moment leaves the old file or the new one, byte for byte, never
// anything else: a program (crashwriter) saves a 10,000-row grid or the settings over and over,
// alternating between two known contents, and is killed with SIGKILL at random moments.
#include "crashcontent.h"
#include "testsupport.h"
#include "textfile.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

using testsupport::folderEntries;
using testsupport::readFile;

namespace {

// Waits for the writer to report one more completed save.
bool waitForSave(QProcess &writer)
{
    while (!writer.canReadLine()) {
        if (!writer.waitForReadyRead(30000))
            return false;
    }
    writer.readLine();
    return true;
}

bool hasTemporary(const QString &folder, const QString &fileName)
{
    for (const QString &name : folderEntries(folder)) {
        if (WholeFileWriter::IsTemporaryFor(name, fileName))
            return true;
    }
    return false;
}

}  // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT
private slots:
    void killedWriter_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::newRow("grid") << "grid"
                              << "Grid.grd" << GridFileBytes(crashcontent::Grid(0))
                              << GridFileBytes(crashcontent::Grid(1));
        QTest::newRow("settings") << "settings"
                                  << "windowscorvane.ini" << crashcontent::SettingsFile(0)
                                  << crashcontent::SettingsFile(1);
    }
    void killedWriter()
    {
        QFETCH(QString, mode);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        const int kills = 100;
        testsupport::TempWorkDir dir;
        WriteWholeFile(fileName, first);

        // Printed so that a failure's kill moments can be chosen again; the timing of the
        // writer varies, so a replay comes close to the failed run rather than repeating it.
        const QByteArray given = qgetenv("CORVANE_CRASH_SEED");
        bool fixed = false;
        const quint32 seed =
            given.isEmpty() ? QRandomGenerator::system()->generate() : given.toUInt(&fixed);
        QVERIFY2(given.isEmpty() || fixed, "CORVANE_CRASH_SEED is not a number");
        qInfo("random seed %u (CORVANE_CRASH_SEED=%u chooses the same moments)", seed, seed);
        QRandomGenerator random(seed);
        int midWrite = 0;  // kills that caught a temporary file before its rename
        for (int i = 0; i < kills; ++i) {
            QProcess writer;
            writer.setProgram(testsupport::binPath("crashwriter"));
            writer.setArguments({mode, fileName});
            writer.start();
            // Once it has saved twice, the writer is in its loop and the time of one save is
            // known: kill it at a random moment of the next.
            QVERIFY2(waitForSave(writer), qPrintable(writer.readAllStandardError()));
            QElapsedTimer save;
            save.start();
            QVERIFY2(waitForSave(writer), qPrintable(writer.readAllStandardError()));
            const qint64 saveMicroseconds = save.nsecsElapsed() / 1000;
            if (i % 2 == 0) {
                QThread::usleep(random.bounded(quint64(saveMicroseconds) + 1));
            } else {
                // Every other kill aims at the write itself, which may be a small part of a
                // save: once the temporary file is there, within the next 2 ms.
                QElapsedTimer waited;
                waited.start();
                while (!hasTemporary(dir.path(), fileName)
                       && waited.nsecsElapsed() / 1000 < 3 * saveMicroseconds) {
                }
                QThread::usleep(random.bounded(2000));
            }
            QVERIFY2(writer.state() == QProcess::Running,
                     qPrintable(writer.readAllStandardError()));
            const qint64 pid = writer.processId();
            writer.kill();
            QVERIFY(writer.waitForFinished(10000));

            const QByteArray onDisk = readFile(fileName);
            QVERIFY2(onDisk == first || onDisk == second,
                     qPrintable(QStringLiteral("kill %1: %2 bytes on disk, neither the %3 nor the "
                                               "%4 of the two contents")
                                    .arg(i)
                                    .arg(onDisk.size())
                                    .arg(first.size())
                                    .arg(second.size())));
            // Nothing else in the folder but, at most, the temporary file of the writer just
            // killed: those of earlier ones were removed by the next writer's first save.
            for (const QString &name : folderEntries(dir.path())) {
                if (name == fileName)
                    continue;
                qint64 owner = 0;
                QVERIFY2(WholeFileWriter::IsTemporaryFor(name, fileName, &owner) && owner == pid,
                         qPrintable(QStringLiteral("kill %1 left \"%2\"").arg(i).arg(name)));
                ++midWrite;
            }
        }
        qInfo("%d kills, %d of them between a temporary file's creation and its rename", kills,
              midWrite);
        QVERIFY2(midWrite > 0, "no kill came in the middle of a save: the test shows nothing");

        // The next save of this file leaves no leftover behind.
        WriteWholeFile(fileName, first);
        QCOMPARE(folderEntries(dir.path()), QStringList{fileName});
        QCOMPARE(readFile(fileName), first);
    }
};

QTEST_APPLESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
