// The agent's other job: measuring the site's clock and answering the tracker with the offset.
#include "agentwindow.h"

#include "clocksync.h"
#include "httpget.h"
#include "numbertext.h"
#include "pagefetcher.h"
#include "settings.h"
#include "textfile.h"

#include <QPointer>
#include <QTimer>

const QString TfrmMn::kSiteUnreachable = QStringLiteral(
    "Could not reach eBay site.  Program restart required.  Verify you are not behind a "
    "firewall and or connected to the Internet. Message ID 4677.");

void TfrmMn::RunTimeProbe()
{
    // The window says what it does: there is no countdown in a probe.
    Label1->setText(QStringLiteral("Measuring the site's clock"));
    Label1->adjustSize();
    lblSecondsToBid->hide();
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
                        done(result.ok, TextOfFile(result.body), result.sent, result.received);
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

void TfrmMn::FinishTimeProbe(const QString &answer, bool measured)
{
    m->setPlainText(answer);
    // Written before any message: the tracker's start-up must not wait for a click. A failure
    // to write it reaches the error box and leaves the window open.
    jobfiles::WriteAckFile(answer);
    m_closing = true;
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
