/*
 * Keeps, for each auction, the journal entries, the last read price and the group membership that
 * decide whether a snipe may launch, and writes outcomes, skips and call-offs back through the
 * write hook. Sync is the regular pass: it hands each grid row to PriceSchedule through Track and
 * parks rows that vanished in m_departed, so Returned can restore their price, group and entries
 * after an undo. Journal and StateRead feed in new entries and page reads, and a Won entry leads
 * to groupWon, which calls off the members that Judge marks CallOff. MayLaunch weighs the group
 * verdict and then the price against the amount for the launcher. The userId, notice, alert,
 * callOff and recheck hooks are only called when set.
 */
#include "itemdesk.h"

#include "auctionmodel.h"
#include "clock.h"
#include "datetime.h"
#include "errors.h"
#include "gridfile.h"
#include "trackedauction.h"

#include <QFileInfo>

namespace {

// Won, Lost and Unsold are the final outcomes; Journal marks the price of each as decided.
bool isOutcome(const QString &event)
{
    return event == journal::Won || event == journal::Lost || event == journal::Unsold;
}

}  // namespace

ItemDesk::ItemDesk(AuctionModel &auctions, PriceSchedule &prices, const Clock &clock)
    : m_auctions(auctions), m_prices(prices), m_clock(clock)
{
    // Replaceable, since write is a public member; the default appends each entry to
    // journal::kFileName and passes Append's result back.
    write = [](const journal::Entry &entry) { return journal::Append(journal::kFileName, entry); };
    // The model's status column asks here for a shown price; nothing is offered for an unknown or
    // unreadable price or one not above zero, so a zero price is never shown as seen.
    m_auctions.priceSeen = [this](const QString &id) -> std::optional<SeenPrice> {
        const KnownPrice *known = m_prices.Known(id);
        if (!known || known->state.stage == Stage::Unreadable || known->state.price <= 0)
            return std::nullopt;
        return SeenPrice{MoneyShown(known->state.price, known->state.currency), known->readAt};
    };
}

ItemDesk::~ItemDesk()
{
    // Cleared because the lambda captures this and would point at a destroyed desk if the model
    // called it later.
    m_auctions.priceSeen = nullptr;
}

// Without a notice hook the report is dropped.
void ItemDesk::tell(const QString &cause, const QString &text) const
{
    if (notice)
        notice(cause, text);
}

void ItemDesk::LoadFiles()
{
    QString problems;
    try {
        // Load reports trouble in two ways, a failed Result with its text or a thrown FileError
        // with its message; both end in the same single notice.
        if (const Result<> loaded = m_prices.Load(priceschedule::kFileName); !loaded)
            problems = loaded.error();
    } catch (const FileError &e) {
        problems = e.message();
    }
    // An empty problems text means the prices loaded without trouble, so nothing is told.
    if (!problems.isEmpty())
        tell(QStringLiteral("prices"),
             QStringLiteral("Some last known prices could not be read from \"%1\": %2\n"
                            "They are read again from the site.")
                 .arg(priceschedule::kFileName, problems));
    try {
        m_groups = AuctionGroups::Load(auctiongroups::kFileName);
    } catch (const FileError &e) {
        // Saving the groups later must not write over what the user may still need.
        const Result<QString> kept = KeepUnreadableGridFile(auctiongroups::kFileName);
        // Emptied once the file is moved aside; with no group, MayLaunch skips the group checks
        // for every row, and a later save writes a fresh file.
        m_groups = AuctionGroups();
        tell(QStringLiteral("groups"),
             QStringLiteral("The groups could not be read from \"%1\": %2\n%3\nUntil the groups "
                            "are set again, their snipes run as if ungrouped.")
                 .arg(auctiongroups::kFileName, e.message(),
                      kept ? QStringLiteral("The file has been kept as \"%1\".").arg(kept.value())
                           : QStringLiteral("The file could not be moved aside either.")));
    }
}

// A FileError is told under "prices-save" and not thrown further.
void ItemDesk::SavePrices()
{
    try {
        m_prices.Save(priceschedule::kFileName);
    } catch (const FileError &e) {
        tell(QStringLiteral("prices-save"),
             QStringLiteral("The last known prices could not be saved to \"%1\": %2")
                 .arg(priceschedule::kFileName, e.message()));
    }
}

