// How fast and where bids land, and what the agent costs, against the practice site on
// loopback:
//  - the real kestrin, started as the tracker starts it: the time from its start to the bid
//    page request and to the bid page being served after the sign-in, and the peak memory of
//    kestrin and all its browser processes during one whole bid;
//  - agent windows with the real browser in this process, one auction and one sign-in each,
//    staggered so that no two confirm at once: the delay from each confirming countdown tick
//    to the site's receipt of the bid, and where each bid landed before its bid moment.
// The site runs in our time zone with no clock offset, so local and site moments are equal.
#include "agentwindow.h"
#include "browser.h"
#include "datetime.h"
#include "guisupport.h"
#include "jobfiles.h"
#include "memorysampler.h"
#include "messages.h"
#include "numbertext.h"
#include "practicesiteprocess.h"
#include "settings.h"
#include "testsupport.h"
#include "webbrowser.h"
#include "zazaza.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QHash>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimeZone>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace testsupport;

namespace {

// The auction ends this long after the bid moment, as with a tracker offset of 20 s.
const int kBidOffsetS = 20;
const QString kAmount = QStringLiteral("12.50");

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double minOf(const std::vector<double> &v)
{
    return v.empty() ? NAN : *std::min_element(v.begin(), v.end());
}

double maxOf(const std::vector<double> &v)
{
    return v.empty() ? NAN : *std::max_element(v.begin(), v.end());
}

// The job text's bid moment for a moment given in epoch milliseconds.
QString momentText(qint64 epochMs)
{
    return FloatToText(ToDateTime(QDateTime::fromMSecsSinceEpoch(epochMs)));
}

QByteArray bidJob(const QString &description, qint64 bidMomentMs, const QString &item)
{
    jobfiles::BidJob job;
    job.description = description;
    job.bidMoment = momentText(bidMomentMs);
    job.userId = QStringLiteral("bench");
    job.password = QStringLiteral("bench pass");
    job.amount = kAmount;
    job.auctionId = item;
    return jobfiles::ComposeBidJob(job);
}

const SiteRecord *bidFor(const QList<SiteRecord> &records, const QString &item)
{
    for (const SiteRecord &r : records)
        if (r.kind == QLatin1String("bid") && r.item == item)
            return &r;
    return nullptr;
}

// ---- memory of a process tree -------------------------------------------------------------

// ---- the real kestrin -----------------------------------------------------------------------

struct AgentRun {
    bool ok = false;
    qint64 toMakeBidMs = -1;  // start to the first bid page request
    qint64 toSignInMs = -1;   // start to the sign-in form's arrival
    qint64 toBidPageMs = -1;  // start to the bid page request answered with the bid page
    MemoryPeak memory;
    bool bidPlaced = false;
    double landingS = NAN;  // bid moment minus receipt, on the site's clock
};

struct RequestLine {
    qint64 ms = 0;
    QString method;
    QString target;
};

QList<RequestLine> requestsSince(const PracticeSiteProcess &site, qint64 sinceMs)
{
    QList<RequestLine> result;
    for (const QByteArray &line : site.requestLog().split('\n')) {
        const QStringList f = QString::fromUtf8(line).split(QLatin1Char('\t'));
        if (f.size() < 3 || f[0].toLongLong() < sinceMs)
            continue;
        result.append({f[0].toLongLong(), f[1], f[2]});
    }
    return result;
}

// Fills the three start-up figures from the site's request log; true once the bid page has
// been asked for again after the sign-in.
bool readStartup(const PracticeSiteProcess &site, qint64 startMs, const QString &item,
                 AgentRun *run)
{
    const QString makeBid = QStringLiteral("MfcISAPICommand=MakeBid&item=") + item;
    qint64 firstMakeBid = -1, signIn = -1, afterSignIn = -1;
    for (const RequestLine &r : requestsSince(site, startMs)) {
        if (r.method == QLatin1String("GET") && r.target.contains(makeBid)) {
            if (firstMakeBid < 0)
                firstMakeBid = r.ms;
            if (signIn >= 0)
                afterSignIn = r.ms;  // the last one after the sign-in is the one that got the page
        } else if (r.method == QLatin1String("POST") && r.target.contains(QLatin1String("SignIn"))
                   && firstMakeBid >= 0) {
            signIn = r.ms;
        }
    }
    run->toMakeBidMs = firstMakeBid < 0 ? -1 : firstMakeBid - startMs;
    run->toSignInMs = signIn < 0 ? -1 : signIn - startMs;
    run->toBidPageMs = afterSignIn < 0 ? -1 : afterSignIn - startMs;
    return afterSignIn >= 0;
}

// One kestrin in a directory of its own, as the tracker leaves it: settings pointing at the
// site and a bid job. With bidInS far ahead the run ends once the bid page is served;
// otherwise it waits for the bid and a second more.
AgentRun runKestrin(PracticeSiteProcess &site, int number, int bidInS, bool waitForBid)
{
    AgentRun run;
    TempWorkDir dir;
    // Declared after the directory, so they end kestrin and its browser processes before it goes.
    ProcessReaper agentReaper(dir.path(), QStringLiteral("kestrin"));
    ProcessReaper browserReaper(dir.path(), QStringLiteral("QtWebEngineProcess"));

    const QString item =
        site.createAuction(QStringLiteral("Bench agent %1").arg(number), bidInS + kBidOffsetS);
    if (item.isEmpty()) {
        std::fprintf(stderr, "bench_bids: the site did not create an auction\n");
        return run;
    }
    const qint64 bidMomentMs = nowMs() + bidInS * 1000;
    site.writeHostOverrides(settings::kFileName);
    jobfiles::WriteJobFile(jobfiles::kJobFile,
                           bidJob(QStringLiteral("Bench agent %1").arg(number), bidMomentMs, item));

    QProcess agent;
    agent.setWorkingDirectory(dir.path());
    agent.setStandardOutputFile(dir.file(QStringLiteral("kestrin.log")));
    agent.setStandardErrorFile(dir.file(QStringLiteral("kestrin.log")), QIODevice::Append);
    const qint64 startMs = nowMs();
    agent.start(binPath(QStringLiteral("kestrin")), {});
    if (!agent.waitForStarted(10000)) {
        std::fprintf(stderr, "bench_bids: kestrin did not start: %s\n",
                     qPrintable(agent.errorString()));
        return run;
    }
    MemorySampler sampler({agent.processId()});

    run.ok = runEventsFor(
        30000, [&] { return readStartup(site, startMs, item, &run); }, 100);
    if (run.ok && waitForBid) {
        const int untilBidMs = int(bidMomentMs - nowMs()) + 10000;
        run.bidPlaced = runEventsFor(
            untilBidMs, [&] { return bidFor(site.records(), item) != nullptr; }, 200);
        if (run.bidPlaced) {
            run.landingS = bidFor(site.records(), item)->secondsBeforeEnd - kBidOffsetS;
            runEventsFor(1000);  // the confirmation page loads as well
        }
    } else if (run.ok) {
        runEventsFor(500);  // the bid page loads
    }
    sampler.stop();
    run.memory = sampler.peak();
    if (!run.ok) {
        std::fprintf(
            stderr, "bench_bids: kestrin run %d did not reach the bid page; its log:\n%s\n", number,
            readFile(dir.file(QStringLiteral("kestrin.log"))).right(2000).constData());
    }
    agent.kill();
    agent.waitForFinished(5000);
    return run;
}

// ---- agent windows in this process ---------------------------------------------------------

// Notes the moment each tick of the agent's countdown timer is delivered, before the
// window's own handler runs.
class TickWatch : public QObject {
public:
    using QObject::QObject;
    qint64 lastTickMs = 0;
    std::vector<qint64> ticksMs;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer) {
            lastTickMs = nowMs();
            ticksMs.push_back(lastTickMs);
        }
        return QObject::eventFilter(watched, event);
    }
};

