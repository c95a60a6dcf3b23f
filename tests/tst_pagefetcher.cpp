// The utility form's page fetcher against the practice site, and the HTTP client's reading
// of answers the practice site never gives (chunked, close-delimited, bare LF headers).
#include "pagefetcher.h"
#include "practicesiteprocess.h"
#include "testsupport.h"

#include <QDir>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <optional>

using testsupport::PracticeSiteProcess;
using testsupport::TempWorkDir;

namespace {

// Answers every connection with the same raw bytes and keeps the request it read.
class RawServer {
public:
    // Listens on the loopback address at a port the system picks. Every accepted socket appends
    // what it reads to the one request buffer, so bytes from several connections would run
    // together. The answer goes out as soon as the buffer holds an empty CRLF line, which marks
    // the end of a request head. With closeAfter false, the client must find the end of the body
    // from the answer itself.
    RawServer(const QByteArray &answer, bool closeAfter) : m_answer(answer), m_close(closeAfter)
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                request += socket->readAll();
                // A head that arrives in several reads is gathered first; nothing is written until
                // the marker shows up.
                if (!request.contains("\r\n\r\n"))
                    return;
                socket->write(m_answer);
                socket->flush();
                // Closing after the write is what ends a body that has neither a length nor
                // chunks, as in the "until close" row.
                if (m_close)
                    socket->disconnectFromHost();
            });
        });
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    // Every byte read so far. It is public so a test can compare it with the exact request it
    // expects.
    QByteArray request;

private:
    QTcpServer m_server;
    QByteArray m_answer;
    bool m_close;
};

}  // namespace

// One PageFetcher serves every test. It is made once in initTestCase, so its memos carry over from
// one test to the next unless a fetch clears them.
class TestPageFetcher : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void threeLinePage();
    void successes_data();
    void successes();
    void failures_data();
    void failures();
    void fetchesStartFromEmptyMemos();
    void noFileLeftInWorkingDirectory();
    void requestAsSent();
    void unusualAnswers_data();
    void unusualAnswers();
    void timingOfTheExchange();

private:
    // One fetch, waited for as the caller's continuation would be; one that does not end fails
    // the test.
    QString fetch(const QString &url)
    {
        // Shared with the continuation, which may still come after a wait that gave up.
        const auto text = std::make_shared<std::optional<QString>>();
        // The continuation may run after the wait gave up; the shared_ptr it holds keeps the
        // optional alive for it.
        m_form->FetchPage(url, [text](const QString &t) { *text = t; });
        waitFor([text] { return text->has_value(); },
                qPrintable(QStringLiteral("the fetch of %1 did not end").arg(url)));
        // A failed wait only returns from waitFor, so fetch still gets here; value_or then gives
        // an empty string instead of reading an empty optional.
        return text->value_or(QString());
    }
    void getButtonClick()
    {
        const auto done = std::make_shared<bool>(false);
        // Same pattern as fetch, with a flag in place of the text.
        m_form->GetButtonClick([done] { *done = true; });
        waitFor([done] { return *done; }, "the request did not end");
    }
    static void waitFor(const std::function<bool()> &done, const char *failure)
    {
        // qWaitFor keeps the event loop running while it polls, which is what lets the fetcher's
        // sockets and the continuation make progress; the limit is 60 s.
        QVERIFY2(QTest::qWaitFor(done, 60000), failure);
    }

    PracticeSiteProcess m_site;
    PageFetcher *m_form = nullptr;
};

void TestPageFetcher::initTestCase()
{
    // Nothing can run without the practice site, so a failure here stops the whole test case and
    // shows the site's stderr.
    QVERIFY2(m_site.start(), m_site.stderrOutput().constData());
    m_form = new PageFetcher;
    // Set once, so every fetch in every test runs with pauseMs at 0.
    m_form->pauseMs = 0;
}

void TestPageFetcher::cleanupTestCase()
{
    delete m_form;
}

void TestPageFetcher::threeLinePage()
{
    const QString text = fetch(m_site.baseUrl() + QStringLiteral("/test/lines"));
    // Each of the page's three lines ends in a newline. The text is the lines joined by CRLF with
    // no separator after the last, and the trailing newline gives no empty fourth line.
    QCOMPARE(text, QStringLiteral("first line\r\nsecond line\r\nthird line"));
    QCOMPARE(m_form->DocumentMemo,
             (QStringList{QStringLiteral("first line"), QStringLiteral("second line"),
                          QStringLiteral("third line")}));

    // The log: the commands as sent, the document, the end of the request, the status and
    // the headers, in that order.
    const QStringList log = m_form->DisplayMemo;
    // The request line comes first and carries only the path, not the host.
    QCOMPARE(log.value(0), QStringLiteral("cmd> GET /test/lines HTTP/1.0"));
    QVERIFY(log.contains(
        QStringLiteral("cmd> Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*")));
    QVERIFY(log.contains(QStringLiteral("cmd> User-Agent: Mozilla/3.0 (compatible)")));
    QVERIFY(log.contains(QStringLiteral("cmd> Host: 127.0.0.1:%1").arg(m_site.port())));
    // The document line is found by its form (content type, then " => " and the document name)
    // rather than at a fixed index.
    const qsizetype docAt =
        log.indexOf(QRegularExpression(QStringLiteral("^text/plain.* => lines$")));
    QVERIFY2(docAt > 0, qPrintable(log.join(QLatin1Char('\n'))));
    QCOMPARE(log.value(docAt + 1), QStringLiteral("Document = lines"));
    QCOMPARE(log.value(docAt + 2), QStringLiteral("RequestDone Error = 0"));
    QCOMPARE(log.value(docAt + 3), QStringLiteral("StatusCode = 200"));
    // 34 is the body length: 10 + 11 + 10 characters plus three newlines. The header must appear
    // exactly once.
    QCOMPARE(log.filter(QRegularExpression(QStringLiteral("^hdr>Content-Length: 34$"))).size(), 1);
    // Everything after the status line must be a header line.
    for (qsizetype i = docAt + 4; i < log.size(); ++i)
        QVERIFY2(log[i].startsWith(QLatin1String("hdr>")), qPrintable(log[i]));
}

