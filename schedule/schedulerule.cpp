/*
 * Formats a time of day as text and compares armed entries with it as plain strings, keeping no
 * state between calls.
 */
#include "schedulerule.h"

QString ScheduleRule::clockText(const QTime &time, QChar separator)
{
    return QStringLiteral("%1%2%3")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(separator)
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

bool ScheduleRule::isDue(const Entry &entry, const QString &clock)
{
    return entry.armed && entry.time == clock;
}

QList<ScheduleRule::Action> ScheduleRule::due(const QString &clock, const std::array<Entry, 3> &entries)
{
    QList<Action> actions;
    for (const Action action : kOrder) {
        // The enumerator's value is the index, so the array must follow Action's order: PowerOff
        // reads entries[2].
        if (isDue(entries[static_cast<std::size_t>(action)], clock))
            actions.append(action);
    }
    return actions;
}
