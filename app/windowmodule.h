#pragma once

// The window as a module of its own (lg-window): the program file loads it only when it opens the
// window, so that the command line starts without the widget and window-system libraries.
// This header is all the two sides share.

// extern "C" int lgRunWindow(int argc, char **argv, const char *logFile): runs the window until it
// closes and returns the exit status. `argv` holds the program's name and Qt's own options;
// `logFile` is --log's file, or null.
inline constexpr char kRunWindowSymbol[] = "lgRunWindow";
using RunWindowFunction = int (*)(int argc, char **argv, const char *logFile);

// extern "C" const char *lgWindowModuleVersion(): the version the module was built as; the program
// runs only a module of its own version (a stale module left beside it would be another program).
inline constexpr char kWindowVersionSymbol[] = "lgWindowModuleVersion";
using WindowVersionFunction = const char *(*)();
