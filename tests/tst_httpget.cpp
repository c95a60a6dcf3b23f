// The HTTP client against a server that misbehaves on purpose, and its answer parser alone.
#include "httpanswerparser.h"
#include "httpget.h"
#include "testsupport.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// What the server does once its pieces are sent.
enum Ending {
    Close,        // closes the connection
    Open,         // keeps it open and says nothing more
    Repeat,       // sends the last piece again and again, as fast as it goes
    Drip,         // sends every byte on its own, then closes
    DripForever,  // sends every byte on its own, then the last piece's bytes for ever
};

// Answers every request with the pieces it was given, a short pause between them, so that
// they reach the client in separate reads. Two paths answer by themselves: "/hop/N"
// relocates to "/hop/N-1" (an absolute address for odd N) until "/hop/0" gives the pieces,
// and "/loop" relocates to itself.
class MisbehavingServer {
public:
    // Listens on the loopback address at a port the system picks, which base() reads back. One
    // newConnection signal may stand for several connections, so the loop takes every pending one.
    MisbehavingServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                accept(socket);
        });
    }

    // Also ends the connections of the case before.
    void answer(const QByteArrayList &pieces, int ending, int delayMs = 0)
    {
        // Sockets that have closed delete themselves, which leaves their QPointer null, so only
        // live ones are aborted.
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets)) {
            if (socket)
                socket->abort();
        }
        m_sockets.clear();
        // received restarts with each case, so index 0 is the first connection of the current
        // case.
        received.clear();
        m_pieces = pieces;
        m_ending = ending;
        m_delayMs = delayMs;
    }

    QString base() const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }
    QString url(const QString &path) const { return base() + path; }

    // The bytes each connection sent, in the order of the connections.
    QByteArrayList received;

private:
    // Records each connection's bytes in its own slot of received, and serves the request once its
    // head, up to the first blank line, has arrived, possibly over several reads.
    void accept(QTcpSocket *socket)
    {
        // Turns off Nagle's delay so small pieces leave at once instead of being merged with the
        // next.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_sockets.append(socket);
        // The slot index is fixed now, so the read handler keeps writing to this connection's
        // entry while later connections add theirs.
        const qsizetype index = received.size();
        received.append(QByteArray());
        // Parented to the socket, the timer is destroyed with it, so its ticks stop when the
        // socket goes.
        auto *timer = new QTimer(socket);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, timer, index] {
            QByteArray &bytes = received[index];
            // Checked before the new bytes are added, so a request is served only on the read that
            // completes its head; bytes that come later are still recorded.
            const bool served = bytes.contains("\r\n\r\n");
            bytes += socket->readAll();
            if (served)
                return;
            if (bytes.startsWith('\x16')) {
                socket->disconnectFromHost();  // a TLS handshake: no HTTPS here
                return;
            }
            if (bytes.contains("\r\n\r\n"))
                serve(socket, timer, bytes);
        });
    }

    // Picks what to send for the request's path, then sends it one piece per timer tick until the
    // pieces run out and the chosen ending takes over.
    void serve(QTcpSocket *socket, QTimer *timer, const QByteArray &request)
    {
        // The second space-separated word of the request line, e.g. "/hop/3" from "GET /hop/3
        // HTTP/1.0"; empty if there is none.
        const QByteArray path = request.split(' ').value(1);
        QByteArrayList pieces = m_pieces;
        int ending = m_ending;
        if (path.startsWith("/hop/") && path.mid(5).toInt() > 0) {
            const int n = path.mid(5).toInt();
            const QByteArray next =
                (n % 2 ? base().toLatin1() : QByteArray()) + "/hop/" + QByteArray::number(n - 1);
            pieces = {"HTTP/1.0 302 Found\r\nLocation: " + next + "\r\n\r\nmoved"};
            ending = Close;
        } else if (path == "/loop") {
            pieces = {"HTTP/1.0 302 Found\r\nLocation: /loop\r\n\r\n"};
            ending = Close;
        }
        // A "%BASE%" in a piece becomes this server's address, so an answer can point back at it.
        for (QByteArray &piece : pieces)
            piece.replace("%BASE%", base().toLatin1());
        // Taken before dripping, so Repeat and DripForever use the whole last piece rather than
        // its last byte; with no pieces it is empty.
        const QByteArray last = pieces.value(pieces.size() - 1);
        const bool drip = ending == Drip || ending == DripForever;
        // Each byte becomes a piece of its own: "HTTP" becomes four pieces, sent one per tick.
        if (drip) {
            QByteArrayList bytes;
            for (const QByteArray &piece : std::as_const(pieces)) {
                for (const char c : piece)
                    bytes.append(QByteArray(1, c));
            }
            pieces = bytes;
        }
        // Shared pointers because the tick lambda captures by value; every tick then works on the
        // same queue and the same count.
        auto queue = std::make_shared<QByteArrayList>(pieces);
        auto sent = std::make_shared<qsizetype>(0);
        // Drips go 2 ms apart, so the 68 bytes of the plain answer take about 136 ms, well inside
        // kAmple.
        const int gap = drip ? 2 : ending == Repeat ? 1 : 15;
        QObject::connect(timer, &QTimer::timeout, socket, [=] {
            // The start below waits delayMs for the first tick; each tick then sets the gap before
            // the next.
            timer->setInterval(queue->isEmpty() && ending == Repeat ? 1 : gap);
            if (!queue->isEmpty()) {
                socket->write(queue->takeFirst());
                return;
            }
            switch (ending) {
            case Close:
            case Drip:
                timer->stop();
                socket->disconnectFromHost();
                return;
            case Open:
                timer->stop();
                return;
            case Repeat:
                // Fills the socket's buffer with copies of the last piece up to 256 KiB per tick,
                // so the stream never pauses while the queued bytes stay bounded.
                while (socket->state() == QAbstractSocket::ConnectedState
                       && socket->bytesToWrite() < 256 * 1024 && socket->write(last) > 0) {
                }
                return;
            case DripForever:
                // One byte per tick, stepping through the last piece and wrapping round: with "X:
                // y\r\n" the bytes go X, colon, blank, y, CR, LF, then X again.
                socket->write(last.mid((*sent)++ % last.size(), 1));
                return;
            }
        });
        // The delay applies once, before the first piece; timeLimitCoversRelocations sets it to
        // 150 ms.
        timer->start(m_delayMs);
    }

    QTcpServer m_server;
    // QPointer, because sockets delete themselves on disconnect and answer() must not touch a
    // deleted one.
    QList<QPointer<QTcpSocket>> m_sockets;
    QByteArrayList m_pieces;
    // Held as an int because the test tables pass endings as int.
    int m_ending = Close;
    int m_delayMs = 0;
};

