#include "relayreply.h"

#include "tvlink/answerparser.h"
#include "tvlink/trafficlog.h"

#include <optional>

namespace RelayReply {

namespace {

constexpr char kAnswered[] = "answered";
constexpr char kRefused[] = "refused";
constexpr char kNoAnswer[] = "no-answer";
constexpr char kNotSent[] = "not-sent";

// The set's answer as the line carries it: exactly one answer of the grammar the link reads, OK or
// NG as `ok` says, nothing before or after it.
std::optional<AnswerParser::Answer> answerIn(const QByteArray &escaped, bool ok)
{
    const std::optional<QByteArray> bytes = TrafficLog::unescaped(escaped);
    if (!bytes || bytes->isEmpty() || bytes->size() > AnswerParser::kMaxAnswerLength)
        return std::nullopt;
    AnswerParser parser;
    std::vector<AnswerParser::Piece> pieces = parser.feed(*bytes);
    for (AnswerParser::Piece &piece : parser.flush())
        pieces.push_back(std::move(piece));
    if (pieces.size() != 1 || pieces.front().kind != AnswerParser::Piece::Kind::Answer || pieces.front().answer.ok != ok
        || pieces.front().answer.raw != *bytes) {
        return std::nullopt;
    }
    return pieces.front().answer;
}

bool isVersionWord(const QByteArray &word)
{
    if (word.size() < 4 || !word.startsWith("LGR"))
        return false;
    for (qsizetype i = 3; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9')
            return false;
    }
    return true;
}

} // namespace

QByteArray line(const FrameOutcome &outcome)
{
    QByteArray out(kVersion);
    out += ' ';
    switch (outcome.kind) {
    case FrameOutcome::Kind::Answered:
        out += kAnswered;
        out += ' ';
        out += TrafficLog::escaped(outcome.answer);
        break;
    case FrameOutcome::Kind::Refused:
        out += kRefused;
        out += ' ';
        out += TrafficLog::escaped(outcome.answer);
        break;
    case FrameOutcome::Kind::NoAnswer:
        out += kNoAnswer;
        break;
    case FrameOutcome::Kind::NotSent:
        out += kNotSent;
        break;
    }
    // An answer never comes near the bound (the link takes none longer than kMaxAnswerLength); should
    // one, the client is told less rather than sent a line it must refuse.
    if (out.size() > kMaxLineBytes)
        out = QByteArray(kVersion) + ' ' + kNoAnswer;
    out += kLineEnd;
    return out;
}

Parsed parse(const QByteArray &line)
{
    Parsed parsed;
    if (line.size() > kMaxLineBytes) {
        parsed.reading = Reading::TooLong;
        return parsed;
    }
    const qsizetype firstSpace = line.indexOf(' ');
    const QByteArray version = line.left(firstSpace < 0 ? line.size() : firstSpace);
    if (version != kVersion) {
        parsed.reading = isVersionWord(version) ? Reading::OtherVersion : Reading::Malformed;
        return parsed;
    }
    if (firstSpace < 0)
        return parsed;
    const QByteArray rest = line.mid(firstSpace + 1);
    const qsizetype secondSpace = rest.indexOf(' ');
    const QByteArray word = rest.left(secondSpace < 0 ? rest.size() : secondSpace);
    FrameOutcome &outcome = parsed.outcome;
    if (secondSpace < 0 && word == kNoAnswer) {
        outcome.kind = FrameOutcome::Kind::NoAnswer;
    } else if (secondSpace < 0 && word == kNotSent) {
        outcome.kind = FrameOutcome::Kind::NotSent;
    } else if (secondSpace >= 0 && (word == kAnswered || word == kRefused)) {
        const bool ok = word == kAnswered;
        const std::optional<AnswerParser::Answer> answer = answerIn(rest.mid(secondSpace + 1), ok);
        if (!answer)
            return parsed;
        outcome.kind = ok ? FrameOutcome::Kind::Answered : FrameOutcome::Kind::Refused;
        outcome.data = answer->data;
        outcome.answer = answer->raw;
    } else {
        return parsed;
    }
    parsed.reading = Reading::Read;
    return parsed;
}

} // namespace RelayReply
