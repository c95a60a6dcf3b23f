#pragma once
// A small asynchronous HTTP/1.0 GET client on a plain (or TLS) socket. The page fetcher sends
// a short request of four lines, logs each as it goes out, and the clock measurement needs the
// moment the request left; Qt's own network access sends HTTP/1.1 with headers of its own and
// tells neither. It expects a hostile server: every answer is bounded in time and in size.
#include "clock.h"
#include "httpanswerparser.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <functional>

struct HttpGetOptions {
    QString agent;
    QString accept;
    int maxRelocations = 5;  // one more is a failure
    int timeoutMs = 30000;   // for the whole request, relocations included
    qint64 maxHeaderBytes = HttpAnswerParser::kDefaultMaxHeadBytes;  // of each answer's head
    qint64 maxBodyBytes = HttpAnswerParser::kDefaultMaxBodyBytes;
    // Tells the moments HttpGetResult::sent and received.
    const Clock *clock = &SystemClock::instance();
};

// HttpGetResult::error when it is neither 0 nor an error status. Socket failures have fixed
// numbers of their own, apart from any status code and the same on every platform, so that
// the diagnostic log reads the same wherever it was written.
namespace httperror {
constexpr int Aborted = 10004;
constexpr int BadAddress = 10022;  // not an http or https address, or no TLS for it
constexpr int Other = 10050;
constexpr int ConnectionReset = 10054;  // also: closed before the answer was complete
constexpr int TimedOut = 10060;         // the whole request's time limit
constexpr int ConnectionRefused = 10061;
constexpr int HostNotFound = 11001;
constexpr int TooLarge = 10997;   // the head or the body is over its limit
constexpr int BadAnswer = 10998;  // an answer that does not parse or cannot be followed
constexpr int TooManyRelocations = 10999;
}  // namespace httperror

struct HttpGetResult {
    // A final status below 400, or 401 or 407. Anything else, an unreachable host, a bad
    // answer and too many relocations are failures.
    bool ok = false;
    // 0 on success; the status code for an error status; an httperror number otherwise.
    int error = 0;
    int statusCode = 0;    // of the last response; 0 when none came
    QString reasonPhrase;  // of the last response, or what went wrong
    QStringList headerLines;
    QString contentType;
    QString docName;  // the last segment of the final address's path
    QByteArray body;  // of a complete final answer, also for an error status
    // The clock (HttpGetOptions::clock) when the final request went out and when its
    // answer began.
    double sent = 0;
    double received = 0;
};

// One GET and its relocations. Signals, in this order: command for each request line as
// it is sent (again for each relocation), docBegin when the final answer's head is in,
// docEnd when it has ended (also by failure), requestDone, then finished. finished comes
// exactly once for each start, also after abort() or a failure, and always from the event
// loop, never from inside start() or abort().
class HttpGetRequest : public QObject {
    Q_OBJECT

public:
    explicit HttpGetRequest(QObject *parent = nullptr);
    ~HttpGetRequest() override;  // ends a running request without a signal

    // One request at a time: a start while one runs is ignored.
    void start(const QString &url, const HttpGetOptions &options);
    // Ends the running request as a failure (httperror::Aborted); nothing when none runs.
    void abort();
    // From start() until finished has been emitted.
    bool isRunning() const { return m_running; }

signals:
    void command(const QString &line);
    void docBegin(const QString &contentType, const QString &docName);
    void docEnd();
    void requestDone(int error);
    void finished(const HttpGetResult &result);

private:
    void beginExchange(const QUrl &url);
    // From the event loop, unless the request has been ended or begun anew by then.
    void beginExchangeLater(const QUrl &url, quint64 generation);
    void sendRequest();
    void readAnswer(bool closed);
    bool headArrived();
    void socketFailed(QAbstractSocket::SocketError error);
    void dropSocket();
    void end(int error, const QString &reason);

    HttpGetOptions m_options;
    HttpGetResult m_result;
    QUrl m_url;
    int m_relocations = 0;
    bool m_running = false;
    bool m_ending = false;  // the end is decided; its signals are on their way
    bool m_docBegun = false;
    bool m_headSeen = false;  // of the current exchange
    bool m_answerBegun = false;
    quint64 m_generation = 0;  // tells a queued step whether its request is still the one
    QTimer m_deadline;
    QPointer<QAbstractSocket> m_socket;
    HttpAnswerParser m_parser;
    QByteArray m_readBuffer;
};