// The agent and accept texts come back in the request's header lines, as signalOrder expects.
HttpGetOptions options(int timeoutMs)
{
    HttpGetOptions o;
    o.agent = QStringLiteral("Tester/1.0");
    o.accept = QStringLiteral("*/*");
    o.timeoutMs = timeoutMs;
    return o;
}

// The signals of one request, in order, and the result it finished with.
struct Run {
    // The result carried by the last finished signal seen.
    HttpGetResult result;
    QStringList signalsSeen;
    // Counts finished signals, so a second end of one request shows as 2.
    int finished = 0;

    // Logs each signal as a line of text in the order it arrives, e.g. "requestDone 0"; finished
    // also stores the result and ends a running wait() once the awaited count is reached.
    void watch(HttpGetRequest &request)
    {
        QObject::connect(&request, &HttpGetRequest::command, &request, [this](const QString &line) {
            signalsSeen << QStringLiteral("command ") + line;
        });
        QObject::connect(&request, &HttpGetRequest::docBegin, &request,
                         [this](const QString &type, const QString &name) {
                             signalsSeen << QStringLiteral("docBegin %1 %2").arg(type, name);
                         });
        QObject::connect(&request, &HttpGetRequest::docEnd, &request,
                         [this] { signalsSeen << QStringLiteral("docEnd"); });
        QObject::connect(&request, &HttpGetRequest::requestDone, &request, [this](int error) {
            signalsSeen << QStringLiteral("requestDone %1").arg(error);
        });
        QObject::connect(&request, &HttpGetRequest::finished, &request,
                         [this](const HttpGetResult &r) {
                             signalsSeen << QStringLiteral("finished");
                             result = r;
                             ++finished;
                             // m_loop is set only inside wait(), so a finished that comes at any
                             // other time is only counted.
                             if (m_loop && finished >= m_awaited)
                                 m_loop->quit();
                         });
    }
    // Until finished has come that many times in all. Generous: a request that does not end
    // by its own limit is a fault in itself. (An event loop of its own, as QTest::qWaitFor
    // sleeps 10 ms between rounds.)
    bool wait(int timeoutMs, int count = 1)
    {
        QEventLoop loop;
        // An outer limit 10 s beyond the request's own, so a request that never ends fails the
        // test instead of hanging it.
        QTimer::singleShot(timeoutMs + 10000, &loop, &QEventLoop::quit);
        m_loop = &loop;
        m_awaited = count;
        // If enough finished signals came already, the loop is not run at all, since nothing would
        // quit it.
        if (finished < count)
            loop.exec();
        // Cleared so that a later finished does not quit a loop that no longer exists.
        m_loop = nullptr;
        return finished >= count;
    }

private:
    QEventLoop *m_loop = nullptr;
    // How many finished signals the running wait() is waiting for.
    int m_awaited = 1;
};

// One request from start to its first finished; its signal connections go with the request when
// this returns.
Run fetch(const QString &url, const HttpGetOptions &o)
{
    HttpGetRequest request;
    Run run;
    run.watch(request);
    request.start(url, o);
    run.wait(o.timeoutMs);
    return run;
}

// A 1.1 head with chunked encoding and no length, so the body must come as chunks.
const QByteArray kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
// Long enough for every request that ends by itself; short for those that must time out.
const int kAmple = 10000;
const int kShort = 600;

}  // namespace

class TestHttpGet : public QObject {
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void signalOrder_data();
    void signalOrder();
    void finishedOnlyFromTheEventLoop_data();
    void finishedOnlyFromTheEventLoop();
    void abortEndsOnce_data();
    void abortEndsOnce();
    void timeLimitCoversRelocations();
    void momentsComeFromTheOptionsClock();
    void httpsGoesThroughTls();

    void parserEverySplit_data();
    void parserEverySplit();
    void parserAccepts_data();
    void parserAccepts();
    void parserRejects_data();
    void parserRejects();

private:
    // One server for every test function; each case calls answer() first, which also drops the
    // previous case's connections.
    MisbehavingServer m_server;
};