struct WindowBid {
    QString item;
    double plannedLeadS = 0;  // bid moment minus the window's start
    qint64 startMs = 0;       // planned start
    qint64 bidMomentMs = 0;   // auction end minus the bid offset, on the site's clock
    TfrmMn *window = nullptr;
    TickWatch *watch = nullptr;
    qint64 tickMs = 0;      // the confirming tick
    qint64 returnedMs = 0;  // its handler done
    std::vector<qint64> ticksMs;
    bool jobRead = false;
    bool placed = false;
    qint64 receiptMs = 0;
    double landingS = NAN;       // site: seconds before the end, less the bid offset
    double landingLocalS = NAN;  // the same from the local bid moment and the receipt
};

// What the agent windows of this process are given in place of the real message boxes.
Environment g_environment;

void startWindow(WindowBid &bid, int number)
{
    jobfiles::WriteJobFile(jobfiles::kJobFile, bidJob(QStringLiteral("Bench bid %1").arg(number),
                                                      bid.bidMomentMs, bid.item));
    bid.window = new TfrmMn(nullptr, jobfiles::kJobFile, g_environment);
    // A cookie jar of its own, as the agent has in a process of its own: each bid signs in.
    auto *browser = qobject_cast<WebBrowser *>(bid.window->bro);
    auto *profile = new QWebEngineProfile(bid.window);
    browser->SetPage(new QWebEnginePage(profile, browser->View()));

    bid.watch = new TickWatch(bid.window);
    bid.window->Timer1->installEventFilter(bid.watch);
    // Made after the window's own connection, so it runs once the tick's handler is done.
    QObject::connect(bid.window->Timer1, &QTimer::timeout, bid.watch, [&bid] {
        if (bid.tickMs == 0 && !bid.window->Timer1->isActive()) {
            bid.tickMs = bid.watch->lastTickMs;
            bid.ticksMs = bid.watch->ticksMs;
            bid.returnedMs = nowMs();
        }
    });
    bid.window->show();
}

}  // namespace

