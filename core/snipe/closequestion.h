#pragma once
// What a close of the main window does. While the tray shows, a close only hides the window:
// the snipes go on from the tray, and the tray's Quit comes past it. A close while snipes wait
// asks first, never in a modal loop (a snipe may fall due while the question stands), and a
// yes lets the next close through.
#include <QString>

class CloseQuestion {
public:
    enum class Step { Close, Hide, Ask };

    // The tray's Quit: the next close goes past the tray to the question.
    void QuitFromTray() { m_pastTray = true; }
    // A close of the window, with the tray showing or not, while that many snipes wait.
    Step Closing(bool trayShown, int waiting);
    // The user's answer to the question.
    void Answered(bool yes) { m_closeAllowed = m_closeAllowed || yes; }

    // The question for that many waiting snipes.
    static QString Text(int waiting);

private:
    bool m_pastTray = false;
    bool m_closeAllowed = false;
};
