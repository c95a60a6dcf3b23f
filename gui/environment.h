#pragma once
// What a window needs of the world outside it: the clock, the user (message boxes and
// desktop notifications), the desktop (opening addresses) and the bid agent. The real ones by
// default; tests put in their own.
#include "clock.h"
#include "jobfiles.h"
#include "messages.h"
#include "systemopen.h"

// Notifications outside the program's windows, for the user who is not looking at them.
class Notifications {
public:
    virtual ~Notifications() = default;
    // The summary names the auction and the outcome; the body says more.
    virtual void Notify(const QString &summary, const QString &body) = 0;
};

// The desktop's notification service on the session bus; where none runs, nothing happens.
class DesktopNotifications final : public Notifications {
public:
    void Notify(const QString &summary, const QString &body) override;
    static DesktopNotifications &instance();
};

struct Environment {
    const Clock *clock = &SystemClock::instance();
    Messages *messages = &BoxMessages::instance();
    UrlOpener *opener = &DesktopUrlOpener::instance();
    const jobfiles::AgentStarter *agents = &defaultAgents();
    Notifications *notifications = &DesktopNotifications::instance();

    static const jobfiles::AgentStarter &defaultAgents()
    {
        static const jobfiles::AgentStarter starter;
        return starter;
    }
};
