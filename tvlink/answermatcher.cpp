/*
 * Keeps a queue of written frames and pairs each parsed answer with the oldest entry that fits it.
 * frameWritten() turns a frame's text into the letter, Set ID and data that fits() later compares.
 * answerArrived() runs expire() before it searches, so lateness is judged by the caller's clock
 * value. An entry marked settled has already given its outcome and stays only to absorb further
 * answers, while the query methods read the same queue without changing it.
 */
#include "answermatcher.h"

#include <QList>

#include <algorithm>

namespace {

bool isHexText(const QByteArray &text)
{
    // all_of is true for an empty range, so without the first test the empty field between two
    // blanks would pass as hexadecimal.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

} // namespace

std::optional<int> AnswerMatcher::setIdOf(const QByteArray &text)
{
    // "[c1][c2] [id] [data] [data]...": fields after the command, one blank apart.
    const QList<QByteArray> fields = text.split(' ');
    // "1f" gives 31; a longer field such as "001" gives no ID, and fits() then skips the ID test.
    if (fields.size() >= 2 && isHexText(fields[1]) && fields[1].size() <= 2)
        return fields[1].toInt(nullptr, 16);
    return std::nullopt;
}

char AnswerMatcher::answerLetter(const QByteArray &text)
{
    return text.size() >= 2 && text[1] >= 'a' && text[1] <= 'z' ? text[1] : 0;
}

void AnswerMatcher::frameWritten(FrameId id, const QByteArray &text, Clock::time_point when,
                                 std::optional<std::chrono::milliseconds> timeout, FrameOutcome::Origin origin)
{
    const std::chrono::milliseconds wait = timeout.value_or(m_timeout);
    Expectation e{id, text, origin, answerLetter(text), setIdOf(text), std::nullopt, when + wait, wait};
    const QList<QByteArray> fields = text.split(' ');
    if (fields.size() >= 3) {
        QByteArray data;
        bool allBytes = true;
        for (qsizetype i = 2; i < fields.size(); ++i) {
            // One field that is not whole bytes leaves e.data unset, so any OK data fits;
            // otherwise "ma 01 00 1F 10" is kept as "001f10", the run-together form answers use.
            allBytes = allBytes && isHexText(fields[i]) && fields[i].size() % 2 == 0;
            data += fields[i].toLower();
        }
        // A question ("ff") is answered with the value asked for, not with its own data.
        if (allBytes && data != "ff")
            e.data = data;
    }
    m_waiting.push_back(std::move(e));
}

bool AnswerMatcher::fits(const Expectation &e, const AnswerParser::Answer &answer) const
{
    // Letter 0 marks a text without a usable second letter; such a frame matches nothing and runs
    // out its time.
    if (e.letter == 0 || e.letter != answer.letter)
        return false;
    if (e.setId && *e.setId != 0 && *e.setId != answer.setId)
        return false;
    if (answer.ok && e.data && *e.data != answer.data.toLower())
        return false;
    return true;
}

AnswerMatcher::Result AnswerMatcher::outcome(const Expectation &e, FrameOutcome::Kind kind, const AnswerParser::Answer &answer)
{
    return {false, FrameOutcome{e.id, e.text, e.origin, kind, answer.data, answer.raw, e.garbled}, answer};
}

std::vector<AnswerMatcher::Result> AnswerMatcher::answerArrived(const AnswerParser::Answer &answer, Clock::time_point when)
{
    // With a 1000 ms wait, an answer 1200 ms after the frame first yields NoAnswer here; the
    // entry, now settled, then takes the answer as unexpected.
    std::vector<Result> results = expire(when);
    const auto it = std::find_if(m_waiting.begin(), m_waiting.end(), [&](const Expectation &e) { return fits(e, answer); });
    if (it == m_waiting.end() || it->settled) {
        results.push_back({true, {}, answer});
        // A late answer is spent on the frame it belongs to; the others' answers leave a frame to
        // Set ID 0 waiting for more.
        if (it != m_waiting.end() && !(it->setId && *it->setId == 0))
            m_waiting.erase(it);
        return results;
    }
    // Built before the erase below, which invalidates the iterator.
    results.push_back(outcome(*it, answer.ok ? FrameOutcome::Kind::Answered : FrameOutcome::Kind::Refused, answer));
    if (it->setId && *it->setId == 0)
        it->settled = true;
    else
        m_waiting.erase(it);
    return results;
}

std::vector<AnswerMatcher::Result> AnswerMatcher::expire(Clock::time_point now)
{
    std::vector<Result> results;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        // Entries can have different timeouts, so deadlines need not follow queue order and the
        // scan cannot stop at the first one still running.
        if (now < it->deadline) {
            ++it;
            continue;
        }
        if (it->settled) {
            it = m_waiting.erase(it);
            continue;
        }
        results.push_back(outcome(*it, FrameOutcome::Kind::NoAnswer));
        // Kept for as long again, to catch an answer that comes too late.
        it->settled = true;
        // Counted from now, not from the old deadline, so a late call still leaves the full extra
        // wait.
        it->deadline = now + it->timeout;
        ++it;
    }
    return results;
}

std::optional<AnswerMatcher::Clock::time_point> AnswerMatcher::nextDeadline() const
{
    std::optional<Clock::time_point> next;
    for (const Expectation &e : m_waiting) {
        // Settled entries count too, so the expire() due then may only drop one and return
        // nothing.
        if (!next || e.deadline < *next)
            next = e.deadline;
    }
    return next;
}

void AnswerMatcher::brokenAnswerHeard()
{
    for (Expectation &e : m_waiting) {
        // A settled entry's outcome has already been handed out, so a flag set now would reach
        // nobody.
        if (!e.settled)
            e.garbled = true;
    }
}

bool AnswerMatcher::isAwaited(char letter) const
{
    return std::any_of(m_waiting.begin(), m_waiting.end(), [letter](const Expectation &e) { return e.letter == letter; });
}

bool AnswerMatcher::isEveryoneAwaited() const
{
    return std::any_of(m_waiting.begin(), m_waiting.end(), [](const Expectation &e) { return e.setId && *e.setId == 0; });
}

bool AnswerMatcher::isAwaitedLike(const QByteArray &text) const
{
    const char letter = answerLetter(text);
    const std::optional<int> id = setIdOf(text);
    return std::any_of(m_waiting.begin(), m_waiting.end(), [&](const Expectation &e) {
        // An ID that is no number, or Set ID 0, may be answered by any set.
        return e.letter == letter && (!e.setId || !id || *e.setId == 0 || *id == 0 || *e.setId == *id);
    });
}

bool AnswerMatcher::isQuestion(const QByteArray &text)
{
    const QList<QByteArray> fields = text.split(' ');
    return fields.size() == 3 && fields[2].toLower() == "ff";
}

int AnswerMatcher::waiting() const
{
    // Zero does not mean the queue is empty: settled entries may remain, and nextDeadline() still
    // reports them.
    return static_cast<int>(std::count_if(m_waiting.begin(), m_waiting.end(), [](const Expectation &e) { return !e.settled; }));
}
