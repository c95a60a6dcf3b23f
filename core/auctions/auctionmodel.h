#pragma once
// The tracked auctions as a plain list of rows, shown to views through a Qt item model: the
// grid's columns, its check boxes and every change the commands and the scheduler make.
#include "journal.h"
#include "snipeledger.h"
#include "snipestatus.h"
#include "trackedauction.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <functional>
#include <optional>

class Clock;

class AuctionModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit AuctionModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const QList<TrackedAuction> &rows() const { return m_rows; }
    const TrackedAuction &row(int i) const { return m_rows.at(i); }
    int count() const { return int(m_rows.size()); }

    // Replaces every row; rows come unchecked.
    void setRows(const QList<GridRow> &rows);
    QList<GridRow> gridRows() const;
    // Appends a row at the end and returns its index.
    int append(const GridRow &row);
    void setSubItem(int row, int n, const QString &text);
    void setChecked(int row, bool checked);
    // 0-based index of the first row whose auction id equals the text exactly, -1 when none.
    int indexOfCaption(const QString &caption) const;
    void clear();
    // One row out; or back in at a place (the end when past it), returning where it went.
    void removeAuction(int row);
    int insertAuction(int at, const TrackedAuction &row);

    // "Calc ends": rewrites "ends" of every row, first to last, from "TDateTime Ends" plus
    // clockOffset and the clock, read afresh for each row. Rows showing "ended" are left
    // alone. A row whose "TDateTime Ends" is not a number raises ConvertError there: the rows
    // before it keep their new texts, the rows after it their old ones.
    void refreshEnds(double clockOffset, const Clock &clock);
    // The scheduler's refresh: the same, but a row whose end cannot be read is passed over;
    // returns those rows' auction ids.
    QStringList refreshReadableEnds(double clockOffset, const Clock &clock);

    // The journal's lines as they come, into the ledger that the status column reads.
    void applyJournal(const QList<journal::Entry> &entries);
    // How each auction's snipe stands; launches are entered by the registry of launches.
    SnipeLedger &ledger() { return m_ledger; }
    const SnipeLedger &ledger() const { return m_ledger; }
    // The auctions' status cells are to be read again (their snipes' records changed).
    void statusChanged(const QString &auctionId);
    // A new amount, a new add or a new password: the news of the snipe before no longer holds.
    // An agent that works for the auction now keeps its news, and an ended snipe its end. Told
    // by startedAfresh, so that the journal keeps it across a restart.
    void startAfresh(const QString &auctionId, const QString &why);
    void setClockOffset(double clockOffset);
    // With a clock, the status tells the time left to the second in the last ten minutes, and
    // each row's tooltip the full status, the exact end and the time left.
    void setClock(const Clock *clock);
    // The status column and the tooltips read again, once a second.
    void refreshStatus();
    QString toolTip(int row) const;
    // The newer of the real agent's and a rehearsal's news stands, but never a rehearsal's
    // while the real agent works. A word of the tracker's own that stands in the status column
    // until the next journal entry of the auction (an empty text takes it away).
    void setStatusNote(const QString &auctionId, const QString &note);
    QString statusNote(const QString &auctionId) const { return m_notes.value(auctionId); }
    QString statusText(int row) const;

    // Columns after the status that are never stored in the grid file: their captions, and
    // their texts and tooltips (and every column's text colour) from annotate.
    void setExtraColumns(const QStringList &captions);
    std::function<QVariant(const QString &auctionId, int extraColumn, int role)> annotate;
    // What annotate gives for the auction has changed.
    void annotationChanged(const QString &auctionId);
    // The auction's last price read from its item page, as shown, and when it was read; so that
    // an outbid answer can say at what price.
    std::function<std::optional<SeenPrice>(const QString &auctionId)> priceSeen;

signals:
    void startedAfresh(const QString &auctionId, const QString &why);

private:
    // Both refreshes; without unreadable, the first unreadable row raises.
    void refreshEndsCollecting(double clockOffset, const Clock &clock, QStringList *unreadable);
    void rowChanged(int row, int firstColumn, int lastColumn);

    // A row gone from the grid takes its news along, so that one added again starts clean.
    void forget(const QString &auctionId);
    // The new start in the ledger; false for an ended snipe, which keeps its end.
    bool clearNews(const QString &auctionId, const QString &why);
    double secondsLeft(const TrackedAuction &auction, bool *known) const;

    QList<TrackedAuction> m_rows;
    // Each auction id's upper row, while m_rowOfIdValid.
    mutable QHash<QString, int> m_rowOfId;
    mutable bool m_rowOfIdValid = false;
    SnipeLedger m_ledger;
    const Clock *m_clock = nullptr;
    QHash<QString, QString> m_notes;
    double m_clockOffset = 0;
    QStringList m_extraCaptions;
};
