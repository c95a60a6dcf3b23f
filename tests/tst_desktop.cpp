// The desktop services against stand-ins on a D-Bus bus that the test starts for itself:
// a notification service and a login manager inside the test, and Debian's keyring daemon
// with a throw-away home for the Secret Service.
#include "desktopnotifier.h"
#include "passwordkeyring.h"
#include "sleepinhibitor.h"
#include "testsupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The daemons a test starts end with it, even when it crashes.
void endWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

// Written to the keyring daemon's standard input at start, where it becomes the login keyring's
// password, and sent again by unlockWithLoginPassword after the keyring has been locked.
const char kLoginPassword[] = "throwaway login password";

// A secret as the Secret Service carries it: session, parameters, value, content type.
struct Secret {
    // Session path returned by OpenSession; with the "plain" algorithm the parameters stay empty
    // and the value travels as it is.
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// Marshals a Secret as one D-Bus structure of object path, byte array, byte array and string; the
// order of the fields is their order on the wire.
QDBusArgument &operator<<(QDBusArgument &argument, const Secret &secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

// Reads the fields back in the same order; qDBusRegisterMetaType<Secret> in initTestCase needs
// both operators.
const QDBusArgument &operator>>(const QDBusArgument &argument, Secret &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

// A session bus of the test's own. Its configuration names no service files, so nothing is
// started on demand and a missing service is simply missing.
class PrivateBus {
public:
    // Stopping on destruction ends the daemon even when a test function returns early.
    ~PrivateBus() { stop(); }

    // Writes a bus configuration listening on a socket inside dir, starts dbus-daemon in the
    // foreground, and returns an empty string on success or a message saying what failed;
    // address() stays empty until this has succeeded.
    QString start(const QString &dir)
    {
        // The policy lets any connection own any name and send to any destination, which the tests
        // need to put the notification, login and keyring names on this bus.
        const QString config = QDir(dir).filePath(QStringLiteral("bus.conf"));
        testsupport::writeFile(
            config,
            QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                           "Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig>\n"
                           "  <type>session</type>\n"
                           "  <listen>unix:path=%1</listen>\n"
                           "  <auth>EXTERNAL</auth>\n"
                           "  <policy context=\"default\">\n"
                           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                           "    <allow eavesdrop=\"true\"/>\n"
                           "    <allow own=\"*\"/>\n"
                           "  </policy>\n"
                           "</busconfig>\n")
                .arg(QDir(dir).filePath(QStringLiteral("bus")))
                .toUtf8());
        // PR_SET_PDEATHSIG ties the daemon's life to the test process, so a crashed test leaves no
        // bus running.
        m_daemon.setChildProcessModifier(endWithParent);
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000))
            return QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
        // --print-address=1 writes the address to standard output; the loop waits for a complete
        // line and gives up after 5 s of silence.
        while (!m_daemon.canReadLine()) {
            if (!m_daemon.waitForReadyRead(5000))
                return QStringLiteral("dbus-daemon printed no address: ")
                       + QString::fromLocal8Bit(m_daemon.readAllStandardError());
        }
        // trimmed drops the line break so the address can go straight to connectToBus.
        m_address = QString::fromLatin1(m_daemon.readLine()).trimmed();
        return QString();
    }

    // Sends SIGTERM, kills after 5 s, then waits again so the process is reaped; it returns at
    // once if the daemon never started or has already stopped.
    void stop()
    {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }

    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

// Debian's gnome-keyring-daemon, Secret Service part only, with a home of its own whose
// login keyring it creates and unlocks with a password read from its standard input.
class KeyringDaemon {
public:
    ~KeyringDaemon() { stop(); }

