#pragma once
// One tracker per working directory: two schedulers over one grid would start two agents
// for the same auction.
#include <QLockFile>
#include <QString>

class TrackerInstanceLock {
public:
    // The lock file "corvane.lock" in the current directory.
    TrackerInstanceLock();
    // True when this process now holds the lock; false when a running tracker holds it. A
    // lock left behind by a tracker that has ended is taken over.
    bool TryLock();
    // What the user is told when another tracker holds the lock.
    static QString AlreadyRunningMessage();

private:
    QLockFile m_lock;
};

// Takes the lock, or tells the user that a tracker already runs here and returns false:
// the program then ends.
class Messages;
bool EnsureOnlyTrackerHere(TrackerInstanceLock &lock, Messages &messages);
