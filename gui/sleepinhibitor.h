#pragma once
// Keeps the machine from going to sleep while a bid is pending, through the login manager's
// inhibitor lock on the system bus. The lock is a file descriptor that the login manager
// hands out and that holds the lock until it is closed. Every call returns at once.
#include <QDBusConnection>
#include <QObject>
#include <QString>

class SleepInhibitor : public QObject {
    Q_OBJECT
public:
    explicit SleepInhibitor(const QDBusConnection &bus = QDBusConnection::systemBus(),
                            QObject *parent = nullptr);
    // Releases the lock.
    ~SleepInhibitor() override;

    // Asks for the lock with this reason (shown by the system, so it should name the
    // auction). With a lock already held under another reason the new lock is taken first
    // and the old one released after, so that sleep is never allowed in between.
    void hold(const QString &reason);
    // Releases the lock, or drops a request still on its way.
    void release();

    bool isHeld() const { return m_fd >= 0; }
    QString heldReason() const { return isHeld() ? m_heldReason : QString(); }

signals:
    // A lock is now held (true) or none is any more (false); a change of reason alone
    // does not count.
    void heldChanged(bool held);
    // The first time a lock cannot be had (no login manager, access refused, no bus);
    // never again for the life of this object.
    void unavailable(const QString &message);

private:
    void request(const QString &reason);
    void closeLock();
    void fail(const QString &detail);

    QDBusConnection m_bus;
    int m_fd = -1;
    QString m_heldReason;
    bool m_pending = false;
    QString m_pendingReason;
    // Answers to requests older than the latest one are dropped, and their locks with them.
    quint64 m_generation = 0;
    bool m_toldUnavailable = false;
};
