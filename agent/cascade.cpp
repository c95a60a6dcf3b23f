#include "cascade.h"

#include <QDir>

#include <unistd.h>

CascadePlace::CascadePlace()
{
    const int kPlaces = 12;
    for (int place = 0; place < kPlaces; ++place) {
        auto lock = std::make_unique<QLockFile>(QDir::temp().filePath(
            QStringLiteral("kestrin-%1-place-%2.lock").arg(getuid()).arg(place)));
        // Only an agent that has ended frees its place, however long it runs.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            m_lock = std::move(lock);
            m_place = place;
            return;
        }
    }
    m_place = 0;  // every place taken: the first one again
}
