#pragma once

#include <QByteArray>
#include <QString>

// What must hold for any settings file and any value written to it. One fuzz input is:
//   byte 0       which key is written (one of the ten, or a key of its own)
//   byte 1       how many of the following bytes are the value (UTF-8)
//   the rest     the file as it is before the write
// The checks: every key reads without harm; the value reads back as the read rules make it (one
// line, blanks around it dropped, one pair of quotes dropped, at most 2047 characters); no other
// key reads differently; writing the same value again changes no byte; nothing is left beside the
// file. Returns an empty text when all hold, else what failed.
namespace ProfileInvariants {

QString check(const QByteArray &input);

} // namespace ProfileInvariants
