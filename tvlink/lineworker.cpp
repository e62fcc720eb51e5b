#include "tvlink/lineworker.h"

#include "tvlink/trafficlog.h"

#include <algorithm>

namespace {

// How much one look at the port reads at most: a set that never stops sending must not keep the
// thread from its frames.
constexpr qsizetype kReadChunk = 4096;
constexpr int kReadsPerLook = 16;
// How long the thread sleeps when nothing is to be written or awaited: it wakes for input, a frame
// or the end anyway.
constexpr std::chrono::milliseconds kIdleWait{60'000};

int originBit(FrameOutcome::Origin origin)
{
    return 1 << static_cast<int>(origin);
}

} // namespace

LineWorker::LineWorker(std::unique_ptr<SerialPort> port, Reports reports)
    : m_reports(std::move(reports))
    , m_port(std::move(port))
{
}

LineWorker::~LineWorker()
{
    {
        std::lock_guard lock(m_inboxMutex);
        // Read by the thread only once it has seen m_stop.
        m_stopDeadline = Clock::now() + kStopGrace;
        m_inbox.clear();
    }
    m_stop = true;
    m_port->stop();
    if (m_thread.joinable())
        m_thread.join();
}

void LineWorker::start()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
}

void LineWorker::queue(Frame frame)
{
    {
        std::lock_guard lock(m_inboxMutex);
        ++m_unfinished;
        m_inbox.push_back(Request{std::move(frame), std::nullopt});
    }
    m_port->wake();
}

void LineWorker::drop(Origin origin)
{
    {
        std::lock_guard lock(m_inboxMutex);
        m_inbox.push_back(Request{std::nullopt, origin});
        m_abandonOrigins |= originBit(origin);
    }
    m_port->wake();
}

bool LineWorker::waitUntilIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_inboxMutex);
    return m_idle.wait_for(lock, timeout, [this] { return m_unfinished == 0; });
}

void LineWorker::takeRequests()
{
    std::deque<Request> requests;
    {
        std::lock_guard lock(m_inboxMutex);
        requests.swap(m_inbox);
        // A drop asked for before this frame is taken applies to the queues below, not to the next
        // frame on the line.
        m_abandonOrigins = 0;
    }
    for (Request &request : requests) {
        if (request.frame) {
            Frame &frame = *request.frame;
            (frame.origin == Origin::Question ? m_questions : m_frames).push_back(std::move(frame));
            continue;
        }
        const Origin origin = *request.drop;
        std::deque<Frame> &queue = origin == Origin::Question ? m_questions : m_frames;
        const auto keep = std::stable_partition(queue.begin(), queue.end(), [origin](const Frame &f) { return f.origin != origin; });
        std::deque<Frame> dropped(std::make_move_iterator(keep), std::make_move_iterator(queue.end()));
        queue.erase(keep, queue.end());
        for (const Frame &frame : dropped)
            left(frame, false);
    }
}

std::optional<LineWorker::Frame> LineWorker::nextFrame()
{
    std::optional<Frame> frame;
    if (!m_frames.empty()) {
        // A question from a person or a peer (the command line's, handed over; a relay client's
        // Check) waits while a frame would take its answer, and the frames behind it with it, in
        // order: for one answer time-out at most.
        const QByteArray &text = m_frames.front().text;
        if (AnswerMatcher::isQuestion(text) && (m_matcher.isAwaitedLike(text) || m_matcher.isEveryoneAwaited()))
            return frame;
        frame = std::move(m_frames.front());
        m_frames.pop_front();
    } else if (!m_questions.empty() && !m_matcher.isAwaited(AnswerMatcher::answerLetter(m_questions.front().text))
        && !m_matcher.isEveryoneAwaited()) {
        frame = std::move(m_questions.front());
        m_questions.pop_front();
    }
    return frame;
}

void LineWorker::run()
{
    while (!m_stop) {
        takeRequests();
        if (recovering())
            continue;
        const std::optional<Frame> frame = nextFrame();
        if (!frame) {
            // Nothing to write: wait for the television, a frame, or the next answer's time-out.
            m_port->waitForInput(untilNextDeadline());
            readAvailable();
            continue;
        }
        // Answers to the frames before are taken before the purge could drop them.
        readAvailable();
        const bool written = writeFrame(*frame);
        if (written) {
            m_matcher.frameWritten(frame->id, frame->text, Clock::now(), frame->answerTimeout, frame->origin);
            if (m_log)
                m_log->write(TrafficLog::Direction::Sent, frame->text + kCarriageReturn);
        }
        left(*frame, written);
        keepQuiet(kFrameGap);
    }
}

