/*
 * Sends each of the four box functions to its hook in g_hooks when that hook is set, returning at
 * once, and otherwise opens a Qt dialog over the active window, titled with the application's
 * display name. ErrorText turns an exception into box text, and Guarded uses it with ShowError so
 * that an exception escaping a handler becomes an error box.
 */
#include "messages.h"

#include "errors.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace {
MessageHooks g_hooks;
}

void ShowMessage(const QString &text)
{
    if (g_hooks.message) {
        g_hooks.message(text);
        return;
    }
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationDisplayName(), text);
}

QWidget *ShowNotice(const QString &text)
{
    // With no notice hook, a notice falls back to the message hook. A test that sets only message
    // therefore still catches notices and never gets a real box.
    if (g_hooks.notice || g_hooks.message) {
        (g_hooks.notice ? g_hooks.notice : g_hooks.message)(text);
        return nullptr;
    }
    auto *box = new QMessageBox(QMessageBox::Information, QApplication::applicationDisplayName(),
                                text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    return box;
}

void ShowError(const QString &text)
{
    if (g_hooks.error) {
        g_hooks.error(text);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(), text);
}

QString InputBox(const QString &title, const QString &prompt, const QString &preset)
{
    if (g_hooks.input)
        return g_hooks.input(title, prompt, preset);
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), title, prompt,
                                               QLineEdit::Normal, preset, &ok);
    // ok is false when the dialog is rejected, so Cancel hands back the preset. The caller cannot
    // tell it from an OK with unchanged text.
    return ok ? text : preset;
}

QString ErrorText(const std::exception &error)
{
    // The program's own errors carry their message as a QString. Any other exception's what() is
    // read as local 8-bit text.
    if (const auto *e = dynamic_cast<const CorvaneError *>(&error))
        return e->message();
    return QString::fromLocal8Bit(error.what());
}

void Guarded(const std::function<void()> &body)
{
    try {
        body();
    } catch (const std::exception &e) {
        ShowError(ErrorText(e));
    }
}

void SetMessageHooksForTesting(const MessageHooks &hooks)
{
    g_hooks = hooks;
}
