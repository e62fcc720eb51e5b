#pragma once

#include <QObject>

// Tells the program that whoever runs it wants it to end now: a logout, a shutdown (the timer's own
// power-off among them), `kill`, Ctrl+C in the terminal it was started from. POSIX: SIGTERM, SIGINT
// and SIGHUP; Windows: the end of the session, which Qt reports as a commit-data request and then a
// quit. Either way the session manager's own request to save is taken too.
//
// One per program, made by main() once the window exists: the signals' default action (ending the
// process on the spot, losing the day's settings) is replaced for as long as it lives.
class SessionEnd : public QObject
{
    Q_OBJECT
public:
    explicit SessionEnd(QObject *parent = nullptr);
    ~SessionEnd() override;

signals:
    // Delivered on the thread that made the object, from its event loop or from Qt's own session
    // handling. The receiver is to finish before it returns: the process may not get another chance.
    void endRequested();
};
