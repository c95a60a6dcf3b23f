// The grid's commands and the model they work on: the tracked auctions as a plain list of
// rows, shown to views through a Qt item model.
#include "auctionmodel.h"
#include "clock.h"
#include "deleteundo.h"
#include "gridcommands.h"
#include "snipechanges.h"
#include "snipedesk.h"
#include "testsupport.h"
#include "trackedauction.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace trackedauction;

namespace {

// Picks the SnipeChanges call that commands() makes; each value has its own case in the switch
// there, which runs it on freshly filled rows.
enum class Command { ZeroChecked, ZeroAll, DeleteChecked, DeleteAll, DeleteEnded };

// A row in short: caption, "ends", "amount", checked.
struct Row {
    // Goes in as the row's caption and comes back through auctionId() in summary().
    QString id;
    QString ends;
    QString amount;
    // Set through setChecked() after the rows are loaded, never through the GridRow texts.
    bool checked;
};

// Puts ends and amount in as the first two sub-items, followed by six fixed texts that every row
// shares, so rows differ only in caption, ends, amount and check. Checks are set last because
// setRows() loads every row unchecked, as modelForViews() shows.
void fill(AuctionModel &model, const QList<Row> &rows)
{
    QList<GridRow> gridRows;
    for (const Row &r : rows)
        gridRows.append({r.id,
                         {r.ends, r.amount, "item " + r.id, "09-15-08 17:45:12", text::No,
                          "39706.7397222222", "39706.7393749999", "39706.7352083333"}});
    model.setRows(gridRows);
    for (int i = 0; i < rows.size(); ++i)
        model.setChecked(i, rows[i].checked);
}

// Rows back in short form, to compare whole grids.
QStringList summary(const AuctionModel &model)
{
    QStringList out;
    // For example a checked row "1" ending "ended" with amount "5" gives "1|ended|5|x"; an
    // unchecked row ends in "|" with nothing after it.
    for (const TrackedAuction &row : model.rows())
        out.append(QStringLiteral("%1|%2|%3|%4")
                       .arg(row.auctionId(), row.subItem(col::Ends), row.subItem(col::Amount),
                            row.checked ? "x" : ""));
    return out;
}

}  // namespace

// Registered so that QTest data columns can carry the Command values and the short rows.
Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(QList<Row>)

class TestGridCommands : public QObject {
    Q_OBJECT

private slots:
    // Each case gives a command, the rows before it and the summary expected after it.
    void commands_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QList<Row>>("rows");
        QTest::addColumn<QStringList>("after");

