#pragma once

#include "tvlink/seriallink.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <chrono>
#include <optional>

// How a command line hands its frames to a window of the program that holds the port, so that one
// line has one writer: a per-user local socket (a Unix socket in a folder only the user can enter;
// on Windows a named pipe that only the user can open), one connection per command.
//
//   command line:  LGR1 <port> <timeout ms> <frame> [<frame> ...] LF      (port and frames in hex)
//   window:        OK LF, then one outcome line per frame, in the frames' order:
//                  <answered|refused|noanswer|notsent> <answer in hex or -> <data in hex or -> LF
//              or  NO <reason> LF   (not this window's port, or the window is closing):
//                  the command line opens the port itself.
//
// Hex keeps every field one word whatever bytes it holds; both ends check every field and drop a
// connection that sends anything else.
namespace Handover {

constexpr qsizetype kMaxRequest = 16 * 1024;
constexpr int kMaxFrames = 8;
// Command lines the window serves at once; any beyond are closed at once.
constexpr int kMaxConnections = 8;
// How long the command line waits for the window's first word before it goes on by itself: a
// window that hangs, or a socket file left by one that crashed.
constexpr std::chrono::milliseconds kAcceptWait{700};
// How long the window waits for a request once a connection stands.
constexpr std::chrono::milliseconds kRequestWait{2000};

struct Request
{
    QString port;
    std::chrono::milliseconds timeout{1000};
    QByteArrayList frames;
};

QByteArray encode(const Request &request);
std::optional<Request> decodeRequest(const QByteArray &line);

QByteArray encode(const SerialLink::Outcome &outcome);
// The outcome's kind, data and answer; the frame's text and id are the reader's own.
std::optional<SerialLink::Outcome> decodeOutcome(const QByteArray &line);

QByteArray accepted();
QByteArray declined(const QByteArray &reason);

// The socket's name for this user: a path (POSIX) or a pipe name (Windows); empty when there is
// no place that only this user can reach. `create` makes the private folder it lies in (the
// window's side); the command line's side never creates anything.
QString serverName(bool create);

} // namespace Handover
