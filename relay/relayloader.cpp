/*
 * Describes the relay module to the shared module loader, then turns the entry point found in one
 * of the candidate files into a factory, or into an error text.
 */
#include "relay/relayloader.h"

#include "relay/relayapi.h"

#include "moduleloader/moduleloader.h"

namespace RelayLoader {

namespace {

ModuleLoader::Kind relayModule()
{
    return {QStringLiteral(LG_RELAY_MODULE_NAME), QStringLiteral("relay module"), kRelayVersionSymbol,
            ModuleLoader::VersionForm::Number, QString::number(kRelayApiVersion)};
}

} // namespace

QStringList candidates(const QString &explicitPath, const QString &exePath)
{
    if (!explicitPath.isEmpty())
        return {explicitPath};
    return ModuleLoader(relayModule()).places(exePath);
}

RelayFactory *load(const QStringList &candidates, QString &error)
{
    ModuleLoader loader(relayModule());
    // The cast checks nothing: the exported function must really have the signature
    // RelayFactoryFunction names.
    const auto entry = reinterpret_cast<RelayFactoryFunction>(loader.load(candidates, kRelayFactorySymbol));
    if (!entry) {
        error = loader.errorString();
        return nullptr;
    }
    // The module returns the address of a static object, so callers must not delete it.
    if (RelayFactory *factory = entry()) {
        error.clear();
        return factory;
    }
    // Loading itself succeeded here, so the text is made from the file's name, not the loader's
    // error.
    error = QStringLiteral("%1 made no relay").arg(loader.loadedFile());
    return nullptr;
}

} // namespace RelayLoader
