#pragma once
// The moments of a tracked auction, fixed once when it is added, and the "ends" refresh
// ("Calc ends") that shows the time left in every row.
#include <QString>
#include <QStringList>

// The agent is started this long before the bid moment: 6 minutes, in days.
double LaunchLeadTime();

// The bid offset typed on the Options tab as whole seconds. Raises CorvaneError unless the
// text is decimal digits only with a value from 0 to 59.
int BidOffsetSeconds(const QString &bidOffsetText);
// The same rule without the error: false for a text that BidOffsetSeconds refuses.
bool TryBidOffsetSeconds(const QString &bidOffsetText, int *seconds);

struct AuctionMoments {
    double ends = 0;    // site time, as given
    double bid = 0;     // local time
    double launch = 0;  // local time
    // The number texts for "TDateTime Ends", "TDateTime bidmoment", "tdatetime launchmoment".
    QString endsText;
    QString bidText;
    QString launchText;
};

// endMoment in site time; clockOffset = local time - site time, in days. Raises
// CorvaneError for a bid offset text that BidOffsetSeconds refuses, before anything else.
AuctionMoments ComputeMoments(double endMoment, double clockOffset, const QString &bidOffsetText);

// The whole minutes from now to target, or kEndedMinutes when target lies before now; both
// judged to the millisecond, the clock's own resolution. A target further ahead than a qint64
// of milliseconds reaches counts as that far.
constexpr qint64 kEndedMinutes = -2;
qint64 RemainingMinutes(double target, double now);
// "ended" for kEndedMinutes; otherwise "<h> h <m> m", or "<m> m" under one hour.
QString RemainingTimeText(qint64 minutes);
QString RemainingTimeText(double target, double now);
