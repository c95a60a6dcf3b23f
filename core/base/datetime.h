#pragma once
// Moments are doubles: days since 1899-12-30 00:00 on the local wall clock, the fraction
// being the time of day.
#include <QDateTime>

constexpr double kOneSecond = 1.0 / 86400.0;

// Hours, minutes and seconds as a span of days.
double Duration(int hours, int minutes, int seconds);

// Raises ConvertError when the date or the time is out of range.
double EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);
double ToDateTime(const QDateTime &local);
// Invalid for a moment beyond the dates QDate holds: a moment read from a file may be any number.
QDateTime FromDateTime(double moment);

// "2026-12-12T15:30:12.345": the moment as local wall-clock time in ISO 8601, milliseconds
// included; every moment has one, also in an hour that a change of summer time skips.
QString MomentText(double moment);
// Reads what MomentText writes; false for anything else.
bool TryMomentFromText(QStringView text, double *moment);
