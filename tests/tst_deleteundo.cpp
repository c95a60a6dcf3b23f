// Deleting rows and taking deletes back: which rows each delete takes, which of them have a
// snipe to ask about, and undo putting the rows back in their places with everything they had.
#include "auctionmodel.h"
#include "deleteundo.h"
#include "testsupport.h"
#include "trackedauction.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// A row in short: caption, "ends", "amount", checked, "Has Launched".
struct Row {
    QString id;
    QString ends;
    QString amount;
    bool checked = false;
    QString launched = text::No;
};

void fill(AuctionModel &model, const QList<Row> &rows)
{
    QList<GridRow> gridRows;
    for (const Row &r : rows)
        gridRows.append(testsupport::AuctionRow(r.id, 39706.7 + r.id.toDouble() / 100)
                            .ends(r.ends)
                            .amount(r.amount)
                            .launched(r.launched));
    model.setRows(gridRows);
    for (int i = 0; i < rows.size(); ++i)
        model.setChecked(i, rows[i].checked);
}

// Whole rows in short form, every sub-item and the check mark, to compare grids.
QStringList summary(const AuctionModel &model)
{
    QStringList out;
    for (const TrackedAuction &row : model.rows())
        out.append(row.auctionId() + "|" + row.gridRow().subItems.join("|")
                   + (row.checked ? "|x" : ""));
    return out;
}

QStringList ids(const AuctionModel &model)
{
    QStringList out;
    for (const TrackedAuction &row : model.rows())
        out.append(row.auctionId());
    return out;
}

// The test's own notion of a snipe to ask about: an amount other than zero, not ended.
bool waits(const TrackedAuction &row)
{
    return row.subItem(col::Amount).toDouble() != 0 && row.subItem(col::Ends) != text::Ended;
}

const QList<Row> kGrid = {{"1", "ended", "5", true, text::Yes},
                          {"2", "2 h 3 m", "7.5", false},
                          {"3", "99:99", "0.00", true},
                          {"4", "4 m", "12", true, text::Yes},
                          {"5", "ended", "0.00", false}};

}  // namespace

Q_DECLARE_METATYPE(DeleteScope)

class TestDeleteUndo : public QObject {
    Q_OBJECT

private slots:
    // Each delete takes the right rows, names those with a snipe, and one undo brings the grid
    // back exactly as it was.
    void deleteAndUndo_data()
    {
        QTest::addColumn<DeleteScope>("scope");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("left");       // ids after the delete
        QTest::addColumn<QStringList>("withSnipe");  // ids asked about

        QTest::newRow("selected first")
            << DeleteScope::Selected << 0 << QStringList{"2", "3", "4", "5"} << QStringList();
        QTest::newRow("selected middle, waiting")
            << DeleteScope::Selected << 1 << QStringList{"1", "3", "4", "5"} << QStringList{"2"};
        QTest::newRow("selected last")
            << DeleteScope::Selected << 4 << QStringList{"1", "2", "3", "4"} << QStringList();
        QTest::newRow("nothing selected")
            << DeleteScope::Selected << -1 << QStringList{"1", "2", "3", "4", "5"} << QStringList();
        QTest::newRow("checked 1, 3 and 4")
            << DeleteScope::Checked << 1 << QStringList{"2", "5"} << QStringList{"4"};
        QTest::newRow("ended first and last")
            << DeleteScope::Ended << 1 << QStringList{"2", "3", "4"} << QStringList();
        QTest::newRow("all") << DeleteScope::All << -1 << QStringList() << QStringList{"2", "4"};
    }
    void deleteAndUndo()
    {
        QFETCH(DeleteScope, scope);
        QFETCH(int, selected);
        QFETCH(QStringList, left);
        QFETCH(QStringList, withSnipe);

        AuctionModel model;
        fill(model, kGrid);
        const QStringList before = summary(model);

        const QList<int> rows = RowsToDelete(model, scope, selected);
        QStringList asked;
        for (int i : RowsWithSnipe(model, rows, waits))
            asked.append(model.row(i).auctionId());
        QCOMPARE(asked, withSnipe);

        DeleteUndo undo;
        undo.Delete(model, rows);
        QCOMPARE(ids(model), left);
        QCOMPARE(undo.CanUndo(), !rows.isEmpty());

        QSignalSpy inserted(&model, &AuctionModel::rowsInserted);
        const DeleteUndo::Restored restored = undo.Undo(model);
        QCOMPARE(summary(model), before);  // amounts, marks and moments as they were
        QCOMPARE(restored.rows, rows);
        QCOMPARE(inserted.count(), rows.size());  // a view sees each row come back
        QVERIFY(restored.alreadyIn.isEmpty());
        QVERIFY(!undo.CanUndo());
    }

