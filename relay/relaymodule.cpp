// The relay module's entry point: the factory that the program finds by name once it has loaded
// the module, and the connections it lends to the window's handlers.
//
// The server's and client's signals stay inside the module; the factory turns them into the
// window's callbacks here, with direct connections, so that each callback runs exactly when the
// signal is delivered (from a posted call or the event loop, as the classes promise).
#include "relayapi.h"
#include "relayclient.h"
#include "relayserver.h"

#include <QTcpSocket>

namespace {

// A connection accepted by the server. The server never writes to its clients; send() exists only
// because the interface is shared with the client's connections.
class ServerConnection final : public RelayConnection
{
public:
    explicit ServerConnection(QTcpSocket *socket)
        : m_socket(socket)
    {
    }
    QByteArray read() override { return m_socket->read(RelayServerApi::kMaxFrame); }
    void send(const QByteArray &text) override
    {
        m_socket->write(text);
        m_socket->flush();
    }
    void close() override { m_socket->disconnectFromHost(); }

private:
    QTcpSocket *m_socket;
};

// A connection of one client attempt: writing and closing go through the client, which words a
// failure during them as a failure of that call.
class ClientConnection final : public RelayConnection
{
public:
    ClientConnection(RelayClient &client, QTcpSocket *socket)
        : m_client(client)
        , m_socket(socket)
    {
    }
    QByteArray read() override { return m_socket->read(RelayServerApi::kMaxFrame); }
    void send(const QByteArray &text) override { m_client.send(m_socket, text); }
    void close() override { m_client.close(m_socket); }

private:
    RelayClient &m_client;
    QTcpSocket *m_socket;
};

class Factory final : public RelayFactory
{
public:
    RelayServerApi *createServer(quint16 port, std::function<std::chrono::microseconds()> queuedLineTime,
                                 RelayServerApi::Access access, RelayServerApi::Events events, QObject *parent) override
    {
        auto *server = new RelayServer(port, std::move(queuedLineTime), std::move(access), parent);
        if (events.clientRead) {
            QObject::connect(server, &RelayServer::clientRead, server, [read = std::move(events.clientRead)](QTcpSocket *socket) {
                ServerConnection connection(socket);
                read(connection);
            });
        }
        if (events.clientError)
            QObject::connect(server, &RelayServer::clientError, server, std::move(events.clientError));
        if (events.notice)
            QObject::connect(server, &RelayServer::notice, server, std::move(events.notice));
        return server;
    }

    RelayClientApi *createClient(quint16 port, RelayClientApi::Events events, QObject *parent) override
    {
        auto *client = new RelayClient(port, parent);
        if (events.connected) {
            QObject::connect(client, &RelayClient::connected, client,
                             [client, connected = std::move(events.connected)](QTcpSocket *socket, const QByteArray &text) {
                                 ClientConnection connection(*client, socket);
                                 connected(connection, text);
                             });
        }
        if (events.failed)
            QObject::connect(client, &RelayClient::failed, client, std::move(events.failed));
        return client;
    }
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
