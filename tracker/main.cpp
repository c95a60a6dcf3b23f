// The tracker: the main window, the utility form, the start-up window and the tips window,
// all created hidden. The start-up window measures the site's clock and then shows the main
// window, whose first showing loads the grid and starts the scheduler.
#include "application.h"
#include "commandline.h"
#include "instancelock.h"
#include "mainwindow.h"
#include "messages.h"
#include "startupwindow.h"
#include "tipswindow.h"
#include "zazaza.h"

#include <QApplication>
#include <QTimer>
#include <exception>
#include <memory>
#include <optional>

int main(int argc, char *argv[])
{
    if (const std::optional<int> code = AnswerCommandLine(Program::Tracker, argc, argv))
        return *code;
    QApplication app(argc, argv);
    SetUpTrackerApplication(app);
    const Environment environment;
    TrackerInstanceLock lock;
    if (!EnsureOnlyTrackerHere(lock, *environment.messages))
        return 1;
    try {
        // Owned here so that the windows, the browser among them, go before the application.
        std::unique_ptr<TfrmMn> mainWindow(frmMn = new TfrmMn(nullptr, environment));
        std::unique_ptr<TfrmZazAza> utilityForm(frmZazAza = new TfrmZazAza);
        std::unique_ptr<TfrmCorvaneSplsh> splash(frmCorvaneSplsh =
                                                     new TfrmCorvaneSplsh(frmMn, environment));
        std::unique_ptr<TfrmTips> tips(frmTips = new TfrmTips(environment));
        // Closing the main window ends the program, whatever else is still open.
        QApplication::setQuitOnLastWindowClosed(false);
        QObject::connect(frmMn, &TfrmMn::closed, &app, &QApplication::quit);
        QTimer::singleShot(0, frmCorvaneSplsh, &QWidget::show);
        const int result = QApplication::exec();
        frmTips = nullptr;
        frmCorvaneSplsh = nullptr;
        frmZazAza = nullptr;
        return result;
    } catch (const std::exception &e) {
        environment.messages->Error(ErrorText(e));
        return 1;
    }
}