// Each case sets how the server answers a path and how long the request may take, and gives the
// error, status, body and a part of the reason phrase it must end with. Error 0 means success; 401
// counts as an answer, while 404 fails with its status as the error.
void TestHttpGet::answers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<int>("ending");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reason");  // a part of the reason phrase

    // The length ends the body, so the Open ending works: the client must not need a close.
    const QByteArray plain =
        "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5\r\n\r\nhello";
    const QByteArray x16k(16 * 1024, 'x');

    QTest::newRow("plain") << "/doc.htm" << QByteArrayList{plain} << int(Open) << kAmple << 0 << 200
                           << QByteArray("hello") << "OK";
    // The CR LF after each chunk's data comes in a later read, and once its CR and LF come in
    // separate reads.
    QTest::newRow("chunk data and its CR LF in separate reads")
        << "/doc.htm" << QByteArrayList{kChunkedHead + "5\r\nhello",
                                        "\r\n",
                                        "6\r\n world",
                                        "\r",
                                        "\n0\r\n",
                                        "\r\n"}
        << int(Open) << kAmple << 0 << 200 << QByteArray("hello world") << "OK";
    // The size line "10;ext=1" arrives in two reads; hex 10 is the 16 bytes that follow, and the
    // extension after ";" is passed over.
    QTest::newRow("chunk size line split")
        << "/doc.htm"
        << QByteArrayList{kChunkedHead + "1", "0;ext=1\r\n0123456789abcdef\r\n0", "\r\n\r\n"}
        << int(Open) << kAmple << 0 << 200 << QByteArray("0123456789abcdef") << "OK";
    QTest::newRow("until close") << "/doc.htm"
                                 << QByteArrayList{"HTTP/1.0 200 OK\r\n\r\n", "one ", "two"}
                                 << int(Close) << kAmple << 0 << 200 << QByteArray("one two")
                                 << "OK";
    QTest::newRow("bare LF head") << "/doc.htm"
                                  << QByteArrayList{"HTTP/1.0 200 OK\nContent-Length: 3\n\nabc"}
                                  << int(Open) << kAmple << 0 << 200 << QByteArray("abc") << "OK";
    QTest::newRow("whole answer byte by byte") << "/doc.htm" << QByteArrayList{plain} << int(Drip)
                                               << kAmple << 0 << 200 << QByteArray("hello") << "OK";
    // /hop/5 relocates through 4, 3, 2 and 1 to /hop/0: five relocations, which the client still
    // follows.
    QTest::newRow("five relocations") << "/hop/5" << QByteArrayList{plain} << int(Close) << kAmple
                                      << 0 << 200 << QByteArray("hello") << "OK";
    // The length wins over extra bytes: only "hel" of "hello" is kept.
    QTest::newRow("Content-Length shorter than the body")
        << "/doc.htm" << QByteArrayList{"HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nhello"}
        << int(Close) << kAmple << 0 << 200 << QByteArray("hel") << "OK";
    QTest::newRow("401 is an answer")
        << "/doc.htm" << QByteArrayList{"HTTP/1.0 401 Who\r\nContent-Length: 2\r\n\r\nno"}
        << int(Close) << kAmple << 0 << 401 << QByteArray("no") << "Who";
    // The body of a failing page still comes back with the error.
    QTest::newRow("404 fails with its page")
        << "/doc.htm" << QByteArrayList{"HTTP/1.0 404 Not Found\r\nContent-Length: 4\r\n\r\ngone"}
        << int(Close) << kAmple << 404 << 404 << QByteArray("gone") << "Not Found";

    // Faults a hostile or broken server could cause.
    QTest::newRow("negative chunk size")
        << "/doc.htm" << QByteArrayList{kChunkedHead + "-5\r\nhello\r\n0\r\n\r\n"} << int(Open)
        << kAmple << httperror::BadAnswer << 200 << QByteArray() << "chunk size";
    // 21 hex digits need 84 bits, so the size fits no integer and is refused as too large, not as
    // malformed.
    QTest::newRow("chunk size past every integer")
        << "/doc.htm" << QByteArrayList{kChunkedHead + "fffffffffffffffffffff\r\nhello\r\n"}
        << int(Open) << kAmple << httperror::TooLarge << 200 << QByteArray() << "larger";
    // The byte after the five data bytes must start a line break; an "X" there makes the answer
    // bad.
    QTest::newRow("chunk data without its CR LF")
        << "/doc.htm" << QByteArrayList{kChunkedHead + "5\r\nhelloX\r\n0\r\n\r\n"} << int(Open)
        << kAmple << httperror::BadAnswer << 200 << QByteArray() << "line break";
    QTest::newRow("truncated chunk")
        << "/doc.htm" << QByteArrayList{kChunkedHead + "5\r\nhel"} << int(Close) << kAmple
        << httperror::ConnectionReset << 200 << QByteArray() << "chunked body";
    QTest::newRow("Content-Length longer than the body, closed")
        << "/doc.htm" << QByteArrayList{"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhe"}
        << int(Close) << kAmple << httperror::ConnectionReset << 200 << QByteArray() << "2 of 5";
    // Left open, the missing three bytes never come, so the time limit ends it instead of a reset.
    QTest::newRow("Content-Length longer than the body, left open")
        << "/doc.htm" << QByteArrayList{"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhe"}
        << int(Open) << kShort << httperror::TimedOut << 200 << QByteArray() << "within";
    // 2147483648 is 2^31, one past the largest 32-bit signed value; the reason quotes the
    // announced number.
    QTest::newRow("2 GB body announced")
        << "/doc.htm"
        << QByteArrayList{"HTTP/1.0 200 OK\r\nContent-Length: 2147483648\r\n\r\n", x16k}
        << int(Repeat) << kAmple << httperror::TooLarge << 200 << QByteArray() << "2147483648";
    QTest::newRow("endless body") << "/doc.htm" << QByteArrayList{"HTTP/1.0 200 OK\r\n\r\n", x16k}
                                  << int(Repeat) << kAmple << httperror::TooLarge << 200
                                  << QByteArray() << "larger";
    // Hex 4000 is 16384, the size of x16k, so every repeat is a well-formed chunk and the body
    // only grows until the limit stops it.
    QTest::newRow("endless chunked body")
        << "/doc.htm" << QByteArrayList{kChunkedHead, "4000\r\n" + x16k + "\r\n"} << int(Repeat)
        << kAmple << httperror::TooLarge << 200 << QByteArray() << "larger";
    // A head that never ends with a blank line; the status stays 0 because the head never
    // completes.
    QTest::newRow("header flood") << "/doc.htm"
                                  << QByteArrayList{"HTTP/1.0 200 OK\r\n",
                                                    "X-Flood: " + QByteArray(1000, 'a') + "\r\n"}
                                  << int(Repeat) << kAmple << httperror::TooLarge << 0
                                  << QByteArray() << "head";
    QTest::newRow("endless header line")
        << "/doc.htm" << QByteArrayList{"HTTP/1.0 200 OK\r\nX-Flood: ", x16k} << int(Repeat)
        << kAmple << httperror::TooLarge << 0 << QByteArray() << "head";
    QTest::newRow("garbage status line")
        << "/doc.htm" << QByteArrayList{"garbage\r\n\r\nhello"} << int(Close) << kAmple
        << httperror::BadAnswer << 0 << QByteArray() << "status line";
    QTest::newRow("302 without Location")
        << "/doc.htm" << QByteArrayList{"HTTP/1.0 302 Found\r\nContent-Length: 0\r\n\r\n"}
        << int(Open) << kAmple << httperror::BadAnswer << 302 << QByteArray() << "Location";
    // The failure reason names the address that was refused.
    QTest::newRow("relocation to ftp")
        << "/doc.htm" << QByteArrayList{"HTTP/1.0 301 Moved\r\nLocation: ftp://127.0.0.1/x\r\n\r\n"}
        << int(Open) << kAmple << httperror::BadAddress << 301 << QByteArray()
        << "ftp://127.0.0.1/x";
    // The server answers /loop by itself, so no pieces are needed; every answer relocates to the
    // same path.
    QTest::newRow("relocation loop")
        << "/loop" << QByteArrayList{} << int(Open) << kAmple << httperror::TooManyRelocations
        << 302 << QByteArray() << "more than 5";
    // One relocation more than "five relocations" above: the sixth is refused, and the 302 status
    // is kept.
    QTest::newRow("six relocations")
        << "/hop/6" << QByteArrayList{plain} << int(Open) << kAmple << httperror::TooManyRelocations
        << 302 << QByteArray() << "more than 5";
    QTest::newRow("never answers") << "/doc.htm" << QByteArrayList{} << int(Open) << kShort
                                   << httperror::TimedOut << 0 << QByteArray() << "within";
    // Bytes keep coming but the head never ends, so the limit covers the whole request, not
    // silence alone.
    QTest::newRow("endless head byte by byte")
        << "/doc.htm" << QByteArrayList{"HTTP/1.0 200 OK\r\n", "X: y\r\n"} << int(DripForever)
        << kShort << httperror::TimedOut << 0 << QByteArray() << "within";
    // The server closes once its empty queue runs out, having sent nothing.
    QTest::newRow("closed without an answer")
        << "/doc.htm" << QByteArrayList{} << int(Close) << kAmple << httperror::ConnectionReset << 0
        << QByteArray() << "before any answer";
}

