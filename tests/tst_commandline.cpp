// Both programs' command lines, run for real: --version and --help answer and end without a
// display, and leave the working folder and the home folder as empty as they found them; what
// a program does not take is refused with a message and exit code 2, before anything starts.
#include "commandline.h"
#include "testsupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    // Each row names a program, its arguments, the exit code, texts that must appear on stdout and
    // the exact stderr.
    void answers_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("inStdout");  // each must be there; none when empty
        QTest::addColumn<QString>("stderrText");

        const QString version = QStringLiteral(CORVANE_VERSION);
        // The version, help, Qt-option and misspelt-option rows are made alike for both programs.
        for (const QString program : {"corvane", "kestrin"}) {
            const QByteArray p = program.toLatin1();
            const QStringList versionLine = {program + " " + version + "\n"};
            QTest::newRow(p + " --version")
                << program << QStringList{"--version"} << 0 << versionLine << QString();
            QTest::newRow(p + " -v")
                << program << QStringList{"-v"} << 0 << versionLine << QString();
            // Qt's own -platform option does not stop --version from answering.
            QTest::newRow(p + " with Qt's own option")
                << program << QStringList{"-platform", "xcb", "--version"} << 0 << versionLine
                << QString();
            QTest::newRow(p + " -h")
                << program << QStringList{"-h"} << 0
                << QStringList{"Usage: " + program + " [options]", "-v, --version", "-h, --help"}
                << QString();
            // An unknown option writes nothing to stdout and exits with 2, naming the option
            // without its dashes.
            QTest::newRow(p + " misspelt option")
                << program << QStringList{"--verison"} << 2 << QStringList()
                << program + ": Unknown option 'verison'.\nTry '" + program
                       + " --help' for what it takes.\n";
        }
        QTest::newRow("corvane --help")
            << "corvane" << QStringList{"--help"} << 0
            << QStringList{"Usage: corvane [options]\n", "current folder", "Show the version"}
            << QString();
        QTest::newRow("kestrin --help") << "kestrin" << QStringList{"--help"} << 0
                                        << QStringList{"Usage: kestrin [options] [job-file]\n",
                                                       "--rehearse", "job-file", "BID.TDL"}
                                        << QString();
        // corvane takes no positional argument, while kestrin takes one job file and refuses only
        // the second.
        QTest::newRow("corvane takes no argument")
            << "corvane" << QStringList{"Grid.grd"} << 2 << QStringList()
            << "corvane: unexpected argument 'Grid.grd'.\nTry 'corvane --help' for what it "
               "takes.\n";
        QTest::newRow("kestrin takes one job file")
            << "kestrin" << QStringList{"A.TDL", "B.TDL"} << 2 << QStringList()
            << "kestrin: unexpected argument 'B.TDL'.\nTry 'kestrin --help' for what it "
               "takes.\n";
    }
    void answers()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QStringList, inStdout);
        QFETCH(QString, stderrText);

        // Fresh empty folders for the working directory and the home, checked as still empty at
        // the end.
        QTemporaryDir work, home;
        QVERIFY(work.isValid() && home.isValid());
        // No display at all: a program that went on to make its application would fail.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removes the X11 and Wayland display variables and any forced Qt platform alike.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        // Home and every XDG config, data, cache and state folder point at the one temporary home,
        // so anything a program wrote there would show up.
        for (const char *name :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            environment.insert(QString::fromLatin1(name), home.path());

        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(work.path());
        process.start(testsupport::binPath(program), arguments);
        // A program that hangs, for example waiting on a display, fails here after sixty seconds.
        QVERIFY2(process.waitForFinished(60000), "the program did not end");
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());

        // NormalExit rules out a crash, after which the exit code would mean nothing.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exitCode);
        QCOMPARE(err, stderrText);
        // An empty list means stdout must be wholly empty, as for the refused arguments.
        if (inStdout.isEmpty())
            QCOMPARE(out, QString());
        for (const QString &part : inStdout)
            QVERIFY2(out.contains(part), qPrintable(part + " is not in:\n" + out));
        // Qt's own options are the application's business, not the help's.
        QVERIFY(!out.contains("platform"));
        // Neither the working folder nor the home may have gained any entry.
        QCOMPARE(testsupport::folderEntries(work.path()), QStringList());
        QCOMPARE(testsupport::folderEntries(home.path()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
