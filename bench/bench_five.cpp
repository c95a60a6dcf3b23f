// Five snipes in one minute: five real kestrin programs started at once, as the tracker's
// scheduler starts them (a job file of its own each, one working directory, the practice
// site's hosts in the settings), on five auctions whose bid moments lie within one minute.
// It prints where each bid landed before its bid moment on the site's clock, whether it lay
// in the 1-to-4-second window, every agent's journal, and the peak memory of the five agents
// with all their browser processes, next to that of one agent alone.
// The site runs in our time zone with no clock offset, so local and site moments are equal.
#include "datetime.h"
#include "jobfiles.h"
#include "journal.h"
#include "memorysampler.h"
#include "numbertext.h"
#include "practicesiteprocess.h"
#include "settings.h"
#include "testsupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using namespace testsupport;

namespace {

// The auction ends this long after the bid moment, as with the tracker's default bid offset.
const int kBidOffsetS = 30;
const QString kAmount = QStringLiteral("12.50");

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 epochMsOf(double moment)
{
    return FromDateTime(moment).toMSecsSinceEpoch();
}

const SiteRecord *bidFor(const QList<SiteRecord> &records, const QString &item)
{
    for (const SiteRecord &r : records)
        if (r.kind == QLatin1String("bid") && r.item == item)
            return &r;
    return nullptr;
}

QList<journal::Entry> journalOf(const QString &item)
{
    QList<journal::Entry> entries;
    for (const journal::Entry &e : journal::ParseLines(readFile(journal::kFileName)))
        if (e.auctionId == item)
            entries.append(e);
    return entries;
}

bool journalEnded(const QString &item)
{
    const QList<journal::Entry> entries = journalOf(item);
    return !entries.isEmpty() && journal::IsFinal(entries.last().event);
}

struct Snipe {
    int momentS = 0;  // planned bid moment, seconds after the agents' start
    QString item;
    QString jobFile;
    qint64 bidMomentMs = 0;  // the auction's end less the bid offset, on the site's clock
    qint64 startedMs = 0;    // the agent's start, as asked of the starter
    bool placed = false;
    double landingS = NAN;  // seconds before the bid moment at the site's receipt
    bool inWindow() const { return placed && landingS >= 1.0 && landingS <= 4.0; }
};

struct Run {
    bool ok = false;
    std::vector<Snipe> snipes;
    qint64 startMs = 0;  // the planned start of all agents
    MemoryPeak memory;
    int agentsFound = 0;
    qint64 endedAllMs = -1;  // last answer to the last agent gone; -1 when some stayed
    bool everyBidInWindow() const
    {
        return ok && std::all_of(snipes.begin(), snipes.end(), [](const Snipe &s) {
                   return s.inWindow();
               });
    }
};

// Creates the auctions so that the bid moments fall the given seconds after startMs. The site
// sets each end from the moment it received the request; the bid moment is taken from
// there, so that it is the same moment on both sides.
bool createAuctions(PracticeSiteProcess &site, const QString &tag, qint64 startMs,
                    std::vector<Snipe> &snipes)
{
    std::vector<double> endsInS;
    for (size_t i = 0; i < snipes.size(); ++i) {
        const QString title = QStringLiteral("%1-%2").arg(tag).arg(i + 1);
        endsInS.push_back(double(startMs - nowMs()) / 1000.0 + snipes[i].momentS + kBidOffsetS);
        snipes[i].item = site.createAuction(title, endsInS.back());
        if (snipes[i].item.isEmpty()) {
            std::fprintf(stderr, "bench_five: the site did not create an auction\n");
            return false;
        }
    }
    for (const QByteArray &line : site.requestLog().split('\n')) {
        const QStringList f = QString::fromUtf8(line).split(QLatin1Char('\t'));
        const QString prefix = QStringLiteral("/admin/auctions/new?title=%1-").arg(tag);
        if (f.size() < 3 || !f[2].startsWith(prefix))
            continue;
        const size_t i =
            size_t(f[2].mid(prefix.size()).section(QLatin1Char('&'), 0, 0).toInt() - 1);
        if (i < snipes.size())
            snipes[i].bidMomentMs =
                f[0].toLongLong() + qint64(std::llround((endsInS[i] - kBidOffsetS) * 1000));
    }
    for (const Snipe &s : snipes) {
        if (s.bidMomentMs == 0) {
            std::fprintf(stderr, "bench_five: an auction request is missing in the site's log\n");
            return false;
        }
    }
    return true;
}

// Starts one agent per bid moment (seconds after the start) in one fresh working directory,
// all at once, samples their memory until every bid is answered and a second more, and then
// waits for the agents to end by themselves.
Run runAgents(PracticeSiteProcess &site, const QString &tag, const QList<int> &momentsS,
              int sampleMs)
{
    Run run;
    TempWorkDir dir;
    // Declared after the directory, so they end what stayed behind before it goes.
    ProcessReaper agentReaper(dir.path(), QStringLiteral("kestrin"));
    ProcessReaper browserReaper(dir.path(), QStringLiteral("QtWebEngineProcess"));
    site.writeHostOverrides(settings::kFileName);

    for (const int m : momentsS) {
        Snipe s;
        s.momentS = m;
        run.snipes.push_back(s);
    }
    const qint64 startMs = nowMs() + 1000;
    run.startMs = startMs;
    if (!createAuctions(site, tag, startMs, run.snipes))
        return run;
    for (size_t i = 0; i < run.snipes.size(); ++i) {
        Snipe &s = run.snipes[i];
        jobfiles::BidJob job;
        job.description = QStringLiteral("Five at once %1").arg(i + 1);
        job.bidMoment = FloatToText(ToDateTime(QDateTime::fromMSecsSinceEpoch(s.bidMomentMs)));
        job.userId = QStringLiteral("bench");
        job.password = QStringLiteral("bench pass");
        job.amount = kAmount;
        job.auctionId = s.item;
        s.jobFile = jobfiles::NewBidJobFileName(s.item);
        jobfiles::WriteJobFile(s.jobFile, jobfiles::ComposeBidJob(job));
    }

    // All at once, as one scheduler check starts every due auction.
    runEventsFor(startMs - nowMs());
    const jobfiles::AgentStarter starter;
    for (Snipe &s : run.snipes) {
        s.startedMs = nowMs();
        if (const Result<qint64> started = starter.Start(s.jobFile); !started) {
            std::fprintf(stderr, "bench_five: kestrin did not start: %s\n",
                         qPrintable(started.error()));
            return run;
        }
    }
    const int agents = int(run.snipes.size());
    QList<qint64> pids;
    runEventsFor(
        5000,
        [&] {
            pids = processesIn(dir.path(), QStringLiteral("kestrin"));
            return pids.size() >= agents;
        },
        10);
    run.agentsFound = int(pids.size());
    MemorySampler sampler(pids, sampleMs);

    const auto allAnswered = [&] {
        const QList<SiteRecord> records = site.records();
        for (const Snipe &s : run.snipes)
            if (!bidFor(records, s.item) || !journalEnded(s.item))
                return false;
        return true;
    };
    const qint64 lastMomentMs = run.snipes.back().bidMomentMs;
    run.ok = runEventsFor(lastMomentMs - nowMs() + 15000, allAnswered, 200);
    runEventsFor(1000);  // the confirmation pages load as well
    sampler.stop();
    run.memory = sampler.peak();

    const QList<SiteRecord> records = site.records();
    for (Snipe &s : run.snipes) {
        if (const SiteRecord *r = bidFor(records, s.item)) {
            s.placed = true;
            s.landingS = r->secondsBeforeEnd - kBidOffsetS;
        }
    }
    // Each agent closes its window a while after its answer; none may stay behind.
    const qint64 answeredMs = nowMs();
    if (runEventsFor(
            60000, [&] { return processesIn(dir.path(), QStringLiteral("kestrin")).isEmpty(); },
            200))
        run.endedAllMs = nowMs() - answeredMs;

    std::printf("\njournal (%s), times from the bid moment:\n", qPrintable(journal::kFileName));
    for (const Snipe &s : run.snipes) {
        std::printf("  agent for %s (bid moment %d s after the start)\n", qPrintable(s.item),
                    s.momentS);
        for (const journal::Entry &e : journalOf(s.item))
            std::printf("    %+8.3f s  %-16s %s\n",
                        double(epochMsOf(e.time) - s.bidMomentMs) / 1000.0, qPrintable(e.event),
                        qPrintable(e.detail));
    }
    if (!run.ok) {
        std::fprintf(stderr,
                     "bench_five: not every bid was answered in time; the site's log:\n%s\n",
                     site.stderrOutput().right(3000).constData());
    }
    return run;
}

void printBids(const Run &run)
{
    std::printf("\nagent  item        bid moment s  start ms late  landing s before bid moment"
                "  inside 1-4 s window\n");
    for (size_t i = 0; i < run.snipes.size(); ++i) {
        const Snipe &s = run.snipes[i];
        std::printf("%5d  %-10s  %12d  %13lld  %27s  %19s\n", int(i + 1), qPrintable(s.item),
                    s.momentS, s.startedMs - run.startMs,
                    s.placed ? qPrintable(QString::number(s.landingS, 'f', 3)) : "no bid",
                    s.inWindow() ? "yes" : "NO");
    }
}

void printMemory(const char *what, const Run &run)
{
    // RSS counts shared pages once per process; PSS splits them among the processes that map
    // them, so its sum is what the agents together cost; private pages are theirs alone.
    std::printf("%s: %d agent(s) found, up to %d processes, %d samples; peak sum of RSS %.1f MB, "
                "of PSS %.1f MB, of private %.1f MB\n",
                what, run.agentsFound, run.memory.processes, run.memory.samples,
                double(run.memory.rssKb) / 1024.0, double(run.memory.pssKb) / 1024.0,
                double(run.memory.privateKb) / 1024.0);
}

}  // namespace

