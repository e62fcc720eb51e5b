/*
 * Plays one television in two ways: with a pty of its own it polls, cuts frames at CR and sends
 * delayed answers itself; on a shared line the owner passes it bytes and frames and does the
 * sending. Both ways use the same answer logic, which runs when the frame arrives, so a delayed
 * answer tells the state of that moment.
 */
#include "simulatedset.h"

#include <QRandomGenerator>

SimulatedSet::SimulatedSet(PtyPair &pty, Mode mode)
    : mode(mode)
    , m_pty(&pty)
{
    m_poll.setInterval(2);
    connect(&m_poll, &QTimer::timeout, this, &SimulatedSet::poll);
    m_poll.start();
    if (mode == Mode::Babbling) {
        m_babble.setInterval(15);
        connect(&m_babble, &QTimer::timeout, this, &SimulatedSet::babble);
        m_babble.start();
    }
}

// No timer starts and m_pty stays null here, so the echo of EchoCrLf and the noise of Babbling,
// which come from poll() and babble(), do not occur for such a set.
SimulatedSet::SimulatedSet(Mode mode, int ownId)
    : mode(mode)
    , ownId(ownId)
{
}

QList<QByteArray> SimulatedSet::frames() const
{
    QList<QByteArray> out = m_received.split('\r');
    out.removeLast(); // what follows the last CR is no frame (yet)
    return out;
}

QByteArray SimulatedSet::answerTo(const QByteArray &frame)
{
    // On a shared line a frame to ID 0 reaches this set too: it takes the command, and says
    // nothing unless told to.
    const QByteArray answer = respond(frame);
    const QList<QByteArray> fields = frame.split(' ');
    if (ownId && fields.size() >= 2 && fields[1].toInt(nullptr, 16) == 0 && *ownId != 0 && !answersEveryone)
        return {};
    return answer;
}

// For "kf 01 1E" the answer is "f 01 OK1ex" and the volume becomes 30. An empty result means no
// answer; the modes that stay silent or refuse return before the state changes.
QByteArray SimulatedSet::respond(const QByteArray &frame)
{
    const QList<QByteArray> fields = frame.split(' ');
    if (frame.size() < 2 || fields.size() < 3 || mode == Mode::Silent)
        return {};
    const char letter = frame[1];
    bool idOk = false;
    int id = fields[1].toInt(&idOk, 16);
    if (!idOk)
        return {};
    if (ownId) {
        if (id != *ownId && id != 0)
            return {};
        id = *ownId;
    }
    // Comes after the ID check, so the set still obeys its own frames and only labels the answer
    // with another ID; 255 wraps to 0.
    if (mode == Mode::OtherSetId)
        id = (id + 1) % 256;
    const QByteArray idText = QByteArray::number(id, 16).rightJustified(2, '0');
    const QByteArray command = frame.left(2);
    if (mode == Mode::Standby && command != "ka")
        return {};
    const QByteArray head = QByteArray(1, letter) + ' ' + idText + ' ';
    if (mode == Mode::Refuses)
        return head + "NG01x";
    if (mode == Mode::OlderInputs && command == "xb")
        return head + "NG01x";
    QByteArray data;
    for (qsizetype i = 2; i < fields.size(); ++i)
        data += fields[i].toLower();
    const auto hex = [](int v) { return QByteArray::number(v, 16).rightJustified(2, '0'); };
    if (data == "ff") {
        if (command == "ka")
            data = hex(powerOn ? 1 : 0);
        else if (command == "kf")
            data = hex(volume);
        else if (command == "ke")
            data = hex(muted ? 0 : 1);
        else if (command == "xb" || (command == "kb" && mode == Mode::OlderInputs))
            data = hex(input);
        else
            return head + "NG02x";
    } else {
        bool ok = false;
        const int value = data.toInt(&ok, 16);
        if (command == "ka" && ok)
            powerOn = value == 1;
        else if (command == "kf" && ok)
            volume = value;
        else if (command == "ke" && ok)
            muted = value == 0;
        else if ((command == "xb" || (command == "kb" && mode == Mode::OlderInputs)) && ok)
            input = value;
    }
    // An unknown command with data, or data that is no hex number, also ends here: it is
    // acknowledged and changes nothing.
    return head + "OK" + data + 'x';
}

void SimulatedSet::poll()
{
    const QByteArray bytes = m_pty->readAvailable();
    if (bytes.isEmpty())
        return;
    m_received += bytes;
    m_partial += bytes;
    for (qsizetype cr = m_partial.indexOf('\r'); cr >= 0; cr = m_partial.indexOf('\r')) {
        const QByteArray frame = m_partial.left(cr);
        m_partial.remove(0, cr + 1);
        QByteArray answer = answerTo(frame);
        // The echo goes out even when there is no answer, and shares the answer's delay and its
        // single write.
        if (mode == Mode::EchoCrLf)
            answer = frame + "\r\r\n" + (answer.isEmpty() ? QByteArray() : answer + "\r\n");
        if (answer.isEmpty())
            continue;
        const auto delay = mode == Mode::Late ? lateDelay : answerDelay;
        QTimer::singleShot(delay, this, [this, answer] {
            m_pty->writeFromTv(answer);
            ++m_answersSent;
        });
    }
}

// Runs on the same event loop as the answers, so noise falls between whole answers, not inside
// one.
void SimulatedSet::babble()
{
    static const QByteArray kNoise[] = {"ERROR\r\n", "\x01\xfe\x00 garbage", "a 01 O", "x", "c 0", " OK01", "\r\n\r\n", "zz 99 OKx"};
    auto *random = QRandomGenerator::global();
    m_pty->writeFromTv(kNoise[random->bounded(int(std::size(kNoise)))]);
}
