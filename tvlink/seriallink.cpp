#include "tvlink/seriallink.h"

#include "tvlink/answermatcher.h"
#include "tvlink/trafficlog.h"
#include "tvlink/wakeup.h"

#include <QMetaObject>

namespace {

// A port for a link made without one: nothing opens, and waits are for the time or a wake-up.
class AbsentPort final : public SerialPort
{
public:
    bool open(const QString &) override { return false; }
    bool isOpen() const override { return false; }
    QString errorText() const override { return QStringLiteral("No serial port"); }
    void beginFrame(bool) override {}
    bool writeByte(char, std::chrono::milliseconds) override { return false; }
    QByteArray read(qsizetype) override { return {}; }
    // Without a device the wake-up call is all there is to wait for.
    void waitForInput(std::chrono::milliseconds timeout) override { m_wakeup.wait(timeout); }
    void wake() override { m_wakeup.raise(); }
    void stop() override { m_wakeup.raise(); }

private:
    Wakeup m_wakeup;
};

} // namespace

SerialLink::SerialLink(std::unique_ptr<SerialPort> port, QObject *parent)
    : QObject(parent)
    , m_answerTimeout(AnswerMatcher::kDefaultAnswerTimeout)
{
    qRegisterMetaType<FrameOutcome>();
    // The worker's reports come over to this thread. What is posted after the link is gone goes
    // with it.
    LineWorker::Reports reports;
    reports.frameLeft = [this](quint64 id, bool written) {
        QMetaObject::invokeMethod(this, [this, id, written] { onFrameLeft(id, written); }, Qt::QueuedConnection);
    };
    reports.outcome = [this](const FrameOutcome &o) {
        QMetaObject::invokeMethod(this, [this, o] { onOutcome(o); }, Qt::QueuedConnection);
    };
    reports.unexpectedAnswer = [this](const QByteArray &answer) {
        QMetaObject::invokeMethod(this, [this, answer] { emit unexpectedAnswer(answer); }, Qt::QueuedConnection);
    };
    reports.lineChanged = [this](bool up, const QString &words) {
        QMetaObject::invokeMethod(this, [this, up, words] { onLineChanged(up, words); }, Qt::QueuedConnection);
    };
    m_worker = std::make_unique<LineWorker>(port ? std::move(port) : std::make_unique<AbsentPort>(), std::move(reports));
}

SerialLink::~SerialLink() = default;

bool SerialLink::open(const QString &name)
{
    if (m_openResult.kind == OpenResult::Kind::NotTried && !m_worker->isStarted()) {
        m_portName = name;
        SerialPort &port = m_worker->port();
        const bool opened = port.open(name);
        if (opened)
            m_openResult = {OpenResult::Kind::Opened, QString()};
        else if (port.isOpen())
            m_openResult = {OpenResult::Kind::SettingsRefused, port.errorText()};
        else
            m_openResult = {port.wasBusy() ? OpenResult::Kind::Busy : OpenResult::Kind::Failed, port.errorText()};
        if (m_log) {
            m_log->note(m_openResult.kind == OpenResult::Kind::Opened
                            ? QStringLiteral("port %1 opened").arg(name)
                            : QStringLiteral("port %1 cannot be opened: %2").arg(name, m_openResult.words));
        }
        // The television may speak before it is spoken to: a port that opened is read from now on.
        // One that did not is looked for from now on, where it is to come back by itself.
        if (isOpen() || m_recover)
            ensureStarted();
    }
    return m_openResult.kind == OpenResult::Kind::Opened;
}

void SerialLink::setAnswerTimeout(std::chrono::milliseconds timeout)
{
    if (!m_worker->isStarted()) {
        m_answerTimeout = timeout;
        m_worker->setAnswerTimeout(timeout);
    }
}

void SerialLink::setRecovery(bool on)
{
    if (!m_worker->isStarted()) {
        m_recover = on;
        m_worker->setRecovery(on);
    }
}

void SerialLink::onLineChanged(bool up, const QString &words)
{
    const bool wasUp = isOpen();
    if (up)
        m_openResult = {words.isEmpty() ? OpenResult::Kind::Opened : OpenResult::Kind::SettingsRefused, words};
    else
        m_openResult = {OpenResult::Kind::Failed, words};
    // A device that was not there at the start is reported once it comes, not as lost.
    if (up && !wasUp)
        emit lineBack();
    else if (!up && wasUp)
        emit lineLost(words);
}

void SerialLink::setTrafficLog(TrafficLog *log)
{
    if (!m_worker->isStarted()) {
        m_log = log;
        m_worker->setTrafficLog(log);
    }
}

