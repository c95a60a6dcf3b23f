/*
 * Launches the bid agents and looks after them. Each launch is first written to the launch record
 * file, then the grid is marked, the job file written and the agent started, so that a restart can
 * find every agent through Adopt. Tick picks due auctions from the grid and launches them.
 * CheckAgents does nothing until Adopt has run; after that it drops ended agents, warns once per
 * risk reason and starts lost snipes again. The launches are held in the ledger shared with the
 * auction model, and the journal records fresh starts, restarts and give-ups. The callbacks
 * notice, alert, mayLaunch, account and afterStep are optional and are each tested before use.
 */
#include "snipedesk.h"

#include "auctionmodel.h"
#include "clock.h"
#include "datetime.h"
#include "errors.h"
#include "gridcommands.h"
#include "gridfile.h"
#include "numbertext.h"
#include "scheduler.h"
#include "snipestatus.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// These are the fourth field of a record line; Parse accepts no other word there.
const QString kReal = QStringLiteral("real");
const QString kRehearsal = QStringLiteral("rehearsal");
using snipe::kLastChangeSeconds;
// CameLate counts a call as late when it comes more than these two together, 6 seconds, after the
// one before.
const double kCheckInterval = 1 * kOneSecond;
const double kLateBy = 5 * kOneSecond;

}  // namespace

namespace launchrecord {

// Writes one tab-separated line per launch: job file, process id, launch time, real or rehearsal,
// and auction id.
QByteArray Compose(const QList<AgentLaunch> &launches)
{
    QList<QByteArray> lines;
    for (const AgentLaunch &launch : launches) {
        lines.append(ToNarrow(QStringList{launch.jobFile, QString::number(launch.pid),
                                          FloatToText(launch.when),
                                          launch.rehearsal ? kRehearsal : kReal, launch.auctionId}
                                  .join(QLatin1Char('\t'))));
    }
    return JoinLines(lines, true);
}

// A line without exactly five fields, or with an empty job file, an unreadable process id or time,
// or a fourth field that is neither word, is skipped, so a damaged line loses only its own launch.
QList<AgentLaunch> Parse(const QByteArray &bytes)
{
    QList<AgentLaunch> launches;
    for (const QByteArray &line : LinesOfFile(bytes)) {
        const QStringList fields = FromNarrow(line).split(QLatin1Char('\t'));
        if (fields.size() != 5)
            continue;
        AgentLaunch launch;
        bool pidRead = false;
        launch.jobFile = fields.at(0);
        launch.pid = fields.at(1).toLongLong(&pidRead);
        launch.rehearsal = fields.at(3) == kRehearsal;
        launch.auctionId = fields.at(4);
        if (launch.jobFile.isEmpty() || !pidRead || !TryTextToFloat(fields.at(2), &launch.when)
            || (!launch.rehearsal && fields.at(3) != kReal))
            continue;
        launches.append(launch);
    }
    return launches;
}

}  // namespace launchrecord

SnipeDesk::SnipeDesk(AuctionModel &auctions, const Clock &clock,
                     const jobfiles::AgentStarter &agents)
    : m_auctions(auctions), m_clock(clock), m_agents(agents), m_ledger(auctions.ledger())
{
    // Writes the whole grid to the grid file; errors raised here are caught in SaveGrid.
    saveGrid = [this] { SaveGridFile(trackedauction::kGridFile, m_auctions.gridRows()); };
    // The journal keeps a new start of a snipe's news, so that a restart does not bring the old
    // news back.
    m_afresh = QObject::connect(
        &m_auctions, &AuctionModel::startedAfresh, [this](const QString &id, const QString &why) {
            // The row may be gone by now; the journal entry then gets an empty amount.
            const int row = m_auctions.indexOfCaption(id);
            const QString amount = row >= 0 ? m_auctions.row(row).subItem(col::Amount) : QString();
            write(journal::Entry{m_clock.Now(), id, amount, journal::Afresh, why});
        });
}

SnipeDesk::~SnipeDesk()
{
    // Disconnecting keeps the model's signal from reaching the lambda, which captures this, after
    // the desk is destroyed.
    QObject::disconnect(m_afresh);
}

// Lets a caller observe each stage of a launch as it completes, in order.
void SnipeDesk::step(LaunchStep done, const QString &auctionId)
{
    if (afterStep)
        afterStep(done, auctionId);
}

