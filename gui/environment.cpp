/*
 * Supplies the desktop-backed notifications, wakefulness and password store, each as one
 * function-local static made on first use. Wakefulness makes a single SleepInhibitor on the first
 * Hold and passes its unavailable signal on to the unavailable callback. Passwords go through one
 * shared PasswordKeyring, which runs requests in order and signals one outcome per request.
 * KeyringRequests therefore keeps a first-in, first-out list of callbacks and hands each signal to
 * the oldest one. Store and Remove wrap their one-argument callbacks so that they fit that list.
 */
#include "environment.h"

#include "desktopnotifier.h"
#include "passwordkeyring.h"
#include "sleepinhibitor.h"

#include <memory>

void DesktopNotifications::Notify(const QString &summary, const QString &body)
{
    // Made on first use: a program that never notifies never reaches for the bus.
    static DesktopNotifier notifier;
    notifier.notify(summary, body);
}

DesktopNotifications &DesktopNotifications::instance()
{
    static DesktopNotifications notifications;
    return notifications;
}

SleepInhibitor *LoginManagerWakefulness::inhibitor()
{
    // Only Hold reaches this, so a Release before any Hold finds no inhibitor and does nothing.
    if (!m_inhibitor) {
        m_inhibitor = new SleepInhibitor;
        QObject::connect(m_inhibitor, &SleepInhibitor::unavailable, m_inhibitor,
                         [this](const QString &message) {
                             // The callback may be left unset, so it is checked before each call.
                             if (unavailable)
                                 unavailable(message);
                         });
    }
    return m_inhibitor;
}

void LoginManagerWakefulness::Hold(const QString &reason)
{
    inhibitor();
    // Asks again only when nothing is held or another reason is held. While a request is still on
    // its way isHeld is false, so a repeated Hold reaches hold, which drops a same-reason
    // duplicate itself.
    if (!m_inhibitor->isHeld() || m_inhibitor->heldReason() != reason)
        m_inhibitor->hold(reason);
}

void LoginManagerWakefulness::Release()
{
    if (m_inhibitor)
        m_inhibitor->release();
}

LoginManagerWakefulness &LoginManagerWakefulness::instance()
{
    static LoginManagerWakefulness wakefulness;
    return wakefulness;
}

namespace {

// One keyring object for the program: its requests run one after the other, so each answer
// goes to the caller that asked, in order.
class KeyringRequests : public QObject {
public:
    KeyringRequests()
    {
        // Stored and removed carry neither password nor error. Failed keeps only the message and
        // drops the operation and problem.
        connect(&keyring, &PasswordKeyring::stored, this, [this] { answer({}, {}); });
        connect(&keyring, &PasswordKeyring::removed, this, [this] { answer({}, {}); });
        connect(&keyring, &PasswordKeyring::loaded, this,
                [this](const QString &password) { answer(password, {}); });
        connect(&keyring, &PasswordKeyring::failed, this,
                [this](PasswordKeyring::Operation, PasswordKeyring::Problem,
                       const QString &message) { answer({}, message); });
    }
    PasswordKeyring keyring;
    QList<std::function<void(const QString &, const QString &)>> waiting;

private:
    // Pairing signal to caller relies on the keyring answering in request order, exactly once per
    // request. A signal with nothing waiting is ignored.
    void answer(const QString &password, const QString &error)
    {
        if (!waiting.isEmpty())
            waiting.takeFirst()(password, error);
    }
};

KeyringRequests &requests()
{
    static KeyringRequests keyring;
    return keyring;
}

}  // namespace

void DesktopKeyring::Store(const QString &password, std::function<void(const QString &)> done)
{
    // The callback must be waiting before any outcome is signalled, so it is appended before the
    // request starts.
    requests().waiting.append([done](const QString &, const QString &error) { done(error); });
    requests().keyring.store(password);
}

void DesktopKeyring::Load(std::function<void(const QString &, const QString &)> done)
{
    requests().waiting.append(done);
    requests().keyring.load();
}

void DesktopKeyring::Remove(std::function<void(const QString &)> done)
{
    requests().waiting.append([done](const QString &, const QString &error) { done(error); });
    requests().keyring.remove();
}

DesktopKeyring &DesktopKeyring::instance()
{
    static DesktopKeyring keyring;
    return keyring;
}
