/*
 * Decides which auction's item page to read next and keeps what each read found. Each tracked
 * auction has a Watched record in m_watched, m_index giving its position. Next returns at most one
 * read at a time, kSpacing after the previous send, and Finished or Failed must follow it. Saved
 * prices come back through Load and wait in m_loaded until Track adopts them.
 */
#include "priceschedule.h"

#include "datetime.h"
#include "errors.h"
#include "textfile.h"

#include <QFileInfo>

using namespace priceschedule;

namespace {

double seconds(int count)
{
    return count * kOneSecond;
}

// A moment computed from another (a sum of days) may come out a few units of the last place
// short of it; 10 microseconds absorb that and are nothing the site could tell.
constexpr double kSlack = 0.00001 * kOneSecond;

// Tabs and line breaks become spaces so that one value can neither split its tab-separated line
// nor start a new one.
QString oneField(QString text)
{
    for (QChar &c : text) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return text;
}

}  // namespace

PriceSchedule::PriceSchedule(const Clock &clock) : m_clock(clock) {}

PriceSchedule::Watched *PriceSchedule::find(const QString &id)
{
    const auto it = m_index.constFind(id);
    return it == m_index.cend() ? nullptr : &m_watched[*it];
}

const PriceSchedule::Watched *PriceSchedule::find(const QString &id) const
{
    const auto it = m_index.constFind(id);
    return it == m_index.cend() ? nullptr : &m_watched.at(*it);
}

// A loaded price counts as a read and as the last attempt, so the next Regular read is spaced from
// readAt; an ended state needs no more reads.
void PriceSchedule::adopt(Watched &w, const KnownPrice &known, double now)
{
    w.known = known;
    w.everRead = true;
    w.hasAttempt = true;
    // A read stamped in the future (the clock was put back) must not hold the next one off.
    w.lastAttempt = qMin(known.readAt, now);
    w.decided = known.state.ended();
}

void PriceSchedule::Track(const QString &id, double end, double launch)
{
    // Times are compared exactly: a changed launch asks for a new launch read, a changed end for a
    // new try at the outcome.
    if (Watched *w = find(id)) {
        if (launch != w->launch)
            w->launchReadDone = false;
        if (end != w->end)
            w->outcomeGivenUp = false;
        w->end = end;
        w->launch = launch;
        return;
    }
    Watched w;
    w.id = id;
    w.end = end;
    w.launch = launch;
    const auto loaded = m_loaded.constFind(id);
    if (loaded != m_loaded.cend()) {
        adopt(w, *loaded, m_clock.Now());
        m_loaded.erase(loaded);
    }
    m_index.insert(id, m_watched.size());
    m_watched.append(w);
}

std::optional<KnownPrice> PriceSchedule::Untrack(const QString &id)
{
    const auto it = m_index.constFind(id);
    if (it == m_index.cend())
        return std::nullopt;
    // takeAt moves every later record down one place, so the index is built again from the list.
    const Watched gone = m_watched.takeAt(*it);
    m_index.clear();
    for (qsizetype i = 0; i < m_watched.size(); ++i)
        m_index.insert(m_watched.at(i).id, i);
    if (!gone.everRead)
        return std::nullopt;
    return gone.known;
}

void PriceSchedule::Remember(const QString &id, const KnownPrice &known)
{
    if (!find(id))
        m_loaded.insert(id, known);
}

void PriceSchedule::SetDecided(const QString &id)
{
    if (Watched *w = find(id))
        w->decided = true;
}

void PriceSchedule::ReadSoon(const QString &id)
{
    if (Watched *w = find(id))
        w->soon = true;
}

