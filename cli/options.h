#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// The program's command line, read before anything else is made: what to do (open the window, or
// a command for the television and nothing else), and every value checked, so that bad usage is
// found before a port is opened or a byte written.
namespace CommandLine {

enum class Action {
    Window, // no command: the window, with Qt's own options passed on
    Help,
    Version,
    SettingsPath,
    KeyList,
    Send, // the frames below, as they are
    Status, // power, volume, mute and input asked, the state printed
};

// Exit statuses, as scripts test them.
enum ExitStatus : int {
    kAnswered = 0,
    kRefused = 1,
    kNoAnswer = 2,
    kPortUnusable = 3,
    kBadUsage = 64,
};

struct Options
{
    Action action = Action::Window;
    // What the command sends, built once the Set ID is known (from --set-id or Tv.ini).
    enum class Command { None, Text, Key, Power, Volume, Mute, Input, Status } command = Command::None;
    QByteArray text; // --send
    QByteArray keyCode; // --key: the key table's code text (" 02")
    bool on = false; // --power, --mute
    int value = 0; // --volume (0..100), --input (the input's code)
    std::optional<QString> port; // --port
    std::optional<QString> setId; // --set-id
    std::optional<std::chrono::milliseconds> timeout; // --timeout
    QString logFile; // --log, for the window
    // Arguments for Qt in the window ("-platform offscreen", "-session ..."), the program's name first.
    QStringList windowArguments;

    // Empty unless the usage was bad: then what was wrong, in one line.
    QString error;
};

// `arguments` without the program's name.
Options parse(const QStringList &arguments);

// The longest text --send takes, in bytes: what a relay client may send in one frame too.
constexpr qsizetype kMaxText = 1024;
// Whether `text` can be a frame's text: not empty, at most kMaxText bytes, printable ASCII only
// (so no carriage return or line feed, which would end the frame early).
bool isFrameText(const QByteArray &text);

// The usage, for --help and after bad usage.
QString usage();

} // namespace CommandLine
