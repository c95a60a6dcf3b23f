#include "agentwindow.h"

#include "agentjob.h"
#include "clocksync.h"
#include "countdown.h"
#include "errors.h"
#include "httpget.h"
#include "journal.h"
#include "numbertext.h"
#include "pagefetcher.h"
#include "pageforms.h"
#include "settings.h"
#include "textfile.h"
#include "webbrowser.h"
#include "zazaza.h"

#include <QFile>
#include <QIcon>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>

#include <cstdio>

TfrmMn *frmMn = nullptr;

// The icon lives in the agent's static library, where nothing else would keep the linker from
// dropping it.
static void initAgentResources()
{
    Q_INIT_RESOURCE(agent);
}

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
    initAgentResources();
    setupUi(this);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(368, 309);
    move(0, 250);
    setWindowIcon(QIcon(QStringLiteral(":/images/kestrin.png")));
    // An agent opens while the user may be typing in the tracker: its window must not take
    // the keys (into its amount field).
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Without Tahoma a wider font would run the caption into the seconds beside it.
    Label1->adjustSize();
    lblSecondsToBid->move(qMax(lblSecondsToBid->x(), Label1->x() + Label1->width()),
                          lblSecondsToBid->y());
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

    m_watch = new QTimer(this);
    m_watch->setInterval(1000);
    connect(m_watch, &QTimer::timeout, this, &TfrmMn::WatchTick);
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
    // Several probes aimed at the moment the site's second changes, each a request of its own;
    // the offset comes with the margin that the probes prove.
    const QString url = siteaddress::OfficialTime(SiteHosts::Load());
    auto *measurement = new ClockMeasurement(
        *m_env.clock,
        [this, url](ClockMeasurement::FetchDone done) {
            auto *request = new HttpGetRequest(this);
            HttpGetOptions options = PageFetchOptions(*m_env.clock);
            options.timeoutMs = ClockMeasurement::kBudgetMs;
            connect(request, &HttpGetRequest::finished, this,
                    [request, done](const HttpGetResult &result) {
                        request->deleteLater();
                        done(result.ok, FromNarrow(result.body), result.sent, result.received);
                    });
            request->start(url, options);
        },
        this);
    connect(measurement, &ClockMeasurement::finished, this,
            [this, measurement](const ClockEstimate &estimate) {
                measurement->deleteLater();
                guarded([&] {
                    Record(journal::ClockMeasured, QStringLiteral("%1 %2")
                                                       .arg(estimate.offset * 86400.0, 0, 'f', 3)
                                                       .arg(estimate.margin * 86400.0, 0, 'f', 3));
                    FinishTimeProbe(FloatToText(estimate.offset), true);
                });
            });
    connect(measurement, &ClockMeasurement::failed, this, [this, measurement](const QString &) {
        measurement->deleteLater();
        // Without an offset the answer is the job text, which the tracker fails to read as one.
        guarded([&] { FinishTimeProbe(job.text, false); });
    });
    measurement->start();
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

void TfrmMn::Record(const QString &event, const QString &detail)
{
    journal::Entry entry;
    entry.time = m_env.clock->Now();
    entry.auctionId = Auction_ID->text();
    entry.amount = Bid_Amount->text();
    entry.event = event;
    entry.detail = detail;
    QString error;
    // A journal that cannot be written must never stop a bid: the line goes to stderr instead.
    if (!journal::Append(journal::kFileName, entry, &error))
        std::fprintf(stderr, "kestrin: %s: %s", qPrintable(error),
                     journal::FormatLine(entry).constData());
}

QString TfrmMn::BidPageAddress() const
{
    return siteaddress::BidPage(SiteHosts::Load(), Bid_Amount->text(), Auction_ID->text());
}

void TfrmMn::StartBidJob()
{
    guarded([this] {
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
        Record(journal::Started, m_jobFile);
        m_started = m_env.clock->Now();
        if (rehearsal) {
            // No countdown: the page at once, and never a confirmation.
            firstTick = false;
            bro->Navigate(BidPageAddress());
            m_watch->start();
            return;
        }
        bidMoment = TextToFloat(edtBidMoment->text());
        Timer1->start();
        m_watch->start();
    });
}

