#include "tvlink/seriallink.h"

#include "tvlink/answermatcher.h"
#include "tvlink/answerparser.h"
#include "tvlink/trafficlog.h"
#include "tvlink/wakeup.h"

#include <algorithm>
#include <unordered_map>

using Clock = std::chrono::steady_clock;

namespace {

// A port for a link made without one: nothing opens, and waits are for the time or a wake-up.
class AbsentPort final : public SerialPort
{
public:
    bool open(const QString &) override { return false; }
    bool isOpen() const override { return false; }
    QString errorText() const override { return QStringLiteral("No serial port"); }
    void purge() override {}
    bool writeByte(char, std::chrono::milliseconds) override { return false; }
    QByteArray read(qsizetype) override { return {}; }
    // Without a device the wake-up call is all there is to wait for.
    void waitForInput(std::chrono::milliseconds timeout) override { m_wakeup.wait(timeout); }
    void wake() override { m_wakeup.raise(); }
    void stop() override { m_wakeup.raise(); }

private:
    Wakeup m_wakeup;
};

// How much one look at the port reads at most: a set that never stops sending must not keep the
// thread from its frames.
constexpr qsizetype kReadChunk = 4096;
constexpr int kReadsPerLook = 16;
// How long the thread sleeps when nothing is to be written or awaited: it wakes for input, a frame
// or the end anyway.
constexpr std::chrono::milliseconds kIdleWait{60'000};
// Frames remembered as done for a blocking wait; the wait is for one of the last few.
constexpr size_t kFinishedMemory = 64;
} // namespace

// The reading half of the link's thread: bytes in, answers matched to frames, outcomes posted.
class SerialLink::Reader
{
public:
    Reader(SerialLink &link, SerialPort &port, std::chrono::milliseconds timeout, TrafficLog *log)
        : m_link(link)
        , m_port(port)
        , m_matcher(timeout)
        , m_log(log)
    {
    }

    // Everything the port holds now, up to a bound.
    void readAvailable()
    {
        for (int round = 0; round < kReadsPerLook; ++round) {
            const QByteArray bytes = m_port.read(kReadChunk);
            if (bytes.isEmpty())
                break;
            take(bytes);
        }
        expire();
    }

    void frameWritten(const Frame &frame)
    {
        m_matcher.frameWritten(frame.id, frame.text, Clock::now(), frame.answerTimeout);
        m_origins[frame.id] = frame.origin;
    }

    void expire() { post(m_matcher.expire(Clock::now())); }

    bool isAwaited(const QByteArray &text) const { return m_matcher.isAwaited(AnswerMatcher::answerLetter(text)); }

    // How long the thread may sleep before an outcome is due.
    std::chrono::milliseconds untilNextDeadline() const
    {
        const auto next = m_matcher.nextDeadline();
        if (!next)
            return kIdleWait;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*next - Clock::now());
        // Rounded up, so that the thread does not wake a moment early and find nothing due.
        return std::clamp(left + std::chrono::milliseconds(1), std::chrono::milliseconds(0), kIdleWait);
    }

private:
    void take(const QByteArray &bytes)
    {
        for (const AnswerParser::Piece &piece : m_parser.feed(bytes)) {
            if (m_log)
                m_log->write(TrafficLog::Direction::Received, piece.bytes);
            if (piece.kind == AnswerParser::Piece::Kind::Answer)
                post(m_matcher.answerArrived(piece.answer, Clock::now()));
            // Other bytes (line ends around answers, an echo of the frame, noise) are for the log:
            // no frame's outcome depends on them.
        }
    }

    void post(const std::vector<AnswerMatcher::Result> &results)
    {
        for (const AnswerMatcher::Result &r : results) {
            if (r.kind == AnswerMatcher::Result::Kind::Unexpected) {
                QMetaObject::invokeMethod(
                    &m_link, [link = &m_link, raw = r.answer.raw] { emit link->unexpectedAnswer(raw); }, Qt::QueuedConnection);
                continue;
            }
            Outcome o;
            o.id = r.id;
            o.text = r.text;
            o.origin = m_origins.count(r.id) ? m_origins[r.id] : Origin::Local;
            m_origins.erase(r.id);
            switch (r.kind) {
            case AnswerMatcher::Result::Kind::Answered:
                o.kind = Outcome::Kind::Answered;
                break;
            case AnswerMatcher::Result::Kind::Refused:
                o.kind = Outcome::Kind::Refused;
                break;
            default:
                o.kind = Outcome::Kind::NoAnswer;
                break;
            }
            o.data = r.answer.data;
            o.answer = r.answer.raw;
            QMetaObject::invokeMethod(&m_link, [link = &m_link, o] { link->report(o); }, Qt::QueuedConnection);
        }
    }

