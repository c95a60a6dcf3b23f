/*
 * Keeps the tracked auctions as a list of rows and serves them to Qt views as a flat table: the
 * grid's columns, a status column worked out from the snipe ledger, the tracker's notes and the
 * clock, then extra columns whose texts come from the annotate callback. Each change of the rows
 * is announced through begin/end calls or dataChanged, so views stay in step. Each change of the
 * row list also drops the id-to-row cache, which indexOfCaption rebuilds when it is next asked.
 * Journal entries feed the ledger, and a tracker note stands over the ledger's status until the
 * auction's next entry.
 */
#include "auctionmodel.h"

#include "clock.h"
#include "clockline.h"
#include "datetime.h"
#include "endtimes.h"
#include "errors.h"
#include "numbertext.h"
#include "snipestatus.h"

#include <QSet>

#include <cmath>

using namespace trackedauction;

AuctionModel::AuctionModel(QObject *parent) : QAbstractTableModel(parent) {}

int AuctionModel::rowCount(const QModelIndex &parent) const
{
    // Only the invisible root has children, so views see a flat table.
    return parent.isValid() ? 0 : count();
}

int AuctionModel::columnCount(const QModelIndex &parent) const
{
    // The grid's columns, one status column, then one per extra caption; two extra captions, for
    // example, give kColumnCount + 3.
    return parent.isValid() ? 0 : kColumnCount + 1 + int(m_extraCaptions.size());
}

QVariant AuctionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return QVariant();
    const TrackedAuction &auction = m_rows.at(index.row());
    const int column = index.column();
    // When annotate is set it answers every role of the extra columns and the text colour of every
    // column; extra columns are numbered from 0, starting right after the status column.
    if (annotate && (column > kStatusColumn || role == Qt::ForegroundRole))
        return annotate(auction.auctionId(), column - kStatusColumn - 1, role);
    switch (role) {
    case Qt::DisplayRole:
        if (column == kStatusColumn)
            return statusText(index.row());
        // Column 0 shows the auction id; any other grid column c shows sub-item c - 1.
        return column == 0 ? auction.auctionId() : auction.subItem(column - 1);
    case Qt::ToolTipRole:
        return toolTip(index.row());
    case Qt::CheckStateRole:
        if (column == 0)
            return auction.checked ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    default:
        return QVariant();
    }
}

bool AuctionModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    // Any value other than Qt::Checked, such as Qt::PartiallyChecked, unchecks the row.
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags AuctionModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (index.column() == 0)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant AuctionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0)
        return QVariant();
    // Past the status column the caption is read from the extra captions, and value() yields an
    // empty string for a section past their end.
    if (section > kStatusColumn)
        return m_extraCaptions.value(section - kStatusColumn - 1);
    if (section == kStatusColumn)
        return QString::fromLatin1(kStatusColumnSpec.caption);
    return QString::fromLatin1(kColumns[section].caption);
}

void AuctionModel::setRows(const QList<GridRow> &rows)
{
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(rows.size());
    for (const GridRow &row : rows)
        m_rows.append(TrackedAuction(row));
    // The id-to-row cache is stale after any change of the row list, so every such method clears
    // its valid flag.
    m_rowOfIdValid = false;
    endResetModel();
}

QList<GridRow> AuctionModel::gridRows() const
{
    QList<GridRow> rows;
    rows.reserve(m_rows.size());
    for (const TrackedAuction &auction : m_rows)
        rows.append(auction.gridRow());
    return rows;
}

int AuctionModel::append(const GridRow &row)
{
    const int at = count();
    // The new row starts without any ledger news or note left under its caption.
    forget(row.caption);
    beginInsertRows(QModelIndex(), at, at);
    m_rows.append(TrackedAuction(row));
    m_rowOfIdValid = false;
    endInsertRows();
    return at;
}

