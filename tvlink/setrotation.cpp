#include "setrotation.h"

#include "answermatcher.h"
#include "commands.h"
#include "setroster.h"

#include <QList>

struct SetRotation::Member
{
    StateQuestions questions;
    std::optional<QTime> lastAnswer;
};

namespace {

// The menu number a frame's Set ID names; none for one that is not hexadecimal.
std::optional<int> idOfFrame(const QByteArray &text)
{
    // "ka 0a ff" splits into three fields, and the second, "0a", gives 10.
    const QList<QByteArray> fields = text.split(' ');
    if (fields.size() < 2 || fields[1].isEmpty() || fields[1].size() > 2)
        return std::nullopt;
    bool ok = false;
    const int id = fields[1].toInt(&ok, 16);
    return ok ? std::optional<int>(id) : std::nullopt;
}

} // namespace

SetRotation::SetRotation(Send send, Clock clock)
    : m_send(std::move(send))
    , m_clock(std::move(clock))
{
}

// Defined here because Member is complete in this file, which destroying the unique_ptrs needs.
SetRotation::~SetRotation() = default;

// A question already outstanding for a set that leaves stays outstanding. Its outcome then finds
// no member in take(), and the queue moves on.
void SetRotation::setIds(const QList<int> &ids)
{
    for (auto it = m_members.begin(); it != m_members.end();) {
        if (ids.contains(it->first))
            ++it;
        else
            it = m_members.erase(it);
    }
    for (int id : ids) {
        if (m_members.count(id))
            continue;
        // The set's Send captures this rotation and its ID, and does no more than queue the
        // question; the caller has to start sendNext().
        auto member = std::make_unique<Member>(Member {
            StateQuestions([this, id](const QByteArray &question) { m_pending.emplace_back(id, question); }, m_clock),
            std::nullopt});
        m_members.emplace(id, std::move(member));
        m_found.removeAll(id);
    }
    // Questions for a set that left are not asked.
    std::erase_if(m_pending, [&](const auto &p) { return !ids.contains(p.first); });
    // The turn is brought back into the new range: turn 4 with three sets left becomes 1. An empty
    // roster is handled apart, as there is no remainder by 0.
    m_order = ids;
    m_turn = m_order.isEmpty() ? 0 : m_turn % int(m_order.size());
}

QList<int> SetRotation::ids() const
{
    return m_order;
}

void SetRotation::askAll()
{
    for (int id : m_order)
        m_members.at(id)->questions.askRound(SetRoster::frameId(id));
    sendNext();
}

void SetRotation::askNextSet()
{
    if (m_order.isEmpty() || isBusy())
        return;
    const int id = m_order[m_turn % int(m_order.size())];
    m_turn = (m_turn + 1) % int(m_order.size());
    m_members.at(id)->questions.askRound(SetRoster::frameId(id));
    sendNext();
}

void SetRotation::setHeldBack(bool held)
{
    m_held = held;
    if (!held)
        sendNext();
}

void SetRotation::sendNext()
{
    // Callers may call this at any time: a hold, an outstanding question or an empty queue makes
    // it do nothing.
    if (m_held || m_outstanding || m_pending.empty())
        return;
    m_outstanding = m_pending.front().second;
    m_pending.pop_front();
    m_send(*m_outstanding);
}

SetRotation::Member *SetRotation::memberFor(const QByteArray &frameText)
{
    const std::optional<int> id = idOfFrame(frameText);
    if (!id)
        return nullptr;
    const auto it = m_members.find(*id);
    return it == m_members.end() ? nullptr : it->second.get();
}

bool SetRotation::take(const FrameOutcome &outcome)
{
    if (!m_outstanding || outcome.text != *m_outstanding)
        return observe(outcome);
    // Dropped from the queue for a frame to every set that came first: asked again after it.
    if (outcome.kind == FrameOutcome::Kind::NotSent && m_held && idOfFrame(outcome.text)) {
        m_pending.emplace_front(*idOfFrame(outcome.text), *m_outstanding);
        m_outstanding.reset();
        return false;
    }
    m_outstanding.reset();
    bool changed = noteGarbled(outcome);
    if (Member *m = memberFor(outcome.text)) {
        if (outcome.kind == FrameOutcome::Kind::Answered || outcome.kind == FrameOutcome::Kind::Refused) {
            m->lastAnswer = m_clock();
            m_lastAnswered = std::pair {AnswerMatcher::answerLetter(outcome.text), *idOfFrame(outcome.text)};
        }
        // Its round's next question, an older set's own, joins the queue through the Send.
        changed = m->questions.take(outcome) || changed;
        // A set answers its power question in standby too, and nothing else there: after silence
        // or "standby" the rest of its round would only wait out their time-outs.
        const int id = *idOfFrame(outcome.text);
        const bool inStandby = outcome.kind == FrameOutcome::Kind::Answered && outcome.data == "00";
        if ((outcome.kind == FrameOutcome::Kind::NoAnswer || inStandby)
            && outcome.text == Commands::powerQuestion(SetRoster::frameId(id))) {
            std::erase_if(m_pending, [id](const auto &p) { return p.first == id; });
            changed = m->questions.giveUpRound() || changed;
        }
    }
    sendNext();
    return changed;
}

bool SetRotation::observe(const FrameOutcome &outcome)
{
    Member *m = memberFor(outcome.text);
    if (!m)
        return false;
    const bool shared = noteGarbled(outcome);
    if (outcome.kind == FrameOutcome::Kind::Answered || outcome.kind == FrameOutcome::Kind::Refused)
        m->lastAnswer = m_clock();
    return m->questions.observe(outcome) || shared;
}

bool SetRotation::noteGarbled(const FrameOutcome &outcome)
{
    // Mixed answers to a frame for one set: more than one answered it. To every set (ID 0) they
    // are what the line gives.
    const std::optional<int> id = idOfFrame(outcome.text);
    if (!outcome.garbled || !id || *id == 0 || !m_members.count(*id))
        return false;
    return m_shared.insert(*id).second;
}

bool SetRotation::unexpectedAnswer(const QByteArray &, char letter, int setId)
{
    if (setId == 0)
        return false;
    if (!m_members.count(setId)) {
        if (m_found.contains(setId))
            return false;
        m_found << setId;
        return true;
    }
    // The same letter and ID as the answer just taken: a second set answered it as well.
    if (m_lastAnswered && m_lastAnswered->first == letter && m_lastAnswered->second == setId) {
        // insert() reports whether the ID is new, so a shared ID is told once.
        return m_shared.insert(setId).second;
    }
    return false;
}

// The pointer belongs to the rotation and ends when setIds() drops the set.
const StateQuestions *SetRotation::stateOf(int id) const
{
    const auto it = m_members.find(id);
    return it == m_members.end() ? nullptr : &it->second->questions;
}

std::optional<QTime> SetRotation::lastAnswer(int id) const
{
    const auto it = m_members.find(id);
    return it == m_members.end() ? std::nullopt : it->second->lastAnswer;
}
