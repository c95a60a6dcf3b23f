/*
 * Presents the tracked auctions as a Qt table: one TrackedAuction per grid row, shown as an id
 * column, its sub-items, a computed status column and any extra annotated columns after it. Beside
 * the rows it keeps per-auction state keyed by auction id: the latest journal entry, the job file
 * of a launched snipe, the signed-in set and status notes. statusText combines these into the
 * status cell. Each change goes through begin/end or dataChanged signals so views stay in step,
 * and refreshEnds is the repeated pass that rewrites the remaining-time text.
 */
#include "auctionmodel.h"

#include "clock.h"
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
    return parent.isValid() ? 0 : count();
}

int AuctionModel::columnCount(const QModelIndex &parent) const
{
    // Gives the fixed columns plus one, then a column for each extra caption. Data and headers
    // treat every column after kStatusColumn as an extra one.
    return parent.isValid() ? 0 : kColumnCount + 1 + int(m_extraCaptions.size());
}

QVariant AuctionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return QVariant();
    const TrackedAuction &auction = m_rows.at(index.row());
    const int column = index.column();
    // A set annotate function answers for every extra column in any role, and for the foreground
    // of every column. The column index it receives counts from the first extra column, so with
    // kStatusColumn 5, column 6 arrives as 0 and column 0 as -6.
    if (annotate && (column > kStatusColumn || role == Qt::ForegroundRole))
        return annotate(auction.auctionId(), column - kStatusColumn - 1, role);
    switch (role) {
    case Qt::DisplayRole:
        if (column == kStatusColumn)
            return statusText(index.row());
        // Column n shows sub-item n-1.
        return column == 0 ? auction.auctionId() : auction.subItem(column - 1);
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
    // Only column 0's check box can be edited; any other edit is refused with false.
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    // A partially checked value counts as unchecked.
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
    // value() yields an empty caption for a section past the end of m_extraCaptions.
    if (section > kStatusColumn)
        return m_extraCaptions.value(section - kStatusColumn - 1);
    if (section == kStatusColumn)
        return QString::fromLatin1(kStatusColumnSpec.caption);
    return QString::fromLatin1(kColumns[section].caption);
}

