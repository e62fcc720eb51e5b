#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

// The window's end of the hand-over socket (handover.h), below the hand-over's own logic: on Linux
// on the system's own calls, so that the window loads no network library at start-up (Qt's brings
// a dozen others with it, over a megabyte resident); on Windows on Qt's local sockets, which speak
// named pipes. handoverlistener_posix.cpp, handoverlistener_win32.cpp.

// One command line's connection.
class HandoverSocket : public QObject
{
    Q_OBJECT
public:
    ~HandoverSocket() override;

    // At most `maxSize` bytes of what has come.
    QByteArray read(qsizetype maxSize);
    // Queued and written as the other end takes it.
    void write(const QByteArray &bytes);
    // Ends the connection once what was written has gone.
    void disconnectFromServer();
    // Ends it now.
    void abort();

    struct Private;

signals:
    void readyRead();
    // The other end has gone (or the connection failed). Sent once.
    void disconnected();

private:
    friend class HandoverListener;
    explicit HandoverSocket(std::unique_ptr<Private> d, QObject *parent = nullptr);

    std::unique_ptr<Private> d;
};

class HandoverListener : public QObject
{
    Q_OBJECT
public:
    explicit HandoverListener(QObject *parent = nullptr);
    ~HandoverListener() override;

    // Listens under `name` (Handover::serverName()), serving this user alone. A name that a window
    // of this user holds already stays that window's: false, and errorText() is empty. A name held
    // by anyone else: false, and errorText() says who holds it.
    bool listen(const QString &name);
    // Why the last listen() failed, for the user; empty when a window of this user holds the name.
    QString errorText() const;
    bool isListening() const;
    // Stops listening and lets the name go; connections taken already go on.
    void close();
    // The next connection waiting, made a child of nobody; none when none waits.
    HandoverSocket *nextPendingConnection();

    struct Private;

signals:
    void newConnection();

private:
    std::unique_ptr<Private> d;
};
