#pragma once

#include "frameoutcome.h"
#include "tvstate.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <array>
#include <functional>
#include <optional>

// What the program asks a television about itself, and what it makes of the answers: the window's
// "Show TV state" and the command line's --status are both this class.
//
// A round is four questions, in this order: power ("ka"), volume ("kf"), mute ("ke"), input ("xb"),
// each with data "ff". One round is open at a time: a set that does not answer must not have
// questions pile up, so a new round starts only once every question of the last has its outcome.
// Older sets name their inputs with "kb" and refuse "xb": once "xb" is refused, "kb" is asked in
// the same round and in every round after it.
//
// A value is unknown until an answer tells it (TvState), and becomes unknown again as soon as its
// question goes without an answer (a set in standby answers only for its power) or is refused: what
// is shown is what still holds, never what the set said once. A round in which the set said nothing
// at all means the set is not heard: no value is current, and the time of the last word from it is
// what there is to show. Answers to commands that set a value tell as much as answers to questions,
// whoever sent them (observe()).
//
// A plain class: the questions go out through the function it is given, and their outcomes come
// back through take(), in any order and from any sender (a link, a hand-over to a window).
class StateQuestions
{
public:
    // Sends one question; its outcome is handed to take() later, never from inside this call.
    using Send = std::function<void(const QByteArray &question)>;
    // The time of day now, for "no answer since".
    using Clock = std::function<QTime()>;

    explicit StateQuestions(Send send, Clock clock = &QTime::currentTime);

    // Starts a round for the set `setId`. False, and nothing is sent, while a round is open.
    bool askRound(const QString &setId);
    // A question of the round still has no outcome.
    bool isAsking() const { return !m_waiting.isEmpty(); }
    // The outcome of one of this class's questions; it may send the round's next question. True
    // when the state changed.
    bool take(const FrameOutcome &outcome);
    // The outcome of a frame somebody else sent. True when the state changed.
    bool observe(const FrameOutcome &outcome);
    // Ends the open round at once, each question still without an outcome taken as unanswered, for
    // a sender that has not sent them yet and will not. True when the state changed.
    bool giveUpRound();

    // What still holds.
    const TvState &state() const { return m_state; }
    // The set refused "xb": it is asked for its input with "kb".
    bool asksOlderInput() const { return m_olderInput; }
    // The last round went without a word from the set: since when nothing came.
    std::optional<QTime> silentSince() const { return m_silentSince; }

    // The state for a person, a line per value that was asked ("Power: on", "Volume: unknown"),
    // none for a value never asked; for a set that is not heard, "No answer since HH:MM:SS" alone.
    QStringList lines() const;
    // The one of those lines that tells of the set's power, or that the set is not heard; empty
    // while its power has not been asked.
    QString powerLine() const;

    // What came of asking the set a question, in a sentence for the user: the answer to a power
    // question, the set's refusal, or why nothing came (the Set ID's cause first when the Set ID is
    // not the sets' own default, 1: then it is the likelier one).
    static QString outcomeWords(const FrameOutcome &outcome, const QString &setId);
    // The words for a refusal code ("01").
    static QString refusalWords(const QByteArray &code);

private:
    enum class Value { Power, Volume, Mute, Input };
    // Takes what an outcome tells of the value its command carries; true when the state changed.
    bool settle(const FrameOutcome &outcome);
    void roundEnded();

    Send m_send;
    Clock m_clock;
    TvState m_state;
    QString m_setId;
    // The round's questions without an outcome yet.
    QByteArrayList m_waiting;
    // Something in this round was heard from the set.
    bool m_heardThisRound = false;
    bool m_olderInput = false;
    // Values that a question or an answer has touched: the others show nothing.
    std::array<bool, 4> m_asked{};
    std::optional<QTime> m_lastHeard;
    std::optional<QTime> m_roundStarted;
    std::optional<QTime> m_silentSince;
};
