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

// The words of a rehearsal's line, so that it never reads as the real snipe's: "rehearsal
// passed: …" for its verdict, "rehearsal: …" for the rest.
QString RehearsalStatus(const journal::Entry &entry);

// The time to the end, to the second in its last ten minutes ("9 m 05 s left", "40 s left"),
// in whole minutes before ("25 m left", "2 h 5 m left"); "ended" once it has passed.
QString TimeLeftText(double seconds);
constexpr double kSecondsShownFrom = 10 * 60;
