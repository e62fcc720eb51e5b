#pragma once

#include "seriallink.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What the television last said about itself: power, volume, mute and input, each unknown until an
// answer told it. Built from the outcomes of frames, whoever sent them: the answer to a question
// ("ka 1 ff" answered "a 01 OK01x") and the answer to a command that set a value ("kf 1 0A" answered
// "f 01 OK0ax") tell the same.
struct TvState
{
    std::optional<bool> powerOn;
    std::optional<int> volume; // 0..100
    std::optional<bool> muted;
    std::optional<int> input; // the set's input code ("90" is HDMI 1)

    // Takes what an outcome tells; false when it told nothing new.
    bool apply(const SerialLink::Outcome &outcome);

    bool operator==(const TvState &) const = default;
};

// The command letters of the questions and commands that carry the state.
namespace TvCommands {

// "ka <id> ff", "kf <id> ff", "ke <id> ff", "xb <id> ff": the set answers with the value asked for.
QByteArray powerQuestion(const QString &setId);
QByteArray volumeQuestion(const QString &setId);
QByteArray muteQuestion(const QString &setId);
// Newer sets name their inputs with "xb", older ones with "kb".
QByteArray inputQuestion(const QString &setId, bool older = false);

// "ka <id> 01|00", "kf <id> NN" (0..100 as two hex digits), "ke <id> 00|01" (00 mutes),
// "xb <id> NN".
QByteArray power(const QString &setId, bool on);
QByteArray volume(const QString &setId, int level);
QByteArray mute(const QString &setId, bool muted);
QByteArray input(const QString &setId, int code);

} // namespace TvCommands

// The set's inputs by name: "hdmi1" is 0x90. Names are lower-case words a script can type; the
// window shows the display name ("HDMI 1").
namespace TvInputs {

struct Input
{
    const char *name;
    const char *displayName;
    int code;
};

// In the order a list shows them.
const std::vector<Input> &all();
// The code of a name or of a two-digit hexadecimal code ("hdmi1", "HDMI1" or "90"); none when it is
// neither.
std::optional<int> codeFor(const QString &nameOrHex);
// The name for a code ("hdmi1"), or the code as two hex digits when it has none.
QString nameFor(int code);
QString displayNameFor(int code);

} // namespace TvInputs
