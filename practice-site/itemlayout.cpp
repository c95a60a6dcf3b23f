/*
 * Renders the bidding part of a practice item page as HTML lines in one of three layouts, and
 * writes amounts in named currency forms. biddingBlock picks the builder for the layout. Each
 * builder reads count, price, bidder and reserve from AuctionRules and picks running, unsold,
 * reserve-not-met or sold wording, checked in the same order as pageLines. Every amount goes
 * through moneyIn, which looks the currency up in kCurrencies. An empty name takes the layout's
 * default, and an unknown name falls back to the bare form. Text from the rules is HTML-escaped
 * before it goes into markup, while timeLeft is inserted as the caller gives it.
 */
#include "itemlayout.h"

namespace practicesite {

namespace {

// One named money form: the text put before and after the figure, and whether the figure uses a
// decimal comma with dots between thousands.
struct CurrencyForm {
    const char *name;
    const char *before;  // written before the amount
    const char *after;   // or after it
    bool decimalComma;
};
// Names are matched exactly, in this order; the first entry, "none", also stands in for any
// unknown name.
const CurrencyForm kCurrencies[] = {
    {"none", "", "", false},        {"usd", "US $", "", false}, {"dollar", "$", "", false},
    {"cad", "C $", "", false},      {"aud", "AU $", "", false}, {"gbp", "GBP ", "", false},
    {"pound", "\u00A3", "", false}, {"eur", "EUR ", "", true},  {"eur-after", "", " EUR", true},
};

const CurrencyForm &currencyForm(const QString &currency, ItemLayout layout)
{
    // An empty currency takes the layout's default, none for plain and usd for table and modern; a
    // given but unknown name ends at kCurrencies[0] below.
    const QString name = !currency.isEmpty()           ? currency
                         : layout == ItemLayout::Plain ? QStringLiteral("none")
                                                       : QStringLiteral("usd");
    for (const CurrencyForm &form : kCurrencies) {
        if (name == QLatin1String(form.name))
            return form;
    }
    return kCurrencies[0];
}

// "1,234.50", or "1.234,50" with a decimal comma.
QString grouped(Cents amount, bool decimalComma)
{
    // Separators go in from the right every three digits: for 123456789 cents the whole part
    // "1234567" gets one at 4 and one at 1, giving "1,234,567.89".
    QString whole = QString::number(amount / 100);
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, decimalComma ? QLatin1Char('.') : QLatin1Char(','));
    return QStringLiteral("%1%2%3")
        .arg(whole, decimalComma ? QStringLiteral(",") : QStringLiteral("."))
        .arg(int(amount % 100), 2, 10, QLatin1Char('0'));
}

// The feedback figures shown after a bidder's masked name: made up, but always the same.
int feedbackOf(const QString &bidder)
{
    // Reducing modulo 9973 at each character keeps sum * 31 well inside int, and the final fold
    // gives a figure from 1 to 997. Equal names always give equal figures.
    int sum = 0;
    for (const QChar c : bidder)
        sum = (sum * 31 + c.unicode()) % 9973;
    return sum % 997 + 1;
}

QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

QString bidsText(int bids)
{
    // A singular form for exactly one bid; zero and every other count take "bids".
    return bids == 1 ? QStringLiteral("1 bid") : QStringLiteral("%1 bids").arg(bids);
}

// Label and value in two cells of a row.
QString row(const QString &label, const QString &value)
{
    // Label and value are inserted unescaped, so callers escape whatever comes from the rules.
    return QStringLiteral("<tr><td class=\"lbl\">%1</td>\n<td class=\"val\">%2</td></tr>")
        .arg(label, value);
}

QString wideRow(const QString &text)
{
    return QStringLiteral("<tr><td colspan=\"2\">%1</td></tr>").arg(text);
}

// Label and value in two spans of one block, the label without a colon where the page has none.
QString spans(const QString &cssClass, const QString &label, const QString &value)
{
    return QStringLiteral("<div class=\"%1\"><span class=\"ux-textspans\">%2</span><span "
                          "class=\"ux-textspans ux-textspans--BOLD\">%3</span></div>")
        .arg(cssClass, label, value);
}

QStringList plainBlock(const QString &currency, const AuctionRules &rules, qint64 nowMs,
                       const QString &timeLeft)
{
    QStringList lines;
    // These amounts are not escaped here because each whole line is escaped below.
    const auto money = [&](Cents amount) { return moneyIn(amount, currency, ItemLayout::Plain); };
    for (const QString &line : rules.pageLines(nowMs, money))
        lines << QStringLiteral("<p>%1</p>").arg(esc(line));
    // The time line follows the rules' lines whether the auction is running or has ended.
    return lines << QStringLiteral("<p>Time left: %1</p>").arg(timeLeft);
}

QStringList tableBlock(const QString &currency, const AuctionRules &rules, qint64 nowMs,
                       const QString &timeLeft)
{
    const auto money = [&](Cents amount) {
        // Escaped here because these amounts go straight into markup.
        return esc(moneyIn(amount, currency, ItemLayout::Table));
    };
    const int bids = rules.bidCount();
    const QString bidder = maskedBidder(rules.highBidder());
    // With no bids the masked name is "***" and this link is built but left out; the feedback
    // figure comes from the masked name, not the real one.
    const QString shownBidder = QStringLiteral("<a href=\"#bidder\">%1</a> ( <a href=\"#feedback\">"
                                               "%2</a> )")
                                    .arg(esc(bidder))
                                    .arg(feedbackOf(bidder));
    const QString history = QStringLiteral("<a href=\"#bids\">%1</a>").arg(bidsText(bids));
    QStringList lines;
    // Before the first bid the price is the start, labelled "Starting bid:"; after it, "Current
    // bid:".
    if (!rules.ended(nowMs)) {
        lines << QStringLiteral("<table class=\"vi-bid\" cellpadding=\"2\">")
              << row(bids == 0 ? QStringLiteral("Starting bid:") : QStringLiteral("Current bid:"),
                     QStringLiteral("<b>%1</b>").arg(money(rules.price())))
              << row(QStringLiteral("Bid history:"), history);
        if (bids > 0)
            lines << row(QStringLiteral("High bidder:"), shownBidder);
        if (rules.hasReserve())
            lines << wideRow(rules.reserveMet() ? QStringLiteral("Reserve met")
                                                : QStringLiteral("(reserve not yet met)"));
        return lines << row(QStringLiteral("Time left:"), timeLeft) << QStringLiteral("</table>");
    }
    lines << QStringLiteral("<p class=\"ended\"><b>Bidding has ended on this item.</b></p>")
          << QStringLiteral("<table class=\"vi-bid\" cellpadding=\"2\">");
    // Unsold, reserve not met, then sold: the same order of checks as pageLines, so the two
    // layouts never disagree on the outcome.
    if (bids == 0) {
        lines << row(QStringLiteral("Starting bid:"), money(rules.start()))
              << row(QStringLiteral("Bid history:"), history);
    } else if (rules.hasReserve() && !rules.reserveMet()) {
        lines << row(QStringLiteral("Current bid:"), money(rules.price()))
              << row(QStringLiteral("Bid history:"), history)
              << wideRow(QStringLiteral("Reserve not met"));
    } else {
        lines << row(QStringLiteral("Winning bid:"), money(rules.price()))
              << row(QStringLiteral("Bid history:"), history)
              << row(QStringLiteral("Winning bidder:"), shownBidder);
    }
    return lines << QStringLiteral("</table>");
}

QStringList modernBlock(const QString &currency, const AuctionRules &rules, qint64 nowMs,
                        const QString &timeLeft)
{
    const auto money = [&](Cents amount) {
        return esc(moneyIn(amount, currency, ItemLayout::Modern));
    };
    const int bids = rules.bidCount();
    const bool ended = rules.ended(nowMs);
    // Escaped once for display, while feedbackOf takes the unescaped masked name so its figure
    // matches the table layout's.
    const QString bidder = esc(maskedBidder(rules.highBidder()));
    // The script line comes first in every state, with ended written as a JavaScript boolean
    // literal.
    QStringList lines{
        QStringLiteral("<script type=\"text/javascript\">var itemModel = {\"bidCount\": %1, "
                       "\"ended\": %2};</script>")
            .arg(bids)
            .arg(ended ? QStringLiteral("true") : QStringLiteral("false"))};
    if (!ended) {
        lines << spans(QStringLiteral("x-price"),
                       bids == 0 ? QStringLiteral("Starting bid") : QStringLiteral("Current bid"),
                       money(rules.price()))
              << QStringLiteral("<div class=\"x-bid-count\"><a href=\"#bids\">[%1]</a></div>")
                     .arg(bidsText(bids));
        if (bids > 0)
            lines << QStringLiteral(
                         "<div class=\"x-bidder\"><span>High bidder</span><span>%1</span>"
                         "<span class=\"x-feedback\">(%2)</span></div>")
                         .arg(bidder)
                         .arg(feedbackOf(maskedBidder(rules.highBidder())));
        if (rules.hasReserve())
            lines << QStringLiteral("<div class=\"x-reserve\"><span>%1</span></div>")
                         .arg(rules.reserveMet() ? QStringLiteral("Reserve met")
                                                 : QStringLiteral("(reserve not yet met)"));
        return lines << spans(QStringLiteral("x-time"), QStringLiteral("Time left"), timeLeft);
    }
    // After the end the count stands only in the script, as on the site's newer pages.
    lines << QStringLiteral("<div class=\"x-alert\"><span>This listing has ended.</span></div>");
    // With no bids the start price is shown, and the zero count appears as plain text, not as a
    // link.
    if (bids == 0) {
        lines << spans(QStringLiteral("x-price"), QStringLiteral("Starting bid"),
                       money(rules.start()))
              << QStringLiteral("<div class=\"x-bid-count\"><span>[0 bids]</span></div>");
    } else if (rules.hasReserve() && !rules.reserveMet()) {
        // Reserve unmet: the last price is shown under "Price", with no winner.
        lines << spans(QStringLiteral("x-price"), QStringLiteral("Price"), money(rules.price()))
              << QStringLiteral("<div class=\"x-reserve\"><span>Reserve not met</span></div>");
    } else {
        lines << spans(QStringLiteral("x-price"), QStringLiteral("Sold for"), money(rules.price()))
              << spans(QStringLiteral("x-winner"), QStringLiteral("Winner:"),
                       QStringLiteral("%1 (%2)").arg(bidder).arg(
                           feedbackOf(maskedBidder(rules.highBidder()))));
    }
    return lines;
}

}  // namespace

