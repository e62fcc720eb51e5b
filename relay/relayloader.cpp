#include "relay/relayloader.h"

#include "relay/relayapi.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <cerrno>

namespace RelayLoader {

QStringList candidates(const QString &explicitPath, const QString &exePath)
{
    if (!explicitPath.isEmpty())
        return {explicitPath};
    return placesFor(QStringLiteral(LG_RELAY_MODULE_NAME), exePath);
}

QStringList placesFor(const QString &name, const QString &exePath)
{
    // Beside the program first: a build tree or a copied folder runs its own module, not an
    // installed one of another version. Then where the installation put it, seen from the
    // program, and where this build would install it.
    const QDir program = QFileInfo(exePath).absoluteDir();
    QStringList places{program.filePath(name),
                       QDir::cleanPath(program.filePath(QStringLiteral(LG_RELAY_MODULE_FROM_PROGRAM "/") + name)),
                       QDir(QStringLiteral(LG_RELAY_MODULE_DIR)).filePath(name)};
    places.removeDuplicates();
    return places;
}

RelayFactory *load(const QStringList &candidates, QString &error)
{
    error.clear();
    QStringList missing;
    for (const QString &path : candidates) {
        if (!QFileInfo::exists(path)) {
            missing.append(path);
            continue;
        }
        QLibrary library(path);
        if (!library.load()) {
            error = library.errorString();
            continue;
        }
        // A module of another version, left beside the program by an older or newer copy, would be
        // called with another layout: it is refused before anything of it runs, and let go again,
        // so that the file can be replaced (Windows keeps a loaded library's file open) and the
        // next use of the relay finds the new one.
        const auto version = reinterpret_cast<RelayVersionFunction>(library.resolve(kRelayVersionSymbol));
        const QString place = QDir::toNativeSeparators(path);
        if (!version) {
            error = QStringLiteral("%1 states no relay module version; this program needs version %2")
                        .arg(place)
                        .arg(kRelayApiVersion);
            library.unload();
            continue;
        }
        if (const int found = version(); found != kRelayApiVersion) {
            error = QStringLiteral("%1 is version %2 of the relay module; this program needs version %3")
                        .arg(place)
                        .arg(found)
                        .arg(kRelayApiVersion);
            library.unload();
            continue;
        }
        auto entry = reinterpret_cast<RelayFactoryFunction>(library.resolve(kRelayFactorySymbol));
        if (!entry) {
            error = library.errorString();
            continue;
        }
        if (RelayFactory *factory = entry())
            return factory;
        error = QStringLiteral("%1 made no relay").arg(place);
    }
    // A file that is there but does not load says more than the places where there is none. For a
    // missing file QLibrary's own text names the last of the variants it guessed, not our path.
    // Paths as the system writes them, as QLibrary's own texts do.
    if (error.isEmpty())
        error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(missing.join(QStringLiteral(" or "))),
                                             qt_error_string(ENOENT));
    return nullptr;
}

} // namespace RelayLoader
