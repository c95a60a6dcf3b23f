/*
 * Reads an auction item page in two passes: textLines flattens the HTML into decoded,
 * blank-collapsed text lines, and ReadItemPage matches labelled lines to build either a running
 * state or an ended result. ReadItemPage reads every price it finds through ParseMoney, and
 * MoneyText writes cents back in the same dotted form. BidIncrement, the stage words and the
 * bidder masks are separate helpers that share the Cents and Stage types. No state survives
 * between calls: apart from constant tables, each function works only on its arguments.
 */
#include "itempage.h"

#include <QStringList>

namespace {

// Tags that end a line of text; a table cell only separates words, so that a label in one cell
// and its value in the next still read as one line.
bool isBlockTag(QStringView name)
{
    // Tags in neither this list nor the cell test, such as "span" or "b", add nothing at all, so
    // "<span>a</span><span>b</span>" reads as "ab".
    static const char *const kBlocks[] = {
        "p",     "br",   "div",  "tr",   "li",    "ul",      "ol",      "h1",     "h2",
        "h3",    "h4",   "h5",   "h6",   "table", "hr",      "dt",      "dd",     "dl",
        "title", "form", "body", "head", "html",  "section", "article", "header", "footer"};
    for (const char *block : kBlocks) {
        if (name.compare(QLatin1String(block), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isCellTag(QStringView name)
{
    return name.compare(QLatin1String("td"), Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String("th"), Qt::CaseInsensitive) == 0;
}

QString decodeEntities(const QString &text)
{
    // With no ampersand there is nothing to decode, and the text is returned as it came.
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A reference is tried only when a semicolon follows within 10 characters; otherwise the
        // ampersand is copied as plain text, as in "AT&T".
        const qsizetype semicolon = c == QLatin1Char('&') ? text.indexOf(QLatin1Char(';'), i) : -1;
        if (semicolon < 0 || semicolon - i > 10) {
            out += c;
            continue;
        }
        // The name between '&' and ';', such as "#x41" for "&#x41;" or "amp" for "&amp;".
        const QStringView name = QStringView(text).mid(i + 1, semicolon - i - 1);
        char32_t code = 0;
        if (name == QLatin1String("amp"))
            code = '&';
        else if (name == QLatin1String("lt"))
            code = '<';
        else if (name == QLatin1String("gt"))
            code = '>';
        else if (name == QLatin1String("quot"))
            code = '"';
        else if (name == QLatin1String("apos"))
            code = '\'';
        else if (name == QLatin1String("nbsp"))
            code = ' ';
        else if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            // "&#x41;" gives the name "#x41", which is hex, so "41" is read in base 16 to 65;
            // "&#65;" reads the same value in base 10. "&#x;" fails to parse and stays text.
            const bool hex = name.size() > 1
                             && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X'));
            const uint value = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            // Zero, values past 0x10FFFF and the surrogate range leave code at 0, so the reference
            // is kept as text.
            if (ok && value > 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF))
                code = value;
        }
        // Unknown names such as "&copy;" are kept: only the ampersand is copied here, and the rest
        // of the reference follows as ordinary characters.
        if (code == 0) {
            out += c;
            continue;
        }
        out += QString::fromUcs4(&code, 1);
        // Jump to the semicolon; the loop's ++i then moves to the character after it.
        i = semicolon;
    }
    return out;
}

// The page's text, one entry per line, blanks collapsed, empty lines left out.
QStringList textLines(const QString &html)
{
    QStringList lines;
    QString line;
    const auto endLine = [&] {
        // Entities are decoded only after tags are stripped, so "&lt;b&gt;" becomes the text "<b>"
        // and is never taken for a tag.
        QString done = decodeEntities(line).simplified();
        if (!done.isEmpty())
            lines.append(done);
        line.clear();
    };
    const qsizetype size = html.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = html.at(i);
        if (c != QLatin1Char('<')) {
            // Source line breaks become blanks because only tags end a line; a value wrapped over
            // two source lines stays on one text line.
            line += c == QLatin1Char('\r') || c == QLatin1Char('\n') ? QLatin1Char(' ') : c;
            continue;
        }
        // A comment is skipped whole, even if it contains '>'. i lands on the final '>' of "-->".
        // An unclosed comment or tag stops the scan, and the final endLine still keeps the text
        // gathered so far.
        if (QStringView(html).mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype close = html.indexOf(QLatin1String("-->"), i + 4);
            if (close < 0)
                break;
            i = close + 2;
            continue;
        }
        const qsizetype close = html.indexOf(QLatin1Char('>'), i + 1);
        if (close < 0)
            break;
        qsizetype start = i + 1;
        // The name is the run of letters and digits after '<' or '</': "<br/>" gives "br", "<td
        // class=x>" gives "td", and "<!DOCTYPE html>" gives an empty name that matches nothing.
        const bool closing = start < close && html.at(start) == QLatin1Char('/');
        if (closing)
            ++start;
        qsizetype stop = start;
        while (stop < close && html.at(stop).isLetterOrNumber())
            ++stop;
        const QStringView name = QStringView(html).mid(start, stop - start);
        i = close;
        // What a script or a style holds is not text of the page.
        if (!closing
            && (name.compare(QLatin1String("script"), Qt::CaseInsensitive) == 0
                || name.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0)) {
            // The closing tag is searched for without regard to case, starting at the opening
            // tag's '>'. i is set one before it so that ++i lands on its '<', and that closing tag
            // is then read as an ordinary tag, which adds nothing.
            const qsizetype end =
                html.indexOf(QLatin1String("</") + name.toString(), close, Qt::CaseInsensitive);
            if (end < 0)
                break;
            i = end - 1;
            continue;
        }
        // Opening and closing forms both count, so "</p>" ends a line as "<p>" does; empty lines
        // from nested blocks are dropped by endLine.
        if (isBlockTag(name))
            endLine();
        else if (isCellTag(name))
            line += QLatin1Char(' ');
    }
    // Keeps the text after the last block tag.
    endLine();
    return lines;
}

// The rest of the line after label, when the line begins with it.
bool afterLabel(const QString &line, QLatin1String label, QString *rest)
{
    // Matches only at the start and ignores case, so "bids:3" yields "3" for the label "Bids:".
    if (!line.startsWith(label, Qt::CaseInsensitive))
        return false;
    *rest = line.mid(label.size()).trimmed();
    return true;
}

bool parseCount(const QString &text, int *count)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // text must not be empty, because at(0) is read unchecked; ReadItemPage tests isEmpty first.
    // The first-character test refuses a leading sign such as "+5" that toInt would accept.
    if (!ok || value < 0 || !text.at(0).isDigit())
        return false;
    *count = value;
    return true;
}

}  // namespace

