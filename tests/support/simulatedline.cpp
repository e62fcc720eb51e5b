/*
 * Drains the pty on a short timer, cuts the stream at each CR and offers every frame to each set
 * in turn. A set changes its state as soon as it is asked, while the answers leave later by
 * single-shot timers. Nothing moves unless the event loop runs, and another reader of the same pty
 * would take bytes away from the sets.
 */
#include "simulatedline.h"

#include <map>

SimulatedLine::SimulatedLine(PtyPair &pty)
    : m_pty(pty)
{
    m_poll.setInterval(2);
    connect(&m_poll, &QTimer::timeout, this, &SimulatedLine::poll);
    m_poll.start();
}

SimulatedSet &SimulatedLine::addSet(int id, SimulatedSet::Mode mode)
{
    // Held by pointer, so references handed out earlier stay valid when the vector grows.
    m_sets.push_back(std::make_unique<SimulatedSet>(mode, id));
    return *m_sets.back();
}

QList<QByteArray> SimulatedLine::frames() const
{
    QList<QByteArray> out = m_received.split('\r');
    out.removeLast();
    return out;
}

// Takes byte i of each answer that is long enough, until a round adds nothing: "ab" and "XYZ"
// become "aXbYZ".
QByteArray SimulatedLine::garbled(const QList<QByteArray> &answers)
{
    QByteArray out;
    for (qsizetype i = 0;; ++i) {
        bool any = false;
        for (const QByteArray &a : answers) {
            if (i < a.size()) {
                out += a[i];
                any = true;
            }
        }
        if (!any)
            return out;
    }
}

void SimulatedLine::poll()
{
    const QByteArray bytes = m_pty.readAvailable();
    if (bytes.isEmpty())
        return;
    m_received += bytes;
    m_partial += bytes;
    for (const auto &set : m_sets)
        set->heard(bytes);
    for (qsizetype cr = m_partial.indexOf('\r'); cr >= 0; cr = m_partial.indexOf('\r')) {
        const QByteArray frame = m_partial.left(cr);
        m_partial.remove(0, cr + 1);
        // Answers due at the same moment share the line, mixed.
        std::map<std::chrono::milliseconds, QList<std::pair<SimulatedSet *, QByteArray>>> due;
        for (const auto &set : m_sets) {
            const QByteArray answer = set->answerTo(frame);
            if (!answer.isEmpty())
                due[set->mode == SimulatedSet::Mode::Late ? set->lateDelay : set->answerDelay].append(
                    {set.get(), answer});
        }
        // Only answers to this one frame are grouped: with delays of 100, 100 and 1500 ms, the
        // first two go out mixed and the third alone.
        for (const auto &[delay, answers] : due) {
            QTimer::singleShot(delay, this, [this, answers = answers] {
                QList<QByteArray> texts;
                for (const auto &[set, answer] : answers) {
                    texts << answer;
                    set->countAnswer();
                }
                m_pty.writeFromTv(texts.size() == 1 ? texts.first() : garbled(texts));
            });
        }
    }
}
