#pragma once
// What a window needs of the world outside it: the clock, the user (message boxes and
// desktop notifications), the desktop (opening addresses) and the bid agent. The real ones by
// default; tests put in their own.
#include "clock.h"
#include "jobfiles.h"
#include "messages.h"
#include "systemopen.h"

#include <functional>

// Notifications outside the program's windows, for the user who is not looking at them.
class Notifications {
public:
    virtual ~Notifications() = default;
    // The summary names the auction and the outcome; the body says more.
    virtual void Notify(const QString &summary, const QString &body) = 0;
};

// The desktop's notification service on the session bus; where none runs, nothing happens.
class DesktopNotifications final : public Notifications {
public:
    void Notify(const QString &summary, const QString &body) override;
    static DesktopNotifications &instance();
};

// Keeps the computer from sleeping while a snipe waits.
class Wakefulness {
public:
    virtual ~Wakefulness() = default;
    // Holds (or keeps holding) the computer awake, for the reason given (it names the auction).
    virtual void Hold(const QString &reason) = 0;
    virtual void Release() = 0;
    // Called once when the computer cannot be kept awake here, with why.
    std::function<void(const QString &why)> unavailable;
};

// Through the login manager on the system bus; where none runs, unavailable says so.
class LoginManagerWakefulness final : public Wakefulness {
public:
    void Hold(const QString &reason) override;
    void Release() override;
    static LoginManagerWakefulness &instance();

private:
    class SleepInhibitor *inhibitor();
    class SleepInhibitor *m_inhibitor = nullptr;
};

// Where the account password is kept when the user asks for the desktop keyring. Each answer
// comes later, from the event loop; an empty error means it worked.
class PasswordStore {
public:
    virtual ~PasswordStore() = default;
    virtual void Store(const QString &password, std::function<void(const QString &error)> done) = 0;
    virtual void Load(std::function<void(const QString &password, const QString &error)> done) = 0;
    virtual void Remove(std::function<void(const QString &error)> done) = 0;
};

// The desktop keyring, through QtKeychain.
class DesktopKeyring final : public PasswordStore {
public:
    void Store(const QString &password, std::function<void(const QString &error)> done) override;
    void Load(std::function<void(const QString &password, const QString &error)> done) override;
    void Remove(std::function<void(const QString &error)> done) override;
    static DesktopKeyring &instance();
};

struct Environment {
    const Clock *clock = &SystemClock::instance();
    Messages *messages = &BoxMessages::instance();
    UrlOpener *opener = &DesktopUrlOpener::instance();
    const jobfiles::AgentStarter *agents = &defaultAgents();
    Notifications *notifications = &DesktopNotifications::instance();
    Wakefulness *wakefulness = &LoginManagerWakefulness::instance();
    PasswordStore *passwords = &DesktopKeyring::instance();

    static const jobfiles::AgentStarter &defaultAgents()
    {
        static const jobfiles::AgentStarter starter;
        return starter;
    }
};
