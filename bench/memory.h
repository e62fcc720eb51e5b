#pragma once

// The process's resident memory, as the benchmarks that watch for growth read it.
#include <QByteArray>
#include <QFile>

namespace BenchMemory {

// VmRSS from /proc/self/status, in KiB; 0 where the system has no such file.
inline long rssKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

} // namespace BenchMemory

using BenchMemory::rssKiB;
