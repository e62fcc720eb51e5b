#pragma once

#include "relayapi.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>

class QTcpSocket;

// The relay's sending side: one connection per command.
//
// Each open() is an attempt of its own, with its own socket and the text it was given: a second
// click while an earlier attempt is still looking up or connecting neither cancels nor replaces
// it, so every click's command reaches the server once.
class RelayClient : public RelayClientApi
{
    Q_OBJECT
public:
    explicit RelayClient(quint16 port, QObject *parent = nullptr);
    ~RelayClient() override;

    quint16 port() const { return m_port; }
    QString host() const override { return m_host; }
    void setHost(const QString &host) override;
    void setConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }

    void open(const QByteArray &text) override;
    // Writes `text` on an established connection, all of it, without waiting.
    void send(QTcpSocket *connection, const QByteArray &text);
    // Closes a connection once what was written has gone out.
    void close(QTcpSocket *connection);

    int attempts() const override;

signals:
    // An attempt's connection stands; `text` is what it was opened with.
    void connected(QTcpSocket *connection, const QByteArray &text);
    // An attempt failed, worded for the user. Delivered from the event loop, never from inside a
    // socket call, so a receiver may open a modal box.
    void failed(const QString &text);

private:
    void onError(QTcpSocket *socket, int error);
    void finish(QTcpSocket *socket);
    void report(const QString &text);

    quint16 m_port;
    QString m_host = QString::fromLatin1(kFallbackAddress);
    std::chrono::milliseconds m_connectTimeout = kConnectTimeout;
    // The operation under way inside a call of ours; a failure Qt reports during it failed at once.
    const char *m_callInProgress = nullptr;
};
