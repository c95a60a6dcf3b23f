/*
 * Carries the grid's amount changes, zeroes and deletes to the snipes they touch. Each command
 * looks up the auction's working real agent in the ledger. When there is one, the new amount
 * reaches it only through its change file, and only while the bid moment is at least
 * kLastChangeSeconds away. Without one, the grid simply takes the amount, and a called-off snipe
 * is launched again through SnipeDesk. Failures come back as message strings in the returned list.
 */
#include "snipechanges.h"

#include "auctionmodel.h"
#include "clock.h"
#include "datetime.h"
#include "deleteundo.h"
#include "errors.h"
#include "gridcommands.h"
#include "jobfiles.h"
#include "numbertext.h"
#include "snipedesk.h"
#include "textfile.h"

using snipe::kLastChangeSeconds;

SnipeChanges::SnipeChanges(AuctionModel &auctions, SnipeDesk &desk, const Clock &clock)
    : m_auctions(auctions), m_desk(desk), m_clock(clock)
{
}

QString SnipeChanges::writeChange(const AgentLaunch &launch, const QString &amount) const
{
    try {
        WriteWholeFile(jobfiles::ChangeFileName(launch.jobFile), ToNarrow(amount),
                       FileAccess::OwnerOnly);
    } catch (const FileError &e) {
        // The launch knows only its auction id, so the row is looked up by it; with no such row,
        // the description and amount in the message stay empty.
        const int row = m_auctions.indexOfCaption(launch.auctionId);
        return QStringLiteral("The new amount could not reach the bid agent of auction %1 (%2): "
                              "%3\nThe amount stays %4.")
            .arg(launch.auctionId,
                 row >= 0 ? m_auctions.row(row).subItem(col::Description) : QString(), e.message(),
                 row >= 0 ? m_auctions.row(row).subItem(col::Amount) : QString());
    }
    return QString();
}

const AgentLaunch *SnipeChanges::workingAgent(const QString &auctionId) const
{
    const SnipeRecord &record = m_auctions.ledger().Of(auctionId);
    return record.realAgentWorks() ? record.realLaunch() : nullptr;
}

QString SnipeChanges::tooLate(const TrackedAuction &row, double bidMoment) const
{
    return QStringLiteral("The change comes too late for auction %1 (%2): its bid agent confirms "
                          "the bid at %3 and takes no change in the last %4 seconds before it. "
                          "The amount stays %5.")
        .arg(row.auctionId(), row.subItem(col::Description),
             FromDateTime(bidMoment).time().toString(QStringLiteral("HH:mm:ss")))
        .arg(kLastChangeSeconds)
        .arg(row.subItem(col::Amount));
}

QStringList SnipeChanges::ChangeAmount(int row, const QString &text)
{
    const TrackedAuction &auction = m_auctions.row(row);
    if (text == auction.subItem(col::Amount))
        return {};  // Cancel, or the same amount: nothing to tell anybody
    // Text that is not a valid amount returns its error before anything is changed.
    if (const Result<> checked = CheckAmountText(text); !checked)
        return {checked.error()};
    const QString id = auction.auctionId();
    double bid = 0;
    const bool bidKnown = auction.bidMoment(&bid);
    // inTime needs a readable bid moment and a clock at least kLastChangeSeconds before it; an
    // unreadable bid moment counts as late.
    const bool inTime = bidKnown && m_clock.Now() <= bid - kLastChangeSeconds * kOneSecond;
    // With a running real agent, the change file is written first, and the grid takes the amount
    // only when that worked, so the grid never shows an amount the agent did not get.
    if (const AgentLaunch *real = workingAgent(id)) {
        if (!inTime)
            return {tooLate(auction, bid)};
        if (const QString failed = writeChange(*real, text); !failed.isEmpty())
            return {failed};
        m_auctions.setSubItem(row, col::Amount, text);
        m_desk.SaveGrid();
        return {};
    }
    const SnipeRecord &record = m_auctions.ledger().Of(id);
    double amount = 0;
    // A snipe counts as called off when it was launched, its latest journal event is Cancelled,
    // and the new amount reads as a nonzero number; zeroing it again starts nothing.
    const bool calledOff = auction.subItem(col::HasLaunched) == text::Yes && record.latest
                           && record.latest->event == journal::Cancelled
                           && TryTextToFloat(text, &amount) && amount != 0;
    // Only a restart is held to the deadline; any other change without a working agent is kept at
    // once.
    if (calledOff && !inTime)
        return {tooLate(auction, bid)};
    m_auctions.setSubItem(row, col::Amount, text);
    m_desk.SaveGrid();
    if (!calledOff)
        return {};
    // The amount is saved to the grid first because the new job file is built from the row, so the
    // restarted agent bids the new amount.
    if (const Result<> started = m_desk.LaunchNow(row, false); !started)
        return {started.error()};
    m_auctions.setStatusNote(id, QStringLiteral("started again with the amount %1").arg(text));
    return {};
}

QStringList SnipeChanges::ZeroChecked()
{
    QStringList messages;
    for (int i = 0; i < m_auctions.count(); ++i) {
        // Each checked row goes through ChangeAmount with the zero text, so a row already at that
        // text adds nothing; row indices stay valid because no row is removed.
        if (m_auctions.row(i).checked)
            messages += ChangeAmount(i, text::ZeroAmount);
    }
    return messages;
}

QStringList SnipeChanges::ZeroAll()
{
    QStringList messages;
    for (int i = 0; i < m_auctions.count(); ++i)
        messages += ChangeAmount(i, text::ZeroAmount);
    return messages;
}

QStringList SnipeChanges::callOff(const QList<int> &rows)
{
    QStringList messages;
    for (const int row : rows) {
        const TrackedAuction &auction = m_auctions.row(row);
        const AgentLaunch *real = workingAgent(auction.auctionId());
        if (!real)
            continue;
        double bid = 0;
        // This is the same deadline as in ChangeAmount, but here it only adds a message: the rows
        // are deleted anyway.
        if (!auction.bidMoment(&bid) || m_clock.Now() > bid - kLastChangeSeconds * kOneSecond) {
            messages.append(tooLate(auction, bid));
            continue;
        }
        // The grid's amount is left as it is, since these rows are deleted next.
        if (const QString failed = writeChange(*real, text::ZeroAmount); !failed.isEmpty())
            messages.append(failed);
    }
    return messages;
}

QStringList SnipeChanges::Delete(const QList<int> &rows, DeleteUndo &undo)
{
    // The agents are called off before the delete because the indices name the rows of the grid as
    // it is now.
    const QStringList messages = callOff(rows);
    undo.Delete(m_auctions, rows);
    m_desk.SaveGrid();
    return messages;
}
