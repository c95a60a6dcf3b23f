#include "siteserver.h"

#include "practicesite.h"

#include <QDateTime>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace practicesite {

namespace {

// When the last answer held back on a connection goes out, on the server's uptime clock.
const char *const kAnswerDueProperty = "practiceSiteAnswerDueMs";

void writeResponse(QHttpServerResponder &responder, const Response &res)
{
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(res.status));
    responder.writeHeader("Content-Type", res.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(res.body.size()));
    responder.writeHeader("Cache-Control", "no-store");
    for (const auto &h : res.headers)
        responder.writeHeader(h.first, h.second);
    responder.writeBody(res.body);
}

}  // namespace

PracticeSiteServer::PracticeSiteServer(PracticeSite *site, QObject *parent)
    : QAbstractHttpServer(parent), m_site(site)
{
    m_uptime.start();
}

void PracticeSiteServer::setAnswerDelay(int latencyMs, int jitterMs)
{
    m_latencyMs = qMax(0, latencyMs);
    m_jitterMs = qMax(0, jitterMs);
}

bool PracticeSiteServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Taken first, so bid timings are as close to arrival as this server can see.
    const qint64 receivedMs = QDateTime::currentMSecsSinceEpoch();

    Request req;
    req.receivedMs = receivedMs;
    req.method = QByteArray(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(
                                int(request.method())))
                     .toUpper();
    req.url = request.url();
    req.headers = request.headers();
    req.body = request.body();

    const Response res = m_site->handle(req);
    if (res.drop) {
        // Closed without a word, once the server is done with the request.
        QTimer::singleShot(0, socket, [target = QPointer<QTcpSocket>(socket)] {
            if (target)
                target->abort();
        });
        return true;
    }

    const int delayMs = m_latencyMs + int(QRandomGenerator::global()->bounded(m_jitterMs + 1));
    if (delayMs == 0) {
        QHttpServerResponder responder = makeResponder(request, socket);
        writeResponse(responder, res);
        return true;
    }

    // Answers on one connection leave in the order their requests came.
    const qint64 nowMs = m_uptime.elapsed();
    const qint64 dueMs = qMax(nowMs + delayMs, socket->property(kAnswerDueProperty).toLongLong());
    socket->setProperty(kAnswerDueProperty, dueMs);
    // The responder refers to the request, which the server keeps until the socket is
    // destroyed: while the socket lives, the responder may write.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    QTimer::singleShot(int(dueMs - nowMs), Qt::PreciseTimer, this,
                       [responder, res, target = QPointer<QTcpSocket>(socket)] {
                           // The client may have given up meanwhile.
                           if (target && target->state() == QAbstractSocket::ConnectedState)
                               writeResponse(*responder, res);
                       });
    return true;
}

void PracticeSiteServer::missingHandler(const QHttpServerRequest &, QTcpSocket *)
{
    // Never reached: handleRequest answers every request.
}

}  // namespace practicesite