// The checks run in order: ended or given up, the outcome window after the end, a requested read,
// the launch window, a first read, then regular reads near the end.
std::optional<PriceSchedule::Due> PriceSchedule::due(Watched &w, double now)
{
    if (w.decided || w.outcomeGivenUp)
        return std::nullopt;
    const double after = w.hasAttempt ? w.lastAttempt : -1e9;
    const double outcomeFrom = w.end + seconds(kOutcomeFrom);
    if (now + kSlack >= outcomeFrom) {
        // An attempt before outcomeFrom gives at = outcomeFrom, one after it lastAttempt +
        // kOutcomeEvery; a read falling past outcomeFrom + kOutcomeFor is never sent, and the
        // auction is given up once that moment comes.
        const double at = qMax(outcomeFrom, after + seconds(kOutcomeEvery));
        if (at <= outcomeFrom + seconds(kOutcomeFor) + kSlack)
            return Due{ReadReason::Outcome, at};
        if (now + kSlack >= at)
            w.outcomeGivenUp = true;  // the last read's turn has come and gone
        return std::nullopt;
    }
    // A requested read goes at once as a Launch read, but not once the outcome window has opened.
    if (w.soon)
        return Due{ReadReason::Launch, now};
    const double launchRead = w.launch - seconds(kLaunchReadBefore);
    // A launch of 0 means none. The window runs from kLaunchReadBefore ahead of the launch up to
    // it: the first try at its start, each retry kLaunchRetryAfter after the last try inside it.
    if (w.launch > 0 && !w.launchReadDone && now + kSlack >= launchRead && now < w.launch) {
        const bool triedInWindow = w.hasAttempt && w.lastAttempt + kSlack >= launchRead;
        return Due{ReadReason::Launch,
                   triedInWindow ? w.lastAttempt + seconds(kLaunchRetryAfter) : launchRead};
    }
    if (!w.everRead)
        return Due{ReadReason::New, w.hasAttempt ? after + seconds(kRetryAfter) : now};
    // Only auctions ending within kRegularWithin are read regularly, sooner after a failed read.
    if (w.end - now <= seconds(kRegularWithin)) {
        const int every = w.known.lastReadFailed ? kRetryAfter : kRegularEvery;
        return Due{ReadReason::Regular, after + seconds(every)};
    }
    return std::nullopt;
}

std::optional<PriceSchedule::Read> PriceSchedule::Next()
{
    if (!m_inFlight.isEmpty())
        return std::nullopt;
    const double now = m_clock.Now();
    if (m_hasSent && now + kSlack < m_lastSent + seconds(kSpacing))
        return std::nullopt;
    Watched *best = nullptr;
    Due bestDue{ReadReason::Regular, 0};
    // A read not yet due is skipped; of the rest the lowest ReadReason by declared order wins, and
    // between equal reasons the one due earliest.
    for (Watched &w : m_watched) {
        const std::optional<Due> d = due(w, now);
        if (!d || d->at > now + kSlack)
            continue;
        if (!best || d->reason < bestDue.reason
            || (d->reason == bestDue.reason && d->at < bestDue.at)) {
            best = &w;
            bestDue = *d;
        }
    }
    if (!best)
        return std::nullopt;
    best->hasAttempt = true;
    best->lastAttempt = now;
    best->soon = false;
    m_inFlight = best->id;
    m_hasSent = true;
    m_lastSent = now;
    return Read{best->id, bestDue.reason};
}

double PriceSchedule::MaySendAt() const
{
    // Zero before any send, meaning at once; the slack matches Next's own test, so this is the
    // earliest moment Next will send.
    return m_hasSent ? m_lastSent + seconds(kSpacing) - kSlack : 0;
}

void PriceSchedule::Finished(const QString &id, const ItemPageState &state)
{
    // An unreadable page counts as a failed read: the known state stays as it was and the page's
    // problem becomes the failure.
    if (state.stage == Stage::Unreadable) {
        Failed(id, QStringLiteral("the item page was not understood (%1)").arg(state.problem));
        return;
    }
    if (id == m_inFlight)
        m_inFlight.clear();
    Watched *w = find(id);
    if (!w)
        return;
    const double now = m_clock.Now();
    // For example, a Running read of 12.00 followed by a NoBids page that gives no price is stored
    // as NoBids at 12.00 with the Running read's currency.
    ItemPageState taken = state;
    // Nobody bid, so the price read while it ran was its start price all along.
    if (taken.stage == Stage::NoBids && taken.price == 0
        && w->known.state.stage == Stage::Running) {
        taken.price = w->known.state.price;
        taken.currency = w->known.state.currency;
    }
    w->known.state = taken;
    w->known.readAt = now;
    w->known.lastReadFailed = false;
    w->known.failure.clear();
    w->everRead = true;
    if (w->launch > 0 && now + kSlack >= w->launch - seconds(kLaunchReadBefore))
        w->launchReadDone = true;
    if (state.ended())
        w->decided = true;
}

