#pragma once

#include "relayapi.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <map>

class QTcpSocket;
class QTimer;

// The relay's sending side: one connection per command.
//
// Each open() is an attempt of its own, with its own socket and the text it was given: a second
// click while an earlier attempt is still looking up or connecting neither cancels nor replaces
// it, so every click's command reaches the server once. Once its text has gone out, an attempt
// waits for the server's reply line, at most replyWait(), reads no more than one line's bound of
// bytes, and closes: a server that says nothing costs the client that wait, never more.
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
    void setAnswerTimeout(std::chrono::milliseconds timeout) override { m_answerTimeout = timeout; }
    // How long an attempt waits for its reply once its text has gone out.
    std::chrono::milliseconds replyWait() const { return m_answerTimeout + kReplyMargin; }

    void open(const QByteArray &text, Finished finished) override;
    int attempts() const override;

private:
    struct Attempt
    {
        QByteArray text;
        Finished finished;
        QTimer *timer = nullptr; // the connect time-out, then the reply's wait
        bool sent = false;
        bool done = false; // told; the connection may still be closing
        QByteArray received;
    };

    void onConnected(QTcpSocket *socket);
    void onReadyRead(QTcpSocket *socket);
    void onError(QTcpSocket *socket, int error);
    void onDisconnected(QTcpSocket *socket);
    void onTimeout(QTcpSocket *socket);
    // Ends the attempt with `result`: tells its receiver (posted), closes the connection in order,
    // or at once with `abort`.
    void complete(QTcpSocket *socket, const Result &result, bool abort = false);
    static Result failure(const QString &error);
    void release(QTcpSocket *socket);

    quint16 m_port;
    QString m_host = QString::fromLatin1(kFallbackAddress);
    std::chrono::milliseconds m_connectTimeout = kConnectTimeout;
    std::chrono::milliseconds m_answerTimeout = kAnswerTimeout;
    std::map<QTcpSocket *, Attempt> m_attempts;
    // The operation under way inside a call of ours; a failure Qt reports during it failed at once.
    const char *m_callInProgress = nullptr;
};