void ItemDesk::Sync(double clockOffset)
{
    // Kept for membersOf, which shifts each site end moment to local time by adding it.
    m_clockOffset = clockOffset;
    QSet<QString> present;
    bool groupsChanged = false;
    for (const TrackedAuction &row : m_auctions.rows()) {
        const QString &id = row.auctionId();
        present.insert(id);
        double end = 0;
        // A row without a readable end is not tracked, but it stays in present, so it is not
        // treated as gone.
        if (!row.endMoment(&end))
            continue;
        double amount = 0;
        double launch = 0;
        // Track gets launch 0 unless the row has a positive amount, has not launched and has a
        // launch moment; an amount of 0 or a launched snipe thus gives 0.
        if (!(row.amount(&amount) && amount > 0 && row.subItem(col::HasLaunched) != text::Yes
              && row.launchMoment(&launch)))
            launch = 0;
        // The end moment is taken to local time by adding clockOffset, local minus site time in
        // days.
        m_prices.Track(id, end + clockOffset, launch);
        // The ledger keeps an outcome through a delete and its undo.
        if (m_auctions.ledger().Of(id).outcome)
            m_prices.SetDecided(id);
    }
    // Auctions that have left the grid leave their groups and the price watch.
    QStringList gone;
    // Gone means present at the last Sync and absent now; at the first Sync m_synced is empty, so
    // nothing is gone.
    for (const QString &id : std::as_const(m_synced)) {
        if (!present.contains(id))
            gone.append(id);
    }
    // The exchange stores this pass's rows and hands back the old set, so a row is new when before
    // lacks it.
    const QSet<QString> before = std::exchange(m_synced, present);
    for (const QString &id : std::as_const(present)) {
        if (before.contains(id))
            continue;
        m_departed.remove(id);  // added anew, not brought back
        tellBelowPrice(id);     // a price kept from the run before
        // An undo's row was drawn before its Track brought its price back.
        if (m_returning.remove(id))
            m_auctions.annotationChanged(id);
    }
    // Each gone row keeps its price from Untrack, its group and its journal entries (taken out of
    // m_entries) in m_departed, so Returned can give them back after an undo.
    for (const QString &id : std::as_const(gone)) {
        Departed &departed = m_departed[id];
        departed.price = m_prices.Untrack(id);
        departed.group = m_groups.GroupOf(id);
        departed.entries = m_entries.take(id);
        if (!departed.group.isEmpty()) {
            m_groups.Remove(id);
            groupsChanged = true;
        }
    }
    // The groups file is written at most once per Sync, and only when a membership was removed.
    if (groupsChanged)
        saveGroups();
    // Runs last, so held members are judged with the rows and groups as this pass left them.
    tellHeld();
}

void ItemDesk::forgetGroupNote(const QString &auctionId)
{
    // The note is taken out in any case, but the status is cleared only while it still shows that
    // note; a word set since by anything else stays.
    const QString note = m_groupNotes.take(auctionId);
    if (!note.isEmpty() && m_auctions.statusNote(auctionId) == note)
        m_auctions.setStatusNote(auctionId, QString());
}

QString ItemDesk::groupNote(const GroupVerdict &verdict, const QString &auctionId) const
{
    // The earlier member is named by its shown name when it is in the grid, otherwise by its raw
    // id.
    const int earlier = m_auctions.indexOfCaption(verdict.waitFor);
    const QString earlierName =
        earlier >= 0 ? m_auctions.row(earlier).shownName() : verdict.waitFor;
    if (verdict.kind == GroupVerdict::Held) {
        const int row = m_auctions.indexOfCaption(auctionId);
        return HeldNote(row >= 0 ? m_auctions.row(row).shownName(true) : auctionId, earlierName);
    }
    return auctiongroups::kWaitingNote + earlierName;
}

