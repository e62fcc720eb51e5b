#include "handover/handover.h"

#include "tvlink/frametext.h"

#include <algorithm>

namespace Handover {

namespace {

QByteArray hexOrDash(const QByteArray &bytes)
{
    return bytes.isEmpty() ? QByteArray("-") : bytes.toHex();
}

std::optional<QByteArray> fromHexOrDash(const QByteArray &word)
{
    if (word == "-")
        return QByteArray();
    if (word.isEmpty() || word.size() % 2 != 0
        || !std::all_of(word.begin(), word.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
        return std::nullopt;
    return QByteArray::fromHex(word);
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
    QByteArray line = "LGR1 " + hexOrDash(request.port.toUtf8()) + ' ' + QByteArray::number(qint64(request.timeout.count()));
    for (const QByteArray &frame : request.frames)
        line += ' ' + hexOrDash(frame);
    return line + '\n';
}

std::optional<Request> decodeRequest(const QByteArray &line)
{
    if (line.size() > kMaxRequest || !line.endsWith('\n'))
        return std::nullopt;
    const QByteArrayList words = line.chopped(1).split(' ');
    if (words.size() < 4 || words.size() > 3 + kMaxFrames || words[0] != "LGR1")
        return std::nullopt;
    Request r;
    const auto port = fromHexOrDash(words[1]);
    bool ok = false;
    const qint64 timeout = words[2].toLongLong(&ok);
    if (!port || port->isEmpty() || !ok || timeout < 1 || timeout > 600000)
        return std::nullopt;
    r.port = QString::fromUtf8(*port);
    r.timeout = std::chrono::milliseconds(timeout);
    for (qsizetype i = 3; i < words.size(); ++i) {
        const auto frame = fromHexOrDash(words[i]);
        // What a command line may send and nothing else: the window never takes more from it.
        if (!frame || !FrameText::isValid(*frame))
            return std::nullopt;
        r.frames << *frame;
    }
    return r;
}

QByteArray encode(const SerialLink::Outcome &outcome)
{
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
    if (kind == std::end(kKinds) || !answer || !data || answer->size() > 256 || data->size() > 256)
        return std::nullopt;
    SerialLink::Outcome o;
    o.kind = kind->kind;
    o.answer = *answer;
    o.data = *data;
    return o;
}

QByteArray accepted()
{
    return "OK\n";
}

QByteArray declined(const QByteArray &reason)
{
    return "NO " + reason + '\n';
}

} // namespace Handover
