/*
 * Parses an HTTP/1.x answer incrementally as a state machine. feed walks the bytes once, and
 * m_step says whether the next bytes belong to a line (status, header, chunk size, trailer) or to
 * body data. Line steps gather bytes in m_line through takeLine and hand the whole line to its
 * handler, which checks it, records it and picks the next step. headEnded decides the body's
 * framing from the headers. Every failure and the end of the answer go through fail or complete,
 * which set Step::Done, so later feed and close calls return the settled state unchanged.
 */
#include "httpanswerparser.h"

#include <cstring>
#include <utility>

namespace {

// A chunk size line is a few hex digits and perhaps an extension; more is an attack.
const qint64 kMaxChunkLineBytes = 4096;
// Keeps sizes far from overflow however the limits are set.
const qint64 kLargestLimit = qint64(1) << 56;

// A line of the answer as it may go into a failure text: short, and printable.
QString excerpt(const QByteArray &line)
{
    // Only the first 60 bytes are shown, and control bytes and DEL become '?', so a failure text
    // never carries line breaks from the answer.
    const int kMax = 60;
    QString text = QString::fromLatin1(line.left(kMax));
    for (QChar &c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('?');
    }
    if (line.size() > kMax)
        text += QLatin1String("...");
    return text;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// With no colon, indexOf gives -1 and left(-1) returns the whole line; stored header lines always
// hold a colon, since headerLine checks for one.
QString nameOf(const QString &line)
{
    return line.left(line.indexOf(QLatin1Char(':')));
}

QString valueOf(const QString &line)
{
    return line.mid(line.indexOf(QLatin1Char(':')) + 1).trimmed();
}

}  // namespace

// Negative limits become 0 and larger ones 2^56, which keeps chunkSizeLine's size * 16 + 15 below
// 2^61.
HttpAnswerParser::HttpAnswerParser(qint64 maxHeadBytes, qint64 maxBodyBytes)
    : m_maxHead(qBound(qint64(0), maxHeadBytes, kLargestLimit)),
      m_maxBody(qBound(qint64(0), maxBodyBytes, kLargestLimit))
{
}

QString HttpAnswerParser::header(const QString &name) const
{
    for (const QString &line : m_headerLines) {
        if (nameOf(line).compare(name, Qt::CaseInsensitive) == 0)
            return valueOf(line);
    }
    return QString();
}

HttpAnswerParser::State HttpAnswerParser::feed(const char *data, qint64 size)
{
    // A settled parser ignores further bytes, and an empty piece changes nothing.
    if (m_state != State::NeedMore || size <= 0)
        return m_state;
    m_bytesSeen += size;
    const char *p = data;
    const char *const end = data + size;
    // Each pass handles one step. A step that still needs more bytes consumes all of the rest, so
    // p reaches end and the loop stops.
    while (p < end && m_state == State::NeedMore) {
        switch (m_step) {
        case Step::StatusLine:
        case Step::HeaderLine:
        case Step::Trailer:
        case Step::ChunkSize: {
            // Head lines and trailer lines share whatever is left of maxHead. Chunk size lines get
            // a fixed 4096 bytes each and do not count toward the head.
            const qint64 room =
                m_step == Step::ChunkSize ? kMaxChunkLineBytes : m_maxHead - m_headBytes;
            // A false return leaves the step unchanged. Either the partial line stays in m_line
            // for the next feed, or the parser has failed and the loop ends on its state.
            if (!takeLine(p, end, room))
                break;  // more to come, or failed
            bool ok = true;
            if (m_step == Step::StatusLine) {
                m_headBytes += m_lineBytes;
                ok = statusLine();
            } else if (m_step == Step::HeaderLine) {
                m_headBytes += m_lineBytes;
                ok = headerLine();
            } else if (m_step == Step::Trailer) {
                // Trailer fields are not kept; the empty line ends the answer.
                m_headBytes += m_lineBytes;
                if (m_line.isEmpty())
                    complete();
            } else {
                ok = chunkSizeLine();
            }
            m_line.truncate(0);  // keeps the capacity for the next line
            m_lineBytes = 0;
            if (!ok)
                return m_state;
            break;
        }
        case Step::LengthBody:
        case Step::ChunkData: {
            // No limit check is needed here: headEnded and chunkSizeLine already refused lengths
            // over maxBody before this step began.
            const qint64 n = qMin(m_remaining, qint64(end - p));
            m_body.append(p, n);
            p += n;
            m_remaining -= n;
            if (m_remaining == 0) {
                if (m_step == Step::LengthBody)
                    return complete();
                m_step = Step::ChunkDataEnd;
            }
            break;
        }
        case Step::BodyUntilClose: {
            // Without a declared length, the limit is checked against each whole piece. For
            // example, with 10 bytes of room left, a 20-byte piece fails even though 10 of its
            // bytes would fit.
            const qint64 n = end - p;
            if (m_body.size() + n > m_maxBody)
                return fail(Failure::TooLarge,
                            QStringLiteral("The body is larger than %1 bytes").arg(m_maxBody));
            m_body.append(p, n);
            p = end;
            break;
        }
        case Step::ChunkDataEnd:
        case Step::ChunkDataEndLf: {
            // Accepts a bare LF, or CR then LF, after a chunk's data; a second CR or any other
            // byte fails.
            const char c = *p++;
            if (c == '\n')
                m_step = Step::ChunkSize;
            else if (c == '\r' && m_step == Step::ChunkDataEnd)
                m_step = Step::ChunkDataEndLf;
            else
                return fail(Failure::Malformed,
                            QStringLiteral("Chunk data not followed by a line break"));
            break;
        }
        case Step::Done:
            return m_state;
        }
    }
    return m_state;
}

HttpAnswerParser::State HttpAnswerParser::close()
{
    if (m_state != State::NeedMore)
        return m_state;
    // A close before the first byte and a close inside the head are told apart by m_bytesSeen,
    // which counts every byte fed.
    switch (m_step) {
    case Step::StatusLine:
    case Step::HeaderLine:
        return fail(Failure::Truncated,
                    m_bytesSeen == 0
                        ? QStringLiteral("Connection closed before any answer")
                        : QStringLiteral("Connection closed inside the answer's head"));
    case Step::LengthBody:
        return fail(Failure::Truncated,
                    QStringLiteral("Connection closed after %1 of %2 body bytes")
                        .arg(m_body.size())
                        .arg(m_body.size() + m_remaining));
    case Step::BodyUntilClose:
    case Step::Trailer:  // every chunk is in; only the trailer's end is missing
        return complete();
    case Step::ChunkSize:
    case Step::ChunkData:
    case Step::ChunkDataEnd:
    case Step::ChunkDataEndLf:
        return fail(Failure::Truncated,
                    QStringLiteral("Connection closed inside the chunked body"));
    case Step::Done:
        break;
    }
    return m_state;
}

// Moves the bytes up to the next LF into m_line; true when the line is whole (its CR
// dropped, its length with the line break in m_lineBytes). Fails when the line would take
// more than room bytes.
bool HttpAnswerParser::takeLine(const char *&p, const char *end, qint64 room)
{
    // The line's bytes are counted across feeds in m_lineBytes, and the limit is tested before
    // anything is appended, so m_line never exceeds room. Example: with room 10, 6 bytes kept from
    // the last feed and "ab\r\n" now, 6 + 4 = 10 still fits.
    const char *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
    const qint64 taken = (lf ? lf + 1 : end) - p;
    if (m_lineBytes + taken > room) {
        if (m_step == Step::ChunkSize)
            fail(Failure::Malformed,
                 QStringLiteral("Chunk size line longer than %1 bytes").arg(kMaxChunkLineBytes));
        else if (m_step == Step::Trailer)
            fail(Failure::TooLarge,
                 QStringLiteral("The chunked body's trailer is larger than %1 bytes")
                     .arg(m_maxHead));
        else
            fail(Failure::TooLarge,
                 QStringLiteral("The answer's head is larger than %1 bytes").arg(m_maxHead));
        return false;
    }
    m_line.append(p, lf ? lf - p : end - p);
    p += taken;
    m_lineBytes += taken;
    if (!lf)
        return false;
    if (m_line.endsWith('\r'))
        m_line.chop(1);
    return true;
}

// "HTTP/1.1 200 OK": a version, a blank, three digits, and a reason after a blank if any.
bool HttpAnswerParser::statusLine()
{
    const QByteArray &line = m_line;
    const auto bad = [&] {
        fail(Failure::Malformed, QStringLiteral("Not an HTTP status line: %1").arg(excerpt(line)));
        return false;
    };
    if (!line.startsWith("HTTP/"))
        return bad();
    // Worked through "HTTP/1.1 200 OK": i starts at 5, the major digits end at the '.' at 6 and
    // the minor ones at the blank at 8. Blanks are skipped to 9, the code 200 is read from 9 to
    // 11, and since byte 12 is a blank the reason is "OK" from 13.
    qsizetype i = 5;
    const qsizetype n = line.size();
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < n && isDigit(line[i]))
            ++i;
        // One to three digits are allowed, so "HTTP/1234.1" fails.
        return i > from && i - from <= 3;
    };
    if (!digits() || i >= n || line[i] != '.')
        return bad();
    ++i;
    if (!digits() || i >= n || line[i] != ' ')
        return bad();
    while (i < n && line[i] == ' ')
        ++i;
    if (i + 3 > n || !isDigit(line[i]) || !isDigit(line[i + 1]) || !isDigit(line[i + 2]))
        return bad();
    const int status = (line[i] - '0') * 100 + (line[i + 1] - '0') * 10 + (line[i + 2] - '0');
    i += 3;
    // A fourth digit or any other byte glued to the code, as in "HTTP/1.1 2000", fails.
    if (i < n && line[i] != ' ')
        return bad();
    if (status < 100 || status > 599) {
        fail(Failure::Malformed, QStringLiteral("Status code %1 out of range").arg(status));
        return false;
    }
    m_status = status;
    // Only the single blank after the code is dropped; any further blanks stay in the reason.
    m_reason = i < n ? QString::fromLatin1(line.mid(i + 1)) : QString();
    m_step = Step::HeaderLine;
    return true;
}