// Only members that wait, have not launched and have a positive amount are judged; a verdict other
// than Held or Wait clears the member's group note, and Held alerts once per member and earlier
// pair.
void ItemDesk::tellHeld()
{
    if (m_groups.IsEmpty())
        return;
    // One moment for the whole pass, so every member is judged against the same now.
    const double now = m_clock.Now();
    for (const QString &group : m_groups.Names()) {
        const QList<GroupMember> members = membersOf(group);
        for (const GroupMember &m : members) {
            const int row = m_auctions.indexOfCaption(m.id);
            double amount = 0;
            // Told while its snipe waits, not only at its launch: there is time to act.
            if (m.state != MemberState::Waiting || row < 0
                || m_auctions.row(row).subItem(col::HasLaunched) == text::Yes
                || !m_auctions.row(row).amount(&amount) || amount <= 0)
                continue;
            const GroupVerdict verdict = Judge(members, m.id, now);
            if (verdict.kind != GroupVerdict::Held && verdict.kind != GroupVerdict::Wait) {
                forgetGroupNote(m.id);  // the earlier outcome came: its word is past
                continue;
            }
            // The key pairs member and earlier member, so a member held later by a different
            // earlier one is told again.
            const QString told = m.id + QLatin1Char('\t') + verdict.waitFor;
            // A Wait verdict gets no alert or note here; MayLaunch records its note.
            if (verdict.kind != GroupVerdict::Held || m_heldTold.contains(told))
                continue;
            m_heldTold.insert(told);
            const QString note = groupNote(verdict, m.id);
            m_groupNotes.insert(m.id, note);
            if (alert)
                alert(m.id, note);
        }
    }
}

// A FileError is told under "groups-save" and not thrown further.
void ItemDesk::saveGroups()
{
    try {
        m_groups.Save(auctiongroups::kFileName);
    } catch (const FileError &e) {
        tell(QStringLiteral("groups-save"), e.message());
    }
}

// Only ids that Sync parked are restored; an id not in m_departed is passed over.
void ItemDesk::Returned(const QStringList &ids)
{
    bool groupsChanged = false;
    for (const QString &id : ids) {
        const auto it = m_departed.constFind(id);
        if (it == m_departed.cend())
            continue;  // brought back before its delete was seen: nothing was let go
        const Departed departed = *it;
        m_departed.erase(it);
        // The next Sync sees the id as new and asks the model to draw its row again.
        m_returning.insert(id);
        if (departed.price)
            m_prices.Remember(id, *departed.price);
        // The departed entries are older, so they go first, keeping m_entries oldest first.
        m_entries[id] = departed.entries + m_entries.value(id);
        // The old group comes back only while the id has none, so a group set in the meantime
        // wins.
        if (!departed.group.isEmpty() && m_groups.GroupOf(id).isEmpty()) {
            m_groups.SetGroup({id}, departed.group);
            groupsChanged = true;
        }
    }
    if (groupsChanged)
        saveGroups();
}

// Entries are added one by one, so stateOf at each step sees every entry up to and including the
// current one.
void ItemDesk::Journal(const QList<journal::Entry> &entries)
{
    bool groupNews = false;
    for (const journal::Entry &entry : entries) {
        m_entries[entry.auctionId].append(entry);
        if (isOutcome(entry.event))
            m_prices.SetDecided(entry.auctionId);
        if (entry.event == journal::Won)
            groupWon(entry.auctionId);
        // The price it was outbid at, while the auction still runs.
        if (entry.event == journal::Answered && !journal::IsRehearsal(entry)
            && AnswerSaysOutbid(entry.detail))
            m_prices.ReadSoon(entry.auctionId);
        const MemberState state = stateOf(entry.auctionId);
        // A grouped auction now NotWon or Outbid may free a waiting member; recheck runs once
        // after all entries, not per entry.
        if (!m_groups.GroupOf(entry.auctionId).isEmpty()
            && (state == MemberState::NotWon || state == MemberState::Outbid))
            groupNews = true;
        if (entry.event == journal::Afresh)
            tellBelowPrice(entry.auctionId);
        else if (journal::IsRehearsal(entry) && journal::IsFinal(entry.event))
            rehearsalEnded(entry);
    }
    if (groupNews && recheck)
        recheck();
}

// A running page refreshes the below-price note; an ended page writes its outcome at most once,
// guarded in this run by m_outcomeWritten and across runs by the ledger.
void ItemDesk::StateRead(const QString &auctionId, const ItemPageState &state)
{
    if (state.stage == Stage::Running)
        tellBelowPrice(auctionId);
    // Once per auction and end: never again after a restart, a save or a delete undone.
    if (!state.ended() || m_outcomeWritten.contains(auctionId)
        || m_auctions.ledger().Of(auctionId).outcome)
        return;
    const int row = m_auctions.indexOfCaption(auctionId);
    // The row is needed for the amount and the name the journal line and the notice use.
    if (row < 0)
        return;
    const std::optional<outcome::AuctionOutcome> result =
        outcome::OutcomeOf(state, userId ? userId() : QString());
    if (!result)
        return;
    // Marked before the write, so a failed write is told once and not tried again for this auction
    // in this run.
    m_outcomeWritten.insert(auctionId);
    m_prices.SetDecided(auctionId);
    if (const Result<> written = write(outcome::OutcomeEntry(
            *result, m_clock.Now(), auctionId, m_auctions.row(row).subItem(col::Amount)));
        !written) {
        // The cause carries the error text, so each distinct error is a cause of its own for the
        // notice hook.
        tell(QStringLiteral("journal:") + written.error(),
             QStringLiteral("How %1 ended could not be written to the journal: %2")
                 .arg(m_auctions.row(row).shownName(), written.error()));
    }
}