// Rewrites the whole record from the ledger each time; a FileError goes to the caller, and each
// caller decides whether it matters.
void SnipeDesk::writeRecord()
{
    WriteWholeFile(launchrecord::kFileName, launchrecord::Compose(m_ledger.Launches()),
                   FileAccess::OwnerOnly);
}

void SnipeDesk::write(const journal::Entry &entry)
{
    // The model takes the entry before the file does, so the grid shows it even when the append
    // fails.
    m_auctions.applyJournal({entry});
    const Result<> written = journal::Append(journal::kFileName, entry);
    if (!written && notice)
        notice(QStringLiteral("journal:") + written.error(),
               QStringLiteral("The bid journal could not be written: %1").arg(written.error()));
}

void SnipeDesk::SaveGrid()
{
    try {
        saveGrid();
    } catch (const CorvaneError &e) {
        if (notice)
            notice(QStringLiteral("save:") + e.message(),
                   QStringLiteral("The tracked auctions could not be saved to \"%1\": %2\n"
                                  "They stay in the grid; Corvane saves them again with the "
                                  "next change.")
                       .arg(trackedauction::kGridFile, e.message()));
    }
}

bool SnipeDesk::agentRunning(const AgentLaunch &launch) const
{
    return m_agents.IsRunning(launch.pid, launch.jobFile);
}

bool SnipeDesk::agentWorks(const QString &auctionId) const
{
    return m_ledger.Of(auctionId).realAgentWorks();
}

QString SnipeDesk::newJobFile(const QString &auctionId) const
{
    // The new name must avoid every job file the ledger still uses.
    const QSet<QString> &used = m_ledger.UsedJobFiles();
    return jobfiles::NewBidJobFileName(auctionId, QStringList(used.begin(), used.end()));
}

const AgentLaunch *SnipeDesk::RealLaunch(const QString &auctionId) const
{
    return m_ledger.Of(auctionId).realLaunch();
}

// The steps run in a fixed order: ledger and record, grid mark, job file, agent start, then
// process id. A crash between any two of them leaves a record line that Adopt can follow.
Result<> SnipeDesk::launch(int row, const QString &bidMomentText, bool rehearsal)
{
    const TrackedAuction &auction = m_auctions.row(row);
    const QString id = auction.auctionId();
    AgentLaunch entry;
    entry.jobFile = newJobFile(id);
    entry.rehearsal = rehearsal;
    entry.auctionId = id;
    entry.when = m_clock.Now();
    const auto forget = [&] {
        m_ledger.Ended(entry.jobFile);
        try {
            writeRecord();
        } catch (const FileError &) {
            // The launch never happened; a stale line only makes the next start look for it.
        }
    };
    const auto failed = [&](const QString &why) {
        return Failure(QStringLiteral("The bid agent could not be started for auction %1 (%2).\n%3")
                           .arg(id, auction.subItem(col::Description), why));
    };
    // Written ahead: whatever happens from here on, a restart knows of this launch.
    m_ledger.Launched(entry);
    try {
        writeRecord();
    } catch (const FileError &e) {
        // When the record cannot be written, the launch is taken out of the ledger again and
        // nothing else has happened.
        m_ledger.Ended(entry.jobFile);
        return failed(e.message());
    }
    step(LaunchStep::RecordWritten, id);
    // A rehearsal never marks the grid, and the grid is saved only when the mark actually changes.
    if (!rehearsal && auction.subItem(col::HasLaunched) != text::Yes) {
        m_auctions.setSubItem(row, col::HasLaunched, text::Yes);
        SaveGrid();
    }
    step(LaunchStep::GridMarked, id);
    // Without an account callback, the job is written with a default Account.
    const Account who = account ? account() : Account();
    try {
        jobfiles::WriteJobFile(
            entry.jobFile, jobfiles::ComposeBidJob(BidJobForRow(m_auctions.row(row), bidMomentText,
                                                                who.userId, who.password)));
    } catch (const FileError &e) {
        forget();
        return failed(e.message());
    }
    step(LaunchStep::JobFileWritten, id);
    const QStringList arguments =
        rehearsal ? QStringList{QStringLiteral("--rehearse")} : QStringList();
    // A rehearsal agent is started with "--rehearse" and otherwise with no arguments.
    const Result<qint64> started = m_agents.Start(entry.jobFile, arguments);
    if (!started) {
        QFile::remove(entry.jobFile);  // it holds the password, and nobody will read it
        forget();
        return failed(started.error());
    }
    const qint64 pid = started.value();
    step(LaunchStep::AgentStarted, id);
    // The process id enters the ledger only after the start, and the record is then rewritten to
    // carry it.
    m_ledger.SetPid(entry.jobFile, pid);
    try {
        writeRecord();
    } catch (const FileError &) {
        // Without its process id the agent is still found by its job file.
    }
    step(LaunchStep::PidRecorded, id);
    m_auctions.statusChanged(id);
    return {};
}

