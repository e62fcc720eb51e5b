#pragma once

#include "frameoutcome.h"
#include "statequestions.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QTime>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

// The state of each set on a line of several, asked in rotation: a StateQuestions for every roster
// set, whose rounds go out one question at a time. One question at a time keeps every rule of a
// shared line at once: no two questions outstanding with the same answer letter and Set ID (their
// answers could not be told apart), none beside a frame to every set (Set ID 0, which takes every
// set's answer while it waits), and a person's click waits behind one question at most.
//
// It also reads what the line says unasked: an answer with an ID that no roster set has comes from
// a set found on the line; the same answer twice to one question (or a question answered and then
// the same letter and ID again, unasked), or answers that came mixed, mean two sets may share that
// ID.
//
// A plain class: questions go out through the function it is given, outcomes come back through
// take(), unasked answers through unexpectedAnswer(); nothing runs by itself.
class SetRotation
{
public:
    using Send = std::function<void(const QByteArray &question)>;
    using Clock = StateQuestions::Clock;

    explicit SetRotation(Send send, Clock clock = &QTime::currentTime);
    ~SetRotation();

    // The sets asked, by menu number; what is known of sets that stay is kept.
    void setIds(const QList<int> &ids);
    QList<int> ids() const;

    // Queues a round for every set; the first question goes out now, unless one is outstanding.
    void askAll();
    // A round for the next set in turn, when nothing is queued (the "Show TV state" tick).
    void askNextSet();
    // Questions of rounds not yet sent, and the one outstanding.
    bool isBusy() const { return m_outstanding.has_value() || !m_pending.empty(); }
    bool hasOutstanding() const { return m_outstanding.has_value(); }

    // A frame to every set is on its way or waits for its answers: nothing goes out meanwhile.
    // Cleared, the queued questions go on.
    void setHeldBack(bool held);
    // The outcome of this rotation's question; the next one goes out. True when a set's state
    // changed. A question not sent while held back (dropped for a frame to every set) is asked
    // again once the hold ends.
    bool take(const FrameOutcome &outcome);
    // The outcome of a frame somebody else sent (a click, the schedule): the set it named learns
    // from it. True when a set's state changed.
    bool observe(const FrameOutcome &outcome);
    // An answer that fits no frame. True when it told something new (a set found, a shared ID).
    bool unexpectedAnswer(const QByteArray &raw, char letter, int setId);

    // What a set's questions know; none for a set not in the roster.
    const StateQuestions *stateOf(int id) const;
    // The time of the set's last word, if any.
    std::optional<QTime> lastAnswer(int id) const;
    // Set IDs that answered and are not in the roster, in the order found.
    QList<int> foundOnLine() const { return m_found; }
    // More than one set seems to answer to this ID.
    bool mayShareId(int id) const { return m_shared.count(id) > 0; }

private:
    struct Member;
    void sendNext();
    Member *memberFor(const QByteArray &frameText);
    bool noteGarbled(const FrameOutcome &outcome);

    Send m_send;
    Clock m_clock;
    std::map<int, std::unique_ptr<Member>> m_members;
    QList<int> m_order;
    int m_turn = 0;
    // Questions queued by the sets' rounds, oldest first: each with the set it asks.
    std::deque<std::pair<int, QByteArray>> m_pending;
    std::optional<QByteArray> m_outstanding;
    // The last answered question, for a second answer to it.
    std::optional<std::pair<char, int>> m_lastAnswered;
    bool m_held = false;
    QList<int> m_found;
    std::set<int> m_shared;
};
