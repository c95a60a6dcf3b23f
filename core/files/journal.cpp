#include "journal.h"

#include "datetime.h"
#include "textfile.h"
#include "texthelpers.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/file.h>
#include <unistd.h>

namespace journal {

namespace {

// One line as everywhere, and neither the field separator nor the torn line's mark.
QString field(const QString &text)
{
    QString clean = SingleLine(text);
    for (QChar &c : clean) {
        if (c == QLatin1Char('\t') || c == QLatin1Char(kTornMark))
            c = QLatin1Char(' ');
    }
    return clean;
}

}  // namespace

QByteArray FormatLine(const Entry &entry)
{
    // A 1 MB paste into the amount stays as entered for the bid, not in every line here.
    const QString line = MomentText(entry.time) + QLatin1Char('\t') + field(entry.auctionId)
                         + QLatin1Char('\t') + field(CutText(entry.amount)) + QLatin1Char('\t')
                         + field(entry.event) + QLatin1Char('\t') + field(CutText(entry.detail))
                         + QLatin1Char('\n');
    return ToNarrow(line);
}

QList<Entry> ParseLines(const QByteArray &text)
{
    QList<Entry> entries;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            break;  // a line still being written, or the end
        QByteArrayView bytes(text.constData() + start, end - start);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        start = end + 1;
        if (bytes.contains(kTornMark))
            continue;  // what a write cut short left
        // Every line begins with its moment: a mark in front is an editor's.
        const QStringList fields = TextOfFile(bytes).split(QLatin1Char('\t'));
        Entry entry;
        if (fields.size() != 5 || !TryMomentFromText(fields.at(0), &entry.time))
            continue;
        // A stray line break inside a field reads as the blank it would have been written as.
        entry.auctionId = field(fields.at(1));
        entry.amount = field(fields.at(2));
        entry.event = field(fields.at(3));
        entry.detail = field(fields.at(4));
        entries.append(entry);
    }
    return entries;
}

Result<> Append(const QString &fileName, const Entry &entry)
{
    Writer writer(fileName);
    return writer.Add(entry);
}

Result<> Writer::Add(const Entry &entry)
{
    m_waiting.append(FormatLine(entry));
    return Flush();
}

Result<> Writer::Flush()
{
    // In order: a line waits for the one before it.
    while (!m_waiting.isEmpty()) {
        if (Result<> written = writeLine(m_waiting.first()); !written)
            return written;
        m_waiting.removeFirst();
    }
    return {};
}

qint64 Writer::WriteAtEnd(QFile &file, const QByteArray &bytes) const
{
    return file.write(bytes);
}

Result<> Writer::writeLine(const QByteArray &line) const
{
    QFile file(m_fileName);
    // Unbuffered and appending: the line goes out in one write at the end of the file, which
    // lines of other agents cannot interleave with.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return Failure(file.errorString());
    // The writers take turns, so that the last byte looked at below is never that of a line
    // another agent is still writing; the lock goes with the file's closing (or the process).
    while (::flock(file.handle(), LOCK_EX) != 0 && errno == EINTR) {
    }
    QByteArray bytes = line;
    const qint64 size = file.size();
    char last = '\n';
    // A file that does not end in a line break ends in a fragment: it gets a line of its own.
    if (size > 0 && ::pread(file.handle(), &last, 1, off_t(size - 1)) == 1 && last != '\n')
        bytes.prepend(QByteArray(1, kTornMark) + '\n');
    const qint64 written = WriteAtEnd(file, bytes);
    if (written != bytes.size()) {
        return Failure(written < 0 ? file.errorString()
                                   : QStringLiteral("%1 of %2 bytes written to %3")
                                         .arg(written)
                                         .arg(bytes.size())
                                         .arg(m_fileName));
    }
    return {};
}

bool IsFinal(const QString &event)
{
    return event == Answered || event == Failed || event == Cancelled || event == SignInRefused
           || event == Rehearsed;
}

bool IsRehearsal(const Entry &entry)
{
    return entry.event == Rehearsed || entry.detail.startsWith(QLatin1String("rehearsal:"));
}

QList<Entry> Follower::Poll()
{
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        m_offset = 0;
        return {};
    }
    const qint64 size = file.size();
    if (size < m_offset)
        m_offset = 0;  // emptied or replaced: read it again
    if (size == m_offset || !file.seek(m_offset))
        return {};
    const QByteArray added = file.read(size - m_offset);
    // Only whole lines: a line being written is taken at the next poll.
    const qsizetype lastBreak = added.lastIndexOf('\n');
    if (lastBreak < 0)
        return {};
    m_offset += lastBreak + 1;
    return ParseLines(added.left(lastBreak + 1));
}

}  // namespace journal
