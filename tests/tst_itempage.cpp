// The item page reader over the pages the site has shown while an auction runs and after its
// end, in the layouts it has used (label and value in one element, in two cells, two spans or
// two lines), each money, count, end, reserve and bidder form; the pages it must not believe;
// and the money texts and rules it uses.
#include "itempage.h"
#include "practicesite.h"

#include <QtTest>

// Drives ReadItemPage with hand-built HTML and with pages the practice site serves, and checks the
// money, increment, mask, item number and stage-word helpers the reader relies on. Three builders
// (page, cells and spans) wrap label and value pairs in the site's markup. The helpers running,
// ended and refused build the expected ItemPageState, which is registered here so it can travel in
// QTest data columns. pages() compares every field of the state that was read; for refused pages
// it accepts any problem text that contains the expected fragment and requires every other field
// to stay at its default. practiceSiteLayouts() starts a PracticeSite for each row, adds one
// auction with the given terms and rivals, fetches its item page through handle() and requires the
// state that was read to equal the expected one exactly.
Q_DECLARE_METATYPE(ItemPageState)

namespace {

// A page with each line in a <p>, as the practice site's plain layout writes it.
QString page(const QStringList &lines)
{
    // The fixed title, heading and item number lines carry no price label. The "no price" row,
    // built here from only a count and a bidder, expects refusal, so the item number is not read
    // as a price. The running rows built here expect Running, so the end time in the title does
    // not end the auction.
    QString body = QStringLiteral("<html><head><title>Desk lamp - eBay (item 110000000001 end "
                                  "time Dec-12-26 15:30:00 PST)</title></head>\r\n<body>\r\n"
                                  "<h1>Desk lamp</h1>\r\n<p>Item number: 110000000001</p>\r\n");
    // Each line becomes its own <p>, so a row that needs a label and its value in one element
    // passes them as one string.
    for (const QString &line : lines)
        body += QStringLiteral("<p>") + line + QStringLiteral("</p>\r\n");
    // The time-left line follows every given line. The sold rows built here still read as Sold, so
    // this running-looking text after an end text does not outweigh it.
    return body + QStringLiteral("<p>Time left: 1 h 2 m</p>\r\n</body></html>\r\n");
}

// Labels and values in two cells of a table row each; a pair with an empty label is one cell.
QString cells(const QList<QPair<QString, QString>> &rows, const QString &before = QString())
{
    QString body = QStringLiteral("<html><body>") + before
                   + QStringLiteral("<table class=\"vi-bid\" cellpadding=\"2\">\n");
    for (const auto &row : rows) {
        // An empty label makes one cell spanning both columns, which is how rows give a bare count
        // or reserve text. QString::arg with two arguments fills %1 and %2 in one pass, so a %
        // sign inside a label is not substituted again.
        body += row.first.isEmpty()
                    ? QStringLiteral("<tr><td colspan=\"2\">%1</td></tr>\n").arg(row.second)
                    : QStringLiteral("<tr><td class=\"lbl\">%1</td>\n  <td class=\"val\">%2</td>"
                                     "</tr>\n")
                          .arg(row.first, row.second);
    }
    return body + QStringLiteral("</table><p>Time left: 1h 02m</p></body></html>");
}

// A label span and its value span in one block each.
QString spans(const QList<QPair<QString, QString>> &rows, const QString &before = QString())
{
    // before goes ahead of every row; rows use it for end texts, reserve texts or scripts.
    QString body = QStringLiteral("<html><body>") + before;
    for (const auto &row : rows) {
        // Unlike cells(), an empty label still writes an empty label span and an empty value
        // writes an empty value span, as in the row that passes an end text as a label with no
        // value.
        body += QStringLiteral("<div class=\"x-row\"><span class=\"ux-textspans\">%1</span>"
                               "<span class=\"ux-textspans ux-textspans--BOLD\">%2</span></div>\n")
                    .arg(row.first, row.second);
    }
    return body + QStringLiteral("</body></html>");
}

// The expected state of a running auction. An empty currency means the page shows a bare amount,
// and bidder stays empty when the page names no masked bidder.
ItemPageState running(Cents price, int bids, const QString &bidder = QString(),
                      const QString &currency = QString(), Reserve reserve = Reserve::None)
{
    // The braces list stage, price, bids, bidder, reserve, currency and an empty problem, in the
    // order ItemPageState takes them.
    return {Stage::Running, price, bids, bidder, reserve, currency, QString()};
}

// The rows pass Sold, ReserveNotMet or NoBids as stage. The winner goes into the same highBidder
// field that running() fills.
ItemPageState ended(Stage stage, Cents price, int bids, const QString &winner = QString(),
                    const QString &currency = QString(), Reserve reserve = Reserve::None)
{
    return {stage, price, bids, winner, reserve, currency, QString()};
}

// Unreadable, with a word of the problem the page is refused for.
ItemPageState refused(const QString &problem)
{
    // Every field but problem keeps its default. pages() treats a row as refused when its stage is
    // Unreadable, so this relies on a default state carrying that stage.
    ItemPageState state;
    state.problem = problem;
    return state;
}

// The bids value for a page that shows no count. Rows use it both when no count appears and when
// the only counts given are ones the reader ignores, such as seven-digit ones.
const int kNone = kBidsNotShown;

}  // namespace

