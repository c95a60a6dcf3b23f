#pragma once
// Whether a launched snipe is at risk of not bidding: told to the user at once, while there
// is still time to do something about it.
#include "snipeledger.h"
#include "trackedauction.h"

#include <QString>

// The reason the snipe is at risk, or the empty text, while its agent runs. The agent has a
// minute before the bid moment to load its bid page (signed in, where the site asks for it).
// An agent is judged this long after its launch at the earliest: it starts its browser and
// asks for its page meanwhile.
constexpr int kAgentOnItsWaySeconds = 10;
QString SnipeRisk(const TrackedAuction &row, const AgentLaunch &launch, double now);
