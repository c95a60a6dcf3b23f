// The settings file: any file reads without harm, and writing a key reads back the written
// value while every other line stays byte for byte.
#include "fuzzcheck.h"
#include "inifile.h"

#include <utility>

using fuzzcheck::Shown;

namespace {

// A value no read can give: values never hold a line break.
const QByteArray kMissing = "\n";

// The names the programs use are plain words; a name the file format cannot carry (a key with
// '=' or starting with ';' or '[', a section with ']', blanks around, a line break) is not
// written by the programs and so not checked here.
bool usableName(const QString &name, bool isKey)
{
    const QByteArray bytes = ToNarrow(name);
    if (FromNarrow(bytes) != name || bytes.trimmed() != bytes || bytes.contains('\r')
        || bytes.contains('\n'))
        return false;
    if (isKey)
        return !bytes.isEmpty() && !bytes.contains('=') && !bytes.startsWith(';')
               && !bytes.startsWith('[');
    return !bytes.contains(']');
}

// Section names and keys as they stand in the file, found more loosely than the reader does:
// the checks then also meet names that only look like the file's.
void namesInFile(const QList<LineWithBreak> &lines, QList<QString> *sections, QList<QString> *keys)
{
    for (const LineWithBreak &line : lines) {
        const QByteArray t = line.text.trimmed();
        if (t.startsWith('[')) {
            const int close = t.indexOf(']');
            sections->append(FromNarrow((close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed()));
        } else if (line.text.contains('=')) {
            keys->append(FromNarrow(line.text.left(line.text.indexOf('=')).trimmed()));
        }
    }
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The written file is the old one with exactly one change: the key's line replaced, or the key
// line inserted, or the section and its key line added at the end; a last line without a break
// gets one when a line follows it.
void checkOnlyItsLine(const QByteArray &before, const QByteArray &after, const QString &section,
                      const QByteArray &newLine, const QString &context)
{
    // An editor's byte-order mark in front stays there; the lines are those behind it.
    const QByteArray oldBody = WithoutByteOrderMark(before);
    const QByteArray newBody = WithoutByteOrderMark(after);
    FUZZ_CHECK(before.size() - oldBody.size() == after.size() - newBody.size(),
               context + " moves the byte-order mark");
    QList<LineWithBreak> old = SplitLinesWithBreaks(oldBody);
    const QList<LineWithBreak> now = SplitLinesWithBreaks(newBody);
    const auto same = [](const LineWithBreak &a, const LineWithBreak &b) {
        return a.text == b.text && a.lineBreak == b.lineBreak;
    };
    if (now.size() == old.size()) {
        int changed = -1;
        for (int i = 0; i < old.size(); ++i) {
            if (!same(old[i], now[i])) {
                FUZZ_CHECK(changed < 0, context + " changes two lines");
                changed = i;
            }
        }
        if (changed >= 0) {
            FUZZ_CHECK(now[changed].text == newLine
                           && now[changed].lineBreak == old[changed].lineBreak,
                       context + " replaces a line with " + Shown(now[changed].text));
        } else {
            FUZZ_CHECK(old.size() > 0, context);  // the same value written again: nothing changes
        }
        return;
    }
    if (now.size() == old.size() + 1) {
        int at = 0;
        while (at < old.size() && same(old[at], now[at]))
            ++at;
        if (at == old.size() - 1 && old[at].lineBreak.isEmpty() && now[at].text == old[at].text
            && now[at].lineBreak == "\r\n")
            ++at;  // the last line, given the break it lacked
        FUZZ_CHECK(now[at].text == newLine && now[at].lineBreak == "\r\n",
                   context + " inserts " + Shown(now[at].text));
        for (int i = at; i < old.size(); ++i)
            FUZZ_CHECK(same(old[i], now[i + 1]), context + QStringLiteral(" moves line %1").arg(i));
        return;
    }
    if (!old.isEmpty() && old.last().lineBreak.isEmpty())
        old.last().lineBreak = "\r\n";
    FUZZ_CHECK(now.size() == old.size() + 2,
               context + QStringLiteral(" from %1 lines to %2").arg(old.size()).arg(now.size()));
    for (int i = 0; i < old.size(); ++i)
        FUZZ_CHECK(same(old[i], now[i]), context + QStringLiteral(" changes line %1").arg(i));
    FUZZ_CHECK(now[old.size()].text == '[' + ToNarrow(section) + ']' && now.last().text == newLine,
               context + " appends " + Shown(now[old.size()].text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file = fuzzcheck::Bytes(data, size);
    const QList<LineWithBreak> lines = SplitLinesWithBreaks(WithoutByteOrderMark(file));

    // Two names of the file's own and one it does not have, so that each write meets a key
    // line, a section without the key, and no section at all.
    QList<QString> sections, keys;
    namesInFile(lines, &sections, &keys);
    QList<QString> usableSections, usableKeys;
    for (const QString &s : std::as_const(sections)) {
        if (usableName(s, false) && usableSections.size() < 2)
            usableSections << s;
    }
    for (const QString &k : std::as_const(keys)) {
        if (usableName(k, true) && usableKeys.size() < 2)
            usableKeys << k;
    }
    usableSections << QStringLiteral("Fuzz new section");
    usableKeys << QStringLiteral("fuzzNewKey");
    QList<QByteArray> valuesBefore;
    for (const QString &s : std::as_const(usableSections)) {
        for (const QString &k : std::as_const(usableKeys)) {
            valuesBefore << IniValue(file, s, k, kMissing);
            FUZZ_CHECK(valuesBefore.last() == kMissing || valuesBefore.last().size() <= 2047,
                       Shown(k));
        }
    }

    // Values: the file's format characters, and the file's last line (any bytes but a break);
    // once, one too long to keep whole.
    QList<QByteArray> values = {QByteArray("x=[y];z"),
                                lines.isEmpty() ? QByteArray() : lines.last().text};
    bool longValue = true;

    for (const QString &section : std::as_const(usableSections)) {
        for (const QString &key : std::as_const(usableKeys)) {
            QList<QByteArray> toWrite = values;
            if (longValue)
                toWrite << QByteArray(2100, 'v');
            longValue = false;
            for (const QByteArray &value : std::as_const(toWrite)) {
                const QString context =
                    QStringLiteral("[%1] %2=%3").arg(Shown(section), Shown(key), Shown(value));
                const QByteArray written = IniWithValue(file, section, key, value);
                FUZZ_CHECK(IniValue(written, section, key, kMissing) == value.left(2047),
                           context + " reads back "
                               + Shown(IniValue(written, section, key, kMissing)));
                checkOnlyItsLine(file, written, section, ToNarrow(key) + '=' + value, context);
                if (value != values.first())
                    continue;
                // Every other key of every section reads as it did.
                int n = 0;
                for (const QString &s : std::as_const(usableSections)) {
                    for (const QString &k : std::as_const(usableKeys)) {
                        const QByteArray &old = valuesBefore.at(n++);
                        if (!(sameName(s, section) && sameName(k, key)))
                            FUZZ_CHECK(IniValue(written, s, k, kMissing) == old,
                                       context + " changes [" + s + "] " + k);
                    }
                }
            }
        }
    }
    return 0;
}