MemberState ItemDesk::stateOf(const QString &auctionId) const
{
    // A called-off member counts as NotWon whatever its journal says; otherwise the state comes
    // from its entries, an empty list for an auction with none.
    if (m_calledOff.contains(auctionId))
        return MemberState::NotWon;
    return MemberStateFromJournal(m_entries.value(auctionId));
}

// Members missing from the grid or lacking a readable bid or end moment are left out, so Judge
// never sees them.
QList<GroupMember> ItemDesk::membersOf(const QString &group) const
{
    QList<GroupMember> members;
    for (const QString &id : m_groups.Members(group)) {
        const int row = m_auctions.indexOfCaption(id);
        if (row < 0)
            continue;
        const TrackedAuction &auction = m_auctions.row(row);
        GroupMember m;
        m.id = id;
        double end = 0;
        if (!auction.bidMoment(&m.bidMoment) || !auction.endMoment(&end))
            continue;
        // The end is shifted to local time with the offset of the last Sync; the bid moment is
        // used as stored.
        m.end = end + m_clockOffset;
        m.state = stateOf(id);
        members.append(m);
    }
    return members;
}

// Every other member that Judge marks CallOff is entered in m_calledOff, which keeps stateOf at
// NotWon for it from then on.
void ItemDesk::groupWon(const QString &winner)
{
    const QString group = m_groups.GroupOf(winner);
    if (group.isEmpty())
        return;
    const QList<GroupMember> members = membersOf(group);
    for (const GroupMember &m : members) {
        // The clock is read again for each member judged.
        if (m.id == winner || Judge(members, m.id, m_clock.Now()).kind != GroupVerdict::CallOff)
            continue;
        m_calledOff.insert(m.id);
        const int row = m_auctions.indexOfCaption(m.id);
        // The amount text is read before callOff, so the Cancelled line records the amount the
        // snipe had before the call-off.
        const QString amount = row >= 0 ? m_auctions.row(row).subItem(col::Amount) : QString();
        // The zero first: the journal's "cancelled" must come after the new amount's line,
        // or a restart would read the snipe as started afresh. A running agent writes its own
        // "cancelled" when it reads the zero amount.
        if (callOff)
            callOff(m.id);
        // Only a member still Waiting gets a Cancelled line from here; members in other states get
        // none.
        if (m.state == MemberState::Waiting) {
            if (const Result<> written = write({m_clock.Now(), m.id, amount, journal::Cancelled,
                                                auctiongroups::kCalledOffDetail});
                !written)
                tell(QStringLiteral("journal:") + written.error(), written.error());
        }
    }
}

// Checks run in order: called off, then the group verdict, then the price; nullopt means the snipe
// may launch.
std::optional<QString> ItemDesk::MayLaunch(const TrackedAuction &row)
{
    const QString &id = row.auctionId();
    const QString group = m_groups.GroupOf(id);
    if (m_calledOff.contains(id))
        return QStringLiteral("cancelled: %1").arg(auctiongroups::kCalledOffDetail);
    if (!group.isEmpty()) {
        const QList<GroupMember> members = membersOf(group);
        const GroupVerdict verdict = Judge(members, id, m_clock.Now());
        if (verdict.kind == GroupVerdict::Wait || verdict.kind == GroupVerdict::Held) {
            const QString note = groupNote(verdict, id);
            m_groupNotes.insert(id, note);
            // Marking the pair as told keeps tellHeld from alerting again for the same member and
            // earlier member.
            if (verdict.kind == GroupVerdict::Held)
                m_heldTold.insert(id + QLatin1Char('\t') + verdict.waitFor);
            return note;
        }
        if (verdict.kind == GroupVerdict::CallOff) {
            // groupWon is repeated for each Won member, which marks the members Judge calls off,
            // including this one, zeroes them and journals the waiting ones.
            for (const GroupMember &m : members) {
                if (m.state == MemberState::Won)
                    groupWon(m.id);
            }
            return QStringLiteral("cancelled: %1").arg(auctiongroups::kCalledOffDetail);
        }
    }
    const KnownPrice *known = m_prices.Known(id);
    Cents amount = 0;
    // The snipe is refused only when the launch read is done, the page shows a running auction,
    // the amount parses and SnipeIsHopeless says so; any other case launches.
    if (!known || !m_prices.LaunchReadDone(id) || known->state.stage != Stage::Running
        || !ParseMoney(row.subItem(col::Amount), &amount)
        || !outcome::SnipeIsHopeless(known->state.price, amount, known->state.bids))
        return std::nullopt;
    const QString amountText = row.subItem(col::Amount);
    // One Skipped line per amount text: asking again with the same amount writes nothing, a new
    // amount still too low writes a new line.
    if (m_skippedAt.value(id) != amountText) {
        m_skippedAt.insert(id, amountText);
        if (const Result<> written = write(
                outcome::SkippedEntry(m_clock.Now(), id, amountText, known->state.price, amount));
            !written)
            tell(QStringLiteral("journal:") + written.error(), written.error());
    }
    return outcome::SkippedStatus(known->state.price, amount);
}

