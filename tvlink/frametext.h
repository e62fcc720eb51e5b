#pragma once

#include <QByteArray>

// What the text of one frame may be, whoever hands it over: the command line's --send, and a
// command line's frames taken by the running window, which never takes more from it than the
// command line itself would send.
namespace FrameText {

// The longest text, in bytes: what a relay client may send in one frame too.
constexpr qsizetype kMaxLength = 1024;

// Not empty, at most kMaxLength bytes, printable ASCII only: no carriage return or line feed, which
// would end the frame early.
bool isValid(const QByteArray &text);

} // namespace FrameText
