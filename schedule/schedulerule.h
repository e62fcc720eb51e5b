#pragma once

#include "powercontrol.h"

#include <QList>
#include <QString>
#include <QTime>

#include <array>

// The daily schedule: three entries (television on, television off, computer off), each armed by a
// tick box and holding a time text. Every tick formats the time of day once and fires each armed
// entry whose text is exactly that clock text; a fired entry disarms itself, so the second tick of
// the same minute finds nothing to do. There is no catch-up: a minute without a tick is skipped.
// The entries are the window's controls; this class only decides.
class ScheduleRule
{
public:
    enum class Action { TelevisionOn, TelevisionOff, PowerOff };

    // The entries in the order in which a tick tests them.
    static constexpr std::array<Action, 3> kOrder{Action::TelevisionOn, Action::TelevisionOff, Action::PowerOff};
    // A forced power-off, as the exit flags number it.
    static constexpr quint32 kPowerOffFlags = ExitFlags::kForce | ExitFlags::kPowerOff;

    struct Entry
    {
        bool armed = false;
        QString time; // as the time field reads back: " 7:30" when the hour's tens are left empty
    };

    // "hh<separator>mm": 24-hour clock, two digits each with leading zeros; seconds play no part.
    static QString clockText(const QTime &time, QChar separator);

    // Armed, and the time text equals the clock text exactly (same length, same characters), so
    // times that no clock shows (" 7:30", "24:00", "12:60", an incomplete field) never fire.
    static bool isDue(const Entry &entry, const QString &clock);

    // The actions of one tick against `clock`, in the order of kOrder (entries are indexed the same
    // way). The caller carries each out and disarms its entry, whatever the action's outcome.
    static QList<Action> due(const QString &clock, const std::array<Entry, 3> &entries);
};
