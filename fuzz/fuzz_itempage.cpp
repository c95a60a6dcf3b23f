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

// The page the site would show for this state.
QString pageOf(const ItemPageState &s)
{
    QStringList lines;
    if (s.stage == Stage::Running) {
        lines << QStringLiteral("Current price: ") + MoneyText(s.price);
        if (!s.highBidder.isEmpty())
            lines << QStringLiteral("High bidder: ") + escaped(s.highBidder);
        if (s.reserve != Reserve::None)
            lines << (s.reserve == Reserve::Met ? QStringLiteral("Reserve met")
                                                : QStringLiteral("Reserve not met"));
    } else {
        lines << QStringLiteral("Bidding has ended.");
    }
    lines << QStringLiteral("Bids: %1").arg(s.bids);
    if (s.stage == Stage::Sold) {
        lines << QStringLiteral("Winning bidder: ") + escaped(s.highBidder)
              << QStringLiteral("Final price: ") + MoneyText(s.price);
    } else if (s.stage == Stage::ReserveNotMet) {
        lines << QStringLiteral("Not sold: reserve not met. Highest bid: ") + MoneyText(s.price);
    } else if (s.stage == Stage::NoBids) {
        lines << QStringLiteral("Not sold: no bids.");
    }
    return QStringLiteral("<p>") + lines.join(QStringLiteral("</p>\r\n<p>"))
           + QStringLiteral("</p>");
}

void checkPage(const QString &html)
{
    const ItemPageState s = ReadItemPage(html);
    if (s.stage == Stage::Unreadable) {
        FUZZ_CHECK(s == ItemPageState(), Shown(html));
        return;
    }
    FUZZ_CHECK(s.price >= 0 && s.bids >= 0, Shown(html));
    FUZZ_CHECK(s.stage != Stage::Sold || !s.highBidder.isEmpty(), Shown(html));
    FUZZ_CHECK(s.stage != Stage::NoBids || s.price == 0, Shown(html));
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