    SerialLink &m_link;
    SerialPort &m_port;
    AnswerParser m_parser;
    AnswerMatcher m_matcher;
    TrafficLog *m_log;
    std::unordered_map<FrameId, Origin> m_origins;
};

SerialLink::SerialLink(std::unique_ptr<SerialPort> port, QObject *parent)
    : QObject(parent)
    , m_port(port ? std::move(port) : std::make_unique<AbsentPort>())
    , m_answerTimeout(AnswerMatcher::kDefaultAnswerTimeout)
{
    qRegisterMetaType<SerialLink::Outcome>();
}

SerialLink::~SerialLink()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopDeadline = Clock::now() + kStopGrace;
        m_stop = true;
        m_queue.clear();
        m_questions.clear();
    }
    m_port->stop();
    if (m_thread.joinable())
        m_thread.join();
}

bool SerialLink::open(const QString &name)
{
    if (!m_openTried && !m_thread.joinable()) {
        m_openTried = true;
        m_portName = name;
        m_openResult = m_port->open(name);
        m_portOpen = m_port->isOpen();
        m_openError = m_openResult ? QString() : m_port->errorText();
        m_openBusy = !m_openResult && m_port->wasBusy();
        // The television may speak before it is spoken to: a port that opened is read from now on.
        if (m_portOpen)
            startThread();
    }
    return m_openResult;
}

void SerialLink::setAnswerTimeout(std::chrono::milliseconds timeout)
{
    if (!m_thread.joinable())
        m_answerTimeout = timeout;
}

SerialLink::FrameId SerialLink::send(const QString &text, Origin origin)
{
    return send(text.toLocal8Bit(), origin);
}

SerialLink::FrameId SerialLink::send(const QByteArray &text, Origin origin)
{
    return queue({0, text, origin, std::nullopt});
}

SerialLink::FrameId SerialLink::send(const QByteArray &text, Origin origin, std::chrono::milliseconds answerTimeout)
{
    return queue({0, text, origin, answerTimeout});
}

SerialLink::FrameId SerialLink::queue(Frame frame)
{
    // A frame keeps its bytes and no more: a read buffer's spare room would otherwise wait in the
    // queue with it.
    frame.id = m_nextId++;
    frame.text.squeeze();
    const QByteArray &bytes = frame.text;
    const Origin origin = frame.origin;
    if (m_queueClosed) {
        postNotSent(frame);
        return frame.id;
    }
    m_pending.push_back(frame);
    m_pendingBytes += bytes.size() + 1;
    m_pendingLineTime += lineTime(bytes.size());
    {
        std::lock_guard lock(m_mutex);
        (origin == Origin::Question ? m_questions : m_queue).push_back(frame);
    }
    startThread();
    m_port->wake();
    return frame.id;
}

void SerialLink::closeQueue()
{
    m_queueClosed = true;
}

void SerialLink::postNotSent(const Frame &frame)
{
    // Posted, as every other report: a caller never finds its own handler run inside send().
    QMetaObject::invokeMethod(
        this,
        [this, frame] {
            emit frameNotSent(frame.id, frame.text);
            Outcome o;
            o.id = frame.id;
            o.text = frame.text;
            o.origin = frame.origin;
            report(o);
        },
        Qt::QueuedConnection);
}

int SerialLink::dropPending(Origin origin)
{
    std::deque<Frame> dropped;
    {
        std::lock_guard lock(m_mutex);
        std::deque<Frame> &queue = origin == Origin::Question ? m_questions : m_queue;
        const auto keep = std::stable_partition(queue.begin(), queue.end(),
                                                [origin](const Frame &f) { return f.origin != origin; });
        dropped.assign(std::make_move_iterator(keep), std::make_move_iterator(queue.end()));
        queue.erase(keep, queue.end());
        if (m_writing == origin)
            m_endAtLoss = true;
    }
    // The thread has not seen these: they leave the user interface's view as well, now.
    for (const Frame &frame : dropped) {
        const auto it = std::find_if(m_pending.begin(), m_pending.end(), [&](const Frame &f) { return f.id == frame.id; });
        if (it != m_pending.end())
            forget(it);
        postNotSent(frame);
    }
    if (!dropped.empty() && m_pending.empty())
        emit queueEmpty();
    return static_cast<int>(dropped.size());
}

