// The one file writer: old or new content whatever step fails, no temporary file left behind,
// owner-only files whatever the old mode, leftovers of killed writers cleaned.
#include "errors.h"
#include "testsupport.h"
#include "textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

using testsupport::FailingWriter;
using testsupport::folderEntries;
using testsupport::readFile;
using testsupport::writeFile;
using Step = WholeFileWriter::Step;

Q_DECLARE_METATYPE(WholeFileWriter::Step)

namespace {

int modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// While it lives, new files are readable by all (umask 022), as on most desktops: a writer
// that left owner-only to the umask would show.
class DesktopUmask {
public:
    DesktopUmask() : m_previous(::umask(022)) {}
    ~DesktopUmask() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

// Notes the temporary file's mode when the bytes are about to go in.
class ModeWatcher : public WholeFileWriter {
public:
    mutable int modeBeforeBytes = -1;

protected:
    int BeforeStep(Step step, const QString &temporary) const override
    {
        if (step == Step::Write)
            modeBeforeBytes = modeOf(temporary);
        return 0;
    }
};

// The id of a process that has ended.
qint64 endedProcessId()
{
    QProcess process;
    process.start(QStringLiteral("/bin/true"), {});
    process.waitForFinished();
    return process.processId() ? process.processId() : 999999;
}

}  // namespace

class TestTextFile : public QObject {
    Q_OBJECT
private slots:
    void failedStepKeepsOldFile_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<QString>("message");
        const QString create = QStringLiteral("Cannot create file \"%1\". No space left on device");
        const QString write = QStringLiteral("Cannot write file \"%1\". No space left on device");
        QTest::newRow("create") << Step::Create << create;
        QTest::newRow("write") << Step::Write << write;
        QTest::newRow("sync") << Step::Sync << write;
        QTest::newRow("close") << Step::Close << write;
        QTest::newRow("rename") << Step::Rename << write;
    }
    void failedStepKeepsOldFile()
    {
        QFETCH(Step, step);
        QFETCH(QString, message);
        testsupport::TempWorkDir dir;
        writeFile("data.txt", "old bytes\r\n");
        const FailingWriter writer(step);
        try {
            writer.Write("data.txt", "new bytes, more of them\r\n");
            QFAIL("no error raised");
        } catch (const FileError &e) {
            QCOMPARE(e.message(), message.arg("data.txt"));
        }
        QCOMPARE(writer.steps.last(), step);
        QCOMPARE(readFile("data.txt"), QByteArray("old bytes\r\n"));
        QCOMPARE(folderEntries(dir.path()), QStringList{"data.txt"});  // no temporary file left
    }

    // The steps in their order: the folder is synced after the rename, and a folder that
    // cannot be synced leaves the new file in place without an error.
    void folderSyncedAfterRename()
    {
        testsupport::TempWorkDir dir;
        const FailingWriter writer(Step::SyncFolder);
        writer.Write("data.txt", "new");
        QCOMPARE(writer.steps, (QList<Step>{Step::Create, Step::Write, Step::Sync, Step::Close,
                                            Step::Rename, Step::SyncFolder}));
        QVERIFY(QFileInfo(writer.temporary).fileName().startsWith(".data.txt."));
        QCOMPARE(readFile("data.txt"), QByteArray("new"));
        QCOMPARE(folderEntries(dir.path()), QStringList{"data.txt"});
    }

    // Failures the system itself makes, as root too: a folder in place of the file, a
    // missing folder.
    void systemFailures()
    {
        testsupport::TempWorkDir dir;
        QVERIFY(QDir().mkdir("data.txt"));
        writeFile("data.txt/inside", "kept");
        QVERIFY_THROWS_EXCEPTION(FileError, WriteWholeFile("data.txt", "new"));
        QCOMPARE(readFile("data.txt/inside"), QByteArray("kept"));
        QCOMPARE(folderEntries(dir.path()), QStringList{"data.txt"});
        try {
            WriteWholeFile("missing/data.txt", "new");
            QFAIL("no error raised");
        } catch (const FileError &e) {
            QCOMPARE(e.message(), QStringLiteral("Cannot create file \"missing/data.txt\". No "
                                                 "such file or directory"));
        }
    }

