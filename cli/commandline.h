#pragma once

#include "cli/options.h"

// Carries out a command of the command line, without a window: the frames go to the television
// through a window of the program that holds the port, or through the port opened here, and what
// the set answered is printed. Returns the process's exit status (CommandLine::ExitStatus).
//
// Output: the answer as received on standard output ("a 01 OK01x"), or for --status four lines
// ("power: on", "volume: 10", "mute: off", "input: hdmi1", each value "unknown" when the set did
// not say); what went wrong on standard error, one line, beginning "lg-remote: ". The usage, after
// bad usage or for --help, names `program` as its user called it.
namespace CommandLine {

// Beside ExitStatus: the running window that holds the port cannot be reached (another user holds
// its socket, it is of another version, or it took no request within the ceiling). The reason
// goes to standard error.
constexpr int kWindowUnreachable = 4;

int run(int argc, char **argv, const Program &program, const Options &options);

} // namespace CommandLine
