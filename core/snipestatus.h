#pragma once
// How a tracked auction's snipe stands, in words for the grid's status column: from the
// auction's row and the latest line its agent wrote to the bid journal.
#include "journal.h"
#include "trackedauction.h"

// latest is the auction's latest journal entry, or null when its agent has written none.
// clockOffset turns the site's end into local time, for "bid sent N s before the end";
// signedIn says whether the agent has signed in since it started.
QString SnipeStatus(const TrackedAuction &row, const journal::Entry *latest, double clockOffset,
                    bool signedIn = false);