ItemPageState ReadItemPage(const QString &html)
{
    // The Seen flags keep the first line with each label, so a later line with the same label
    // cannot overwrite it. The high bidder likewise keeps its first non-empty value.
    bool ended = false;
    bool priceSeen = false, priceOk = false;
    bool bidsSeen = false, bidsOk = false;
    bool winnerSeen = false, finalSeen = false, finalOk = false;
    bool reserveUnsold = false, reserveUnsoldOk = false, noBids = false;
    ItemPageState running;
    QString winner;
    Cents finalPrice = 0, highest = 0;
    QString rest;
    // The branches are tried in order, and each line feeds at most one of them.
    for (const QString &line : textLines(html)) {
        if (!priceSeen && afterLabel(line, QLatin1String("Current price:"), &rest)) {
            priceSeen = true;
            priceOk = ParseMoney(rest, &running.price);
        } else if (!bidsSeen && afterLabel(line, QLatin1String("Bids:"), &rest)) {
            bidsSeen = true;
            // "Bids:" with nothing after it counts as seen but unreadable, which makes a running
            // page Unreadable.
            bidsOk = !rest.isEmpty() && parseCount(rest, &running.bids);
        } else if (running.highBidder.isEmpty()
                   && afterLabel(line, QLatin1String("High bidder:"), &rest)) {
            running.highBidder = rest;
        } else if (line.compare(QLatin1String("Reserve not met"), Qt::CaseInsensitive) == 0
                   || line.compare(QLatin1String("Reserve not met."), Qt::CaseInsensitive) == 0) {
            running.reserve = Reserve::NotMet;
        } else if (line.compare(QLatin1String("Reserve met"), Qt::CaseInsensitive) == 0
                   || line.compare(QLatin1String("Reserve met."), Qt::CaseInsensitive) == 0) {
            running.reserve = Reserve::Met;
        } else if (afterLabel(line, QLatin1String("Bidding has ended"), &rest)) {
            // Anything after "Bidding has ended" on the same line is ignored.
            ended = true;
        } else if (!winnerSeen && afterLabel(line, QLatin1String("Winning bidder:"), &rest)) {
            winnerSeen = true;
            winner = rest;
        } else if (!finalSeen && afterLabel(line, QLatin1String("Final price:"), &rest)) {
            finalSeen = true;
            finalOk = ParseMoney(rest, &finalPrice);
        } else if (!reserveUnsold
                   && afterLabel(line, QLatin1String("Not sold: reserve not met"), &rest)) {
            reserveUnsold = true;
            // The highest bid must be on the same line. For "Not sold: reserve not met. Highest
            // bid: 12.50", rest is ". Highest bid: 12.50", then "Highest bid: 12.50", so amount is
            // "12.50" and highest is 1250.
            if (rest.startsWith(QLatin1Char('.')))
                rest = rest.mid(1).trimmed();
            QString amount;
            reserveUnsoldOk = afterLabel(rest, QLatin1String("Highest bid:"), &amount)
                              && ParseMoney(amount, &highest);
        } else if (afterLabel(line, QLatin1String("Not sold: no bids"), &rest)) {
            noBids = true;
        }
    }

    ItemPageState state;
    if (ended) {
        // Two results, or a result whose figures do not read, are no result.
        const int results = int(winnerSeen || finalSeen) + int(reserveUnsold) + int(noBids);
        // A winner line and a final-price line together count as one result. A "Final price:" line
        // next to "Not sold: no bids" makes two results, and an ended page with no result line
        // makes none.
        if (results != 1)
            return state;
        // Sold needs both a non-empty winner and a final price that reads.
        if (winnerSeen || finalSeen) {
            if (winner.isEmpty() || !finalOk)
                return state;
            state.stage = Stage::Sold;
            state.price = finalPrice;
            state.highBidder = winner;
        } else if (reserveUnsold) {
            if (!reserveUnsoldOk)
                return state;
            state.stage = Stage::ReserveNotMet;
            state.price = highest;
            state.reserve = Reserve::NotMet;
        } else {
            state.stage = Stage::NoBids;
        }
        // The count from "Bids:" carries over only if it read; otherwise bids stays 0. The running
        // high bidder and reserve are not carried over.
        if (bidsOk)
            state.bids = running.bids;
        return state;
    }
    // A running page needs a readable current price. A missing "Bids:" line is allowed, and bids
    // stays 0.
    if (!priceOk || (bidsSeen && !bidsOk))
        return state;
    running.stage = Stage::Running;
    return running;
}

