#include "passwordkeyring.h"

#include "dbuscall.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <qt6keychain/keychain.h>

namespace {

const int kProbeTimeoutMs = 10000;

QString serviceName()
{
    return QStringLiteral("Corvane");
}
// Named after the settings key that the keyring stands in for.
QString keyName()
{
    return QStringLiteral("ebPswrd");
}

QDBusMessage secretsCall(const QString &path, const QString &interface, const QString &method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), path,
                                          interface, method);
}

}  // namespace

PasswordKeyring::PasswordKeyring(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{
}

void PasswordKeyring::store(const QString &password)
{
    enqueue(Store, password);
}

void PasswordKeyring::load()
{
    enqueue(Load, QString());
}

void PasswordKeyring::remove()
{
    enqueue(Remove, QString());
}

void PasswordKeyring::enqueue(Operation operation, const QString &password)
{
    m_queue.append({operation, password});
    if (!m_busy)
        startNext();
}

// The jobs get no parent: the keyring library calls back into a job when the keyring
// answers, so a job must outlive this object; each deletes itself when it has finished.
void PasswordKeyring::startNext()
{
    if (m_queue.isEmpty()) {
        m_busy = false;
        return;
    }
    m_busy = true;
    const Request request = m_queue.takeFirst();
    QKeychain::Job *job = nullptr;
    switch (request.operation) {
    case Store: {
        auto *write = new QKeychain::WritePasswordJob(serviceName());
        write->setTextData(request.password);
        job = write;
        break;
    }
    case Load:
        job = new QKeychain::ReadPasswordJob(serviceName());
        break;
    case Remove:
        job = new QKeychain::DeletePasswordJob(serviceName());
        break;
    }
    job->setKey(keyName());
    const Operation operation = request.operation;
    connect(job, &QKeychain::Job::finished, this, [this, operation](QKeychain::Job *done) {
        const int error = done->error();
        const QString detail = done->errorString();
        const auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(done);
        const QString password = read ? read->textData() : QString();
        // Some failures are reported from inside start(); the outcome always comes later
        // than the call that asked for it.
        QMetaObject::invokeMethod(
            this,
            [this, operation, error, detail, password] {
                finish(operation, error, detail, password);
            },
            Qt::QueuedConnection);
    });
    job->start();
}

void PasswordKeyring::finish(Operation operation, int error, const QString &detail,
                             const QString &password)
{
    if (error == QKeychain::NoError && operation == Store) {
        emit stored();
        startNext();
        return;
    }
    if (error == QKeychain::NoError && operation == Load) {
        emit loaded(password);
        startNext();
        return;
    }
    if (error == QKeychain::NoBackendAvailable) {
        fail(operation, Unavailable, detail);
        return;
    }
    if (error == QKeychain::AccessDenied) {
        fail(operation, Locked, detail);
        return;
    }
    // A locked keyring whose unlock prompt was dismissed (or could not be shown) answers a
    // lookup with nothing found and a removal with success, though nothing was removed;
    // only the keyring's own lock state tells these apart.
    askLockState([this, operation, error, detail](LockState state, const QString &stateDetail) {
        const bool nothingThere = error == QKeychain::EntryNotFound;
        if (state == LockState::Locked) {
            fail(operation, Locked, detail);
        } else if (operation == Remove && (error == QKeychain::NoError || nothingThere)) {
            emit removed();
            startNext();
        } else if (nothingThere) {
            fail(operation, NotStored, detail);
        } else if (state == LockState::Unreachable) {
            fail(operation, Unavailable, detail.isEmpty() ? stateDetail : detail);
        } else {
            fail(operation, Failed, detail);
        }
    });
}

// Reads whether the default collection (the one passwords are stored in) is locked.
void PasswordKeyring::askLockState(const std::function<void(LockState, const QString &)> &done)
{
    QDBusMessage readAlias =
        secretsCall(QStringLiteral("/org/freedesktop/secrets"),
                    QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
    readAlias << QStringLiteral("default");
    CallAsync(m_bus, readAlias, kProbeTimeoutMs, this, [this, done](const QDBusMessage &alias) {
        if (alias.type() == QDBusMessage::ErrorMessage) {
            done(LockState::Unreachable, alias.errorMessage());
            return;
        }
        const QString collection = alias.arguments().value(0).value<QDBusObjectPath>().path();
        if (collection.isEmpty() || collection == QLatin1String("/")) {
            done(LockState::Open, QString());  // no default collection yet, so none locked
            return;
        }
        QDBusMessage get = secretsCall(
            collection, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
        CallAsync(m_bus, get, kProbeTimeoutMs, this, [done](const QDBusMessage &locked) {
            if (locked.type() == QDBusMessage::ErrorMessage)
                done(LockState::Unreachable, locked.errorMessage());
            else
                done(locked.arguments().value(0).value<QDBusVariant>().variant().toBool()
                         ? LockState::Locked
                         : LockState::Open,
                     QString());
        });
    });
}

void PasswordKeyring::fail(Operation operation, Problem problem, const QString &detail)
{
    QString message;
    switch (problem) {
    case NotStored:
        message = tr("The desktop keyring holds no password for Corvane.");
        break;
    case Locked:
        message = tr("The desktop keyring is locked. Unlock it and try again.");
        break;
    case Unavailable:
        message = detail.isEmpty() ? tr("No desktop keyring is available.")
                                   : tr("No desktop keyring is available: %1").arg(detail);
        break;
    case Failed:
        message = tr("The desktop keyring failed: %1").arg(detail);
        break;
    }
    emit failed(operation, problem, message);
    startNext();
}
