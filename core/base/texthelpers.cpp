/*
 * String helpers with 1-based positions, cutting and line flattening, and a reversible per-byte
 * shift of password text by the amount in kAmounts at the byte's position modulo 6.
 */
#include "texthelpers.h"

#include "numbertext.h"

namespace {

const int kAmounts[6] = {-2, -1, 0, 1, 2, 3};

}  // namespace

int Pos(const QString &sub, const QString &text)
{
    // indexOf gives -1 when absent, so absence comes out as 0.
    return int(text.indexOf(sub)) + 1;
}

QString Copy(const QString &text, int index, int count)
{
    if (count <= 0 || index > text.size())
        return QString();
    if (index < 1) {
        // A start before 1 eats into the count: Copy("abcdef", -1, 4) keeps 2 characters, "ab".
        count += index - 1;
        index = 1;
        if (count <= 0)
            return QString();
    }
    return text.mid(index - 1, count);
}

QString CutText(const QString &text, int length)
{
    if (text.size() <= length)
        return text;
    // Never between the two halves of a surrogate pair.
    qsizetype end = length;
    // When the last kept code unit is the first half of a pair, one fewer character is kept before
    // the ellipsis.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end) + QChar(0x2026);
}

QString SingleLine(const QString &text)
{
    QString line = text;
    // Each break code unit becomes one blank, so "\r\n" turns into two blanks and the length stays
    // the same.
    for (QChar &c : line) {
        switch (c.unicode()) {
        case u'\r':
        case u'\n':
        case 0x0085:  // next line
        case 0x2028:  // line separator
        case 0x2029:  // paragraph separator
        case 0xFDD0:  // what plain-text editors use as a paragraph break
            c = QLatin1Char(' ');
            break;
        default:
            break;
        }
    }
    return line;
}

bool TextIsNumber(const QString &text)
{
    return TryTextToFloat(text, nullptr);
}

QByteArray ScrambleText(const QByteArray &text)
{
    QByteArray out = text;
    for (int i = 0; i < out.size(); ++i) {
        const int amount = kAmounts[i % 6];
        unsigned char c = static_cast<unsigned char>(out[i] + amount);
        // Only a code equal to -amount lands on 0; it is stored as amount, which UnscrambleText
        // maps back.
        if (c == 0)
            c = static_cast<unsigned char>(amount);  // what a 0 would have become here
        out[i] = static_cast<char>(c);
    }
    return out;
}

QByteArray UnscrambleText(const QByteArray &text)
{
    QByteArray out = text;
    for (int i = 0; i < out.size(); ++i) {
        const int amount = kAmounts[i % 6];
        unsigned char c = static_cast<unsigned char>(out[i] - amount);
        if (c == 0)
            c = static_cast<unsigned char>(-amount);  // the carried code that scrambles to 0
        out[i] = static_cast<char>(c);
    }
    return out;
}
