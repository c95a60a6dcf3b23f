#include "snipedesk.h"

#include "auctionmodel.h"
#include "clock.h"
#include "datetime.h"
#include "deleteundo.h"
#include "errors.h"
#include "gridcommands.h"
#include "gridfile.h"
#include "numbertext.h"
#include "scheduler.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kReal = QStringLiteral("real");
const QString kRehearsal = QStringLiteral("rehearsal");
// A lost agent is started again only while its successor has time to load its page.
const double kRestartLead = 90 * kOneSecond;
// An agent that ends again and again (a broken install) is not started without end.
const int kMostRestarts = 2;
// The agent reads a change no later than this before its bid moment.
const int kLastChangeSeconds = 10;
const double kWatchInterval = 1 * kOneSecond;
const double kLateBy = 5 * kOneSecond;

bool isRehearsalLine(const journal::Entry &entry)
{
    return journal::IsRehearsal(entry);
}

}  // namespace

namespace launchrecord {

QByteArray Compose(const QList<LaunchWatch> &launches)
{
    QList<QByteArray> lines;
    for (const LaunchWatch &launch : launches) {
        lines.append(ToNarrow(QStringList{launch.jobFile, QString::number(launch.pid),
                                          FloatToText(launch.when),
                                          launch.rehearsal ? kRehearsal : kReal, launch.auctionId}
                                  .join(QLatin1Char('\t'))));
    }
    return JoinLines(lines, true);
}

QList<LaunchWatch> Parse(const QByteArray &bytes)
{
    QList<LaunchWatch> launches;
    for (const QByteArray &line : SplitLines(bytes)) {
        const QStringList fields = FromNarrow(line).split(QLatin1Char('\t'));
        if (fields.size() != 5)
            continue;
        LaunchWatch launch;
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
    : m_auctions(auctions), m_clock(clock), m_agents(agents)
{
    saveGrid = [this] { SaveGridFile(trackedauction::kGridFile, m_auctions.gridRows()); };
    // The journal keeps a new start of a snipe's news, so that a restart does not bring the old
    // news back.
    m_afresh = QObject::connect(
        &m_auctions, &AuctionModel::startedAfresh, [this](const QString &id, const QString &why) {
            const int row = m_auctions.indexOfCaption(id);
            const QString amount = row >= 0 ? m_auctions.row(row).subItem(col::Amount) : QString();
            const Result<> written =
                journal::Append(journal::kFileName,
                                journal::Entry{m_clock.Now(), id, amount, journal::Afresh, why});
            if (!written && notice)
                notice(QStringLiteral("journal:") + written.error(),
                       QStringLiteral("The bid journal could not be written: %1")
                           .arg(written.error()));
        });
}

SnipeDesk::~SnipeDesk()
{
    QObject::disconnect(m_afresh);
}

void SnipeDesk::step(LaunchStep done, const QString &auctionId)
{
    if (afterStep)
        afterStep(done, auctionId);
}

void SnipeDesk::writeRecord()
{
    WriteWholeFile(launchrecord::kFileName, launchrecord::Compose(m_launches),
                   FileAccess::OwnerOnly);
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

bool SnipeDesk::agentRunning(const LaunchWatch &launch) const
{
    return m_agents.IsRunning(launch.pid, launch.jobFile);
}

bool SnipeDesk::finished(const LaunchWatch &launch) const
{
    for (const QString &event : launch.events) {
        if (event == journal::Confirmed || (journal::IsFinal(event) && event != journal::Rehearsed))
            return true;
    }
    return false;
}

QString SnipeDesk::newJobFile(const QString &auctionId) const
{
    return jobfiles::NewBidJobFileName(auctionId,
                                       QStringList(m_usedJobFiles.begin(), m_usedJobFiles.end()));
}

const LaunchWatch *SnipeDesk::RealLaunch(const QString &auctionId) const
{
    for (auto it = m_launches.crbegin(); it != m_launches.crend(); ++it) {
        if (!it->rehearsal && it->auctionId == auctionId)
            return &*it;
    }
    return nullptr;
}

bool SnipeDesk::launch(int row, const QString &bidMomentText, bool rehearsal, QString *reason)
{
    const TrackedAuction &auction = m_auctions.row(row);
    const QString id = auction.auctionId();
    LaunchWatch entry;
    entry.jobFile = newJobFile(id);
    entry.rehearsal = rehearsal;
    entry.auctionId = id;
    entry.when = m_clock.Now();
    m_usedJobFiles.insert(entry.jobFile);
    const auto forget = [&] {
        m_launches.removeIf([&](const LaunchWatch &l) { return l.jobFile == entry.jobFile; });
        try {
            writeRecord();
        } catch (const FileError &) {
            // The launch never happened; a stale line only makes the next start look for it.
        }
    };
    const auto failed = [&](const QString &why) {
        *reason = QStringLiteral("The bid agent could not be started for auction %1 (%2).\n%3")
                      .arg(id, auction.subItem(col::Description), why);
        return false;
    };
    // Written ahead: whatever happens from here on, a restart knows of this launch.
    m_launches.append(entry);
    try {
        writeRecord();
    } catch (const FileError &e) {
        m_launches.removeLast();
        return failed(e.message());
    }
    step(LaunchStep::RecordWritten, id);
    if (!rehearsal && auction.subItem(col::HasLaunched) != text::Yes) {
        m_auctions.setSubItem(row, col::HasLaunched, text::Yes);
        SaveGrid();
    }
    step(LaunchStep::GridMarked, id);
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
    const Result<qint64> started = m_agents.Start(entry.jobFile, arguments);
    if (!started) {
        QFile::remove(entry.jobFile);  // it holds the password, and nobody will read it
        forget();
        return failed(started.error());
    }
    const qint64 pid = started.value();
    step(LaunchStep::AgentStarted, id);
    for (LaunchWatch &l : m_launches) {
        if (l.jobFile == entry.jobFile)
            l.pid = pid;
    }
    try {
        writeRecord();
    } catch (const FileError &) {
        // Without its process id the agent is still found by its job file.
    }
    step(LaunchStep::PidRecorded, id);
    if (!rehearsal)
        m_auctions.noteLaunch(id, entry.jobFile);
    else
        m_auctions.noteRehearsal(id, entry.jobFile);
    return true;
}

void SnipeDesk::Tick(double clockOffset)
{
    QStringList notStarted;
    QSet<QString> held;
    try {
        QStringList unreadable;
        m_auctions.refreshEnds(clockOffset, m_clock, &unreadable);
        for (;;) {
            // A row held back by mayLaunch is out of this tick's choice.
            QList<TrackedAuction> rows = m_auctions.rows();
            for (TrackedAuction &row : rows) {
                if (held.contains(row.auctionId()) || notStarted.contains(row.auctionId()))
                    row.setSubItem(col::HasLaunched, QString());
            }
            const AuctionChoice choice = ChooseNextAuction(rows, m_clock.Now());
            for (const QString &id : choice.unreadable) {
                if (!unreadable.contains(id))
                    unreadable.append(id);
            }
            if (!choice.launchDue)
                break;
            const TrackedAuction &row = m_auctions.row(choice.row);
            if (mayLaunch) {
                if (const std::optional<QString> why = mayLaunch(row)) {
                    held.insert(row.auctionId());
                    if (alert)
                        alert(row.auctionId(), *why);
                    continue;
                }
            }
            QString reason;
            if (!launch(choice.row, FloatToText(choice.bidMoment), false, &reason)) {
                notStarted.append(row.auctionId());
                if (notice)
                    notice(QStringLiteral("start:") + row.auctionId() + reason, reason);
            }
        }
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
        if (notice)
            notice(QStringLiteral("tick:") + e.message(), e.message());
    }
    // An auction whose agent did not start waits for the next tick instead of being lost.
    if (notStarted.isEmpty())
        return;
    for (const QString &id : std::as_const(notStarted)) {
        const int row = m_auctions.indexOfCaption(id);
        if (row >= 0)
            m_auctions.setSubItem(row, col::HasLaunched, text::No);
    }
    SaveGrid();
}

bool SnipeDesk::LaunchNow(int row, bool rehearsal, QString *reason)
{
    const TrackedAuction &auction = m_auctions.row(row);
    return launch(row, auction.subItem(col::BidMoment), rehearsal, reason);
}

void SnipeDesk::Journal(const QList<journal::Entry> &entries)
{
    for (const journal::Entry &entry : entries) {
        if (entry.auctionId.isEmpty())
            continue;
        // A rehearsal's "started" names its job file after the "rehearsal: " of all its lines.
        const QString jobFile = entry.detail.section(QLatin1String("rehearsal: "), -1);
        if (entry.event == journal::Started)
            m_usedJobFiles.insert(jobFile);
        if (entry.event == journal::Restarted || entry.event == journal::Afresh)
            continue;  // the tracker's own lines
        LaunchWatch *owner = nullptr;
        for (auto it = m_launches.rbegin(); it != m_launches.rend() && !owner; ++it) {
            if (it->auctionId != entry.auctionId)
                continue;
            if (entry.event == journal::Started) {
                if (jobFile == it->jobFile)
                    owner = &*it;
            } else if (it->rehearsal == isRehearsalLine(entry) && entry.time >= it->when) {
                owner = &*it;
            }
        }
        if (owner && !(entry.event == journal::Started && owner->rehearsal))
            owner->events.insert(entry.event);
        if (!isRehearsalLine(entry) && !(owner && owner->rehearsal))
            m_lastRealEvent.insert(entry.auctionId, entry.event);
    }
}

void SnipeDesk::Adopt()
{
    try {
        if (QFileInfo::exists(launchrecord::kFileName))
            m_launches = launchrecord::Parse(ReadWholeFile(launchrecord::kFileName));
    } catch (const FileError &e) {
        if (notice)
            notice(QStringLiteral("record:") + e.message(),
                   QStringLiteral("The launches of the last run could not be read: %1\n"
                                  "Agents still running from then are not watched.")
                       .arg(e.message()));
    }
    for (const LaunchWatch &launch : std::as_const(m_launches))
        m_usedJobFiles.insert(launch.jobFile);
    try {
        if (QFileInfo::exists(journal::kFileName))
            Journal(journal::ParseLines(ReadWholeFile(journal::kFileName)));
    } catch (const FileError &) {
        // Without the journal, the launches count as not finished: a lost one is retried.
    }
    // A launch whose mark did not reach the grid file before the crash is launched all the same.
    bool marked = false;
    for (const LaunchWatch &launch : std::as_const(m_launches)) {
        const int row = m_auctions.indexOfCaption(launch.auctionId);
        if (!launch.rehearsal && row >= 0
            && m_auctions.row(row).subItem(col::HasLaunched) != text::Yes) {
            m_auctions.setSubItem(row, col::HasLaunched, text::Yes);
            marked = true;
        }
    }
    if (marked)
        SaveGrid();
    Watch();
    removeStrayJobFiles();
}

void SnipeDesk::removeStrayJobFiles()
{
    for (const QString &name : QDir().entryList({QStringLiteral("BID-*.TDL")}, QDir::Files)) {
        const bool known = std::any_of(m_launches.cbegin(), m_launches.cend(),
                                       [&](const LaunchWatch &l) { return l.jobFile == name; });
        if (!known && !m_agents.IsRunning(0, name))
            QFile::remove(name);
    }
}

void SnipeDesk::Watch()
{
    const double now = m_clock.Now();
    QList<LaunchWatch> gone;
    for (auto it = m_launches.begin(); it != m_launches.end();) {
        if (!agentRunning(*it)) {
            gone.append(*it);
            it = m_launches.erase(it);
            continue;
        }
        const int row = m_auctions.indexOfCaption(it->auctionId);
        if (!it->rehearsal && row >= 0) {
            const QString reason = SnipeRisk(m_auctions.row(row), *it, now);
            if (!reason.isEmpty() && !it->warned.contains(reason)) {
                it->warned.insert(reason);
                if (alert)
                    alert(it->auctionId, QStringLiteral("snipe at risk: %1, %2")
                                             .arg(m_auctions.row(row).shownName(), reason));
            }
        }
        ++it;
    }
    if (gone.isEmpty())
        return;
    for (const LaunchWatch &launch : std::as_const(gone))
        QFile::remove(launch.jobFile);  // it may still hold the password
    try {
        writeRecord();
    } catch (const FileError &) {
        // The gone agents are looked for again at the next start, and not found.
    }
    for (const LaunchWatch &launch : std::as_const(gone)) {
        if (!launch.rehearsal && !finished(launch))
            retryOrReport(launch);
    }
}

void SnipeDesk::retryOrReport(const LaunchWatch &lost)
{
    const int row = m_auctions.indexOfCaption(lost.auctionId);
    double amount = 0, bid = 0;
    if (row < 0 || !m_auctions.row(row).amount(&amount) || amount == 0
        || !m_auctions.row(row).bidMoment(&bid))
        return;
    // Another launch for the auction has taken over already.
    if (const LaunchWatch *real = RealLaunch(lost.auctionId); real && real->when >= lost.when)
        return;
    const double now = m_clock.Now();
    if (now <= bid - kRestartLead && m_restarts.value(lost.auctionId) < kMostRestarts) {
        ++m_restarts[lost.auctionId];
        QString reason;
        if (launch(row, FloatToText(bid), false, &reason)) {
            const LaunchWatch *again = RealLaunch(lost.auctionId);
            const Result<> written = journal::Append(
                journal::kFileName,
                journal::Entry{now, lost.auctionId, m_auctions.row(row).subItem(col::Amount),
                               journal::Restarted, again->jobFile});
            if (!written && notice)
                notice(QStringLiteral("journal:") + written.error(),
                       QStringLiteral("The bid journal could not be written: %1")
                           .arg(written.error()));
            return;
        }
        if (notice)
            notice(QStringLiteral("start:") + lost.auctionId + reason, reason);
    }
    if (alert)
        alert(lost.auctionId, QStringLiteral("failed: the agent ended without bidding"));
}

bool SnipeDesk::CameLate()
{
    const double now = m_clock.Now();
    const bool late = m_lastCall != 0 && now - m_lastCall > kWatchInterval + kLateBy;
    m_lastCall = now;
    return late;
}

QString SnipeDesk::tooLate(const TrackedAuction &row, double bidMoment) const
{
    return QStringLiteral("The change comes too late for auction %1 (%2): its bid agent confirms "
                          "the bid at %3 and takes no change in the last %4 seconds before it. "
                          "The amount stays %5.")
        .arg(row.auctionId(), row.subItem(col::Description),
             FromDateTime(bidMoment).time().toString(QStringLiteral("HH:mm:ss")))
        .arg(kLastChangeSeconds)
        .arg(row.subItem(col::Amount));
}

QStringList SnipeDesk::ChangeAmount(int row, const QString &text)
{
    const TrackedAuction &auction = m_auctions.row(row);
    if (text == auction.subItem(col::Amount))
        return {};  // Cancel, or the same amount: nothing to tell anybody
    if (const Result<> checked = CheckAmountText(text); !checked)
        return {checked.error()};
    const QString id = auction.auctionId();
    double bid = 0;
    const bool bidKnown = auction.bidMoment(&bid);
    const bool inTime = bidKnown && m_clock.Now() <= bid - kLastChangeSeconds * kOneSecond;
    const LaunchWatch *real = RealLaunch(id);
    if (real && !finished(*real)) {
        if (!inTime)
            return {tooLate(auction, bid)};
        WriteWholeFile(jobfiles::ChangeFileName(real->jobFile), ToNarrow(text),
                       FileAccess::OwnerOnly);
        m_auctions.setSubItem(row, col::Amount, text);
        SaveGrid();
        return {};
    }
    double amount = 0;
    const bool calledOff = auction.subItem(col::HasLaunched) == text::Yes
                           && m_lastRealEvent.value(id) == journal::Cancelled
                           && TryTextToFloat(text, &amount) && amount != 0;
    if (calledOff && !inTime)
        return {tooLate(auction, bid)};
    m_auctions.setSubItem(row, col::Amount, text);
    SaveGrid();
    if (!calledOff)
        return {};
    QString reason;
    if (!launch(row, FloatToText(bid), false, &reason))
        return {reason};
    m_auctions.setStatusNote(id, QStringLiteral("started again with the amount %1").arg(text));
    return {};
}

QStringList SnipeDesk::ZeroChecked()
{
    QStringList messages;
    for (int i = 0; i < m_auctions.count(); ++i) {
        if (m_auctions.row(i).checked)
            messages += ChangeAmount(i, text::ZeroAmount);
    }
    return messages;
}

QStringList SnipeDesk::ZeroAll()
{
    QStringList messages;
    for (int i = 0; i < m_auctions.count(); ++i)
        messages += ChangeAmount(i, text::ZeroAmount);
    return messages;
}

QStringList SnipeDesk::callOff(const QList<int> &rows)
{
    QStringList messages;
    for (const int row : rows) {
        const TrackedAuction &auction = m_auctions.row(row);
        const LaunchWatch *real = RealLaunch(auction.auctionId());
        if (!real || finished(*real))
            continue;
        double bid = 0;
        if (!auction.bidMoment(&bid) || m_clock.Now() > bid - kLastChangeSeconds * kOneSecond) {
            messages.append(tooLate(auction, bid));
            continue;
        }
        WriteWholeFile(jobfiles::ChangeFileName(real->jobFile), ToNarrow(text::ZeroAmount),
                       FileAccess::OwnerOnly);
    }
    return messages;
}

QStringList SnipeDesk::Delete(const QList<int> &rows, DeleteUndo &undo)
{
    const QStringList messages = callOff(rows);
    undo.Delete(m_auctions, rows);
    SaveGrid();
    return messages;
}

std::optional<SnipeDesk::AwakeChoice> SnipeDesk::KeepAwakeFor() const
{
    const double now = m_clock.Now();
    const double lead = 10 * 60 * kOneSecond;
    std::optional<AwakeChoice> first;
    for (const TrackedAuction &row : m_auctions.rows()) {
        double amount = 0, bid = 0, launchAt = 0;
        if (!row.amount(&amount) || amount == 0 || !row.bidMoment(&bid)
            || !row.launchMoment(&launchAt) || row.subItem(col::Ends) == text::Ended)
            continue;
        bool needed = false;
        if (row.subItem(col::HasLaunched) == text::No) {
            needed = now >= launchAt - lead;
        } else {
            // Until its real agent has ended.
            const LaunchWatch *real = RealLaunch(row.auctionId());
            needed = real && !finished(*real);
        }
        if (needed && (!first || bid < first->bidMoment))
            first = AwakeChoice{row.auctionId(), bid};
    }
    return first;
}
