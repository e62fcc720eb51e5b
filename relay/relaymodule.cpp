// The relay module's entry point: the factory that the program finds by name once it has loaded
// the module, and the connections it lends to the window's handlers.
//
// The server's signals stay inside the module; the factory turns them into the window's callbacks
// here, with direct connections, so that each callback runs exactly when the
// signal is delivered (from a posted call or the event loop, as the classes promise).
#include "relayapi.h"
#include "relayclient.h"
#include "relayserver.h"

#include <QTcpSocket>

#include <utility>

namespace {

// A connection accepted by the server, lent to the window's read handler.
class ServerConnection final : public RelayConnection
{
public:
    ServerConnection(RelayServer &server, QTcpSocket *socket)
        : m_server(server)
        , m_socket(socket)
    {
    }
    QByteArray read() override
    {
        RelayServer::Frame frame = m_server.read(m_socket);
        m_frame = frame.number;
        return std::move(frame.text);
    }
    quint64 frameNumber() const override { return m_frame; }
    void close() override { m_socket->disconnectFromHost(); }

private:
    RelayServer &m_server;
    QTcpSocket *m_socket;
    quint64 m_frame = 0;
};

class Factory final : public RelayFactory
{
public:
    RelayServerApi *createServer(quint16 port, std::function<std::chrono::microseconds()> queuedLineTime,
                                 RelayServerApi::Access access, RelayServerApi::Events events, QObject *parent) override
    {
        auto *server = new RelayServer(port, std::move(queuedLineTime), std::move(access), parent);
        if (events.clientRead) {
            QObject::connect(server, &RelayServer::clientRead, server,
                             [server, read = std::move(events.clientRead)](QTcpSocket *socket) {
                                 ServerConnection connection(*server, socket);
                                 read(connection);
                             });
        }
        if (events.clientError)
            QObject::connect(server, &RelayServer::clientError, server, std::move(events.clientError));
        if (events.notice)
            QObject::connect(server, &RelayServer::notice, server, std::move(events.notice));
        return server;
    }

    RelayClientApi *createClient(quint16 port, QObject *parent) override { return new RelayClient(port, parent); }
};

} // namespace

extern "C" Q_DECL_EXPORT int lgRelayApiVersion()
{
    return kRelayApiVersion;
}

extern "C" Q_DECL_EXPORT RelayFactory *lgRelayFactory()
{
    static Factory factory;
    return &factory;
}
