/*
 * Writes doubles as text with 15 significant digits and reads such texts back, with the locale's
 * decimal separator in both directions. FloatToText lets snprintf do the rounding, then rebuilds
 * plain or exponent form from the bare digit string and its exponent. TryTextToFloat rewrites the
 * text into the C form and hands it to std::from_chars, which ignores the C locale. The integer
 * reader works digit by digit in 64-bit arithmetic, and the throwing variants only wrap the Try
 * functions.
 */
#include "numbertext.h"

#include "errors.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

QChar decimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    // Only the first character of the locale's decimal point is used; an empty one falls back to
    // '.'.
    return point.isEmpty() ? QLatin1Char('.') : point.at(0);
}

// Whether d.ddd...E<exponent> (the digits without their point) is within the range of a double.
bool fitsDouble(const QByteArray &digits, int exponent)
{
    const QByteArray c = digits.left(1) + '.' + digits.mid(1) + 'E' + QByteArray::number(exponent);
    double v = 0;
    // from_chars reports result_out_of_range for a value above the largest double, so the test is
    // whether the error code stays clear.
    return std::from_chars(c.constData(), c.constData() + c.size(), v).ec == std::errc();
}

}  // namespace

QString FloatToText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");

    // Let the C library do the rounding to 15 significant digits: d.ddddddddddddddE±x.
    char buf[64];
    // %.14E gives one digit before the point and 14 after, 15 significant digits in all, e.g.
    // 1234.5 as 1.23450000000000E+03.
    std::snprintf(buf, sizeof buf, "%.14E", value);
    const QByteArray text(buf);
    const bool negative = text.startsWith('-');
    const qsizetype ePos = text.indexOf('E');
    QByteArray digits = text.mid(negative ? 1 : 0, ePos - (negative ? 1 : 0));
    digits.remove(1, 1);  // the point after the first digit
    const int exponent = text.mid(ePos + 1).toInt();
    // Only at exponent 308 can rounding pass the largest double: 1.7976931348623157E308 prints as
    // 1.79769313486232E308, which from_chars refuses, and the loop turns the digits into
    // 179769313486231; a trailing 0 becomes 9 and borrows from the digit before it.
    if (exponent == std::numeric_limits<double>::max_exponent10 && !fitsDouble(digits, exponent)) {
        // The largest doubles round up past the largest double, to a text that no reader
        // takes back: they are written rounded toward zero instead.
        for (qsizetype i = digits.size() - 1; i >= 0; --i) {
            if (digits[i] != '0') {
                digits[i] = char(digits[i] - 1);
                break;
            }
            digits[i] = '9';
        }
    }
    // Example: 123450000000000 becomes 12345; at least one digit is always kept.
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);

    const QChar sep = decimalSeparator();
    QString out;
    if (negative)
        out += QLatin1Char('-');
    // 0.0001 is 1E-4; everything from there up to 999999999999999 (exponent 14) is plain.
    if (exponent >= -4 && exponent < 15) {
        if (exponent < 0) {
            out += QLatin1Char('0');
            out += sep;
            // Example: 0.00012 has exponent -4, so three zeros follow "0" and the separator before
            // the digits 12.
            out += QString(-exponent - 1, QLatin1Char('0'));
            out += QString::fromLatin1(digits);
        } else {
            const int intDigits = exponent + 1;
            // Example: 1234.5 has 4 integer digits and digits 12345, giving 1234 and then 5 after
            // the separator; 1E14 has the single digit 1 padded with 14 zeros.
            if (digits.size() <= intDigits) {
                out += QString::fromLatin1(digits);
                out += QString(intDigits - digits.size(), QLatin1Char('0'));
            } else {
                out += QString::fromLatin1(digits.left(intDigits));
                out += sep;
                out += QString::fromLatin1(digits.mid(intDigits));
            }
        }
    } else {
        out += QLatin1Char(digits.at(0));
        if (digits.size() > 1) {
            out += sep;
            out += QString::fromLatin1(digits.mid(1));
        }
        out += QLatin1Char('E');
        if (exponent < 0)
            out += QLatin1Char('-');
        out += QString::number(std::abs(exponent));
    }
    return out;
}

