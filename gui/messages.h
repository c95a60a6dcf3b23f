#pragma once
// What the windows tell the user and ask of them, behind one interface, so that tests answer
// without a person and nothing else reaches for a message box.
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

class QWidget;

class Messages {
public:
    virtual ~Messages() = default;
    // A modal message box with one OK button, titled with the application's title.
    virtual void Message(const QString &text) = 0;
    // The standard error box: the error's own text.
    virtual void Error(const QString &text) = 0;
    // A modal input box; OK returns the text as edited, Cancel returns the preset text.
    virtual QString Input(const QString &title, const QString &prompt, const QString &preset) = 0;
    // The message box without a modal loop: shown, and the caller goes on at once. For what
    // the programs report by themselves, so that nothing waits for a click. Returns the box
    // (it deletes itself when closed), or null when none is shown on screen.
    virtual QWidget *Notice(const QString &text) = 0;
    // A question with Yes and No without a modal loop: the caller goes on at once, and answer
    // runs later, true for Yes. The only question: a snipe may fall due while it stands.
    virtual void AskLater(const QString &text, std::function<void(bool yes)> answer) = 0;
};

// The real boxes, on screen.
class BoxMessages final : public Messages {
public:
    void Message(const QString &text) override;
    void Error(const QString &text) override;
    QString Input(const QString &title, const QString &prompt, const QString &preset) override;
    QWidget *Notice(const QString &text) override;
    void AskLater(const QString &text, std::function<void(bool yes)> answer) override;
    static BoxMessages &instance();

private:
    QWidget *showNotice(const QString &text);
    QStringList m_waitingNotices;  // shown one after the other, never one over another
    bool m_noticeOpen = false;
};

// The title of every box: the product's name.
QString BoxTitle();

// The text of an escaped error, as the error box shows it.
QString ErrorText(const std::exception &error);
// Runs a handler's body; an error that escapes it is shown in the standard error box
// instead of being lost, and the program goes on.
void Guarded(Messages &messages, const std::function<void()> &body);
