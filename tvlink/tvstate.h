#pragma once

#include "frameoutcome.h"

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
    bool apply(const FrameOutcome &outcome);

    bool operator==(const TvState &) const = default;
};
