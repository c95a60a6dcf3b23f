#include "watchdog.h"

#include "datetime.h"
#include "journal.h"

QString SnipeRisk(const TrackedAuction &row, const AgentLaunch &launch, double now)
{
    using namespace journal;
    if (launch.rehearsal || launch.events.contains(Confirmed))
        return QString();
    // A failure or a cancel has been told with its own words already.
    for (const QString &event : launch.events) {
        if (IsFinal(event))
            return QString();
    }
    double bid = 0;
    if (!row.bidMoment(&bid) || now < bid - 60 * kOneSecond)
        return QString();
    // An agent launched moments ago (started again late) is still on its way.
    if (now < launch.when + kAgentOnItsWaySeconds * kOneSecond)
        return QString();
    if (launch.events.contains(PageLoaded))
        return QString();
    return launch.events.contains(Started)
               ? QStringLiteral("its bid page has not loaded a minute before the bid")
               : QStringLiteral("its bid agent has not started a minute before the bid");
}
