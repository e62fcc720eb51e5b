#pragma once

#include "tvlink/seriallink.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <chrono>
#include <optional>

// How a command line hands its frames to a window of the program that holds the port, so that one
// line has one writer: a local socket that only the user's own processes reach (serverName()), one
// connection per command.
//
//   command line:  LGR2 <port> <timeout ms> <frame> [<frame> ...] LF      (port and frames in hex)
//   window:        OK <line time of the frames ahead, ms> LF, then one outcome line per frame, in
//                  the frames' order:
//                  <answered|refused|noanswer|notsent> <answer in hex or -> <data in hex or -> LF
//              or  NO <reason> LF   (not this window's port, or the window is closing):
//                  the command line opens the port itself
//              or  NO version <n> LF   (the request is of another version than the window's n)
//
// Once the window has said OK the frames are its own: the command line waits for their outcomes
// and never writes them itself, so that a slow window never makes a frame go out twice.
//
// Hex keeps every field one word whatever bytes it holds; both ends check every field and drop a
// connection that sends anything else.
namespace Handover {

// Raised with every change that the two ends depend on. The first word of a request ("LGR2")
// carries it, so that a window and a command line of different versions say so instead of
// guessing at each other's words.
constexpr int kVersion = 2;

constexpr qsizetype kMaxRequest = 16 * 1024;
constexpr int kMaxFrames = 8;
// Command lines the window serves at once; any beyond are closed at once.
constexpr int kMaxConnections = 8;
// How long the command line tries to reach the window's socket, and then waits for the window's
// first word before it checks whether the window holds the port at all: a window that is slow
// (stopped for a moment, busy) still holds it, and is waited for; a program that listens and does
// not hold the port is passed by.
constexpr std::chrono::milliseconds kAcceptWait{700};
// The longest a command line waits for the window, all in all.
constexpr std::chrono::milliseconds kCeiling{30000};
// Beyond the line time of the frames and their answer time-outs: the window's own turns of its
// event loop, and a window stopped for a moment.
constexpr std::chrono::milliseconds kWindowGrace{2000};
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
// The version that a request line states ("LGR<n> ..."), whatever else it holds; none when it is
// no request at all.
std::optional<int> requestVersion(const QByteArray &line);

// How long a command line waits for the outcomes of `request` once the window has taken it, with
// `ahead` of line time queued before it: each frame's line time and answer time-out, and
// kWindowGrace; never more than kCeiling.
std::chrono::milliseconds outcomeWait(const Request &request, std::chrono::milliseconds ahead);

QByteArray encode(const SerialLink::Outcome &outcome);
// The outcome's kind, data and answer; the frame's text and id are the reader's own.
std::optional<SerialLink::Outcome> decodeOutcome(const QByteArray &line);

// The window's first word.
struct Reply
{
    enum class Kind {
        Accepted, // the frames are the window's; `ahead` of line time waits before them
        Declined, // not this window's port, or it is closing: `reason`
        OtherVersion, // the window speaks hand-over version `version`
    };
    Kind kind = Kind::Declined;
    std::chrono::milliseconds ahead{0};
    QByteArray reason;
    int version = 0;
};
QByteArray accepted(std::chrono::milliseconds ahead);
QByteArray declined(const QByteArray &reason);
QByteArray otherVersion();
std::optional<Reply> decodeReply(const QByteArray &line);

// The socket's name for this user: on Linux an abstract socket name, on Windows a pipe name. It is
// made of the user's identity alone, so every process of the user finds the same one whatever its
// environment (cron, ssh, a desktop launcher); empty when the user cannot be told.
QString serverName();

// Where older versions of the program put their window's socket, for this user: a window found
// there is one of an older version, which this command line cannot speak to.
QStringList olderServerNames();

} // namespace Handover
