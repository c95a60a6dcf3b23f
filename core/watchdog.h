#pragma once
// Whether a launched snipe is at risk of not bidding: told to the user at once, while there
// is still time to do something about it.
#include "trackedauction.h"

#include <QSet>
#include <QString>

// One launch of an agent in this run of the tracker.
struct LaunchWatch {
    QString jobFile;
    qint64 pid = 0;
    bool rehearsal = false;
    QSet<QString> events;  // what its agent has written to the journal since
    QSet<QString> warned;  // the risks already told

    // Whether its agent may still be at work; one started without a known process id counts
    // as running until the journal says otherwise.
    bool agentRunning() const;
};

// The reason the snipe is at risk, or the empty text. The agent has a minute before the bid
// moment to load its bid page (signed in, where the site asks for it); an agent that has
// ended without confirming the bid will not.
QString SnipeRisk(const TrackedAuction &row, const LaunchWatch &launch, double now,
                  bool agentRunning);
