// The whole road to a bid at a distance, with the real programs' parts: a practice site whose
// clock runs 37 s ahead and whose answers come 80 ms late plus 0 to 40 ms, the clock measured by
// the real kestrin as the tracker has it measured at its start, each auction's end read from its
// item page title and turned into a bid moment as the tracker does (bid offset 30 s), and one
// real kestrin per bid, started as the scheduler starts it. It prints where each bid landed on
// the site's clock before its bid moment (the job's local bid moment less the site's true
// offset), and how often an agent met the site away (the engine's error page or no answer), asked
// for its bid page again, or confirmed again.
#include "datetime.h"
#include "endtimes.h"
#include "errors.h"
#include "itemtitle.h"
#include "jobfiles.h"
#include "journal.h"
#include "numbertext.h"
#include "practicesiteprocess.h"
#include "settings.h"
#include "testsupport.h"
#include "textfile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <vector>

#include <sys/types.h>

using namespace testsupport;

namespace {

const double kSiteAheadS = 37;
const int kLatencyMs = 80;
const int kJitterMs = 40;
const QString kBidOffset = QStringLiteral("30");
const QString kAmount = QStringLiteral("12.50");

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 epochMsOf(double moment)
{
    return FromDateTime(moment).toMSecsSinceEpoch();
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v[size_t(std::lround(p * double(v.size() - 1)))];
}

// The tracker's clock measurement: the time-probe job, the real agent, its acknowledgement.
bool measureClock(double *offsetDays)
{
    QFile::remove(jobfiles::kAckFile);
    jobfiles::WriteJobFile(jobfiles::kJobFile, jobfiles::ComposeTimeProbeJob());
    if (const Result<qint64> started = jobfiles::AgentStarter().Start(jobfiles::kJobFile);
        !started) {
        std::fprintf(stderr, "bench_distance: %s\n", qPrintable(started.error()));
        return false;
    }
    if (!runEventsFor(
            30000, [] { return QFile::exists(jobfiles::kAckFile); }, 50))
        return false;
    runEventsFor(200);  // written whole through a rename; read as the tracker reads it
    const QString text = FromNarrow(ReadWholeFile(jobfiles::kAckFile));
    QFile::remove(jobfiles::kAckFile);
    return TryTextToFloat(text, offsetDays);
}

struct Bid {
    QString item;
    double leadS = 0;      // planned: bid moment minus the agent's start
    double bidMoment = 0;  // the job's, on the local clock
    QString jobFile;
    qint64 pid = 0;
    qint64 startedMs = 0;
    bool placed = false;
    double landingS = NAN;  // seconds before the bid moment, on the site's clock
    int takenBids = 0;
    int unreachable = 0;    // "unreachable" lines: the site away
    int confirmFailed = 0;  // confirmations answered by an error
    int confirmations = 0;  // "confirmed" lines
    int pageRequests = 0;   // the bid page asked for
    QString last;           // the journal's last event
    bool done() const { return journal::IsFinal(last); }
};

QList<journal::Entry> journalOf(const QString &item)
{
    QList<journal::Entry> entries;
    for (const journal::Entry &e : journal::ParseLines(readFile(journal::kFileName)))
        if (e.auctionId == item)
            entries.append(e);
    return entries;
}

// The auction's end as the tracker reads it: from its item page's title, on the site's clock.
bool endFromItemPage(const PracticeSiteProcess &site, const QString &item, double *end)
{
    int status = 0;
    const QByteArray page =
        site.get(QStringLiteral("/ws/eBayISAPI.dll?ViewItem&item=%1").arg(item), &status);
    static const QRegularExpression title(QStringLiteral("<title>(.*)</title>"));
    const QString text = title.match(QString::fromUtf8(page)).captured(1);
    if (status != 200 || text.isEmpty())
        return false;
    try {
        *end = ExtractItemPageValues(text).endMoment;
    } catch (const CorvaneError &e) {
        std::fprintf(stderr, "bench_distance: %s\n", qPrintable(e.message()));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char *argv[])
{
    prepareBenchmarkEnvironment();
    QCoreApplication app(argc, argv);

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption bidsOpt(QStringLiteral("bids"),
                                     QStringLiteral("Bids, one agent each."), QStringLiteral("N"),
                                     QStringLiteral("24"));
    const QCommandLineOption staggerOpt(QStringLiteral("stagger"),
                                        QStringLiteral("Seconds between the agents' starts."),
                                        QStringLiteral("S"), QStringLiteral("5"));
    parser.addOptions({bidsOpt, staggerOpt});
    parser.process(app);
    const int bids = std::max(1, parser.value(bidsOpt).toInt());
    const double staggerS = std::max(2.0, parser.value(staggerOpt).toDouble());

    PracticeSiteProcess site;
    if (!site.startInLocalZone({QStringLiteral("--offset"), QString::number(kSiteAheadS),
                                QStringLiteral("--latency"), QString::number(kLatencyMs),
                                QStringLiteral("--jitter"), QString::number(kJitterMs),
                                QStringLiteral("--user"), QStringLiteral("bench"),
                                QStringLiteral("--password"), QStringLiteral("bench pass")})) {
        std::fprintf(stderr, "bench_distance: the practice site did not start\n%s\n",
                     site.stderrOutput().constData());
        return 2;
    }
    TempWorkDir dir;
    // Declared after the directory, so they end what stayed behind before it goes.
    ProcessReaper agentReaper(dir.path(), QStringLiteral("kestrin"));
    ProcessReaper browserReaper(dir.path(), QStringLiteral("QtWebEngineProcess"));
    site.writeHostOverrides(settings::kFileName);
    std::printf("practice site %s: clock %.0f s ahead, answers %d ms late plus 0 to %d ms; bid "
                "offset %s s; %d bids, an agent every %.1f s\n",
                qPrintable(site.baseUrl()), kSiteAheadS, kLatencyMs, kJitterMs,
                qPrintable(kBidOffset), bids, staggerS);

    // ---- the clock, as the tracker's start-up has it measured ----
    double offset = 0;
    if (!measureClock(&offset)) {
        std::fprintf(stderr, "bench_distance: the clock measurement gave no offset\n");
        return 2;
    }
    // The offset is local time minus site time: -37 s for a site 37 s ahead.
    const double offsetS = offset * 86400.0;
    const double clockErrorMs = (offsetS + kSiteAheadS) * 1000.0;
    std::printf("\nclock measured by kestrin: offset %.3f s (true %.3f s), error %+.0f ms\n",
                offsetS, -kSiteAheadS, clockErrorMs);
    for (const journal::Entry &e : journal::ParseLines(readFile(journal::kFileName)))
        if (e.event == journal::ClockMeasured)
            std::printf("its journal line: clock %s (offset and margin, s)\n",
                        qPrintable(e.detail));

    // ---- the bids: each auction read, its bid moment computed, its agent started ----
    std::vector<Bid> all(static_cast<size_t>(bids));
    const jobfiles::AgentStarter starter;
    const qint64 firstStartMs = nowMs() + 2000;
    for (int i = 0; i < bids; ++i) {
        Bid &b = all[size_t(i)];
        // Spread over the countdown's three seconds, so that every phase of its ticks comes.
        b.leadS = 14.0 + 3.0 * (i + 0.5) / bids;
        const qint64 startMs = firstStartMs + qint64(std::llround(i * staggerS * 1000));
        const auto due = [&] {
            // Agents whose answer has come are ended, so that few run at once.
            for (Bid &other : all) {
                if (other.pid == 0 || other.done())
                    continue;
                const QList<journal::Entry> entries = journalOf(other.item);
                if (!entries.isEmpty())
                    other.last = entries.last().event;
                if (other.done())
                    ::kill(pid_t(other.pid), SIGKILL);
            }
            return nowMs() >= startMs - 1500;
        };
        runEventsFor(startMs - nowMs(), due, 50);
        b.item = site.createAuction(QStringLiteral("Distance %1").arg(i + 1),
                                    double(startMs - nowMs()) / 1000.0 + b.leadS + 30);
        double end = 0;
        if (b.item.isEmpty() || !endFromItemPage(site, b.item, &end)) {
            std::fprintf(stderr, "bench_distance: auction %d could not be created or read\n",
                         i + 1);
            return 2;
        }
        const AuctionMoments moments = ComputeMoments(end, offset, kBidOffset);
        b.bidMoment = moments.bid;
        jobfiles::BidJob job;
        job.description = QStringLiteral("Distance %1").arg(i + 1);
        job.bidMoment = moments.bidText;
        job.userId = QStringLiteral("bench");
        job.password = QStringLiteral("bench pass");
        job.amount = kAmount;
        job.auctionId = b.item;
        b.jobFile = jobfiles::NewBidJobFileName(b.item);
        jobfiles::WriteJobFile(b.jobFile, jobfiles::ComposeBidJob(job));
        // Started the planned lead before its bid moment, as the scheduler starts it early.
        runEventsFor(epochMsOf(b.bidMoment) - qint64(std::llround(b.leadS * 1000)) - nowMs());
        b.startedMs = nowMs();
        const Result<qint64> started = starter.Start(b.jobFile);
        if (!started) {
            std::fprintf(stderr, "bench_distance: kestrin did not start: %s\n",
                         qPrintable(started.error()));
            return 2;
        }
        b.pid = started.value();
    }
    const auto allDone = [&] {
        for (Bid &b : all) {
            const QList<journal::Entry> entries = journalOf(b.item);
            b.last = entries.isEmpty() ? QString() : entries.last().event;
            if (!b.done())
                return false;
        }
        return true;
    };
    runEventsFor(epochMsOf(all.back().bidMoment) - nowMs() + 30000, allDone, 200);
    for (const Bid &b : all)
        if (b.pid != 0)
            ::kill(pid_t(b.pid), SIGKILL);

    // ---- where they landed, and what happened on the way ----
    const QList<SiteRecord> records = site.records();
    const QByteArray requests = site.requestLog();
    std::vector<double> landings;
    int inWindow = 0, placed = 0, unreachable = 0, confirmFailed = 0, repeats = 0, extra = 0;
    std::printf("\nbid  item          lead s  landing s  taken  unreachable  confirm-failed  "
                "confirmations  bid page requests  last event\n");
    for (int i = 0; i < bids; ++i) {
        Bid &b = all[size_t(i)];
        // The job's bid moment on the site's clock, with the site's true offset.
        const double siteBidMomentMs = double(epochMsOf(b.bidMoment)) + kSiteAheadS * 1000.0;
        for (const SiteRecord &r : records) {
            if (r.kind != QLatin1String("bid") || r.item != b.item)
                continue;
            if (!b.placed) {
                const double receivedSiteMs = double(r.localEpochMs) + kSiteAheadS * 1000.0;
                b.landingS = (siteBidMomentMs - receivedSiteMs) / 1000.0;
            }
            b.placed = true;
            b.takenBids +=
                r.outcome == QLatin1String("high") || r.outcome == QLatin1String("outbid");
        }
        for (const journal::Entry &e : journalOf(b.item)) {
            b.unreachable += e.event == journal::Unreachable;
            b.confirmFailed += e.event == journal::ConfirmFailed;
            b.confirmations += e.event == journal::Confirmed;
        }
        const QString makeBid = QStringLiteral("MfcISAPICommand=MakeBid&item=") + b.item;
        for (const QByteArray &line : requests.split('\n'))
            b.pageRequests += QString::fromUtf8(line).endsWith(makeBid);
        if (b.placed) {
            ++placed;
            landings.push_back(b.landingS);
            inWindow += b.landingS >= 1.0 && b.landingS <= 4.0;
        }
        unreachable += b.unreachable;
        confirmFailed += b.confirmFailed;
        repeats += std::max(0, b.confirmations - 1);
        // The first request is answered with the sign-in page, the second after the sign-in.
        extra += std::max(0, b.pageRequests - 2);
        std::printf("%3d  %-12s  %6.3f  %9s  %5d  %11d  %14d  %13d  %17d  %s\n", i + 1,
                    qPrintable(b.item), b.leadS,
                    b.placed ? qPrintable(QString::number(b.landingS, 'f', 3)) : "-", b.takenBids,
                    b.unreachable, b.confirmFailed, b.confirmations, b.pageRequests,
                    qPrintable(b.last.isEmpty() ? QStringLiteral("(none)") : b.last));
    }

    std::printf("\n==== bench_distance summary (site 37 s ahead, %d+0..%d ms away) ====\n",
                kLatencyMs, kJitterMs);
    std::printf("clock measurement error: %+.0f ms\n", clockErrorMs);
    std::printf("bids placed %d of %d; landing on the site's clock before the bid moment: min "
                "%.3f s, median %.3f s, max %.3f s\n",
                placed, bids, percentile(landings, 0), percentile(landings, 0.5),
                percentile(landings, 1));
    std::printf("within 1 to 4 s before the bid moment: %d of %d (%.0f %%)   target: 100 %%\n",
                inWindow, bids, 100.0 * inWindow / bids);
    std::printf("the site away (the engine's error page or no answer): %d times; bid page asked "
                "for again: %d times; confirmations sent again: %d (after an error answer: %d)\n",
                unreachable, extra, repeats, confirmFailed);
    return 0;
}
