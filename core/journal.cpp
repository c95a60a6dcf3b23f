#include "journal.h"

#include "datetime.h"

#include <QFile>
#include <QFileInfo>

namespace journal {

namespace {

QString field(const QString &text)
{
    QString clean = text;
    for (QChar &c : clean) {
        switch (c.unicode()) {
        case u'\t':
        case u'\r':
        case u'\n':
        case 0x0085:
        case 0x2028:
        case 0x2029:
            c = QLatin1Char(' ');
            break;
        default:
            break;
        }
    }
    return clean;
}

}  // namespace

QByteArray FormatLine(const Entry &entry)
{
    const QString line = MomentText(entry.time) + QLatin1Char('\t') + field(entry.auctionId)
                         + QLatin1Char('\t') + field(entry.amount) + QLatin1Char('\t')
                         + field(entry.event) + QLatin1Char('\t') + field(entry.detail)
                         + QLatin1Char('\n');
    return line.toUtf8();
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
        const QStringList fields = QString::fromUtf8(bytes).split(QLatin1Char('\t'));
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

bool Append(const QString &fileName, const Entry &entry, QString *error)
{
    QFile file(fileName);
    // Unbuffered and appending: the line goes out in one write at the end of the file, which
    // lines of other agents cannot interleave with.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray line = FormatLine(entry);
    if (file.write(line) != line.size()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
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
