// The item page reader over the pages the site shows while an auction runs and after its end,
// with the markup around them that real pages have; and the money texts and rules it uses.
#include "itempage.h"

#include <QtTest>

Q_DECLARE_METATYPE(ItemPageState)

namespace {

// A page as the practice site writes it: a title, a heading, then each line in a <p>.
QString page(const QStringList &lines)
{
    QString body = QStringLiteral("<html><head><title>Desk lamp - eBay (item 110000000001 end "
                                  "time Dec-12-26 15:30:00 PST)</title></head>\r\n<body>\r\n"
                                  "<h1>Desk lamp</h1>\r\n<p>Item number: 110000000001</p>\r\n");
    for (const QString &line : lines)
        body += QStringLiteral("<p>") + line + QStringLiteral("</p>\r\n");
    return body + QStringLiteral("<p>Time left: 1 h 2 m</p>\r\n</body></html>\r\n");
}

ItemPageState running(Cents price, int bids, const QString &bidder, Reserve reserve = Reserve::None)
{
    return {Stage::Running, price, bids, bidder, reserve};
}

ItemPageState ended(Stage stage, Cents price = 0, const QString &winner = QString(), int bids = 0)
{
    return {stage, price, bids, winner,
            stage == Stage::ReserveNotMet ? Reserve::NotMet : Reserve::None};
}

const ItemPageState kUnreadable;

}  // namespace

class TestItemPage : public QObject {
    Q_OBJECT
private slots:
    void pages_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<ItemPageState>("expected");

        QTest::newRow("running with bids")
            << page({"Current price: 23.50", "Bids: 7", "High bidder: a***e"})
            << running(2350, 7, "a***e");
        QTest::newRow("running, nobody bid")
            << page({"Current price: 5.00", "Bids: 0"}) << running(500, 0, QString());
        QTest::newRow("running, reserve not met")
            << page({"Current price: 18.00", "Bids: 2", "High bidder: b***b", "Reserve not met"})
            << running(1800, 2, "b***b", Reserve::NotMet);
        QTest::newRow("running, reserve met")
            << page({"Current price: 1,234.50", "Bids: 31", "High bidder: z***9", "Reserve met"})
            << running(123450, 31, "z***9", Reserve::Met);
        QTest::newRow("markup inside and around the lines")
            << QString("<div class=price><span><B>Current  price:</B>&nbsp;23.50</span></div>\n"
                       "<table><tr><td>Bids:</td><td>7</td></tr>\n"
                       "<tr><th>high BIDDER:</th><td>a&amp;***e</td></tr></table>")
            << running(2350, 7, "a&***e");
        QTest::newRow("a line broken across the source, lone breaks")
            << QString("<p>Current\rprice:\n 9.95</p><br>Bids: 1<br/>High bidder: q***q")
            << running(995, 1, "q***q");
        QTest::newRow("scripts, styles and comments are not text")
            << QString("<script>document.write('<p>Current price: 1.00</p>')</script>"
                       "<style>p:before{content:'Bids: 99'}</style>"
                       "<!-- <p>Current price: 2.00</p> -->"
                       "<p>Current price: 3.00</p><p>Bids: 1</p>")
            << running(300, 1, QString());
        QTest::newRow("the first price counts")
            << page({"Current price: 23.50", "Bids: 7", "Current price: 99.00"})
            << running(2350, 7, QString());

        QTest::newRow("ended, sold")
            << page({"Bidding has ended.", "Winning bidder: a***e", "Final price: 23.50"})
            << ended(Stage::Sold, 2350, "a***e");
        QTest::newRow("ended, sold, the running lines still there")
            << page({"Current price: 23.50", "Bids: 7", "High bidder: a***e", "Bidding has ended.",
                     "Winning bidder: a***e", "Final price: 23.50"})
            << ended(Stage::Sold, 2350, "a***e", 7);
        QTest::newRow("ended, reserve not met")
            << page({"Bidding has ended.", "Not sold: reserve not met. Highest bid: 18.00"})
            << ended(Stage::ReserveNotMet, 1800);
        QTest::newRow("ended, no bids")
            << page({"Bidding has ended.", "Not sold: no bids."}) << ended(Stage::NoBids);