void TestHttpGet::answers()
{
    QFETCH(QString, path);
    QFETCH(QByteArrayList, pieces);
    QFETCH(int, ending);
    QFETCH(int, timeoutMs);
    QFETCH(int, error);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);

    m_server.answer(pieces, ending);
    const Run run = fetch(m_server.url(path), options(timeoutMs));
    // Exactly one finished, whichever way the request ended.
    QCOMPARE(run.finished, 1);
    const HttpGetResult &r = run.result;
    QVERIFY2(r.reasonPhrase.contains(reason), qPrintable(r.reasonPhrase));
    QCOMPARE(r.error, error);
    QCOMPARE(r.ok, error == 0);
    QCOMPARE(r.statusCode, status);
    QCOMPARE(r.body, body);
}

// The document's signals come only for an answer that is not relocated, and every
// docBegin has its docEnd.
void TestHttpGet::signalOrder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QStringList>("expected");

    // The port the Host line must carry.
    const QString port = QString::number(QUrl(m_server.base()).port());
    // The four lines logged for the request to /hop/0: the request line, then Accept, User-Agent
    // and Host.
    const QStringList commands0 = {"command GET /hop/0 HTTP/1.0", "command Accept: */*",
                                   "command User-Agent: Tester/1.0",
                                   "command Host: 127.0.0.1:" + port};
    QStringList commands1 = commands0;
    commands1[0] = "command GET /hop/1 HTTP/1.0";

    // /hop/1 relocates to /hop/0, so both requests are logged, but the document signals come only
    // for the final answer; docBegin carries the type and the last path segment, "0" here.
    QTest::newRow("relocated page")
        << "/hop/1"
        << QByteArrayList{"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                          "1\r\n\r\nx"}
        << commands1 + commands0
               + QStringList{"docBegin text/plain 0", "docEnd", "requestDone 0", "finished"};
    // No Content-Type gives an empty type, hence the double blank in "docBegin  0"; the 500 page
    // still opens and closes a document.
    QTest::newRow("error page") << "/hop/0"
                                << QByteArrayList{"HTTP/1.0 500 Oops\r\nContent-Length: 1\r\n\r\nx"}
                                << commands0
                                       + QStringList{"docBegin  0", "docEnd", "requestDone 500",
                                                     "finished"};
    // The announced length is over the limit, yet docBegin and docEnd still come as a pair before
    // requestDone reports TooLarge.
    QTest::newRow("body over the limit")
        << "/hop/0" << QByteArrayList{"HTTP/1.0 200 OK\r\nContent-Length: 99999999\r\n\r\n"}
        << commands0
               + QStringList{"docBegin  0", "docEnd",
                             QStringLiteral("requestDone %1").arg(httperror::TooLarge), "finished"};
    // Without a head no document begins, so only requestDone and finished follow the commands.
    QTest::newRow("no head") << "/hop/0" << QByteArrayList{"nonsense\r\n\r\n"}
                             << commands0
                                    + QStringList{
                                        QStringLiteral("requestDone %1").arg(httperror::BadAnswer),
                                        "finished"};
}

