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

void ScheduleRule::tick(const QString &clock, const Read &read, const Act &perform, const Act &disarm)
{
    for (const Action action : kOrder) {
        if (!isDue(read(action), clock))
            continue;
        perform(action);
        disarm(action);
    }
}

QList<ScheduleRule::Action> ScheduleRule::due(const QString &clock, const std::array<Entry, 3> &entries)
{
    std::array<Entry, 3> state = entries;
    const auto index = [](Action action) { return static_cast<std::size_t>(action); };
    QList<Action> actions;
    tick(
        clock, [&](Action a) { return state[index(a)]; }, [&](Action a) { actions.append(a); },
        [&](Action a) { state[index(a)].armed = false; });
    return actions;
}