    // Returns an empty string once the process has started, or the reason it could not; it does
    // not wait for the daemon to own its bus name, which startKeyring does.
    QString start(const QString &busAddress, const QString &home)
    {
        const QString program =
            QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        // A missing program fails the keyring tests with this message instead of leaving them
        // waiting on the bus.
        if (program.isEmpty())
            return QStringLiteral(
                "gnome-keyring-daemon is not installed (scripts/install-deps.sh installs it)");
        // The runtime directory is made owner-only, the permissions an XDG runtime directory is
        // expected to have.
        QDir(home).mkpath(QStringLiteral("run"));
        QFile::setPermissions(QDir(home).filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The private bus and every XDG directory point inside home, so the daemon keeps its
        // keyrings and sockets there and leaves the user's own alone.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QDir(home).filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), QDir(home).filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"),
                   QDir(home).filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), QDir(home).filePath(QStringLiteral("cache")));
        // Both display variables are removed so that the daemon runs as if no graphical session
        // were present.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_process.setProcessEnvironment(env);
        m_process.setChildProcessModifier(endWithParent);
        m_process.start(program, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                  QStringLiteral("--components=secrets")});
        if (!m_process.waitForStarted(5000))
            return QStringLiteral("gnome-keyring-daemon did not start: ") + m_process.errorString();
        // Closing the write channel sends end of file right after the password.
        m_process.write(kLoginPassword);
        m_process.closeWriteChannel();
        return QString();
    }

    // The same stop order as the bus: SIGTERM, a kill after 5 s, then a final wait.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    // startKeyring checks this so that the daemon is started once and shared by the later keyring
    // tests.
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    // What the daemon has complained about; it warns, for one, that it cannot show the
    // unlock prompt on a bus without a prompter.
    QString errorOutput() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

private:
    QProcess m_process;
};

}  // namespace

// Lets a Secret travel inside a QVariant as a D-Bus message argument.
Q_DECLARE_METATYPE(Secret)

// Records every notification it is sent.
class NotificationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One Notify call as received; the replaces-id and actions arguments are not kept.
    struct Call {
        QString appName;
        QString icon;
        QString summary;
        QString body;
        QVariantMap hints;
        int timeout;
    };
    QList<Call> calls;
    // What GetCapabilities answers; adding "body-markup" makes the notifier escape its body text,
    // as notificationNamesAuctionAndOutcome checks.
    QStringList capabilities{QStringLiteral("body")};
    // When set, every Notify call is answered with a D-Bus error and nothing is recorded.
    bool refuse = false;

public slots:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString &appName, uint, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &, const QVariantMap &hints,
                int expireTimeout)
    {
        if (refuse) {
            // sendErrorReply from QDBusContext replaces the normal reply, so the 0 returned here
            // is never sent.
            sendErrorReply(QDBusError::Failed, QStringLiteral("the stand-in shows nothing"));
            return 0;
        }
        calls.append({appName, appIcon, summary, body, hints, expireTimeout});
        // Ids are 100 plus the number of calls so far: the first notification gets 101 and the
        // second 102.
        return 100 + uint(calls.size());
    }
};

// Hands out the write end of a fresh pipe for every lock and keeps the read end, which
// reports end of file once every copy of the write end has been closed.
class LoginManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    // One Inhibit request: its four arguments, the read end of its pipe, and how many locks were
    // still open when it arrived.
    struct Lock {
        QString what;
        QString who;
        QString why;
        QString mode;
        int readEnd;
        int openWhenAsked;  // locks still held when this one was asked for
    };
    QList<Lock> locks;
    bool refuse = false;

    // Only the read ends stay here; they are closed when the object goes away so no descriptors
    // leak into later test functions.
    ~LoginManager() override
    {
        for (const Lock &lock : locks)
            ::close(lock.readEnd);
    }

    // poll with a zero timeout returns 0 while nothing is pending; once every copy of the write
    // end is closed it reports end of file, so 0 means the holder still keeps its descriptor.
    bool isOpen(int index) const
    {
        pollfd probe{locks.at(index).readEnd, POLLIN, 0};
        return ::poll(&probe, 1, 0) == 0;
    }

    // Reasons of the locks still open, in request order; used for openWhenAsked and to check what
    // the inhibitor holds at the end.
    QStringList openReasons() const
    {
        QStringList reasons;
        for (int i = 0; i < locks.size(); ++i) {
            if (isOpen(i))
                reasons.append(locks.at(i).why);
        }
        return reasons;
    }

