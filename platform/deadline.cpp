/*
 * Turns a deadline into the timeout argument of a system call.
 */
#include "deadline.h"

#include <climits>

namespace Deadline {

int waitMilliseconds(const QDeadlineTimer &deadline)
{
    // Asked first: a deadline that never comes reports -1 nanoseconds left, which the test below
    // would take for passed.
    if (deadline.isForever())
        return -1;
    const qint64 nanoseconds = deadline.remainingTimeNSecs();
    if (nanoseconds <= 0)
        return 0;
    // 1 ns left gives 1 ms, and 1000001 ns gives 2.
    const qint64 milliseconds = (nanoseconds + 999999) / 1000000;
    return milliseconds < INT_MAX ? static_cast<int>(milliseconds) : INT_MAX;
}

} // namespace Deadline