void TestHttpGet::signalOrder()
{
    QFETCH(QString, path);
    QFETCH(QByteArrayList, pieces);
    QFETCH(QStringList, expected);

    // The server closes after its pieces, so every case ends by itself.
    m_server.answer(pieces, Close);
    const Run run = fetch(m_server.url(path), options(kAmple));
    QCOMPARE(run.signalsSeen, expected);
}

// Failures that can be known as soon as start() is called.
void TestHttpGet::finishedOnlyFromTheEventLoop_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("error");

    QTest::newRow("not an address") << "::" << httperror::BadAddress;
    QTest::newRow("ftp") << "ftp://127.0.0.1/x" << httperror::BadAddress;
    // A port with no listener, so the connection is refused.
    QTest::newRow("nobody listening")
        << QStringLiteral("http://127.0.0.1:%1/").arg(testsupport::unusedPort())
        << httperror::ConnectionRefused;
}

// Even a failure found at once must be reported later, from the event loop, never inside start().
void TestHttpGet::finishedOnlyFromTheEventLoop()
{
    QFETCH(QString, url);
    QFETCH(int, error);

    HttpGetRequest request;
    Run run;
    run.watch(request);
    request.start(url, options(kAmple));
    // Nothing has come yet, and the request still counts as running.
    QCOMPARE(run.finished, 0);
    QVERIFY(request.isRunning());
    QVERIFY(run.wait(kAmple));
    QVERIFY(!request.isRunning());
    QCOMPARE(run.result.error, error);
    QVERIFY(!run.result.reasonPhrase.isEmpty());
    // Nothing was sent, so no command lines come before the two end signals.
    const QStringList firstSignals{QStringLiteral("requestDone %1").arg(error), "finished"};
    QCOMPARE(run.signalsSeen, firstSignals);

    // A second start ends the same way, later: by then a second end of the first would have
    // come too.
    request.start(url, options(kAmple));
    // start() must not deliver the second end before it returns either.
    QCOMPARE(run.finished, 1);
    QVERIFY(run.wait(kAmple, 2));
    QCOMPARE(run.signalsSeen, firstSignals + firstSignals);
}

void TestHttpGet::abortEndsOnce_data()
{
    QTest::addColumn<QString>("when");
    // The abort comes before any event has run, while the server keeps silent, or from a slot on
    // docBegin.
    QTest::newRow("before the connection") << "start";
    QTest::newRow("while the server is silent") << "silent";
    QTest::newRow("in a docBegin slot") << "docBegin";
}

void TestHttpGet::abortEndsOnce()
{
    QFETCH(QString, when);

    // Only the docBegin case gets an answer: a head without a length and some body, left open so
    // the body has no end; the other cases get silence.
    m_server.answer(when == "docBegin" ? QByteArrayList{"HTTP/1.0 200 OK\r\n\r\nsome"}
                                       : QByteArrayList{},
                    Open);
    HttpGetRequest request;
    Run run;
    run.watch(request);
    // Kept so the abort can be disconnected before the second request.
    QMetaObject::Connection abortAtBegin;
    if (when == "docBegin")
        abortAtBegin =
            connect(&request, &HttpGetRequest::docBegin, &request, [&request] { request.abort(); });
    request.start(m_server.url(QStringLiteral("/doc.htm")), options(kAmple));
    if (when == "start")
        request.abort();
    if (when == "silent") {
        // Waits until the server has the whole request head, so the abort comes while the server
        // is silent.
        QTRY_COMPARE(m_server.received.size(), 1);
        QTRY_VERIFY(m_server.received[0].contains("\r\n\r\n"));
        request.abort();
    }
    // abort() does not emit finished before it returns.
    QCOMPARE(run.finished, 0);
    QVERIFY(run.wait(kAmple));
    request.abort();  // over already: nothing more
    QCOMPARE(run.result.error, httperror::Aborted);
    QVERIFY(!run.result.ok);
    // Every docBegin still gets its docEnd: none of either for the early aborts, one of each when
    // the abort comes inside docBegin.
    QCOMPARE(run.signalsSeen.count("docEnd"), run.signalsSeen.count("docBegin  doc.htm"));
    // Aborted before the event loop ran, the request never reached the server.
    if (when == "start")
        QCOMPARE(m_server.received.size(), 0);
    // Where the second request's signals start in the log.
    const int firstSignals = int(run.signalsSeen.size());

    // The object serves the next request, whose end comes after any late signal of the first.
    m_server.answer({"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"}, Open);
    // Otherwise the second request would be aborted at its docBegin too.
    disconnect(abortAtBegin);
    request.start(m_server.url(QStringLiteral("/doc.htm")), options(kAmple));
    QVERIFY(run.wait(kAmple, 2));
    QCOMPARE(run.result.body, QByteArray("ok"));
    const QStringList later = run.signalsSeen.mid(firstSignals);
    // The first line after the first request's end is the new request line, so no late signal of
    // the aborted request came between.
    QCOMPARE(later.first(), QStringLiteral("command GET /doc.htm HTTP/1.0"));
    QCOMPARE(later.mid(later.indexOf("docBegin  doc.htm")),
             QStringList({"docBegin  doc.htm", "docEnd", "requestDone 0", "finished"}));
}

