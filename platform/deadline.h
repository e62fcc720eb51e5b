#pragma once

#include <QDeadlineTimer>

// A wait that takes several system calls (a retry after a signal, a write in pieces, a wait in short
// steps) is bounded by one QDeadlineTimer, made where the bound begins and handed down, so that
// none of its steps can stretch the whole past that bound.
namespace Deadline {

// What is left of `deadline` in the whole milliseconds that a system call's wait takes (poll,
// select, WaitForSingleObject): rounded up, so that a wait never ends just before its deadline
// only to be made again for nothing; 0 once it has passed; -1 for a deadline that never comes,
// which is poll's "no limit" and, as a DWORD, INFINITE. At most INT_MAX.
int waitMilliseconds(const QDeadlineTimer &deadline);

} // namespace Deadline
