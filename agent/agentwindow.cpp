#include "agentwindow.h"

#include "agentjob.h"
#include "countdown.h"
#include "errors.h"
#include "numbertext.h"
#include "pageforms.h"
#include "settings.h"
#include "timeprobe.h"
#include "webbrowser.h"
#include "zazaza.h"

#include <QPointer>
#include <QShowEvent>
#include <QTimer>

TfrmMn *frmMn = nullptr;

const QString TfrmMn::kSiteUnreachable = QStringLiteral(
    "Could not reach eBay site.  Program restart required.  Verify you are not behind a "
    "firewall and or connected to the Internet. Message ID 4677.");

namespace {

TfrmZazAza &utilityForm()
{
    if (!frmZazAza)
        throw CorvaneError(QStringLiteral("The utility form has not been created."));
    return *frmZazAza;
}

}  // namespace

TfrmMn::TfrmMn(Browser *browser, const QString &jobFile, const Environment &environment,
               QWidget *parent)
    : QWidget(parent), m_env(environment), m_jobFile(jobFile)
{
    setupUi(this);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(368, 309);
    move(0, 250);
    // The job's values that the user never needs to see.
    edtID->hide();
    edtPassword->hide();
    edtBidMoment->hide();
    m->hide();

    bro = browser ? browser : new WebBrowser(this);
    if (QWidget *view = bro->View()) {
        view->setParent(this);
        view->setGeometry(0, 140, 369, 173);
        view->show();
    }
    connect(bro, &Browser::DocumentComplete, this, &TfrmMn::broDocumentComplete);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(3000);
    // Ticks exactly 3 s apart keep the confirmation within 1 to 4 s before the bid moment;
    // a coarse timer may drift by up to 5 %.
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &TfrmMn::Timer1Timer);
}

void TfrmMn::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce || event->spontaneous())
        return;
    m_shownOnce = true;
    // Queued, so that the job runs as the first thing of the message loop with the window
    // on screen, and a probe can close the window once it is done.
    QMetaObject::invokeMethod(this, &TfrmMn::FormShow, Qt::QueuedConnection);
}

void TfrmMn::FormShow()
{
    guarded([this] {
        lblBidAmount->setText(QStringLiteral("Bid Amount"));
        lblAuctionID->setText(QStringLiteral("Auction ID"));

        job = LoadAgentJob(m_jobFile);
        m->setPlainText(job.text);
        if (!job.timeProbe) {
            StartBidJob();
            return;
        }
        RunTimeProbe();
    });
}

void TfrmMn::RunTimeProbe()
{
    TfrmZazAza &fetcher = utilityForm();
    QPointer<TfrmMn> self(this);
    fetcher.FetchPage(siteaddress::OfficialTime(SiteHosts::Load()), [self,
                                                                     &fetcher](const QString &) {
        if (!self)
            return;
        self->guarded([&] {
            // Without an offset the answer is the job text, which the tracker fails to read as one.
            try {
                const double offset = ClockOffsetFrom(
                    fetcher.DocumentMemo, fetcher.HttpCli1.lastTiming(), self->m_env.clock->Now());
                self->FinishTimeProbe(FloatToText(offset), true);
            } catch (const ConvertError &) {
                self->FinishTimeProbe(self->job.text, false);
            }
        });
    });
}

void TfrmMn::guarded(const std::function<void()> &body)
{
    Guarded(*m_env.messages, body);
}

void TfrmMn::FinishTimeProbe(const QString &answer, bool measured)
{
    m->setPlainText(answer);
    // Written before any message: the tracker's start-up must not wait for a click. A failure
    // to write it reaches the error box and leaves the window open.
    jobfiles::WriteAckFile(answer);
    if (measured) {
        close();
        return;
    }
    QPointer<QWidget> box = m_env.messages->Notice(kSiteUnreachable);
    if (!box) {
        close();
        return;
    }
    connect(box, &QObject::destroyed, this, &QWidget::close);
    QTimer::singleShot(probeMessageTimeoutMs, this, [this, box] {
        if (box)
            box->close();
        close();
    });
}

void TfrmMn::StartBidJob()
{
    guarded([this] {
        const jobfiles::BidJob &bid = job.bid;
        setWindowTitle(bid.description);
        Description->setText(bid.description);
        edtBidMoment->setText(bid.bidMoment);
        edtID->setText(bid.userId);
        edtPassword->setText(bid.password);
        Bid_Amount->setText(bid.amount);
        Auction_ID->setText(bid.auctionId);
        bidMoment = TextToFloat(edtBidMoment->text());
        Timer1->start();
    });
}

void TfrmMn::Timer1Timer()
{
    guarded([this] {
        const double now = m_env.clock->Now();
        const int count = CountSeconds(bidMoment, now);
        lblSecondsToBid->setText(SecondsText(count));
        if (firstTick) {
            const QString url =
                siteaddress::BidPage(SiteHosts::Load(), Bid_Amount->text(), Auction_ID->text());
            firstTick = false;
            bro->Navigate(url);
        }
        // The count is a distance on either side of the bid moment: an agent that starts
        // late (after a sleep, a late tracker) confirms at once rather than never.
        if (!CountConfirms(count) && now < bidMoment)
            return;
        Timer1->stop();
        lblSecondsToBid->setText(SecondsText(0));
        confirmDue = true;
        ConfirmWhenPageLoaded();
    });
}

void TfrmMn::ConfirmWhenPageLoaded()
{
    // A page still loading has no confirmation form yet: the bid waits for it.
    if (!confirmDue || confirmed || !pageLoaded)
        return;
    confirmed = true;
    SubmitBidForm();
}

void TfrmMn::SubmitBidForm()
{
    SubmitBidFormOnPage(*bro, [](bool) {});
}

void TfrmMn::broDocumentComplete()
{
    guarded([this] { CheckSignInPage(); });
}

void TfrmMn::CheckSignInPage()
{
    QPointer<TfrmMn> self(this);
    utilityForm().DocumentTitle(bro, [self](const QString &title) {
        if (!self)
            return;
        if (IsSignInTitle(title)) {
            self->pageLoaded = false;
            self->bro->Stop();
            self->SignIn();
            return;
        }
        if (self->firstTick)
            return;  // nothing of ours has been asked for yet
        self->pageLoaded = true;
        self->ConfirmWhenPageLoaded();
    });
}

void TfrmMn::SignIn()
{
    SignInOnPage(*bro, edtID->text(), edtPassword->text(), [](bool) {});
}
