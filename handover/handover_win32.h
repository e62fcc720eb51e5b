#pragma once

#include <QString>

#include <windows.h>

namespace Handover {

// The pipe's full path for `name`.
QString pipePath(const QString &name);

// Whether the program that serves the connected pipe `pipe` runs as another user than this
// process. False when the system does not say (the pipe's access list admits this user alone
// anyway).
bool pipeServerIsAnotherUser(HANDLE pipe);

} // namespace Handover
