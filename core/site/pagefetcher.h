#pragma once
// The page fetcher: one plain HTTP/1.0 GET whose every request line goes to a diagnostic log,
// the document's lines, then a pause. Asynchronous: the caller is told, from the event loop, when
// it is over. The body stays in memory, so no document file is ever left in the working
// directory.
#include "clock.h"
#include "httpget.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

// When the last successful fetch's request went out and its answer began, on the local
// clock; valid is false after a failed fetch.
struct FetchTiming {
    bool valid = false;
    double sent = 0;
    double received = 0;
    // The best local estimate of the moment at which the site read its clock.
    double Midpoint() const { return sent + (received - sent) / 2.0; }
};

// The request settings of every fetch of the site's pages: a plain browser's User-Agent and
// Accept headers, which every server answers, five relocations, half a minute for the whole
// request.
HttpGetOptions PageFetchOptions(const Clock &clock);

class PageFetcher : public QObject {
    Q_OBJECT
public:
    explicit PageFetcher(const Clock &clock = SystemClock::instance(), QObject *parent = nullptr);

    QString URLEdit;           // the address to fetch
    QStringList DisplayMemo;   // diagnostic log of the last fetch
    QStringList DocumentMemo;  // lines of the last fetched document
    int pauseMs = 2000;        // after each fetch, before FetchPage answers

    // Fetches URLEdit into DocumentMemo, logging to DisplayMemo; done runs when the request
    // is over. A failed request leaves DocumentMemo empty and raises nothing.
    void GetButtonClick(const std::function<void()> &done);
    // The document text of the page (lines joined by CR LF) after the pause; the empty text
    // when the request failed. One fetch at a time.
    void FetchPage(const QString &url, const std::function<void(const QString &text)> &done);
    FetchTiming lastTiming() const { return m_timing; }

    // The handlers of the request's events; each adds its lines to DisplayMemo.
    void HttpCli1Command(const QString &command);
    void HttpCli1DocBegin(const QString &contentType, const QString &docName);
    void HttpCli1RequestDone(int error);

private:
    void RequestFinished(const HttpGetResult &result);

    const Clock &m_clock;
    HttpGetRequest m_request;
    QTimer m_pause;
    FetchTiming m_timing;
    std::function<void()> m_done;
};