// Each pass of the loop launches at most one due auction and repeats until the earliest waiting
// row is not due. A launched auction now has a RealLaunch, a held one is in held, and a failed one
// is in notStarted, so each is left out of the next pass and the loop ends.
void SnipeDesk::Tick(double clockOffset)
{
    m_clockOffset = clockOffset;
    QStringList notStarted;
    QSet<QString> held;
    try {
        QStringList unreadable = m_auctions.refreshReadableEnds(clockOffset, m_clock);
        for (;;) {
            // A row held back by mayLaunch is out of this tick's choice.
            QList<TrackedAuction> rows = m_auctions.rows();
            QSet<QString> seen;
            for (TrackedAuction &row : rows) {
                const QString id = row.auctionId();
                // One snipe per auction: the upper row's, and never beside a running agent.
                const bool second = seen.contains(id);
                seen.insert(id);
                // A duplicate row is reported only while it would otherwise wait.
                if (second && SnipeWaits(row) && notice)
                    notice(QStringLiteral("twice:") + id,
                           QStringLiteral("The auction %1 is in the grid twice; only its upper "
                                          "row is sniped, the other (%2) is never launched.")
                               .arg(id, row.subItem(col::Description)));
                // An empty HasLaunched is not "no", so ChooseNextAuction treats the row as not
                // waiting.
                if (second || held.contains(id) || notStarted.contains(id) || RealLaunch(id))
                    row.setSubItem(col::HasLaunched, QString());
            }
            const AuctionChoice choice = ChooseNextAuction(rows, m_clock.Now());
            for (const QString &id : choice.unreadable) {
                if (!unreadable.contains(id))
                    unreadable.append(id);
            }
            if (!choice.launchDue)
                break;
            // The copy keeps the grid's order, so choice.row also indexes the model.
            const TrackedAuction &row = m_auctions.row(choice.row);
            if (mayLaunch) {
                // A row held back raises an alert with the reason and stays out for the rest of
                // this tick.
                if (const std::optional<QString> why = mayLaunch(row)) {
                    held.insert(row.auctionId());
                    if (alert)
                        alert(row.auctionId(), *why);
                    continue;
                }
            }
            if (const Result<> started = launch(choice.row, FloatToText(choice.bidMoment), false);
                !started) {
                notStarted.append(row.auctionId());
                if (notice)
                    notice(QStringLiteral("start:") + row.auctionId() + started.error(),
                           started.error());
            }
        }
        // Ids from the end refresh and from every pass are gathered without duplicates and
        // reported once per tick.
        for (const QString &id : std::as_const(unreadable)) {
            if (notice)
                notice(QStringLiteral("unreadable:") + id,
                       QStringLiteral("The auction %1 in the grid has an amount or a time that "
                                      "is not a number, so the bid agent cannot be started for "
                                      "it. The other auctions go on. Set its amount again or "
                                      "delete the row.")
                           .arg(id));
        }
    } catch (const CorvaneError &e) {
        // A CorvaneError ends the tick's choosing, but the rows that failed to start are still set
        // back below.
        if (notice)
            notice(QStringLiteral("tick:") + e.message(), e.message());
    }
    // An auction whose agent did not start waits for the next tick instead of being lost.
    if (notStarted.isEmpty())
        return;
    // launch may already have marked the row "yes" before it failed, so "no" makes it wait again;
    // a row that is gone is skipped.
    for (const QString &id : std::as_const(notStarted)) {
        const int row = m_auctions.indexOfCaption(id);
        if (row >= 0)
            m_auctions.setSubItem(row, col::HasLaunched, text::No);
    }
    SaveGrid();
}

