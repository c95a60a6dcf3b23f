// The main window's wiring of prices, outcomes and groups: the rules are the core's
// ItemDesk; here they meet the grid, the menu and the desktop.
#include "pricecolumns.h"

#include "auctionmodel.h"
#include "errors.h"
#include "gridcommands.h"
#include "itemdesk.h"
#include "mainwindow.h"
#include "pricereader.h"
#include "settings.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QPalette>
#include <QTimer>

namespace {

enum ExtraColumn { PriceColumn = 0, GroupColumn = 1 };

}  // namespace

QStringList PriceAndGroupCaptions()
{
    return {QStringLiteral("price"), QStringLiteral("group")};
}

void TfrmMn::wireItemDesk()
{
    Prices = std::make_unique<PriceReader>(SiteHosts::Load(), *m_env.clock);
    Items = std::make_unique<ItemDesk>(*Auctions, Prices->schedule(), *m_env.clock);
    Items->userId = [this] { return edtEbId->text(); };
    Items->notice = [this](const QString &cause, const QString &text) { NoticeOnce(cause, text); };
    Items->alert = [this](const QString &id, const QString &note) {
        if (Desk->alert)
            Desk->alert(id, note);
    };
    Items->callOff = [this](const QString &id) {
        const int row = Auctions->indexOfCaption(id);
        if (row < 0)
            return;
        for (const QString &message : Changes->ChangeAmount(row, QStringLiteral("0")))
            NoticeOnce(QStringLiteral("calloff:") + id, message);
    };
    // After the journal line that freed it has been read, not inside that reading.
    Items->recheck = [this] { QTimer::singleShot(0, this, [this] { tmrTimer(); }); };
    Desk->mayLaunch = [this](const TrackedAuction &row) { return Items->MayLaunch(row); };

    connect(Prices.get(), &PriceReader::stateRead, this,
            [this](const QString &id, const ItemPageState &state) {
                Items->StateRead(id, state);
                Items->SavePrices();
                Auctions->annotationChanged(id);
            });
    connect(Prices.get(), &PriceReader::readFailed, this,
            [this](const QString &id, const QString &) { Auctions->annotationChanged(id); });
    // A site that does not answer is asked again and shown in the tooltip; a page that came
    // but says nothing readable is news, once for each auction.
    connect(Prices.get(), &PriceReader::pageUnreadable, this,
            [this](const QString &id, const QString &reason) {
                const int row = Auctions->indexOfCaption(id);
                if (row < 0)
                    return;
                m_env.notifications->Notify(QStringLiteral("%1: its item page was not understood")
                                                .arg(Auctions->row(row).shownName(true)),
                                            QStringLiteral("Auction %1: %2").arg(id, reason));
            });

    Auctions->annotate = [this](const QString &id, int column, int role) -> QVariant {
        if (role == Qt::ForegroundRole) {
            // The style's own colours; a selected row is drawn in its highlight colours.
            const QPalette palette = QApplication::palette();
            switch (Items->ShadeOf(id)) {
            case ItemDesk::Shade::Won:
                return QBrush(palette.color(QPalette::Link));
            case ItemDesk::Shade::Lost:
                return QBrush(palette.color(QPalette::LinkVisited));
            case ItemDesk::Shade::NotSold:
                return QBrush(palette.color(QPalette::PlaceholderText));
            case ItemDesk::Shade::Failed:
                // Qt's palette has no role for errors: the red that styles give them.
                return QBrush(QColor(Qt::red));
            case ItemDesk::Shade::None:
                break;
            }
            return QVariant();
        }
        if (column == PriceColumn && role == Qt::DisplayRole)
            return Items->PriceText(id);
        if (column == PriceColumn && role == Qt::ToolTipRole) {
            const QString tip = Items->PriceTip(id);
            return tip.isEmpty() ? QVariant() : QVariant(tip);
        }
        if (column == GroupColumn && role == Qt::DisplayRole)
            return Items->GroupOf(id);
        return QVariant();
    };

    GroupSelected1 = new QAction(QStringLiteral("Group…"), this);
    GroupSelected1->setObjectName(QStringLiteral("GroupSelected1"));
    GroupSelected1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    GroupSelected1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(GroupSelected1, &QAction::triggered, this, &TfrmMn::GroupSelected1Click);
}

void TfrmMn::StartItemDesk(const QList<journal::Entry> &written)
{
    Items->LoadFiles();
    // What was written before this run frees nobody at once: the first check comes when the
    // start-up says so (after the password, with the keyring).
    const std::function<void()> recheck = std::exchange(Items->recheck, nullptr);
    Items->Journal(written);
    Items->recheck = recheck;
    Items->Sync(clockOffset);
    Prices->setHosts(SiteHosts::Load());
    Prices->start();
}

void TfrmMn::GroupSelected1Click()
{
    guarded([this] {
        // The checked rows, or else the selected one.
        QStringList ids;
        for (const TrackedAuction &row : Auctions->rows()) {
            if (row.checked)
                ids.append(row.auctionId());
        }
        const int selected = SelectedRow();
        if (ids.isEmpty() && selected >= 0)
            ids.append(Auctions->row(selected).auctionId());
        if (ids.isEmpty()) {
            m_env.messages->Message(kSelectAnItem);
            return;
        }
        const QString name = m_env.messages->Input(
            QStringLiteral("Group"),
            ids.size() == 1 ? QStringLiteral("Group name for 1 auction; one of a group is to be "
                                             "won (empty takes it out of its group)")
                            : QStringLiteral("Group name for %1 auctions; one of a group is to be "
                                             "won (empty takes them out of their group)")
                                  .arg(ids.size()),
            Items->GroupOf(ids.first()));
        QStringList messages;
        try {
            messages = Items->SetGroup(ids, name);
        } catch (const FileError &e) {
            messages.append(QStringLiteral("The groups could not be saved to \"%1\": %2")
                                .arg(auctiongroups::kFileName, e.message()));
        }
        for (const QString &id : std::as_const(ids))
            Auctions->annotationChanged(id);
        Tell(messages);
    });
}
