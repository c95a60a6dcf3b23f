/*
 * Reads and writes single keys of an INI-style settings file, keeping lines as bytes and comparing
 * section and key names without regard to case. IniValue and IniWithValue do the work on bytes.
 * The IniFile methods open the file, pass its bytes through them and, for the typed calls, convert
 * values to and from narrow text. A write reads the whole file, rebuilds it with one line changed
 * and hands the result to a WholeFileWriter.
 */
#include "inifile.h"

#include "errors.h"
#include "numbertext.h"
#include "textfile.h"

#include <QFile>

namespace {

const int kMaxValueLength = 2047;

// A header is any trimmed line that begins with '[' and holds a ']'; the name is what lies before
// the first ']', trimmed, so "[ Main ] x" names "Main".
bool isSectionHeader(const QByteArray &line, QByteArray *name)
{
    const QByteArray t = line.trimmed();
    if (!t.startsWith('[') || !t.contains(']'))
        return false;
    *name = t.mid(1, t.indexOf(']') - 1).trimmed();
    return true;
}

// Splits at the first '=': the key is trimmed, the value keeps its blanks, so "a = 5" gives " 5".
// An empty key, or one starting with ';', is a comment and matches nothing.
bool keyOfLine(const QByteArray &line, QByteArray *key, QByteArray *value)
{
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return false;
    *key = line.left(eq).trimmed();
    *value = line.mid(eq + 1);
    return !key->isEmpty() && !key->startsWith(';');
}

bool sameName(const QByteArray &a, const QString &b)
{
    return FromNarrow(a).compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

QByteArray IniValue(const QByteArray &fileBytes, const QString &section, const QString &key,
                    const QByteArray &def)
{
    bool inSection = false;
    // The first match wins; a section header repeated later in the file reopens the section for
    // the search.
    for (const QByteArray &line : LinesOfFile(fileBytes)) {
        QByteArray name, value;
        if (isSectionHeader(line, &name)) {
            inSection = sameName(name, section);
        } else if (inSection && keyOfLine(line, &name, &value) && sameName(name, key)) {
            return value.left(kMaxValueLength);
        }
    }
    return def;
}

QByteArray IniWithValue(const QByteArray &fileBytes, const QString &section, const QString &key,
                        const QByteArray &value)
{
    // An editor's byte-order mark stays where it was, in front of the first section.
    const QByteArray body = WithoutByteOrderMark(fileBytes);
    QList<LineWithBreak> lines = SplitLinesWithBreaks(body);
    const QByteArray newLine = ToNarrow(key) + '=' + value;

    int sectionStart = -1;   // index of the header line
    int lastInSection = -1;  // last non-blank line of the section
    int keyLine = -1;
    bool inSection = false;
    // Only the first section of that name is looked at: the scan stops at the key, or at the next
    // header after that section.
    for (int i = 0; i < lines.size() && keyLine < 0; ++i) {
        QByteArray name, v;
        if (isSectionHeader(lines[i].text, &name)) {
            if (inSection)
                break;
            inSection = sameName(name, section);
            // lastInSection starts at the header, so an empty section gets its new key right after
            // the header.
            if (inSection)
                sectionStart = lastInSection = i;
        } else if (inSection) {
            if (keyOfLine(lines[i].text, &name, &v) && sameName(name, key))
                keyLine = i;
            else if (!lines[i].text.trimmed().isEmpty())
                lastInSection = i;
        }
    }

    if (keyLine >= 0) {
        // The line's own break stays; any blanks written around the old key go with the old text.
        lines[keyLine].text = newLine;
    } else if (sectionStart >= 0) {
        // A last line without a break gets CR LF, or the new line would run onto it: "[a]\r\nx=1"
        // with y=2 becomes "[a]\r\nx=1\r\ny=2\r\n". Blank lines that ended the section stay below
        // the new key.
        if (lines[lastInSection].lineBreak.isEmpty())
            lines[lastInSection].lineBreak = "\r\n";
        lines.insert(lastInSection + 1, LineWithBreak{newLine, "\r\n"});
    } else {
        if (!lines.isEmpty() && lines.last().lineBreak.isEmpty())
            lines.last().lineBreak = "\r\n";
        lines.append(LineWithBreak{'[' + ToNarrow(section) + ']', "\r\n"});
        lines.append(LineWithBreak{newLine, "\r\n"});
    }

    // Puts back in front the byte-order mark that body left out, if there was one.
    QByteArray out = fileBytes.left(fileBytes.size() - body.size());
    for (const LineWithBreak &line : lines)
        out += line.text + line.lineBreak;
    return out;
}

QByteArray IniFile::ReadRaw(const QString &section, const QString &key, const QByteArray &def) const
{
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return def;
    return IniValue(file.readAll(), section, key, def);
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    // The default takes the same narrow round trip as a value read from the file.
    return FromNarrow(ReadRaw(section, key, ToNarrow(def)));
}

int IniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    const QString text = ReadString(section, key, QString());
    int value = 0;
    // Text beginning with '$' is refused here, whatever TryTextToInt would make of it.
    if (text.startsWith(QLatin1Char('$')) || !TryTextToInt(text, &value))
        return def;
    return value;
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    // Any nonzero integer is true; text that is no integer gives def through its 1 or 0.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteRaw(const QString &section, const QString &key, const QByteArray &value)
{
    QByteArray existing;
    QFile file(m_fileName);
    // A missing file counts as empty, so the key is written under a new section. An existing file
    // that cannot be opened raises before anything is written, so it is never replaced by a file
    // holding only this key.
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            throw CorvaneError(QStringLiteral("Unable to write to %1").arg(m_fileName));
        existing = file.readAll();
        file.close();
    }
    try {
        // A local writer stands in when none was given; it lives only for this call.
        const WholeFileWriter plain;
        (m_writer ? *m_writer : plain)
            .Write(m_fileName, IniWithValue(existing, section, key, value), FileAccess::OwnerOnly);
    } catch (const FileError &) {
        // Every write failure reaches the caller as the same "Unable to write to" message.
        throw CorvaneError(QStringLiteral("Unable to write to %1").arg(m_fileName));
    }
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    WriteRaw(section, key, ToNarrow(value));
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteRaw(section, key, QByteArray::number(value));
}

void IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteRaw(section, key, value ? "1" : "0");
}