QStringList ItemDesk::SetGroup(const QStringList &ids, const QString &name)
{
    // Notes and told pairs for these ids are dropped so the next check decides afresh; pairs where
    // an id is the earlier member stay.
    m_groups.SetGroup(ids, name);
    // What kept a member from its launch no longer holds; the next check says anew.
    for (const QString &id : ids) {
        forgetGroupNote(id);
        m_heldTold.removeIf(
            [&](const QString &told) { return told.startsWith(id + QLatin1Char('\t')); });
    }
    if (recheck)
        recheck();
    // Unlike saveGroups, a FileError here is not caught and reaches the caller, after the groups
    // in memory and the recheck have already changed.
    m_groups.Save(auctiongroups::kFileName);
    // The group is taken from the first id; for an empty list or an emptied group no messages come
    // back.
    const QString group = ids.isEmpty() ? QString() : m_groups.GroupOf(ids.first());
    if (group.isEmpty())
        return {};
    QStringList messages;
    const QList<GroupMember> members = membersOf(group);
    // The least lead is itemdesk::kLeastLeadSeconds in kOneSecond units; each pair TooCloseToWait
    // returns gives one message.
    for (const TooClose &close :
         TooCloseToWait(members, itemdesk::kLeastLeadSeconds * kOneSecond)) {
        const int later = m_auctions.indexOfCaption(close.member);
        const int earlier = m_auctions.indexOfCaption(close.earlier);
        messages.append(
            QStringLiteral("%1 ends too soon after %2 to wait for its outcome: in the group "
                           "\"%3\" its snipe goes only if the bid on %2 is answered as outbid in "
                           "time, and is held otherwise.")
                .arg(m_auctions.row(later).shownName(true), m_auctions.row(earlier).shownName(),
                     group));
    }
    return messages;
}

QString ItemDesk::BelowPrice(const TrackedAuction &row) const
{
    const KnownPrice *known = m_prices.Known(row.auctionId());
    Cents amount = 0;
    // Empty unless a running page is known and the amount text parses; the note itself comes from
    // BelowPriceNote.
    if (!known || known->state.stage != Stage::Running
        || !ParseMoney(row.subItem(col::Amount), &amount))
        return QString();
    return outcome::BelowPriceNote(known->state.price, known->state.currency, amount,
                                   known->state.bids);
}

// Keeps one note of its own per snipe in m_belowNoted: it is written only over an empty status or
// its own note and cleared only while the status still shows it, so another word in the status is
// left alone.
void ItemDesk::tellBelowPrice(const QString &auctionId)
{
    const int row = m_auctions.indexOfCaption(auctionId);
    if (row < 0)
        return;
    const TrackedAuction &auction = m_auctions.row(row);
    const QString note = m_auctions.statusNote(auctionId);
    const QString ours = m_belowNoted.value(auctionId);
    // Only a snipe that waits for its launch, and never over a word of another's.
    const QString below = auction.subItem(col::HasLaunched) == text::Yes
                                  || m_auctions.ledger().Of(auctionId).realAgentWorks()
                              ? QString()
                              : BelowPrice(auction);
    if (!below.isEmpty() && (note.isEmpty() || note == ours)) {
        m_belowNoted.insert(auctionId, below);
        // The status is set only when it changes.
        if (note != below)
            m_auctions.setStatusNote(auctionId, below);
    } else if (below.isEmpty() && !ours.isEmpty() && note == ours) {
        m_belowNoted.remove(auctionId);
        m_auctions.setStatusNote(auctionId, QString());
    }
}

