#pragma once

#include <QString>

#include <optional>
#include <vector>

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