void AuctionModel::setSubItem(int row, int n, const QString &text)
{
    // Compared before the write, because afterwards the old and the new amount would always match.
    const bool newAmount = n == col::Amount && m_rows.at(row).subItem(n) != text;
    m_rows[row].setSubItem(n, text);
    const QString why = QStringLiteral("new amount");
    const bool afresh = newAmount && clearNews(m_rows.at(row).auctionId(), why);
    rowChanged(row, n + 1, n + 1);  // the status too
    // Told only after the row and its status are redrawn, and only when clearNews accepted the new
    // start; a snipe that has a taken bid, an outcome or an ended row emits nothing.
    if (afresh)
        emit startedAfresh(m_rows.at(row).auctionId(), why);
}

void AuctionModel::setChecked(int row, bool checked)
{
    // An unchanged mark emits no signal.
    if (m_rows[row].checked == checked)
        return;
    m_rows[row].checked = checked;
    const QModelIndex at = index(row, 0);
    emit dataChanged(at, at, {Qt::CheckStateRole});
}

int AuctionModel::indexOfCaption(const QString &caption) const
{
    // Looked up for every row and journal line in a check: built once after each change of
    // the rows, so that a large grid is not searched from the top each time.
    if (!m_rowOfIdValid) {
        m_rowOfId.clear();
        m_rowOfId.reserve(m_rows.size());
        // Walking up from the last row lets insert overwrite lower rows, so an id held by rows 2
        // and 5 ends up mapped to 2.
        for (int i = count() - 1; i >= 0; --i)
            m_rowOfId.insert(m_rows.at(i).auctionId(), i);  // the upper row stays
        m_rowOfIdValid = true;
    }
    return m_rowOfId.value(caption, -1);
}

void AuctionModel::removeAuction(int row)
{
    const QString id = m_rows.at(row).auctionId();
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    m_rowOfIdValid = false;
    endRemoveRows();
    // Another row may still hold the same id; its ledger news and note are dropped only when none
    // does.
    if (indexOfCaption(id) < 0)
        forget(id);
}

int AuctionModel::insertAuction(int at, const TrackedAuction &row)
{
    // An out-of-range place is clamped: -3 becomes 0, and count() + 4 becomes count().
    at = qBound(0, at, count());
    beginInsertRows(QModelIndex(), at, at);
    m_rows.insert(at, row);
    m_rowOfIdValid = false;
    endInsertRows();
    return at;
}

void AuctionModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_rowOfIdValid = false;
    endResetModel();
}

void AuctionModel::refreshEnds(double clockOffset, const Clock &clock)
{
    refreshEndsCollecting(clockOffset, clock, nullptr);
}

QStringList AuctionModel::refreshReadableEnds(double clockOffset, const Clock &clock)
{
    QStringList unreadable;
    refreshEndsCollecting(clockOffset, clock, &unreadable);
    return unreadable;
}

void AuctionModel::refreshEndsCollecting(double clockOffset, const Clock &clock,
                                         QStringList *unreadable)
{
    // One change signal for the span of rows whose text changed, not one per row.
    int firstChanged = -1;
    int lastChanged = -1;
    // Emits one signal for the changed rows, covering the column after the end moment through the
    // status column, then starts a new span.
    auto flush = [&] {
        if (firstChanged >= 0)
            emit dataChanged(index(firstChanged, col::Ends + 1), index(lastChanged, kStatusColumn),
                             {Qt::DisplayRole});
        firstChanged = lastChanged = -1;
    };
    for (int i = 0; i < count(); ++i) {
        TrackedAuction &auction = m_rows[i];
        // Rows already shown as ended are skipped and keep their text.
        if (auction.m_shownMinutes == kEndedMinutes || auction.subItem(col::Ends) == text::Ended)
            continue;
        // The clock is read afresh for each row, so the rows of a long grid each see the time as
        // it is when they are reached.
        const double now = clock.Now();
        double end = 0;
        if (!auction.endMoment(&end)) {
            if (!unreadable) {
                // The rows already rewritten are signalled before the conversion error leaves the
                // method.
                flush();
                TextToFloat(auction.subItem(col::EndMoment));  // raises the conversion error
            }
            unreadable->append(auction.auctionId());
            continue;
        }
        // The end moment plus the clock offset, against now, in whole minutes; an unchanged count
        // costs neither a rewrite nor a signal.
        const qint64 minutes = RemainingMinutes(end + clockOffset, now);
        if (minutes == auction.m_shownMinutes)
            continue;
        auction.setSubItem(col::Ends, RemainingTimeText(minutes));
        auction.m_shownMinutes = minutes;
        if (firstChanged < 0)
            firstChanged = i;
        lastChanged = i;
    }
    flush();
}

