/*
 * Fetches one page per call. FetchPage stores the address and calls GetButtonClick, which clears
 * both memos and the timing, keeps the completion and starts the request. The request's events add
 * lines to DisplayMemo as they arrive. RequestFinished logs the status, fills DocumentMemo and the
 * timing on success, then runs the kept completion once; FetchPage's completion answers only after
 * the pause.
 */
#include "pagefetcher.h"

#include "textfile.h"

namespace {

const QString kSentinel = QStringLiteral("123456789");

}  // namespace

HttpGetOptions PageFetchOptions(const Clock &clock)
{
    HttpGetOptions options;
    options.agent = QStringLiteral("Mozilla/3.0 (compatible)");
    options.accept = QStringLiteral("image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    options.maxRelocations = 5;
    options.timeoutMs = 30000;
    options.clock = &clock;
    return options;
}

PageFetcher::PageFetcher(const Clock &clock, QObject *parent) : QObject(parent), m_clock(clock)
{
    m_pause.setSingleShot(true);
    connect(&m_request, &HttpGetRequest::command, this, &PageFetcher::HttpCli1Command);
    connect(&m_request, &HttpGetRequest::docBegin, this, &PageFetcher::HttpCli1DocBegin);
    connect(&m_request, &HttpGetRequest::requestDone, this, &PageFetcher::HttpCli1RequestDone);
    connect(&m_request, &HttpGetRequest::finished, this, &PageFetcher::RequestFinished);
}

void PageFetcher::HttpCli1Command(const QString &command)
{
    DisplayMemo.append(QStringLiteral("cmd> ") + command);
}

void PageFetcher::HttpCli1DocBegin(const QString &contentType, const QString &docName)
{
    DisplayMemo.append(contentType + QStringLiteral(" => ") + docName);
    DisplayMemo.append(QStringLiteral("Document = ") + docName);
}

void PageFetcher::HttpCli1RequestDone(int error)
{
    DisplayMemo.append(QStringLiteral("RequestDone Error = ") + QString::number(error));
}

void PageFetcher::GetButtonClick(const std::function<void()> &done)
{
    DisplayMemo.clear();
    DocumentMemo.clear();
    // Reset before the request, so a failed fetch leaves valid false and never reports the
    // previous fetch's moments as its own.
    m_timing = FetchTiming();
    m_done = done;

    m_request.start(URLEdit, PageFetchOptions(m_clock));
}

void PageFetcher::RequestFinished(const HttpGetResult &result)
{
    if (!result.ok) {
        DisplayMemo.append(QStringLiteral("GET Failed !"));
        DisplayMemo.append(QStringLiteral("StatusCode   = ") + QString::number(result.statusCode));
        DisplayMemo.append(QStringLiteral("ReasonPhrase = ") + result.reasonPhrase);
    } else {
        DisplayMemo.append(QStringLiteral("StatusCode = ") + QString::number(result.statusCode));
        for (const QString &line : result.headerLines)
            DisplayMemo.append(QStringLiteral("hdr>") + line);
        DocumentMemo = SplitLines(TextOfFile(result.body));
        m_timing.valid = true;
        m_timing.sent = result.sent;
        m_timing.received = result.received;
    }
    // Taken out before the call, so a completion that starts the next fetch keeps the completion
    // that fetch stores instead of having it cleared.
    if (const std::function<void()> done = std::exchange(m_done, nullptr))
        done();
}

void PageFetcher::FetchPage(const QString &url, const std::function<void(const QString &)> &done)
{
    URLEdit = url;
    // The sentinel is gone once the request has emptied the document, so the wait for it is
    // simply the wait for the request's end.
    DocumentMemo = QStringList{kSentinel};
    GetButtonClick([this, done] {
        const QString text = DocumentMemo.join(QStringLiteral("\r\n"));
        // SingleShotConnection drops this handler once it fires, so earlier fetches' handlers do
        // not run again at a later pause; text is captured here, before any later fetch can change
        // DocumentMemo.
        m_pause.callOnTimeout(
            this, [done, text] { done(text); }, Qt::SingleShotConnection);
        // A negative pauseMs counts as no pause; even then done runs from the event loop, not
        // inside this handler.
        m_pause.start(qMax(0, pauseMs));
    });
}
