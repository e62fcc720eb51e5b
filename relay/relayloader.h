#pragma once

#include <QString>
#include <QStringList>

class RelayFactory;

// Finds the relay module and loads it (moduleloader/moduleloader.h). The program links no network
// library; the relay's sockets come with the module, the first time the user asks for the relay.
namespace RelayLoader {

// Where the module is looked for, in order: `explicitPath` alone when it is given, otherwise the
// program's places for its modules, seen from the program file `exePath`.
QStringList candidates(const QString &explicitPath, const QString &exePath);

// The module's factory, or nullptr with `error` set to the reason.
RelayFactory *load(const QStringList &candidates, QString &error);

} // namespace RelayLoader
