// What the network port's socket calls do alike on every platform; the system calls themselves are
// in netsocket_posix.cpp and netsocket_win32.cpp.
#include "netsocket.h"
#include "netsocket_platform.h"

#include "platform/writeall.h"
#include "wakeup.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace NetSocket {

namespace {

// How often a wait that may be told to stop looks at the request.
constexpr std::chrono::milliseconds kStopCheck{10};

// Bounded, so a peer that never stops sending cannot hold the writer in discardReceived(); what is
// left waits for the next frame.
constexpr int kDiscardRounds = 64;

} // namespace

std::vector<Endpoint> resolve(const QByteArray &host, quint16 port)
{
    return Platform::lookUp(host, port, false);
}

std::vector<Endpoint> resolveLiteral(const QByteArray &host, quint16 port)
{
    return Platform::lookUp(host, port, true);
}

Handle connectWithin(const Endpoint &to, std::chrono::milliseconds timeout, const std::atomic<bool> *stop)
{
    const QDeadlineTimer deadline(timeout);
    const Handle socket = Platform::openFor(to);
    if (socket == kNoSocket)
        return kNoSocket;
    Platform::Connecting state = Platform::startConnect(socket, to);
    if (state == Platform::Connecting::InProgress) {
        // Waited for in short steps when the caller may be told to stop meanwhile.
        WaitResult ready = WaitResult::TimedOut;
        while (ready == WaitResult::TimedOut && !(stop && stop->load()) && !deadline.hasExpired())
            ready = waitWritable(socket, stop ? std::min(deadline, QDeadlineTimer(kStopCheck)) : deadline);
        state = ready == WaitResult::Ready && Platform::connectionStands(socket) ? Platform::Connecting::Connected
                                                                                 : Platform::Connecting::Failed;
    }
    if (state != Platform::Connecting::Connected) {
        close(socket);
        return kNoSocket;
    }
    return socket;
}

SendResult sendByte(Handle socket, char byte, std::chrono::milliseconds timeout)
{
    // A full send buffer means the peer does not read: room is waited for as a stalled serial line
    // is waited for, no longer.
    switch (writeAll(socket, QByteArrayView(&byte, 1), QDeadlineTimer(timeout))) {
    case WriteResult::Written:
        return SendResult::Sent;
    case WriteResult::TimedOut:
        return SendResult::TimedOut;
    case WriteResult::Failed:
        break;
    }
    return SendResult::Failed;
}

bool discardReceived(Handle socket)
{
    char buffer[4096];
    for (int round = 0; round < kDiscardRounds; ++round) {
        qsizetype got = 0;
        switch (Platform::receiveSome(socket, buffer, sizeof buffer, got)) {
        case ReceiveResult::Received:
            break;
        case ReceiveResult::Nothing:
            return true;
        case ReceiveResult::Closed:
            return false;
        }
    }
    return true;
}

ReceiveResult receive(Handle socket, QByteArray &bytes, qsizetype maxSize)
{
    bytes.resize(maxSize);
    qsizetype got = 0;
    const ReceiveResult result = Platform::receiveSome(socket, bytes.data(), maxSize, got);
    if (result == ReceiveResult::Received)
        bytes.truncate(got);
    else
        bytes.clear();
    return result;
}

void waitReadable(Handle socket, Wakeup &wakeup, std::chrono::milliseconds timeout)
{
    if (socket == kNoSocket)
        wakeup.wait(timeout);
    else
        Platform::waitReadableOrWoken(socket, wakeup, timeout);
}

} // namespace NetSocket
