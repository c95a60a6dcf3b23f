/*
 * Queues notifications until the service's capabilities are known, then sends each as a Notify
 * call. A failed capability query drops the queue, and a failed send clears m_capabilitiesKnown so
 * the next notify asks again. m_asking keeps a second query from starting while one is out, and
 * fail keeps the latest error in m_status but emits unavailable only once.
 */
#include "desktopnotifier.h"

#include "dbuscall.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace {

const int kCallTimeoutMs = 10000;

QDBusMessage notificationCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                          QStringLiteral("/org/freedesktop/Notifications"),
                                          QStringLiteral("org.freedesktop.Notifications"), method);
}

}  // namespace

DesktopNotifier::DesktopNotifier(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{
}

void DesktopNotifier::notify(const QString &summary, const QString &body)
{
    // Always queued first, so a notification that comes while the capabilities are being asked
    // goes out with the others once the answer arrives.
    m_pending.append({summary, body});
    if (m_capabilitiesKnown)
        sendPending();
    else if (!m_asking)
        askCapabilities();
}

// Whether the body may carry markup depends on the service, so its capabilities are asked
// once before the first notification goes out.
void DesktopNotifier::askCapabilities()
{
    m_asking = true;
    CallAsync(m_bus, notificationCall(QStringLiteral("GetCapabilities")), kCallTimeoutMs, this,
              [this](const QDBusMessage &answer) {
                  m_asking = false;
                  // With no answer nothing queued can be sent, so the queue is dropped rather than
                  // kept for a later query.
                  if (answer.type() == QDBusMessage::ErrorMessage) {
                      m_pending.clear();
                      fail(answer.errorMessage());
                      return;
                  }
                  m_capabilitiesKnown = true;
                  m_bodyMarkup = answer.arguments().value(0).toStringList().contains(
                      QStringLiteral("body-markup"));
                  sendPending();
              });
}

void DesktopNotifier::sendPending()
{
    const QList<Pending> pending = m_pending;
    m_pending.clear();
    for (const Pending &item : pending) {
        QDBusMessage call = notificationCall(QStringLiteral("Notify"));
        const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("corvane")}};
        // Notify's arguments in order: application name, 0 to replace no earlier notification,
        // icon, summary, body, no actions, the hints, and -1 to leave the expiry to the server.
        call << QStringLiteral("Corvane") << uint(0) << QStringLiteral("corvane") << item.summary
             << (m_bodyMarkup ? item.body.toHtmlEscaped() : item.body) << QStringList() << hints
             << int(-1);
        CallAsync(m_bus, call, kCallTimeoutMs, this, [this](const QDBusMessage &answer) {
            if (answer.type() == QDBusMessage::ErrorMessage) {
                // The service may have gone or changed; ask again before the next one.
                m_capabilitiesKnown = false;
                fail(answer.errorMessage());
                return;
            }
            // A success clears the status, so statusText is empty again while notifications get
            // through.
            m_status.clear();
            emit sent(answer.arguments().value(0).toUInt());
        });
    }
}

void DesktopNotifier::fail(const QString &detail)
{
    m_status = tr("Desktop notifications are unavailable: %1").arg(detail);
    if (m_toldUnavailable)
        return;
    m_toldUnavailable = true;
    emit unavailable(m_status);
}
