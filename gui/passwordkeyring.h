#pragma once
// The account password in the desktop keyring (the freedesktop Secret Service, reached
// through QtKeychain), kept under the service name "Corvane". Every call returns at once;
// the outcome comes as a signal. When the keyring is locked or absent the caller gets a
// message to show and can fall back to the settings file.
//
// QtKeychain talks to the keyring on the session bus that DBUS_SESSION_BUS_ADDRESS names;
// the connection given here is the one used to ask the keyring whether it is locked, and
// has to be that same bus.
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class PasswordKeyring : public QObject {
    Q_OBJECT
public:
    enum Operation { Store, Load, Remove };
    Q_ENUM(Operation)
    enum Problem {
        NotStored,    // load: the keyring holds no password for Corvane
        Locked,       // the keyring is locked (and was not unlocked when asked)
        Unavailable,  // no keyring service on the bus, or no bus
        Failed        // anything else the keyring reported
    };
    Q_ENUM(Problem)

    explicit PasswordKeyring(const QDBusConnection &bus = QDBusConnection::sessionBus(),
                             QObject *parent = nullptr);

    // Requests run one after the other, in the order they were made, each outcome signalled
    // before the next request starts.
    void store(const QString &password);
    void load();
    void remove();

signals:
    void stored();
    void loaded(const QString &password);
    // Also when there was nothing to remove.
    void removed();
    void failed(PasswordKeyring::Operation operation, PasswordKeyring::Problem problem,
                const QString &message);

private:
    enum class LockState { Open, Locked, Unreachable };

    void enqueue(Operation operation, const QString &password);
    void startNext();
    void finish(Operation operation, int error, const QString &detail, const QString &password);
    void askLockState(const std::function<void(LockState, const QString &)> &done);
    void fail(Operation operation, Problem problem, const QString &detail);

    QDBusConnection m_bus;
    struct Request {
        Operation operation;
        QString password;
    };
    QList<Request> m_queue;
    bool m_busy = false;
};
