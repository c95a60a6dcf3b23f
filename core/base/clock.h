#pragma once
// The one source of "now": passed to whatever reads the time, so that tests run on a clock
// they set instead of the machine's.
#include <QtGlobal>

class Clock {
public:
    virtual ~Clock() = default;
    // The local wall clock as a moment (days since 1899-12-30 00:00), milliseconds included.
    virtual double Now() const = 0;
};

// The machine's clock, in the local time zone.
class SystemClock final : public Clock {
public:
    double Now() const override;
    static const SystemClock &instance();

private:
    // Asking for the zone's offset from UTC costs a system call; a scheduler tick reads the
    // clock once per row, so the offset is asked for at most once a second.
    mutable qint64 m_offsetCheckedAt = 0;
    mutable qint64 m_offsetMs = 0;
    mutable bool m_offsetKnown = false;
};
