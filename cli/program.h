#pragma once

#include <QString>

namespace CommandLine {

// How the system the program runs on spells what the user types and reads: program files, help
// switches, port names.
enum class Platform { Posix, Windows };

// The system this program was built for.
Platform thisPlatform();

// The program file as its user knows it. Windows gets two files from the same code: the windowed
// lg-remote.exe, and lg-remote-cli.exe, its console twin, which scripts and cmd wait for and
// which therefore never opens the window. Nothing but the file's name tells them apart.
struct Program
{
    Platform platform = Platform::Posix;
    // The file's name without its folder (and on Windows without ".exe"): what the usage calls it.
    QString name = QStringLiteral("lg-remote");
    bool consoleTwin = false;

    // The program file at `path` (a full path, or argv[0] as typed) on `platform`.
    static Program fromFile(const QString &path, Platform platform = thisPlatform());
};

} // namespace CommandLine
