/*
 * Sends the reads the price schedule chooses: each turn, fired every kTurnMs or when the spacing
 * ends, asks for the next read unless a request is still running, then GETs that item page.
 * requestFinished gives the answer to the schedule before any signal, and an unreadable page is
 * signalled once per auction.
 */
#include "pricereader.h"

#include "pagefetcher.h"
#include "textfile.h"

PriceReader::PriceReader(const SiteHosts &hosts, const Clock &clock, QObject *parent)
    : QObject(parent), m_clock(clock), m_hosts(hosts), m_schedule(clock)
{
    m_turns.setInterval(kTurnMs);
    connect(&m_turns, &QTimer::timeout, this, &PriceReader::turn);
    m_spacingEnd.setSingleShot(true);
    m_spacingEnd.setTimerType(Qt::PreciseTimer);
    connect(&m_spacingEnd, &QTimer::timeout, this, &PriceReader::turn);
    connect(&m_request, &HttpGetRequest::finished, this, &PriceReader::requestFinished);
}

void PriceReader::start()
{
    m_turns.start();
}

void PriceReader::stop()
{
    m_turns.stop();
    m_spacingEnd.stop();
}

void PriceReader::turn()
{
    if (m_request.isRunning())
        return;
    const std::optional<PriceSchedule::Read> read = m_schedule.Next();
    if (!read) {
        // Only a reader that turns by itself waits for the spacing's end; one turned by hand
        // (on a set clock) would turn for ever.
        const double waitMs = (m_schedule.MaySendAt() - m_clock.Now()) * 86400000.0;
        // Now and MaySendAt count days, hence 86400000 ms per day: a wait of 0.5 s is 0.5/86400
        // days, 500 ms, and the timer is set to 501 ms, so truncation never fires it before the
        // schedule allows a send.
        if (m_turns.isActive() && waitMs > 0 && waitMs < kTurnMs && !m_spacingEnd.isActive())
            m_spacingEnd.start(int(waitMs) + 1);
        return;
    }
    m_reading = read->id;
    ++m_sent;
    HttpGetOptions options = PageFetchOptions(m_clock);
    options.timeoutMs = kRequestTimeoutMs;
    m_request.start(siteaddress::ItemView(m_hosts, read->id), options);
}

void PriceReader::requestFinished(const HttpGetResult &result)
{
    const QString id = std::exchange(m_reading, QString());
    // A status of 0 means no answer arrived, so only the reason phrase is told; any other non-200
    // status is told with its code.
    if (!result.ok || result.statusCode != 200) {
        const QString reason =
            result.statusCode != 0
                ? QStringLiteral("the site answered %1 %2")
                      .arg(result.statusCode)
                      .arg(result.reasonPhrase)
                : QStringLiteral("the site did not answer: %1").arg(result.reasonPhrase);
        m_schedule.Failed(id, reason);
        emit readFailed(id, reason);
        return;
    }
    const ItemPageState state = ReadItemPage(TextOfFile(result.body));
    m_schedule.Finished(id, state);
    if (state.stage != Stage::Unreadable) {
        emit stateRead(id, state);
        return;
    }
    if (!m_toldUnreadable.contains(id)) {
        m_toldUnreadable.insert(id);
        // Finished turned the unreadable page into a failure naming the page's problem, so the
        // known failure holds that text; the fallback covers an auction no longer tracked.
        const QString reason = m_schedule.Known(id)
                                   ? m_schedule.Known(id)->failure
                                   : QStringLiteral("the item page could not be read");
        emit readFailed(id, reason);
        emit pageUnreadable(id, reason);
    }
}
