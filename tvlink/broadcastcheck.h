#pragma once

#include "frameoutcome.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <optional>
#include <vector>

// Whether each set on the line took a command sent to every set at once (Set ID 0). Such a frame
// tells nothing by its own outcome: depending on the model no set answers it, or all of them answer
// together and garble each other. So once its answer time-out has passed, each listed set is asked
// the value the command set, with its own ID, one after the other; a set took the command when it
// answers that value.
//
// Only the commands that set a value that can be asked are checked: power ("ka"), volume ("kf"),
// mute ("ke") and input ("xb"). A remote key ("mc") sets nothing that could be asked.
//
// A plain class, as StateQuestions: the questions go out through the function it is given, and
// their outcomes come back through take(). The caller starts the check only once the frame to ID 0
// no longer waits for answers: the answers of the whole line are that frame's until then.
class BroadcastCheck
{
public:
    // Sends one question; its outcome is handed to take() later, never from inside this call.
    using Send = std::function<void(const QByteArray &question)>;

    struct Result
    {
        int id = 0; // the set's menu number
        FrameOutcome outcome; // the question's
        bool took = false; // it answered the value the command set
    };

    explicit BroadcastCheck(Send send);

    // Whether `frame` is a command to every set that is checked afterwards.
    static bool isChecked(const QByteArray &frame);
    // Whether `frame` goes to every set: its Set ID is 0.
    static bool isToEveryone(const QByteArray &frame);

    // Starts asking the sets `ids` (menu numbers) about the command `frame`; false, and nothing is
    // sent, when the frame is not checked, nobody is to be asked, or a check is going on.
    bool start(const QByteArray &frame, const QList<int> &ids);
    bool isChecking() const { return m_current.has_value(); }
    // The outcome of a question of this check; it sends the next one. False when it was not this
    // check's question.
    bool take(const FrameOutcome &outcome);

    // The command being checked, or the last one.
    const QByteArray &command() const { return m_command; }
    // One per set asked so far, in the order asked.
    const std::vector<Result> &results() const { return m_results; }
    // The sets that did not take it, among those asked so far.
    QList<int> missed() const;

private:
    void askNext();

    Send m_send;
    QByteArray m_command;
    QByteArray m_value; // the command's data, lower case
    QList<int> m_toAsk;
    std::optional<QByteArray> m_current; // the question waiting for its outcome
    std::vector<Result> m_results;
};
