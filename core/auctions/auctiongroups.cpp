/*
 * Keeps the map from auction id to group name, writes it sorted by id, and reads it back strictly.
 * Reading throws on the first bad or repeated line rather than keeping part of the file.
 * MemberStateFromJournal reduces an auction's journal entries to a MemberState. Judge orders the
 * members by bid moment and decides whether a member may go, must wait, is held by an earlier
 * member, or is called off. TooCloseToWait finds members whose launch comes before an earlier
 * member's outcome can be known.
 */
#include "auctiongroups.h"

#include "datetime.h"
#include "errors.h"
#include "textfile.h"

#include <QFileInfo>
#include <algorithm>

namespace {

QString cleanName(const QString &name)
{
    QString out = name;
    for (QChar &c : out) {
        // A tab or line break would split the file's id<TAB>name line, so each becomes a space
        // before trimming.
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return out.trimmed();
}

bool isKnown(MemberState state)
{
    return state == MemberState::Won || state == MemberState::NotWon;
}

}  // namespace

void AuctionGroups::SetGroup(const QStringList &ids, const QString &name)
{
    const QString clean = cleanName(name);
    for (const QString &id : ids) {
        // A name that cleans to empty, such as " \t ", takes the ids out of any group.
        if (clean.isEmpty())
            m_groupOf.remove(id);
        else
            m_groupOf.insert(id, clean);
    }
}

QStringList AuctionGroups::Members(const QString &name) const
{
    QStringList ids;
    for (auto it = m_groupOf.cbegin(); it != m_groupOf.cend(); ++it) {
        // Scans the whole map, matching the cleaned name exactly and with case.
        if (it.value() == name)
            ids.append(it.key());
    }
    return ids;
}

QStringList AuctionGroups::Names() const
{
    QStringList names = m_groupOf.values();
    names.removeDuplicates();
    return names;
}

QByteArray AuctionGroups::ToBytes() const
{
    QStringList ids = m_groupOf.keys();
    ids.sort();  // the same groups, the same file
    QList<QByteArray> lines;
    for (const QString &id : std::as_const(ids))
        lines.append(ToNarrow(id + QLatin1Char('\t') + m_groupOf.value(id)));
    return KeepingLeadingMark(JoinLines(lines, true));
}

AuctionGroups AuctionGroups::FromBytes(const QByteArray &bytes)
{
    AuctionGroups groups;
    int number = 0;
    for (const QByteArray &raw : LinesOfFile(bytes)) {
        ++number;
        // number also counts blank lines, so the error names the line as an editor counts it.
        if (raw.trimmed().isEmpty())
            continue;
        const QString line = FromNarrow(raw);
        const QStringList fields = line.split(QLatin1Char('\t'));
        // A line must have exactly two fields, an id with no blanks around it, a name not empty
        // once cleaned, and text that converts back to the same bytes. The name is stored cleaned,
        // so "a\t  B  " gives group "B".
        const bool valid = fields.size() == 2 && !fields.at(0).trimmed().isEmpty()
                           && fields.at(0) == fields.at(0).trimmed()
                           && !cleanName(fields.at(1)).isEmpty() && ToNarrow(line) == raw;
        // A valid line whose id was already read is refused as well, and the message then adds
        // that the auction is named twice.
        if (!valid || groups.m_groupOf.contains(fields.at(0))) {
            throw FileError(
                QStringLiteral("line %1 is not an auction id and a group name separated by a tab%2")
                    .arg(number)
                    .arg(valid ? QStringLiteral(" (the auction is named twice)") : QString()));
        }
        groups.m_groupOf.insert(fields.at(0), cleanName(fields.at(1)));
    }
    return groups;
}

void AuctionGroups::Save(const QString &fileName) const
{
    WriteWholeFile(fileName, ToBytes());
}

AuctionGroups AuctionGroups::Load(const QString &fileName)
{
    // A missing file reads as no groups; a file that exists is read in full or throws.
    if (!QFileInfo::exists(fileName))
        return {};
    return FromBytes(ReadWholeFile(fileName));
}

bool AnswerSaysOutbid(const QString &answer)
{
    return answer.contains(QLatin1String("outbid"), Qt::CaseInsensitive);
}

MemberState MemberStateFromJournal(const QList<journal::Entry> &entries)
{
    MemberState state = MemberState::Waiting;
    // Walks the entries oldest first, and a won, lost or unsold entry ends the walk at once. Each
    // answer sets Confirmed or Outbid by its own text, so a later answer can turn Outbid back into
    // Confirmed.
    for (const journal::Entry &e : entries) {
        if (e.event == journal::Won)
            return MemberState::Won;
        if (e.event == journal::Lost || e.event == journal::Unsold)
            return MemberState::NotWon;
        if (e.event == journal::Answered) {
            state = AnswerSaysOutbid(e.detail) ? MemberState::Outbid : MemberState::Confirmed;
            continue;
        }
        // Once the bid is at the site, other events leave the state alone. Started, Confirmed,
        // Failed gives Confirmed, while Started, Failed gives NotWon.
        if (state == MemberState::Confirmed || state == MemberState::Outbid)
            continue;
        if (e.event == journal::Confirmed)
            state = MemberState::Confirmed;
        else if (e.event == journal::Started || e.event == journal::Restarted
                 || e.event == journal::PageLoaded || e.event == journal::SignedIn)
            state = MemberState::Running;
        else if (e.event == journal::Skipped || e.event == journal::Cancelled
                 || e.event == journal::Failed || e.event == journal::SignInRefused
                 || e.event == journal::Rehearsed)
            state = MemberState::NotWon;
    }
    return state;
}

QList<GroupMember> OrderedMembers(QList<GroupMember> members)
{
    std::stable_sort(
        members.begin(), members.end(),
        [](const GroupMember &a, const GroupMember &b) { return a.bidMoment < b.bidMoment; });
    return members;
}

GroupVerdict Judge(const QList<GroupMember> &members, const QString &id, double now)
{
    const QList<GroupMember> ordered = OrderedMembers(members);
    const auto self = std::find_if(ordered.cbegin(), ordered.cend(),
                                   [&](const GroupMember &m) { return m.id == id; });
    // A member missing from the list, or one whose outcome is known, is Free.
    if (self == ordered.cend() || isKnown(self->state))
        return {};
    const bool othersWon = std::any_of(ordered.cbegin(), ordered.cend(), [&](const GroupMember &m) {
        return m.id != id && m.state == MemberState::Won;
    });
    const bool atSite = self->state == MemberState::Confirmed || self->state == MemberState::Outbid;
    // Once another member is won, a member whose bid is at the site is left alone. Every other
    // member with an unknown outcome is called off, a running one included.
    if (othersWon)
        return atSite ? GroupVerdict{} : GroupVerdict{GroupVerdict::CallOff, {}};
    // Only a member not yet launched is made to wait; a running, confirmed or outbid one is Free.
    if (self->state != MemberState::Waiting)
        return {};
    const double held = auctiongroups::kHeldAfterSeconds * kOneSecond;
    // Moments that are sums of days may come out a few units of the last place short.
    const double slack = 0.00001 * kOneSecond;
    // Only the first earlier member still open decides. With held at 60 s, an earlier member
    // ending at 12:00:00 and still Running makes this one Wait until 12:01:00, and Held from then
    // on.
    for (auto it = ordered.cbegin(); it != self; ++it) {
        // Outbid at the site: whatever the page says later, that bid does not win.
        if (isKnown(it->state) || it->state == MemberState::Outbid)
            continue;
        return {now + slack >= it->end + held ? GroupVerdict::Held : GroupVerdict::Wait, it->id};
    }
    return {};
}

QString HeldNote(const QString &member, const QString &earlier)
{
    // Counts the words the two names share from their start and names the member by the rest. "Red
    // lamp" against "Red lamp shade" shares every word of the member, so the full name is used.
    // Splitting drops repeated blanks, and the rest is joined with single spaces.
    const QStringList words = member.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList other = earlier.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    qsizetype alike = 0;
    while (alike < words.size() && alike < other.size() && words.at(alike) == other.at(alike))
        ++alike;
    const QString named =
        alike > 0 && alike < words.size() ? words.mid(alike).join(QLatin1Char(' ')) : member;
    return QStringLiteral("%1 is held: the outcome of %2 could not be read; take %3 out of the "
                          "group to snipe it")
        .arg(member, earlier, named);
}

QList<TooClose> TooCloseToWait(const QList<GroupMember> &members, double launchLead)
{
    const QList<GroupMember> ordered = OrderedMembers(members);
    const double known = auctiongroups::kOutcomeKnownAfterSeconds * kOneSecond;
    QList<TooClose> tooClose;
    // The first member never waits. For each later one the scan stops at the first earlier member
    // that is too close, so each member is listed at most once.
    for (qsizetype later = 1; later < ordered.size(); ++later) {
        const double launch = ordered.at(later).bidMoment - launchLead;
        for (qsizetype earlier = 0; earlier < later; ++earlier) {
            // An earlier member ending at 10:00:00 and a later one bidding at 10:00:20 with a 10 s
            // lead give a launch at 10:00:10. That is before the outcome at 10:00:15, so the pair
            // is too close.
            if (ordered.at(earlier).end + known > launch) {
                tooClose.append({ordered.at(later).id, ordered.at(earlier).id});
                break;
            }
        }
    }
    return tooClose;
}
