#pragma once
// One asynchronous D-Bus method call whose answer always arrives later through the event
// loop, also on a connection that is not connected (where Qt itself would never answer).
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <functional>

// done gets the reply or an error message; it is not called once context is gone.
void CallAsync(const QDBusConnection &bus, const QDBusMessage &call, int timeoutMs,
               QObject *context, const std::function<void(const QDBusMessage &answer)> &done);
