// The HTTP answer parser: whatever a server sends, in whatever pieces, ends in one of its
// three states within its limits, and the pieces never change the outcome.
#include "fuzzcheck.h"
#include "httpanswerparser.h"

using fuzzcheck::Shown;

namespace {

struct Outcome {
    HttpAnswerParser::State state;
    int status;
    QStringList headers;
    QByteArray body;
    bool operator==(const Outcome &o) const
    {
        // A failed answer's body is only what came before the failure, and how far that got
        // depends on the pieces: the caller uses the body of a complete answer alone.
        return state == o.state && status == o.status && headers == o.headers
               && (state != HttpAnswerParser::State::Complete || body == o.body);
    }
};

// Small limits, so that the fuzzer reaches them.
const qint64 kHead = 512;
const qint64 kBody = 2048;

Outcome read(const QByteArray &answer, qsizetype piece)
{
    HttpAnswerParser parser(kHead, kBody);
    for (qsizetype at = 0;
         at < answer.size() && parser.state() == HttpAnswerParser::State::NeedMore; at += piece)
        parser.feed(answer.constData() + at, qMin(piece, answer.size() - at));
    if (parser.state() == HttpAnswerParser::State::NeedMore)
        parser.close();
    return {parser.state(), parser.status(), parser.headerLines(), parser.body()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte chooses the pieces the answer arrives in.
    const qsizetype piece = 1 + data[0] % 17;
    const QByteArray answer = fuzzcheck::Bytes(data + 1, size - 1);
    const Outcome whole = read(answer, qMax<qsizetype>(1, answer.size()));
    const Outcome pieces = read(answer, piece);
    FUZZ_CHECK(whole == pieces, Shown(answer));
    FUZZ_CHECK(whole.state != HttpAnswerParser::State::NeedMore, Shown(answer));
    FUZZ_CHECK(whole.body.size() <= kBody, Shown(answer));
    if (whole.state == HttpAnswerParser::State::Complete)
        FUZZ_CHECK(whole.status >= 100 && whole.status <= 599, Shown(answer));
    return 0;
}
