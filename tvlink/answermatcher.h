#pragma once

#include "answerparser.h"
#include "frameoutcome.h"

#include <QByteArray>
#include <QtGlobal>

#include <chrono>
#include <deque>
#include <optional>
#include <vector>

// Which frame an answer belongs to. Only the second command letter comes back ("ka" and "ma" are
// both answered "a"), so answers are matched to frames by letter, Set ID and order:
//
// - A frame waits for its answer from its carriage return for kAnswerTimeout; then its outcome is
//   "no answer".
// - An answer fits a waiting frame with its letter whose Set ID, read as hexadecimal, equals the
//   answer's (Set ID 0 reaches every set: any answer's ID fits it). An OK answer must also carry
//   the frame's data ("mc 1 02" is answered "c 01 OK02x"), unless the frame asks (data "ff") or its
//   data are not hexadecimal bytes; an NG answer carries a code instead.
// - The oldest frame that fits takes the answer.
// - A frame whose time ran out is kept for one more kAnswerTimeout: an answer that comes that late
//   and would fit it goes to nobody (it is reported as unexpected), so that a slow set's answer is
//   never pinned on a later frame with the same letter. A frame to Set ID 0 that had its answer is
//   kept until its time runs out as well, so that the answers of the other sets on the line are
//   not taken for the next frame's.
// - An answer that fits no frame is unexpected.
//
// A plain class: time comes in with every call, nothing runs by itself.
class AnswerMatcher
{
public:
    using Clock = std::chrono::steady_clock;
    using FrameId = quint64;
    // A set answers within about 0.1 to 0.3 s; one that is busy switching on may take longer. A
    // second is well beyond the first and short enough for a user to wait for.
    static constexpr std::chrono::milliseconds kDefaultAnswerTimeout{1000};

    // A frame's outcome (answered, refused or no answer), or an answer that fits no frame.
    struct Result
    {
        bool unexpected = false;
        FrameOutcome outcome; // the frame it matched, with the answer; for a matched answer only
        AnswerParser::Answer answer; // for answered, refused and unexpected
    };

    explicit AnswerMatcher(std::chrono::milliseconds answerTimeout = kDefaultAnswerTimeout)
        : m_timeout(answerTimeout)
    {
    }

    std::chrono::milliseconds answerTimeout() const { return m_timeout; }

    // The frame's carriage return went out at `when`; it waits `timeout` for its answer (the
    // matcher's own when none is given).
    void frameWritten(FrameId id, const QByteArray &text, Clock::time_point when,
                      std::optional<std::chrono::milliseconds> timeout = std::nullopt,
                      FrameOutcome::Origin origin = FrameOutcome::Origin::Local);
    // An answer came at `when`; outcomes whose time ran out before come first.
    std::vector<Result> answerArrived(const AnswerParser::Answer &answer, Clock::time_point when);
    // Pieces of broken answers came (AnswerParser::isBrokenAnswer): every frame still waiting will
    // say so with its outcome.
    void brokenAnswerHeard();
    // The frames whose time has run out by `now`.
    std::vector<Result> expire(Clock::time_point now);
    // When expire() next has something to say; none when nothing waits.
    std::optional<Clock::time_point> nextDeadline() const;

    // A frame with this second command letter waits for its answer (or may still get a late one).
    bool isAwaited(char letter) const;
    // A frame to Set ID 0 waits for its answers (or may still get late ones): every set's answer
    // fits it, so a question to any set would have its answer taken.
    bool isEveryoneAwaited() const;
    // A frame with the answer letter and Set ID of `text` waits for its answer (or may still get a
    // late one): an answer to `text` could not be told from its.
    bool isAwaitedLike(const QByteArray &text) const;
    // The frame asks for a value (its data is "ff") instead of setting one.
    static bool isQuestion(const QByteArray &text);
    // Frames waiting for their answer, late ones not counted.
    int waiting() const;

    // The second command letter of a frame's text, or 0 when the text has none.
    static char answerLetter(const QByteArray &text);

private:
    struct Expectation
    {
        FrameId id;
        QByteArray text;
        FrameOutcome::Origin origin;
        char letter;
        std::optional<int> setId; // none: not a hexadecimal number, any ID fits
        std::optional<QByteArray> data; // lower-case digits run together; none: any data fits
        Clock::time_point deadline;
        std::chrono::milliseconds timeout;
        bool settled = false; // its outcome is out; kept only so that late answers go nowhere
        bool garbled = false; // pieces of broken answers came while it waited
    };

    bool fits(const Expectation &e, const AnswerParser::Answer &answer) const;
    // The Set ID of a frame's text, read as hexadecimal; none when it is not a number.
    static std::optional<int> setIdOf(const QByteArray &text);
    static Result outcome(const Expectation &e, FrameOutcome::Kind kind, const AnswerParser::Answer &answer = {});

    std::chrono::milliseconds m_timeout;
    std::deque<Expectation> m_waiting; // oldest first
};