QString itemLayoutName(ItemLayout layout)
{
    // Plain breaks out to the shared return, so a value outside the enum is also named "plain".
    switch (layout) {
    case ItemLayout::Table:
        return QStringLiteral("table");
    case ItemLayout::Modern:
        return QStringLiteral("modern");
    case ItemLayout::Plain:
        break;
    }
    return QStringLiteral("plain");
}

bool itemLayoutFromName(const QString &name, ItemLayout *layout)
{
    // The names are matched through itemLayoutName, so the two directions cannot drift apart; on
    // no match *layout is left untouched.
    for (ItemLayout l : {ItemLayout::Plain, ItemLayout::Table, ItemLayout::Modern}) {
        if (name == itemLayoutName(l)) {
            *layout = l;
            return true;
        }
    }
    return false;
}

bool isCurrencyName(const QString &name)
{
    // An exact, case-sensitive match; the empty string is not a name here, even though moneyIn
    // accepts it as "use the layout's default".
    for (const CurrencyForm &form : kCurrencies) {
        if (name == QLatin1String(form.name))
            return true;
    }
    return false;
}

QString moneyIn(Cents amount, const QString &currency, ItemLayout layout)
{
    const CurrencyForm &form = currencyForm(currency, layout);
    // The plain layout writes its bare amounts as the site's own records do.
    const QString figure = layout == ItemLayout::Plain && !form.decimalComma
                               ? moneyText(amount)
                               : grouped(amount, form.decimalComma);
    return QString::fromUtf8(form.before) + figure + QString::fromUtf8(form.after);
}

QStringList biddingBlock(ItemLayout layout, const QString &currency, const AuctionRules &rules,
                         qint64 nowMs, const QString &timeLeft)
{
    // Table and Modern have their own builders; Plain and any value outside the enum get the plain
    // block.
    switch (layout) {
    case ItemLayout::Table:
        return tableBlock(currency, rules, nowMs, timeLeft);
    case ItemLayout::Modern:
        return modernBlock(currency, rules, nowMs, timeLeft);
    case ItemLayout::Plain:
        break;
    }
    return plainBlock(currency, rules, nowMs, timeLeft);
}

}  // namespace practicesite
