#pragma once

#include <QtGlobal>

// What the system does for writeAll(): one file per platform, picked in CMake. waitWritable(),
// declared in writeall.h, is the other half.
namespace WriteAllPlatform {

// One attempt that never waits: the number of bytes taken (> 0), 0 when there is no room now,
// -1 when the descriptor refused them. An interruption by a signal is retried here.
qsizetype writeSome(qintptr handle, const char *data, qsizetype size);

} // namespace WriteAllPlatform