int main(int argc, char *argv[])
{
    prepareBenchmarkEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption bidsOpt(QStringLiteral("bids"),
                                     QStringLiteral("Bids placed by windows in this process."),
                                     QStringLiteral("N"), QStringLiteral("24"));
    const QCommandLineOption startsOpt(QStringLiteral("starts"),
                                       QStringLiteral("Start-up runs of the real kestrin."),
                                       QStringLiteral("N"), QStringLiteral("3"));
    parser.addOptions({bidsOpt, startsOpt});
    parser.process(app);
    const int bids = std::max(1, parser.value(bidsOpt).toInt());
    const int starts = std::max(1, parser.value(startsOpt).toInt());

    TestEnvironment environment;
    g_environment = environment.withSystemClock();
    const QStringList &agentMessages = environment.messages.all;
    UtilityForm utility;

    PracticeSiteProcess site;
    if (!site.startInLocalZone()) {
        std::fprintf(stderr, "bench_bids: the practice site did not start\n%s\n",
                     site.stderrOutput().constData());
        return 2;
    }
    std::printf("practice site %s, zone %s, no clock offset; %s\n", qPrintable(site.baseUrl()),
                QTimeZone::systemTimeZoneId().constData(),
                qPrintable(binPath(QStringLiteral("kestrin"))));

    // ---- the real kestrin: start-up, then memory over one whole bid ----
    std::printf(
        "\nReal kestrin, bid moment 40 s ahead (no confirmation): times from process start\n");
    std::printf("run  MakeBid ms  sign-in POST ms  bid page ms  peak RSS MB  peak PSS MB  peak "
                "private MB  processes\n");
    std::vector<double> toMakeBid, toBidPage;
    for (int i = 0; i < starts; ++i) {
        const AgentRun run = runKestrin(site, i + 1, 40, false);
        std::printf("%3d  %10lld  %15lld  %11lld  %11.1f  %11.1f  %15.1f  %9d\n", i + 1,
                    run.toMakeBidMs, run.toSignInMs, run.toBidPageMs,
                    double(run.memory.rssKb) / 1024.0, double(run.memory.pssKb) / 1024.0,
                    double(run.memory.privateKb) / 1024.0, run.memory.processes);
        if (run.ok) {
            toMakeBid.push_back(double(run.toMakeBidMs));
            toBidPage.push_back(double(run.toBidPageMs));
        }
    }

    std::printf("\nReal kestrin over one whole bid (bid moment 13 s ahead), sampled every 50 ms\n");
    const AgentRun bidRun = runKestrin(site, starts + 1, 13, true);
    std::printf("MakeBid %lld ms, bid page %lld ms after start; bid %s", bidRun.toMakeBidMs,
                bidRun.toBidPageMs, bidRun.bidPlaced ? "placed" : "NOT placed");
    if (bidRun.bidPlaced)
        std::printf(" %.3f s before the bid moment", bidRun.landingS);
    std::printf(
        "\npeak over %d samples: sum of RSS %.1f MB, sum of PSS %.1f MB, sum of private %.1f MB,"
        " up to %d processes\n",
        bidRun.memory.samples, double(bidRun.memory.rssKb) / 1024.0,
        double(bidRun.memory.pssKb) / 1024.0, double(bidRun.memory.privateKb) / 1024.0,
        bidRun.memory.processes);
    std::printf("processes at the PSS peak (PSS each): %s\n",
                qPrintable(bidRun.memory.kinds.join(QStringLiteral(", "))));

    // ---- agent windows in this process: confirmation delay and landing ----
    TempWorkDir work;
    site.writeHostOverrides(settings::kFileName);
    {
        // Brings the browser engine up before the schedule starts.
        TfrmMn warmUp(nullptr, jobfiles::kJobFile, g_environment);
        runEventsFor(500);
    }

    // A new window every 3.3 s, its bid moment 10 to 13 s after its start, spread evenly over
    // those 3 s: it confirms on its third tick, 9 s in (the fourth when the timer's ticks run
    // early), while no other window is loading a page.
    const qint64 staggerMs = 3300;
    std::vector<double> leads;
    for (int i = 0; i < bids; ++i)
        leads.push_back(10.0 + 3.0 * (i + 0.5) / bids);
    std::shuffle(leads.begin(), leads.end(), *QRandomGenerator::global());

    const qint64 firstStartMs = nowMs() + 2000;
    std::vector<WindowBid> windows(static_cast<size_t>(bids));
    std::vector<qint64> endsInMs(static_cast<size_t>(bids));
    for (int i = 0; i < bids; ++i) {
        WindowBid &w = windows[size_t(i)];
        w.plannedLeadS = leads[size_t(i)];
        w.startMs = firstStartMs + i * staggerMs;
        endsInMs[size_t(i)] =
            w.startMs + qint64(std::llround(w.plannedLeadS * 1000)) + kBidOffsetS * 1000 - nowMs();
        w.item = site.createAuction(QStringLiteral("Bench bid %1").arg(i + 1),
                                    double(endsInMs[size_t(i)]) / 1000.0);
        if (w.item.isEmpty()) {
            std::fprintf(stderr, "bench_bids: the site did not create an auction\n");
            return 2;
        }
    }
    // The site sets each end from the moment it received the request; the bid moment is
    // taken from there, so that it is the same moment on both sides.
    {
        int n = 0;
        for (const RequestLine &r : requestsSince(site, 0)) {
            if (!r.target.startsWith(QLatin1String("/admin/auctions/new?title=Bench%20bid%20"))
                || n >= bids)
                continue;
            windows[size_t(n)].bidMomentMs = r.ms + endsInMs[size_t(n)] - kBidOffsetS * 1000;
            ++n;
        }
        if (n != bids) {
            std::fprintf(stderr, "bench_bids: %d auction requests in the site's log, %d expected\n",
                         n, bids);
            return 2;
        }
    }

    std::printf("\n%d bids from agent windows in this process, one every %.1f s\n", bids,
                staggerMs / 1000.0);
    for (int i = 0; i < bids; ++i) {
        WindowBid &w = windows[size_t(i)];
        QTimer::singleShot(int(w.startMs - nowMs()), Qt::PreciseTimer, &app, [&w, &windows, i] {
            // The job file is read when the window is first shown: the previous one is done.
            WindowBid *previous = i > 0 ? &windows[size_t(i - 1)] : nullptr;
            if (previous && previous->window)
                previous->jobRead = previous->window->Auction_ID->text() == previous->item;
            startWindow(w, i + 1);
        });
        // Each window goes once its bid is in, at a moment when no other window confirms: 11 s
        // in, or 14.5 s in when its timer's tick came early enough to put the bid on the next one.
        const auto close = [&w] {
            w.jobRead = w.jobRead || w.window->Auction_ID->text() == w.item;
            w.window->deleteLater();
            w.window = nullptr;
        };
        QTimer::singleShot(int(w.startMs + 11000 - nowMs()), &app, [&w, &app, close] {
            if (w.tickMs != 0)
                close();
            else
                QTimer::singleShot(int(w.startMs + 14500 - nowMs()), &app, close);
        });
    }
    runEventsFor(int(windows.back().startMs + 16000 - nowMs()), {}, 1000);

    const QList<SiteRecord> records = site.records();
    std::vector<double> delays, landings;
    int placed = 0, notConfirmed = 0, outsideWindow = 0;
    std::printf(
        "bid  item        lead s  tick before bid moment s  tick->receipt ms  tick->handler done ms"
        "  landing s (site)  landing s (local)\n");
    for (int i = 0; i < bids; ++i) {
        WindowBid &w = windows[size_t(i)];
        if (const SiteRecord *r = bidFor(records, w.item)) {
            w.placed = true;
            w.receiptMs = r->localEpochMs;
            w.landingS = r->secondsBeforeEnd - kBidOffsetS;
            w.landingLocalS = double(w.bidMomentMs - r->localEpochMs) / 1000.0;
            ++placed;
            landings.push_back(w.landingS);
            if (w.landingS < 1.0 || w.landingS > 4.0)
                ++outsideWindow;
        }
        if (w.tickMs == 0)
            ++notConfirmed;
        if (w.placed && w.tickMs != 0)
            delays.push_back(double(w.receiptMs - w.tickMs));
        std::printf(
            "%3d  %-10s  %6.3f  %24s  %16s  %21s  %16s  %17s%s\n", i + 1, qPrintable(w.item),
            w.plannedLeadS,
            w.tickMs
                ? qPrintable(QString::number(double(w.bidMomentMs - w.tickMs) / 1000.0, 'f', 3))
                : "-",
            w.tickMs && w.placed ? qPrintable(QString::number(w.receiptMs - w.tickMs)) : "-",
            w.tickMs ? qPrintable(QString::number(w.returnedMs - w.tickMs)) : "-",
            w.placed ? qPrintable(QString::number(w.landingS, 'f', 3)) : "-",
            w.placed ? qPrintable(QString::number(w.landingLocalS, 'f', 3)) : "-",
            w.jobRead ? "" : "  (job not read)");
    }
    int signIns = 0;
    for (const SiteRecord &r : records)
        signIns += r.kind == QLatin1String("signin") ? 1 : 0;
    std::vector<double> intervals;
    for (const WindowBid &w : windows)
        for (size_t k = 1; k < w.ticksMs.size(); ++k)
            intervals.push_back(double(w.ticksMs[k] - w.ticksMs[k - 1]));
    std::printf("countdown tick intervals (%d): min %.0f ms, median %.0f ms, max %.0f ms\n",
                int(intervals.size()), minOf(intervals), median(intervals), maxOf(intervals));
    std::printf("landing before the bid moment: min %.3f s, median %.3f s, max %.3f s\n",
                minOf(landings), median(landings), maxOf(landings));
    for (const QString &message : std::as_const(agentMessages))
        std::printf("agent message: %s\n", qPrintable(message));

    const bool delayMet = !delays.empty() && maxOf(delays) < 50;
    const bool windowMet = placed == bids && outsideWindow == 0;
    const bool startsMet = int(toBidPage.size()) == starts && bidRun.ok && bidRun.bidPlaced;
    std::printf("\n==== bench_bids summary (practice site on loopback) ====\n");
    std::printf("confirming tick to site receipt, %d bids: median %.0f ms, largest %.0f ms"
                "   target: largest under 50 ms  %s\n",
                int(delays.size()), median(delays), maxOf(delays), delayMet ? "PASS" : "FAIL");
    std::printf(
        "landing before the bid moment, %d of %d bids placed: min %.3f s, median %.3f s, max %.3f s"
        "   target: all within 1 to 4 s  %s\n",
        placed, bids, minOf(landings), median(landings), maxOf(landings),
        windowMet ? "PASS" : "FAIL");
    std::printf("  confirming ticks seen %d of %d; sign-ins recorded %d (all runs)\n",
                bids - notConfirmed, bids, signIns);
    // RSS counts shared library pages once per process; PSS splits them among all the
    // processes that map them, other programs' browsers included; private pages are the agent's
    // alone.
    std::printf("real kestrin peak memory over one bid, kestrin and %d browser processes: sum of "
                "RSS %.1f MB,"
                " sum of PSS %.1f MB, sum of private %.1f MB\n",
                std::max(0, bidRun.memory.processes - 1), double(bidRun.memory.rssKb) / 1024.0,
                double(bidRun.memory.pssKb) / 1024.0, double(bidRun.memory.privateKb) / 1024.0);
    std::printf("real kestrin bid: %s, %.3f s before the bid moment\n",
                bidRun.bidPlaced ? "placed" : "NOT placed", bidRun.landingS);
    std::printf(
        "real kestrin start to bid page request (%d runs): median %.0f ms, largest %.0f ms\n",
        int(toMakeBid.size()), median(toMakeBid), maxOf(toMakeBid));
    std::printf("real kestrin start to bid page served after sign-in (%d runs): median %.0f ms, "
                "largest %.0f ms"
                "   (the first countdown tick requests it 3 s after start)  %s\n",
                int(toBidPage.size()), median(toBidPage), maxOf(toBidPage),
                startsMet ? "all reached" : "SOME FAILED");
    return delayMet && windowMet && startsMet ? 0 : 1;
}