public slots:
    // Like logind's Inhibit, the caller keeps the lock for as long as it keeps the returned
    // descriptor open.
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why,
                                    const QString &mode)
    {
        if (refuse) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Permission denied"));
            return QDBusUnixFileDescriptor();
        }
        int ends[2];
        // O_CLOEXEC keeps both pipe ends out of daemons started later, whose inherited copies
        // would otherwise keep a lock open.
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("no pipe"));
            return QDBusUnixFileDescriptor();
        }
        // openReasons is counted before the new lock is appended, so it counts only the earlier
        // locks.
        locks.append({what, who, why, mode, ends[0], int(openReasons().size())});
        QDBusUnixFileDescriptor handed;
        // The QDBusUnixFileDescriptor takes ownership of the write end, so after the reply only
        // the inhibitor's received copy keeps the pipe open.
        handed.giveFileDescriptor(ends[1]);  // closed with the reply
        return handed;
    }
};

// Every desktop test runs against one private bus started in initTestCase; services and clients
// use fresh connections that cleanup drops again.
class TestDesktop : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    PrivateBus m_bus;
    KeyringDaemon m_keyring;
    // Every connection opened through connection(), so that cleanup can disconnect them all.
    QStringList m_connections;
    QList<QPair<QString, QString>> m_services;  // connection, service name
    int m_serial = 0;

    QDBusConnection connection()
    {
        // Each name is new because connectToBus, given a name already in use, hands back that
        // existing connection instead of opening another.
        const QString name = QStringLiteral("corvane-test-%1").arg(++m_serial);
        m_connections.append(name);
        return QDBusConnection::connectToBus(m_bus.address(), name);
    }

    // Puts a stand-in on the bus under its well-known name, on a connection of its own.
    bool serve(QObject *standIn, const QString &path, const QString &service)
    {
        // Returns false if the path or the name cannot be registered, for instance when an earlier
        // test still owns the name.
        QDBusConnection bus = connection();
        m_services.append({bus.name(), service});
        return bus.registerObject(path, standIn, QDBusConnection::ExportAllSlots)
               && bus.registerService(service);
    }

    static QDBusConnection noBus()
    {
        // A name that was never connected gives a disconnected QDBusConnection, used for the "no
        // bus" rows.
        return QDBusConnection(QStringLiteral("corvane-test-no-bus"));
    }

    // Starts the daemon once per run and waits up to 10 s for it to own org.freedesktop.secrets;
    // returns an empty string or the reason, with the daemon's error output attached.
    QString startKeyring()
    {
        if (m_keyring.isRunning())
            return QString();
        const QString error =
            m_keyring.start(m_bus.address(), m_dir.filePath(QStringLiteral("home")));
        if (!error.isEmpty())
            return error;
        QDBusConnection bus = connection();
        if (!QTest::qWaitFor(
                [&] {
                    return bus.interface()
                        ->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))
                        .value();
                },
                10000))
            return QStringLiteral("the keyring daemon did not come onto the bus: ")
                   + m_keyring.errorOutput();
        return QString();
    }

    // Asks the Secret Service which collection the "default" alias names; gives an empty string if
    // the call fails.
    QString defaultCollection()
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
            QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
        call << QStringLiteral("default");
        const QDBusReply<QDBusObjectPath> reply = connection().call(call);
        return reply.isValid() ? reply.value().path() : QString();
    }

    // Unlocks the collection the way the login screen does, through the daemon's own
    // interface, with the password it was started with (in the plain transfer form).
    QString unlockWithLoginPassword(const QString &collection)
    {
        // A session is opened first because a Secret must name one; with the "plain" algorithm the
        // input is an empty string, and the session path is the second output argument.
        QDBusConnection bus = connection();
        QDBusMessage open =
            QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                           "org.freedesktop.Secret.Service", "OpenSession");
        open << QStringLiteral("plain") << QVariant::fromValue(QDBusVariant(QString()));
        const QDBusMessage opened = bus.call(open);
        if (opened.type() != QDBusMessage::ReplyMessage)
            return opened.errorMessage();
        const Secret secret{opened.arguments().value(1).value<QDBusObjectPath>(), QByteArray(),
                            QByteArray(kLoginPassword), QStringLiteral("text/plain")};
        // A gnome-keyring interface that unlocks a collection with a given password rather than
        // through a prompt, which this bus has no means to show.
        QDBusMessage unlock = QDBusMessage::createMethodCall(
            "org.freedesktop.secrets", "/org/freedesktop/secrets",
            "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
            "UnlockWithMasterPassword");
        unlock << QVariant::fromValue(QDBusObjectPath(collection)) << QVariant::fromValue(secret);
        const QDBusMessage unlocked = bus.call(unlock);
        return unlocked.type() == QDBusMessage::ReplyMessage ? QString() : unlocked.errorMessage();
    }

    // Runs the requests and gives their outcomes, one line each, in the order they came.
    static QStringList outcomes(PasswordKeyring &keyring, const std::function<void()> &requests,
                                int count)
    {
        QStringList lines;
        // context owns the connections, so they end when this function returns and the lambdas
        // never touch lines after it is gone.
        QObject context;
        QObject::connect(&keyring, &PasswordKeyring::stored, &context, [&] { lines << "stored"; });
        QObject::connect(&keyring, &PasswordKeyring::removed, &context,
                         [&] { lines << "removed"; });
        QObject::connect(&keyring, &PasswordKeyring::loaded, &context,
                         [&](const QString &password) { lines << "loaded " + password; });
        QObject::connect(
            &keyring, &PasswordKeyring::failed, &context,
            [&](PasswordKeyring::Operation operation, PasswordKeyring::Problem problem,
                const QString &message) {
                // A failure reads like "Store failed: Unavailable", built from the enum key names
                // by QMetaEnum, with an extra line when its message is empty so that case shows in
                // the comparison.
                lines << QStringLiteral("%1 failed: %2")
                             .arg(QLatin1String(
                                      QMetaEnum::fromType<PasswordKeyring::Operation>().valueToKey(
                                          operation)),
                                  QLatin1String(
                                      QMetaEnum::fromType<PasswordKeyring::Problem>().valueToKey(
                                          problem)));
                if (message.isEmpty())
                    lines << "without a message";
            });
        // All requests are issued before the wait, so they are queued together; the wait ends at
        // count lines or after 15 s, and "no further outcome" then makes a missing signal visible
        // in the comparison.
        requests();
        if (!QTest::qWaitFor([&] { return lines.size() >= count; }, 15000))
            lines << "no further outcome";
        return lines;
    }

