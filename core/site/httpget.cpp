/*
 * Fetches one address with a hand-built HTTP/1.0 GET over a TCP or TLS socket, follows
 * relocations, and reports the outcome through signals. start resets the result and queues
 * beginExchange, which opens a socket per exchange. sendRequest writes the request once connected,
 * readAnswer feeds each arriving piece to a fresh HttpAnswerParser, and headArrived either queues
 * the next exchange or announces the document. Every way out goes through end, which drops the
 * socket and queues docEnd, requestDone and finished. m_generation, bumped by each start, lets
 * queued work and code after an emitted signal see that a slot has replaced or ended the request.
 */
#include "httpget.h"

#include <QNetworkProxy>
#include <QTcpSocket>
#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif

#include <utility>

namespace {

// Read in pieces no larger than this, so that one busy connection cannot starve the event
// loop and the socket never holds more than this unread.
const qint64 kReadPiece = 64 * 1024;

int socketErrorNumber(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return httperror::ConnectionRefused;
    case QAbstractSocket::HostNotFoundError:
        return httperror::HostNotFound;
    case QAbstractSocket::SocketTimeoutError:
        return httperror::TimedOut;
    case QAbstractSocket::RemoteHostClosedError:
        return httperror::ConnectionReset;
    default:
        return httperror::Other;
    }
}

// A close before the answer ended is reported like a reset connection, and malformed answers
// become BadAnswer.
int failureNumber(HttpAnswerParser::Failure failure)
{
    switch (failure) {
    case HttpAnswerParser::Failure::TooLarge:
        return httperror::TooLarge;
    case HttpAnswerParser::Failure::Truncated:
        return httperror::ConnectionReset;
    default:
        return httperror::BadAnswer;
    }
}

bool isRelocation(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QString docNameOf(const QUrl &url)
{
    const QString name = url.fileName();
    return name.isEmpty() ? QStringLiteral("default.htm") : name;
}

}  // namespace

HttpGetRequest::HttpGetRequest(QObject *parent) : QObject(parent)
{
    m_readBuffer.resize(kReadPiece);
    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 5 % late
    // The deadline runs across the whole request, relocations included: start arms it and no
    // exchange restarts it.
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        end(httperror::TimedOut,
            QStringLiteral("No complete answer within %1 ms").arg(m_options.timeoutMs));
    });
}

HttpGetRequest::~HttpGetRequest()
{
    dropSocket();
}

void HttpGetRequest::start(const QString &url, const HttpGetOptions &options)
{
    if (m_running) {
        qWarning("HttpGetRequest::start: a request is already running; %s ignored",
                 qPrintable(url));
        return;
    }
    m_options = options;
    if (!m_options.clock)
        m_options.clock = &SystemClock::instance();
    m_result = HttpGetResult();
    m_relocations = 0;
    m_running = true;
    m_ending = false;
    m_docBegun = false;
    // The new generation makes any exchange still queued from an earlier request do nothing.
    const quint64 generation = ++m_generation;
    m_deadline.start(qMax(0, m_options.timeoutMs));
    // Even an address that cannot be used fails from the event loop, never from here.
    beginExchangeLater(QUrl(url), generation);
}

void HttpGetRequest::beginExchangeLater(const QUrl &url, quint64 generation)
{
    QMetaObject::invokeMethod(
        this,
        [this, generation, url] {
            // Skipped when start has begun another request since, or when the request is already
            // ending.
            if (generation == m_generation && !m_ending)
                beginExchange(url);
        },
        Qt::QueuedConnection);
}

void HttpGetRequest::abort()
{
    end(httperror::Aborted, QStringLiteral("Aborted"));
}

