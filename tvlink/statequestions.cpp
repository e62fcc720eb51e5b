#include "statequestions.h"

#include "commands.h"
#include "tvinputs.h"

#include <utility>

namespace {

constexpr auto kTimeFormat = "HH:mm:ss";

} // namespace

StateQuestions::StateQuestions(Send send, Clock clock)
    : m_send(std::move(send))
    , m_clock(std::move(clock))
{
}

// Returns false and sends nothing while a round is still going.
bool StateQuestions::askRound(const QString &setId)
{
    if (isAsking())
        return false;
    m_setId = setId;
    m_heardThisRound = false;
    m_roundStarted = m_clock();
    const QByteArrayList questions = {Commands::powerQuestion(setId), Commands::volumeQuestion(setId),
                                      Commands::muteQuestion(setId), Commands::inputQuestion(setId, m_olderInput)};
    // Filled before the first send, so an outcome that comes back during m_send is recognised. The
    // loop runs over the separate list because take() changes m_waiting.
    m_waiting = questions;
    for (const QByteArray &question : questions)
        m_send(question);
    return true;
}

bool StateQuestions::take(const FrameOutcome &outcome)
{
    if (!m_waiting.removeOne(outcome.text))
        return observe(outcome);
    bool changed = false;
    // This matches the newer form of the input question alone; a refusal of the older form goes to
    // settle() like other outcomes, so there is no endless asking. m_olderInput stays set, and
    // later rounds start with the older form.
    if (outcome.kind == FrameOutcome::Kind::Refused && outcome.text == Commands::inputQuestion(m_setId)) {
        // The input stays as it was until the older set's own question is answered.
        m_olderInput = true;
        // settle() is passed over on this path, so the set's word is noted here. Without it
        // roundEnded() could take a set that refused for a silent one.
        m_heardThisRound = true;
        const QByteArray question = Commands::inputQuestion(m_setId, true);
        // The new question keeps m_waiting from running empty, so the round stays open until its
        // outcome is in.
        m_waiting.append(question);
        m_send(question);
    } else {
        changed = settle(outcome);
    }
    if (!m_waiting.isEmpty())
        return changed;
    const std::optional<QTime> silentBefore = m_silentSince;
    roundEnded();
    return changed || silentBefore != m_silentSince;
}

bool StateQuestions::giveUpRound()
{
    if (m_waiting.isEmpty())
        return false;
    const std::optional<QTime> silentBefore = m_silentSince;
    bool changed = false;
    for (const QByteArray &question : std::exchange(m_waiting, {})) {
        FrameOutcome unanswered;
        unanswered.text = question;
        unanswered.origin = FrameOutcome::Origin::Question;
        unanswered.kind = FrameOutcome::Kind::NoAnswer;
        changed = settle(unanswered) || changed;
    }
    roundEnded();
    return changed || silentBefore != m_silentSince;
}

bool StateQuestions::observe(const FrameOutcome &outcome)
{
    const std::optional<QTime> silentBefore = m_silentSince;
    const bool changed = settle(outcome);
    // An answer that ends a silence counts as a change even when it alters no value, because
    // lines() then shows something else.
    return changed || silentBefore != m_silentSince;
}

bool StateQuestions::settle(const FrameOutcome &outcome)
{
    using Kind = FrameOutcome::Kind;
    // A refusal counts as hearing from the set just as an answer does, whatever the command was.
    if (outcome.kind == Kind::Answered || outcome.kind == Kind::Refused) {
        m_heardThisRound = true;
        m_lastHeard = m_clock();
        m_silentSince.reset();
    }
    std::optional<Value> value;
    const QByteArray command = outcome.text.left(2);
    if (command == "ka")
        value = Value::Power;
    else if (command == "kf")
        value = Value::Volume;
    else if (command == "ke")
        value = Value::Mute;
    else if (command == "xb" || command == "kb")
        value = Value::Input;
    // Other commands have done their part above by ending a silence; they carry no value kept
    // here.
    if (!value)
        return false;
    const TvState before = m_state;
    // The ending tells a question from a setting. A setting that was refused or went unanswered
    // leaves the known value alone, while a failed question clears it below.
    const bool asked = outcome.text.endsWith(" ff");
    if (m_state.apply(outcome)) {
        m_asked[size_t(*value)] = true;
        // A set that answers is on, which its power answer would have said.
        if (*value != Value::Power)
            m_asked[size_t(Value::Power)] = true;
    } else if (asked && outcome.kind != Kind::Answered) {
        // A question that the set did not answer: what it said before no longer holds.
        m_asked[size_t(*value)] = true;
        switch (*value) {
        case Value::Power: m_state.powerOn.reset(); break;
        case Value::Volume: m_state.volume.reset(); break;
        case Value::Mute: m_state.muted.reset(); break;
        case Value::Input: m_state.input.reset(); break;
        }
    } else if (asked) {
        // Answered, but apply() took nothing from it: the line is shown from now on, with the
        // value as it stood.
        m_asked[size_t(*value)] = true;
    }
    // Compared as a whole, so hearing volume 20 again when 20 is known is no change.
    return !(before == m_state);
}

