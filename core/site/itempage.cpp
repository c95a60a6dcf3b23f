/*
 * Reads an item page's HTML into an ItemPageState, and also formats and parses the money, stage
 * words and masked bidder names used with it. pageText cuts the markup into decoded text pieces at
 * every tag that is not inline, and keeps script bodies apart. gather runs each piece past the
 * labels and the readers (readMoney, readCount, readBidder, readReserve, saysEnded) and collects
 * all it finds into Facts, counts taken from script variables included. ReadItemPage believes
 * those facts only when they agree, then picks the stage from whether the page says the bidding
 * ended; any disagreement, or a labelled value that does not read, yields a state that holds just
 * a problem text. The functions after it are standalone: MoneyText and ParseMoney convert cents to
 * and from a plain figure, BidIncrement gives the step for a price, and MaskedBidder and IsMaskOf
 * build and match the first***last form.
 */
#include "itempage.h"

#include <QStringList>

#include <optional>

namespace {

// Tags that only style a run of text: a label and its value inside them are still one piece.
// Every other tag (a cell, a span, a paragraph, a line break) ends a piece.
bool isInlineTag(QStringView name)
{
    static const char *const kInline[] = {"a",   "abbr", "b",    "bdi", "big",   "em",     "font",
                                          "i",   "img",  "nobr", "s",   "small", "strike", "strong",
                                          "sub", "sup",  "tt",   "u",   "wbr"};
    // A linear scan over the 19 names, with case ignored, so <B> and <b> both count as inline.
    for (const char *tag : kInline) {
        if (name.compare(QLatin1String(tag), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Replaces named entities from the short table, and numeric ones (decimal, or hex after "#x"),
// with their characters. Anything unknown or malformed is kept as written, ampersand and all.
QString decodeEntities(const QString &text)
{
    // Most pieces hold no entity at all and come back unchanged, with no copy built.
    if (!text.contains(QLatin1Char('&')))
        return text;
    // nbsp maps to an ordinary space, so that simplified() in pageText collapses it with the
    // blanks around it.
    static const struct {
        const char *name;
        char32_t code;
    } kNamed[] = {{"amp", '&'},   {"lt", '<'},      {"gt", '>'},     {"quot", '"'},
                  {"apos", '\''}, {"nbsp", ' '},    {"pound", 0xA3}, {"euro", 0x20AC},
                  {"yen", 0xA5},  {"middot", 0xB7}, {"dollar", '$'}};
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const qsizetype semicolon = c == QLatin1Char('&') ? text.indexOf(QLatin1Char(';'), i) : -1;
        // The semicolon must lie within ten characters of the ampersand. In "AT&T; ok" it is two
        // away, so the name read is "T"; that name is not known, so the '&' is copied and the scan
        // goes on with 'T'.
        if (semicolon < 0 || semicolon - i > 10) {
            out += c;
            continue;
        }
        const QStringView name = QStringView(text).mid(i + 1, semicolon - i - 1);
        char32_t code = 0;
        for (const auto &named : kNamed) {
            if (name == QLatin1String(named.name))
                code = named.code;
        }
        // Example: "&#x20AC;" gives the name "#x20AC"; the 'x' makes it hex, "20AC" reads as
        // 0x20AC, and the euro sign is written.
        if (code == 0 && name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const bool hex = name.size() > 1
                             && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X'));
            const uint value = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            // Only code points 1 to 0x10FFFF outside the surrogate range pass, so fromUcs4 always
            // gets a real character; "&#0;" and "&#xD800;" stay as text.
            if (ok && value > 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF))
                code = value;
        }
        if (code == 0) {
            out += c;
            continue;
        }
        out += QString::fromUcs4(&code, 1);
        // Jumps to the semicolon; the loop's ++i then moves past it, so the entity's text is not
        // copied.
        i = semicolon;
    }
    return out;
}

// The page's text in pieces (entities decoded, blanks collapsed, empty pieces left out), and
// what its scripts hold, which is no text of the page.
struct PageText {
    QStringList pieces;
    QStringList scripts;
};

// A single pass over the markup. Text goes into the current piece, and any tag that is not inline
// closes that piece. Comments and style blocks are dropped, and script blocks go into scripts.
// When a comment or a tag has no end, the scan stops there and keeps what it has.
PageText pageText(const QString &html)
{
    PageText page;
    QString piece;
    // Entities are decoded only once a piece is complete, and blanks are collapsed after that, so
    // a run of "&nbsp;" and spaces becomes a single space.
    const auto endPiece = [&] {
        QString done = decodeEntities(piece).simplified();
        if (!done.isEmpty())
            page.pieces.append(done);
        piece.clear();
    };
    const qsizetype size = html.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = html.at(i);
        // A null QChar past the end, so that a '<' at the very end counts as text.
        const QChar next = i + 1 < size ? html.at(i + 1) : QChar();
        // A '<' that opens no tag is text.
        if (c != QLatin1Char('<')
            || !(next.isLetter() || next == QLatin1Char('/') || next == QLatin1Char('!'))) {
            piece += c;
            continue;
        }
        // An unclosed comment hides the rest of the page; the break still lets the final endPiece
        // keep the text gathered before it.
        if (QStringView(html).mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype close = html.indexOf(QLatin1String("-->"), i + 4);
            if (close < 0)
                break;
            // close + 2 is the '>' of "-->"; the loop's ++i resumes just after it.
            i = close + 2;
            continue;
        }
        const qsizetype close = html.indexOf(QLatin1Char('>'), i + 1);
        if (close < 0)
            break;
        qsizetype start = i + 1;
        // For "</td>" the name starts after the slash. For "<!DOCTYPE" the name is empty, because
        // '!' is not a letter, and an empty name ends a piece like any block tag.
        const bool closing = html.at(start) == QLatin1Char('/');
        if (closing)
            ++start;
        qsizetype stop = start;
        while (stop < close && html.at(stop).isLetterOrNumber())
            ++stop;
        const QStringView name = QStringView(html).mid(start, stop - start);
        i = close;
        const bool script = name.compare(QLatin1String("script"), Qt::CaseInsensitive) == 0;
        if (!closing
            && (script || name.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0)) {
            endPiece();
            // The closing tag is looked up case-insensitively from the opening tag's '>', so
            // "<SCRIPT>…</script>" is paired.
            const qsizetype end =
                html.indexOf(QLatin1String("</") + name.toString(), close, Qt::CaseInsensitive);
            if (script)
                page.scripts.append(html.mid(close + 1, (end < 0 ? size : end) - close - 1));
            // With no closing tag, everything after the opening tag is script or style, so the
            // scan ends here; the piece was already flushed above.
            if (end < 0)
                return page;
            // Set so that the loop's ++i lands on the '<' of the closing tag, which the next
            // iteration reads as an ordinary closing tag.
            i = end - 1;
            continue;
        }
        if (!isInlineTag(name))
            endPiece();
    }
    endPiece();
    return page;
}

// ASCII digits only; QChar::isDigit would also take digits from other scripts, which the figures
// here never use.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isCapital(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

// The currencies the site writes, each with the forms it is written in before the amount.
struct Currency {
    const char *shown;
    const char *forms[2];
    bool decimalComma;  // "EUR 1.234,50"
};
// Forms are tried in table order with startsWith, so "US $", "C $" and "AU $" must come before the
// lone "$", which would otherwise claim them.
const Currency kCurrencies[] = {
    {"US $", {"US $", "US$"}, false}, {"C $", {"C $", "C$"}, false},
    {"AU $", {"AU $", "AU$"}, false}, {"GBP", {"GBP", nullptr}, false},
    {"EUR", {"EUR", nullptr}, true},  {"\u00A3", {"\u00A3", nullptr}, false},
    {"$", {"$", nullptr}, false},
};

struct PageMoney {
    Cents cents = 0;
    QString currency;
    bool operator==(const PageMoney &other) const
    {
        return cents == other.cents && currency == other.currency;
    }
};

// The figure of an amount: thousands in groups of three, exactly two decimals when there are
// any (always for a decimal comma), at most 13 whole digits.
bool readFigure(QStringView figure, bool decimalComma, Cents *cents)
{
    const QChar decimal = decimalComma ? QLatin1Char(',') : QLatin1Char('.');
    const QChar group = decimalComma ? QLatin1Char('.') : QLatin1Char(',');
    // Example: "1,234.50" with a decimal point gives a whole part "1,234" and a fraction "50"; the
    // first group has one digit and the next exactly three, so the result is 123450 cents. "EUR
    // 1.234,50" reads the same way with the roles swapped.
    const qsizetype point = figure.lastIndexOf(decimal);
    // A decimal-comma currency must show its cents, so "EUR 12" is not read.
    if (decimalComma && point < 0)
        return false;
    const QStringView whole = point < 0 ? figure : figure.left(point);
    const QStringView fraction = point < 0 ? QStringView() : figure.mid(point + 1);
    // A fraction of other than two digits rejects the figure, so "1.234" with a decimal point is
    // refused rather than taken as a thousands group.
    if (point >= 0
        && (fraction.size() != 2 || !isDigit(fraction.at(0)) || !isDigit(fraction.at(1))))
        return false;
    Cents value = 0;
    int digits = 0;
    qsizetype groupLength = 0;
    bool grouped = false;
    for (const QChar c : whole) {
        if (c == group) {
            // The first group holds one to three digits and every later one exactly three; "12,34"
            // fails at the end check below, because its last group has two.
            if (groupLength == 0 || groupLength > 3 || (grouped && groupLength != 3))
                return false;
            grouped = true;
            groupLength = 0;
            continue;
        }
        // Only the digits of the whole part count toward the limit of 13; the separators do not.
        if (!isDigit(c) || ++digits > 13)
            return false;
        ++groupLength;
        value = value * 10 + (c.unicode() - '0');
    }
    if (digits == 0 || (grouped && groupLength != 3))
        return false;
    *cents =
        value * 100
        + (point < 0 ? 0
                     : (fraction.at(0).unicode() - '0') * 10 + (fraction.at(1).unicode() - '0'));
    return true;
}

enum class MoneyRead { Ok, NotMoney, UnknownCurrency };

// An amount at the start of text, with its currency before or after it; rest gets what follows.
MoneyRead readMoney(QStringView text, PageMoney *money, QStringView *rest)
{
    const qsizetype size = text.size();
    qsizetype at = 0;
    const Currency *currency = nullptr;
    // The first form in table order that the text starts with decides the currency.
    for (const Currency &c : kCurrencies) {
        for (const char *form : c.forms) {
            if (!form)
                continue;
            // Converted from UTF-8 because the pound sign is not ASCII.
            const QString written = QString::fromUtf8(form);
            if (text.startsWith(written)) {
                currency = &c;
                at = written.size();
                break;
            }
        }
        if (currency)
            break;
    }
    // Example: "CHF 12.00" runs capitals and a space up to the '1' at index 4, so it is a known
    // kind of amount in an unknown currency. A text of spaces alone does not count, because marked
    // stays false.
    if (!currency) {
        // Capitals or a currency sign before the digits: a currency not known here.
        qsizetype k = 0;
        bool marked = false;
        while (k < size && k < 8
               && (isCapital(text.at(k)) || text.at(k) == QLatin1Char(' ')
                   || text.at(k).category() == QChar::Symbol_Currency)) {
            marked = marked || text.at(k) != QLatin1Char(' ');
            ++k;
        }
        if (marked && k < size && isDigit(text.at(k)))
            return MoneyRead::UnknownCurrency;
    }
    while (at < size && text.at(at) == QLatin1Char(' '))
        ++at;
    const qsizetype begin = at;
    // A '.' or ',' is taken only when a digit follows, so the full stop in "12.00." ends the
    // figure.
    while (at < size
           && (isDigit(text.at(at))
               || ((text.at(at) == QLatin1Char('.') || text.at(at) == QLatin1Char(','))
                   && at + 1 < size && isDigit(text.at(at + 1)))))
        ++at;
    // Refuses a figure that starts with a separator, such as ".50", and text with no digits at
    // all.
    if (at == begin || !isDigit(text.at(begin)))
        return MoneyRead::NotMoney;
    const QStringView figure = text.mid(begin, at - begin);
    // A letter or digit joined to the figure makes it something else.
    if (at < size && text.at(at).isLetterOrNumber())
        return MoneyRead::NotMoney;
    bool decimalComma = currency && currency->decimalComma;
    QString shown = currency ? QString::fromUtf8(currency->shown) : QString();
    // With no currency in front, one may follow: "12,50 EUR" switches to a decimal comma. Any
    // other three-capital code, or a currency sign, after the figure marks an unknown currency;
    // "12.00 USD" is one.
    if (!currency) {
        qsizetype k = at;
        while (k < size && text.at(k) == QLatin1Char(' '))
            ++k;
        const bool code = k + 3 <= size && isCapital(text.at(k)) && isCapital(text.at(k + 1))
                          && isCapital(text.at(k + 2))
                          && (k + 3 == size || !text.at(k + 3).isLetterOrNumber());
        if (code && text.mid(k, 3) == QLatin1String("EUR")) {
            decimalComma = true;
            shown = QStringLiteral("EUR");
            at = k + 3;
        } else if (code || (k < size && text.at(k).category() == QChar::Symbol_Currency)) {
            return MoneyRead::UnknownCurrency;
        }
    }
    Cents cents = 0;
    // The currency decides the convention, so "12.50 EUR" is refused: a decimal-comma figure needs
    // its comma.
    if (!readFigure(figure, decimalComma, &cents))
        return MoneyRead::NotMoney;
    *money = {cents, shown};
    *rest = text.mid(at).trimmed();
    return MoneyRead::Ok;
}

// A bid count has at most six digits.
constexpr int kCountDigits = 6;
// kCountLimit counts bids; the check below compares it against readFigure's cents, hence the
// factor of 100.
constexpr Cents kCountLimit = 1000000;

// A bid count at the start of text: "7 bids", "1 bid", "[7 bids]", "1,234 bids", and with
// bare a lone number as well ("Bids: 7"). What follows must not go on with a word.
bool readCount(QStringView text, bool bare, int *count, QStringView *rest)
{
    const qsizetype size = text.size();
    qsizetype at = 0;
    const bool bracket = text.startsWith(QLatin1Char('['));
    if (bracket)
        ++at;
    while (at < size && text.at(at) == QLatin1Char(' '))
        ++at;
    const qsizetype begin = at;
    // Commas are allowed only when followed by a digit; no point is scanned, so readFigure sees
    // whole numbers only.
    while (at < size
           && (isDigit(text.at(at))
               || (text.at(at) == QLatin1Char(',') && at + 1 < size && isDigit(text.at(at + 1)))))
        ++at;
    Cents value = 0;
    // Example: "1,234 bids" gives the figure "1,234", 123400 cents and so 1234 bids. 1,000,000 or
    // more is refused, which keeps any count to six digits.
    if (at == begin || !readFigure(text.mid(begin, at - begin), false, &value)
        || value >= kCountLimit * 100)
        return false;
    // Example: "7th" is refused, because a letter is joined to the number.
    if (at < size && text.at(at).isLetterOrNumber())
        return false;
    qsizetype k = at;
    while (k < size && text.at(k) == QLatin1Char(' '))
        ++k;
    bool word = false;
    for (const QLatin1String form : {QLatin1String("bids"), QLatin1String("bid")}) {
        // The word must end there too, so "7 bidders" matches neither form.
        if (text.mid(k).startsWith(form, Qt::CaseInsensitive)
            && (k + form.size() == size || !text.at(k + form.size()).isLetterOrNumber())) {
            at = k + form.size();
            word = true;
            break;
        }
    }
    // Without the word, a bare number counts only where the caller allows it, as after a Bids
    // label.
    if (!word && !bare)
        return false;
    while (at < size && text.at(at) == QLatin1Char(' '))
        ++at;
    // The bracket must close after the number and optional word, so "[7 bids" is refused.
    if (bracket) {
        if (at >= size || text.at(at) != QLatin1Char(']'))
            return false;
        ++at;
    }
    const QStringView after = text.mid(at).trimmed();
    // Example: "7 bids left" is refused, while "7 bids (reserve not met)" reads 7 and leaves
    // "(reserve not met)" in rest.
    if (!after.isEmpty() && after.at(0).isLetterOrNumber())
        return false;
    *count = int(value / 100);
    *rest = after;
    return true;
}

// A masked bidder ("a***e") with the feedback figures the site may show after it
// ("a***e ( 123 )", "a***e (1,234 \u2605)").
bool readBidder(QStringView text, QString *name)
{
    qsizetype end = 0;
    // The name runs up to the first space or '(', so "a***e(12)" splits the same way as "a***e
    // (12)".
    while (end < text.size() && text.at(end) != QLatin1Char(' ')
           && text.at(end) != QLatin1Char('('))
        ++end;
    const QStringView token = text.left(end);
    // There must be a character on each side of the stars, so "***" alone and "***e" are refused.
    if (!token.contains(QLatin1String("***")) || token.startsWith(QLatin1Char('*'))
        || token.endsWith(QLatin1Char('*')))
        return false;
    QStringView after = text.mid(end).trimmed();
    if (!after.isEmpty()) {
        if (!after.startsWith(QLatin1Char('(')) || !after.endsWith(QLatin1Char(')')))
            return false;
        // The parentheses must hold an optional minus, digits and commas beginning with a digit,
        // then at most one sign that is not a letter or digit, such as the star. "a***e (12
        // points)" is refused, since "points" is longer than one character.
        QStringView inside = after.mid(1, after.size() - 2).trimmed();
        if (inside.startsWith(QLatin1Char('-')))
            inside = inside.mid(1);
        qsizetype k = 0;
        while (k < inside.size() && (isDigit(inside.at(k)) || inside.at(k) == QLatin1Char(',')))
            ++k;
        const QStringView mark = inside.mid(k).trimmed();
        if (k == 0 || !isDigit(inside.at(0)) || mark.size() > 1
            || (mark.size() == 1 && mark.at(0).isLetterOrNumber()))
            return false;
    }
    *name = token.toString();
    return true;
}

// "Reserve not met", "(reserve not yet met)", "Reserve met." standing alone.
std::optional<Reserve> readReserve(QStringView text)
{
    QString t = text.toString();
    // Brackets and a full stop at the ends are stripped first, so "(reserve not yet met)" and
    // "Reserve met." reach the comparison bare.
    while (!t.isEmpty() && QStringLiteral("([").contains(t.front()))
        t.remove(0, 1);
    while (!t.isEmpty() && QStringLiteral(")].").contains(t.back()))
        t.chop(1);
    t = t.simplified();
    // The whole text must match, ignoring case; "Reserve not met yet" is not a reserve line.
    if (t.compare(QLatin1String("reserve not met"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("reserve not yet met"), Qt::CaseInsensitive) == 0)
        return Reserve::NotMet;
    if (t.compare(QLatin1String("reserve met"), Qt::CaseInsensitive) == 0)
        return Reserve::Met;
    return std::nullopt;
}

// What a label announces, and so which reader gathers its value.
enum class Label { Price, Count, Bidder };

// The labels, each with or without its colon.
const struct {
    const char *text;
    Label kind;
} kLabels[] = {
    {"Current bid", Label::Price},     {"Starting bid", Label::Price},
    {"Winning bid", Label::Price},     {"Current price", Label::Price},
    {"Sold for", Label::Price},        {"Final price", Label::Price},
    {"Highest bid", Label::Price},     {"Price", Label::Price},
    {"Bid history", Label::Count},     {"Bids", Label::Count},
    {"Winning bidder", Label::Bidder}, {"High bidder", Label::Bidder},
    {"Buyer", Label::Bidder},          {"Winner", Label::Bidder},
};

// Whether the piece starts with the label as a whole word; rest gets the rest of the piece
// after it and its colon.
bool readLabel(const QString &piece, QLatin1String label, QString *rest, bool *colon)
{
    if (!piece.startsWith(label, Qt::CaseInsensitive))
        return false;
    // The label must end at a colon, a space or the end of the piece. "Winning bidder: a***e"
    // begins with "Winning bid", but the 'd' after it refuses that match, and the later "Winning
    // bidder" label takes the piece.
    if (piece.size() > label.size() && piece.at(label.size()) != QLatin1Char(':')
        && piece.at(label.size()) != QLatin1Char(' '))
        return false;
    *rest = piece.mid(label.size()).trimmed();
    *colon = rest->startsWith(QLatin1Char(':'));
    if (*colon)
        *rest = rest->mid(1).trimmed();
    return true;
}

// The texts that say the bidding is over, each at the start of its piece.
bool saysEnded(const QString &piece)
{
    for (const char *phrase :
         {"Bidding has ended", "This listing has ended", "This item has ended", "Item has ended"}) {
        const QLatin1String p(phrase);
        // Example: "Bidding has ended." matches, because a full stop may follow the phrase.
        if (piece.startsWith(p, Qt::CaseInsensitive)
            && (piece.size() == p.size() || !piece.at(p.size()).isLetterOrNumber()))
            return true;
    }
    return false;
}

// A bid count kept in a script variable: bidCount = 7, "bidCount": "7", numBids: 7.
QList<int> scriptCounts(const QString &script)
{
    QList<int> counts;
    for (const QLatin1String name :
         {QLatin1String("bidCount"), QLatin1String("bid_count"), QLatin1String("numBids")}) {
        qsizetype from = 0;
        for (;;) {
            // Every occurrence of each name is taken, with case ignored; all counts found are
            // appended, and ReadItemPage later rejects any that disagree.
            const qsizetype at = script.indexOf(name, from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            from = at + name.size();
            // Part of a longer identifier such as "maxbidCount" is skipped.
            if (at > 0
                && (script.at(at - 1).isLetterOrNumber() || script.at(at - 1) == QLatin1Char('_')))
                continue;
            qsizetype k = from;
            const auto skip = [&](QStringView chars) {
                while (k < script.size()
                       && (script.at(k).isSpace() || chars.contains(script.at(k))))
                    ++k;
            };
            // Skips a JSON key's closing quote before the ':' or '='. A name followed by anything
            // else, like "bidCountdown", is passed over.
            skip(u"\"'");
            if (k >= script.size()
                || (script.at(k) != QLatin1Char(':') && script.at(k) != QLatin1Char('=')))
                continue;
            ++k;
            // Skips the opening quote of a string value, as in "bidCount": "7".
            skip(u"\"'");
            const qsizetype begin = k;
            while (k < script.size() && isDigit(script.at(k)))
                ++k;
            // At most six digits, and not followed by a letter, a digit or a point, so "7.5" and
            // "7px" give no count.
            if (k == begin || k - begin > kCountDigits
                || (k < script.size()
                    && (script.at(k).isLetterOrNumber() || script.at(k) == QLatin1Char('.'))))
                continue;
            counts.append(QStringView(script).mid(begin, k - begin).toInt());
        }
    }
    return counts;
}

// What the pieces of one page say, gathered before any of it is believed.
struct Facts {
    // Each list holds every value found, contradictions included, so that ReadItemPage can test
    // them for agreement.
    QList<PageMoney> prices;
    QList<int> counts;
    QStringList bidders;
    bool bidderUnclear = false;
    bool reserveMet = false, reserveNotMet = false;
    bool ended = false;
    QString problem;  // the first thing that did not read

    // Keeps only the first problem, so the message names the earliest piece that failed.
    void trouble(const QString &what)
    {
        if (problem.isEmpty())
            problem = what;
    }
    // Both flags can end up set; ReadItemPage refuses that page.
    void reserve(Reserve r) { (r == Reserve::Met ? reserveMet : reserveNotMet) = true; }
    // What may follow a price or a count in its piece: a count, then a reserve.
    void trailing(QStringView rest)
    {
        int count = 0;
        QStringView after;
        if (readCount(rest, false, &count, &after)) {
            counts.append(count);
            rest = after;
        }
        if (const std::optional<Reserve> r = readReserve(rest))
            reserve(*r);
    }
};

QString quoted(const QString &text)
{
    // Cut to 40 characters plus an ellipsis, to keep messages short.
    return QLatin1Char('"') + (text.size() > 40 ? text.left(40) + QChar(0x2026) : text)
           + QLatin1Char('"');
}

Facts gather(const PageText &page)
{
    Facts facts;
    // Counts from scripts are collected first, then checked along with the visible ones.
    for (const QString &script : page.scripts)
        facts.counts.append(scriptCounts(script));
    const QStringList &pieces = page.pieces;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        bool labelled = false;
        // Only the first label that matches is used; the break at the end of the switch stops the
        // search.
        for (const auto &label : kLabels) {
            QString rest;
            bool colon = false;
            if (!readLabel(piece, QLatin1String(label.text), &rest, &colon))
                continue;
            labelled = true;
            // A label alone in its piece takes the next piece as its value, as in a table with
            // "Current bid:" and "US $5.00" in separate cells. The next piece is still read on its
            // own in the next round, so a count there is gathered twice with the same value.
            // value() gives an empty string past the last piece.
            const QString value = !rest.isEmpty() ? rest : pieces.value(i + 1);
            const QString named =
                QString::fromLatin1(label.text) + (colon ? QStringLiteral(":") : QString());
            switch (label.kind) {
            case Label::Price: {
                PageMoney money;
                QStringView after;
                switch (readMoney(value, &money, &after)) {
                case MoneyRead::Ok:
                    facts.prices.append(money);
                    facts.trailing(after);
                    break;
                case MoneyRead::UnknownCurrency:
                    facts.trouble(
                        QStringLiteral("the price %1 is in a currency that is not known here")
                            .arg(quoted(value)));
                    break;
                // Without a colon the label may just be a word in a sentence, such as "Price drops
                // daily", so a value that does not read is ignored there.
                case MoneyRead::NotMoney:
                    if (colon)
                        facts.trouble(QStringLiteral("the price after %1 does not read: %2")
                                          .arg(quoted(named), quoted(value)));
                    break;
                }
                break;
            }
            case Label::Count: {
                int count = 0;
                QStringView after;
                if (readCount(value, true, &count, &after)) {
                    facts.counts.append(count);
                    facts.trailing(after);
                } else if (colon) {
                    facts.trouble(QStringLiteral("the bid count after %1 does not read: %2")
                                      .arg(quoted(named), quoted(value)));
                }
                break;
            }
            case Label::Bidder: {
                QString name;
                if (readBidder(value, &name))
                    facts.bidders.append(name);
                else if (colon)
                    facts.bidderUnclear = true;
                break;
            }
            }
            break;
        }
        if (labelled)
            continue;
        // Unlabelled pieces are tried in this order, and only the first kind that applies is
        // taken.
        int count = 0;
        QStringView after;
        if (readCount(piece, false, &count, &after)) {
            facts.counts.append(count);
            facts.trailing(after);
        } else if (saysEnded(piece)) {
            facts.ended = true;
        } else if (const std::optional<Reserve> r = readReserve(piece)) {
            facts.reserve(*r);
        } else if (piece.startsWith(QLatin1String("Not sold: reserve not met"),
                                    Qt::CaseInsensitive)) {
            facts.reserve(Reserve::NotMet);
        } else if (piece.startsWith(QLatin1String("Not sold: no bids"), Qt::CaseInsensitive)) {
            // "Not sold: no bids" counts as a page that shows zero bids.
            facts.counts.append(0);
        }
    }
    return facts;
}

// Only the problem is set; every other field keeps the default of ItemPageState.
ItemPageState unreadable(const QString &problem)
{
    ItemPageState state;
    state.problem = problem;
    return state;
}

}  // namespace

// Example: 123450 cents in EUR gives "EUR 1234,50". A currency ending in a sign gets no space:
// "$1234.50", "US $1234.50". MoneyText does no grouping, so the only dot replaced is the decimal
// one.
QString MoneyShown(Cents cents, const QString &currency)
{
    QString amount = MoneyText(cents);
    if (currency == QLatin1String("EUR"))
        amount.replace(QLatin1Char('.'), QLatin1Char(','));
    if (currency.isEmpty())
        return amount;
    return currency + (currency.back().isLetter() ? QStringLiteral(" ") : QString()) + amount;
}

ItemPageState ReadItemPage(const QString &html)
{
    // The first problem from gathering wins before any agreement check.
    const Facts facts = gather(pageText(html));
    if (!facts.problem.isEmpty())
        return unreadable(facts.problem);
    // Every price is compared with the first, currency first, so that mixed currencies get their
    // own message. The first round compares the first price with itself and passes.
    for (const PageMoney &price : facts.prices) {
        const PageMoney &first = facts.prices.first();
        if (price.currency != first.currency)
            return unreadable(QStringLiteral("it gives prices in two currencies, %1 and %2, "
                                             "which are not compared")
                                  .arg(MoneyShown(first.cents, first.currency),
                                       MoneyShown(price.cents, price.currency)));
        if (!(price == first))
            return unreadable(QStringLiteral("it gives two different prices, %1 and %2")
                                  .arg(MoneyShown(first.cents, first.currency),
                                       MoneyShown(price.cents, price.currency)));
    }
    for (int count : facts.counts) {
        if (count != facts.counts.first())
            return unreadable(QStringLiteral("it gives two different bid counts, %1 and %2")
                                  .arg(facts.counts.first())
                                  .arg(count));
    }
    for (const QString &bidder : facts.bidders) {
        // Bidders that differ only in case are taken as the same.
        if (bidder.compare(facts.bidders.first(), Qt::CaseInsensitive) != 0)
            return unreadable(QStringLiteral("it names two different bidders, %1 and %2")
                                  .arg(facts.bidders.first(), bidder));
    }
    if (facts.reserveMet && facts.reserveNotMet)
        return unreadable(
            QStringLiteral("it says both that the reserve is met and that it is not"));

    ItemPageState state;
    if (!facts.prices.isEmpty()) {
        state.price = facts.prices.first().cents;
        state.currency = facts.prices.first().currency;
    }
    // kBidsNotShown marks a page with no count anywhere.
    state.bids = facts.counts.isEmpty() ? kBidsNotShown : facts.counts.first();
    state.reserve = facts.reserveMet      ? Reserve::Met
                    : facts.reserveNotMet ? Reserve::NotMet
                                          : Reserve::None;
    // The unclear flag blanks the name even when another piece gave a masked bidder.
    const QString bidder =
        facts.bidders.isEmpty() || facts.bidderUnclear ? QString() : facts.bidders.first();
    // A page that does not say the bidding ended is running and must show a price.
    if (!facts.ended) {
        if (facts.prices.isEmpty())
            return unreadable(QStringLiteral("it shows no price"));
        state.stage = Stage::Running;
        state.highBidder = bidder;
        return state;
    }
    // An ended page with zero bids has no winner; naming one contradicts it.
    if (state.bids == 0) {
        if (!facts.bidders.isEmpty())
            return unreadable(
                QStringLiteral("it says nobody bid, yet names %1").arg(facts.bidders.first()));
        state.stage = Stage::NoBids;
        return state;
    }
    // An ended auction whose reserve was not met needs neither a price nor a winner.
    if (state.reserve == Reserve::NotMet) {
        state.stage = Stage::ReserveNotMet;
        return state;
    }
    // Example: an ended page with a price, "a***e" as winner, no count and no reserve line reaches
    // Sold; without the name it is unreadable, "but not who won".
    if (bidder.isEmpty() || facts.prices.isEmpty())
        return unreadable(QStringLiteral("it says the bidding has ended, but not %1")
                              .arg(facts.prices.isEmpty() ? QStringLiteral("at what price")
                                                          : QStringLiteral("who won")));
    state.stage = Stage::Sold;
    state.highBidder = bidder;
    return state;
}

QString StageWord(Stage stage)
{
    // Unreadable leaves the switch and shares the final return with any value outside the enum.
    switch (stage) {
    case Stage::Running:
        return QStringLiteral("running");
    case Stage::Sold:
        return QStringLiteral("sold");
    case Stage::ReserveNotMet:
        return QStringLiteral("reserve-not-met");
    case Stage::NoBids:
        return QStringLiteral("no-bids");
    case Stage::Unreadable:
        break;
    }
    return QStringLiteral("unreadable");
}

// The inverse of StageWord, by trying each stage's word; the match is exact and case-sensitive.
bool StageFromWord(const QString &word, Stage *stage)
{
    for (Stage s :
         {Stage::Unreadable, Stage::Running, Stage::Sold, Stage::ReserveNotMet, Stage::NoBids}) {
        if (word == StageWord(s)) {
            *stage = s;
            return true;
        }
    }
    return false;
}

QString MoneyText(Cents cents)
{
    const bool negative = cents < 0;
    // Through the unsigned type, so that the most negative value has a magnitude too.
    const quint64 magnitude = negative ? 0 - quint64(cents) : quint64(cents);
    // Example: -5 gives magnitude 5, so "-0.05"; the cents are padded to two digits with '0'.
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

// Reads a plain figure with no sign and no currency: optional comma groups and one or two decimals
// after the first '.'. Unlike readFigure, it accepts a single decimal and an empty whole part.
bool ParseMoney(const QString &text, Cents *cents)
{
    const QString t = text.trimmed();
    // The first '.' splits the text, so "1.2.3" leaves the fraction "2.3", which is too long and
    // is refused.
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    const QStringView whole = point < 0 ? QStringView(t) : QStringView(t).left(point);
    const QStringView fraction = point < 0 ? QStringView() : QStringView(t).mid(point + 1);
    if (whole.isEmpty() && fraction.isEmpty())
        return false;
    // "5." is refused for its empty fraction.
    if (point >= 0 && (fraction.isEmpty() || fraction.size() > 2))
        return false;
    Cents value = 0;
    int digits = 0;
    qsizetype groupLength = 0;
    bool grouped = false;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        const QChar c = whole.at(i);
        if (c == QLatin1Char(',')) {
            // The first group holds one to three digits, every later one exactly three.
            if (groupLength == 0 || groupLength > 3 || (grouped && groupLength != 3))
                return false;
            grouped = true;
            groupLength = 0;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        if (++digits > 13)
            return false;
        ++groupLength;
        value = value * 10 + (c.unicode() - '0');
    }
    if (grouped && groupLength != 3)
        return false;
    Cents fractionValue = 0;
    for (qsizetype i = 0; i < 2; ++i) {
        // A missing second decimal is read as '0': "1,234.5" gives 1234 and then 50, so 123450
        // cents; ".5" gives 50.
        const QChar c = i < fraction.size() ? fraction.at(i) : QLatin1Char('0');
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        fractionValue = fractionValue * 10 + (c.unicode() - '0');
    }
    *cents = value * 100 + fractionValue;
    return true;
}

// Bands are in cents and ascending, so the first band whose ceiling is above the price gives the
// step. Example: 1200 is below 2500, so 50. From 50000 up the step is 1000.
Cents BidIncrement(Cents price)
{
    static const struct {
        Cents below;
        Cents step;
    } kBands[] = {{100, 5}, {500, 25}, {2500, 50}, {10000, 100}, {25000, 250}, {50000, 500}};
    for (const auto &band : kBands) {
        if (price < band.below)
            return band.step;
    }
    return 1000;
}

namespace {

// The first or last character, a surrogate pair kept whole.
QString firstCharacter(const QString &text)
{
    // A high surrogate at the start takes its partner along, so a character outside the BMP is not
    // cut in half.
    return text.left(text.size() > 1 && text.at(0).isHighSurrogate() ? 2 : 1);
}

QString lastCharacter(const QString &text)
{
    return text.right(text.size() > 1 && text.at(text.size() - 1).isLowSurrogate() ? 2 : 1);
}

}  // namespace

// Example: "alice" becomes "a***e". A one-character id repeats that character on both sides, and
// an empty id gives an empty string.
QString MaskedBidder(const QString &userId)
{
    if (userId.isEmpty())
        return QString();
    return firstCharacter(userId) + QStringLiteral("***") + lastCharacter(userId);
}

bool IsMaskOf(const QString &masked, const QString &userId)
{
    // Compared with case ignored, like the bidder check in ReadItemPage; an empty id never
    // matches, even an empty mask.
    return !userId.isEmpty() && masked.compare(MaskedBidder(userId), Qt::CaseInsensitive) == 0;
}