void HttpGetRequest::beginExchange(const QUrl &url)
{
    // An address that cannot be used leaves the last answer's status and headers in place.
    const QString scheme = url.scheme().toLower();
    const bool tls = scheme == QLatin1String("https");
    if (!url.isValid() || (!tls && scheme != QLatin1String("http")) || url.host().isEmpty()) {
        end(httperror::BadAddress,
            (m_relocations > 0
                 ? QStringLiteral("Relocation to an address that is not http or https: %1")
                 : QStringLiteral("Not an http or https address: %1"))
                .arg(url.toString()));
        return;
    }

    // Each exchange gets a fresh parser and clears the previous exchange's status, headers and
    // times, so after a relocation the result describes only the last answer.
    m_url = url;
    m_parser = HttpAnswerParser(m_options.maxHeaderBytes, m_options.maxBodyBytes);
    m_headSeen = false;
    m_answerBegun = false;
    m_result.statusCode = 0;
    m_result.reasonPhrase.clear();
    m_result.headerLines.clear();
    m_result.sent = 0;
    m_result.received = 0;

    QAbstractSocket *socket = nullptr;
    if (tls) {
#if QT_CONFIG(ssl)
        if (QSslSocket::supportsSsl()) {
            auto *ssl = new QSslSocket(this);
            // TLS sockets send the request once the handshake is done; plain ones send it once
            // connected.
            connect(ssl, &QSslSocket::encrypted, this, &HttpGetRequest::sendRequest);
            socket = ssl;
        }
#endif
        if (!socket) {
            end(httperror::BadAddress, QStringLiteral("No TLS support for %1").arg(url.toString()));
            return;
        }
    } else {
        socket = new QTcpSocket(this);
        connect(socket, &QAbstractSocket::connected, this, &HttpGetRequest::sendRequest);
    }
    m_socket = socket;
    socket->setProxy(QNetworkProxy::NoProxy);
    socket->setReadBufferSize(kReadPiece);
    connect(socket, &QIODevice::readyRead, this, [this] { readAnswer(false); });
    // A close by the server is read as the possible end of a body without a length, not as an
    // error.
    connect(socket, &QAbstractSocket::disconnected, this, [this] { readAnswer(true); });
    connect(socket, &QAbstractSocket::errorOccurred, this, &HttpGetRequest::socketFailed);

    const quint16 port = quint16(url.port(tls ? 443 : 80));
#if QT_CONFIG(ssl)
    if (tls) {
        static_cast<QSslSocket *>(socket)->connectToHostEncrypted(url.host(), port);
        return;
    }
#endif
    socket->connectToHost(url.host(), port);
}

void HttpGetRequest::sendRequest()
{
    if (m_ending || !m_socket)
        return;
    const QString host = m_url.host();
    // An IPv6 host contains colons and goes in brackets. The port is added only when it is not the
    // scheme's default, e.g. "[::1]:8080".
    QString hostHeader =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    const int defaultPort =
        m_url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    const int port = m_url.port(defaultPort);
    if (port != defaultPort)
        hostHeader += QLatin1Char(':') + QString::number(port);
    // Path and query only; an empty target becomes "/".
    QString target = QString::fromLatin1(
        m_url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment));
    if (target.isEmpty())
        target = QStringLiteral("/");

    const QStringList commands = {
        QStringLiteral("GET %1 HTTP/1.0").arg(target),
        QStringLiteral("Accept: %1").arg(m_options.accept),
        QStringLiteral("User-Agent: %1").arg(m_options.agent),
        QStringLiteral("Host: %1").arg(hostHeader),
    };
    const quint64 generation = m_generation;
    QByteArray request;
    // Each line is announced before anything is written. A slot that ends or restarts the request
    // stops it here, and nothing reaches the socket.
    for (const QString &line : commands) {
        request += line.toLatin1() + "\r\n";
        emit command(line);
        if (generation != m_generation || m_ending)
            return;  // a slot has ended the request
    }
    request += "\r\n";
    m_socket->write(request);
    m_socket->flush();
    m_result.sent = m_options.clock->Now();
}