bool TryTextToFloat(const QString &text, double *value)
{
    const QChar sep = decimalSeparator();
    const QChar *p = text.constData();
    int i = 0;
    qsizetype n = text.size();
    while (i < n && p[i].isSpace())
        ++i;
    while (n > i && p[n - 1].isSpace())
        --n;
    // The number rewritten in the C form for from_chars; the grid reads many of them per tick,
    // so no allocation for ordinary lengths.
    char stack[64];
    QByteArray heap;
    char *plain = stack;
    // Each input character yields at most one output character, so n - i bytes are enough; the
    // extra byte is spare.
    if (n - i >= int(sizeof stack)) {
        heap.resize(n - i + 1);
        plain = heap.data();
    }
    int out = 0;
    const auto isDigit = [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; };
    if (i < n && p[i] == QLatin1Char('-'))
        plain[out++] = char(p[i++].unicode());
    else if (i < n && p[i] == QLatin1Char('+'))
        ++i;  // from_chars takes no plus sign
    int mantissaDigits = 0;
    while (i < n && isDigit(p[i])) {
        plain[out++] = char(p[i++].unicode());
        ++mantissaDigits;
    }
    if (i < n && p[i] == sep) {
        plain[out++] = '.';
        ++i;
        while (i < n && isDigit(p[i])) {
            plain[out++] = char(p[i++].unicode());
            ++mantissaDigits;
        }
    }
    // Refuses texts such as ".", "-" or "e5" that have no digit before any exponent.
    if (mantissaDigits == 0)
        return false;
    if (i < n && (p[i] == QLatin1Char('e') || p[i] == QLatin1Char('E'))) {
        plain[out++] = 'E';
        ++i;
        if (i < n && (p[i] == QLatin1Char('+') || p[i] == QLatin1Char('-')))
            plain[out++] = char(p[i++].unicode());
        int expDigits = 0;
        while (i < n && isDigit(p[i])) {
            plain[out++] = char(p[i++].unicode());
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    // Anything left over, such as a thousands separator or a second decimal separator, makes the
    // text no number.
    if (i != n)
        return false;
    double v = 0;
    // from_chars reads the C form whatever the process's C locale says.
    const std::from_chars_result r = std::from_chars(plain, plain + out, v);
    // The end-pointer test refuses any text from_chars stopped short of; infinities and NaN are
    // refused too, so the INF and NAN texts of FloatToText do not read back.
    if (r.ec != std::errc() || r.ptr != plain + out || std::isinf(v) || std::isnan(v))
        return false;
    // value may be null: TextIsNumber only wants the answer.
    if (value)
        *value = v;
    return true;
}

double TextToFloat(const QString &text)
{
    double v = 0;
    if (!TryTextToFloat(text, &v))
        throw ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

bool TryTextToInt(const QString &text, int *value)
{
    int i = 0;
    const qsizetype n = text.size();
    // Only the space character counts here, not tabs; trailing blanks reach the digit loop and
    // fail it.
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    int base = 10;
    if (i < n && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0')
               && (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digit after it, such as "-" or "0x", is no number.
    if (i >= n)
        return false;
    qint64 v = 0;
    for (; i < n; ++i) {
        const ushort c = text[i].unicode();
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0)
            return false;
        v = v * base + d;
        // One beyond int's maximum is let through so that -2147483648 (or -$80000000) can be read;
        // the test also stops v from overflowing on long texts.
        if (v > qint64(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    if (negative)
        v = -v;
    // Without a minus sign, 2147483648 is refused here.
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        return false;
    if (value)
        *value = int(v);
    return true;
}

int TextToInt(const QString &text)
{
    int v = 0;
    if (!TryTextToInt(text, &v))
        throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}
