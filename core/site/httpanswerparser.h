#pragma once
// Reads an HTTP/1.x answer from bytes as they arrive, in pieces of any size. It looks at
// each byte once, keeps no more than its limits allow, and knows nothing of sockets or
// event loops, so a fuzzer can drive it directly.
#include <QByteArray>
#include <QString>
#include <QStringList>

class HttpAnswerParser {
public:
    enum class State { NeedMore, Complete, Failed };
    enum class Failure {
        None,
        Malformed,  // a status line, header line or chunk that does not parse
        TooLarge,   // the head or the body is over its limit
        Truncated,  // the connection closed before the answer was complete
    };

    static const qint64 kDefaultMaxHeadBytes = 64 * 1024;
    static const qint64 kDefaultMaxBodyBytes = 1024 * 1024;

    // maxHeadBytes covers the status line, the header lines and their line breaks (and,
    // separately, a chunked body's trailer); maxBodyBytes the decoded body.
    explicit HttpAnswerParser(qint64 maxHeadBytes = kDefaultMaxHeadBytes,
                              qint64 maxBodyBytes = kDefaultMaxBodyBytes);

    // Takes the next bytes of the answer. Bytes after a complete answer are ignored.
    State feed(const char *data, qint64 size);
    State feed(const QByteArray &bytes) { return feed(bytes.constData(), bytes.size()); }
    // The server has closed the connection: ends a body without a length, fails the rest.
    State close();

    State state() const { return m_state; }
    Failure failure() const { return m_failure; }
    const QString &failureText() const { return m_failureText; }

    // True once the status line and headers of the final answer are in (interim 1xx
    // answers are skipped); status, reason and header lines are valid from then on.
    bool headComplete() const { return m_headComplete; }
    int status() const { return m_status; }
    const QString &reasonPhrase() const { return m_reason; }
    const QStringList &headerLines() const { return m_headerLines; }
    // The trimmed value of the first header of that name; empty when there is none.
    QString header(const QString &name) const;
    // The body decoded so far; the whole body once Complete.
    const QByteArray &body() const { return m_body; }

private:
    enum class Step {
        StatusLine,
        HeaderLine,
        LengthBody,
        BodyUntilClose,
        ChunkSize,
        ChunkData,
        ChunkDataEnd,    // the line break after a chunk's data
        ChunkDataEndLf,  // its LF after a CR
        Trailer,
        Done,
    };

    bool takeLine(const char *&p, const char *end, qint64 room);
    bool statusLine();
    bool headerLine();
    bool headEnded();
    bool chunkSizeLine();
    State fail(Failure failure, const QString &text);
    State complete();

    qint64 m_maxHead;
    qint64 m_maxBody;
    State m_state = State::NeedMore;
    Failure m_failure = Failure::None;
    QString m_failureText;
    Step m_step = Step::StatusLine;

    QByteArray m_line;       // the line being read, without its line break
    qint64 m_lineBytes = 0;  // taken for it so far, line break included
    qint64 m_headBytes = 0;  // of the head (interim answers included) or of the trailer
    qint64 m_bytesSeen = 0;
    qint64 m_remaining = 0;  // of the declared length or of the current chunk

    bool m_headComplete = false;
    int m_status = 0;
    QString m_reason;
    QStringList m_headerLines;
    QByteArray m_body;
};