        // Rows 1 and 4 have ended and rows 1 and 3 are checked; "99:99" is an ends text that is
        // not "ended", and "1e3" and "-2" are amounts that are not plain decimals.
        const QList<Row> mixed = {{"1", "ended", "5", true},
                                  {"2", "2 h 3 m", "7.5", false},
                                  {"3", "99:99", "1e3", true},
                                  {"4", "ended", "-2", false}};
        // Only checked rows 1 and 3 get "0.00", whatever their amount was, and keep their checks;
        // rows 2 and 4 are untouched.
        QTest::newRow("zero checked")
            << Command::ZeroChecked << mixed
            << QStringList{"1|ended|0.00|x", "2|2 h 3 m|7.5|", "3|99:99|0.00|x", "4|ended|-2|"};
        QTest::newRow("zero checked, none checked")
            << Command::ZeroChecked
            << QList<Row>{{"1", "5 m", "5", false}, {"2", "ended", "6", false}}
            << QStringList{"1|5 m|5|", "2|ended|6|"};
        // Every amount becomes "0.00", and the checks on rows 1 and 3 stay as they were.
        QTest::newRow("zero all") << Command::ZeroAll << mixed
                                  << QStringList{"1|ended|0.00|x", "2|2 h 3 m|0.00|",
                                                 "3|99:99|0.00|x", "4|ended|0.00|"};
        QTest::newRow("delete checked at 1 and 2 of 3") << Command::DeleteChecked
                                                        << QList<Row>{{"1", "5 m", "1", true},
                                                                      {"2", "6 m", "2", true},
                                                                      {"3", "7 m", "3", false}}
                                                        << QStringList{"3|7 m|3|"};
        // Checked rows 1 and 3 go; rows 2 and 4 remain in their old order, with their texts
        // unchanged.
        QTest::newRow("delete checked keeps order")
            << Command::DeleteChecked << mixed << QStringList{"2|2 h 3 m|7.5|", "4|ended|-2|"};
        QTest::newRow("delete checked, all checked")
            << Command::DeleteChecked
            << QList<Row>{{"1", "5 m", "1", true}, {"2", "6 m", "2", true}} << QStringList{};
        QTest::newRow("delete all") << Command::DeleteAll << mixed << QStringList{};
        // The command runs on zero rows without a message and leaves the grid empty.
        QTest::newRow("delete all, empty grid")
            << Command::DeleteAll << QList<Row>{} << QStringList{};
        // Only rows whose ends text is "ended", 1 and 4, go; the check on row 3 plays no part.
        QTest::newRow("delete ended keeps 99:99")
            << Command::DeleteEnded << mixed << QStringList{"2|2 h 3 m|7.5|", "3|99:99|1e3|x"};
        // The match is on the whole text and its case: "Ended" and "ended " with its trailing
        // blank both stay.
        QTest::newRow("delete ended is exact") << Command::DeleteEnded
                                               << QList<Row>{{"1", "Ended", "1", false},
                                                             {"2", "ended ", "2", false},
                                                             {"3", "ended", "3", false}}
                                               << QStringList{"1|Ended|1|", "2|ended |2|"};
    }
    // Builds a fresh model for each case, fills it, runs one command and compares the whole grid
    // afterwards; the command must return an empty message list.
    void commands()
    {
        QFETCH(Command, command);
        QFETCH(QList<Row>, rows);
        QFETCH(QStringList, after);
        testsupport::TempWorkDir dir;
        AuctionModel model;
        // With QtTest reporting, the tester fails the test on any model signal or structure that
        // breaks QAbstractItemModel's rules, during the fill and during the command.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        fill(model, rows);
        // No agent runs for these rows: the commands change the grid alone, and tell nothing.
        const jobfiles::AgentStarter agents;
        SnipeDesk desk(model, SystemClock::instance(), agents);
        SnipeChanges changes(model, desk, SystemClock::instance());
        DeleteUndo undo;
        switch (command) {
        case Command::ZeroChecked:
            QCOMPARE(changes.ZeroChecked(), QStringList());
            break;
        case Command::ZeroAll:
            QCOMPARE(changes.ZeroAll(), QStringList());
            break;
        case Command::DeleteChecked:
            // RowsToDelete picks rows by scope from the model's current state; Delete removes them
            // and is handed the undo object.
            QCOMPARE(changes.Delete(RowsToDelete(model, DeleteScope::Checked), undo),
                     QStringList());
            break;
        case Command::DeleteAll:
            QCOMPARE(changes.Delete(RowsToDelete(model, DeleteScope::All), undo), QStringList());
            break;
        case Command::DeleteEnded:
            QCOMPARE(changes.Delete(RowsToDelete(model, DeleteScope::Ended), undo), QStringList());
            break;
        }
        QCOMPARE(summary(model), after);
    }

    // An answer that reads as a number is stored exactly as typed, without reformatting; any other
    // answer leaves the amount as it was and returns the message kEnterNumericValue.
    void changeAmount_data()
    {
        QTest::addColumn<QString>("answer");   // what the input box returns
        QTest::addColumn<QString>("amount");   // the row's amount afterwards
        QTest::addColumn<QString>("message");  // empty: none
        // "0.00" is already the amount of the row that changes, so this answer changes nothing and
        // gives no message.
        QTest::newRow("the preset again (Cancel)") << "0.00"
                                                   << "0.00"
                                                   << "";
        QTest::newRow("12 stays 12") << "12"
                                     << "12"
                                     << "";
        QTest::newRow("decimal") << "12.50"
                                 << "12.50"
                                 << "";
        QTest::newRow("negative kept") << "-3"
                                       << "-3"
                                       << "";
        QTest::newRow("exponent kept") << "1e3"
                                       << "1e3"
                                       << "";
        // The comma makes the text unreadable as a number, so it is refused like letters are.
        QTest::newRow("thousands separator") << "1,000.00"
                                             << "0.00" << kEnterNumericValue;
        QTest::newRow("empty") << ""
                               << "0.00" << kEnterNumericValue;
        QTest::newRow("letters") << "ten"
                                 << "0.00" << kEnterNumericValue;
    }
    // Changes the middle row, whose amount starts as "0.00", and checks that the rows on either
    // side keep theirs. CheckAmountText is then held to the same verdict: ok exactly when
    // ChangeAmount gave no message, and its error is that message.
    void changeAmount()
    {
        QFETCH(QString, answer);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        testsupport::TempWorkDir dir;
        AuctionModel model;
        fill(model,
             {{"1", "5 m", "7", false}, {"2", "6 m", "0.00", false}, {"3", "7 m", "9", false}});
        const jobfiles::AgentStarter agents;
        SnipeDesk desk(model, SystemClock::instance(), agents);
        SnipeChanges changes(model, desk, SystemClock::instance());
        QCOMPARE(changes.ChangeAmount(1, answer),
                 message.isEmpty() ? QStringList() : QStringList{message});
        // E.g. for "12.50" the middle row must read "2|6 m|12.50|".
        QCOMPARE(summary(model), (QStringList{"1|5 m|7|", "2|6 m|" + amount + "|", "3|7 m|9|"}));
        const Result<> checked = CheckAmountText(answer);
        QCOMPARE(checked.ok(), message.isEmpty());
        QCOMPARE(checked.error(), message);
    }

    // The model as views see it: the stored columns, the check box in front of every row,
    // rows that come unchecked, and a change signal for each change.
    void modelForViews()
    {
        AuctionModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Caption "1" is on two rows, 1 and 2, so that indexOfCaption below must return the first
        // of them.
        fill(model, {{"7", "5 m", "1", true}, {"1", "6 m", "2", false}, {"1", "7 m", "3", false}});
        QCOMPARE(model.columnCount(), kColumnCount + 1);  // the stored ones and the status
        QCOMPARE(model.headerData(kStatusColumn, Qt::Horizontal).toString(),
                 QStringLiteral("status"));
        QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("description"));
        QCOMPARE(model.headerData(9, Qt::Horizontal).toString(), QString());
        // View column 0 is the caption and column c+1 shows sub-item c, so the amount, sub-item 1
        // as fill() stores it, is at column 2.
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("7"));
        QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("1"));
        // Only column 0 carries a check state or the user-checkable flag, and the plain text
        // columns are not editable.
        QCOMPARE(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(!model.data(model.index(0, 1), Qt::CheckStateRole).isValid());
        QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable));
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // The check is set the way a view sets it, setData with CheckStateRole on column 0; this
        // is the first of the three dataChanged signals.
        QVERIFY(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(model.row(1).checked);
        model.setSubItem(2, col::Amount, "4");
        // The cell, and the row's status, which the amount may change ("tracked only").
        QCOMPARE(changed.size(), 3);
        // The amount's view column is col::Amount + 1 because column 0 holds the caption.
        QCOMPARE(changed.at(1).at(0).toModelIndex(), model.index(2, col::Amount + 1));
        QCOMPARE(changed.at(2).at(0).toModelIndex(), model.index(2, kStatusColumn));

        // The first row of a caption, exactly.
        QCOMPARE(model.indexOfCaption("1"), 1);
        // A trailing blank makes another caption, and an empty model finds nothing.
        QCOMPARE(model.indexOfCaption("1 "), -1);
        QCOMPARE(AuctionModel().indexOfCaption("1"), -1);
        // And after every change of the rows, each looked up once before it.
        const TrackedAuction upper = model.row(1);
        model.removeAuction(1);
        QCOMPARE(model.indexOfCaption("1"), 1);  // the lower one moved up
        model.removeAuction(1);
        QCOMPARE(model.indexOfCaption("1"), -1);
        // insertAuction returns the index it used; "7" moves from 0 to 1.
        QCOMPARE(model.insertAuction(0, upper), 0);
        QCOMPARE(model.indexOfCaption("7"), 1);
        // append returns the new last index, 2, even for a row with no sub-items.
        QCOMPARE(model.append({"8", {}}), 2);
        QCOMPARE(model.indexOfCaption("8"), 2);
        model.clear();
        QCOMPARE(model.indexOfCaption("7"), -1);
        // A refill after clear() must find the new captions, not those of the old rows.
        fill(model, {{"9", "5 m", "1", true}, {"1", "6 m", "2", false}, {"1", "7 m", "3", false}});
        QCOMPARE(model.indexOfCaption("1"), 1);
        QCOMPARE(model.indexOfCaption("9"), 0);

        // Loaded rows come unchecked; the stored texts come back as they went in.
        const QList<GridRow> stored = model.gridRows();
        // Row 0 was checked before; after setRows no row is, while every text comes back equal.
        model.setRows(stored);
        QCOMPARE(model.gridRows(), stored);
        for (const TrackedAuction &row : model.rows())
            QVERIFY(!row.checked);
    }

    // A row shorter than a sub-item gets empty ones up to it; a number read once is read
    // again after its text changes.
    void rowTexts()
    {
        AuctionModel model;
        model.setRows({{"1", {"5 m"}}});
        double amount = 0;
        // The row has only its ends text, so there is no amount to read and amount() returns
        // false.
        QVERIFY(!model.row(0).amount(&amount));
        model.setSubItem(0, col::HasLaunched, text::Yes);
        // Sub-items 1 to 3 are filled with empty texts so that HasLaunched lands at index 4.
        QCOMPARE(model.row(0).gridRow().subItems, (QStringList{"5 m", "", "", "", "yes"}));
        model.setSubItem(0, col::Amount, "12.5");
        QVERIFY(model.row(0).amount(&amount));
        QCOMPARE(amount, 12.5);
        // After a readable amount, a text that is not a number must make amount() fail again
        // rather than return the old 12.5.
        model.setSubItem(0, col::Amount, "x");
        QVERIFY(!model.row(0).amount(&amount));
    }
};

// Runs the tests under a QCoreApplication, without a GUI application.
QTEST_GUILESS_MAIN(TestGridCommands)
#include "tst_gridcommands.moc"
