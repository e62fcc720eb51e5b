/*
 * Turns requests, replies and outcomes into single lines of space-separated words and back, for
 * both ends of the hand-over. The encoders end their line with LF; decodeRequest(),
 * decodeOutcome() and decodeReply() want that LF still there, split the rest at single spaces and
 * give nullopt for what they don't recognise, so a caller gets a whole value or none. Ports,
 * frames and answers pass through hexOrDash() and fromHexOrDash(), numbers through plainNumber().
 * Nothing is kept between calls.
 */
#include "handover/handover.h"

#include "tvlink/frametext.h"

#include <algorithm>

namespace Handover {

namespace {

const QByteArray kRequestWord = "LGR";

// The dash keeps an empty field visible as a word, so the word counts that the decoders check
// still hold.
QByteArray hexOrDash(const QByteArray &bytes)
{
    return bytes.isEmpty() ? QByteArray("-") : bytes.toHex();
}

// Malformed and empty stay apart: "" gives nullopt, "-" gives no bytes, "6b61" gives the two bytes
// "ka".
std::optional<QByteArray> fromHexOrDash(const QByteArray &word)
{
    if (word == "-")
        return QByteArray();
    // Checked before decoding because QByteArray::fromHex() skips characters that are not hex
    // instead of failing. Upper case is refused; toHex() writes lower case.
    if (word.isEmpty() || word.size() % 2 != 0
        || !std::all_of(word.begin(), word.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
        return std::nullopt;
    return QByteArray::fromHex(word);
}

// A number of at most `digits` decimal digits, nothing else.
std::optional<qint64> plainNumber(const QByteArray &word, int digits)
{
    // The length limit also rules out overflow: the callers pass 6, so the largest value is
    // 999999, which fits an int.
    if (word.isEmpty() || word.size() > digits || !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return word.toLongLong();
}

struct KindWord
{
    SerialLink::Outcome::Kind kind;
    const char *word;
};
constexpr KindWord kKinds[] = {
    {SerialLink::Outcome::Kind::Answered, "answered"},
    {SerialLink::Outcome::Kind::Refused, "refused"},
    {SerialLink::Outcome::Kind::NoAnswer, "noanswer"},
    {SerialLink::Outcome::Kind::NotSent, "notsent"},
};

} // namespace

QByteArray encode(const Request &request)
{
    // Port "COM3", 1000 ms and a frame "ka" give "LGR2 434f4d33 1000 6b61" and LF.
    QByteArray line = kRequestWord + QByteArray::number(kVersion) + ' ' + hexOrDash(request.port.toUtf8()) + ' '
                      + QByteArray::number(qint64(request.timeout.count()));
    for (const QByteArray &frame : request.frames)
        line += ' ' + hexOrDash(frame);
    return line + '\n';
}

// Looks at the first word alone, so a line whose later words follow another version's rules still
// tells its number: "LGR3 x" gives 3.
std::optional<int> requestVersion(const QByteArray &line)
{
    const QByteArray first = line.left(line.indexOf(' '));
    if (!first.startsWith(kRequestWord))
        return std::nullopt;
    const auto version = plainNumber(first.mid(kRequestWord.size()), 6);
    return version ? std::optional<int>(int(*version)) : std::nullopt;
}

std::optional<Request> decodeRequest(const QByteArray &line)
{
    // The size is tested before the line is split. A line without a version gives nullopt, which
    // compares unequal to kVersion and is refused too.
    if (line.size() > kMaxRequest || !line.endsWith('\n') || requestVersion(line) != kVersion)
        return std::nullopt;
    const QByteArrayList words = line.chopped(1).split(' ');
    // Three words come before the frames, so 4 to 11 words mean 1 to 8 frames.
    if (words.size() < 4 || words.size() > 3 + kMaxFrames)
        return std::nullopt;
    Request r;
    const auto port = fromHexOrDash(words[1]);
    const auto timeout = plainNumber(words[2], 6);
    // A port of "-" decodes to no bytes and is refused here, as is a time-out of 0.
    if (!port || port->isEmpty() || !timeout || *timeout < 1 || *timeout > 600000)
        return std::nullopt;
    r.port = QString::fromUtf8(*port);
    r.timeout = std::chrono::milliseconds(*timeout);
    for (qsizetype i = 3; i < words.size(); ++i) {
        const auto frame = fromHexOrDash(words[i]);
        // What a command line may send and nothing else: the window never takes more from it.
        if (!frame || !FrameText::isValid(*frame))
            return std::nullopt;
        r.frames << *frame;
    }
    return r;
}

std::chrono::milliseconds outcomeWait(const Request &request, std::chrono::milliseconds ahead)
{
    using namespace std::chrono;
    // Summed in microseconds, rounded down once at the end. With 500 ms ahead and two frames at
    // 1000 ms each, the wait is 500 + 2000 + 2000 = 4500 ms plus both line times.
    microseconds wait = ahead + kWindowGrace;
    for (const QByteArray &frame : request.frames)
        wait += SerialLink::lineTime(frame.size()) + request.timeout;
    return std::min(duration_cast<milliseconds>(wait), kCeiling);
}

QByteArray encode(const SerialLink::Outcome &outcome)
{
    // Every kind passed in needs its row in kKinds: the row found is used without a test for the
    // end.
    const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const KindWord &k) { return k.kind == outcome.kind; });
    return QByteArray(kind->word) + ' ' + hexOrDash(outcome.answer) + ' ' + hexOrDash(outcome.data) + '\n';
}

std::optional<SerialLink::Outcome> decodeOutcome(const QByteArray &line)
{
    if (!line.endsWith('\n'))
        return std::nullopt;
    const QByteArrayList words = line.chopped(1).split(' ');
    if (words.size() != 3)
        return std::nullopt;
    const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const KindWord &k) { return words[0] == k.word; });
    const auto answer = fromHexOrDash(words[1]);
    const auto data = fromHexOrDash(words[2]);
    // The 256-byte limits apply to the decoded bytes, not to the hex digits.
    if (kind == std::end(kKinds) || !answer || !data || answer->size() > 256 || data->size() > 256)
        return std::nullopt;
    SerialLink::Outcome o;
    o.kind = kind->kind;
    o.answer = *answer;
    o.data = *data;
    return o;
}

