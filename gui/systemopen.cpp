#include "systemopen.h"

#include "messages.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

bool DesktopUrlOpener::Open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

DesktopUrlOpener &DesktopUrlOpener::instance()
{
    static DesktopUrlOpener opener;
    return opener;
}

QString ShownAddress(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : QString::fromLatin1(url.toEncoded());
}

QMessageBox *OpenAddress(UrlOpener &opener, const QUrl &url, QWidget *window)
{
    if (opener.Open(url))
        return nullptr;
    const QString address = ShownAddress(url);
    auto *box = new QMessageBox(
        QMessageBox::Information, BoxTitle(),
        QStringLiteral("The desktop could not open this address; no program for it may be "
                       "installed. Copy it into a web browser:\n\n%1")
            .arg(address),
        QMessageBox::Close, window);
    QPushButton *copy = box->addButton(kCopyAddress, QMessageBox::ActionRole);
    QObject::connect(copy, &QPushButton::clicked, box,
                     [address] { QGuiApplication::clipboard()->setText(address); });
    box->setDefaultButton(copy);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // A word about an address must not hold up the window it stands over.
    box->setWindowModality(Qt::NonModal);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}
