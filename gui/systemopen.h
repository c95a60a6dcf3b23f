#pragma once
// Opening addresses and files with the user's own programs (web browser, help viewer).
#include <QUrl>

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