void TestPageFetcher::successes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("firstLine");

    // 401 and 407 are answers, not failures: their page is the document.
    QTest::newRow("401") << "/test/status/401" << 401 << "<!DOCTYPE html>";
    QTest::newRow("407") << "/test/status/407" << 407 << "<!DOCTYPE html>";
    // /test/redirect/N answers with N+1 relocations before the three-line page, so 4 gives five.
    // The failures table shows that six is one too many.
    QTest::newRow("five relocations") << "/test/redirect/4" << 200 << "first line";
    QTest::newRow("one relocation") << "/test/redirect/0" << 200 << "first line";
    // An empty DocumentMemo yields a null string from value(0), which matches the null QString of
    // this row.
    QTest::newRow("empty page") << "/test/empty" << 200 << QString();
}

void TestPageFetcher::successes()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, firstLine);

    const QString text = fetch(m_site.baseUrl() + path);
    QCOMPARE(m_form->DocumentMemo.value(0), firstLine);
    // Holds for the empty page too, where both sides are empty.
    QCOMPARE(text, m_form->DocumentMemo.join(QStringLiteral("\r\n")));
    QVERIFY(!m_form->DisplayMemo.contains(QStringLiteral("GET Failed !")));
    QVERIFY(m_form->DisplayMemo.contains(QStringLiteral("StatusCode = %1").arg(status)));
    QVERIFY(m_form->DisplayMemo.contains(QStringLiteral("RequestDone Error = 0")));
}

void TestPageFetcher::failures_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("status");

    const QString base = m_site.baseUrl();
    QTest::newRow("404 with a page") << base + "/test/status/404" << 404;
    QTest::newRow("500") << base + "/test/status/500" << 500;
    QTest::newRow("400") << base + "/test/status/400" << 400;
    QTest::newRow("six relocations") << base + "/test/redirect/5" << 302;
    // The port comes from testsupport::unusedPort, so the connection is refused and no status is
    // ever read; the expected status is 0.
    QTest::newRow("nobody listening")
        << QStringLiteral("http://127.0.0.1:%1/x").arg(testsupport::unusedPort()) << 0;
    // The .invalid top-level domain is reserved and never resolves, so this also ends with status
    // 0.
    QTest::newRow("unknown host") << QStringLiteral("http://no-such-host.invalid/x") << 0;
}

void TestPageFetcher::failures()
{
    QFETCH(QString, url);
    QFETCH(int, status);

    const QString text = fetch(url);
    QCOMPARE(text, QString());
    QVERIFY(m_form->DocumentMemo.isEmpty());
    const QStringList log = m_form->DisplayMemo;
    const qsizetype failedAt = log.indexOf(QStringLiteral("GET Failed !"));
    QVERIFY2(failedAt >= 0, qPrintable(log.join(QLatin1Char('\n'))));
    // The failure block writes "StatusCode" with three spaces before the equals sign, unlike the
    // single space of the success log, so neither check can match the other's line.
    QCOMPARE(log.value(failedAt + 1), QStringLiteral("StatusCode   = %1").arg(status));
    QVERIFY(log.value(failedAt + 2).startsWith(QLatin1String("ReasonPhrase = ")));
    // "ReasonPhrase = " is exactly 15 characters, so this requires a non-empty reason after it.
    QVERIFY(log.value(failedAt + 2).size() > 15);
    // The failure block must be the last three lines of the log.
    QCOMPARE(failedAt, log.size() - 3);
    QVERIFY(!log.contains(QStringLiteral("RequestDone Error = 0")));
    // A failed fetch leaves no valid timing.
    QVERIFY(!m_form->lastTiming().valid);
}

