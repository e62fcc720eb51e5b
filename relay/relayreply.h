#pragma once

#include "tvlink/frameoutcome.h"

#include <QByteArray>
#include <QtGlobal>

// What the relay server tells a client about the frame it sent: one line per frame, in the order
// the frames were read, each ASCII and ending in CR LF:
//
//   LGR1 answered c 01 OK02x
//   LGR1 refused c 01 NG01x
//   LGR1 no-answer
//   LGR1 not-sent
//
// The first word names the exchange and its version; then what became of the frame on the server's
// line, and for an answer or a refusal the set's bytes as they came, escaped as the traffic log
// escapes them, so that no byte of the set can end a line early. Only the server speaks: a client
// sends its frame and nothing else, so a server that does not know the exchange (it writes to the
// set whatever it reads) sees nothing new, and says nothing back.
//
// A line is read whole or not at all: one of another version, too long, or that this grammar does
// not take tells the client nothing about its frame.
namespace RelayReply {

// The exchange's name and version, the first word of every line.
inline constexpr char kVersion[] = "LGR1";
// Every line ends so.
inline constexpr char kLineEnd[] = "\r\n";
// The longest line, its CR LF not counted: the longest answer a set gives, every byte of it escaped,
// and room to spare. A reader takes no more than this (and its line end) while it waits for one.
inline constexpr qsizetype kMaxLineBytes = 256;

enum class Reading {
    Read, // a line of this version: `outcome` holds what it says
    OtherVersion, // "LGR" and another version number: a newer server
    Malformed, // not a line of the exchange, or one this version does not take
    TooLong, // longer than kMaxLineBytes
};

struct Parsed
{
    Reading reading = Reading::Malformed;
    // The kind, and for an answer or a refusal the data and the answer; no id and no text (the
    // line carries neither: the client knows what it sent).
    FrameOutcome outcome;
};

// The line for `outcome`, CR LF included.
QByteArray line(const FrameOutcome &outcome);
// Reads one line, given without its CR LF.
Parsed parse(const QByteArray &line);

} // namespace RelayReply
