#pragma once

#include "frameoutcome.h"
#include "tvstate.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <functional>

// What the program asks a television about itself, and what it makes of the answers: the window's
// "Show TV state" and the command line's --status are both this class.
//
// A round is four questions, in this order: power ("ka"), volume ("kf"), mute ("ke"), input ("xb"),
// each with data "ff". One round is open at a time: a set that does not answer must not have
// questions pile up, so a new round starts only once every question of the last has its outcome.
// Older sets name their inputs with "kb" and refuse "xb": once "xb" is refused, "kb" is asked in
// the same round and in every round after it.
//
// A value is unknown until an answer tells it (TvState); answers to commands that set a value tell
// as much as answers to questions, whoever sent them (observe()).
//
// A plain class: the questions go out through the function it is given, and their outcomes come
// back through take(), in any order and from any sender (a link, a hand-over to a window).
class StateQuestions
{
public:
    // Sends one question; its outcome is handed to take() later, never from inside this call.
    using Send = std::function<void(const QByteArray &question)>;

    explicit StateQuestions(Send send);

    // Starts a round for the set `setId`. False, and nothing is sent, while a round is open.
    bool askRound(const QString &setId);
    // A question of the round still has no outcome.
    bool isAsking() const { return !m_waiting.isEmpty(); }
    // The outcome of one of this class's questions; it may send the round's next question. True
    // when the state changed.
    bool take(const FrameOutcome &outcome);
    // The outcome of a frame somebody else sent. True when the state changed.
    bool observe(const FrameOutcome &outcome);

    const TvState &state() const { return m_state; }
    // The set refused "xb": it is asked for its input with "kb".
    bool asksOlderInput() const { return m_olderInput; }

    // What came of asking the set a question, in a sentence for the user: the answer to a power
    // question, the set's refusal, or why nothing came.
    static QString outcomeWords(const FrameOutcome &outcome);
    // The words for a refusal code ("01").
    static QString refusalWords(const QByteArray &code);

private:
    Send m_send;
    TvState m_state;
    QString m_setId;
    // The round's questions without an outcome yet.
    QByteArrayList m_waiting;
    bool m_olderInput = false;
};
