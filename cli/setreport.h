#pragma once

#include "tvlink/frameoutcome.h"
#include "tvlink/tvstate.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// What the command line says about each set it spoke to: the state the set told, whether it
// answered, and what went wrong; printed as text or as a JSON array, one object per set, for
// scripts and home-automation bindings.
namespace CommandLine {

struct SetReport
{
    std::optional<int> id; // the menu number; none when the Set ID text is no number of 0..99
    QString name; // from the roster; empty: none
    TvState state;
    bool answered = false;
    // null, "no answer", "refused NGxx", "not sent", "port: <reason>" or "window unreachable"
    std::optional<QString> error;
    // The set answered, but not with the value a command to every set meant to give it.
    bool missed = false;
    int exitStatus = 0;

    // From a frame's outcome: answered, refused, no answer or not sent.
    void setOutcome(const FrameOutcome &outcome);
};

// One JSON array, one object per report: id, name, power, volume, mute, input, answered, error.
QByteArray toJson(const std::vector<SetReport> &reports);

// The worst of the statuses, as the exit status orders them: the port (3), the window (4), no
// answer (2), refused (1), answered (0). 0 for none.
int worstStatus(const std::vector<SetReport> &reports);
int worseOf(int a, int b);

// "set 2 (Left screen)" or "set 2".
QByteArray heading(const SetReport &report);

} // namespace CommandLine
