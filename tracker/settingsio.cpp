// What the tracker keeps in its settings file: the options of the Options page (the password
// in the desktop keyring when the user asks for it) and the window's layout.
#include "mainwindow.h"

#include "inifile.h"
#include "settings.h"
#include "zazaza.h"

#include <QHeaderView>
#include <QPointer>

void TfrmMn::readSettings()
{
    const Options options = Options::Load();
    edtEbId->setText(options.userId);
    edtEbPswrd->setText(options.password);
    edtOfst->setText(options.offset);
    cbTips->setChecked(options.showTips);
    cbKeyring->setChecked(options.keyring);
    if (!options.keyring)
        return;
    // The password comes from the keyring later; what the settings file holds stands in the
    // meantime, and stays when the keyring cannot be read.
    QPointer<TfrmMn> self(this);
    m_env.passwords->Load([self](const QString &password, const QString &error) {
        if (!self)
            return;
        if (error.isEmpty()) {
            self->edtEbPswrd->setText(password);
            self->tmrTimer();
            return;
        }
        self->tmrTimer();
        self->m_env.messages->Notice(
            QStringLiteral("The password could not be read from the desktop keyring: %1\n"
                           "The password from the settings file is used instead.")
                .arg(error));
    });
}

void TfrmMn::btnSvClick()
{
    guarded([this] {
        checkOffsetBeforeSave();
        const Options before = Options::Load();
        const bool keyringBefore = Options::Load().keyring;
        const bool keyring = cbKeyring->isChecked();
        const QString password = edtEbPswrd->text();
        // Kept in the keyring, the password leaves the settings file.
        Options{edtEbId->text(), password, edtOfst->text(), cbTips->isChecked(), keyring}.Save();
        if (keyring) {
            QPointer<TfrmMn> self(this);
            m_env.passwords->Store(password, [self, password](const QString &error) {
                if (!self || error.isEmpty())
                    return;
                // The keyring is locked or absent: the password goes to the settings file.
                self->guarded([&] {
                    IniFile fallback(settings::kFileName);
                    fallback.WriteRaw(settings::kMainSection, settings::kEbPswrd,
                                      self->utilityForm()->ScrambleText(password));
                    self->m_env.messages->Notice(
                        QStringLiteral("The password could not be kept in the desktop keyring: "
                                       "%1\nIt is kept in the settings file instead, as before.")
                            .arg(error));
                });
            });
        } else if (keyringBefore) {
            m_env.passwords->Remove([](const QString &) {});
        }
        m_env.messages->Message(QStringLiteral("Options saved.  Message ID 18744"));
        afterSave(before.password != password, before.offset);
    });
}

void TfrmMn::RestoreLayout()
{
    const IniFile ini(settings::kFileName);
    const QString &section = settings::kLayoutSection;
    // Qt puts a window whose screen has gone back on one that is there.
    restoreGeometry(QByteArray::fromBase64(ini.ReadRaw(section, settings::kWindowGeometry, {})));
    Grid->header()->restoreState(
        QByteArray::fromBase64(ini.ReadRaw(section, settings::kGridColumns, {})));
}

void TfrmMn::SaveLayout()
{
    try {
        IniFile ini(settings::kFileName);
        const QString &section = settings::kLayoutSection;
        ini.WriteRaw(section, settings::kWindowGeometry, saveGeometry().toBase64());
        ini.WriteRaw(section, settings::kGridColumns, Grid->header()->saveState().toBase64());
    } catch (const std::exception &) {
        // The layout is a convenience; the grid's save below reports what matters.
    }
}
