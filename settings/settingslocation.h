#pragma once

#include <QString>

#include <functional>

// Where Tv.ini is read from and written to.
//
// Beside the program file when that folder can be written, or when a Tv.ini that can be written is
// already there: a copy of the program on a USB stick keeps its settings with it. Otherwise in the
// user's own folder for settings (Linux: $XDG_CONFIG_HOME/lg-remote, by default
// ~/.config/lg-remote; Windows: %LOCALAPPDATA%\lg-remote), made on the first save: an installed
// program's folder belongs to the administrator. When only the user's file exists it is the one;
// when both exist, the one that can be written wins; a Tv.ini beside the program that cannot be
// written gives the starting values of the user's file (an administrator's defaults).
struct SettingsLocation
{
    QString readPath;  // empty: nothing to read, every key takes its default
    QString writePath; // where the next save goes
    // Where a save goes when writePath cannot be written; empty when there is no other place.
    QString fallbackPath;

    // What the choice looks at, from the file system unless a test says otherwise.
    struct Facts
    {
        QString besidePath;   // Tv.ini beside the program file
        QString userPath;     // Tv.ini in the user's folder; empty when the user has none
        std::function<bool(const QString &path)> exists;
        std::function<bool(const QString &path)> isWritableFile;
        std::function<bool(const QString &folder)> isWritableFolder;
    };

    static SettingsLocation choose(const Facts &facts);
    // The choice for a program file, on the real file system and environment.
    static SettingsLocation forProgram(const QString &exePath);
    // The same with a given user folder (empty: the user has none).
    static SettingsLocation forProgram(const QString &exePath, const QString &userFolder);

    // The user's folder for this program's settings ("<config home>/lg-remote"), or empty when the
    // user has no home to keep settings in. `variable` reads the environment.
    static QString userFolder(const std::function<QString(const char *name)> &variable);
};
