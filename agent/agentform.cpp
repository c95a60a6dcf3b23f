// The agent's window itself: its layout, its start, and the question a close by hand asks.
#include "agentwindow.h"

#include "agentjob.h"
#include "messages.h"
#include "texthelpers.h"
#include "webbrowser.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMessageBox>
#include <QShowEvent>
#include <QTimer>

TfrmMn *frmMn = nullptr;

// The icon lives in the agent's static library, where nothing else would keep the linker from
// dropping it.
static void initAgentResources()
{
    Q_INIT_RESOURCE(agent);
}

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
    // Enter or leaving the field: not every key typed on the way to an amount.
    connect(Bid_Amount, &QLineEdit::editingFinished, this, &TfrmMn::BidAmountEdited);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(3000);
    // Ticks exactly 3 s apart keep the confirmation within 1 to 4 s before the bid moment;
    // a coarse timer may drift by up to 5 %.
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &TfrmMn::Timer1Timer);

    m_everySecond = new QTimer(this);
    m_everySecond->setInterval(1000);
    connect(m_everySecond, &QTimer::timeout, this, &TfrmMn::EverySecond);
}

TfrmMn::~TfrmMn() = default;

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

void TfrmMn::closeEvent(QCloseEvent *event)
{
    // A snipe still running is called off only when the user says so, and without a nested
    // loop: the countdown and the browser go on while the question waits.
    if (m_closing || !m_run || m_run->finished() || rehearsal) {
        QWidget::closeEvent(event);
        // Its boxes go with it: nothing the agent showed keeps it running.
        for (const QPointer<QWidget> &box : std::as_const(m_boxes)) {
            if (box)
                box->close();
        }
        if (m_callOff)
            m_callOff->close();
        emit closed();
        return;
    }
    event->ignore();
    if (m_callOff)
        return m_callOff->raise();
    const QString name = Description->text().isEmpty()
                             ? QStringLiteral("auction %1").arg(Auction_ID->text())
                             : Description->text();
    m_callOff = new QMessageBox(QMessageBox::Question, BoxTitle(),
                                QStringLiteral("Call off the snipe of %1?").arg(CutText(name)),
                                QMessageBox::Yes | QMessageBox::No, this);
    // Like every question: a stray Enter keeps the snipe.
    m_callOff->setDefaultButton(QMessageBox::No);
    m_callOff->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_callOff, &QMessageBox::finished, this, [this](int answer) {
        if (answer != QMessageBox::Yes || !m_run || m_run->finished())
            return;
        Perform(m_run->Cancel(m_env.clock->Now()));
        CloseWhenWritten();
    });
    m_callOff->open();
}

void TfrmMn::FormShow()
{
    guarded([this] {
        lblBidAmount->setText(QStringLiteral("Bid Amount"));
        lblAuctionID->setText(QStringLiteral("Auction ID"));
        job = LoadAgentJob(m_jobFile);
        m->setPlainText(job.text);
        job.timeProbe ? RunTimeProbe() : StartBidJob();
    });
}

void TfrmMn::guarded(const std::function<void()> &body)
{
    Guarded(*m_env.messages, body);
}
