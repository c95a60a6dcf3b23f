#pragma once
// What every fuzz target shares: a check that stops the run with a message the sanitizer
// report then follows, the fuzzer's bytes as the text forms the readers meet, and the number
// text round trip that the grid, the job file and the acknowledgement file all rely on.
#include "numbertext.h"
#include "textfile.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzzcheck {

[[noreturn]] inline void Fail(const char *file, int line, const char *what, const QString &detail)
{
    std::fprintf(stderr, "%s:%d: broken invariant: %s\n", file, line, what);
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n", qUtf8Printable(detail));
    std::abort();  // libFuzzer saves the input as a crash
}

// Readable form of a text for the failure message: non-printable codes as \uXXXX.
inline QString Shown(const QString &text)
{
    QString out;
    for (const QChar c : text.left(200)) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return QLatin1Char('"') + out + QLatin1Char('"');
}

inline QString Shown(const QByteArray &bytes)
{
    return Shown(QString::fromLatin1(bytes));
}

inline QByteArray Bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The texts a reader of QString sees: the bytes as the files and pages bring them (the narrow
// encoding), and the same bytes taken as UTF-16 code units, which reaches every code a browser
// could hand over, lone surrogates included.
inline std::vector<QString> Texts(const uint8_t *data, size_t size)
{
    std::vector<QString> texts;
    texts.push_back(FromNarrow(Bytes(data, size)));
    std::vector<char16_t> units(size / 2);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
    texts.push_back(QString::fromUtf16(units.data(), qsizetype(units.size())));
    return texts;
}

// The decimal separators the number text meets: the point, the comma, and a separator that
// is not ASCII at all.
inline const std::vector<QLocale> &Locales()
{
    static const std::vector<QLocale> locales = {QLocale::c(),
                                                 QLocale(QLocale::German, QLocale::Germany),
                                                 QLocale(QLocale::Arabic, QLocale::Egypt)};
    return locales;
}

// Every finite double written as number text reads back: to a value within the 15 significant
// digits the text keeps, and to one that writes the same text again.
inline void CheckNumberTextRoundTrip(double value, const char *file, int line)
{
    if (!std::isfinite(value))
        return;
    const QString text = FloatToText(value);
    const QString detail =
        QStringLiteral("%1 written as %2").arg(QString::number(value, 'g', 17), Shown(text));
    double back = 0;
    if (!TryTextToFloat(text, &back))
        Fail(file, line, "FloatToText gives a text that TryTextToFloat refuses", detail);
    if (back != value && std::fabs(back - value) > 5.2e-15 * std::fabs(value))
        Fail(file, line, "number text reads back to another value",
             detail + QStringLiteral(", read as %1").arg(QString::number(back, 'g', 17)));
    if (FloatToText(back) != text)
        Fail(file, line, "number text read back writes another text",
             detail + QStringLiteral(", then %1").arg(Shown(FloatToText(back))));
    int significant = 0;
    bool leading = true;
    for (const QChar c : text) {
        if (c == QLatin1Char('E'))
            break;
        if (c.isDigit() && !(leading && c == QLatin1Char('0'))) {
            leading = false;
            ++significant;
        }
    }
    if (significant > 15)
        Fail(file, line, "number text keeps more than 15 significant digits", detail);
}

}  // namespace fuzzcheck

#define FUZZ_CHECK(condition, detail)                                                              \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::fuzzcheck::Fail(__FILE__, __LINE__, #condition, (detail));                           \
    } while (false)

#define FUZZ_NUMBER_ROUND_TRIP(value)                                                              \
    ::fuzzcheck::CheckNumberTextRoundTrip((value), __FILE__, __LINE__)