void AuctionModel::rowChanged(int row, int firstColumn, int lastColumn)
{
    // Any change of a row may change how its snipe stands.
    emit dataChanged(index(row, firstColumn), index(row, lastColumn), {Qt::DisplayRole});
    // The changed range need not reach the status column, so the status cell gets a signal of its
    // own.
    const QModelIndex status = index(row, kStatusColumn);
    emit dataChanged(status, status, {Qt::DisplayRole});
}

void AuctionModel::applyJournal(const QList<journal::Entry> &entries)
{
    // Collected as a set, so an auction with many entries in one batch is redrawn once.
    QSet<QString> changed;
    for (const journal::Entry &entry : entries) {
        // The clock line of a time probe names no auction.
        if (entry.auctionId.isEmpty())
            continue;
        // Any journal entry of the auction ends the tracker's note for it.
        m_notes.remove(entry.auctionId);
        m_ledger.Read(entry);
        changed.insert(entry.auctionId);
    }
    for (const QString &id : std::as_const(changed))
        statusChanged(id);
}

void AuctionModel::startAfresh(const QString &auctionId, const QString &why)
{
    // A snipe with a taken bid, an outcome or an ended row gets no new start, no redraw and no
    // signal.
    if (!clearNews(auctionId, why))
        return;
    statusChanged(auctionId);
    emit startedAfresh(auctionId, why);
}

bool AuctionModel::clearNews(const QString &auctionId, const QString &why)
{
    // An ended snipe keeps its end: nothing new starts for it.
    const SnipeRecord &record = m_ledger.Of(auctionId);
    const int at = indexOfCaption(auctionId);
    if (record.bidTaken || record.outcome
        || (at >= 0 && m_rows.at(at).subItem(col::Ends) == text::Ended))
        return false;
    m_notes.remove(auctionId);
    // The Afresh entry is stamped with the clock's time, or 0 when no clock is set, and carries
    // the reason as its detail.
    m_ledger.Read(
        journal::Entry{m_clock ? m_clock->Now() : 0, auctionId, QString(), journal::Afresh, why});
    return true;
}

void AuctionModel::forget(const QString &auctionId)
{
    m_ledger.Forget(auctionId);
    m_notes.remove(auctionId);
}

void AuctionModel::setClock(const Clock *clock)
{
    m_clock = clock;
    // The status text depends on the clock for its time left, so every status cell is redrawn.
    refreshStatus();
}

void AuctionModel::refreshStatus()
{
    if (count() > 0)
        emit dataChanged(index(0, kStatusColumn), index(count() - 1, kStatusColumn),
                         {Qt::DisplayRole, Qt::ToolTipRole});
}

double AuctionModel::secondsLeft(const TrackedAuction &auction, bool *known) const
{
    // Moments are in days: an end 0.5 days after now gives 43200000 ms, which is 43200.000
    // seconds. Without a clock, with a row showing ended, or with an end that does not read, known
    // is false and 0 is returned.
    double end = 0;
    *known = m_clock && auction.subItem(col::Ends) != text::Ended && auction.endMoment(&end);
    // To the millisecond, the clock's resolution: a moment's last bits must not take a second.
    return *known ? std::round((end + m_clockOffset - m_clock->Now()) * 86400000.0) / 1000.0 : 0;
}

