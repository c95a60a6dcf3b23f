/*
 * Runs the practice-site program as a child process and drives it through its /admin pages over
 * HTTP. start launches it with --port 0, sends its stderr to a temporary file, and reads stdout
 * until the site announces its port. Every other call builds on baseUrl, so those calls make sense
 * only after a successful start and before stop. get is a blocking request with its own event loop
 * and backs auction creation, rival bids, clock offsets and log reading; getTimed is its
 * asynchronous, timed counterpart. writeHostOverrides then points a settings file at the running
 * site.
 */
#include "practicesiteprocess.h"

#include "settings.h"
#include "testsupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace testsupport {

PracticeSiteProcess::PracticeSiteProcess()
{
    // QTemporaryFile replaces the XXXXXX with a unique suffix when the file is first opened.
    m_stderrFile.setFileTemplate(QDir::tempPath() + QStringLiteral("/practice-site-XXXXXX.log"));
}

PracticeSiteProcess::~PracticeSiteProcess()
{
    stop();
}

bool PracticeSiteProcess::start(const QStringList &extraArgs)
{
    // Any earlier run is killed first and the port reset, so one object can be started again.
    stop();
    // A file rather than a pipe: the child can never block on a full stderr pipe
    // while the test is busy elsewhere.
    if (!m_stderrFile.isOpen() && !m_stderrFile.open())
        return false;
    // Emptied so stderrOutput shows only this run's output when the object is restarted.
    m_stderrFile.resize(0);
    m_process.setStandardErrorFile(m_stderrFile.fileName(), QIODevice::Append);
    m_process.start(binPath(QStringLiteral("practice-site")),
                    QStringList{QStringLiteral("--port"), QStringLiteral("0")} + extraArgs);
    if (!m_process.waitForStarted(10000))
        return false;

    static const QRegularExpression listening(
        QStringLiteral("^listening on http://127\\.0\\.0\\.1:(\\d+)"));
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            const auto m = listening.match(line);
            if (m.hasMatch()) {
                m_port = quint16(m.captured(1).toUInt());
                // A captured port of 0 counts as a failed start.
                return m_port != 0;
            }
        }
        // A child that exits before announcing ends the wait at once, instead of running out the
        // ten seconds.
        if (m_process.state() != QProcess::Running)
            return false;
        // Waits for at most the time left, and for at least 1 ms.
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return false;
}

bool PracticeSiteProcess::startInLocalZone(const QStringList &extraArgs)
{
    return start(
        QStringList{QStringLiteral("--zone"), QString::fromUtf8(QTimeZone::systemTimeZoneId())}
        + extraArgs);
}

void PracticeSiteProcess::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        // SIGKILL gives the child no chance to react, and the wait bounds the teardown at five
        // seconds.
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    m_port = 0;
}

bool PracticeSiteProcess::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

QString PracticeSiteProcess::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QByteArray PracticeSiteProcess::get(const QString &pathAndQuery, int *status, int timeoutMs) const
{
    // The status stays 0 when no reply finishes within the timeout.
    if (status)
        *status = 0;
    QNetworkAccessManager nam;
    // With no proxy, a proxy set in the environment cannot divert the loopback requests.
    nam.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(QUrl(baseUrl() + pathAndQuery));
    // Redirects are not followed, so a 3xx status and its body reach the caller as sent.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = nam.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Whichever comes first, finished or the timeout, ends the local loop.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // Skipped when the reply has already finished, because its finished signal would not come
    // again and the loop would wait out the full timeout.
    if (!reply->isFinished())
        loop.exec();
    QByteArray body;
    if (reply->isFinished()) {
        body = reply->readAll();
        if (status)
            *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    } else {
        // An unfinished reply is aborted and the body stays empty.
        reply->abort();
    }
    // Deleted here, before nam goes out of scope at return.
    delete reply;
    return body;
}

QString PracticeSiteProcess::createAuction(const QString &title, double endsInSeconds)
{
    return createAuction(title, endsInSeconds, AuctionTerms());
}

QString PracticeSiteProcess::createAuction(const QString &title, double endsInSeconds,
                                           const AuctionTerms &terms)
{
    const auto encoded = [](const QString &s) {
        return QString::fromUtf8(QUrl::toPercentEncoding(s));
    };
    // Seconds are sent with three decimals, so 90.5 becomes ends_in=90.500; text fields are
    // percent-encoded so blanks and '&' survive.
    QString query = QStringLiteral("/admin/auctions/new?title=%1&ends_in=%2")
                        .arg(encoded(title))
                        .arg(endsInSeconds, 0, 'f', 3);
    if (!terms.start.isEmpty())
        query += QStringLiteral("&start=") + encoded(terms.start);
    if (!terms.reserve.isEmpty())
        query += QStringLiteral("&reserve=") + encoded(terms.reserve);
    if (!terms.itemPage.isEmpty())
        query += QStringLiteral("&item_page=") + encoded(terms.itemPage);
    if (!terms.currency.isEmpty())
        query += QStringLiteral("&currency=") + encoded(terms.currency);
    for (const AuctionTerms::Rival &r : terms.rivals)
        query += QStringLiteral("&rival=%1@%2")
                     .arg(encoded(r.maximum))
                     .arg(r.secondsBeforeEnd, 0, 'f', 3);
    int status = 0;
    const QByteArray body = get(query, &status);
    // The site answers with the new item number; any status but 200 yields an empty string.
    return status == 200 ? QString::fromUtf8(body).trimmed() : QString();
}

