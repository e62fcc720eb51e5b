#pragma once

#include "tvlink/seriallink.h"

#include <QByteArray>
#include <QObject>

#include <map>

class HandoverListener;
class HandoverSocket;

// The window's end of the hand-over (handover/handover.h): a command line of the same user gives its
// frames to this window, which holds the port, instead of opening the port a second time. They
// join the link's queue in order with everything else, and each frame's outcome goes back.
//
// Only the user's own command lines reach it: the socket lies in a folder only the user can enter
// and is open to the user alone (a Unix socket with the user's permissions, a pipe with the user's
// access list). A connection that sends anything but one well-formed request, in time, is closed;
// so is every one beyond Handover::kMaxConnections. The window goes on as if nothing had happened.
class HandoverServer : public QObject
{
    Q_OBJECT
public:
    // Listens under `name` (Handover::serverName(true) unless a test gives its own). A stale socket
    // left by a window that crashed is replaced; a window that listens already keeps its socket,
    // and this one serves nobody.
    HandoverServer(SerialLink &link, const QString &name, QObject *parent = nullptr);
    ~HandoverServer() override;

    bool isListening() const;
    // The window is closing: no frame is taken any more, and the socket goes.
    void shutDown();

private:
    struct Client
    {
        QByteArray request;
        std::map<quint64, int> frames; // the link's frame id, its place in the request
        std::vector<std::optional<QByteArray>> replies;
        int nextReply = 0;
    };

    void accept();
    void onReadable(HandoverSocket *socket);
    void onOutcome(const SerialLink::Outcome &outcome);
    void drop(HandoverSocket *socket);

    SerialLink &m_link;
    HandoverListener *m_server = nullptr;
    std::map<HandoverSocket *, Client> m_clients;
    bool m_shutDown = false;
};
