#pragma once

#include "ptypair.h"
#include "simulatedset.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

// Several televisions daisy-chained on the far end of one PtyPair: every set sees every frame and
// answers only its own Set ID. Answers that fall due at the same moment go out mixed byte by byte,
// as two sets talking at once garble each other on a real line: two sets with one ID, or every set
// answering a frame to ID 0.
class SimulatedLine : public QObject
{
    Q_OBJECT
public:
    explicit SimulatedLine(PtyPair &pty);

    // A set with Set ID `id` (its menu number); the line owns it.
    SimulatedSet &addSet(int id, SimulatedSet::Mode mode = SimulatedSet::Mode::Answers);
    SimulatedSet &set(int index) { return *m_sets[size_t(index)]; }
    int setCount() const { return int(m_sets.size()); }

    // Every frame that went over the line (without its CR), in order.
    QList<QByteArray> frames() const;

    // Mixes answers byte by byte, the first byte of each in turn.
    static QByteArray garbled(const QList<QByteArray> &answers);

private:
    void poll();

    PtyPair &m_pty;
    QTimer m_poll;
    std::vector<std::unique_ptr<SimulatedSet>> m_sets;
    QByteArray m_received;
    QByteArray m_partial;
};