    void modes_data()
    {
        QTest::addColumn<int>("oldMode");  // -1: no file yet
        QTest::addColumn<QString>("access");
        QTest::addColumn<int>("mode");
        QTest::newRow("new, default") << -1 << "default" << 0600;
        QTest::newRow("readable by all, default") << 0644 << "default" << 0600;
        QTest::newRow("writable by all, owner-only") << 0666 << "owner-only" << 0600;
        QTest::newRow("read-only, owner-only") << 0400 << "owner-only" << 0600;
        QTest::newRow("new, normal") << -1 << "normal" << 0644;  // as the umask says
        QTest::newRow("kept, normal") << 0640 << "normal" << 0640;
    }
    void modes()
    {
        QFETCH(int, oldMode);
        QFETCH(QString, access);
        QFETCH(int, mode);
        testsupport::TempWorkDir dir;
        const DesktopUmask umask;
        if (oldMode >= 0) {
            writeFile("data.txt", "old");
            QCOMPARE(::chmod("data.txt", mode_t(oldMode)), 0);
        }
        const ModeWatcher writer;
        if (access == "default")
            writer.Write("data.txt", "new");
        else
            writer.Write("data.txt", "new",
                         access == "normal" ? FileAccess::Normal : FileAccess::OwnerOnly);
        QCOMPARE(readFile("data.txt"), QByteArray("new"));
        QCOMPARE(modeOf("data.txt"), mode);
        // Already so before the first byte went in: no one else could read any of them.
        QCOMPARE(writer.modeBeforeBytes, mode);
    }

    // A temporary file of a writer that was killed is removed by the next write of the same
    // file; those of a writer still at work and of other files stay.
    void leftoversOfKilledWritersRemoved()
    {
        testsupport::TempWorkDir dir;
        const QString dead = QStringLiteral(".data.txt.%1-0badf00d.tmp").arg(endedProcessId());
        const QString running = QStringLiteral(".data.txt.1-12345678.tmp");  // pid 1 runs
        const QString other = QStringLiteral(".data.txt.bak.%1-0badf00d.tmp").arg(endedProcessId());
        for (const QString &name : {dead, running, other})
            writeFile(name, "half a fi");
        WriteWholeFile("data.txt", "whole");
        QCOMPARE(readFile("data.txt"), QByteArray("whole"));
        QStringList expected{running, other, "data.txt"};
        expected.sort();
        QCOMPARE(folderEntries(dir.path()), expected);
    }

    void temporaryNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("temporary");
        QTest::addColumn<qint64>("pid");
        QTest::newRow("ours") << ".Grid.grd.4242-00ab12cd.tmp" << true << qint64(4242);
        QTest::newRow("the file itself") << "Grid.grd" << false << qint64(0);
        QTest::newRow("another file's") << ".Grid.grd.unreadable.42-1.tmp" << false << qint64(0);
        QTest::newRow("no process id") << ".Grid.grd.-00ab12cd.tmp" << false << qint64(0);
        QTest::newRow("process id 0") << ".Grid.grd.0-00ab12cd.tmp" << false << qint64(0);
        QTest::newRow("not a number") << ".Grid.grd.x1-00ab12cd.tmp" << false << qint64(0);
        QTest::newRow("no suffix") << ".Grid.grd.42-00ab12cd" << false << qint64(0);
        QTest::newRow("user's own copy") << "Grid.grd.tmp" << false << qint64(0);
    }
    void temporaryNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, temporary);
        QFETCH(qint64, pid);
        qint64 found = 0;
        QCOMPARE(WholeFileWriter::IsTemporaryFor(name, "Grid.grd", &found), temporary);
        QCOMPARE(found, pid);
    }

    // A settings file kept elsewhere behind a link stays linked.
    void linkWrittenThrough()
    {
        testsupport::TempWorkDir dir;
        QVERIFY(QDir().mkdir("real"));
        writeFile("real/data.txt", "old");
        QVERIFY(QFile::link("real/data.txt", "data.txt"));
        WriteWholeFile("data.txt", "new");
        QVERIFY(QFileInfo("data.txt").isSymLink());
        QCOMPARE(readFile("real/data.txt"), QByteArray("new"));
        QCOMPARE(folderEntries(dir.file("real")), QStringList{"data.txt"});
    }
};

QTEST_APPLESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
