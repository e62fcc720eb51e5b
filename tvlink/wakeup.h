#pragma once

#include <QtGlobal>

#include <chrono>

// A wake-up call for a thread that sleeps in the system's wait for input: raise() from any thread
// ends the wait at once. POSIX: the read end of a pipe, to be polled beside the device; Windows: an
// auto-reset event.
class Wakeup
{
public:
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup &) = delete;
    Wakeup &operator=(const Wakeup &) = delete;

    // Safe from any thread; calls before the next wait are folded into one.
    void raise();
    // For the waiting thread, once it woke: the call is taken.
    void clear();
    // Waits for a call or the time alone, and takes the call.
    void wait(std::chrono::milliseconds timeout);
    // What the waiting thread waits on: a file descriptor (POSIX) or an event HANDLE (Windows).
    qintptr handle() const { return m_handle; }

private:
    qintptr m_handle = -1;
    qintptr m_raiseHandle = -1;
};
