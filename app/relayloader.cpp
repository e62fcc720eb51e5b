#include "relayloader.h"

#include "relay/relayapi.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace RelayLoader {

QStringList candidates(const QString &explicitPath, const QString &exePath)
{
    if (!explicitPath.isEmpty())
        return {explicitPath};
    const QString name = QStringLiteral(LG_RELAY_MODULE_NAME);
    // Beside the program first: a build tree or a copied folder runs its own module, not an
    // installed one of another version.
    return {QFileInfo(exePath).absoluteDir().filePath(name), QDir(QStringLiteral(LG_RELAY_MODULE_DIR)).filePath(name)};
}

RelayFactory *load(const QStringList &candidates, QString &error)
{
    error.clear();
    bool triedAFile = false;
    for (const QString &path : candidates) {
        const bool exists = QFileInfo::exists(path);
        // A missing file is passed over while another place is left; the last one is tried anyway,
        // so that the reason given is the loader's own.
        if (!exists && (triedAFile || &path != &candidates.back()))
            continue;
        triedAFile = triedAFile || exists;
        QLibrary library(path);
        if (!library.load()) {
            error = library.errorString();
            continue;
        }
        auto entry = reinterpret_cast<RelayFactoryFunction>(library.resolve(kRelayFactorySymbol));
        if (!entry) {
            error = library.errorString();
            continue;
        }
        if (RelayFactory *factory = entry())
            return factory;
        error = QStringLiteral("%1 made no relay").arg(path);
    }
    return nullptr;
}

} // namespace RelayLoader