    // Undo takes the deletes back latest first, each row into its place; one more does nothing.
    void undoTwice()
    {
        AuctionModel model;
        fill(model, kGrid);
        const QStringList original = summary(model);
        DeleteUndo undo;

        undo.Delete(model, RowsToDelete(model, DeleteScope::Selected, 1));  // "2"
        const QStringList afterFirst = summary(model);
        undo.Delete(model, RowsToDelete(model, DeleteScope::Checked));  // "1", "3", "4"
        QCOMPARE(ids(model), (QStringList{"5"}));

        QCOMPARE(undo.Undo(model).rows, (QList<int>{0, 1, 2}));
        QCOMPARE(summary(model), afterFirst);
        QCOMPARE(undo.Undo(model).rows, (QList<int>{1}));
        QCOMPARE(summary(model), original);

        QVERIFY(!undo.CanUndo());
        QVERIFY(undo.Undo(model).rows.isEmpty());
        QCOMPARE(summary(model), original);
    }

    // Rows added after a delete stay after the rows the undo brings back; an auction that was
    // added again keeps its new row, and the old one is not doubled.
    void undoAfterAdd()
    {
        AuctionModel model;
        fill(model, kGrid);
        DeleteUndo undo;
        undo.Delete(model, {3, 1});  // "4" and "2", in any order
        QCOMPARE(ids(model), (QStringList{"1", "3", "5"}));

        model.append({"9", {"99:99", "0.00", "item 9"}});
        model.append({"4", {"99:99", "3", "item 4 again"}});
        const DeleteUndo::Restored restored = undo.Undo(model);
        QCOMPARE(ids(model), (QStringList{"1", "2", "3", "5", "9", "4"}));
        QCOMPARE(restored.rows, (QList<int>{1}));
        QCOMPARE(restored.alreadyIn, (QStringList{"4"}));
        QCOMPARE(model.row(1).subItem(col::Amount), QString("7.5"));
        QCOMPARE(model.row(5).subItem(col::Description), QString("item 4 again"));
    }

    // A delete of rows at the end, then rows deleted before them: places past the end land at
    // the end, and undoing both restores the grid.
    void undoIntoShorterGrid()
    {
        AuctionModel model;
        fill(model, kGrid);
        const QStringList original = summary(model);
        DeleteUndo undo, other;
        undo.Delete(model, {3, 4});
        other.Delete(model, {0, 1});  // a delete this record does not know of
        QCOMPARE(ids(model), (QStringList{"3"}));
        QCOMPARE(undo.Undo(model).rows, (QList<int>{1, 2}));
        QCOMPARE(ids(model), (QStringList{"3", "4", "5"}));
        other.Undo(model);
        QCOMPARE(summary(model), original);
    }

    void question_data()
    {
        QTest::addColumn<QList<int>>("withSnipe");
        QTest::addColumn<QString>("question");
        QTest::newRow("none") << QList<int>() << QString();
        QTest::newRow("one") << QList<int>{1}
                             << "The snipe of item 2 is waiting or running; deleting the row "
                                "cancels it. Delete it anyway?";
        QTest::newRow("two") << QList<int>{1, 3}
                             << "These 2 snipes are waiting or running; deleting their rows "
                                "cancels them:\nitem 2\nitem 4\nDelete them anyway?";
    }
    void question()
    {
        QFETCH(QList<int>, withSnipe);
        QFETCH(QString, question);
        AuctionModel model;
        fill(model, kGrid);
        QCOMPARE(DeleteQuestion(model, withSnipe), question);
    }
};

QTEST_GUILESS_MAIN(TestDeleteUndo)
#include "tst_deleteundo.moc"
