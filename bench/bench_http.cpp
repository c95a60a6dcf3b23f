// The HTTP answer parser's time for large heads and for a body in small and large pieces.
// Each figure is the best and the median of several runs; no socket is involved. The head
// figures include the page faults of the fresh heap that the header lines take (twice their
// size, as QString); with the allocator keeping its memory between runs
// (GLIBC_TUNABLES=glibc.malloc.trim_threshold=1000000000:glibc.malloc.mmap_threshold=1000000000)
// what remains is the parser's own work.
#include "httpanswerparser.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int kRuns = 7;

// A head of about that many bytes, in header lines of 64 bytes, ending the answer.
QByteArray headOf(qint64 bytes)
{
    QByteArray head = "HTTP/1.1 200 OK\r\n";
    head.reserve(bytes + 128);
    for (int i = 0; head.size() < bytes; ++i) {
        QByteArray line = "X-Header-" + QByteArray::number(i).rightJustified(7, '0') + ": ";
        line += QByteArray(62 - line.size(), 'v') + "\r\n";
        head += line;
    }
    return head + "Content-Length: 0\r\n\r\n";
}

// Feeds the answer in pieces of that size; returns milliseconds, or -1 when it did not
// parse to the end.
double parseOnce(const QByteArray &answer, qint64 piece, qint64 maxHead, qint64 maxBody)
{
    QElapsedTimer timer;
    timer.start();
    HttpAnswerParser parser(maxHead, maxBody);
    for (qint64 at = 0; at < answer.size(); at += piece)
        parser.feed(answer.constData() + at, std::min(piece, answer.size() - at));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    return parser.state() == HttpAnswerParser::State::Complete ? ms : -1;
}

void report(const char *what, const QByteArray &answer, qint64 piece, qint64 maxHead,
            qint64 maxBody)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const double ms = parseOnce(answer, piece, maxHead, maxBody);
        if (ms < 0) {
            std::printf("%-34s did not parse\n", what);
            return;
        }
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    const double mb = double(answer.size()) / (1024.0 * 1024.0);
    std::printf("%-34s %9.2f ms best %9.2f ms median %8.1f MB/s\n", what, times.front(),
                times[times.size() / 2], mb / (times.front() / 1000.0));
}

}  // namespace

int main()
{
    const qint64 kMiB = 1024 * 1024;
    const qint64 bigLimit = 16 * kMiB;  // the head limit raised for the run

    std::printf("HttpAnswerParser, %d runs each\n", kRuns);
    report("1 MB of headers, 1 KiB pieces", headOf(kMiB), 1024, bigLimit, kMiB);
    report("8 MB of headers, 1 KiB pieces", headOf(8 * kMiB), 1024, bigLimit, kMiB);

    const QByteArray body = "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(kMiB)
                            + "\r\n\r\n" + QByteArray(kMiB, 'b');
    report("1 MB body, 1-byte pieces", body, 1, HttpAnswerParser::kDefaultMaxHeadBytes, kMiB);
    report("1 MB body, 64 KiB pieces", body, 64 * 1024, HttpAnswerParser::kDefaultMaxHeadBytes,
           kMiB);
    return 0;
}
