#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// Finds one of the program's private modules (the window, the relay) and loads it. A module is a
// library that this program's build made, loaded only when it is needed, so that the program does
// not map its libraries at every start.
//
// A module states its version through an exported function, which is the first and only thing of
// it called before the version is known: a module of another version, left beside the program by
// an older or newer copy, would be called with another layout. It is refused and let go again, so
// that its file can be replaced (Windows keeps a loaded library's file open) and the next attempt
// finds the new one. A module that is taken stays loaded for the life of the process: objects it
// made may outlive any one use, and unloading code that Qt may still call back into is never safe.
class ModuleLoader
{
public:
    // How a module's version function returns its version: `int f()` or `const char *f()`.
    enum class VersionForm { Number, Text };

    struct Kind
    {
        // The module's file name, as the build names it ("liblg-relay.so", "lg-window.dll").
        QString fileName;
        // What it is, in the words of a refusal: "relay module".
        QString name;
        // The exported version function, how it returns the version, and the version that this
        // program needs.
        const char *versionSymbol = nullptr;
        VersionForm versionForm = VersionForm::Number;
        QString version;
    };

    explicit ModuleLoader(Kind kind);

    // Where the module is looked for, in order: beside the program file `programFilePath` first (a
    // build tree or a copied folder runs its own module, not an installed one of another version),
    // then where an installation puts it, seen from the program ("../lib/lg-remote"), then where
    // this build installs it.
    QStringList places(const QString &programFilePath) const;

    // The entry point `entrySymbol` of the first of `places` that is there, loads and states this
    // program's version; null when none does, with errorString() set.
    QFunctionPointer load(const QStringList &places, const char *entrySymbol);

    // Why nothing was loaded: the reason for the last file that is there but does not load, states
    // another version or lacks the entry point, otherwise the places where no file is.
    QString errorString() const { return m_error; }
    // The file the entry point came from, as the system writes paths.
    QString loadedFile() const { return m_loadedFile; }

private:
    // The version that a module's version function returns, as text; none without the function.
    std::optional<QString> statedVersion(QFunctionPointer versionFunction) const;

    Kind m_kind;
    QString m_error;
    QString m_loadedFile;
};
