// kestrin: the bid agent. One job per run, taken from the job file named on the command line,
// or from "BID.TDL" in the current directory when started without one.
#include "agentwindow.h"
#include "cascade.h"
#include "jobfiles.h"
#include "zazaza.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The embedded browser shares its GL contexts with the application's windows.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrin"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));

    const QStringList arguments = QCoreApplication::arguments();
    const QString jobFile = arguments.size() > 1 ? arguments.at(1) : jobfiles::kJobFile;
    const CascadePlace place;
    TfrmMn mainWindow(nullptr, jobFile);
    mainWindow.move(place.Position(mainWindow.pos()));
    frmMn = &mainWindow;
    TfrmZazAza utilityForm;
    frmZazAza = &utilityForm;

    mainWindow.show();
    const int code = app.exec();
    frmZazAza = nullptr;
    frmMn = nullptr;
    return code;
}
