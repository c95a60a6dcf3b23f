#pragma once
// What the window tests share: a recorder in place of the message boxes, an opener in place
// of the desktop, an environment made of those and a clock the test sets, and the hidden
// utility form that every window reaches through its global.
#include "environment.h"
#include "messages.h"
#include "systemopen.h"
#include "testsupport.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace testsupport {

// Takes every message instead of showing it; Input and AskLater answer as the test says.
class MessageRecorder : public Messages {
public:
    QStringList messages;             // Message
    QStringList errors;               // Error
    QStringList notices;              // Notice
    QStringList questions;            // AskLater
    QStringList prompts;              // Input, as "title|prompt|preset"
    QStringList all;                  // everything told, in order
    QString answer;                   // what Input returns; the preset (Cancel) while it is null
    bool yes = true;                  // what AskLater answers
    std::function<void()> whileOpen;  // runs inside every message, as a modal loop would

    void Message(const QString &text) override;
    void Error(const QString &text) override;
    QString Input(const QString &title, const QString &prompt, const QString &preset) override;
    QWidget *Notice(const QString &text) override;
    // Recorded with the questions; answered from the event loop.
    void AskLater(const QString &text, std::function<void(bool yes)> then) override;
    void clear();
};

// Records what the desktop is asked to open; it can be told to refuse, as a desktop without
// the program does, at once.
class RecordingOpener : public UrlOpener {
public:
    QList<QUrl> opened;
    bool succeeds = true;
    void Open(const QUrl &url, std::function<void()> failed) override
    {
        opened.append(url);
        if (!succeeds)
            failed();
    }
};

// Keeps the notifications instead of showing them.
class RecordingNotifications : public Notifications {
public:
    QStringList shown;  // "summary|body"
    void Notify(const QString &summary, const QString &body) override
    {
        shown.append(summary + QLatin1Char('|') + body);
    }
};

// Records what it is asked to hold awake.
class RecordingWakefulness : public Wakefulness {
public:
    QString held;         // the reason held now; empty when released
    QStringList reasons;  // every reason asked for, in order
    void Hold(const QString &reason) override
    {
        if (held != reason)
            reasons.append(reason);
        held = reason;
    }
    void Release() override { held.clear(); }
};

// A keyring in memory; it can be told to fail, as a locked or absent one does.
class MemoryPasswordStore : public PasswordStore {
public:
    QString password;
    bool stored = false;
    QString failure;  // empty: every request works
    QStringList requests;
    void Store(const QString &p, std::function<void(const QString &)> done) override;
    void Load(std::function<void(const QString &, const QString &)> done) override;
    void Remove(std::function<void(const QString &)> done) override;
};

// One of each, and the environment made of them; the agent is found as the programs find it
// unless the test names one.
struct TestEnvironment {
    ManualClock clock;
    MessageRecorder messages;
    RecordingOpener opener;
    RecordingNotifications notifications;
    RecordingWakefulness wakefulness;
    MemoryPasswordStore passwords;
    jobfiles::AgentStarter agents;

    explicit TestEnvironment(double now = 0, const QString &agentProgram = QString())
        : clock(now), agents(agentProgram)
    {
    }
    Environment environment();
    // The same with the real clock, for tests that run against the real programs.
    Environment withSystemClock();
};

// The hidden utility form of a program, for as long as the test needs it.
class UtilityForm {
public:
    UtilityForm();
    ~UtilityForm();
    UtilityForm(const UtilityForm &) = delete;
    UtilityForm &operator=(const UtilityForm &) = delete;
};

// An agent program in the working directory (the first place the programs look), made of a
// shell script.
void WriteAgentScript(const QByteArray &script);

}  // namespace testsupport