// Each answer comes in well within the limit; all six together do not.
void TestHttpGet::timeLimitCoversRelocations()
{
    // Each connection waits 150 ms before its first piece; /hop/5 takes six exchanges, about 900
    // ms, against a 500 ms limit for all of them.
    m_server.answer({"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"}, Close, 150);
    const Run run = fetch(m_server.url(QStringLiteral("/hop/5")), options(500));
    QCOMPARE(run.result.error, httperror::TimedOut);
    // At least one relocation was followed, so the limit was not reached within the first
    // exchange.
    QVERIFY(m_server.received.size() >= 2);
}

// The moments are those of the final exchange, read from the clock that the options carry.
void TestHttpGet::momentsComeFromTheOptionsClock()
{
    // The body comes as a piece of its own, 15 ms after the head.
    m_server.answer({"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\n", "ok"}, Open);
    HttpGetOptions o = options(kAmple);
    testsupport::ManualClock clock(101.0);
    clock.step = 1.0;
    o.clock = &clock;
    const Run run = fetch(m_server.url(QStringLiteral("/hop/1")), o);
    QVERIFY(run.result.ok);
    QCOMPARE(clock.now, 105.0);  // sent and received of both exchanges
    // 103 and 104 are the third and fourth readings of the clock, taken for the request to /hop/0.
    QCOMPARE(run.result.sent, 103.0);
    QCOMPARE(run.result.received, 104.0);
}

void TestHttpGet::httpsGoesThroughTls()
{
    // The relocation points at the same server with https, so the second connection opens with a
    // TLS handshake, which the server drops on sight.
    m_server.answer({QByteArray("HTTP/1.0 302 Found\r\nLocation: ")
                     + m_server.base().replace("http:", "https:").toLatin1() + "/secure\r\n\r\n"},
                    Close);
    const Run run = fetch(m_server.url(QStringLiteral("/doc.htm")), options(kAmple));
    QVERIFY(!run.result.ok);
    // The dropped handshake must end the request with an error of its own, not by the time limit.
    QVERIFY(run.result.error != httperror::TimedOut);
    QVERIFY2(!run.result.reasonPhrase.isEmpty(), "a failure says why");
    // The auction site answers over https: a machine without Qt's TLS backend cannot snipe.
    QVERIFY2(run.result.error != httperror::BadAddress, qPrintable(run.result.reasonPhrase));
    QCOMPARE(m_server.received.size(), 2);
    // 0x16 is a TLS handshake record and 0x03 the major version byte that follows it.
    QVERIFY2(m_server.received[1].startsWith("\x16\x03"), m_server.received[1].toHex().constData());
}

// Every way of cutting an answer into three pieces reads the same as the whole.
void TestHttpGet::parserEverySplit_data()
{
    // Each answer, whether a close ends it, and the body it must give.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("close");
    QTest::addColumn<QByteArray>("body");

    // Includes a chunk extension, a bare LF after a chunk's data, and a trailer line before the
    // final blank line.
    QTest::newRow("chunked") << kChunkedHead + "5\r\nhello\r\n6;x=y\r\n world\n0\r\nT: 1\r\n\r\n"
                             << false << QByteArray("hello world");
    QTest::newRow("length") << QByteArray(
        "HTTP/1.0 200 OK\r\nA: 1\r\nContent-Length: 5\r\n\r\nhello")
                            << false << QByteArray("hello");
    // Without a length the body runs to the close, its trailing CR LF included.
    QTest::newRow("until close, bare LF")
        << QByteArray("HTTP/1.0 200 OK\nA: 1\n\nhello\r\n") << true << QByteArray("hello\r\n");
}

void TestHttpGet::parserEverySplit()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, close);
    QFETCH(QByteArray, body);

    // Read in one go, this is the reference every split must match.
    HttpAnswerParser whole;
    whole.feed(answer);
    if (close)
        whole.close();
    QCOMPARE(whole.state(), HttpAnswerParser::State::Complete);
    QCOMPARE(whole.body(), body);
    QVERIFY(!whole.headerLines().isEmpty());

    const auto sameAsWhole = [&](const HttpAnswerParser &parser) {
        return parser.state() == whole.state() && parser.status() == whole.status()
               && parser.headerLines() == whole.headerLines() && parser.body() == whole.body();
    };
    // Every pair of cut points i <= j, empty pieces included: an answer of n bytes gives
    // (n+1)(n+2)/2 parsers.
    for (qsizetype i = 0; i <= answer.size(); ++i) {
        for (qsizetype j = i; j <= answer.size(); ++j) {
            HttpAnswerParser parser;
            parser.feed(answer.left(i));
            parser.feed(answer.mid(i, j - i));
            parser.feed(answer.mid(j));
            if (close)
                parser.close();
            QVERIFY2(sameAsWhole(parser), qPrintable(QStringLiteral("cut at %1 and %2: %3 %4")
                                                         .arg(i)
                                                         .arg(j)
                                                         .arg(parser.failureText(),
                                                              QString::fromLatin1(parser.body()))));
        }
    }
    // One byte at a time through the pointer-and-length feed.
    HttpAnswerParser byteByByte;
    for (const char c : std::as_const(answer))
        byteByByte.feed(&c, 1);
    if (close)
        byteByByte.close();
    QVERIFY(sameAsWhole(byteByByte));
}

