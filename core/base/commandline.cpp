/*
 * Handles help, version and bad usage before a program goes on, without an application object. It
 * returns an exit code when the run should end there, and nullopt otherwise. UsageOf describes the
 * two programs: the tracker takes no positional argument, and the agent takes at most one job file
 * plus a rehearse option. Qt's own GUI options are registered but hidden, so the parser accepts
 * them without listing them in help.
 */
#include "commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>

namespace {

// maxArguments is how many positional arguments are allowed; the first one beyond it is reported
// as unexpected.
struct Usage {
    QString name;
    QString description;
    int maxArguments = 0;
    QString argumentName, argumentHelp, argumentSyntax;
    QList<QCommandLineOption> options;
};

Usage UsageOf(Program program)
{
    // The tracker has no options of its own and no positional argument.
    if (program == Program::Tracker)
        return {QStringLiteral("corvane"),
                QStringLiteral(
                    "Corvane, the auction sniper: the grid of tracked auctions, the browser to add "
                    "them in, the options and help.\nIt works in the current folder, which holds "
                    "its grid, its options and the bid journal, and starts the bid agent kestrin "
                    "there."),
                0,
                {},
                {},
                {},
                {}};
    return {
        QStringLiteral("kestrin"),
        QStringLiteral("kestrin, Corvane's bid agent: does one job per run, as the tracker "
                       "starts it:\nmeasures the site's clock, or counts down to one bid and "
                       "places it."),
        1,
        QStringLiteral("job-file"),
        QStringLiteral("The job to do; BID.TDL in the current folder when none is given."),
        QStringLiteral("[job-file]"),
        {QCommandLineOption(QStringLiteral("rehearse"),
                            QStringLiteral("Do everything of a bid job but confirming the bid."))}};
}

// The options QApplication and QGuiApplication take for themselves; they are theirs to read.
QList<QCommandLineOption> QtOptions()
{
    QList<QCommandLineOption> options;
    // These take a value, so the parser consumes the argument that follows instead of taking it as
    // a positional one.
    for (const char *name : {"platform", "platformpluginpath", "platformtheme", "plugin",
                             "qwindowgeometry", "qwindowicon", "qwindowtitle", "style",
                             "stylesheet", "session", "display", "qmljsdebugger"})
        options.append(
            QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
    for (const char *name : {"reverse", "widgetcount", "nograb", "dograb", "sync"})
        options.append(QCommandLineOption(QString::fromLatin1(name)));
    for (QCommandLineOption &option : options)
        option.setFlags(QCommandLineOption::HiddenFromHelp);
    return options;
}

void Print(FILE *stream, const QString &text)
{
    // Output is flushed at once, so it appears even when the process ends right after.
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

}  // namespace

std::optional<int> AnswerCommandLine(Program program, int argc, const char *const *argv)
{
    const Usage usage = UsageOf(program);
    QStringList arguments;
    // argv[0] is kept because the parser takes the first entry as the program name.
    for (int i = 0; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        // Everything from this marker on is left out, so those arguments are never parsed here.
        if (argument == QLatin1String("--webEngineArgs"))
            break;
        arguments.append(argument);
    }

    QCommandLineParser parser;
    // -platform is one option, not -p -l -a ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(usage.description);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and end."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and end."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOptions(usage.options);
    parser.addOptions(QtOptions());
    if (usage.maxArguments > 0)
        parser.addPositionalArgument(usage.argumentName, usage.argumentHelp, usage.argumentSyntax);

    const QString tryHelp = QStringLiteral("Try '%1 --help' for what it takes.\n").arg(usage.name);
    // Unknown options and missing values end the run with kUsageExitCode, after the parser's error
    // and a pointer to help.
    if (!parser.parse(arguments)) {
        Print(stderr, QStringLiteral("%1: %2\n").arg(usage.name, parser.errorText()) + tryHelp);
        return kUsageExitCode;
    }
    // Help is checked before version, so it wins when both are given.
    if (parser.isSet(help)) {
        // Without an application object the parser cannot know the program's name.
        Print(stdout, parser.helpText().replace(QStringLiteral("<executable_name>"), usage.name));
        return 0;
    }
    if (parser.isSet(version)) {
        Print(stdout, QStringLiteral("%1 %2\n").arg(usage.name, QStringLiteral(CORVANE_VERSION)));
        return 0;
    }
    // For the tracker, maxArguments is 0, so any positional argument is unexpected.
    const QStringList extra = parser.positionalArguments().mid(usage.maxArguments);
    if (!extra.isEmpty()) {
        Print(stderr,
              QStringLiteral("%1: unexpected argument '%2'.\n").arg(usage.name, extra.first())
                  + tryHelp);
        return kUsageExitCode;
    }
    // nullopt tells the caller to go on with the run.
    return std::nullopt;
}
