#pragma once
// Opening addresses and files with the user's own programs (web browser, help viewer).
#include <QUrl>

class QMessageBox;
class QWidget;

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when the desktop could not open it (no browser, no viewer).
    virtual bool Open(const QUrl &url) = 0;
};

// The desktop's own choice of program.
class DesktopUrlOpener final : public UrlOpener {
public:
    bool Open(const QUrl &url) override;
    static DesktopUrlOpener &instance();
};

// The caption of the button that puts the address on the clipboard.
inline const QString kCopyAddress = QStringLiteral("Copy address");

// Opens the address with the opener. Where the desktop cannot, a box in front of window shows
// the address with a "Copy address" button, and the caller goes on at once: the box is not
// modal and deletes itself when closed. Returns that box, null when the address opened.
QMessageBox *OpenAddress(UrlOpener &opener, const QUrl &url, QWidget *window);
// The address as the user would type it: a local file as its path.
QString ShownAddress(const QUrl &url);
