#pragma once
// How a tracked auction's snipe stands, in words for the grid's status column: from the
// auction's row and its snipe's record. "agent started", "signed in" and the like only while
// that agent runs.
#include "journal.h"
#include "snipeledger.h"
#include "trackedauction.h"

#include <optional>

// A price read from the item page, as shown ("36.00", "US $36.00"), and its local moment.
struct SeenPrice {
    QString shown;
    double readAt = 0;
};

// clockOffset turns the site's end into local time, for "bid sent N s before the end". price is
// the last price read, if any: an outbid answer tells the price read after it ("outbid at
// 36.00"), never one read before the bid.
QString SnipeStatus(const TrackedAuction &row, const SnipeRecord &record, double clockOffset,
                    const std::optional<SeenPrice> &price = std::nullopt);

// Whether a journal line is news for the desktop, and of which kind: the bid sent, a failure,
// a refused sign-in and an outcome (won, lost, not sold) of a snipe with an amount; empty when
// it is none. The desktop hears each kind once per auction.
QString NewsOfEntry(const journal::Entry &entry);
// The same for a word of the tracker's own in the status column ("snipe at risk: …", "outbid
// before the snipe: …"): its kind, or empty for a note that is no news (a group member waiting
// for an earlier one's outcome).
QString NewsOfNote(const QString &note);

// The words of a rehearsal's line, so that it never reads as the real snipe's: "rehearsal
// passed: …" for its verdict, "rehearsal: …" for the rest.
QString RehearsalStatus(const journal::Entry &entry);

// The time to the end, to the second in its last ten minutes ("9 m 05 s left", "40 s left"),
// in whole minutes before ("25 m left", "2 h 5 m left"); "ended" once it has passed.
QString TimeLeftText(double seconds);
constexpr double kSecondsShownFrom = 10 * 60;
