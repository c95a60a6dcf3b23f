/*
 * Gives the application its name, its version and its desktop entry, then sets its window icon
 * from the compiled-in resources, which are registered first so that the icon path resolves.
 */
#include "application.h"

#include <QApplication>
#include <QIcon>

static void initApplicationResources()
{
    Q_INIT_RESOURCE(tracker);
}

void SetUpTrackerApplication(QApplication &app)
{
    initApplicationResources();
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("corvane"));
    app.setWindowIcon(QIcon(QStringLiteral(":/images/corvane.png")));
}