QString AuctionModel::toolTip(int row) const
{
    const TrackedAuction &auction = m_rows.at(row);
    QStringList lines{statusText(row)};
    double end = 0;
    if (auction.endMoment(&end)) {
        // The exact end is listed whenever the end moment reads, even without a clock; the time
        // left is listed only with one.
        lines.append(QStringLiteral("ends %1").arg(EndTimeText(end, m_clockOffset)));
    }
    bool known = false;
    const double left = secondsLeft(auction, &known);
    if (known)
        lines.append(TimeLeftText(left));
    return lines.join(QLatin1Char('\n'));
}

void AuctionModel::setClockOffset(double clockOffset)
{
    m_clockOffset = clockOffset;
    if (count() > 0)
        emit dataChanged(index(0, kStatusColumn), index(count() - 1, kStatusColumn),
                         {Qt::DisplayRole});
}

void AuctionModel::setStatusNote(const QString &auctionId, const QString &note)
{
    // An empty note drops any note and hands the status back to the ledger.
    if (note.isEmpty())
        m_notes.remove(auctionId);
    else
        m_notes.insert(auctionId, note);
    statusChanged(auctionId);
}

QString AuctionModel::statusText(int row) const
{
    const TrackedAuction &auction = m_rows.at(row);
    const QString id = auction.auctionId();
    const SnipeRecord &record = m_ledger.Of(id);
    // The real agent's latest entry, or null when it has none.
    const journal::Entry *real = record.latest ? &*record.latest : nullptr;
    QString status = m_notes.value(id);
    // The newer news stands; a rehearsal's says that it is one.
    if (!status.isEmpty()) {
        // the tracker's own word
    } else if (record.rehearsal
               && (!real || (record.rehearsal->time >= real->time && !record.realAgentWorks()))) {
        // A rehearsal's news is shown when there is no real entry, or when it is at least as new
        // as the real one and the real agent is not working.
        status = RehearsalStatus(*record.rehearsal);
    } else {
        status =
            SnipeStatus(auction, record, m_clockOffset, priceSeen ? priceSeen(id) : std::nullopt);
    }
    bool known = false;
    // Time left is appended only with no note, a clock, a readable end, and 0 <= left <
    // kSecondsShownFrom; a passed end gives a negative left and shows nothing.
    const double left = secondsLeft(auction, &known);
    // Over when the agent is gone or, given a real entry, that entry is final or confirmed or an
    // outcome is recorded.
    const bool over = record.agentGone
                      || (real
                          && (journal::IsFinal(real->event) || real->event == journal::Confirmed
                              || record.outcome));
    // A word of the tracker's own stands as it is: "failed: …" has no time left to tell.
    if (!m_notes.contains(id) && known && !over && left >= 0 && left < kSecondsShownFrom)
        status += QStringLiteral("; ") + TimeLeftText(left);
    return status;
}

void AuctionModel::statusChanged(const QString &auctionId)
{
    // Every row with the id is redrawn, not only the upper one that indexOfCaption finds.
    for (int i = 0; i < count(); ++i) {
        if (m_rows.at(i).auctionId() == auctionId) {
            const QModelIndex at = index(i, kStatusColumn);
            emit dataChanged(at, at, {Qt::DisplayRole});
        }
    }
}

void AuctionModel::setExtraColumns(const QStringList &captions)
{
    // A reset, because the number of columns changes.
    beginResetModel();
    m_extraCaptions = captions;
    endResetModel();
}

void AuctionModel::annotationChanged(const QString &auctionId)
{
    // Only the id's upper row is redrawn; the range spans every column and names no roles, so
    // views read every role again.
    const int row = indexOfCaption(auctionId);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}
