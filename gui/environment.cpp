#include "environment.h"

#include "desktopnotifier.h"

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
