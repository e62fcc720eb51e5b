#include "answerparser.h"

#include <algorithm>

namespace {

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

void appendOther(std::vector<AnswerParser::Piece> &pieces, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    // Neighbouring runs of other bytes are one piece.
    if (!pieces.empty() && pieces.back().kind == AnswerParser::Piece::Kind::Other)
        pieces.back().bytes += bytes;
    else
        pieces.push_back({AnswerParser::Piece::Kind::Other, {}, bytes});
}

} // namespace

AnswerParser::Match AnswerParser::matchAt(qsizetype start, qsizetype &length, Answer &answer) const
{
    // The grammar, one position at a time: letter, blank, two hex digits, blank, O K or N G, hex
    // digits, x. Running out of bytes before a mismatch is a possible answer still on its way.
    const QByteArray &b = m_pending;
    const qsizetype end = b.size();
    qsizetype i = start;
    const auto need = [&](auto test) -> Match {
        if (i >= end)
            return Match::Partial;
        return test(b[i]) ? Match::Complete : Match::Fail;
    };
    const auto literal = [&](char expected) { return need([expected](char c) { return c == expected; }); };

    Match m = need([](char c) { return c >= 'a' && c <= 'z'; });
    if (m != Match::Complete)
        return m;
    const char letter = b[i++];
    if ((m = literal(' ')) != Match::Complete)
        return m;
    ++i;
    int setId = 0;
    for (int digit = 0; digit < 2; ++digit) {
        if ((m = need(isHex)) != Match::Complete)
            return m;
        setId = setId * 16 + hexValue(b[i++]);
    }
    if ((m = literal(' ')) != Match::Complete)
        return m;
    ++i;
    if ((m = need([](char c) { return c == 'O' || c == 'N'; })) != Match::Complete)
        return m;
    const bool ok = b[i++] == 'O';
    if ((m = literal(ok ? 'K' : 'G')) != Match::Complete)
        return m;
    ++i;
    const qsizetype dataStart = i;
    for (;;) {
        if (i >= end)
            return Match::Partial;
        if (b[i] == 'x')
            break;
        if (!isHex(b[i]) || i - dataStart >= kMaxDataDigits)
            return Match::Fail;
        ++i;
    }
    answer.letter = letter;
    answer.setId = setId;
    answer.ok = ok;
    answer.data = b.mid(dataStart, i - dataStart);
    length = i + 1 - start;
    answer.raw = b.mid(start, length);
    return Match::Complete;
}

std::vector<AnswerParser::Piece> AnswerParser::feed(const QByteArray &bytes)
{
    std::vector<Piece> pieces;
    m_pending += bytes;
    qsizetype start = 0;
    while (start < m_pending.size()) {
        qsizetype length = 0;
        Answer answer;
        const Match m = matchAt(start, length, answer);
        if (m == Match::Fail) {
            ++start;
            continue;
        }
        // What lies before the answer (or its beginning) is no answer.
        appendOther(pieces, m_pending.left(start));
        m_pending.remove(0, start);
        start = 0;
        if (m == Match::Partial)
            break;
        pieces.push_back({Piece::Kind::Answer, answer, answer.raw});
        m_pending.remove(0, length);
    }
    if (start > 0) {
        appendOther(pieces, m_pending.left(start));
        m_pending.remove(0, start);
    }
    // Keeps its capacity small: a long burst of noise must not leave a large buffer behind.
    if (m_pending.capacity() > 4 * kMaxAnswerLength)
        m_pending.squeeze();
    return pieces;
}

bool AnswerParser::isBrokenAnswer(const QByteArray &other)
{
    // Hexadecimal digits stop at F, so no ID or data byte holds these letters.
    return other.contains('x')
        && std::any_of(other.begin(), other.end(), [](char c) { return c == 'O' || c == 'K' || c == 'N' || c == 'G'; });
}

std::vector<AnswerParser::Piece> AnswerParser::flush()
{
    std::vector<Piece> pieces;
    appendOther(pieces, m_pending);
    m_pending.clear();
    return pieces;
}
