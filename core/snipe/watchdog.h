#pragma once
// Whether a launched snipe is at risk of not bidding: told to the user at once, while there
// is still time to do something about it.
#include "trackedauction.h"

#include <QSet>
#include <QString>

// One launch of an agent, in this run or adopted from the run before.
struct LaunchWatch {
    QString jobFile;
    qint64 pid = 0;  // 0 until the agent has been started
    bool rehearsal = false;
    QSet<QString> events;  // what its agent has written to the journal since
    QSet<QString> warned;  // the risks already told
    QString auctionId;
    double when = 0;  // the launch, on the local clock
};

// The reason the snipe is at risk, or the empty text, while its agent runs. The agent has a
// minute before the bid moment to load its bid page (signed in, where the site asks for it).
QString SnipeRisk(const TrackedAuction &row, const LaunchWatch &launch, double now);
