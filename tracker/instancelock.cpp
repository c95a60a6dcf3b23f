/*
 * Holds a lock file in the working directory for as long as this object lives; when another
 * process already holds it, the user is told and the caller gets false.
 */
#include "instancelock.h"

#include "messages.h"

#include <QDir>

TrackerInstanceLock::TrackerInstanceLock()
    : m_lock(QDir::current().absoluteFilePath(QStringLiteral("corvane.lock")))
{
    // Only a dead owner makes a lock stale, never its age: a tracker runs for days.
    m_lock.setStaleLockTime(0);
}

bool TrackerInstanceLock::TryLock()
{
    // A timeout of zero tries once and returns at once, instead of waiting for the other tracker
    // to end.
    return m_lock.tryLock(0);
}

QString TrackerInstanceLock::AlreadyRunningMessage()
{
    return QStringLiteral(
               "Corvane is already running in the folder \"%1\". Only one Corvane may "
               "run in a folder, so that no auction gets two bid agents; this one ends now.")
        .arg(QDir::toNativeSeparators(QDir::currentPath()));
}

bool EnsureOnlyTrackerHere(TrackerInstanceLock &lock, Messages &messages)
{
    if (lock.TryLock())
        return true;
    messages.Message(TrackerInstanceLock::AlreadyRunningMessage());
    return false;
}