void SerialLink::ensureStarted()
{
    m_worker->start();
}

SerialLink::FrameId SerialLink::send(const QString &text, Origin origin)
{
    return send(text.toLocal8Bit(), origin);
}

SerialLink::FrameId SerialLink::send(const QByteArray &text, Origin origin)
{
    return queue(text, origin, std::nullopt, nullptr, {});
}

SerialLink::FrameId SerialLink::send(const QByteArray &text, const QObject *context, OutcomeHandler handler, Origin origin,
                                     std::optional<std::chrono::milliseconds> answerTimeout)
{
    return queue(text, origin, answerTimeout, context, std::move(handler));
}

SerialLink::FrameId SerialLink::queue(const QByteArray &text, Origin origin,
                                      std::optional<std::chrono::milliseconds> answerTimeout, const QObject *context,
                                      OutcomeHandler handler)
{
    const FrameId id = m_nextId++;
    // A frame keeps its bytes and no more: a read buffer's spare room would otherwise wait in the
    // queue with it.
    QByteArray bytes = text;
    bytes.squeeze();
    // While the device is away a frame is not sent, at once: it must never reach the set later.
    if (m_queueClosed || (m_recover && !isOpen() && m_openResult.kind != OpenResult::Kind::NotTried)) {
        if (handler)
            m_frames[id] = Tracked{bytes, origin, false, context, std::move(handler), nullptr, {}};
        // Posted, as every other report: a caller never finds its own handler run inside send().
        QMetaObject::invokeMethod(
            this, [this, o = FrameOutcome::notSent(id, bytes, origin)] { onOutcome(o); }, Qt::QueuedConnection);
        return id;
    }
    m_frames[id] = Tracked{bytes, origin, true, context, std::move(handler), nullptr, {}};
    ++m_queuedFrames;
    m_queuedBytes += bytes.size() + 1;
    m_queuedLineTime += lineTime(bytes.size());
    ensureStarted();
    m_worker->queue(LineWorker::Frame{id, bytes, origin, answerTimeout});
    return id;
}

void SerialLink::whenLeft(FrameId id, const QObject *context, std::function<void(bool written)> handler)
{
    const auto it = m_frames.find(id);
    if (it == m_frames.end() || !it->second.queued) {
        // Whether it was written is no longer known here; what the caller waits for has happened.
        QMetaObject::invokeMethod(
            this, [guard = QPointer<const QObject>(context), handler = std::move(handler)] {
                if (guard)
                    handler(true);
            },
            Qt::QueuedConnection);
        return;
    }
    it->second.leftContext = context;
    it->second.onLeft = std::move(handler);
}

void SerialLink::closeQueue()
{
    m_queueClosed = true;
}

void SerialLink::dropPending(Origin origin)
{
    m_worker->drop(origin);
}

bool SerialLink::isDone(FrameId id) const
{
    const auto it = m_frames.find(id);
    return it == m_frames.end() || !it->second.queued;
}

bool SerialLink::waitUntilIdle(std::chrono::milliseconds timeout)
{
    return m_worker->waitUntilIdle(timeout);
}

void SerialLink::onFrameLeft(FrameId id, bool written)
{
    const auto it = m_frames.find(id);
    if (it == m_frames.end() || !it->second.queued)
        return;
    Tracked &frame = it->second;
    frame.queued = false;
    --m_queuedFrames;
    m_queuedBytes -= frame.text.size() + 1;
    m_queuedLineTime -= lineTime(frame.text.size());
    const QByteArray text = frame.text;
    const QPointer<const QObject> leftContext = frame.leftContext;
    const std::function<void(bool)> onLeft = std::move(frame.onLeft);
    // Nobody waits for its outcome: the frame is forgotten here. (A frame not written has its
    // outcome posted right after this report, and nobody waits for that either.)
    if (!frame.onOutcome)
        m_frames.erase(it);
    if (onLeft && leftContext)
        onLeft(written);
    if (written)
        emit frameWritten(id, text);
    emit queueShrunk();
    if (m_queuedFrames == 0)
        emit queueEmpty();
}

void SerialLink::onOutcome(const FrameOutcome &o)
{
    if (const auto it = m_frames.find(o.id); it != m_frames.end() && !it->second.queued) {
        const QPointer<const QObject> context = it->second.outcomeContext;
        const OutcomeHandler handler = std::move(it->second.onOutcome);
        m_frames.erase(it);
        if (handler && context)
            handler(o);
    }
    emit outcome(o);
}
