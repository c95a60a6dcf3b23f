#pragma once
// Groups of auctions of which the user wants to win one: which group each auction is in, kept
// in a file of its own, and the rules that hold a member's snipe until every earlier member's
// outcome is known and call the others off once one is won.
#include "journal.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace auctiongroups {

inline const QString kFileName = QStringLiteral("groups.txt");
inline const QString kCalledOffDetail = QStringLiteral("group won");
// The status of a member whose launch waits for an earlier member's outcome, before its name.
inline const QString kWaitingNote = QStringLiteral("waiting for the outcome of ");

// An earlier member's outcome is known at about this long after its end...
constexpr int kOutcomeKnownAfterSeconds = 15;
// ...and one still unknown this long after it holds the later members until the user takes
// them out of the group; they are told then, while there is time to act.
constexpr int kHeldAfterSeconds = 60;

}  // namespace auctiongroups

// Auction id -> group name. The file: one line "id<TAB>name" per grouped auction, UTF-8.
class AuctionGroups {
public:
    // Puts the auctions in the group named (blanks around dropped, tabs and line breaks made
    // blanks); an empty name takes them out of any group.
    void SetGroup(const QStringList &ids, const QString &name);
    // The auction's group; empty when it is in none.
    QString GroupOf(const QString &id) const { return m_groupOf.value(id); }
    // The ids in that group, in no particular order.
    QStringList Members(const QString &name) const;
    // The names of the groups, each once.
    QStringList Names() const;
    // Forgets an auction that has left the grid.
    void Remove(const QString &id) { m_groupOf.remove(id); }
    bool IsEmpty() const { return m_groupOf.isEmpty(); }
    bool operator==(const AuctionGroups &other) const { return m_groupOf == other.m_groupOf; }

    QByteArray ToBytes() const;
    // Raises FileError naming the first line that is not "id<TAB>name" or names an auction
    // twice: a group read in part could let two snipes of one group run.
    static AuctionGroups FromBytes(const QByteArray &bytes);
    // Whole-file write; raises FileError.
    void Save(const QString &fileName = auctiongroups::kFileName) const;
    // No file is no groups; raises FileError for a file that cannot be read. The caller keeps
    // such a file aside (KeepUnreadableGridFile) before anything saves over it.
    static AuctionGroups Load(const QString &fileName = auctiongroups::kFileName);

private:
    QHash<QString, QString> m_groupOf;
};

// A member's snipe as far as the group rules care.
enum class MemberState {
    Waiting,    // not launched yet
    Running,    // its agent runs and has not confirmed
    Confirmed,  // its bid is at the site; the outcome is not known yet
    Outbid,     // its bid is at the site, and the site answered that it was outbid
    Won,
    NotWon,  // lost, unsold, skipped, called off, or failed before confirming
};

// Whether the site's answer to a bid (the title of its page) says that the bid was outbid.
bool AnswerSaysOutbid(const QString &answer);

// A member's state from its journal lines, oldest first: a bid once confirmed stays at the
// site whatever its agent wrote after it, until the outcome is read, and the latest answer
// tells whether it was outbid; a snipe that ended without confirming (skipped, called off,
// failed) cannot win; a new agent run starts afresh.
MemberState MemberStateFromJournal(const QList<journal::Entry> &entries);

struct GroupMember {
    QString id;
    double bidMoment = 0;  // local moments
    double end = 0;
    MemberState state = MemberState::Waiting;
};

struct GroupVerdict {
    enum Kind { Free, Wait, Held, CallOff } kind = Free;
    QString waitFor;  // Wait, Held: the earlier member whose outcome is awaited
};

// The members of one group in the order their snipes go: by bid moment, the earlier given
// first on a tie.
QList<GroupMember> OrderedMembers(QList<GroupMember> members);

// What may happen to member id of the group at the local moment now. CallOff once another
// member is won, unless its own bid is already at the site; Wait while an earlier member's
// outcome is unknown, Held once it is still unknown kHeldAfterSeconds after that member's
// end; Free otherwise (an ungrouped auction or one not among members is Free). An earlier
// member whose bid the site answered as outbid counts as not won.
GroupVerdict Judge(const QList<GroupMember> &members, const QString &id, double now);

// What the user is told of a held member, by the two members' names: "Oak bookend B is held:
// the outcome of Oak bookend A could not be read; take B out of the group to snipe it" (the
// member named by what sets it apart from the earlier one, where they begin alike).
QString HeldNote(const QString &member, const QString &earlier);

// A member whose launch comes before an earlier member's outcome can be known: the earlier's
// end plus the time its outcome takes, against the later's bid moment minus the launch lead.
struct TooClose {
    QString member;
    QString earlier;
    bool operator==(const TooClose &other) const
    {
        return member == other.member && earlier == other.earlier;
    }
};
// For each member that cannot wait, the first earlier member it cannot wait for. launchLead
// in days.
QList<TooClose> TooCloseToWait(const QList<GroupMember> &members, double launchLead);