bool SerialLink::isDone(FrameId id) const
{
    return std::none_of(m_pending.begin(), m_pending.end(), [id](const Frame &f) { return f.id == id; });
}

bool SerialLink::waitUntilDone(FrameId id, std::chrono::milliseconds timeout)
{
    if (isDone(id))
        return true;
    std::unique_lock lock(m_mutex);
    return m_frameFinished.wait_for(lock, timeout, [this, id] {
        return std::find(m_finished.begin(), m_finished.end(), id) != m_finished.end();
    });
}

void SerialLink::forget(std::deque<Frame>::iterator pending)
{
    m_pendingBytes -= pending->text.size() + 1;
    m_pendingLineTime -= lineTime(pending->text.size());
    m_pending.erase(pending);
}

void SerialLink::startThread()
{
    if (!m_thread.joinable()) {
        m_reader = std::make_unique<Reader>(*this, *m_port, m_answerTimeout, m_log);
        m_thread = std::thread([this] { run(); });
    }
}

void SerialLink::run()
{
    for (;;) {
        std::optional<Frame> frame;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
            if (!m_queue.empty()) {
                frame = std::move(m_queue.front());
                m_queue.pop_front();
            } else if (!m_questions.empty() && !m_reader->isAwaited(m_questions.front().text)) {
                frame = std::move(m_questions.front());
                m_questions.pop_front();
            }
            if (frame) {
                m_writing = frame->origin;
                m_endAtLoss = false;
            }
        }
        if (!frame) {
            // Nothing to write: wait for the television, a frame, or the next answer's time-out.
            m_port->waitForInput(m_reader->untilNextDeadline());
            m_reader->readAvailable();
            continue;
        }

        // Answers to the frames before are taken before the purge could drop them.
        m_reader->readAvailable();
        const bool written = writeFrame(*frame);
        if (written) {
            m_reader->frameWritten(*frame);
            if (m_log)
                m_log->write(TrafficLog::Direction::Sent, frame->text + kCarriageReturn);
        }
        // The user interface learns of it in its own time. What is posted after the link is gone
        // goes with it.
        QMetaObject::invokeMethod(this, [this, id = frame->id, written] { frameDone(id, written); }, Qt::QueuedConnection);
        {
            std::lock_guard lock(m_mutex);
            m_writing.reset();
            m_finished.push_back(frame->id);
            if (m_finished.size() > kFinishedMemory)
                m_finished.pop_front();
        }
        m_frameFinished.notify_all();
        keepQuiet(kFrameGap);
    }
}

bool SerialLink::writeFrame(const Frame &frame)
{
    if (!m_port->isOpen())
        return false;
    m_port->purge();
    bool whole = true;
    for (const char byte : frame.text) {
        // An ending link gives the frame a moment to finish, no more; the carriage return below
        // ends what went out.
        if (m_stop && Clock::now() >= m_stopDeadline) {
            whole = false;
            break;
        }
        if (!m_port->writeByte(byte, kByteTimeout)) {
            whole = false;
            if (m_endAtLoss)
                break;
        }
    }
    // Always, even after a loss: a line cut short must end here, or the set would read it together
    // with the next frame.
    if (!m_port->writeByte(kCarriageReturn, kByteTimeout))
        whole = false;
    return whole;
}

void SerialLink::keepQuiet(std::chrono::milliseconds gap)
{
    // The television needs a quiet line between frames; its answers are read meanwhile. An ending
    // link has nothing to follow, so the silence is cut short.
    const auto end = Clock::now() + gap;
    for (;;) {
        if (m_stop)
            return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left <= std::chrono::milliseconds(0))
            return;
        m_port->waitForInput(std::min(left, m_reader->untilNextDeadline()));
        m_reader->readAvailable();
    }
}

void SerialLink::frameDone(FrameId id, bool written)
{
    const auto it = std::find_if(m_pending.begin(), m_pending.end(), [id](const Frame &f) { return f.id == id; });
    if (it == m_pending.end())
        return;
    const Frame frame = *it;
    forget(it);
    if (written) {
        emit frameWritten(id, frame.text);
    } else {
        emit frameNotSent(id, frame.text);
        Outcome o;
        o.id = id;
        o.text = frame.text;
        o.origin = frame.origin;
        report(o);
    }
    if (m_pending.empty())
        emit queueEmpty();
}

void SerialLink::report(const Outcome &o)
{
    emit outcome(o);
}
