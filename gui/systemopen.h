#pragma once
// Opening addresses and files with the user's own programs (web browser, help viewer).
#include <QString>
#include <QUrl>
#include <functional>

class QMessageBox;
class QWidget;

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Hands the address to the desktop and returns at once. failed runs when the desktop could
    // not open it (no program for it, or one that ended with an error), perhaps later, from
    // the event loop.
    virtual void Open(const QUrl &url, std::function<void()> failed) = 0;
};

// The desktop's opener program ("xdg-open" unless another is named), started for each address
// and watched: a desktop without a browser is told only by the opener's exit code and on its
// stderr, which the user does not see. Without the program, Qt's own choice of browser.
class DesktopUrlOpener final : public UrlOpener {
public:
    explicit DesktopUrlOpener(const QString &program = QStringLiteral("xdg-open"));
    void Open(const QUrl &url, std::function<void()> failed) override;
    static DesktopUrlOpener &instance();

    // An opener still running after this long has brought a browser up (some openers run as
    // long as the browser they started); its end says nothing about the address any more.
    static constexpr int kWatchMs = 30000;

private:
    QString m_program;
};

// The caption of the button that puts the address on the clipboard.
inline const QString kCopyAddress = QStringLiteral("Copy address");

// Opens the address with the opener. Where the desktop cannot, a box in front of window shows
// the address with a "Copy address" button (ShowAddressBox), at once or when the opener has
// failed; the caller goes on at once either way.
void OpenAddress(UrlOpener &opener, const QUrl &url, QWidget *window);
// That box: not modal, deleting itself when closed.
QMessageBox *ShowAddressBox(const QUrl &url, QWidget *window);
// The address as the user would type it: a local file as its path.
QString ShownAddress(const QUrl &url);
