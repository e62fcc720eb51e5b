#pragma once

#include <QString>
#include <QtGlobal>

class QFile;

// What the operating system does for FileReplace: one file per platform, picked in CMake.
namespace FileReplace::Platform {

// The file's written bytes reach the disk (not only the system's cache).
bool flushToDisk(QFile &file);

// Renames `from` over `to` in one step, replacing `to` when it exists.
bool replaceFile(const QString &from, const QString &to);

// A process of that number runs now.
bool isProcessRunning(qint64 pid);

} // namespace FileReplace::Platform
