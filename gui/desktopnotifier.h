#pragma once
// Desktop notifications through the freedesktop notification service on the session bus.
// Every call returns at once and the answers come through the event loop, so a slow or
// missing notification service never holds up the window.
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>

class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(const QDBusConnection &bus = QDBusConnection::sessionBus(),
                             QObject *parent = nullptr);

    // Shows one notification under the application name "Corvane" with the icon "corvane".
    // The body is plain text; it is escaped when the service reads markup.
    void notify(const QString &summary, const QString &body);

    // Why the last attempt failed; empty while notifications get through.
    QString statusText() const { return m_status; }

signals:
    // The service took a notification and gave it this id.
    void sent(uint id);
    // The first time a notification cannot be shown (no service, no bus, an error answer);
    // never again for the life of this object, so the user is told once.
    void unavailable(const QString &message);

private:
    struct Pending {
        QString summary;
        QString body;
    };

    void askCapabilities();
    void sendPending();
    void fail(const QString &detail);

    QDBusConnection m_bus;
    QList<Pending> m_pending;
    bool m_capabilitiesKnown = false;
    bool m_asking = false;
    bool m_bodyMarkup = false;
    bool m_toldUnavailable = false;
    QString m_status;
};