void TestHttpGet::parserAccepts_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QByteArray>("body");

    // Limits of 128 bytes of head and 16 of body in this table.
    const QByteArray head128 =
        "HTTP/1.0 200 OK\r\nX: " + QByteArray(128 - 17 - 3 - 2 - 2, 'a') + "\r\n\r\n";
    // A head of exactly the limit is accepted; one byte more is refused in parserRejects.
    QTest::newRow("head at its limit")
        << head128 << 200 << "OK" << QStringList{"X: " + QString(128 - 17 - 3 - 2 - 2, 'a')}
        << QByteArray();
    QTest::newRow("body at its limit")
        << QByteArray("HTTP/1.0 200 OK\r\n\r\n0123456789abcdef") << 200 << "OK" << QStringList{}
        << QByteArray("0123456789abcdef");
    // Hex 10 is 16, a single chunk that reaches the body limit exactly.
    QTest::newRow("chunk at the body limit")
        << kChunkedHead + "10\r\n0123456789abcdef\r\n0\r\n\r\n"
        << 200 << "OK" << QStringList{"Transfer-Encoding: chunked"}
        << QByteArray("0123456789abcdef");
    // 9 and 7 bytes add up to 16; the trailer line does not appear in headerLines.
    QTest::newRow("chunks up to the body limit")
        << kChunkedHead + "9\r\n012345678\r\n7\r\n9abcdef\r\n0\r\nT: 1\r\n\r\n"
        << 200 << "OK" << QStringList{"Transfer-Encoding: chunked"}
        << QByteArray("0123456789abcdef");
    // A status line with no reason gives an empty reason phrase.
    QTest::newRow("no reason") << QByteArray("HTTP/1.1 200\r\n\r\nx") << 200 << "" << QStringList{}
                               << QByteArray("x");
    // The 100 answer and its header are dropped; status, reason and headers are those of the 203
    // answer.
    QTest::newRow("interim answer skipped")
        << QByteArray("HTTP/1.1 100 Continue\r\nA: 1\r\n\r\nHTTP/1.1 203 Fine\r\nB: 2\r\n\r\nx")
        << 203 << "Fine" << QStringList{"B: 2"} << QByteArray("x");
    // The continuation line is joined to the one before it with a single blank.
    QTest::newRow("folded header") << QByteArray("HTTP/1.0 200 OK\r\nA: one\r\n  two\r\n\r\n")
                                   << 200 << "OK" << QStringList{"A: one two"} << QByteArray();
    QTest::newRow("204 has no body") << QByteArray("HTTP/1.0 204 None\r\n\r\n") << 204 << "None"
                                     << QStringList{} << QByteArray();
    // A list of equal lengths counts as that length, so the body stops at "ab".
    QTest::newRow("equal lengths")
        << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 2, 2\r\n\r\nabcd") << 200 << "OK"
        << QStringList{"Content-Length: 2, 2"} << QByteArray("ab");
    // With both headers, chunked encoding decides where the body ends, and both header lines are
    // kept.
    QTest::newRow("chunked wins over length")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9\r\nTransfer-Encoding: "
                      "chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n")
        << 200 << "OK" << QStringList{"Content-Length: 9", "Transfer-Encoding: chunked"}
        << QByteArray("ab");
}

void TestHttpGet::parserAccepts()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QString, reason);
    QFETCH(QStringList, headers);
    QFETCH(QByteArray, body);

    // A head limit of 128 bytes and a body limit of 16.
    HttpAnswerParser parser(128, 16);
    parser.feed(answer);
    // A close after a complete answer must not turn it into a failure.
    parser.close();
    QCOMPARE(parser.failureText(), QString());
    QCOMPARE(parser.state(), HttpAnswerParser::State::Complete);
    QCOMPARE(parser.status(), status);
    QCOMPARE(parser.reasonPhrase(), reason);
    QCOMPARE(parser.headerLines(), headers);
    QCOMPARE(parser.body(), body);
}