// An answer to somebody else's frame during the round also sets m_heardThisRound, through
// settle(), and so prevents the silence.
void StateQuestions::roundEnded()
{
    if (m_heardThisRound)
        return;
    // Not a word from the set: nothing it said before is current.
    m_state = TvState{};
    // The first silent round fixes the time and later ones keep it. A set last heard at 10:00:05
    // shows that time however many rounds fail; one not heard at all shows the start of its first
    // silent round.
    if (!m_silentSince)
        m_silentSince = m_lastHeard ? m_lastHeard : m_roundStarted;
}

QStringList StateQuestions::lines() const
{
    // During a silence this one line stands for all values, which roundEnded() has cleared.
    if (m_silentSince)
        return {powerLine()};
    const QString unknown = QStringLiteral("unknown");
    const auto onOff = [&](const std::optional<bool> &v, const char *on, const char *off) {
        return v ? QString::fromLatin1(*v ? on : off) : unknown;
    };
    QStringList out;
    if (m_asked[size_t(Value::Power)])
        out << powerLine();
    if (m_asked[size_t(Value::Volume)])
        out << QStringLiteral("Volume: %1").arg(m_state.volume ? QString::number(*m_state.volume) : unknown);
    if (m_asked[size_t(Value::Mute)])
        out << QStringLiteral("Mute: %1").arg(onOff(m_state.muted, "on", "off"));
    if (m_asked[size_t(Value::Input)])
        out << QStringLiteral("Input: %1").arg(m_state.input ? TvInputs::displayNameFor(*m_state.input) : unknown);
    return out;
}

QString StateQuestions::powerLine() const
{
    if (m_silentSince)
        return QStringLiteral("No answer since %1").arg(m_silentSince->toString(QLatin1String(kTimeFormat)));
    // Empty until power is known to have been asked; lines() tests the same flag and so adds no
    // empty line.
    if (!m_asked[size_t(Value::Power)])
        return {};
    if (!m_state.powerOn)
        return QStringLiteral("Power: unknown");
    return *m_state.powerOn ? QStringLiteral("Power: on") : QStringLiteral("Power: standby");
}

QString StateQuestions::refusalWords(const QByteArray &code)
{
    // The codes of the sets' manuals; newer sets answer 00 for every refusal.
    if (code == "01")
        return QStringLiteral("the set does not know this command");
    if (code == "02")
        return QStringLiteral("this set does not support it");
    if (code == "03")
        return QStringLiteral("busy, try again in a moment");
    // Code 00 ends up here, as does any code not listed above.
    return QStringLiteral("the set did not take it");
}

QString StateQuestions::outcomeWords(const FrameOutcome &outcome, const QString &setId)
{
    using Kind = FrameOutcome::Kind;
    bool idOk = false;
    const int id = setId.trimmed().toInt(&idOk, 16);
    if (outcome.garbled && outcome.kind == Kind::NoAnswer) {
        if (idOk && id == 0)
            return QStringLiteral("Several TVs answered at once (Set ID 0 reaches them all) and their answers came "
                                  "mixed. Ask each TV by its own Set ID.");
        return QStringLiteral("Answers came mixed: more than one TV may have Set ID %1. Give each TV its own Set ID "
                              "in its menu.")
            .arg(setId.trimmed());
    }
    // Set ID 0 reaches every set, and their answers coming together is no news.
    const QString shared = outcome.garbled && !(idOk && id == 0)
        ? QStringLiteral(" Another answer came mixed with it: more than one TV may have this Set ID.")
        : QString();
    switch (outcome.kind) {
    case Kind::Answered:
        if (outcome.data == "01")
            return QStringLiteral("The TV answers: it is on.") + shared;
        if (outcome.data == "00")
            return QStringLiteral("The TV answers: it is in standby.") + shared;
        return QStringLiteral("The TV answers \"%1\".").arg(QString::fromLatin1(outcome.answer)) + shared;
    case Kind::Refused:
        // A set with another Set ID, a wrong cable or RS-232C control off says nothing at all.
        return QStringLiteral("The TV refused the question (NG %1): %2. A refusal means that the cable, the "
                              "RS-232C setting and the Set ID are right.")
            .arg(QString::fromLatin1(outcome.data), refusalWords(outcome.data));
    case Kind::NoAnswer: {
        if (idOk && id == 1)
            return QStringLiteral("No answer from the TV. Check that the cable is a null-modem cable, that RS-232C "
                                  "control is on in the TV's menu, and that the Set ID is the TV's.");
        return QStringLiteral("No answer from the TV. Check that the Set ID is the TV's, that the cable is a "
                              "null-modem cable, and that RS-232C control is on in the TV's menu.");
    }
    case Kind::NotSent:
        return QStringLiteral("The question could not be sent: the port takes nothing.");
    }
    return {};
}
