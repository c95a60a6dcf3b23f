#pragma once
// The settings file layer. Every call opens the file, does its one read or write and is
// done, so a written value is in the file at once. A write changes only the line of its
// key (or adds the key to its section) and leaves every other line byte for byte.
#include <QByteArray>
#include <QString>

// The same two operations on the bytes of a settings file, without the disk.
// The value of a key (cut to 2047 bytes), or def when the section or the key is missing.
QByteArray IniValue(const QByteArray &fileBytes, const QString &section, const QString &key,
                    const QByteArray &def);
// The file with the key set: the key's line replaced, or a line added after the last non-blank
// line of its section, or the section added at the end; every other line stays byte for byte.
QByteArray IniWithValue(const QByteArray &fileBytes, const QString &section, const QString &key,
                        const QByteArray &value);

class WholeFileWriter;

class IniFile {
public:
    // Writes go through writer, which stays its caller's; without one, through a plain
    // WholeFileWriter.
    explicit IniFile(const QString &fileName, const WholeFileWriter *writer = nullptr)
        : m_fileName(fileName), m_writer(writer)
    {
    }
    QString fileName() const { return m_fileName; }

    // Missing file, section or key gives the default. Values are read up to 2047 bytes.
    QByteArray ReadRaw(const QString &section, const QString &key, const QByteArray &def) const;
    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    // A whole number, decimal or hexadecimal after "0x"; anything else gives the default.
    int ReadInteger(const QString &section, const QString &key, int def) const;
    // 0 is off, any other whole number on; anything else gives the default.
    bool ReadBool(const QString &section, const QString &key, bool def) const;

    // Raise CorvaneError "Unable to write to <file name>" when the file cannot be written;
    // the file then stays as it was. The file is readable by its owner only, even when an
    // older copy was not: it holds the account password.
    void WriteRaw(const QString &section, const QString &key, const QByteArray &value);
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

private:
    QString m_fileName;
    const WholeFileWriter *m_writer;
};
