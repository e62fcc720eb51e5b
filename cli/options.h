#pragma once

#include "cli/program.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

class SetRoster;

// The program's command line, read before anything else is made: what to do (open the window, or
// a command for the television and nothing else), and every value checked, so that bad usage is
// found before a port is opened or a byte written.
namespace CommandLine {

// What the user asked for: one thing per run.
enum class Request {
    Window, // no command: the window, with Qt's own options passed on
    // Print and end, whatever else the command line holds.
    Help,
    Version,
    SettingsPath,
    KeyList,
    // One frame each, built once the Set ID is known (from --set-id or Tv.ini).
    SendText,
    PressKey,
    Power,
    Volume,
    Mute,
    Input,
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

// --sets: whom a command goes to, in the order given.
struct SetsChoice
{
    bool everyone = false; // "all": one frame to Set ID 0, then each roster set checked
    // Menu numbers ("10", ranges spelt out) and roster names, to be looked up once Tv.ini is read.
    QStringList items;
};

struct Options
{
    Request request = Request::Window;
    // Each value below belongs to one request or one option alone.
    QByteArray text; // SendText, as it is
    QByteArray keyCode; // PressKey: the key table's code text (" 02")
    bool powerOn = false; // Power
    int volume = 0; // Volume, 0..100
    int inputCode = 0; // Input
    bool muted = false; // Mute
    std::optional<QString> port; // --port
    std::optional<QString> setId; // --set-id
    std::optional<std::chrono::milliseconds> timeout; // --timeout
    std::optional<SetsChoice> sets; // --sets
    bool json = false; // --json
    QString logFile; // --log, for the window
    // Arguments for Qt in the window ("-platform offscreen", "-session ..."), in the order given.
    QStringList windowArguments;

    // Empty unless the usage was bad: then what was wrong, in one line.
    QString error;

    // Whether the request is a command for the television.
    bool isCommand() const;
};

// `arguments` without the program's name, spelt as on `platform` (there "/?" asks for help too).
Options parse(const QStringList &arguments, Platform platform = thisPlatform());

// The menu numbers that `choice` names, each once, in the order named; names are looked up in
// `roster` without regard to case. None, and `error` says why, when a name is not there.
std::optional<QList<int>> resolveSets(const SetsChoice &choice, const SetRoster &roster, QString &error);

// The longest text --send takes, in bytes: what a relay client may send in one frame too.
constexpr qsizetype kMaxText = 1024;
// Whether `text` can be a frame's text: not empty, at most kMaxText bytes, printable ASCII only
// (so no carriage return or line feed, which would end the frame early).
bool isFrameText(const QByteArray &text);

// The usage, for --help and after bad usage, in the program's own name and its platform's port
// names; the console twin's leaves out what only the window takes.
QString usage(const Program &program);

// Whether the program file opens the window: when nothing but the window's own options was given,
// and never in the console twin, which prints its usage instead.
bool opensWindow(const Program &program, const Options &options);

} // namespace CommandLine
