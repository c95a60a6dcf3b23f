// The Add Auction page: the embedded browser with its Search and Add buttons, and the add of
// the item page it shows.
#include "mainwindow.h"

#include "auctionmodel.h"
#include "auctionview.h"
#include "browser.h"
#include "endtimes.h"
#include "itemtitle.h"
#include "settings.h"
#include "trackedauction.h"
#include "webbrowser.h"
#include "zazaza.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

const int kAddAuctionPage = 1;

const QString kAddHint = QStringLiteral(
    "To add an auction: browse to the eBay auction and click  the ADD button.  The program will "
    "need to access the Internet to visit the eBay site, click ALLOW THIS PROGRAM if a window "
    "appears.\t");

}  // namespace

void TfrmMn::buildAddAuction(Browser *browser)
{
    bro = browser ? browser : new WebBrowser(tsAddActn);
    auto *layout = new QVBoxLayout(tsAddActn);
    layout->setContentsMargins(0, 0, 0, 0);
    if (QWidget *view = bro->View()) {
        // Neither the page's own menu nor the window's: a right click here does nothing.
        view->setContextMenuPolicy(Qt::PreventContextMenu);
        layout->addWidget(view);
    }
    // Side by side over the browser's top left corner, outside the layout.
    const QSize size = btnSearch->sizeHint().expandedTo(btnAdd->sizeHint());
    btnSearch->setGeometry(QRect(QPoint(0, 0), size));
    btnAdd->setGeometry(QRect(QPoint(size.width(), 0), size));
    btnSearch->raise();
    btnAdd->raise();
    connect(btnSearch, &QPushButton::clicked, this,
            [this] { guarded([this] { btnSrchClick(); }); });
    connect(btnAdd, &QPushButton::clicked, this, &TfrmMn::btnAddClick);
}

void TfrmMn::btnSrchClick()
{
    bro->Navigate(siteaddress::SearchPage(SiteHosts::Load()));
}

void TfrmMn::pgCntrlChange(int index)
{
    guarded([this, index] {
        if (index == kAddAuctionPage && addHintPending) {
            addHintPending = false;
            m_env.messages->Message(kAddHint);
        }
    });
}

void TfrmMn::btnAddClick()
{
    guarded([this] {
        QPointer<TfrmMn> self(this);
        utilityForm()->DocumentTitle(bro, [self](const QString &title) {
            if (!self)
                return;
            self->guarded([&] {
                self->pageTitle = title;
                self->btnExtrctClick();
                self->btnAdditClick();
            });
        });
    });
}

void TfrmMn::btnExtrctClick()
{
    const ItemPageValues values = ExtractItemPageValues(pageTitle);
    itemDescription = values.description;
    endText = values.endText;
    endMoment = values.endMoment;
    auctionId = values.auctionId;
}

void TfrmMn::btnAdditClick()
{
    if (TfrmZazAza::IndexOfCaption(*Auctions, auctionId) >= 0) {
        m_env.messages->Message(QStringLiteral("Item already in grid."));
        return;
    }
    // The moments first: a bad bid offset is refused before any row is appended.
    const AuctionMoments moments = ComputeMoments(endMoment, clockOffset, edtOfst->text());
    bidMoment = moments.bid;
    Auctions->append(GridRow{auctionId,
                             {text::NotCalculated, text::ZeroAmount, itemDescription, endText,
                              text::No, moments.endsText, moments.bidText, moments.launchText}});
    Auctions->startAfresh(auctionId, QStringLiteral("added"));
    SaveGridAfterChange();
    m_env.messages->Message(
        QStringLiteral("Item added.  Right click to enter a snipe bid amount."));
    SelectPage(0);
    // The new row is the one selected, with the keys of the grid: Ctrl+B sets its amount.
    SelectRow(Grid, Auctions->indexOfCaption(auctionId));
    Grid->setFocus();
    btnCalcTmRmngClick();
}
