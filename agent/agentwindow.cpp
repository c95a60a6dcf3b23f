#include "agentwindow.h"

#include "countdown.h"
#include "errors.h"
#include "pageforms.h"
#include "settings.h"
#include "textfile.h"
#include "zazaza.h"

#include <QFile>
#include <QFontMetrics>
#include <QTimer>

#include <cstdio>

namespace {

TfrmZazAza &utilityForm()
{
    if (!frmZazAza)
        throw CorvaneError(QStringLiteral("The utility form has not been created."));
    return *frmZazAza;
}

}  // namespace

void TfrmMn::Record(const QString &event, const QString &detail)
{
    journal::Entry entry;
    entry.time = m_env.clock->Now();
    entry.auctionId = Auction_ID->text();
    entry.amount = m_run ? m_run->amount() : Bid_Amount->text();
    entry.event = event;
    entry.detail = detail;
    // A journal that cannot be written must never stop a bid: the line waits and is written
    // again once a second; meanwhile it goes to stderr.
    if (const Result<> written = m_journal.Add(entry); !written)
        std::fprintf(stderr, "kestrin: %s: %s", qPrintable(written.error()),
                     journal::FormatLine(entry).constData());
}

QString TfrmMn::BidPageAddress() const
{
    return siteaddress::BidPage(SiteHosts::Load(), Bid_Amount->text(), Auction_ID->text());
}

void TfrmMn::StartBidJob()
{
    const jobfiles::BidJob &bid = job.bid;
    // The caption names the auction in the desktop's task list.
    setWindowTitle(bid.description.isEmpty() && !bid.auctionId.isEmpty()
                       ? QStringLiteral("Auction %1").arg(bid.auctionId)
                       : bid.description);
    Description->setText(bid.description);
    edtBidMoment->setText(bid.bidMoment);
    edtID->setText(bid.userId);
    edtPassword->setText(bid.password);
    Bid_Amount->setText(bid.amount);
    Auction_ID->setText(bid.auctionId);
    if (rehearsal) {
        Label1->setText(QStringLiteral("Rehearsing: no bid is sent"));
        Label1->adjustSize();
        lblSecondsToBid->hide();
    }
    m_run = std::make_unique<BidRun>(BidRun::Job{bid.bidMoment, bid.amount, m_jobFile, rehearsal});
    m_everySecond->start();
    Perform(m_run->Start(m_env.clock->Now()));
    if (m_run->jobUnreadable()) {
        // Shown without a modal loop: the agent ends by itself all the same.
        Notice(m_run->failure());
    } else if (!m_run->finished() && !rehearsal) {
        Timer1->start();
    }
}

void TfrmMn::BidAmountEdited()
{
    if (!m_run)
        return;
    Perform(m_run->AmountEdited(Bid_Amount->text().trimmed(), m_env.clock->Now()));
    // The field shows what will be bid: an amount not taken gives way to the one that is.
    if (Bid_Amount->text() != m_run->amount())
        Bid_Amount->setText(m_run->amount());
}

void TfrmMn::Notice(const QString &text)
{
    if (QWidget *box = m_env.messages->Notice(text))
        m_boxes.append(box);
}

void TfrmMn::Timer1Timer()
{
    if (!m_run)
        return;
    const double now = m_env.clock->Now();
    lblSecondsToBid->setText(SecondsText(CountSeconds(m_run->bidMoment(), now)));
    Perform(m_run->CountdownTick(now));
    if (m_run->confirmDue() || m_run->finished()) {
        Timer1->stop();
        lblSecondsToBid->setText(SecondsText(0));
    }
}

void TfrmMn::EverySecond()
{
    // Lines that still do not go in wait for the next second; their first failure went to
    // stderr as they were added.
    static_cast<void>(m_journal.Flush());
    if (!m_run || m_run->finished())
        return;
    const QString change = jobfiles::ChangeFileName(m_jobFile);
    if (QFile::exists(change)) {
        QString amount;
        guarded([&] { amount = TextOfFile(ReadWholeFile(change)).trimmed(); });
        QFile::remove(change);
        Perform(m_run->AmountChanged(amount, m_env.clock->Now()));
    }
    Perform(m_run->Tick(m_env.clock->Now()));
}

