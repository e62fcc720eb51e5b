/*
 * Holds what came of a command for one set and sums up several of them. setOutcome() turns a
 * frame's outcome into the answered flag, the error text and the exit status, which worstStatus()
 * then reduces to one status for the process. toJson() and heading() write a report out, showing
 * what is not known as null or "?".
 */
#include "cli/setreport.h"

#include "tvlink/tvinputs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace CommandLine {

namespace {

// Higher is worse.
int rank(int status)
{
    // Severity does not follow the numbers: 3 outranks 4. A status without a case here counts as
    // 0, no worse than an answer.
    switch (status) {
    case 3:
        return 4;
    case 4:
        return 3;
    case 2:
        return 2;
    case 1:
        return 1;
    default:
        return 0;
    }
}

// The value is worked out before `known` is looked at, so callers pass a stand-by through
// value_or() and never read an empty optional.
QJsonValue orNull(bool known, const QJsonValue &value)
{
    return known ? value : QJsonValue(QJsonValue::Null);
}

} // namespace

void SetReport::setOutcome(const FrameOutcome &outcome)
{
    using Kind = FrameOutcome::Kind;
    answered = outcome.kind == Kind::Answered;
    switch (outcome.kind) {
    case Kind::Answered:
        // Clears what an earlier outcome may have left in the same report.
        error.reset();
        exitStatus = 0;
        break;
    case Kind::Refused:
        error = QStringLiteral("refused NG") + QString::fromLatin1(outcome.data);
        exitStatus = 1;
        break;
    case Kind::NoAnswer:
        error = QStringLiteral("no answer");
        exitStatus = 2;
        break;
    case Kind::NotSent:
        error = QStringLiteral("not sent");
        exitStatus = 3;
        break;
    }
}

// Gives an array whatever the number of reports, "[]" for none.
QByteArray toJson(const std::vector<SetReport> &reports)
{
    QJsonArray array;
    for (const SetReport &r : reports) {
        QJsonObject o;
        o.insert(QLatin1String("id"), r.id ? QJsonValue(*r.id) : QJsonValue(QJsonValue::Null));
        o.insert(QLatin1String("name"), orNull(!r.name.isEmpty(), r.name));
        const TvState &s = r.state;
        o.insert(QLatin1String("power"),
            orNull(s.powerOn.has_value(), QLatin1String(s.powerOn.value_or(false) ? "on" : "off")));
        o.insert(QLatin1String("volume"), orNull(s.volume.has_value(), s.volume.value_or(0)));
        o.insert(QLatin1String("mute"), orNull(s.muted.has_value(), s.muted.value_or(false)));
        o.insert(QLatin1String("input"), orNull(s.input.has_value(), TvInputs::nameFor(s.input.value_or(0))));
        o.insert(QLatin1String("answered"), r.answered);
        o.insert(QLatin1String("error"), r.error ? QJsonValue(*r.error) : QJsonValue(QJsonValue::Null));
        array.append(o);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

int worseOf(int a, int b)
{
    // On equal rank `a` stays. worseOf(4, 3) is 3.
    return rank(b) > rank(a) ? b : a;
}

int worstStatus(const std::vector<SetReport> &reports)
{
    // Statuses 1, 4, 2 go from 0 to 1 to 4 and stay there; no reports at all give 0.
    int worst = 0;
    for (const SetReport &r : reports)
        worst = worseOf(worst, r.exitStatus);
    return worst;
}

QByteArray heading(const SetReport &report)
{
    QByteArray out = "set " + (report.id ? QByteArray::number(*report.id) : QByteArray("?"));
    if (!report.name.isEmpty())
        out += " (" + report.name.toLatin1() + ')';
    return out;
}

} // namespace CommandLine
