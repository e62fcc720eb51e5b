// The program file: a command for the television is carried out here, without a window and
// without loading the widget and window-system libraries; without one, the window module is loaded
// and runs the window.
#include "app/launch.h"
#include "app/windowmodule.h"

#include "cli/commandline.h"
#include "cli/options.h"
#include "relay/relayloader.h"

#include "lgversion.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int runWindow(const char *programName, const CommandLine::Options &options)
{
    const QString module = QStringLiteral(LG_WINDOW_MODULE_NAME);
    QStringList missing;
    QString error;
    for (const QString &path : RelayLoader::placesFor(module, Launch::programFilePath())) {
        if (!QFileInfo::exists(path)) {
            missing << QDir::toNativeSeparators(path);
            continue;
        }
        // Resolved at once and kept for the process's life: the window's code runs until the end.
        QLibrary library(path);
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        const auto version = reinterpret_cast<WindowVersionFunction>(library.resolve(kWindowVersionSymbol));
        const auto run = reinterpret_cast<RunWindowFunction>(library.resolve(kRunWindowSymbol));
        if (!version || !run) {
            error = library.errorString();
            continue;
        }
        if (std::strcmp(version(), LG_VERSION) != 0) {
            error = QStringLiteral("%1 is of version %2, this program of version %3")
                        .arg(QDir::toNativeSeparators(path), QString::fromLatin1(version()), QStringLiteral(LG_VERSION));
            continue;
        }
        // Qt's own options for the window, behind the program's name.
        std::vector<QByteArray> words{QByteArray(programName)};
        for (const QString &arg : options.windowArguments)
            words.push_back(arg.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        const QByteArray log = options.logFile.toLocal8Bit();
        return run(int(words.size()), argv.data(), options.logFile.isEmpty() ? nullptr : log.constData());
    }
    if (error.isEmpty())
        error = QStringLiteral("%1: %2").arg(missing.join(QStringLiteral(" or ")), QString::fromLocal8Bit(std::strerror(ENOENT)));
    std::fprintf(stderr, "lg-remote: the window cannot be opened: %s\n", qPrintable(error));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine::Program program = CommandLine::Program::fromFile(Launch::programFilePath());
    const CommandLine::Options options = CommandLine::parse(arguments, program.platform);
    if (CommandLine::opensWindow(program, options))
        return runWindow(argv[0], options);
    Launch::useParentConsole();
    return CommandLine::run(argc, argv, program, options);
}