bool LineWorker::recovering()
{
    if (!m_recover || (m_port->isOpen() && !m_port->isGone()))
        return false;
    const auto now = Clock::now();
    if (!m_down) {
        // A network server that closed an idle connection takes a new one at once: only a device
        // that stays away is reported.
        if (m_port->isOpen() && m_port->reopen() && !m_port->isGone())
            return false;
        m_down = true;
        m_nextAttempt = now + kReopenInterval;
        // Support reads the loss and the return; the attempts in between would only fill the log.
        if (m_log)
            m_log->note(QStringLiteral("device lost: %1").arg(m_port->errorText()));
        if (m_reports.lineChanged)
            m_reports.lineChanged(false, m_port->errorText());
    }
    // What was asked for while the device was away never reaches it later.
    failQueued();
    expire();
    if (now >= m_nextAttempt) {
        if (m_port->reopen() && !m_port->isGone()) {
            m_down = false;
            if (m_log)
                m_log->note(m_port->errorText().isEmpty() ? QStringLiteral("device back, port opened again")
                                                          : QStringLiteral("device back: %1").arg(m_port->errorText()));
            if (m_reports.lineChanged)
                m_reports.lineChanged(true, m_port->errorText());
            return false;
        }
        m_nextAttempt = Clock::now() + kReopenInterval;
    }
    const auto untilAttempt = std::chrono::duration_cast<std::chrono::milliseconds>(m_nextAttempt - Clock::now());
    // The device's own wait would return at once: only the wake-up call and the time are waited for.
    m_port->waitForInput(std::clamp(std::min(untilAttempt, untilNextDeadline()), std::chrono::milliseconds(0), kReopenInterval));
    return true;
}

void LineWorker::failQueued()
{
    std::deque<Frame> frames;
    frames.swap(m_frames);
    for (Frame &question : m_questions)
        frames.push_back(std::move(question));
    m_questions.clear();
    for (const Frame &frame : frames)
        left(frame, false);
}

void LineWorker::left(const Frame &frame, bool written)
{
    m_reports.frameLeft(frame.id, written);
    if (!written)
        m_reports.outcome(FrameOutcome::notSent(frame.id, frame.text, frame.origin));
    {
        std::lock_guard lock(m_inboxMutex);
        --m_unfinished;
    }
    m_idle.notify_all();
}

bool LineWorker::writeFrame(const Frame &frame)
{
    if (!m_port->isOpen())
        return false;
    // What may still sit in the driver is stale only when the frame before gave a byte up.
    m_port->beginFrame(m_lostByte);
    m_lostByte = false;
    bool whole = true;
    for (const char byte : frame.text) {
        // A worker being stopped gives the frame a moment to finish, no more; the carriage return
        // below ends what went out.
        if (m_stop && Clock::now() >= m_stopDeadline) {
            whole = false;
            break;
        }
        if (!m_port->writeByte(byte, kByteTimeout)) {
            whole = false;
            m_lostByte = true;
            if (m_abandonOrigins & originBit(frame.origin))
                break;
        }
    }
    // Always, even after a loss: a line cut short must end here, or the set would read it together
    // with the next frame.
    if (!m_port->writeByte(kCarriageReturn, kByteTimeout)) {
        whole = false;
        m_lostByte = true;
    }
    return whole;
}

void LineWorker::keepQuiet(std::chrono::milliseconds gap)
{
    // The television needs a quiet line between frames; its answers are read meanwhile, each the
    // moment it arrives. A worker being stopped has nothing to follow, so the silence is cut short.
    const auto end = Clock::now() + gap;
    for (;;) {
        if (m_stop)
            return;
        const auto now = Clock::now();
        if (now >= end)
            return;
        // Rounded up: whole milliseconds cut downwards would end the silence up to one early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now);
        m_port->waitForInput(std::min(left, untilNextDeadline()));
        readAvailable();
    }
}

void LineWorker::readAvailable()
{
    for (int round = 0; round < kReadsPerLook; ++round) {
        const QByteArray bytes = m_port->read(kReadChunk);
        if (bytes.isEmpty())
            break;
        // Answers of two sets at once come mixed: at times one of them whole with the other's
        // pieces around it, in the same read. Such pieces mark the frames that still wait and
        // the answers of this read alike.
        std::vector<AnswerMatcher::Result> results;
        bool broken = false;
        for (const AnswerParser::Piece &piece : m_parser.feed(bytes)) {
            if (m_log)
                m_log->write(TrafficLog::Direction::Received, piece.bytes);
            if (piece.kind == AnswerParser::Piece::Kind::Answer) {
                std::vector<AnswerMatcher::Result> more = m_matcher.answerArrived(piece.answer, Clock::now());
                results.insert(results.end(), more.begin(), more.end());
            } else if (AnswerParser::isBrokenAnswer(piece.bytes)) {
                // Other bytes (line ends around answers, an echo of the frame) are for the log
                // alone; pieces of answers tell of sets that answered at once.
                broken = true;
                m_matcher.brokenAnswerHeard();
            }
        }
        if (broken) {
            for (AnswerMatcher::Result &r : results) {
                if (!r.unexpected && r.outcome.kind != FrameOutcome::Kind::NoAnswer)
                    r.outcome.garbled = true;
            }
        }
        report(results);
    }
    expire();
}

void LineWorker::expire()
{
    report(m_matcher.expire(Clock::now()));
}

void LineWorker::report(const std::vector<AnswerMatcher::Result> &results)
{
    for (const AnswerMatcher::Result &r : results) {
        if (r.unexpected)
            m_reports.unexpectedAnswer(r.answer.raw);
        else
            m_reports.outcome(r.outcome);
    }
}

std::chrono::milliseconds LineWorker::untilNextDeadline() const
{
    const auto next = m_matcher.nextDeadline();
    if (!next)
        return kIdleWait;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*next - Clock::now());
    // Rounded up, so that the thread does not wake a moment early and find nothing due.
    return std::clamp(left + std::chrono::milliseconds(1), std::chrono::milliseconds(0), kIdleWait);
}
