/*
 * Alternates attempts to write with waits for room until every byte is taken, the deadline passes
 * or the descriptor fails.
 */
#include "writeall.h"

#include "writeall_platform.h"

WriteResult writeAll(qintptr handle, QByteArrayView bytes, const QDeadlineTimer &deadline)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qsizetype n = WriteAllPlatform::writeSome(handle, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0)
            return WriteResult::Failed;
        // Reached only when an attempt found no room, so bytes that fit are still taken after the
        // deadline.
        if (deadline.hasExpired())
            return WriteResult::TimedOut;
        switch (waitWritable(handle, deadline)) {
        case WaitResult::Ready:
            // Leaves only the switch: the loop tries again from done, and an error behind the
            // readiness shows in that attempt.
            break;
        case WaitResult::TimedOut:
            return WriteResult::TimedOut;
        case WaitResult::Failed:
            return WriteResult::Failed;
        }
    }
    return WriteResult::Written;
}
