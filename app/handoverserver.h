#pragma once

#include "tvlink/seriallink.h"

#include <QByteArray>
#include <QObject>

#include <map>

class HandoverListener;
class MainWindow;
class HandoverSocket;

// The window's end of the hand-over (handover/handover.h): a command line of the same user gives its
// frames to this window, which holds the port, instead of opening the port a second time. They
// join the link's queue in order with everything else, and each frame's outcome goes back.
//
// Only the user's own command lines reach it: each connection's user is checked (a Unix socket's
// peer credentials) or the socket is open to the user alone (a pipe with the user's access list). A connection that sends anything but one well-formed request, in time, is closed;
// so is every one beyond Handover::kMaxConnections. The window goes on as if nothing had happened.
class HandoverServer : public QObject
{
    Q_OBJECT
public:
    // Listens under `name` (Handover::serverName() unless a test gives its own). A window that
    // listens already keeps its socket, and this one serves nobody. A name that someone else holds
    // leaves this window without command lines: unavailable() says so, once.
    HandoverServer(SerialLink &link, const QString &name, QObject *parent = nullptr);
    // The same for `window`'s link; the remote's keys among the frames ("mc") are sent as keys a
    // person pressed in the window, so that its light shows them as it shows a click. Questions and
    // the other commands leave the light alone.
    HandoverServer(MainWindow &window, const QString &name, QObject *parent = nullptr);
    ~HandoverServer() override;

    bool isListening() const;
    // Why command lines cannot reach this window; empty when they can, or when another window of
    // this user serves them.
    QString unavailableReason() const { return m_unavailableReason; }
    // The window is closing: no frame is taken any more, and the socket goes.
    void shutDown();

signals:
    // Command lines cannot reach this window, and why: sent once, from the event loop, so that
    // whoever shows it can connect after the server is made.
    void unavailable(const QString &reason);

private:
    struct Client
    {
        QByteArray request;
        std::vector<std::optional<QByteArray>> replies;
        int nextReply = 0;
    };

    void accept();
    void onReadable(HandoverSocket *socket);
    // The outcome of the request's frame at `index`.
    void onOutcome(HandoverSocket *socket, size_t index, const FrameOutcome &outcome);
    void drop(HandoverSocket *socket);

    SerialLink &m_link;
    MainWindow *m_window = nullptr;
    HandoverListener *m_server = nullptr;
    std::map<HandoverSocket *, Client> m_clients;
    QString m_unavailableReason;
    bool m_shutDown = false;
};
