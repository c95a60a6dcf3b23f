// The item page as the site sends it, read for the price and the result: whatever the page
// holds, a state read from it has sane figures, and the same state shown again as a page reads
// back the same. Each line is also read as an amount a user typed.
#include "fuzzcheck.h"
#include "itempage.h"

using fuzzcheck::Shown;

namespace {

QString escaped(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return out;
}

// The page the site would show for this state, in table cells and the site's own words.
QString pageOf(const ItemPageState &s)
{
    QList<QPair<QString, QString>> rows;
    QString before;
    const QString price = MoneyShown(s.price, s.currency);
    if (s.stage == Stage::Running) {
        rows << qMakePair(QStringLiteral("Current bid:"), price);
        if (!s.highBidder.isEmpty())
            rows << qMakePair(QStringLiteral("High bidder:"), escaped(s.highBidder));
    } else {
        before = QStringLiteral("<p>Bidding has ended on this item.</p>");
        if (s.stage == Stage::Sold)
            rows << qMakePair(QStringLiteral("Winning bid:"), price)
                 << qMakePair(QStringLiteral("Winning bidder:"), escaped(s.highBidder));
        else if (s.price != 0 || !s.currency.isEmpty())
            rows << qMakePair(QStringLiteral("Price:"), price);
    }
    if (s.bids != kBidsNotShown)
        rows << qMakePair(QStringLiteral("Bid history:"), QStringLiteral("%1 bids").arg(s.bids));
    if (s.reserve != Reserve::None)
        rows << qMakePair(QString(), s.reserve == Reserve::Met ? QStringLiteral("Reserve met")
                                                               : QStringLiteral("Reserve not met"));
    QString html = before + QStringLiteral("<table>");
    for (const auto &row : std::as_const(rows))
        html += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>\r\n").arg(row.first, row.second);
    return html + QStringLiteral("</table>");
}

void checkPage(const QString &html)
{
    const ItemPageState s = ReadItemPage(html);
    if (s.stage == Stage::Unreadable) {
        // Nothing but the reason is kept of a page that was not understood.
        ItemPageState bare = s;
        bare.problem.clear();
        FUZZ_CHECK(bare == ItemPageState() && !s.problem.isEmpty(), Shown(html));
        return;
    }
    FUZZ_CHECK(s.problem.isEmpty(), Shown(html));
    FUZZ_CHECK(s.price >= 0 && s.bids >= kBidsNotShown, Shown(html));
    FUZZ_CHECK(s.stage != Stage::Sold || (!s.highBidder.isEmpty() && s.bids != 0), Shown(html));
    FUZZ_CHECK(s.stage != Stage::NoBids || s.bids == 0, Shown(html));
    FUZZ_CHECK(s.stage != Stage::ReserveNotMet || s.reserve == Reserve::NotMet, Shown(html));
    FUZZ_CHECK(s.highBidder == s.highBidder.simplified(), Shown(s.highBidder));
    const ItemPageState again = ReadItemPage(pageOf(s));
    FUZZ_CHECK(again == s, Shown(html) + QStringLiteral(" then ") + Shown(pageOf(s)));
}

void checkMoney(const QString &text)
{
    Cents cents = -1;
    if (!ParseMoney(text, &cents)) {
        FUZZ_CHECK(cents == -1, Shown(text));
        return;
    }
    FUZZ_CHECK(cents >= 0 && cents < 100'000'000'000'000'00LL, Shown(text));
    Cents back = -1;
    FUZZ_CHECK(ParseMoney(MoneyText(cents), &back) && back == cents, Shown(text));
    FUZZ_CHECK(BidIncrement(cents) > 0, Shown(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const QString &text : fuzzcheck::Texts(data, size)) {
        checkPage(text);
        for (const QString &line : text.split(QLatin1Char('\n')))
            checkMoney(line);
        MaskedBidder(text);
    }
    return 0;
}
