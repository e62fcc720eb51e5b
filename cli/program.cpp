#include "cli/program.h"

#include <QOperatingSystemVersion>

#include <algorithm>

namespace CommandLine {

namespace {

// The console twin's file, as the build names it.
constexpr QLatin1String kConsoleTwinName("lg-remote-cli");

} // namespace

Platform thisPlatform()
{
    return QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows ? Platform::Windows
                                                                                      : Platform::Posix;
}

Program Program::fromFile(const QString &path, Platform platform)
{
    Program program;
    program.platform = platform;
    qsizetype start = path.lastIndexOf(u'/') + 1;
    // Windows separates folders with either slash, and "C:lg-remote.exe" is a file on drive C.
    if (platform == Platform::Windows)
        start = std::max({start, path.lastIndexOf(u'\\') + 1, path.lastIndexOf(u':') + 1});
    QString name = path.mid(start);
    // Windows finds the program with or without its extension, in any letter case.
    if (platform == Platform::Windows && name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    if (!name.isEmpty())
        program.name = name;
    program.consoleTwin = platform == Platform::Windows && name.compare(kConsoleTwinName, Qt::CaseInsensitive) == 0;
    return program;
}

} // namespace CommandLine