        QTest::newRow("empty") << QString() << kUnreadable;
        QTest::newRow("not an item page")
            << QString("<html><h1>Item not found</h1></html>") << kUnreadable;
        QTest::newRow("no price") << page({"Bids: 7", "High bidder: a***e"}) << kUnreadable;
        QTest::newRow("price not money") << page({"Current price: soon", "Bids: 7"}) << kUnreadable;
        QTest::newRow("price with a decimal comma")
            << page({"Current price: 23,50", "Bids: 7"}) << kUnreadable;
        QTest::newRow("negative bid count")
            << page({"Current price: 23.50", "Bids: -1"}) << kUnreadable;
        QTest::newRow("ended without a result")
            << page({"Current price: 23.50", "Bids: 7", "Bidding has ended."}) << kUnreadable;
        QTest::newRow("ended, winner without a price")
            << page({"Bidding has ended.", "Winning bidder: a***e"}) << kUnreadable;
        QTest::newRow("ended, price without a winner")
            << page({"Bidding has ended.", "Final price: 23.50"}) << kUnreadable;
        QTest::newRow("ended, final price not money")
            << page({"Bidding has ended.", "Winning bidder: a***e", "Final price: 23.5.0"})
            << kUnreadable;
        QTest::newRow("ended, reserve not met without the highest bid")
            << page({"Bidding has ended.", "Not sold: reserve not met."}) << kUnreadable;
        QTest::newRow("ended, two results") << page({"Bidding has ended.", "Not sold: no bids.",
                                                     "Winning bidder: a***e", "Final price: 23.50"})
                                            << kUnreadable;
        QTest::newRow("a tag that never closes")
            << QString("<p>Current price: 23.50</p><p>Bids: 7</p><a href=\"x")
            << running(2350, 7, QString());
    }
    void pages()
    {
        QFETCH(QString, html);
        QFETCH(ItemPageState, expected);
        const ItemPageState read = ReadItemPage(html);
        QCOMPARE(StageWord(read.stage), StageWord(expected.stage));
        QCOMPARE(read.price, expected.price);
        QCOMPARE(read.bids, expected.bids);
        QCOMPARE(read.highBidder, expected.highBidder);
        QCOMPARE(int(read.reserve), int(expected.reserve));
    }

    void money_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("whole") << "25" << true << Cents(2500);
        QTest::newRow("one decimal") << "25.5" << true << Cents(2550);
        QTest::newRow("two decimals") << "25.00" << true << Cents(2500);
        QTest::newRow("thousands") << "1,234.50" << true << Cents(123450);
        QTest::newRow("millions") << "1,234,567" << true << Cents(123456700);
        QTest::newRow("blanks around") << "  7.05 " << true << Cents(705);
        QTest::newRow("no whole digits") << ".5" << true << Cents(50);
        QTest::newRow("zero") << "0" << true << Cents(0);
        QTest::newRow("thirteen digits") << "9999999999999.99" << true << Cents(999999999999999);
        QTest::newRow("fourteen digits") << "99999999999999" << false << Cents(0);
        QTest::newRow("empty") << "" << false << Cents(0);
        QTest::newRow("point alone") << "." << false << Cents(0);
        QTest::newRow("trailing point") << "25." << false << Cents(0);
        QTest::newRow("three decimals") << "25.005" << false << Cents(0);
        QTest::newRow("decimal comma") << "25,50" << false << Cents(0);
        QTest::newRow("short group") << "1,23" << false << Cents(0);
        QTest::newRow("long first group") << "1234,567" << false << Cents(0);
        QTest::newRow("comma in the decimals") << "1.2,3" << false << Cents(0);
        QTest::newRow("negative") << "-5" << false << Cents(0);
        QTest::newRow("currency sign") << "$5" << false << Cents(0);
        QTest::newRow("blank inside") << "2 5" << false << Cents(0);
        QTest::newRow("exponent") << "1e3" << false << Cents(0);
        QTest::newRow("not ASCII digits") << QString("\u0662\u0665") << false << Cents(0);
    }
    void money()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(qint64, cents);
        Cents read = -1;
        QCOMPARE(ParseMoney(typed, &read), accepted);
        if (accepted) {
            QCOMPARE(read, cents);
            // What is written reads back the same.
            Cents again = -1;
            QVERIFY(ParseMoney(MoneyText(read), &again));
            QCOMPARE(again, read);
        } else {
            QCOMPARE(read, Cents(-1));
        }
    }

    void moneyText()
    {
        const QList<QPair<Cents, QString>> cases = {
            {0, "0.00"},     {5, "0.05"},
            {2350, "23.50"}, {123450, "1234.50"},
            {-105, "-1.05"}, {std::numeric_limits<Cents>::min(), "-92233720368547758.08"}};
        for (const auto &c : cases)
            QCOMPARE(MoneyText(c.first), c.second);
    }

    void increments()
    {
        // The step at the last price of each band and at the first of the next.
        const QList<QPair<Cents, Cents>> cases = {
            {0, 5},       {99, 5},      {100, 25},     {499, 25},       {500, 50},
            {2499, 50},   {2500, 100},  {9999, 100},   {10000, 250},    {24999, 250},
            {25000, 500}, {49999, 500}, {50000, 1000}, {10000000, 1000}};
        for (const auto &c : cases)
            QVERIFY2(BidIncrement(c.first) == c.second, qPrintable(MoneyText(c.first)));
    }

    void maskedBidders()
    {
        const QList<QPair<QString, QString>> cases = {
            {"alice", "a***e"},
            {"x", "x***x"},
            {"bo", "b***o"},
            {"", ""},
            {QString("\U0001F600smile\U0001F601"), QString("\U0001F600***\U0001F601")}};
        for (const auto &c : cases)
            QCOMPARE(MaskedBidder(c.first), c.second);
        QVERIFY(IsMaskOf("a***e", "alice"));
        QVERIFY(IsMaskOf("A***E", "alice"));
        QVERIFY(!IsMaskOf("a***e", "alicia"));
        QVERIFY(!IsMaskOf("", ""));
    }

    void stageWords()
    {
        for (Stage s : {Stage::Unreadable, Stage::Running, Stage::Sold, Stage::ReserveNotMet,
                        Stage::NoBids}) {
            Stage back = Stage::Unreadable;
            QVERIFY(StageFromWord(StageWord(s), &back));
            QCOMPARE(int(back), int(s));
        }
        Stage back = Stage::Running;
        QVERIFY(!StageFromWord("Sold", &back));
    }
};

QTEST_GUILESS_MAIN(TestItemPage)
#include "tst_itempage.moc"
