/*
 * Keeps sleep off through a login manager inhibitor lock: a duplicated file descriptor that blocks
 * sleep until it is closed. Each hold sends an asynchronous Inhibit call tagged with a generation
 * number. A newer request, a release or a return to the held reason bumps the generation, so older
 * replies are ignored. A granted lock replaces the old one only once the new descriptor is in
 * hand, so a change of reason leaves no gap. Failures reach unavailable once per object.
 */
#include "sleepinhibitor.h"

#include "dbuscall.h"

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>
#include <unistd.h>

namespace {

const int kCallTimeoutMs = 25000;

}  // namespace

SleepInhibitor::SleepInhibitor(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{
}

SleepInhibitor::~SleepInhibitor()
{
    closeLock();
}

void SleepInhibitor::hold(const QString &reason)
{
    // The same reason already on its way is not asked for twice.
    if (m_pending && m_pendingReason == reason)
        return;
    if (isHeld() && m_heldReason == reason) {
        // Back to the reason already held: whatever was asked in between is not wanted.
        m_pending = false;
        // The bumped generation makes the in-between reply be dropped on arrival, so the held lock
        // stays.
        ++m_generation;
        return;
    }
    request(reason);
}

void SleepInhibitor::release()
{
    m_pending = false;
    // Also invalidates any request in flight, so a lock granted after release is never kept.
    ++m_generation;
    if (!isHeld())
        return;
    closeLock();
    emit heldChanged(false);
}

void SleepInhibitor::request(const QString &reason)
{
    m_pending = true;
    m_pendingReason = reason;
    const quint64 generation = ++m_generation;

    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Corvane") << reason
         << QStringLiteral("block");
    CallAsync(
        m_bus, call, kCallTimeoutMs, this, [this, generation, reason](const QDBusMessage &answer) {
            // A stale answer's descriptor closes with the reply itself.
            if (generation != m_generation)
                return;
            m_pending = false;
            if (answer.type() == QDBusMessage::ErrorMessage) {
                fail(answer.errorMessage());
                return;
            }
            // The reply's copy closes when the reply goes; this one is ours to close.
            const auto lock = answer.arguments().value(0).value<QDBusUnixFileDescriptor>();
            // Close-on-exec keeps child processes the program starts from inheriting the lock and
            // holding sleep off after it is released.
            const int fd = lock.isValid() ? ::fcntl(lock.fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1;
            if (fd < 0) {
                fail(tr("the login manager gave no lock"));
                return;
            }
            // Read before closeLock, so heldChanged(true) fires only on the change from none to
            // held, not on a change of reason.
            const bool wasHeld = isHeld();
            closeLock();
            m_fd = fd;
            m_heldReason = reason;
            if (!wasHeld)
                emit heldChanged(true);
        });
}

void SleepInhibitor::closeLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_heldReason.clear();
}

void SleepInhibitor::fail(const QString &detail)
{
    // Every later failure is dropped.
    if (m_toldUnavailable)
        return;
    m_toldUnavailable = true;
    emit unavailable(tr("Cannot keep the computer awake during the bid: %1").arg(detail));
}