Result<> SnipeDesk::LaunchNow(int row, bool rehearsal)
{
    const TrackedAuction &auction = m_auctions.row(row);
    // Launches with the grid's bid-moment text as it stands.
    return launch(row, auction.subItem(col::BidMoment), rehearsal);
}

// The order matters. The record's launches enter the ledger before the journal is applied and
// before the grid is marked, and m_adopted is set before CheckAgents, which returns at once
// without it.
void SnipeDesk::Adopt(double clockOffset)
{
    m_clockOffset = clockOffset;
    m_adopted = true;
    QList<AgentLaunch> adopted;
    try {
        // A missing record file simply means there are no launches to adopt.
        if (QFileInfo::exists(launchrecord::kFileName))
            adopted = launchrecord::Parse(ReadWholeFile(launchrecord::kFileName));
    } catch (const FileError &e) {
        if (notice)
            notice(QStringLiteral("record:") + e.message(),
                   QStringLiteral("The launches of the last run could not be read: %1\n"
                                  "Agents still running from then are not looked after.")
                       .arg(e.message()));
    }
    for (const AgentLaunch &launch : std::as_const(adopted))
        m_ledger.Launched(launch);
    try {
        if (QFileInfo::exists(journal::kFileName))
            m_auctions.applyJournal(journal::ParseLines(ReadWholeFile(journal::kFileName)));
    } catch (const FileError &) {
        // Without the journal, the launches count as not finished: a lost one is started again.
    }
    // A launch whose mark did not reach the grid file before the crash counts as marked.
    bool marked = false;
    // Only real launches whose auction is still in the grid are marked; the grid is saved only
    // when one of them changed.
    for (const AgentLaunch &launch : std::as_const(adopted)) {
        const int row = m_auctions.indexOfCaption(launch.auctionId);
        if (!launch.rehearsal && row >= 0
            && m_auctions.row(row).subItem(col::HasLaunched) != text::Yes) {
            m_auctions.setSubItem(row, col::HasLaunched, text::Yes);
            marked = true;
        }
    }
    if (marked)
        SaveGrid();
    CheckAgents();
    // This runs after CheckAgents, so the ledger then holds only agents still running, and any job
    // file not in it counts as stray.
    removeStrayJobFiles();
}

void SnipeDesk::removeStrayJobFiles()
{
    // Only files matching BID-*.TDL in the current directory are checked; one is removed only when
    // the ledger has no launch for it and IsRunning, asked with process id 0 and the name alone,
    // finds no agent.
    for (const QString &name : QDir().entryList({QStringLiteral("BID-*.TDL")}, QDir::Files)) {
        if (!m_ledger.LaunchOf(name) && !m_agents.IsRunning(0, name))
            QFile::remove(name);
    }
}

void SnipeDesk::CheckAgents()
{
    if (!m_adopted)
        return;
    const double now = m_clock.Now();
    bool anyGone = false;
    QSet<QString> touched;
    for (const AgentLaunch &launch : m_ledger.Launches()) {
        // An ended agent leaves the ledger and loses its job file, and its auction's status is
        // refreshed below.
        if (!agentRunning(launch)) {
            m_ledger.Ended(launch.jobFile);
            QFile::remove(launch.jobFile);  // it may still hold the password
            anyGone = true;
            touched.insert(launch.auctionId);
            continue;
        }
        const int row = m_auctions.indexOfCaption(launch.auctionId);
        // Rehearsals and launches whose auction has left the grid get no risk check.
        if (launch.rehearsal || row < 0)
            continue;
        const QString reason = SnipeRisk(m_auctions.row(row), launch, now);
        AgentLaunch *live = m_ledger.LaunchOf(launch.jobFile);
        // Each reason is alerted once per launch, because the launch's warned set remembers it.
        if (!reason.isEmpty() && !live->warned.contains(reason)) {
            live->warned.insert(reason);
            if (alert)
                alert(launch.auctionId, QStringLiteral("snipe at risk: %1, %2")
                                            .arg(m_auctions.row(row).shownName(), reason));
        }
    }
    // The record is rewritten only when an agent has ended.
    if (anyGone) {
        try {
            writeRecord();
        } catch (const FileError &) {
            // The gone agents are looked for again at the next start, and not found.
        }
        for (const QString &id : std::as_const(touched))
            m_auctions.statusChanged(id);
    }
    // Runs on every check, not only when an agent has gone.
    startAgainWhereDue();
}

