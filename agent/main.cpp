// kestrin: the bid agent. One job per run, taken from the job file named on the command line,
// or from "BID.TDL" in the current directory when started without one. With --rehearse it
// does everything of a bid job but the confirmation.
#include "agentwindow.h"
#include "cascade.h"
#include "commandline.h"
#include "jobfiles.h"
#include "zazaza.h"

#include <QApplication>
#include <optional>

int main(int argc, char *argv[])
{
    if (const std::optional<int> code = AnswerCommandLine(Program::Agent, argc, argv))
        return *code;
    // The embedded browser shares its GL contexts with the application's windows.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The application's title is the product's, as the tracker's is.
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));

    // kestrin [job file] [--rehearse]
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool rehearsal = arguments.removeAll(QStringLiteral("--rehearse")) > 0;
    const QString jobFile = arguments.value(0, jobfiles::kJobFile);
    const CascadePlace place;
    TfrmMn mainWindow(nullptr, jobFile);
    mainWindow.move(place.Position(mainWindow.pos()));
    mainWindow.rehearsal = rehearsal;
    frmMn = &mainWindow;
    TfrmZazAza utilityForm;
    frmZazAza = &utilityForm;

    // The agent ends with its window, whatever boxes still stand.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&mainWindow, &TfrmMn::closed, &app, &QApplication::quit);
    mainWindow.show();
    const int code = app.exec();
    frmZazAza = nullptr;
    frmMn = nullptr;
    return code;
}
