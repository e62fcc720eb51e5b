#include "tvstate.h"

bool TvState::apply(const FrameOutcome &outcome)
{
    if (outcome.kind != FrameOutcome::Kind::Answered || outcome.text.size() < 2)
        return false;
    bool ok = false;
    const int value = outcome.data.toInt(&ok, 16);
    if (!ok || outcome.data.size() != 2)
        return false;
    const TvState before = *this;
    const QByteArray command = outcome.text.left(2);
    if (command == "ka") {
        if (value == 0 || value == 1)
            powerOn = value == 1;
    } else if (command == "kf") {
        if (value <= 100)
            volume = value;
    } else if (command == "ke") {
        // Inverted on the wire: 00 is the sound off.
        if (value == 0 || value == 1)
            muted = value == 0;
    } else if (command == "xb" || command == "kb") {
        input = value;
    } else {
        return false;
    }
    // A set that answers anything is switched on: in standby it answers power questions only.
    if (command != "ka")
        powerOn = true;
    return !(before == *this);
}