// The last known state is kept; only the failure flag and reason change, and regular reads then
// come kRetryAfter apart.
void PriceSchedule::Failed(const QString &id, const QString &reason)
{
    if (id == m_inFlight)
        m_inFlight.clear();
    if (Watched *w = find(id)) {
        w->known.lastReadFailed = true;
        w->known.failure = reason;
    }
}

const KnownPrice *PriceSchedule::Known(const QString &id) const
{
    const Watched *w = find(id);
    return w ? &w->known : nullptr;
}

bool PriceSchedule::LaunchReadDone(const QString &id) const
{
    const Watched *w = find(id);
    return w && w->launchReadDone;
}

bool PriceSchedule::OutcomeGivenUp(const QString &id) const
{
    const Watched *w = find(id);
    return w && w->outcomeGivenUp;
}

bool PriceSchedule::Decided(const QString &id) const
{
    const Watched *w = find(id);
    return w && w->decided;
}

// Only tracked auctions that have been read are written, one tab-separated line each: id, stage
// word, price, bid count (empty when not shown), high bidder, read moment, currency.
QByteArray PriceSchedule::SaveBytes() const
{
    QList<QByteArray> lines;
    for (const Watched &w : m_watched) {
        if (!w.everRead)
            continue;
        const ItemPageState &s = w.known.state;
        lines.append(ToNarrow(
            QStringList{oneField(w.id), StageWord(s.stage), MoneyText(s.price),
                        s.bids == kBidsNotShown ? QString() : QString::number(s.bids),
                        oneField(s.highBidder), MomentText(w.known.readAt), oneField(s.currency)}
                .join(QLatin1Char('\t'))));
    }
    return KeepingLeadingMark(JoinLines(lines, true));
}

void PriceSchedule::Save(const QString &fileName) const
{
    WriteWholeFile(fileName, SaveBytes());
}

Result<> PriceSchedule::LoadBytes(const QByteArray &bytes)
{
    QStringList problems;
    const double now = m_clock.Now();
    int number = 0;
    // A bad line is listed with its number and first 80 characters while the good lines are still
    // taken; the result then fails naming every bad line.
    for (const QByteArray &raw : LinesOfFile(bytes)) {
        ++number;
        const QString line = FromNarrow(raw);
        if (line.trimmed().isEmpty())
            continue;
        const QStringList f = line.split(QLatin1Char('\t'));
        KnownPrice known;
        // The currency came as a seventh field later; older files have six.
        bool ok =
            (f.size() == 6 || f.size() == 7) && !f.at(0).isEmpty()
            && StageFromWord(f.at(1), &known.state.stage) && known.state.stage != Stage::Unreadable
            && ParseMoney(f.at(2), &known.state.price) && TryMomentFromText(f.at(5), &known.readAt);
        // An empty bid count stays kBidsNotShown; text that is not a number, or a negative count,
        // refuses the line.
        if (ok && !f.at(3).isEmpty()) {
            known.state.bids = f.at(3).toInt(&ok);
            ok = ok && known.state.bids >= 0;
        }
        if (ok)
            known.state.currency = f.value(6);
        if (!ok) {
            problems.append(QStringLiteral("line %1: \"%2\"").arg(number).arg(line.left(80)));
            continue;
        }
        known.state.highBidder = f.at(4);
        // The file holds no reserve, so only a ReserveNotMet stage restores one.
        if (known.state.stage == Stage::ReserveNotMet)
            known.state.reserve = Reserve::NotMet;
        if (Watched *w = find(f.at(0)))
            adopt(*w, known, now);
        else
            m_loaded.insert(f.at(0), known);
    }
    if (!problems.isEmpty())
        return Failure(problems.join(QStringLiteral("; ")));
    return {};
}

Result<> PriceSchedule::Load(const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        return {};  // nothing read yet
    return LoadBytes(ReadWholeFile(fileName));
}
