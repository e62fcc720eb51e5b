#pragma once

#include <QtGlobal>

// Tells a connection that its peer reset from one that its peer closed in order.
//
// Qt reports both as RemoteHostClosedError and closes its descriptor at once, so nothing is left to
// ask. The watch holds its own reference to the connection's socket, which keeps the socket's final
// state readable after Qt has let go of it; the socket closes when the watch is released too.
class PeerWatch
{
public:
    PeerWatch() = default;
    explicit PeerWatch(qintptr socketDescriptor);
    ~PeerWatch();
    PeerWatch(PeerWatch &&other) noexcept;
    PeerWatch &operator=(PeerWatch &&other) noexcept;
    PeerWatch(const PeerWatch &) = delete;
    PeerWatch &operator=(const PeerWatch &) = delete;

    // True when the connection ended with a reset from its peer.
    bool wasReset() const;
    // Lets go of the socket; after this the connection is closed once Qt has closed it too.
    void release();

private:
    static constexpr qintptr kNoHandle = -1;

    // The system's part, one file per platform: a second handle on the socket (kNoHandle when the
    // system gives none), what it says of the connection's end, and letting it go.
    static qintptr duplicateSocket(qintptr socketDescriptor);
    static bool connectionWasReset(qintptr handle);
    static void closeHandle(qintptr handle);

    qintptr m_handle = kNoHandle;
};
