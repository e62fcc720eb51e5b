// What the watch does alike on every platform; the system calls are in peerwatch_posix.cpp and
// peerwatch_win32.cpp.
#include "peerwatch.h"

#include <utility>

PeerWatch::PeerWatch(qintptr socketDescriptor)
{
    if (socketDescriptor != kNoHandle)
        m_handle = duplicateSocket(socketDescriptor);
}

PeerWatch::~PeerWatch()
{
    release();
}

PeerWatch::PeerWatch(PeerWatch &&other) noexcept
    : m_handle(std::exchange(other.m_handle, kNoHandle))
{
}

PeerWatch &PeerWatch::operator=(PeerWatch &&other) noexcept
{
    if (this != &other) {
        release();
        m_handle = std::exchange(other.m_handle, kNoHandle);
    }
    return *this;
}

bool PeerWatch::wasReset() const
{
    return m_handle != kNoHandle && connectionWasReset(m_handle);
}

void PeerWatch::release()
{
    if (m_handle != kNoHandle)
        closeHandle(std::exchange(m_handle, kNoHandle));
}
