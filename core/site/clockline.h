#pragma once
// The clock line of the main window. The measured offset (ours minus the site's) carries the
// difference of the two time zones too; told as one number, an eight-hour zone difference reads
// as a clock eight hours wrong. So the line tells the zone difference and the clock apart.
#include <QString>

namespace journal {
struct Entry;
}

// The offset split into whole quarter hours of time zone and the clock's own remainder, both in
// seconds, ours minus the site's. An offset more than kZoneSlack from every quarter hour, or
// beyond the 26 hours that separate the farthest zones, cannot be a zone: it is all the clock's.
struct ClockSplit {
    double zoneSeconds = 0;
    double clockSeconds = 0;
};
constexpr double kZoneSlackSeconds = 5 * 60;
constexpr double kWidestZoneSeconds = 26 * 3600;
ClockSplit SplitClockOffset(double offsetSeconds);

// "site time zone 8 h behind yours", "site time zone 5 h 30 min ahead of yours"; empty for
// a zone difference of 0.
QString ZoneText(double zoneSeconds);

// An auction's end as the site states it, moved into our time zone only, such as
// "2026-12-12 15:40:30"; endMoment in site time, clockOffset in days. The clock's own offset is
// left out: a fraction of a second of it would otherwise move the shown second away from the
// site's.
QString EndTimeText(double endMoment, double clockOffset);

// The whole line. clockOffset: the offset in use, in days; measurement: this run's "clock"
// journal line (detail "offset margin", in seconds), or nullptr when none was read. A line
// that does not carry the offset in use says nothing about it.
QString ClockLine(double clockOffset, const journal::Entry *measurement);
