/*
 * Test doubles and fixtures for the GUI code. MessageRecorder logs each message kind in its own
 * list and also in `all`, in call order. TestEnvironment hands out pointers to its own member
 * services, so the environment must not outlive it. MemoryPasswordStore and AskLater answer from
 * the event loop, so callers see nothing until events are processed.
 */
#include "guisupport.h"

#include "zazaza.h"

#include <QFile>
#include <QTimer>

namespace testsupport {

void MessageRecorder::Message(const QString &text)
{
    messages.append(text);
    all.append(text);
    if (whileOpen)
        whileOpen();
}

void MessageRecorder::Error(const QString &text)
{
    errors.append(text);
    all.append(text);
    if (whileOpen)
        whileOpen();
}

QString MessageRecorder::Input(const QString &title, const QString &prompt, const QString &preset)
{
    prompts.append(title + QLatin1Char('|') + prompt + QLatin1Char('|') + preset);
    // Only a null `answer` falls back to the preset; an empty but non-null answer returns an empty
    // string.
    return answer.isNull() ? preset : answer;
}

QWidget *MessageRecorder::Notice(const QString &text)
{
    notices.append(text);
    all.append(text);
    return nullptr;
}

void MessageRecorder::AskLater(const QString &text, std::function<void(bool yes)> then)
{
    questions.append(text);
    all.append(text);
    // `yes` is captured when the question is asked, so changing it afterwards does not alter this
    // reply.
    QTimer::singleShot(0, [then, reply = yes] { then(reply); });
}

void MessageRecorder::clear()
{
    messages.clear();
    errors.clear();
    notices.clear();
    questions.clear();
    prompts.clear();
    all.clear();
    // Resetting to a null string makes Input return the preset again.
    answer = QString();
    yes = true;
}

Environment TestEnvironment::environment()
{
    Environment env;
    env.clock = &clock;
    env.messages = &messages;
    env.opener = &opener;
    env.agents = &agents;
    env.notifications = &notifications;
    env.wakefulness = &wakefulness;
    env.passwords = &passwords;
    return env;
}

Environment TestEnvironment::withSystemClock()
{
    Environment env = environment();
    // Only the clock is replaced; every other service is still this fixture's own.
    env.clock = &SystemClock::instance();
    return env;
}

// Answers come later, from the event loop, as the real keyring's do.
void MemoryPasswordStore::Store(const QString &p, std::function<void(const QString &)> done)
{
    requests.append(QStringLiteral("store"));
    // `failure` is read when the timer fires, not when Store is called; a non-empty failure leaves
    // the password and `stored` untouched.
    QTimer::singleShot(0, [this, p, done] {
        if (failure.isEmpty()) {
            password = p;
            stored = true;
        }
        done(failure);
    });
}

void MemoryPasswordStore::Load(std::function<void(const QString &, const QString &)> done)
{
    requests.append(QStringLiteral("load"));
    // On failure the password given to `done` is empty.
    QTimer::singleShot(0,
                       [this, done] { done(failure.isEmpty() ? password : QString(), failure); });
}

void MemoryPasswordStore::Remove(std::function<void(const QString &)> done)
{
    requests.append(QStringLiteral("remove"));
    QTimer::singleShot(0, [this, done] {
        if (failure.isEmpty()) {
            password.clear();
            stored = false;
        }
        done(failure);
    });
}

UtilityForm::UtilityForm()
{
    frmZazAza = new TfrmZazAza;
}

UtilityForm::~UtilityForm()
{
    delete frmZazAza;
    frmZazAza = nullptr;
}

void WriteAgentScript(const QByteArray &script)
{
    writeFile(QStringLiteral("kestrin"), script);
    // Owner read, write and execute only, so the script can be run as an agent.
    QFile::setPermissions(QStringLiteral("kestrin"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace testsupport
