#pragma once

#include <QString>

// What the program file needs from the system before any Qt object exists.
namespace Launch {

// The program file's own path.
QString programFilePath();

// A Windows program without a console of its own prints into the console it was started from, if
// any; elsewhere standard output and error are already there.
void useParentConsole();

} // namespace Launch
