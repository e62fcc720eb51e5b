#include "moduleloader/moduleloader.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <cerrno>

ModuleLoader::ModuleLoader(Kind kind)
    : m_kind(std::move(kind))
{
}

QStringList ModuleLoader::places(const QString &programFilePath) const
{
    const QDir program = QFileInfo(programFilePath).absoluteDir();
    QStringList places{program.filePath(m_kind.fileName),
                       QDir::cleanPath(program.filePath(QStringLiteral(LG_MODULE_FROM_PROGRAM "/") + m_kind.fileName)),
                       QDir(QStringLiteral(LG_MODULE_DIR)).filePath(m_kind.fileName)};
    places.removeDuplicates();
    return places;
}

std::optional<QString> ModuleLoader::statedVersion(QFunctionPointer versionFunction) const
{
    if (!versionFunction)
        return std::nullopt;
    switch (m_kind.versionForm) {
    case VersionForm::Number:
        return QString::number(reinterpret_cast<int (*)()>(versionFunction)());
    case VersionForm::Text:
        return QString::fromLatin1(reinterpret_cast<const char *(*)()>(versionFunction)());
    }
    return std::nullopt;
}

QFunctionPointer ModuleLoader::load(const QStringList &places, const char *entrySymbol)
{
    m_error.clear();
    m_loadedFile.clear();
    QStringList missing;
    for (const QString &path : places) {
        if (!QFileInfo::exists(path)) {
            missing.append(path);
            continue;
        }
        // Every symbol resolved at once: a module that does not fit this system fails here, with
        // the loader's words, and not later in the middle of its work.
        QLibrary library(path);
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!library.load()) {
            m_error = library.errorString();
            continue;
        }
        const QString place = QDir::toNativeSeparators(path);
        const std::optional<QString> version = statedVersion(library.resolve(m_kind.versionSymbol));
        if (!version) {
            m_error = QStringLiteral("%1 states no %2 version; this program needs version %3")
                          .arg(place, m_kind.name, m_kind.version);
            library.unload();
            continue;
        }
        if (*version != m_kind.version) {
            m_error = QStringLiteral("%1 is version %2 of the %3; this program needs version %4")
                          .arg(place, *version, m_kind.name, m_kind.version);
            library.unload();
            continue;
        }
        if (const QFunctionPointer entry = library.resolve(entrySymbol)) {
            m_loadedFile = place;
            return entry;
        }
        m_error = library.errorString();
    }
    // A file that is there but does not load says more than the places where there is none. For a
    // missing file QLibrary's own text names the last of the variants it guessed, not our path.
    // Paths as the system writes them, as QLibrary's own texts do.
    if (m_error.isEmpty())
        m_error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(missing.join(QStringLiteral(" or "))),
                                               qt_error_string(ENOENT));
    return nullptr;
}