QString StageWord(Stage stage)
{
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
    // Unreadable, and any value outside the listed cases, gives "unreadable".
    return QStringLiteral("unreadable");
}

bool StageFromWord(const QString &word, Stage *stage)
{
    // Compares against StageWord itself, so the words accepted are exactly those it writes; the
    // comparison is case-sensitive, so "Sold" is refused.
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
    // 123456 gives "1234.56"; -5 has magnitude 5 and gives "-0.05".
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

bool ParseMoney(const QString &text, Cents *cents)
{
    const QString t = text.trimmed();
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    // "25" has no fraction, and ".50" has an empty whole part with fraction "50". "." leaves both
    // parts empty and is refused; "25." and "25.505" fail the fraction test.
    const QStringView whole = point < 0 ? QStringView(t) : QStringView(t).left(point);
    const QStringView fraction = point < 0 ? QStringView() : QStringView(t).mid(point + 1);
    if (whole.isEmpty() && fraction.isEmpty())
        return false;
    if (point >= 0 && (fraction.isEmpty() || fraction.size() > 2))
        return false;
    Cents value = 0;
    int digits = 0;
    qsizetype groupLength = 0;
    bool grouped = false;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        const QChar c = whole.at(i);
        // "1,234" passes. In "1,23,456" the second comma follows a group of two and is refused.
        // ",5" and "1234,567" are refused at their comma.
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
        // Thirteen digits keep the result far inside qint64: 9999999999999 * 100 + 99 is below
        // 1e15.
        if (++digits > 13)
            return false;
        ++groupLength;
        value = value * 10 + (c.unicode() - '0');
    }
    // The group after the last comma must have three digits, so "25,50" and "1,23" are refused.
    if (grouped && groupLength != 3)
        return false;
    Cents fractionValue = 0;
    // A single decimal is padded with '0': "25.5" gives fraction 50, for 2550 cents. A sign or
    // other non-digit anywhere is refused, so nothing negative passes.
    for (qsizetype i = 0; i < 2; ++i) {
        const QChar c = i < fraction.size() ? fraction.at(i) : QLatin1Char('0');
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        fractionValue = fractionValue * 10 + (c.unicode() - '0');
    }
    *cents = value * 100 + fractionValue;
    return true;
}

Cents BidIncrement(Cents price)
{
    static const struct {
        Cents below;
        Cents step;
    } kBands[] = {{100, 5}, {500, 25}, {2500, 50}, {10000, 100}, {25000, 250}, {50000, 500}};
    // Bands are in cents and exclusive at the top. A price of 2499 steps by 50; 2500 is not below
    // 2500, so it steps by 100. Prices of 50000 and up step by 1000.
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
    // A string that is one supplementary character of two code units is returned whole by both
    // helpers.
    return text.left(text.size() > 1 && text.at(0).isHighSurrogate() ? 2 : 1);
}

QString lastCharacter(const QString &text)
{
    return text.right(text.size() > 1 && text.at(text.size() - 1).isLowSurrogate() ? 2 : 1);
}

}  // namespace

QString MaskedBidder(const QString &userId)
{
    // An empty id has no first or last character.
    if (userId.isEmpty())
        return QString();
    return firstCharacter(userId) + QStringLiteral("***") + lastCharacter(userId);
}

bool IsMaskOf(const QString &masked, const QString &userId)
{
    // An empty id never matches, not even an empty masked name, though MaskedBidder would return
    // empty for it.
    return !userId.isEmpty() && masked.compare(MaskedBidder(userId), Qt::CaseInsensitive) == 0;
}