// Each private slot is a test function run by QTest. A slot with a _data twin runs once for each
// row the twin adds, fetching the columns by name.
class TestItemPage : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs raw HTML with the state it must read to. The rows run from running pages in
    // each layout, through ended pages, to pages that must be refused.
    void pages_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<ItemPageState>("expected");

        // Running, the practice site's plain forms.
        QTest::newRow("plain, running with bids")
            << page({"Current price: 23.50", "Bids: 7", "High bidder: a***e"})
            << running(2350, 7, "a***e");
        QTest::newRow("plain, nobody bid")
            << page({"Current price: 5.00", "Bids: 0"}) << running(500, 0);
        QTest::newRow("plain, reserve not met")
            << page({"Current price: 18.00", "Bids: 2", "High bidder: b***b", "Reserve not met"})
            << running(1800, 2, "b***b", "", Reserve::NotMet);
        QTest::newRow("plain, reserve met, thousands")
            << page({"Current price: 1,234.50", "Bids: 31", "High bidder: z***9", "Reserve met"})
            << running(123450, 31, "z***9", "", Reserve::Met);
        // A price alone is enough for a running state; the count falls back to kNone instead of
        // refusing the page.
        QTest::newRow("no count anywhere")
            << page({"Current price: 23.50"}) << running(2350, kNone);

        // Label and value in two cells, the way the site's tables lay them out.
        QTest::newRow("cells: current bid, bid history, high bidder with feedback")
            << cells({{"Current bid:", "<b>US $23.50</b>"},
                      {"Bid history:", "<a href=\"#bids\">7 bids</a>"},
                      {"High bidder:", "<a href=\"#u\">a***e</a> ( <a href=\"#fb\">123</a> )"},
                      {"", "(reserve not yet met)"}})
            << running(2350, 7, "a***e", "US $", Reserve::NotMet);
        // Labels match with or without their colon when the value sits in the next cell, and on a
        // running page a starting bid is taken as its price.
        QTest::newRow("cells: starting bid, no colons")
            << cells({{"Starting bid", "GBP 12.00"}, {"Bid history", "0 bids"}})
            << running(1200, 0, "", "GBP");
        // With EUR the dot groups thousands and the comma marks cents, so 1.234,50 gives 123450
        // cents. Brackets around the count are tolerated.
        QTest::newRow("cells: EUR with a decimal comma and thousands dots")
            << cells({{"Current bid:", "EUR 1.234,50"}, {"Bids:", "[12 bids]"}})
            << running(123450, 12, "", "EUR");
        QTest::newRow("cells: EUR written after the amount")
            << cells({{"Price:", "12,00 EUR"}, {"", "1 bid"}}) << running(1200, 1, "", "EUR");
        // Label and value in two spans.
        QTest::newRow("spans: dollars, [7 bids], reserve met")
            << spans({{"Current bid", "$23.50"}, {"", "[7 bids]"}, {"High bidder", "a***e"}},
                     "<div>Reserve met</div>")
            << running(2350, 7, "a***e", "$", Reserve::Met);
        QTest::newRow("spans: pounds and thousands")
            << spans({{"Price:", "\u00A31,234.50"}, {"Bid history:", "1,234 bids"}})
            << running(123450, 1234, "", "\u00A3");
        // The only count is bidCount in the script, 4; the watchers figure beside it is not taken
        // as a count.
        QTest::newRow("spans: Canadian and a count in a script variable")
            << spans({{"Current bid", "C $45.00"}},
                     "<script type=\"text/javascript\">var itemData = {\"itemId\":\"1\", "
                     "\"bidCount\": 4, \"watchers\": 9};</script>")
            << running(4500, 4, "", "C $");
        // A count found both on the page and in a script is accepted when both say 3. The refused
        // row with 8 and 7 shows that a disagreement refuses the page.
        QTest::newRow("script count as a plain variable, page count agreeing")
            << page({"Current price: 3.00", "3 bids"}) + "<script>\nbidCount = '3';\n</script>"
            << running(300, 3);
        // Label and value on two lines.
        QTest::newRow("lines: Australian, count after the price")
            << QString("<div>Current price:<br>AU $ 7.25 [2 bids]<br>High bidder:<br>"
                       "q***q (1,204 \u2605)</div>")
            << running(725, 2, "q***q", "AU $");
        QTest::newRow("lines: reserve after the price, in the same element")
            << QString("<p>Current bid:</p><p>US $23.50 (reserve not yet met)</p><p>7 bids</p>")
            << running(2350, 7, "", "US $", Reserve::NotMet);
        // Two equal prices count as one price. The sentence's full stop after 23.50 does not spoil
        // the amount, unlike letters joined to it, which a refused row shows.
        QTest::newRow("the same price twice, a sentence's full stop after one")
            << page({"Current bid: US $23.50.", "Bid history: 7 bids", "Current bid: US $23.50"})
            << running(2350, 7, "", "US $");
        // The "Approximately EUR" line under the price is not counted as a second price. If it
        // were, the page would be refused, as the two-currency rows are.
        QTest::newRow("headers and cells, a converted price beside it, feedback with a star")
            << QString("<table><tr><th class=\"lblp\">Current bid:</th><td><span id=\"v4-27\">"
                       "US $1,023.50</span></td></tr>\n<tr><th>&nbsp;</th><td><span>Approximately "
                       "EUR 712,32</span></td></tr>\n<tr><th>Bid history:</th><td><a href=\"#\">"
                       "7 bids</a></td></tr>\n<tr><th>High bidder:</th><td><a href=\"#\">q***a"
                       "</a> ( <a href=\"#\">1,204</a>&#x2605;)</td></tr></table>"
                       "<script>var pageData = {\"itemId\":\"1\",\"bidCount\":\"7\"};</script>")
            << running(102350, 7, "q***a", "US $");
        // Tags inside a line, a doubled blank, &nbsp; and upper case in labels all read as plain
        // text, and &amp; in the bidder decodes to &.
        QTest::newRow("markup inside and around the lines")
            << QString("<div class=price><span><B>Current  price:</B>&nbsp;23.50</span></div>\n"
                       "<table><tr><td>Bids:</td><td>7</td></tr>\n"
                       "<tr><th>high BIDDER:</th><td>a&amp;***e</td></tr></table>")
            << running(2350, 7, "a&***e");
        // &pound; decodes to the pound sign, which becomes the currency. The lone < is text, not
        // the start of a tag.
        QTest::newRow("entities for the currency and a lone <")
            << QString("<p>Current bid: &pound;12.00 &lt; your bid < 13</p><p>[ 3 bids ]</p>")
            << running(1200, 3, "", "\u00A3");
        // The carriage return and newline inside the label read as blanks, and <br> and <br/> end
        // lines even outside a <p>.
        QTest::newRow("a line broken across the source, lone breaks")
            << QString("<p>Current\rprice:\n 9.95</p><br>Bids: 1<br/>High bidder: q***q")
            << running(995, 1, "q***q");
        // If the script, style or comment were read, their 1.00, 99 and 2.00 would clash with the
        // real 3.00 and 1 and refuse the page. The expected running state therefore shows that
        // they are skipped.
        QTest::newRow("scripts, styles and comments are not text")
            << QString("<script>document.write('<p>Current price: 1.00</p>')</script>"
                       "<style>p:before{content:'Bids: 99'}</style>"
                       "<!-- <p>Current price: 2.00</p> -->"
                       "<p>Current price: 3.00</p><p>Bids: 1</p>")
            << running(300, 1);
        // The tag left open at the end swallows only what follows it; the earlier price and count
        // still read.
        QTest::newRow("a tag that never closes")
            << QString("<p>Current price: 23.50</p><p>Bids: 7</p><a href=\"x") << running(2350, 7);
        // Found by fuzzing: a count a script gives must read back as the page would write it.
        QTest::newRow("a count of seven digits is no count, in a script or on the page")
            << page({"Current price: 23.50", "1,000,000 bids"})
                   + "<script>var bidCount = 1111111;</script>"
            << running(2350, kNone);
        QTest::newRow("a count of six digits")
            << page({"Current price: 23.50", "999,999 bids"}) + "<script>bidCount=999999</script>"
            << running(2350, 999999);
        // While the auction runs, an unmasked name is dropped and the page stays readable; after
        // the end the same case refuses the page.
        QTest::newRow("a bidder that is not masked is no bidder")
            << page({"Current price: 23.50", "Bids: 7", "High bidder: alice"}) << running(2350, 7);
        // Lines that begin with label words but are not label lines give nothing: no count, and no
        // second price to clash with 23.50.
        QTest::newRow("words that merely begin like labels")
            << page({"Current price: 23.50", "Prices include VAT", "Buyer protection",
                     "Bids placed late win", "12 bids retracted"})
            << running(2350, kNone);

        // Ended, each end text, with and without the winner.
        QTest::newRow("plain, sold") << page(
            {"Bidding has ended.", "Bids: 7", "Winning bidder: a***e", "Final price: 23.50"})
                                     << ended(Stage::Sold, 2350, 7, "a***e");
        // The end text outranks the running lines before it, and the high bidder agrees with the
        // winner, so the state is Sold.
        QTest::newRow("plain, sold, the running lines still there")
            << page({"Current price: 23.50", "Bids: 7", "High bidder: a***e", "Bidding has ended.",
                     "Winning bidder: a***e", "Final price: 23.50"})
            << ended(Stage::Sold, 2350, 7, "a***e");
        QTest::newRow("cells, sold: winning bid and winning bidder with feedback")
            << cells({{"Winning bid:", "US $31.00"},
                      {"Bid history:", "9 bids"},
                      {"Winning bidder:", "r***2 ( 45 )"}},
                     "<div class=\"msg\"><b>Bidding has ended on this item.</b> "
                     "<a href=\"#\">Sell one like this</a></div>")
            << ended(Stage::Sold, 3100, 9, "r***2", "US $");
        QTest::newRow("spans, sold for, winner, count in the script")
            << spans({{"This listing has ended.", ""},
                      {"Sold for", "\u00A331.00"},
                      {"Winner:", "r***2 (45)"}},
                     "<script>window.model={\"numBids\":9}</script>")
            << ended(Stage::Sold, 3100, 9, "r***2", "\u00A3");
        // A sold page may show no count; here the winner comes from a Buyer line.
        QTest::newRow("this item has ended, buyer, no count")
            << page({"This item has ended.", "Winning bid: US $31.00", "Buyer: r***2"})
            << ended(Stage::Sold, 3100, kNone, "r***2", "US $");
        // Capitals in a masked name are kept as written, and a negative feedback score in
        // parentheses does not spoil the name.
        QTest::newRow("item has ended, the high bidder won, reserve met")
            << QString("<h2>Item has ended</h2><p>Price: $31.00</p><p>High bidder: R***2 "
                       "(-1)</p><p>Reserve met.</p>")
            << ended(Stage::Sold, 3100, kNone, "R***2", "$", Reserve::Met);
        QTest::newRow("spans, in euros, relisted, buyer with feedback")
            << QString("<div><span><b>Bidding has ended on this item.</b> The seller has relisted "
                       "this item.</span></div><div><span>Winning bid:</span> <span>EUR "
                       "1.234,50</span> <span>[12 bids]</span></div><div><span>Buyer:</span>"
                       "<span>m***n ( 42 )</span></div>")
            << ended(Stage::Sold, 123450, 12, "m***n", "EUR");
        // A count of zero on an ended page makes it NoBids even though a price, the start price,
        // is shown.
        QTest::newRow("lines, euros after the amount, nobody bid")
            << QString("<h2>Item has ended</h2><p>Price<br>12,00 EUR<br>[0 bids]</p>")
            << ended(Stage::NoBids, 1200, 0, "", "EUR");
        QTest::newRow("ended, reserve not met: the highest bid")
            << cells({{"Current bid:", "US $18.00"}, {"", "[2 bids]"}, {"", "Reserve not met"}},
                     "<p>Bidding has ended on this item.</p>")
            << ended(Stage::ReserveNotMet, 1800, 2, "", "US $", Reserve::NotMet);
        // In the practice site's wording the price comes from "Highest bid", giving ReserveNotMet
        // with the reserve flag set.
        QTest::newRow("ended, reserve not met, the practice site's words")
            << page({"Bidding has ended.", "Bids: 2", "Not sold: reserve not met.",
                     "Highest bid: 18.00"})
            << ended(Stage::ReserveNotMet, 1800, 2, "", "", Reserve::NotMet);
        // Unlike a sold page, an ended page whose reserve was not met is accepted with no price at
        // all, leaving price 0 and kNone.
        QTest::newRow("ended, reserve not met, no price given")
            << page({"This listing has ended.", "Reserve not met"})
            << ended(Stage::ReserveNotMet, 0, kNone, "", "", Reserve::NotMet);
        QTest::newRow("ended, no bids: the start price")
            << spans({{"Starting bid", "US $5.00"}, {"", "[0 bids]"}},
                     "<div>This listing has ended.</div>")
            << ended(Stage::NoBids, 500, 0, "", "US $");
        QTest::newRow("ended, no bids, the practice site's words")
            << page({"Bidding has ended.", "Not sold: no bids."}) << ended(Stage::NoBids, 0, 0);
        // No bids outranks the reserve: with zero bids and the reserve not met, the stage is
        // NoBids while reserve still reads NotMet.
        QTest::newRow("ended, no bids below a reserve")
            << page({"Bidding has ended.", "Bids: 0", "Reserve not met", "Starting bid: 5.00"})
            << ended(Stage::NoBids, 500, 0, "", "", Reserve::NotMet);

        // Pages it must not believe.
        QTest::newRow("empty") << QString() << refused("no price");
        QTest::newRow("not an item page")
            << QString("<html><h1>Item not found</h1></html>") << refused("no price");
        QTest::newRow("no price") << page({"Bids: 7", "High bidder: a***e"}) << refused("no price");
        // For a label standing alone, the value is taken from the next element only. When that
        // element is not money the page is refused, and the problem quotes the element.
        QTest::newRow("a price in another element far away")
            << QString("<p>Current bid:</p><p>Shipping: free</p><p>US $23.50</p>")
            << refused("the price after \"Current bid:\" does not read: \"Shipping: free\"");
        // A label without a colon whose value does not read is passed over instead of refused. No
        // other label remains, so the result is "no price", and the unlabelled US $23.50 is not
        // taken.
        QTest::newRow("a label without its colon, the price far away")
            << spans({{"Current bid", "see below"}}, "<p>US $23.50</p>") << refused("no price");
        // The message gives both prices in page order, written the way MoneyShown writes them.
        QTest::newRow("two different prices")
            << page({"Current price: 23.50", "Bids: 7", "Current price: 99.00"})
            << refused("two different prices, 23.50 and 99.00");
        // A starting bid that differs from the current bid counts as a second price; prices pass
        // together only when they are equal.
        QTest::newRow("a starting bid beside a higher current bid")
            << cells({{"Starting bid:", "US $10.00"}, {"Current bid:", "US $23.50"}})
            << refused("two different prices, US $10.00 and US $23.50");
        QTest::newRow("prices in two currencies")
            << page({"Current bid: GBP 12.00", "Price: US $15.20"})
            << refused("prices in two currencies, GBP 12.00 and US $15.20, which are not compared");
        // Currencies are compared by their written form, so $ and C $ differ even at the same
        // figure.
        QTest::newRow("the same figure in two currencies")
            << page({"Current bid: $12.00", "Price: C $12.00"})
            << refused("prices in two currencies");
        // Only currencies the reader knows pass. A code, a sign or a trailing code outside them,
        // the euro sign included, refuses the page.
        QTest::newRow("a currency code it does not know")
            << page({"Current bid: JPY 1,200"}) << refused("not known here");
        QTest::newRow("a currency sign it does not know")
            << page({"Current bid: \u00A51,200"}) << refused("not known here");
        QTest::newRow("a currency code after the amount it does not know")
            << page({"Current bid: 12.00 CHF"}) << refused("not known here");
        QTest::newRow("euro sign") << page({"Current bid: 12,00 \u20AC"}) << refused("not known");
        QTest::newRow("price not money")
            << page({"Current price: soon", "Bids: 7"}) << refused("does not read: \"soon\"");
        // The decimal comma belongs to EUR only, and EUR requires it; either way round, the amount
        // does not read.
        QTest::newRow("a decimal comma without EUR")
            << page({"Current price: 23,50", "Bids: 7"}) << refused("does not read");
        QTest::newRow("EUR with a decimal point")
            << page({"Current bid: EUR 12.00"}) << refused("does not read");
        // The page reader demands two decimals, although ParseMoney takes 25.5 in the money test.
        QTest::newRow("one decimal") << page({"Current bid: US $23.5"}) << refused("does not read");
        QTest::newRow("letters joined to the amount")
            << page({"Current bid: US $23.50x"}) << refused("does not read");
        // A negative count refuses the page, unlike an overlong count, which is only ignored.
        QTest::newRow("negative bid count")
            << page({"Current price: 23.50", "Bids: -1"}) << refused("bid count after \"Bids:\"");
        // The message names the script's count first.
        QTest::newRow("two different bid counts, one in a script")
            << page({"Current price: 23.50", "7 bids"}) + "<script>var bidCount=8;</script>"
            << refused("two different bid counts, 8 and 7");
        QTest::newRow("two different bidders")
            << page({"Current price: 23.50", "High bidder: a***e", "Winner: b***b"})
            << refused("two different bidders");
        QTest::newRow("reserve met and not met")
            << page({"Current price: 23.50", "Reserve met", "(reserve not yet met)"})
            << refused("reserve");
        // An end text with neither a winner line nor a not-sold text refuses the page, even with a
        // price and a count.
        QTest::newRow("ended without a result")
            << page({"Current price: 23.50", "Bids: 7", "Bidding has ended."})
            << refused("ended, but not who won");
        QTest::newRow("ended, winner without a price")
            << page({"Bidding has ended.", "Winning bidder: a***e"})
            << refused("ended, but not at what price");
        QTest::newRow("ended, price without a winner")
            << page({"This listing has ended.", "Winning bid: US $31.00", "7 bids"})
            << refused("ended, but not who won");
        QTest::newRow("ended, a winner that is not masked")
            << page({"This listing has ended.", "Winning bid: US $31.00", "Winner: alice"})
            << refused("ended, but not who won");
        // One winner line that does not read refuses an ended page, even beside a masked high
        // bidder that does.
        QTest::newRow("ended, a masked winner beside one that does not read")
            << page({"Bidding has ended.", "High bidder: a***e", "Winning bidder: alice",
                     "Final price: 23.50"})
            << refused("ended, but not who won");
        // A no-bids text together with a named winner is a conflict, and the message names the
        // winner.
        QTest::newRow("ended, two results") << page({"Bidding has ended.", "Not sold: no bids.",
                                                     "Winning bidder: a***e", "Final price: 23.50"})
                                            << refused("nobody bid, yet names a***e");
    }
    void pages()
    {
        QFETCH(QString, html);
        QFETCH(ItemPageState, expected);
        const ItemPageState read = ReadItemPage(html);
        // Fields are compared one at a time so that a failure names the field. Stage goes through
        // StageWord and reserve through int so the failure prints readable values.
        QCOMPARE(StageWord(read.stage), StageWord(expected.stage));
        QCOMPARE(read.price, expected.price);
        QCOMPARE(read.bids, expected.bids);
        QCOMPARE(read.highBidder, expected.highBidder);
        QCOMPARE(int(read.reserve), int(expected.reserve));
        QCOMPARE(read.currency, expected.currency);
        if (expected.stage == Stage::Unreadable) {
            // Nothing of an unreadable page is kept but why it was refused.
            QVERIFY2(read.problem.contains(expected.problem), qPrintable(read.problem));
            // Clearing problem and comparing with a default state shows that no price, count,
            // bidder or currency was kept from the refused page.
            ItemPageState bare = read;
            bare.problem.clear();
            QVERIFY(bare == ItemPageState());
        } else {
            // A page that was read must carry no problem text.
            QCOMPARE(read.problem, QString());
        }
    }

    // The practice site's item page in each layout and several currencies, running and ended:
    // read as the auction stands.
    void practiceSiteLayouts_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("currency");  // the site's name for it; empty: the layout's
        QTest::addColumn<double>("endsIn");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("reserve");
        QTest::addColumn<QStringList>("rivals");  // maximum@seconds before the end
        QTest::addColumn<ItemPageState>("expected");
        // One auction scenario, repeated in every layout.
        struct Case {
            const char *name;
            double endsIn;
            const char *start;
            const char *reserve;
            QStringList rivals;
            ItemPageState expected;  // its currency is the layout's
        };
        // The expected prices match the lower maximum plus one BidIncrement step: 1,300.00 plus
        // 10.00 gives 131000 cents; 20.00 plus 0.50 gives 2050 for the sale; 17.50 plus 0.50 gives
        // 1800, under the 50.00 reserve. A lone rival leaves the price at the 1.00 start. In the
        // running cases the rivals at 900 and 800 seconds before the end are counted with 600
        // seconds still left.
        const QList<Case> cases = {
            {"running, nobody bid", 600, "5.00", "", {}, running(500, 0)},
            {"running, reserve not met",
             600,
             "1.00",
             "50.00",
             {"18.00@900"},
             running(100, 1, "r***1", "", Reserve::NotMet)},
            {"running, reserve met, thousands",
             600,
             "1.00",
             "1000.00",
             {"1500.00@900", "1300.00@800"},
             running(131000, 2, "r***1", "", Reserve::Met)},
            {"ended, sold",
             -1,
             "1.00",
             "",
             {"20.00@30", "23.00@20"},
             ended(Stage::Sold, 2050, 2, "r***2")},
            {"ended, reserve not met",
             -1,
             "1.00",
             "50.00",
             {"17.50@40", "20.00@30"},
             ended(Stage::ReserveNotMet, 1800, 2, "", "", Reserve::NotMet)},
            {"ended, nobody bid", -1, "5.00", "", {}, ended(Stage::NoBids, 500, 0)},
        };
        // Ten layout and currency pairs, each crossed with the six cases, give sixty rows.
        const QList<QPair<QString, QString>> layouts = {
            {"plain", ""},        {"plain", "eur"}, {"table", ""},  {"table", "gbp"},
            {"table", "pound"},   {"table", "cad"}, {"modern", ""}, {"modern", "eur-after"},
            {"modern", "dollar"}, {"modern", "aud"}};
        // Maps the currency name a row writes to the text ReadItemPage should report. The empty
        // key gives the bare amount of the plain layout.
        const QHash<QString, QString> shown = {{"", ""},
                                               {"usd", "US $"},
                                               {"eur", "EUR"},
                                               {"gbp", "GBP"},
                                               {"pound", "\u00A3"},
                                               {"cad", "C $"},
                                               {"eur-after", "EUR"},
                                               {"dollar", "$"},
                                               {"aud", "AU $"}};
        for (const auto &[layout, currency] : layouts) {
            // Table and modern layouts with no currency are expected to read as usd, while plain
            // stays bare. The currency column still passes the empty name to the site; only the
            // expectation and the row name use written.
            const QString written =
                currency.isEmpty() && layout != "plain" ? QStringLiteral("usd") : currency;
            for (const Case &c : cases) {
                ItemPageState expected = c.expected;
                expected.currency = shown.value(written);
                // An empty currency name appears as "bare" in the row name.
                QTest::addRow("%s, %s: %s", qPrintable(layout),
                              qPrintable(written.isEmpty() ? "bare" : written), c.name)
                    << layout << currency << c.endsIn << c.start << c.reserve << c.rivals
                    << expected;
            }
        }
    }
    void practiceSiteLayouts()
    {
        QFETCH(QString, layout);
        QFETCH(QString, currency);
        QFETCH(double, endsIn);
        QFETCH(QString, start);
        QFETCH(QString, reserve);
        QFETCH(QStringList, rivals);
        QFETCH(ItemPageState, expected);
        // Each row starts from its own site in UTC, with echo to stderr turned off.
        practicesite::PracticeSite site(QTimeZone::utc());
        site.setEchoToStderr(false);
        practicesite::AuctionTerms terms;
        // practicesite::parseMoney is the site's own parser, separate from ParseMoney. A start
        // that fails to parse fails the row here rather than later.
        QVERIFY(practicesite::parseMoney(start, &terms.start));
        if (!reserve.isEmpty())
            QVERIFY(practicesite::parseMoney(reserve, &terms.reserve));
        for (const QString &rival : rivals) {
            practicesite::Rival r;
            QVERIFY(practicesite::parseMoney(rival.section('@', 0, 0), &r.maximum));
            r.secondsBeforeEnd = rival.section('@', 1).toDouble();
            terms.rivals.append(r);
        }
        practicesite::ItemLayout itemLayout = practicesite::ItemLayout::Plain;
        QVERIFY(practicesite::itemLayoutFromName(layout, &itemLayout));
        // addAuction returns the item number used in the address. The rows named "ended" pass -1
        // for endsIn.
        const qint64 item = site.addAuction("Desk lamp", endsIn, terms, itemLayout, currency);
        practicesite::Request request;
        request.method = "GET";
        // The request goes to the site's ViewItem address with the number in the item parameter,
        // the same form that ItemNumberIn accepts.
        request.url =
            QUrl(QStringLiteral("http://127.0.0.1/ws/eBayISAPI.dll?ViewItem&item=%1").arg(item));
        const practicesite::Response page = site.handle(request);
        QCOMPARE(page.status, 200);
        // The body bytes are decoded as UTF-8 before reading, which the pound sign layout's text
        // depends on.
        const ItemPageState read = ReadItemPage(QString::fromUtf8(page.body));
        // Whole-state equality checks problem too, which must be empty. On a mismatch the message
        // prints stage, price with currency, count, bidder and problem.
        QVERIFY2(read == expected,
                 qPrintable(StageWord(read.stage) + ' ' + MoneyShown(read.price, read.currency)
                            + " (" + QString::number(read.bids) + ") " + read.highBidder + ' '
                            + read.problem));
    }

    void moneyShown()
    {
        // Signs such as US $, the pound sign and C $ join the amount directly, while GBP and EUR
        // take a blank. EUR writes a decimal comma without thousands dots, so 123450 cents becomes
        // EUR 1234,50.
        const QList<QPair<QPair<Cents, QString>, QString>> cases = {
            {{2350, ""}, "23.50"},
            {{2350, "US $"}, "US $23.50"},
            {{1200, "GBP"}, "GBP 12.00"},
            {{123450, "EUR"}, "EUR 1234,50"},
            {{1200, "\u00A3"}, "\u00A312.00"},
            {{4500, "C $"}, "C $45.00"}};
        for (const auto &c : cases)
            QCOMPARE(MoneyShown(c.first.first, c.first.second), c.second);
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
        // Thirteen whole digits with two decimals, 999999999999999 cents, is the largest accepted
        // here; fourteen whole digits are refused.
        QTest::newRow("thirteen digits") << "9999999999999.99" << true << Cents(999999999999999);
        QTest::newRow("fourteen digits") << "99999999999999" << false << Cents(0);
        QTest::newRow("empty") << "" << false << Cents(0);
        QTest::newRow("point alone") << "." << false << Cents(0);
        QTest::newRow("trailing point") << "25." << false << Cents(0);
        QTest::newRow("three decimals") << "25.005" << false << Cents(0);
        QTest::newRow("decimal comma") << "25,50" << false << Cents(0);
        // Groups after a comma must have three digits, and a first group of four digits is
        // refused.
        QTest::newRow("short group") << "1,23" << false << Cents(0);
        QTest::newRow("long first group") << "1234,567" << false << Cents(0);
        QTest::newRow("comma in the decimals") << "1.2,3" << false << Cents(0);
        QTest::newRow("negative") << "-5" << false << Cents(0);
        QTest::newRow("currency sign") << "$5" << false << Cents(0);
        QTest::newRow("blank inside") << "2 5" << false << Cents(0);
        QTest::newRow("exponent") << "1e3" << false << Cents(0);
        // Only ASCII digits count, so non-ASCII digits are refused.
        QTest::newRow("not ASCII digits") << QString("\u0662\u0665") << false << Cents(0);
    }
    void money()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(qint64, cents);
        Cents read = -1;
        // A refused text must leave the output at -1. An accepted value must survive MoneyText and
        // ParseMoney again, so writer and reader agree.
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
        // MoneyText writes a plain dot with no grouping and a leading minus. The minimum Cents
        // value, -9223372036854775808 cents, which has no positive counterpart, still prints in
        // full.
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
        // A mask keeps the first and last character around ***. A one-character name repeats it,
        // an empty name stays empty, and characters outside the Basic Multilingual Plane are kept
        // whole rather than split between surrogates.
        const QList<QPair<QString, QString>> cases = {
            {"alice", "a***e"},
            {"x", "x***x"},
            {"bo", "b***o"},
            {"", ""},
            {QString("\U0001F600smile\U0001F601"), QString("\U0001F600***\U0001F601")}};
        for (const auto &c : cases)
            QCOMPARE(MaskedBidder(c.first), c.second);
        // IsMaskOf ignores case in the mask. "alicia" masks to a***a and so fails, and an empty
        // mask matches nothing, not even an empty name.
        QVERIFY(IsMaskOf("a***e", "alice"));
        QVERIFY(IsMaskOf("A***E", "alice"));
        QVERIFY(!IsMaskOf("a***e", "alicia"));
        QVERIFY(!IsMaskOf("", ""));
    }

    // What the user types to open or add an item: a number, or an item page's address.
    void itemNumbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("number");
        QTest::newRow("number") << "110000000001"
                                << "110000000001";
        QTest::newRow("number among blanks") << "  110000000001 \t"
                                             << "110000000001";
        // From an address, only the item query parameter counts, and only for http and https;
        // other parameters are ignored.
        QTest::newRow("address") << "http://cgi.example.com/ws/eBayISAPI.dll?ViewItem&item=42&rd=1"
                                 << "42";
        QTest::newRow("secure address") << "https://cgi.example.com/ViewItem?item=42"
                                        << "42";
        QTest::newRow("not the web") << "ftp://cgi.example.com/ViewItem?item=42"
                                     << "";
        QTest::newRow("item not a number") << "http://cgi.example.com/ViewItem?item=4x2"
                                           << "";
        QTest::newRow("address without item") << "http://cgi.example.com/ViewItem?id=42"
                                              << "";
        QTest::newRow("negative") << "-42"
                                  << "";
        QTest::newRow("words") << "fountain pen"
                               << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    // An empty result means that nothing typed names an item.
    void itemNumbers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, number);
        QCOMPARE(ItemNumberIn(typed), number);
    }

    void stageWords()
    {
        // Each of the five stages must come back from its word. Since StageFromWord refuses "Sold"
        // while the Sold word round-trips, StageWord(Stage::Sold) is not "Sold".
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

// Runs the tests without a GUI application. The moc include below is needed because TestItemPage
// declares Q_OBJECT in this .cpp file.
QTEST_GUILESS_MAIN(TestItemPage)
#include "tst_itempage.moc"