QString PracticeSiteProcess::placeRivalBid(const QString &item, const QString &maximum,
                                           const QString &bidder)
{
    int status = 0;
    const QByteArray body = get(QStringLiteral("/admin/bid?item=%1&max=%2&bidder=%3")
                                    .arg(QString::fromUtf8(QUrl::toPercentEncoding(item)),
                                         QString::fromUtf8(QUrl::toPercentEncoding(maximum)),
                                         QString::fromUtf8(QUrl::toPercentEncoding(bidder))),
                                &status);
    // Only the first line of the answer is taken as the outcome word.
    return status == 200 ? QString::fromUtf8(body.split('\n').value(0)) : QString();
}

// The offset goes with three decimals, and the site's answer is not read.
void PracticeSiteProcess::setOffset(double seconds)
{
    get(QStringLiteral("/admin/clock?offset=%1").arg(seconds, 0, 'f', 3));
}

QList<SiteRecord> PracticeSiteProcess::records() const
{
    QList<SiteRecord> result;
    // Each log line is tab-separated with the kind first. A signin holds user, site time and local
    // epoch ms. A bid or rival holds item, amount, site time, local ms and seconds before end,
    // then optionally outcome and bidder.
    const QList<QByteArray> lines = get(QStringLiteral("/admin/log")).split('\n');
    for (const QByteArray &line : lines) {
        const QStringList f = QString::fromUtf8(line).split(QLatin1Char('\t'));
        SiteRecord r;
        r.kind = f.value(0);
        if (r.kind == QLatin1String("signin") && f.size() >= 4) {
            r.userId = f[1];
            r.siteTime = f[2];
            r.localEpochMs = f[3].toLongLong();
        } else if ((r.kind == QLatin1String("bid") || r.kind == QLatin1String("rival"))
                   && f.size() >= 6) {
            r.item = f[1];
            r.amount = f[2];
            r.siteTime = f[3];
            r.localEpochMs = f[4].toLongLong();
            r.secondsBeforeEnd = f[5].toDouble();
            r.outcome = f.value(6);
            r.bidder = f.value(7);
        } else {
            // Unknown kinds and short lines are skipped, including the empty line after the last
            // newline.
            continue;
        }
        result.append(r);
    }
    return result;
}

void PracticeSiteProcess::getTimed(QNetworkAccessManager &nam, const QString &pathAndQuery,
                                   const std::function<double()> &clock,
                                   const TimedDone &done) const
{
    QNetworkRequest request(QUrl(baseUrl() + pathAndQuery));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Read just before get, so sent never falls after the request was handed to nam.
    const double sent = clock();
    QNetworkReply *reply = nam.get(request);
    // The first sign of the answer on this thread: later than its arrival, never earlier.
    auto received = std::make_shared<double>(0);
    auto mark = [received, clock] {
        if (*received == 0)
            *received = clock();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, mark);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, mark);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, sent, received, mark, done] {
        mark();
        const bool ok = reply->error() == QNetworkReply::NoError;
        // received is never 0 here, since finished marks it if nothing came earlier. On any
        // network error the body is dropped.
        done(ok, ok ? reply->readAll() : QByteArray(), sent, *received);
        // deleteLater is used because the reply is still emitting finished.
        reply->deleteLater();
    });
}

QByteArray PracticeSiteProcess::requestLog() const
{
    return get(QStringLiteral("/admin/requests"));
}

QByteArray PracticeSiteProcess::stderrOutput() const
{
    return readFile(m_stderrFile.fileName());
}

void PracticeSiteProcess::writeHostOverrides(const QString &iniPath) const
{
    // Keeps every other section; an older [site] section is replaced.
    QByteArray text;
    bool inSite = false;
    const QByteArray existing = readFile(iniPath);
    for (QByteArray line : existing.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // A header line switches the state: lines are copied until a [site] header (matched in any
        // case) and skipped up to the next header of another name.
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('['))
            inSite = trimmed.compare("[site]", Qt::CaseInsensitive) == 0;
        if (!inSite)
            text += line + "\r\n";
    }
    // Trailing blank lines are trimmed, leaving one CRLF after the last kept line, or nothing when
    // the file held only blank lines; the fresh [site] section then goes at the end.
    while (text.endsWith("\r\n\r\n") || text == "\r\n")
        text.chop(2);
    const QByteArray base = baseUrl().toUtf8();
    // All four hosts share the one base URL.
    text += "[site]\r\nsearch=" + base + "\r\nitem=" + base + "\r\ntime=" + base + "\r\nbid=" + base
            + "\r\n";
    writeFile(iniPath, text);
}

bool SiteFolder::start(const QStringList &siteArgs)
{
    // The site must be listening before its URL can be written. settings::kFileName is a relative
    // name, so it lands in the current folder.
    if (!site.startInLocalZone(siteArgs))
        return false;
    site.writeHostOverrides(settings::kFileName);
    return true;
}

}  // namespace testsupport
