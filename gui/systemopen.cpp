#include "systemopen.h"

#include "messages.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include <memory>

DesktopUrlOpener::DesktopUrlOpener(const QString &program) : m_program(program) {}

void DesktopUrlOpener::Open(const QUrl &url, std::function<void()> failed)
{
    const QString program = QStandardPaths::findExecutable(m_program);
    if (program.isEmpty()) {
        if (!QDesktopServices::openUrl(url))
            failed();
        return;
    }
    // Parented to the application: an opener that runs as long as its browser is ended with
    // the program, not left unwatched.
    auto *opener = new QProcess(QCoreApplication::instance());
    opener->setProgram(program);
    opener->setArguments({ShownAddress(url)});
    // The opener's words go where ours go; no pipe of ours outlives it in the browser.
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setStandardInputFile(QProcess::nullDevice());
    auto running = std::make_shared<QElapsedTimer>();
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, failed](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;  // the end is told by finished
                         failed();
                         opener->deleteLater();
                     });
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, failed, running](int code, QProcess::ExitStatus status) {
                         if ((status != QProcess::NormalExit || code != 0)
                             && running->elapsed() < kWatchMs)
                             failed();
                         opener->deleteLater();
                     });
    running->start();
    opener->start();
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

void OpenAddress(UrlOpener &opener, const QUrl &url, QWidget *window)
{
    const QPointer<QWidget> owner(window);
    opener.Open(url, [url, owner, owned = window != nullptr] {
        // A window closed meanwhile takes its word about the address with it.
        if (owned && !owner)
            return;
        ShowAddressBox(url, owner);
    });
}

QMessageBox *ShowAddressBox(const QUrl &url, QWidget *window)
{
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