// What has arrived goes to the parser; closed says the server has closed the connection.
void HttpGetRequest::readAnswer(bool closed)
{
    if (m_ending || !m_socket)
        return;
    QAbstractSocket *socket = m_socket;
    // Reading stops as soon as the parser settles, so any bytes after a complete answer stay
    // unread.
    while (m_parser.state() == HttpAnswerParser::State::NeedMore) {
        const qint64 n = socket->read(m_readBuffer.data(), m_readBuffer.size());
        if (n <= 0)
            break;
        if (!m_answerBegun) {
            m_answerBegun = true;
            m_result.received = m_options.clock->Now();
        }
        m_parser.feed(m_readBuffer.constData(), n);
    }
    // After the last bytes are fed, the close either settles a body that runs until the close or
    // fails an answer that was cut off.
    if (closed)
        m_parser.close();
    // headArrived runs once per exchange, the first time the parser reports a complete head, and
    // before the body's outcome is looked at.
    if (!m_headSeen && m_parser.headComplete()) {
        m_headSeen = true;
        if (!headArrived())
            return;
    }
    switch (m_parser.state()) {
    case HttpAnswerParser::State::NeedMore:
        return;
    case HttpAnswerParser::State::Complete: {
        m_result.body = m_parser.body();
        const int status = m_parser.status();
        // 401 and 407 count as success along with everything below 400. Any other status becomes
        // the error number, e.g. a complete 404 ends with error 404.
        const bool ok = status < 400 || status == 401 || status == 407;
        end(ok ? 0 : status, QString());
        return;
    }
    case HttpAnswerParser::State::Failed:
        end(failureNumber(m_parser.failure()), m_parser.failureText());
        return;
    }
}

// The status and headers of an answer are in: follow a relocation, or begin the document.
// False when this exchange is over.
bool HttpGetRequest::headArrived()
{
    const int status = m_parser.status();
    m_result.statusCode = status;
    m_result.reasonPhrase = m_parser.reasonPhrase();
    m_result.headerLines = m_parser.headerLines();

    if (isRelocation(status)) {
        const QString location = m_parser.header(QStringLiteral("Location"));
        if (location.isEmpty()) {
            end(httperror::BadAnswer,
                QStringLiteral("Relocation (%1) without a Location header").arg(status));
            return false;
        }
        // With maxRelocations 2, two relocations are followed and the third fails; 0 follows none.
        if (m_relocations >= m_options.maxRelocations) {
            end(httperror::TooManyRelocations, QStringLiteral("Too many relocations (more than %1)")
                                                   .arg(m_options.maxRelocations));
            return false;
        }
        ++m_relocations;
        // The relocation's own body is of no use; its connection goes at once.
        dropSocket();
        // Location may be relative; it is resolved against the address just fetched.
        beginExchangeLater(m_url.resolved(QUrl(location)), m_generation);
        return false;
    }

    m_result.contentType = m_parser.header(QStringLiteral("Content-Type"));
    m_result.docName = docNameOf(m_url);
    m_docBegun = true;
    const quint64 generation = m_generation;
    // The slot may end or restart the request, and the generation check tells the caller to stop.
    emit docBegin(m_result.contentType, m_result.docName);
    return generation == m_generation && !m_ending;
}

void HttpGetRequest::socketFailed(QAbstractSocket::SocketError error)
{
    // A close by the server may end the body; disconnected() deals with it.
    if (error == QAbstractSocket::RemoteHostClosedError || !m_socket)
        return;
    end(socketErrorNumber(error), m_socket->errorString());
}

void HttpGetRequest::dropSocket()
{
    if (!m_socket)
        return;
    QAbstractSocket *socket = m_socket;
    m_socket = nullptr;
    // Signals are cut before the abort, so the abort's own disconnected or error signals never
    // reach this object. deleteLater is used because this may run inside one of the socket's own
    // signals.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

// Everything stops now; the signals follow from the event loop. A null reason keeps the
// answer's own reason phrase.
void HttpGetRequest::end(int error, const QString &reason)
{
    // Only the first end counts; later calls, e.g. abort after the deadline fired, do nothing.
    if (!m_running || m_ending)
        return;
    m_ending = true;
    m_deadline.stop();
    dropSocket();
    m_result.error = error;
    m_result.ok = error == 0;
    if (!reason.isNull())
        m_result.reasonPhrase = reason;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The result is copied before any signal is emitted, so a slot that starts the next
            // request cannot change what finished reports.
            const HttpGetResult result = m_result;
            // docEnd comes only when docBegin was emitted, and the flag is reset so it is not sent
            // twice.
            if (std::exchange(m_docBegun, false))
                emit docEnd();
            emit requestDone(result.error);
            m_running = false;  // a slot of finished may start the next request
            emit finished(result);
        },
        Qt::QueuedConnection);
}
