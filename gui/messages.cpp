#include "messages.h"

#include "errors.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

// Boxes carry the product's name, never a window caption with a suffix of the platform's.
QString BoxTitle()
{
    return QStringLiteral("Corvane");
}

namespace {

// A box stands over the window the user works in; over a window that has just been hidden (the
// tips window, closed) the desktop may never show it, so then it stands on its own.
QWidget *boxParent()
{
    QWidget *active = QApplication::activeWindow();
    return active && active->isVisible() ? active : nullptr;
}

}  // namespace

void BoxMessages::Message(const QString &text)
{
    QMessageBox::information(boxParent(), BoxTitle(), text);
}

void BoxMessages::Error(const QString &text)
{
    QMessageBox::critical(boxParent(), BoxTitle(), text);
}

bool BoxMessages::Ask(const QString &text)
{
    return QMessageBox::question(boxParent(), BoxTitle(), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
           == QMessageBox::Yes;
}

QString BoxMessages::Input(const QString &title, const QString &prompt, const QString &preset)
{
    QInputDialog dialog(boxParent());
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(preset);
    // Wide enough for its caption in the title bar.
    dialog.resize(qMax(dialog.sizeHint().width(), 360), dialog.sizeHint().height());
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : preset;
}

QWidget *BoxMessages::Notice(const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Information, BoxTitle(), text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->show();
    return box;
}

BoxMessages &BoxMessages::instance()
{
    static BoxMessages boxes;
    return boxes;
}

QString ErrorText(const std::exception &error)
{
    if (const auto *e = dynamic_cast<const CorvaneError *>(&error))
        return e->message();
    return QString::fromLocal8Bit(error.what());
}

void Guarded(Messages &messages, const std::function<void()> &body)
{
    try {
        body();
    } catch (const std::exception &e) {
        messages.Error(ErrorText(e));
    }
}