ItemDesk::Rehearsal ItemDesk::RehearsalStarts(const TrackedAuction &row)
{
    Cents amount = 0;
    // Only an amount that parses as zero stops the rehearsal; an amount that does not parse still
    // starts it.
    if (ParseMoney(row.subItem(col::Amount), &amount) && amount == 0)
        return {false, QStringLiteral("rehearsal: nothing to bid, the amount is 0")};
    // Recorded so rehearsalEnded acts only on rehearsals started in this run.
    m_rehearsing.insert(row.auctionId());
    const QString below = BelowPrice(row);
    return {true, below.isEmpty() ? QStringLiteral("rehearsing")
                                  : QStringLiteral("rehearsing; %1").arg(below)};
}

void ItemDesk::rehearsalEnded(const journal::Entry &entry)
{
    // Only the verdict of a rehearsal started now: the journal read at a start holds old ones.
    if (!m_rehearsing.remove(entry.auctionId))
        return;
    const int row = m_auctions.indexOfCaption(entry.auctionId);
    // The below-price note is appended to the row's current status text after the verdict.
    const QString below = row >= 0 ? BelowPrice(m_auctions.row(row)) : QString();
    if (!below.isEmpty())
        m_auctions.setStatusNote(entry.auctionId,
                                 QStringLiteral("%1; %2").arg(m_auctions.statusText(row), below));
}

QString ItemDesk::PriceText(const QString &auctionId) const
{
    const KnownPrice *known = m_prices.Known(auctionId);
    if (!known)
        return QString();
    const ItemPageState &s = known->state;
    QString price;
    // Example: ReserveNotMet with price 0 and 3 bids shown gives "reserve not met (3)", while
    // NoBids with price 0 returns "no bids" at once, with no bid count.
    switch (s.stage) {
    case Stage::Unreadable:
        return QString();
    case Stage::Running:
    case Stage::Sold:
        price = MoneyShown(s.price, s.currency);
        break;
    case Stage::ReserveNotMet:
    case Stage::NoBids:
        // Never "0.00": an unsold auction whose page gave no price says why it did not sell.
        if (s.price > 0)
            price = MoneyShown(s.price, s.currency);
        else if (s.stage == Stage::NoBids)
            return QStringLiteral("no bids");
        else
            price = QStringLiteral("reserve not met");
        break;
    }
    // The bid count is left off when the page did not show one (kBidsNotShown).
    return s.bids == kBidsNotShown ? price : QStringLiteral("%1 (%2)").arg(price).arg(s.bids);
}

QString ItemDesk::PriceTip(const QString &auctionId) const
{
    const KnownPrice *known = m_prices.Known(auctionId);
    // Only after a failed read; otherwise no tooltip.
    if (!known || !known->lastReadFailed)
        return QString();
    if (known->state.stage == Stage::Unreadable)
        return QStringLiteral("The price could not be read: %1").arg(known->failure);
    // The time of the last good read is readAt shown as a clock time.
    return QStringLiteral("The last read failed (%1); the price shown was read at %2.")
        .arg(known->failure, FromDateTime(known->readAt).toString(QStringLiteral("HH:mm:ss")));
}

ItemDesk::Shade ItemDesk::ShadeOf(const QString &auctionId) const
{
    const QList<journal::Entry> entries = m_entries.value(auctionId);
    // Entries are searched newest first, skipping rehearsals; the first deciding event sets the
    // shade, so Started after an outcome gives None, and Lost after Started gives Lost.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        if (journal::IsRehearsal(*it))
            continue;
        if (it->event == journal::Failed || it->event == journal::SignInRefused)
            return Shade::Failed;
        if (it->event == journal::Won)
            return Shade::Won;
        if (it->event == journal::Lost || it->event == journal::Skipped)
            return Shade::Lost;
        // Cancelled counts only with the call-off detail; other cancellations are passed over like
        // any other event.
        if (it->event == journal::Unsold
            || (it->event == journal::Cancelled && it->detail == auctiongroups::kCalledOffDetail))
            return Shade::NotSold;
        if (it->event == journal::Started)
            return Shade::None;
    }
    return Shade::None;
}
