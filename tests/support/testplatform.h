#pragma once

#include <QString>

// What a test needs from the system that differs between the platforms, behind one call each
// (testplatform_posix.cpp, testplatform_win32.cpp), so that the tests themselves stay the same.
namespace TestPlatform {

// Whether this process may write a file that its permissions make read-only: root may on POSIX;
// nobody may on Windows, where read-only is an attribute of the file.
bool writesReadOnlyFiles();

// Many sockets at once need more descriptors than a default soft limit may give. Windows has no
// such limit: nothing to do there.
void raiseDescriptorLimit();

// The threads of this process right now.
int threadCount();

// The system's own words for a Windows Sockets number, as the error boxes quote them: the C
// library's on POSIX, the system's message table on Windows.
QString socketErrorWords(int code);

} // namespace TestPlatform
