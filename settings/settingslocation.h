#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Where Tv.ini is read from and written to.
//
// An installed program (its file where an installation puts programs: <prefix>/bin for the prefix
// this build was configured with, /usr or /usr/local; or anywhere with the mark an installer
// leaves beside it, as the Windows installer does) writes nothing under its prefix, not even for
// root, who could: the package manager owns those folders and would leave a stray file behind. Its
// settings live in the user's own folder for settings (Linux: $XDG_CONFIG_HOME/lg-remote, by
// default ~/.config/lg-remote; Windows: %LOCALAPPDATA%\lg-remote), made on the first save. Until
// the user has a file there, the first values come from an administrator's Tv.ini: in the system's
// folders for settings (Linux: lg-remote/Tv.ini in each of $XDG_CONFIG_DIRS, by default
// /etc/xdg/lg-remote/Tv.ini; Windows: %ProgramData%\lg-remote), else from one beside the program,
// where older versions looked for it. Neither is ever written.
//
// Any other copy is portable: beside the program file when that folder can be written, or when a
// Tv.ini that can be written is already there, so a copy on a USB stick keeps its settings with it.
// Otherwise the user's folder as above, with a read-only Tv.ini beside the program as the first
// values; when both files exist, the one that can be written wins.
struct SettingsLocation
{
    QString readPath; // empty: nothing to read, every key takes its default
    QString writePath; // where the next save goes; empty when there is no place to save
    // Where a save goes when writePath cannot be written; empty when there is no other place.
    QString fallbackPath;

    // What the choice looks at, from the file system unless a test says otherwise.
    struct Facts
    {
        QString besidePath; // Tv.ini beside the program file
        QString userPath; // Tv.ini in the user's folder; empty when the user has none
        bool installed = false;
        QStringList defaultsPaths; // an administrator's Tv.ini files, the one that counts first
        std::function<bool(const QString &path)> exists;
        std::function<bool(const QString &path)> isWritableFile;
        std::function<bool(const QString &folder)> isWritableFolder;
    };

    static SettingsLocation choose(const Facts &facts);
    // The facts of the real file system and environment, with a given user folder (empty: none).
    static Facts onDisk(const QString &exePath, const QString &userFolder);
    // The choice for a program file, on the real file system and environment.
    static SettingsLocation forProgram(const QString &exePath);
    // The same with a given user folder (empty: the user has none).
    static SettingsLocation forProgram(const QString &exePath, const QString &userFolder);

    // The file an installer puts beside the program to say the copy is installed (the Windows
    // installer of cmake/windows-package.cmake writes it and its uninstaller removes it).
    static constexpr char kInstallerMark[] = "installed";

    // Whether the program file lies in one of `programFolders`, symbolic links resolved, or has an
    // installer's mark beside it.
    static bool isInstalled(const QString &exePath, const QStringList &programFolders);
    // Where an installation puts the program: the configured one and the system's own.
    static QStringList installedProgramFolders();

    // The user's folder for this program's settings ("<config home>/lg-remote"), or empty when the
    // user has no home to keep settings in. `variable` reads the environment.
    static QString userFolder(const std::function<QString(const char *name)> &variable);
    // The system's folders for this program's settings, the one that counts first.
    static QStringList systemFolders(const std::function<QString(const char *name)> &variable);
};
