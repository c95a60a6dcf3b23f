#include "messages.h"

#include "errors.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>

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
    // Over a box that is about to close ("Options saved"), a box would go with it: it stands
    // over the window that box belongs to.
    while (active && qobject_cast<QMessageBox *>(active))
        active = active->parentWidget() ? active->parentWidget()->window() : nullptr;
    return active && active->isVisible() ? active : nullptr;
}

// In front of every other window, the one it belongs to included.
void raised(QWidget *box)
{
    box->raise();
    box->activateWindow();
}

}  // namespace

void BoxMessages::Message(const QString &text)
{
    QMessageBox box(QMessageBox::Information, BoxTitle(), text, QMessageBox::Ok, boxParent());
    // Raised once shown: a box behind the window it belongs to waits for a click never given.
    QTimer::singleShot(0, &box, [&box] { raised(&box); });
    box.exec();
}

void BoxMessages::Error(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, BoxTitle(), text, QMessageBox::Ok, boxParent());
    QTimer::singleShot(0, &box, [&box] { raised(&box); });
    box.exec();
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
    if (m_noticeOpen) {
        m_waitingNotices.append(text);
        return nullptr;
    }
    return showNotice(text);
}

QWidget *BoxMessages::showNotice(const QString &text)
{
    auto *box =
        new QMessageBox(QMessageBox::Information, BoxTitle(), text, QMessageBox::Ok, boxParent());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_noticeOpen = true;
    QObject::connect(box, &QObject::destroyed, [this] {
        m_noticeOpen = false;
        if (!m_waitingNotices.isEmpty())
            showNotice(m_waitingNotices.takeFirst());
    });
    box->show();
    raised(box);
    return box;
}

void BoxMessages::AskLater(const QString &text, std::function<void(bool yes)> answer)
{
    auto *box = new QMessageBox(QMessageBox::Question, BoxTitle(), text,
                                QMessageBox::Yes | QMessageBox::No, boxParent());
    box->setDefaultButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    QObject::connect(box, &QMessageBox::finished, box, [box, answer] {
        answer(box->clickedButton() == box->button(QMessageBox::Yes));
    });
    box->show();
    raised(box);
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