int main(int argc, char *argv[])
{
    prepareBenchmarkEnvironment();
    QCoreApplication app(argc, argv);

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption momentsOpt(
        QStringLiteral("moments"),
        QStringLiteral("Bid moments of the agents started at once, seconds after their start."),
        QStringLiteral("S,S,..."), QStringLiteral("25,33,41,49,57"));
    const QCommandLineOption sampleOpt(QStringLiteral("sample"),
                                       QStringLiteral("Memory sampling interval."),
                                       QStringLiteral("MS"), QStringLiteral("100"));
    parser.addOptions({momentsOpt, sampleOpt});
    parser.process(app);
    QList<int> moments;
    for (const QString &m : parser.value(momentsOpt).split(QLatin1Char(',')))
        moments.append(std::max(5, m.toInt()));
    std::sort(moments.begin(), moments.end());
    const int sampleMs = std::max(10, parser.value(sampleOpt).toInt());

    PracticeSiteProcess site;
    if (!site.startInLocalZone()) {
        std::fprintf(stderr, "bench_five: the practice site did not start\n%s\n",
                     site.stderrOutput().constData());
        return 2;
    }
    std::printf("practice site %s, zone %s, no clock offset; bid offset %d s; memory sampled "
                "every %d ms\n",
                qPrintable(site.baseUrl()), QTimeZone::systemTimeZoneId().constData(), kBidOffsetS,
                sampleMs);

    std::printf("\n---- one agent alone, bid moment %d s after its start ----\n", moments.first());
    const Run one = runAgents(site, QStringLiteral("One"), {moments.first()}, sampleMs);
    printBids(one);

    std::printf("\n---- %d agents started at once ----\n", int(moments.size()));
    const Run five = runAgents(site, QStringLiteral("Five"), moments, sampleMs);
    printBids(five);

    std::printf("\n==== bench_five summary (practice site on loopback) ====\n");
    std::vector<double> landings;
    for (const Snipe &s : five.snipes)
        if (s.placed)
            landings.push_back(s.landingS);
    std::sort(landings.begin(), landings.end());
    std::printf("%d agents at once, %d of %d bids placed; landing before the bid moment: min %.3f "
                "s, max %.3f s\n",
                int(moments.size()), int(landings.size()), int(five.snipes.size()),
                landings.empty() ? NAN : landings.front(),
                landings.empty() ? NAN : landings.back());
    printMemory("all agents together with their browser processes", five);
    printMemory("one agent alone with its browser processes", one);
    std::printf("agents ended by themselves: %s; one alone: %s\n",
                five.endedAllMs < 0
                    ? "NOT ALL"
                    : qPrintable(QStringLiteral("all, %1 s after the last answer")
                                     .arg(double(five.endedAllMs) / 1000.0, 0, 'f', 1)),
                one.endedAllMs < 0 ? "NO" : "yes");
    const bool allInWindow = five.everyBidInWindow();
    std::printf("every bid inside its window: %s\n", allInWindow ? "yes" : "no");
    return allInWindow && one.everyBidInWindow() ? 0 : 1;
}
