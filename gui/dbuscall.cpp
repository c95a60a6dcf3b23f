/*
 * Sends one D-Bus call without blocking and hands its answer to done from the event loop; both the
 * watcher and the queued error reply are tied to context, so done is dropped once context is gone.
 */
#include "dbuscall.h"

#include <QDBusPendingCallWatcher>

void CallAsync(const QDBusConnection &bus, const QDBusMessage &call, int timeoutMs,
               QObject *context, const std::function<void(const QDBusMessage &answer)> &done)
{
    // A disconnected bus never answers, so an error reply is built here and queued.
    if (!bus.isConnected()) {
        const QDBusMessage error = call.createErrorReply(
            QDBusError::Disconnected, QStringLiteral("Not connected to D-Bus server"));
        QMetaObject::invokeMethod(
            context, [done, error] { done(error); }, Qt::QueuedConnection);
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done](QDBusPendingCallWatcher *answered) {
                         // deleteLater, because the watcher is still emitting finished here.
                         answered->deleteLater();
                         done(answered->reply());
                     });
}