QByteArray accepted(std::chrono::milliseconds ahead)
{
    // A negative number would carry a sign that plainNumber() refuses; the upper bound, 30000,
    // stays within its six digits.
    return "OK " + QByteArray::number(qint64(std::clamp(ahead, std::chrono::milliseconds(0), kCeiling).count())) + '\n';
}

// The reason must be a single non-empty word: decodeReply() refuses one that contains a space.
QByteArray declined(const QByteArray &reason)
{
    return "NO " + reason + '\n';
}

QByteArray otherVersion()
{
    return "NO version " + QByteArray::number(kVersion) + '\n';
}

std::optional<Reply> decodeReply(const QByteArray &line)
{
    if (!line.endsWith('\n'))
        return std::nullopt;
    const QByteArrayList words = line.chopped(1).split(' ');
    Reply reply;
    if (words.size() == 2 && words[0] == "OK") {
        const auto ahead = plainNumber(words[1], 6);
        if (!ahead)
            return std::nullopt;
        reply.kind = Reply::Kind::Accepted;
        reply.ahead = std::chrono::milliseconds(*ahead);
        return reply;
    }
    // The word count separates the two refusals: "NO version 2" is OtherVersion, a two-word "NO"
    // line is Declined.
    if (words.size() == 3 && words[0] == "NO" && words[1] == "version") {
        const auto version = plainNumber(words[2], 6);
        if (!version)
            return std::nullopt;
        reply.kind = Reply::Kind::OtherVersion;
        reply.version = int(*version);
        return reply;
    }
    if (words.size() == 2 && words[0] == "NO" && !words[1].isEmpty()) {
        reply.kind = Reply::Kind::Declined;
        reply.reason = words[1];
        return reply;
    }
    return std::nullopt;
}

} // namespace Handover