void SnipeDesk::startAgainWhereDue()
{
    const double now = m_clock.Now();
    QSet<QString> seen;
    // Only the upper row of each auction is judged, as in Tick.
    for (int row = 0; row < m_auctions.count(); ++row) {
        const QString id = m_auctions.row(row).auctionId();
        if (seen.contains(id))
            continue;  // one snipe per auction: the upper row's
        seen.insert(id);
        const StartAgain verdict =
            StartAgainVerdict(m_ledger.Of(id), m_auctions.row(row), m_clockOffset, now);
        const QString amount = m_auctions.row(row).subItem(col::Amount);
        // A give-up is journaled once per auction; a later restart clears it from m_gaveUp, so a
        // new give-up is journaled again.
        if (verdict.verdict == StartAgain::Verdict::GiveUp && !m_gaveUp.contains(id)) {
            m_gaveUp.insert(id);
            write(journal::Entry{now, id, amount, journal::Failed, verdict.reason});
            continue;
        }
        if (verdict.verdict != StartAgain::Verdict::Now)
            continue;
        m_gaveUp.remove(id);
        if (const Result<> started =
                launch(row, m_auctions.row(row).subItem(col::BidMoment), false);
            !started) {
            if (notice)
                notice(QStringLiteral("start:") + id + started.error(), started.error());
            continue;
        }
        // The journal entry names the new job file of the restarted agent.
        write(journal::Entry{now, id, amount, journal::Restarted, RealLaunch(id)->jobFile});
    }
}

bool SnipeDesk::CameLate()
{
    const double now = m_clock.Now();
    // The first call is never late. For example, calls 7 seconds apart exceed 1 + 5 and count as
    // late, while calls 6 seconds apart do not.
    const bool late = m_lastCall != 0 && now - m_lastCall > kCheckInterval + kLateBy;
    m_lastCall = now;
    return late;
}

std::optional<SnipeDesk::AwakeChoice> SnipeDesk::KeepAwakeFor() const
{
    return firstSnipe(true);
}

std::optional<SnipeDesk::AwakeChoice> SnipeDesk::NextSnipe() const
{
    return firstSnipe(false);
}

QString SnipeDesk::TrayText(double clockOffset) const
{
    const std::optional<AwakeChoice> next = NextSnipe();
    const int at = next ? m_auctions.indexOfCaption(next->auctionId) : -1;
    // No waiting snipe, or an auction id no longer in the grid, gives the idle text.
    if (at < 0)
        return QStringLiteral("Corvane: no snipe waiting");
    const TrackedAuction &row = m_auctions.row(at);
    double end = 0;
    // Time left is the end moment plus the clock offset minus now, in seconds; an unreadable end
    // leaves it empty.
    const QString left = row.endMoment(&end)
                             ? TimeLeftText((end + clockOffset - m_clock.Now()) / kOneSecond)
                             : QString();
    return QStringLiteral("Corvane: next snipe %1, %2").arg(row.shownName(), left);
}

std::optional<SnipeDesk::AwakeChoice> SnipeDesk::firstSnipe(bool awakeNow) const
{
    const double now = m_clock.Now();
    // Ten minutes: a waiting row keeps the machine awake only from this long before its launch
    // moment.
    const double lead = 10 * 60 * kOneSecond;
    std::optional<AwakeChoice> first;
    for (const TrackedAuction &row : m_auctions.rows()) {
        double amount = 0, bid = 0, launchAt = 0;
        // Rows with a zero or unreadable amount, an unreadable moment, or an ended auction are
        // skipped, even when an agent still works for them.
        if (!row.amount(&amount) || amount == 0 || !row.bidMoment(&bid)
            || !row.launchMoment(&launchAt) || row.subItem(col::Ends) == text::Ended)
            continue;
        bool needed = false;
        if (SnipeWaits(row))
            needed = !awakeNow || now >= launchAt - lead;
        else
            needed = agentWorks(row.auctionId());  // until its real agent has ended
        // The earliest bid moment wins, and the strict less-than keeps the upper row on a tie.
        if (needed && (!first || bid < first->bidMoment))
            first = AwakeChoice{row.auctionId(), bid};
    }
    return first;
}
