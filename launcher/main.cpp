// The program file: a command for the television is carried out here, without a window and
// without loading the widget and window-system libraries; without one, the window module is loaded
// and runs the window.
#include "launcher/launch.h"

#include "app/windowmodule.h"
#include "cli/commandline.h"
#include "cli/options.h"
#include "moduleloader/moduleloader.h"

#include "lgversion.h"

#include <QByteArray>

#include <cstdio>
#include <vector>

namespace {

int runWindow(const char *programName, const CommandLine::Options &options)
{
    ModuleLoader loader({QStringLiteral(LG_WINDOW_MODULE_NAME), QStringLiteral("window module"), kWindowVersionSymbol,
                         ModuleLoader::VersionForm::Text, QStringLiteral(LG_VERSION)});
    // Kept for the process's life: the window's code runs until the end.
    const auto run = reinterpret_cast<RunWindowFunction>(loader.load(loader.places(Launch::programFilePath()), kRunWindowSymbol));
    if (!run) {
        std::fprintf(stderr, "lg-remote: the window cannot be opened: %s\n", qPrintable(loader.errorString()));
        return 1;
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