// Rebuilds every row under one reset. The journal, job-file, signed-in and note maps keyed by id
// are left as they are.
void AuctionModel::setRows(const QList<GridRow> &rows)
{
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(rows.size());
    for (const GridRow &row : rows)
        m_rows.append(TrackedAuction(row));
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

// Returns the new row's index, which is always the last one.
int AuctionModel::append(const GridRow &row)
{
    const int at = count();
    beginInsertRows(QModelIndex(), at, at);
    m_rows.append(TrackedAuction(row));
    endInsertRows();
    return at;
}

void AuctionModel::setSubItem(int row, int n, const QString &text)
{
    m_rows[row].setSubItem(n, text);
    // Sub-item n lives in column n+1; rowChanged also refreshes the status cell.
    rowChanged(row, n + 1, n + 1);
}

void AuctionModel::setChecked(int row, bool checked)
{
    // Emits no signal when the state is already the one asked for.
    if (m_rows[row].checked == checked)
        return;
    m_rows[row].checked = checked;
    const QModelIndex at = index(row, 0);
    emit dataChanged(at, at, {Qt::CheckStateRole});
}

// Compares each row's auction id in turn. The first match wins, and -1 means none; the cost grows
// with the row count.
int AuctionModel::indexOfCaption(const QString &caption) const
{
    for (int i = 0; i < count(); ++i) {
        if (m_rows.at(i).auctionId() == caption)
            return i;
    }
    return -1;
}

void AuctionModel::removeRowsWhere(const std::function<bool(const TrackedAuction &)> &test)
{
    // From the end, so that the indices still to be looked at stay valid; the result is the
    // same as starting the scan again after every deletion.
    for (int i = count() - 1; i >= 0; --i) {
        if (!test(m_rows.at(i)))
            continue;
        beginRemoveRows(QModelIndex(), i, i);
        m_rows.removeAt(i);
        endRemoveRows();
    }
}

void AuctionModel::removeAuction(int row)
{
    // The caller passes an existing row.
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

int AuctionModel::insertAuction(int at, const TrackedAuction &row)
{
    // An out-of-range position is clamped: -3 inserts at 0, and anything past the end appends. The
    // position actually used is returned.
    at = qBound(0, at, count());
    beginInsertRows(QModelIndex(), at, at);
    m_rows.insert(at, row);
    endInsertRows();
    return at;
}

void AuctionModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

// Counts the remaining whole minutes for each row that has not ended. Only rows whose count
// differs from the cached m_shownMinutes get new text, so unchanged rows cost no text and no
// signal. An end moment that cannot be read adds the id to unreadable when a list is given.
void AuctionModel::refreshEnds(double clockOffset, const Clock &clock, QStringList *unreadable)
{
    // One change signal for the span of rows whose text changed, not one per row.
    int firstChanged = -1;
    int lastChanged = -1;
    // Covers the columns after Ends through the status column, and every row between the first and
    // last changed one, changed or not.
    auto flush = [&] {
        if (firstChanged >= 0)
            emit dataChanged(index(firstChanged, col::Ends + 1), index(lastChanged, kStatusColumn),
                             {Qt::DisplayRole});
        firstChanged = lastChanged = -1;
    };
    for (int i = 0; i < count(); ++i) {
        TrackedAuction &auction = m_rows[i];
        // A row marked ended, by its cached minutes or by its text, is skipped from then on.
        if (auction.m_shownMinutes == kEndedMinutes || auction.subItem(col::Ends) == text::Ended)
            continue;
        // The clock is read again for each row.
        const double now = clock.Now();
        double end = 0;
        if (!auction.endMoment(&end)) {
            if (!unreadable) {
                // Flushes first, so the rows already rewritten are announced before the conversion
                // error leaves this method.
                flush();
                TextToFloat(auction.subItem(col::EndMoment));  // raises the conversion error
            }
            unreadable->append(auction.auctionId());
            continue;
        }
        // The end is shifted by the clock offset before the minutes are counted.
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
    const QModelIndex status = index(row, kStatusColumn);
    emit dataChanged(status, status, {Qt::DisplayRole});
}

void AuctionModel::applyJournal(const QList<journal::Entry> &entries)
{
    // Gathers the ids so each auction's status is signalled once per batch, however many entries
    // it has.
    QSet<QString> changed;
    for (const journal::Entry &entry : entries) {
        // The clock line of a time probe names no auction.
        if (entry.auctionId.isEmpty())
            continue;
        // The last entry for an id in the list becomes its latest, and any entry clears that
        // auction's status note.
        m_latest.insert(entry.auctionId, entry);
        m_notes.remove(entry.auctionId);
        // A start records the job file from the entry's detail and drops an earlier sign-in. A
        // sign-in marks the id as signed in.
        if (entry.event == journal::Started) {
            m_jobFiles.insert(entry.auctionId, entry.detail);
            m_signedIn.remove(entry.auctionId);
        } else if (entry.event == journal::SignedIn) {
            m_signedIn.insert(entry.auctionId);
        }
        changed.insert(entry.auctionId);
    }
    for (const QString &id : std::as_const(changed))
        statusChanged(id);
}

const journal::Entry *AuctionModel::latestEntry(const QString &auctionId) const
{
    const auto it = m_latest.constFind(auctionId);
    return it == m_latest.constEnd() ? nullptr : &it.value();
}

QString AuctionModel::runningJobFile(const QString &auctionId) const
{
    const journal::Entry *latest = latestEntry(auctionId);
    // When IsFinal holds for the latest event, no job file is reported, even though m_jobFiles
    // still keeps it.
    if (latest && journal::IsFinal(latest->event))
        return QString();
    return m_jobFiles.value(auctionId);
}

void AuctionModel::noteLaunch(const QString &auctionId, const QString &jobFile)
{
    m_jobFiles.insert(auctionId, jobFile);
    // An earlier snipe's end no longer says anything about this one.
    m_latest.remove(auctionId);
    statusChanged(auctionId);
}

void AuctionModel::setClockOffset(double clockOffset)
{
    m_clockOffset = clockOffset;
    // Every status cell depends on the offset, so the whole status column is signalled. With no
    // rows nothing is emitted, which avoids a range ending at row -1.
    if (count() > 0)
        emit dataChanged(index(0, kStatusColumn), index(count() - 1, kStatusColumn),
                         {Qt::DisplayRole});
}

void AuctionModel::setStatusNote(const QString &auctionId, const QString &note)
{
    if (note.isEmpty())
        m_notes.remove(auctionId);
    else
        m_notes.insert(auctionId, note);
    statusChanged(auctionId);
}

QString AuctionModel::statusText(int row) const
{
    const TrackedAuction &auction = m_rows.at(row);
    // A non-empty note takes the place of the computed status.
    const QString note = m_notes.value(auction.auctionId());
    if (!note.isEmpty())
        return note;
    return SnipeStatus(auction, latestEntry(auction.auctionId()), m_clockOffset,
                       m_signedIn.contains(auction.auctionId()));
}

void AuctionModel::statusChanged(const QString &auctionId)
{
    // Signals every row with that id, not only the first.
    for (int i = 0; i < count(); ++i) {
        if (m_rows.at(i).auctionId() == auctionId) {
            const QModelIndex at = index(i, kStatusColumn);
            emit dataChanged(at, at, {Qt::DisplayRole});
        }
    }
}

void AuctionModel::setExtraColumns(const QStringList &captions)
{
    // The column count changes, so this needs a reset rather than a data change.
    beginResetModel();
    m_extraCaptions = captions;
    endResetModel();
}

void AuctionModel::annotationChanged(const QString &auctionId)
{
    const int row = indexOfCaption(auctionId);
    // Signals the whole first matching row, for all roles.
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}