private slots:
    // The bus must run and Secret must be registered before any test function; nothing later
    // starts the bus again.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qDBusRegisterMetaType<Secret>();
        const QString error = m_bus.start(m_dir.path());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The keyring library finds its bus through the environment; both names point at the
        // private bus so that nothing here can reach the machine's own.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toLatin1());
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus.address().toLatin1());
    }

    void cleanupTestCase()
    {
        // The keyring daemon stops before the bus it is connected to.
        m_keyring.stop();
        m_bus.stop();
    }

    void cleanup()
    {
        // Names are given up before the next test looks for them.
        for (const auto &service : std::as_const(m_services))
            QDBusConnection(service.first).unregisterService(service.second);
        m_services.clear();
        // Dropping every connection opened during the test also ends the objects registered on it.
        for (const QString &name : std::as_const(m_connections))
            QDBusConnection::disconnectFromBus(name);
        m_connections.clear();
    }

    // Each row gives the capabilities the service reports and the body it should then receive,
    // escaped only when the service accepts markup.
    void notificationNamesAuctionAndOutcome_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("body");
        QTest::newRow("plain text service") << QStringList{"body"} << "Brass lamp & <shade>";
        QTest::newRow("markup service")
            << QStringList{"body", "body-markup"} << "Brass lamp &amp; &lt;shade&gt;";
    }
    void notificationNamesAuctionAndOutcome()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, body);
        NotificationService service;
        service.capabilities = capabilities;
        QVERIFY(serve(&service, "/org/freedesktop/Notifications", "org.freedesktop.Notifications"));

        // The notifier gets a client connection of its own, apart from the service's connection.
        DesktopNotifier notifier(connection());
        QSignalSpy sent(&notifier, &DesktopNotifier::sent);
        QSignalSpy unavailable(&notifier, &DesktopNotifier::unavailable);
        // Both go out before the service has said what it can do; neither may be lost.
        notifier.notify("Auction 123456789: bid agent started", "Brass lamp & <shade>");
        notifier.notify("Auction 987654321: bid agent did not start", "Oak desk");
        QCOMPARE(service.calls.size(), 0);  // nothing waits for the bus

        QTRY_COMPARE(sent.size(), 2);
        // These are the ids the service returned, so the sent signals arrive in call order and
        // carry the service's answers.
        QCOMPARE(sent.at(0).at(0).toUInt(), 101u);
        QCOMPARE(sent.at(1).at(0).toUInt(), 102u);
        QCOMPARE(service.calls.size(), 2);
        const NotificationService::Call first = service.calls.at(0);
        // A fixed application name, icon and desktop-entry hint, and -1 as the timeout, which asks
        // the server for its default expiry.
        QCOMPARE(first.appName, "Corvane");
        QCOMPARE(first.icon, "corvane");
        QVERIFY2(first.summary.contains("123456789") && first.summary.contains("bid agent started"),
                 qPrintable(first.summary));
        QCOMPARE(first.body, body);
        QCOMPARE(first.hints.value("desktop-entry").toString(), "corvane");
        QCOMPARE(first.timeout, -1);
        QVERIFY(service.calls.at(1).summary.contains("987654321"));
        QCOMPARE(service.calls.at(1).body, "Oak desk");
        QCOMPARE(unavailable.size(), 0);
        QCOMPARE(notifier.statusText(), QString());
    }

    void notificationsUnavailableAreToldOnce_data()
    {
        // Each row gives how the service fails and a text the unavailable message must contain;
        // the "no bus" row's detail is empty, and every message contains an empty string.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("detail");
        QTest::newRow("no notification service") << "absent"
                                                 << "org.freedesktop.Notifications";
        QTest::newRow("service answers with an error") << "refuses"
                                                       << "the stand-in shows nothing";
        QTest::newRow("no bus") << "no bus"
                                << "";
    }
    void notificationsUnavailableAreToldOnce()
    {
        QFETCH(QString, setup);
        QFETCH(QString, detail);
        NotificationService service;
        // refuse is set for every row but matters only where the service is registered; in the
        // "absent" row no connection owns the name.
        service.refuse = true;
        if (setup == "refuses")
            QVERIFY(
                serve(&service, "/org/freedesktop/Notifications", "org.freedesktop.Notifications"));

        const QDBusConnection bus = setup == "no bus" ? noBus() : connection();
        DesktopNotifier notifier(bus);
        QSignalSpy unavailable(&notifier, &DesktopNotifier::unavailable);
        QSignalSpy sent(&notifier, &DesktopNotifier::sent);
        notifier.notify("Auction 123: bid agent started", "Lamp");
        QCOMPARE(unavailable.size(), 0);  // told through the event loop, never from the call
        QTRY_COMPARE(unavailable.size(), 1);
        const QString message = unavailable.at(0).at(0).toString();
        QVERIFY2(message.contains("unavailable") && message.contains(detail), qPrintable(message));
        QCOMPARE(notifier.statusText(), message);

        // Notifications after the failure neither repeat the unavailable signal nor get sent.
        notifier.notify("Auction 456: bid agent started", "Desk");
        notifier.notify("Corvane", "again");
        // A notifier asked after these on the same bus is answered after them: once it has
        // heard, so has the first.
        DesktopNotifier later(bus);
        QSignalSpy laterUnavailable(&later, &DesktopNotifier::unavailable);
        later.notify("Corvane", "later");
        QTRY_COMPARE(laterUnavailable.size(), 1);
        QCOMPARE(unavailable.size(), 1);
        QCOMPARE(sent.size(), 0);
        QCOMPARE(notifier.statusText(), message);
    }

    // A new reason takes a new lock before the old one is closed, and release closes the last one.
    void inhibitorHoldsChangesAndReleases()
    {
        LoginManager login;
        QVERIFY(serve(&login, "/org/freedesktop/login1", "org.freedesktop.login1"));
        SleepInhibitor inhibitor(connection());
        QSignalSpy held(&inhibitor, &SleepInhibitor::heldChanged);

        inhibitor.hold("Bid on auction 123456789");
        QVERIFY(!inhibitor.isHeld());  // the answer comes through the event loop
        QTRY_VERIFY(inhibitor.isHeld());
        QCOMPARE(login.locks.size(), 1);
        QCOMPARE(login.locks.at(0).what, "sleep");
        QCOMPARE(login.locks.at(0).who, "Corvane");
        QCOMPARE(login.locks.at(0).why, "Bid on auction 123456789");
        QCOMPARE(login.locks.at(0).mode, "block");
        // The lock stays open while the inhibitor keeps the write end it was handed.
        QVERIFY(login.isOpen(0));
        QCOMPARE(inhibitor.heldReason(), "Bid on auction 123456789");

        inhibitor.hold("Bid on auction 987654321");
        QTRY_COMPARE(inhibitor.heldReason(), "Bid on auction 987654321");
        QCOMPARE(login.locks.size(), 2);
        QCOMPARE(login.locks.at(1).openWhenAsked, 1);  // the old lock was kept until then
        QTRY_VERIFY(!login.isOpen(0));
        QVERIFY(login.isOpen(1));
        QCOMPARE(held.size(), 1);  // a new reason is no change of the held state

        // isHeld drops at once on the inhibitor's side, while closing of the pipe is waited for.
        inhibitor.release();
        QVERIFY(!inhibitor.isHeld());
        QTRY_VERIFY(!login.isOpen(1));
        QCOMPARE(held.size(), 2);
        QCOMPARE(held.at(0).at(0).toBool(), true);
        QCOMPARE(held.at(1).at(0).toBool(), false);
    }

    // Each step is a reason to hold, "release", or "settle" (wait until a lock is held).
    void inhibitorAnswersOvertakenByLaterCalls_data()
    {
        // requests is how many Inhibit calls reach the manager; openAtEnd lists the reasons whose
        // locks stay open once every answer has come.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QStringList>("openAtEnd");
        // B is asked for before A is answered: both requests go out, and A's late lock must be
        // closed, leaving only B's open.
        QTest::newRow("reason changed before the answer")
            << QStringList{"A", "B"} << 2 << QStringList{"B"};
        // A release before A's answer leaves nothing held: the one lock that arrives is closed.
        QTest::newRow("released before the answer")
            << QStringList{"A", "release"} << 1 << QStringList{};
        QTest::newRow("released and held again")
            << QStringList{"A", "release", "B"} << 2 << QStringList{"B"};
        // After A is held, B is asked for and then A again; no third request goes out, A's first
        // lock stays open, and B's late lock is closed.
        QTest::newRow("changed and changed back")
            << QStringList{"A", "settle", "B", "A"} << 2 << QStringList{"A"};
    }
    void inhibitorAnswersOvertakenByLaterCalls()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, requests);
        QFETCH(QStringList, openAtEnd);
        LoginManager login;
        QVERIFY(serve(&login, "/org/freedesktop/login1", "org.freedesktop.login1"));
        SleepInhibitor inhibitor(connection());
        for (const QString &step : std::as_const(steps)) {
            if (step == "release")
                inhibitor.release();
            else if (step == "settle")
                QTRY_VERIFY(inhibitor.isHeld());
            else
                inhibitor.hold(step);
        }
        // Each condition is retried because late answers may still arrive; the final size check
        // shows that no extra request came after them.
        QTRY_COMPARE(login.locks.size(), requests);
        QTRY_COMPARE(login.openReasons(), openAtEnd);
        QTRY_COMPARE(inhibitor.isHeld(), !openAtEnd.isEmpty());
        QCOMPARE(inhibitor.heldReason(), openAtEnd.value(0));
        QCOMPARE(login.locks.size(), requests);
    }

    // Destroying the inhibitor alone, with no release call, must close its descriptor.
    void inhibitorReleasesWhenDestroyed()
    {
        LoginManager login;
        QVERIFY(serve(&login, "/org/freedesktop/login1", "org.freedesktop.login1"));
        auto *inhibitor = new SleepInhibitor(connection());
        inhibitor->hold("Bid on auction 123");
        QTRY_VERIFY(inhibitor->isHeld());
        delete inhibitor;
        QTRY_VERIFY(!login.isOpen(0));
    }

    void inhibitorUnavailableIsToldOnce_data()
    {
        // The same rows as for the notifier: how the login manager fails and a text the
        // unavailable message must contain.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("detail");
        QTest::newRow("no login manager") << "absent"
                                          << "org.freedesktop.login1";
        QTest::newRow("access refused") << "refuses"
                                        << "Permission denied";
        QTest::newRow("no bus") << "no bus"
                                << "";
    }
    void inhibitorUnavailableIsToldOnce()
    {
        QFETCH(QString, setup);
        QFETCH(QString, detail);
        LoginManager login;
        login.refuse = true;
        if (setup == "refuses")
            QVERIFY(serve(&login, "/org/freedesktop/login1", "org.freedesktop.login1"));

        const QDBusConnection bus = setup == "no bus" ? noBus() : connection();
        SleepInhibitor inhibitor(bus);
        QSignalSpy unavailable(&inhibitor, &SleepInhibitor::unavailable);
        QSignalSpy held(&inhibitor, &SleepInhibitor::heldChanged);
        inhibitor.hold("Bid on auction 123");
        QCOMPARE(unavailable.size(), 0);
        QTRY_COMPARE(unavailable.size(), 1);
        const QString message = unavailable.at(0).at(0).toString();
        QVERIFY2(message.contains("awake") && message.contains(detail), qPrintable(message));

        // Holds and a release after the failure are not reported again and never set isHeld.
        inhibitor.hold("Bid on auction 456");
        inhibitor.release();
        inhibitor.hold("Bid on auction 789");
        // An inhibitor asking after these on the same bus is answered after them.
        SleepInhibitor later(bus);
        QSignalSpy laterUnavailable(&later, &SleepInhibitor::unavailable);
        later.hold("Bid on auction 000");
        QTRY_COMPARE(laterUnavailable.size(), 1);
        QCOMPARE(unavailable.size(), 1);
        QVERIFY(!inhibitor.isHeld());
        QCOMPARE(held.size(), 0);
    }

    // The keyring library keeps its bus connection and its view of the Secret Service for the
    // whole process, so the keyring tests run in this order: absent first, then the daemon.
    void keyringAbsent()
    {
        // Runs before any daemon owns org.freedesktop.secrets; each of the three requests fails as
        // Unavailable, in the order they were made.
        QVERIFY(!m_keyring.isRunning());
        PasswordKeyring keyring(connection());
        const QStringList lines = outcomes(
            keyring,
            [&] {
                keyring.store("secret");
                keyring.load();
                keyring.remove();
            },
            3);
        QCOMPARE(lines, QStringList({"Store failed: Unavailable", "Load failed: Unavailable",
                                     "Remove failed: Unavailable"}));

        QString message;
        // The connection ends when keyring is destroyed at the end of this function, so the
        // lambda's reference to message never outlives it.
        connect(&keyring, &PasswordKeyring::failed, this,
                [&](PasswordKeyring::Operation, PasswordKeyring::Problem, const QString &text) {
                    message = text;
                });
        keyring.load();
        QCOMPARE(message, QString());  // told through the event loop, never from the call
        QTRY_VERIFY(!message.isEmpty());
        QVERIFY2(message.contains("keyring") && message.contains("org.freedesktop.secrets"),
                 qPrintable(message));
    }

    void keyringKeepsThePassword()
    {
        // The first keyring test to run starts the daemon; keyringLocked then reuses it and sees
        // the same stored items.
        const QString error = startKeyring();
        QVERIFY2(error.isEmpty(), qPrintable(error));

        PasswordKeyring keyring(connection());
        // Non-ASCII letters and markup characters show that the password comes back unchanged.
        const QString password = QString::fromUtf8("pä ss&wörd <1>");
        // Queued all at once: the outcomes come back one by one, in order.
        QCOMPARE(outcomes(
                     keyring,
                     [&] {
                         keyring.load();
                         keyring.store(password);
                         keyring.load();
                     },
                     3),
                 QStringList({"Load failed: NotStored", "stored", "loaded " + password}));

        // Kept in the keyring, not in the object: another one reads it, and a second store
        // replaces it rather than adding a second entry.
        PasswordKeyring other(connection());
        QCOMPARE(outcomes(
                     other,
                     [&] {
                         other.load();
                         other.store("second");
                     },
                     2),
                 QStringList({"loaded " + password, "stored"}));
        // A remove with nothing stored still reports removed, not a failure.
        QCOMPARE(outcomes(
                     keyring,
                     [&] {
                         keyring.load();
                         keyring.remove();
                         keyring.load();
                         keyring.remove();
                     },
                     4),
                 QStringList({"loaded second", "removed", "Load failed: NotStored", "removed"}));
    }

    // Stores a password, locks the default collection through the Secret Service, then checks that
    // each operation fails as Locked and leaves the stored item unchanged.
    void keyringLocked()
    {
        const QString error = startKeyring();
        QVERIFY2(error.isEmpty(), qPrintable(error));

        PasswordKeyring keyring(connection());
        QCOMPARE(outcomes(
                     keyring, [&] { keyring.store("kept"); }, 1),
                 QStringList({"stored"}));

        // The stored item sits in the default collection, so locking that collection puts the
        // password out of reach.
        const QString collection = defaultCollection();
        QVERIFY(!collection.isEmpty());
        QDBusMessage lock =
            QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                           "org.freedesktop.Secret.Service", "Lock");
        // Lock takes a list of object paths; wrapped in a QVariant, the list is sent as an array
        // of paths.
        lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(collection)});
        const QDBusMessage locked = connection().call(lock);
        QVERIFY2(locked.type() == QDBusMessage::ReplyMessage, qPrintable(locked.errorMessage()));

        // The daemon cannot show its unlock prompt here (no prompter on this bus), which is
        // what a user dismissing it looks like.
        QString message;
        connect(&keyring, &PasswordKeyring::failed, this,
                [&](PasswordKeyring::Operation, PasswordKeyring::Problem, const QString &text) {
                    message = text;
                });
        QCOMPARE(
            outcomes(
                keyring,
                [&] {
                    keyring.store("replaced");
                    keyring.load();
                    keyring.remove();
                },
                3),
            QStringList({"Store failed: Locked", "Load failed: Locked", "Remove failed: Locked"}));
        QVERIFY2(message.contains("locked"), qPrintable(message));

        // Neither the store nor the removal touched the locked keyring: unlocked again, it
        // still holds the first password.
        const QString unlockError = unlockWithLoginPassword(collection);
        QVERIFY2(unlockError.isEmpty(), qPrintable(unlockError));
        QCOMPARE(outcomes(
                     keyring, [&] { keyring.load(); }, 1),
                 QStringList({"loaded kept"}));
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, whose event loop delivers the D-Bus replies that
// QTRY and qWaitFor wait for.
QTEST_GUILESS_MAIN(TestDesktop)
#include "tst_desktop.moc"
