// The hand-over socket on Windows: a named pipe, through Qt's local sockets, open to the user alone.
#include "handover/handoverlistener.h"

#include "handover/handover.h"
#include "handover/handoverclient.h"

#include <QLocalServer>
#include <QLocalSocket>

struct HandoverSocket::Private
{
    QLocalSocket *socket = nullptr;
};

HandoverSocket::HandoverSocket(std::unique_ptr<Private> p, QObject *parent)
    : QObject(parent)
    , d(std::move(p))
{
    d->socket->setParent(this);
    connect(d->socket, &QLocalSocket::readyRead, this, &HandoverSocket::readyRead);
    connect(d->socket, &QLocalSocket::disconnected, this, &HandoverSocket::disconnected);
}

HandoverSocket::~HandoverSocket() = default;

QByteArray HandoverSocket::read(qsizetype maxSize)
{
    return d->socket->read(maxSize);
}

void HandoverSocket::write(const QByteArray &bytes)
{
    d->socket->write(bytes);
}

void HandoverSocket::disconnectFromServer()
{
    d->socket->disconnectFromServer();
}

void HandoverSocket::abort()
{
    d->socket->disconnect(this);
    d->socket->abort();
}

struct HandoverListener::Private
{
    QLocalServer *server = nullptr;
    QString error;
};

HandoverListener::HandoverListener(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    d->server = new QLocalServer(this);
    d->server->setSocketOptions(QLocalServer::UserAccessOption);
    d->server->setMaxPendingConnections(Handover::kMaxConnections);
    connect(d->server, &QLocalServer::newConnection, this, &HandoverListener::newConnection);
}

HandoverListener::~HandoverListener() = default;

bool HandoverListener::listen(const QString &name)
{
    d->error.clear();
    // Any number of servers may listen under one pipe name, and a client reaches whichever has an
    // instance free: a window that runs keeps the name, and this one does not listen. (Nothing is
    // left of a pipe whose window crashed.) A pipe of another user's under the name is said.
    HandoverClient holder;
    switch (holder.connectTo(name, std::chrono::milliseconds(200))) {
    case HandoverClient::Reach::Connected:
    case HandoverClient::Reach::Unreachable:
        return false;
    case HandoverClient::Reach::Foreign:
        d->error = holder.errorText();
        return false;
    case HandoverClient::Reach::NoWindow:
        break;
    }
    if (d->server->listen(name))
        return true;
    d->error = d->server->errorString();
    return false;
}

QString HandoverListener::errorText() const
{
    return d->error;
}

bool HandoverListener::isListening() const
{
    return d->server->isListening();
}

void HandoverListener::close()
{
    d->server->close();
}

HandoverSocket *HandoverListener::nextPendingConnection()
{
    QLocalSocket *socket = d->server->nextPendingConnection();
    if (!socket)
        return nullptr;
    auto p = std::make_unique<HandoverSocket::Private>();
    p->socket = socket;
    return new HandoverSocket(std::move(p));
}