void TestPageFetcher::fetchesStartFromEmptyMemos()
{
    const QString lines = m_site.baseUrl() + QStringLiteral("/test/lines");
    const QString missing = m_site.baseUrl() + QStringLiteral("/test/status/404");

    fetch(lines);
    fetch(missing);
    // After the 404, the document memo is empty and the log holds a single GET line. So a fetch
    // clears both memos before it starts, rather than appending to them.
    QVERIFY(m_form->DocumentMemo.isEmpty());
    QCOMPARE(m_form->DisplayMemo.filter(QStringLiteral("cmd> GET")).size(), 1);
    QVERIFY(!m_form->DisplayMemo.contains(QStringLiteral("StatusCode = 200")));

    // Going back to a success shows no trace of the failure before it.
    fetch(lines);
    QCOMPARE(m_form->DocumentMemo.size(), 3);
    QVERIFY(!m_form->DisplayMemo.contains(QStringLiteral("GET Failed !")));
    QCOMPARE(m_form->DisplayMemo.filter(QStringLiteral("cmd> GET")).size(), 1);

    // GetButtonClick on its own empties both before it starts.
    m_form->DocumentMemo = QStringList{QStringLiteral("stale")};
    m_form->DisplayMemo = QStringList{QStringLiteral("stale")};
    // GetButtonClick takes its address from URLEdit. The 404 keeps the document memo empty, so the
    // checks below see the clearing, not a new page.
    m_form->URLEdit = missing;
    getButtonClick();
    QVERIFY(m_form->DocumentMemo.isEmpty());
    QVERIFY(!m_form->DisplayMemo.contains(QStringLiteral("stale")));
}

void TestPageFetcher::noFileLeftInWorkingDirectory()
{
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    // A success, the time page, an error status and a refused connection: none of them may leave
    // any entry in the directory, hidden ones included.
    fetch(m_site.baseUrl() + QStringLiteral("/test/lines"));
    fetch(m_site.baseUrl() + QStringLiteral("/ws/eBayISAPI.dll?EbayTime"));
    fetch(m_site.baseUrl() + QStringLiteral("/test/status/404"));
    fetch(QStringLiteral("http://127.0.0.1:%1/x").arg(testsupport::unusedPort()));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestPageFetcher::requestAsSent()
{
    // Content-Length 2 and a close after writing. The answer only has to be a page the fetcher
    // accepts; the point of the test is what the server read.
    RawServer server("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", true);
    fetch(server.url(QStringLiteral("/ws/eBayISAPI.dll?EbayTime")));
    QCOMPARE(m_form->DocumentMemo, QStringList{QStringLiteral("ok")});
    // The exact bytes: the request line, then three headers in this order and nothing else, each
    // ending in CRLF, then the empty line.
    const QByteArray expected =
        "GET /ws/eBayISAPI.dll?EbayTime HTTP/1.0\r\n"
        "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
        "User-Agent: Mozilla/3.0 (compatible)\r\n"
        "Host: 127.0.0.1:"
        + server.url(QString()).section(QLatin1Char(':'), 2).toLatin1() + "\r\n\r\n";
    QCOMPARE(server.request, expected);
}

void TestPageFetcher::unusualAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("closeAfter");
    QTest::addColumn<QStringList>("lines");

    // The first chunk is four bytes, "ab" plus CRLF, followed by its own CRLF. The second
    // announces three bytes with an extension after the semicolon that must be skipped, and
    // carries "cd" plus a bare LF. The zero chunk ends the body, so the document is "ab", CRLF,
    // "cd", LF: two lines.
    QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                           "4\r\nab\r\n\r\n3;x=y\r\ncd\n\r\n0\r\n\r\n")
                             << false << QStringList{"ab", "cd"};
    // The body ends only when the server closes. A bare CR, a CRLF and a bare LF each end a line,
    // and the last line, "four", has no ending at all.
    QTest::newRow("until close") << QByteArray("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n"
                                               "one\rtwo\r\nthree\nfour")
                                 << true << QStringList{"one", "two", "three", "four"};
    // Head lines end in bare LF, the empty line included. Content-Length 4 covers "x", LF, "y",
    // LF, and the server keeps the connection open.
    QTest::newRow("bare LF head") << QByteArray("HTTP/1.0 200 OK\nContent-Length: 4\n\nx\ny\n")
                                  << false << QStringList{"x", "y"};
}

void TestPageFetcher::unusualAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, closeAfter);
    QFETCH(QStringList, lines);

    // A fresh server for each row, so its request buffer starts empty.
    RawServer server(answer, closeAfter);
    fetch(server.url(QStringLiteral("/page.htm")));
    QCOMPARE(m_form->DocumentMemo, lines);
    // The document name is the path's last segment, as "lines" was for /test/lines.
    QVERIFY(m_form->DisplayMemo.contains(QStringLiteral("Document = page.htm")));
}

void TestPageFetcher::timingOfTheExchange()
{
    fetch(m_site.baseUrl() + QStringLiteral("/test/lines"));
    const FetchTiming timing = m_form->lastTiming();
    QVERIFY(timing.valid);
    // sent is positive, received is never before it, and the midpoint lies between the two.
    QVERIFY(timing.sent > 0);
    QVERIFY(timing.received >= timing.sent);
    QVERIFY(timing.Midpoint() >= timing.sent && timing.Midpoint() <= timing.received);
}

QTEST_GUILESS_MAIN(TestPageFetcher)
#include "tst_pagefetcher.moc"