void TestHttpGet::parserRejects_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("close");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("text");

    // Failure kinds as ints, so the table can carry them.
    const int bad = int(HttpAnswerParser::Failure::Malformed);
    const int large = int(HttpAnswerParser::Failure::TooLarge);
    const int cut = int(HttpAnswerParser::Failure::Truncated);

    // Limits of 128 bytes of head and 16 of body in this table.
    const QByteArray head129 =
        "HTTP/1.0 200 OK\r\nX: " + QByteArray(128 - 17 - 3 - 2 - 2 + 1, 'a') + "\r\n\r\n";
    QTest::newRow("head one over its limit") << head129 << false << large << "head";
    QTest::newRow("body one over its limit")
        << QByteArray("HTTP/1.0 200 OK\r\n\r\n0123456789abcdefg") << false << large << "body";
    // Each 100 answer is 18 bytes, 144 for eight; each is under the limit alone, but together they
    // count against it.
    QTest::newRow("interim answers over the head limit")
        << QByteArray("HTTP/1.1 100 A\r\n\r\n").repeated(8) << false << large << "head";
    // 30 trailer lines of 6 bytes, 180 bytes in all, with limits of 128 and 16.
    QTest::newRow("trailer flood")
        << kChunkedHead + "1\r\nx\r\n0\r\n" + QByteArray("T: 1\r\n").repeated(30) << false << large
        << "trailer";

    QTest::newRow("no HTTP") << QByteArray("ICY 200 OK\r\n\r\n") << false << bad << "status line";
    QTest::newRow("no version") << QByteArray("HTTP/ 200 OK\r\n\r\n") << false << bad
                                << "status line";
    QTest::newRow("two-digit status")
        << QByteArray("HTTP/1.1 20 OK\r\n\r\n") << false << bad << "status line";
    QTest::newRow("four-digit status")
        << QByteArray("HTTP/1.1 2000 OK\r\n\r\n") << false << bad << "status line";
    // Three digits, but below 100.
    QTest::newRow("status out of range")
        << QByteArray("HTTP/1.1 099 Low\r\n\r\n") << false << bad << "out of range";
    QTest::newRow("empty line for a status")
        << QByteArray("\r\n\r\n") << false << bad << "status line";
    QTest::newRow("header without colon")
        << QByteArray("HTTP/1.0 200 OK\r\nJunk\r\n\r\n") << false << bad << "Junk";
    QTest::newRow("header without name")
        << QByteArray("HTTP/1.0 200 OK\r\n: x\r\n\r\n") << false << bad << "header";
    QTest::newRow("blank in a name")
        << QByteArray("HTTP/1.0 200 OK\r\nBad Name: x\r\n\r\n") << false << bad << "header";
    QTest::newRow("continuation first")
        << QByteArray("HTTP/1.0 200 OK\r\n x\r\n\r\n") << false << bad << "Continuation";
    QTest::newRow("length not a number")
        << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 5x\r\n\r\n") << false << bad
        << "Content-Length";
    QTest::newRow("negative length") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: -1\r\n\r\n")
                                     << false << bad << "Content-Length";
    QTest::newRow("lengths differ")
        << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc")
        << false << bad << "Content-Length";
    // A length past every integer is refused as too large rather than malformed.
    QTest::newRow("length past every integer")
        << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n") << false
        << large << "larger";
    QTest::newRow("negative chunk size") << kChunkedHead + "-5\r\nhello\r\n"
                                         << false << bad << "chunk size";
    QTest::newRow("empty chunk size") << kChunkedHead + "\r\nhello\r\n"
                                      << false << bad << "chunk size";
    // A 0x prefix is not part of a chunk size.
    QTest::newRow("chunk size with a prefix") << kChunkedHead + "0x5\r\nhello\r\n"
                                              << false << bad << "chunk size";
    // Hex 11 is 17, one over the body limit: refused on the size line, before any data.
    QTest::newRow("chunk over the body limit") << kChunkedHead + "11\r\n"
                                               << false << large << "body";
    // 9 and 9 make 18, so the second size line already breaks the limit.
    QTest::newRow("chunks over the body limit") << kChunkedHead + "9\r\n123456789\r\n9\r\n"
                                                << false << large << "body";
    // 5000 digits with no line end are refused as a malformed line, not as too large.
    QTest::newRow("chunk size line flood")
        << kChunkedHead + QByteArray(5000, '0') << false << bad << "line";
    QTest::newRow("chunk data then junk")
        << kChunkedHead + "2\r\nabX" << false << bad << "line break";
    // A CR after chunk data must be followed by LF.
    QTest::newRow("chunk data then CR junk")
        << kChunkedHead + "2\r\nab\rX" << false << bad << "line break";

    // Each of these cases closes after its bytes, and the failure text tells how far the parser
    // had got.
    QTest::newRow("closed before any answer") << QByteArray() << true << cut << "before any answer";
    QTest::newRow("closed in the head")
        << QByteArray("HTTP/1.0 200 OK\r\nA: 1") << true << cut << "head";
    QTest::newRow("closed in the body")
        << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nab") << true << cut << "2 of 5";
    QTest::newRow("closed in a chunk") << kChunkedHead + "5\r\nab" << true << cut << "chunked";
    // The chunk is complete, but the final zero-size chunk never came.
    QTest::newRow("closed before the last chunk") << kChunkedHead + "2\r\nab\r\n"
                                                  << true << cut << "chunked";
}

// Feeds a bad answer to a parser with the same limits, and expects the failure kind and a word of
// its text.
void TestHttpGet::parserRejects()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, close);
    QFETCH(int, failure);
    QFETCH(QString, text);

    HttpAnswerParser parser(128, 16);
    parser.feed(answer);
    if (close)
        parser.close();
    QCOMPARE(parser.state(), HttpAnswerParser::State::Failed);
    QCOMPARE(int(parser.failure()), failure);
    QVERIFY2(parser.failureText().contains(text, Qt::CaseInsensitive),
             qPrintable(parser.failureText()));
    // A failed parser stays failed.
    parser.feed("HTTP/1.0 200 OK\r\n\r\n");
    parser.close();
    QCOMPARE(parser.state(), HttpAnswerParser::State::Failed);
}

// The sockets, timers and event loops here need a QCoreApplication, which this creates without a
// GUI.
QTEST_GUILESS_MAIN(TestHttpGet)
#include "tst_httpget.moc"
