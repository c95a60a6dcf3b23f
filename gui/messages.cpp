#include "messages.h"

#include "errors.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace {

// Boxes carry the product's name, never a window caption with a suffix of the platform's.
QString boxTitle()
{
    return QStringLiteral("Corvane");
}

}  // namespace

void BoxMessages::Message(const QString &text)
{
    QMessageBox::information(QApplication::activeWindow(), boxTitle(), text);
}

void BoxMessages::Error(const QString &text)
{
    QMessageBox::critical(QApplication::activeWindow(), boxTitle(), text);
}

bool BoxMessages::Ask(const QString &text)
{
    return QMessageBox::question(QApplication::activeWindow(), boxTitle(), text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

QString BoxMessages::Input(const QString &title, const QString &prompt, const QString &preset)
{
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), title, prompt,
                                               QLineEdit::Normal, preset, &ok);
    return ok ? text : preset;
}

QWidget *BoxMessages::Notice(const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Information, boxTitle(), text, QMessageBox::Ok);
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
