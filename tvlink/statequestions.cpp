#include "statequestions.h"

#include "commands.h"

StateQuestions::StateQuestions(Send send)
    : m_send(std::move(send))
{
}

bool StateQuestions::askRound(const QString &setId)
{
    if (isAsking())
        return false;
    m_setId = setId;
    const QByteArrayList questions = {Commands::powerQuestion(setId), Commands::volumeQuestion(setId),
                                      Commands::muteQuestion(setId), Commands::inputQuestion(setId, m_olderInput)};
    m_waiting = questions;
    for (const QByteArray &question : questions)
        m_send(question);
    return true;
}

bool StateQuestions::take(const FrameOutcome &outcome)
{
    if (!m_waiting.removeOne(outcome.text))
        return observe(outcome);
    if (outcome.kind == FrameOutcome::Kind::Refused && outcome.text == Commands::inputQuestion(m_setId)) {
        m_olderInput = true;
        const QByteArray question = Commands::inputQuestion(m_setId, true);
        m_waiting.append(question);
        m_send(question);
    }
    return m_state.apply(outcome);
}

bool StateQuestions::observe(const FrameOutcome &outcome)
{
    return m_state.apply(outcome);
}

QString StateQuestions::refusalWords(const QByteArray &code)
{
    // The codes of the sets' manuals; older sets use 01 for what newer ones call 00.
    if (code == "00" || code == "01")
        return QStringLiteral("illegal code");
    if (code == "02")
        return QStringLiteral("not supported");
    if (code == "03")
        return QStringLiteral("wait and try again");
    return QStringLiteral("code %1").arg(QString::fromLatin1(code));
}

QString StateQuestions::outcomeWords(const FrameOutcome &outcome)
{
    using Kind = FrameOutcome::Kind;
    switch (outcome.kind) {
    case Kind::Answered:
        if (outcome.data == "01")
            return QStringLiteral("The TV answers: it is on.");
        if (outcome.data == "00")
            return QStringLiteral("The TV answers: it is in standby.");
        return QStringLiteral("The TV answers \"%1\".").arg(QString::fromLatin1(outcome.answer));
    case Kind::Refused:
        return QStringLiteral("The TV refused the question (NG %1: %2). Is the Set ID the TV's?")
            .arg(QString::fromLatin1(outcome.data), refusalWords(outcome.data));
    case Kind::NoAnswer:
        return QStringLiteral("No answer from the TV. Check that the cable is a null-modem cable, that RS-232C "
                              "control is on in the TV's menu, and that the Set ID is the TV's.");
    case Kind::NotSent:
        return QStringLiteral("The question could not be sent: the port takes nothing.");
    }
    return {};
}
