#include "systemopen.h"

#include <QDesktopServices>

bool DesktopUrlOpener::Open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

DesktopUrlOpener &DesktopUrlOpener::instance()
{
    static DesktopUrlOpener opener;
    return opener;
}