void TfrmMn::Perform(const BidRun::Actions &actions)
{
    for (const BidRun::Action &action : actions) {
        switch (action.kind) {
        case BidRun::Action::Kind::Navigate:
            m_navigation = action.navigation;
            Bid_Amount->setText(action.amount);
            bro->Navigate(BidPageAddress());
            break;
        case BidRun::Action::Kind::SignIn:
            m_navigation = action.navigation;
            bro->Stop();
            SignIn();
            break;
        case BidRun::Action::Kind::Submit:
            m_navigation = action.navigation;
            SubmitBidForm();
            break;
        case BidRun::Action::Kind::Journal:
            Record(action.event, action.detail);
            break;
        case BidRun::Action::Kind::Finish:
            ShowEnd();
            QTimer::singleShot(m_run->jobUnreadable() ? unreadableJobCloseMs : closeDelayMs, this,
                               &TfrmMn::CloseWhenWritten);
            break;
        }
    }
}

void TfrmMn::ShowEnd()
{
    Timer1->stop();
    QString why;
    switch (m_run->outcome()) {
    case BidRun::Outcome::Failed:
    case BidRun::Outcome::SignInRefused:
        why = QStringLiteral("Given up: %1").arg(m_run->failure());
        break;
    case BidRun::Outcome::Cancelled:
        why = QStringLiteral("Called off: no bid is sent");
        break;
    default:
        return;
    }
    lblSecondsToBid->hide();
    // The whole reason in the tooltip; the label keeps to the window's width.
    const int width = this->width() - Label1->x() - 8;
    Label1->setText(QFontMetrics(Label1->font()).elidedText(why, Qt::ElideRight, width));
    Label1->setToolTip(why);
    Label1->adjustSize();
}

void TfrmMn::CloseWhenWritten()
{
    // The tracker must never read an agent as ended without its last lines: lines that wait
    // keep the agent open, up to its give-up time.
    const double now = m_env.clock->Now();
    if (m_closeBy < 0)
        m_closeBy = now + kGiveUpSeconds / 86400.0;
    if (!m_journal.Flush() && now < m_closeBy)
        return QTimer::singleShot(1000, this, &TfrmMn::CloseWhenWritten);
    m_closing = true;
    close();
}

void TfrmMn::broDocumentComplete()
{
    guarded([this] { CheckSignInPage(); });
}

void TfrmMn::CheckSignInPage()
{
    if (!m_run)
        return;
    // The answers describe the page of the navigation current now; a run that has moved on
    // since ignores them.
    auto page = std::make_shared<BidRun::Page>();
    page->navigation = m_navigation;
    const Browser::Load load = bro->LastLoad();
    page->httpStatus = load.httpStatus;
    page->loadError = load.error;
    QPointer<TfrmMn> self(this);
    utilityForm().DocumentTitle(bro, [self, page](const QString &title) {
        if (!self)
            return;
        page->title = title;
        self->bro->Form(kBidForm, [self, page](int bidForm) {
            if (!self)
                return;
            page->bidForm = bidForm >= 0;
            page->now = self->m_env.clock->Now();
            self->Perform(self->m_run->PageLoaded(*page));
        });
    });
}

void TfrmMn::SignIn()
{
    QPointer<TfrmMn> self(this);
    const int navigation = m_navigation;
    SignInOnPage(*bro, edtID->text(), edtPassword->text(), [self, navigation](bool sent) {
        if (self)
            self->Perform(self->m_run->SignInSent(navigation, sent, self->m_env.clock->Now()));
    });
}

void TfrmMn::SubmitBidForm()
{
    QPointer<TfrmMn> self(this);
    const int navigation = m_navigation;
    SubmitBidFormOnPage(*bro, [self, navigation](bool sent) {
        if (self)
            self->Perform(self->m_run->SubmitSent(navigation, sent, self->m_env.clock->Now()));
    });
}