bool HttpAnswerParser::headerLine()
{
    const QByteArray &line = m_line;
    if (line.isEmpty())
        return headEnded();
    if (isBlank(line[0])) {
        // An obsolete continuation of the previous header: joined to it with one blank.
        if (m_headerLines.isEmpty()) {
            fail(Failure::Malformed, QStringLiteral("Continuation line before any header"));
            return false;
        }
        m_headerLines.last() += QLatin1Char(' ') + QString::fromLatin1(line.trimmed());
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    // The name must be non-empty and made of bytes above 0x20 other than DEL, which also rejects a
    // blank before the colon.
    bool nameOk = colon > 0;
    for (qsizetype i = 0; nameOk && i < colon; ++i) {
        const uchar c = uchar(line[i]);
        nameOk = c > 0x20 && c != 0x7f;
    }
    if (!nameOk) {
        fail(Failure::Malformed, QStringLiteral("Not a header line: %1").arg(excerpt(line)));
        return false;
    }
    m_headerLines.append(QString::fromLatin1(line));
    return true;
}

// The empty line after the headers: how the body is framed decides what comes next.
bool HttpAnswerParser::headEnded()
{
    if (m_status < 200) {
        // An interim answer; the final one follows. Its head counts against the same limit.
        m_status = 0;
        m_reason.clear();
        m_headerLines.clear();
        m_step = Step::StatusLine;
        return true;
    }
    m_headComplete = true;
    // 204 and 304 answers have no body whatever their headers say, so the answer is complete here.
    if (m_status == 204 || m_status == 304) {
        complete();
        return true;
    }

    QString codings;
    qint64 length = -1;
    // All headers are read first. Every Transfer-Encoding adds its codings, and every
    // Content-Length is checked even when a Transfer-Encoding will decide the framing.
    for (const QString &line : std::as_const(m_headerLines)) {
        const QString name = nameOf(line);
        if (name.compare(QLatin1String("Transfer-Encoding"), Qt::CaseInsensitive) == 0) {
            codings += QLatin1Char(',') + valueOf(line);
            continue;
        }
        if (name.compare(QLatin1String("Content-Length"), Qt::CaseInsensitive) != 0)
            continue;
        // One value, or a list of equal values; anything else leaves the body's end unknown.
        const QStringList values = valueOf(line).split(QLatin1Char(','));
        for (const QString &value : values) {
            QString digits = value.trimmed();
            // An empty item, as in "5,,5", is not a number and fails.
            bool ok = !digits.isEmpty();
            for (const QChar c : std::as_const(digits))
                ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
            if (!ok) {
                fail(Failure::Malformed, QStringLiteral("Bad Content-Length: %1")
                                             .arg(excerpt(valueOf(line).toLatin1())));
                return false;
            }
            // Leading zeros are stripped before counting digits, so "0005" is read as 5. Past 18
            // digits a number could exceed qint64, and any such length is larger than every limit,
            // which is at most 2^56.
            while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
                digits.remove(0, 1);
            if (digits.size() > 18) {
                fail(Failure::TooLarge,
                     QStringLiteral("A body of %1 bytes is larger than the limit of %2 bytes")
                         .arg(excerpt(digits.toLatin1()))
                         .arg(m_maxBody));
                return false;
            }
            const qint64 v = digits.toLongLong();
            // Every Content-Length value in every header must be equal: "5, 5" gives 5, while "5,
            // 6" fails.
            if (length >= 0 && v != length) {
                fail(Failure::Malformed, QStringLiteral("Bad Content-Length: %1")
                                             .arg(excerpt(valueOf(line).toLatin1())));
                return false;
            }
            length = v;
        }
    }

    if (!codings.isEmpty()) {
        // Chunked when it is the last coding; otherwise the body runs until the close.
        const QString last = codings.section(QLatin1Char(','), -1).trimmed();
        m_step = last.compare(QLatin1String("chunked"), Qt::CaseInsensitive) == 0
                     ? Step::ChunkSize
                     : Step::BodyUntilClose;
        return true;
    }
    if (length < 0) {
        m_step = Step::BodyUntilClose;
        return true;
    }
    if (length > m_maxBody) {
        fail(Failure::TooLarge,
             QStringLiteral("A body of %1 bytes is larger than the limit of %2 bytes")
                 .arg(length)
                 .arg(m_maxBody));
        return false;
    }
    if (length == 0) {
        complete();
        return true;
    }
    m_body.reserve(length);
    m_remaining = length;
    m_step = Step::LengthBody;
    return true;
}

bool HttpAnswerParser::chunkSizeLine()
{
    QByteArray text = m_line;
    // Anything after ';' is an extension and is ignored, and blanks around the digits are trimmed.
    const qsizetype extension = text.indexOf(';');
    if (extension >= 0)
        text.truncate(extension);
    text = text.trimmed();
    bool ok = !text.isEmpty();
    for (const char c : std::as_const(text))
        ok = ok && hexValue(c) >= 0;
    if (!ok) {
        fail(Failure::Malformed, QStringLiteral("Bad chunk size: %1").arg(excerpt(m_line)));
        return false;
    }
    // Checked digit by digit, so that no size however long can overflow.
    const qint64 room = m_maxBody - m_body.size();
    qint64 size = 0;
    for (const char c : std::as_const(text)) {
        // size never exceeds room before a step, and room is at most 2^56, so size * 16 + 15 stays
        // far inside qint64. Example: with room 100 and "FFF", size goes 15, then 255 > 100, which
        // fails at the second digit.
        size = size * 16 + hexValue(c);
        if (size > room) {
            fail(Failure::TooLarge,
                 QStringLiteral("The body is larger than %1 bytes").arg(m_maxBody));
            return false;
        }
    }
    if (size == 0) {
        m_headBytes = 0;  // the trailer has a limit of its own
        m_step = Step::Trailer;
        return true;
    }
    m_remaining = size;
    m_step = Step::ChunkData;
    return true;
}

HttpAnswerParser::State HttpAnswerParser::fail(Failure failure, const QString &text)
{
    m_state = State::Failed;
    m_failure = failure;
    m_failureText = text;
    m_step = Step::Done;
    return m_state;
}

HttpAnswerParser::State HttpAnswerParser::complete()
{
    m_state = State::Complete;
    m_step = Step::Done;
    return m_state;
}
