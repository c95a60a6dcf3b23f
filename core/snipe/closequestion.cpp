/*
 * Decides each close of the main window from two flags. A Quit from the tray lets one close get
 * past the hiding, and a yes lets every later close through.
 */
#include "closequestion.h"

CloseQuestion::Step CloseQuestion::Closing(bool trayShown, int waiting)
{
    if (m_closeAllowed)
        return Step::Close;
    // The order matters: an allowed close beats the tray, and the tray beats the count of waiting
    // snipes.
    if (trayShown && !m_pastTray)
        return Step::Hide;
    if (waiting == 0)
        return Step::Close;
    // A no brings back the tray's hiding for the next close.
    m_pastTray = false;
    return Step::Ask;
}

QString CloseQuestion::Text(int waiting)
{
    return waiting == 1
               ? QStringLiteral("1 snipe is waiting; it is placed only while Corvane runs. "
                                "Close anyway?")
               : QStringLiteral("%1 snipes are waiting; they are placed only while "
                                "Corvane runs. Close anyway?")
                     .arg(waiting);
}
