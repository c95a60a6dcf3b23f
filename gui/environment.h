#pragma once
// What a window needs of the world outside it: the clock, the user (message boxes), the
// desktop (opening addresses) and the bid agent. The real ones by default; tests put in
// their own.
#include "clock.h"
#include "jobfiles.h"
#include "messages.h"
#include "systemopen.h"

struct Environment {
    const Clock *clock = &SystemClock::instance();
    Messages *messages = &BoxMessages::instance();
    UrlOpener *opener = &DesktopUrlOpener::instance();
    const jobfiles::AgentStarter *agents = &defaultAgents();

    static const jobfiles::AgentStarter &defaultAgents()
    {
        static const jobfiles::AgentStarter starter;
        return starter;
    }
};
