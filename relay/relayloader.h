#pragma once

#include <QString>
#include <QStringList>

class RelayFactory;

// Finds the relay module and loads it. The program links no network library; the relay's sockets
// come with the module, the first time the user asks for the relay.
//
// A module once used stays loaded for the life of the process: objects it made may outlive any
// one window, and unloading code that Qt may still call back into is never safe. One of another
// version is let go at once: nothing of it but its version was called.
namespace RelayLoader {

// Where the module is looked for, in order: `explicitPath` alone when it is given, otherwise beside
// the program file `exePath`, then in the installed layout seen from the program
// ("../lib/lg-remote"), then in the directory this build installs it to.
QStringList candidates(const QString &explicitPath, const QString &exePath);

// The same places for any of the program's private modules, by its file name.
QStringList placesFor(const QString &moduleFileName, const QString &exePath);

// The module's factory, or nullptr with `error` set to the reason: the loader's own for the last
// file that is there but does not load or is of another version, otherwise the places where no
// file is.
RelayFactory *load(const QStringList &candidates, QString &error);

} // namespace RelayLoader
