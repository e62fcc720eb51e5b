/*
 * Asks the listed sets one at a time whether they hold the value a command to Set ID 0 carried.
 * start() stores that value and the list, askNext() sends the question for the front set, and
 * take() records its outcome and moves on. m_current holds the open question and doubles as the
 * sign that a check is running; it stays empty once the list is used up, while the results remain
 * until the next start().
 */
#include "broadcastcheck.h"

#include "commands.h"
#include "setroster.h"

namespace {

// The question that asks what `command` ("kf") sets, of the set `id`.
QByteArray questionFor(const QByteArray &command, int id)
{
    const QString setId = SetRoster::frameId(id);
    if (command == "ka")
        return Commands::powerQuestion(setId);
    if (command == "kf")
        return Commands::volumeQuestion(setId);
    if (command == "ke")
        return Commands::muteQuestion(setId);
    // Reached for "xb", the one other command isChecked() lets through.
    return Commands::inputQuestion(setId);
}

} // namespace

BroadcastCheck::BroadcastCheck(Send send)
    : m_send(std::move(send))
{
}

bool BroadcastCheck::isToEveryone(const QByteArray &frame)
{
    const QList<QByteArray> fields = frame.split(' ');
    if (fields.size() < 2 || fields[1].isEmpty())
        return false;
    bool ok = false;
    // toInt() also returns 0 on failure, so ok tells "00" from "zz"; it is read after the call has
    // set it.
    return fields[1].toInt(&ok, 16) == 0 && ok;
}

bool BroadcastCheck::isChecked(const QByteArray &frame)
{
    const QList<QByteArray> fields = frame.split(' ');
    if (fields.size() != 3 || !isToEveryone(frame))
        return false;
    const QByteArray command = fields[0];
    const QByteArray value = fields[2].toLower();
    bool ok = false;
    value.toInt(&ok, 16);
    // The value must have two digits because take() compares text: "5" would never equal an
    // answered "05".
    return (command == "ka" || command == "kf" || command == "ke" || command == "xb") && ok && value.size() == 2
        && value != "ff";
}

bool BroadcastCheck::start(const QByteArray &frame, const QList<int> &ids)
{
    if (isChecking() || ids.isEmpty() || !isChecked(frame))
        return false;
    m_command = frame;
    m_value = frame.split(' ').at(2).toLower();
    m_toAsk = ids;
    m_results.clear();
    askNext();
    return true;
}

bool BroadcastCheck::take(const FrameOutcome &outcome)
{
    if (!m_current || outcome.text != *m_current)
        return false;
    Result result;
    // askNext() only reads the front id, so the one removed here is the set just asked.
    result.id = m_toAsk.takeFirst();
    result.outcome = outcome;
    result.took = outcome.kind == FrameOutcome::Kind::Answered && outcome.data.toLower() == m_value;
    m_results.push_back(result);
    m_current.reset();
    askNext();
    return true;
}

QList<int> BroadcastCheck::missed() const
{
    QList<int> out;
    for (const Result &r : m_results) {
        if (!r.took)
            out << r.id;
    }
    return out;
}

void BroadcastCheck::askNext()
{
    if (m_toAsk.isEmpty())
        return;
    // Set before sending, so that isChecking() already holds when the question goes out.
    m_current = questionFor(m_command.left(2), m_toAsk.first());
    m_send(*m_current);
}