void TfrmMn::Timer1Timer()
{
    guarded([this] {
        const double now = m_env.clock->Now();
        const int count = CountSeconds(bidMoment, now);
        lblSecondsToBid->setText(SecondsText(count));
        if (firstTick) {
            firstTick = false;
            bro->Navigate(BidPageAddress());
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

void TfrmMn::WatchTick()
{
    guarded([this] {
        if (finished)
            return;
        const QString change = jobfiles::ChangeFileName(m_jobFile);
        if (QFile::exists(change)) {
            const QString amount = FromNarrow(ReadWholeFile(change)).trimmed();
            QFile::remove(change);
            ApplyChange(amount);
        }
        if (finished)
            return;
        const double limit = rehearsal ? m_started : bidMoment;
        if ((m_env.clock->Now() - limit) * 86400.0 > kGiveUpSeconds) {
            Record(journal::Failed, confirmed ? QStringLiteral("no answer from the site to the bid")
                                    : pageLoaded ? QStringLiteral("the bid was not sent")
                                                 : QStringLiteral("the bid page never loaded"));
            Finish(0);
        }
    });
}

void TfrmMn::ApplyChange(const QString &amount)
{
    // Once the confirmation is under way the amount it carries is the one that counts.
    if (confirmed || confirmDue)
        return;
    double value = 0;
    if (!TryTextToFloat(amount, &value))
        return;
    if (value == 0) {
        cancelled = true;
        Record(journal::Cancelled);
        Finish(closeDelayMs);
        return;
    }
    Bid_Amount->setText(amount);
    if (firstTick)
        return;  // the first tick asks for the page with the new amount
    // The page already loaded carries the old amount in its form: ask for it again.
    pageLoaded = false;
    m_pageRecorded = false;
    bro->Navigate(BidPageAddress());
}

void TfrmMn::ConfirmWhenPageLoaded()
{
    // A page still loading has no confirmation form yet: the bid waits for it.
    if (!confirmDue || confirmed || !pageLoaded || finished)
        return;
    confirmed = true;
    SubmitBidForm();
}

void TfrmMn::SubmitBidForm()
{
    const double before = (bidMoment - m_env.clock->Now()) * 86400.0;
    QPointer<TfrmMn> self(this);
    SubmitBidFormOnPage(*bro, [self, before](bool sent) {
        if (!self)
            return;
        if (sent) {
            self->Record(journal::Confirmed, QString::number(before, 'f', 3));
        } else {
            self->Record(journal::Failed, QStringLiteral("the bid form could not be sent"));
            self->Finish(self->closeDelayMs);
        }
    });
}

void TfrmMn::Finish(int closeAfterMs)
{
    finished = true;
    Timer1->stop();
    m_watch->stop();
    QTimer::singleShot(closeAfterMs, this, &QWidget::close);
}

void TfrmMn::broDocumentComplete()
{
    guarded([this] { CheckSignInPage(); });
}

void TfrmMn::CheckSignInPage()
{
    QPointer<TfrmMn> self(this);
    utilityForm().DocumentTitle(bro, [self](const QString &title) {
        if (!self || self->finished)
            return;
        if (IsSignInTitle(title)) {
            self->pageLoaded = false;
            self->bro->Stop();
            // A site that still asks after the last sign-in refuses the account: more tries
            // would get it locked.
            if (self->signIns >= kMaxSignIns) {
                self->Record(journal::SignInRefused,
                             QStringLiteral("%1 sign-ins not accepted").arg(kMaxSignIns));
                self->Finish(self->closeDelayMs);
                return;
            }
            self->SignIn();
            return;
        }
        if (self->firstTick)
            return;  // nothing of ours has been asked for yet
        self->guarded([&] { self->PageLoaded(title); });
    });
}

void TfrmMn::PageLoaded(const QString &title)
{
    if (m_signInSent) {
        m_signInSent = false;
        Record(journal::SignedIn);
    }
    if (confirmed) {
        Record(journal::Answered, title);
        Finish(closeDelayMs);
        return;
    }
    // The page asked for must be the bid form; anything else ("Item not found") ends the
    // snipe at once, so that nobody waits for a bid that cannot come.
    QPointer<TfrmMn> self(this);
    bro->Form(kBidForm, [self, title](int form) {
        if (!self || self->finished || self->confirmed)
            return;
        if (form < 0) {
            self->Record(journal::Failed,
                         title.isEmpty() ? QStringLiteral("the bid page did not load") : title);
            self->Finish(self->closeDelayMs);
            return;
        }
        if (!self->m_pageRecorded) {
            self->m_pageRecorded = true;
            self->Record(journal::PageLoaded, title);
        }
        if (self->rehearsal) {
            self->Record(journal::Rehearsed, title);
            self->Finish(self->closeDelayMs);
            return;
        }
        self->pageLoaded = true;
        self->ConfirmWhenPageLoaded();
    });
}

void TfrmMn::SignIn()
{
    ++signIns;
    m_signInSent = true;
    SignInOnPage(*bro, edtID->text(), edtPassword->text(), [](bool) {});
}
