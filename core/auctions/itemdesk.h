#pragma once
// What the tracker does with the prices it reads: the outcome of each ended auction written to
// the journal, the snipe the price has already passed held back, and the groups of which one
// auction is to be won, whose members wait for each other and are called off once one is won.
// Fed by the journal, the price reads and the grid's rows; answers the launch question.
#include "auctiongroups.h"
#include "auctionoutcome.h"
#include "journal.h"
#include "priceschedule.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class AuctionModel;
class Clock;
class TrackedAuction;

namespace itemdesk {
// The least time an agent needs between its launch and its bid: a member launched later than
// its launch moment, once the earlier outcome is known, still bids if it has this much.
constexpr int kLeastLeadSeconds = 120;
}  // namespace itemdesk

class ItemDesk {
public:
    // Gives the model the prices read, for its status column, until destroyed.
    ItemDesk(AuctionModel &auctions, PriceSchedule &prices, const Clock &clock);
    ~ItemDesk();
    ItemDesk(const ItemDesk &) = delete;
    ItemDesk &operator=(const ItemDesk &) = delete;

    // The user id the site masks as the high bidder.
    std::function<QString()> userId;
    // Adds a line to the journal; by default to "bids.log" in the working folder. The line comes
    // back through Journal when the journal is read.
    std::function<Result<>(const journal::Entry &entry)> write;
    // Calls off the snipe of a member whose group has been won (its amount made zero).
    std::function<void(const QString &auctionId)> callOff;
    // An outcome or a call-off has come: a waiting member may be launched now.
    std::function<void()> recheck;
    // A report for the user, once per cause at the caller's choice.
    std::function<void(const QString &cause, const QString &text)> notice;
    // News of one snipe for its status and the desktop: a member held by an earlier member's
    // outcome that could not be read, told once.
    std::function<void(const QString &auctionId, const QString &note)> alert;

    // At start-up: the last known prices and the groups. An unreadable groups file is kept aside
    // and told; its snipes then run as if ungrouped.
    void LoadFiles();
    void SavePrices();

    // The rows as they stand: each watched with its end and launch moments (local), the rows
    // gone forgotten; the members held for an earlier one's outcome told. Cheap enough for
    // every second.
    void Sync(double clockOffset);
    // Rows a delete took, put back by an undo: each comes back with its group, its last price
    // and its journal as before. An auction added anew after its delete starts clean instead.
    void Returned(const QStringList &ids);
    void Journal(const QList<journal::Entry> &entries);
    // A readable item page: an ended one gives the outcome once.
    void StateRead(const QString &auctionId, const ItemPageState &state);

    // Whether the row's snipe may be launched now; the reason, for its status, when not.
    std::optional<QString> MayLaunch(const TrackedAuction &row);

    // Puts the auctions in a group (an empty name takes them out, which releases a held one at
    // once) and saves the groups; the messages for the user, such as members whose auctions end
    // too close to wait.
    QStringList SetGroup(const QStringList &ids, const QString &name);
    QString GroupOf(const QString &auctionId) const { return m_groups.GroupOf(auctionId); }
    const AuctionGroups &Groups() const { return m_groups; }

    // Why the site would refuse the row's snipe amount by the last price read of its running
    // auction ("below the current price 41.00"); empty when it would not, or nothing is known.
    // The status says so from the read that shows it (and after a new amount that is still too
    // low) while the snipe waits, unless a word of its own stands there.
    QString BelowPrice(const TrackedAuction &row) const;

    // A rehearsal of the row's snipe is to start: go is false when there is nothing to bid
    // (amount 0); note is the status meanwhile. The rehearsal's verdict then says whether the
    // amount is below the price.
    struct Rehearsal {
        bool go = true;
        QString note;
    };
    Rehearsal RehearsalStarts(const TrackedAuction &row);

    // "23.50 (7)", "US $31.00 (9)" after the end, the highest bid or the start price of one not
    // sold; empty while nothing was read. The tooltip says when the last read failed or the
    // page was not understood.
    QString PriceText(const QString &auctionId) const;
    QString PriceTip(const QString &auctionId) const;

    enum class Shade { None, Won, Lost, NotSold, Failed };
    Shade ShadeOf(const QString &auctionId) const;

private:
    QList<GroupMember> membersOf(const QString &group) const;
    MemberState stateOf(const QString &auctionId) const;
    void groupWon(const QString &winner);
    void tell(const QString &cause, const QString &text) const;
    void tellBelowPrice(const QString &auctionId);
    void tellHeld();
    void saveGroups();
    QString groupNote(const GroupVerdict &verdict, const QString &auctionId) const;
    // Takes the member's group word out of its status, where it still stands.
    void forgetGroupNote(const QString &auctionId);
    void rehearsalEnded(const journal::Entry &entry);

    AuctionModel &m_auctions;
    PriceSchedule &m_prices;
    const Clock &m_clock;
    AuctionGroups m_groups;
    double m_clockOffset = 0;
    QHash<QString, QList<journal::Entry>> m_entries;  // by auction, oldest first
    QHash<QString, QString> m_skippedAt;              // the amount a skip was written for
    QSet<QString> m_outcomeWritten;
    QSet<QString> m_calledOff;
    QSet<QString> m_synced;                // the rows of the last Sync
    QHash<QString, QString> m_belowNoted;  // the status note of a snipe below the price
    QSet<QString> m_rehearsing;            // rehearsals started in this run, verdict not read
    QHash<QString, QString> m_groupNotes;  // why a member was last kept from its launch
    QSet<QString> m_heldTold;              // "member<TAB>earlier" held and told
    struct Departed {
        QString group;
        std::optional<KnownPrice> price;
        QList<journal::Entry> entries;
    };
    QHash<QString, Departed> m_departed;  // rows deleted, kept for an undo
    QSet<QString> m_returning;            // brought back, to be drawn again at the next Sync
};
