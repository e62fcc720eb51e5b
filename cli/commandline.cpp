#include "cli/commandline.h"

#include "handover/handover.h"
#include "handover/handoverclient.h"
#include "remote/keytable.h"
#include "settings/settings.h"
#include "settings/settingslocation.h"
#include "cli/setreport.h"
#include "tvlink/answermatcher.h"
#include "tvlink/broadcastcheck.h"
#include "tvlink/commands.h"
#include "tvlink/networkaddress.h"
#include "tvlink/serialport.h"
#include "tvlink/setroster.h"
#include "tvlink/statequestions.h"
#include "tvlink/tvinputs.h"

#include "lgversion.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <thread>
#include <utility>

namespace CommandLine {

namespace {

using Outcome = SerialLink::Outcome;
using namespace std::chrono_literals;

// A port that another program holds (another command line, say) is tried again for this long.
constexpr std::chrono::milliseconds kBusyWait{5000};
constexpr std::chrono::milliseconds kBusyRetry{50};

void print(FILE *stream, const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stream);
    std::fputc('\n', stream);
}

void complain(const QString &text)
{
    print(stderr, "lg-remote: " + text.toLocal8Bit());
}

// The command's frame; none for --status, whose questions StateQuestions asks.
QByteArrayList framesFor(const Options &o, const QString &setId)
{
    switch (o.request) {
    case Request::SendText:
        return {o.text};
    case Request::PressKey:
        return {Commands::remoteKey(setId, o.keyCode)};
    case Request::Power:
        return {Commands::power(setId, o.powerOn)};
    case Request::Volume:
        return {Commands::volume(setId, o.volume)};
    case Request::Mute:
        return {Commands::mute(setId, o.muted)};
    case Request::Input:
        return {Commands::input(setId, o.inputCode)};
    case Request::Status:
    case Request::Window:
    case Request::Help:
    case Request::Version:
    case Request::SettingsPath:
    case Request::KeyList:
        break;
    }
    return {};
}

// What became of a request offered to a running window.
struct Handed
{
    enum class Kind {
        Done, // the window took the frames: their `outcomes`
        NoWindow, // no window of this user holds the port: the command opens it itself
        Foreign, // another user's program holds the window's socket: `reason`
        Unreachable, // a window holds the port and cannot be reached: `reason`
    };
    Kind kind = Kind::NoWindow;
    std::vector<Outcome> outcomes;
    QString reason;
};

Handed unreachable(const QString &reason)
{
    return {Handed::Kind::Unreachable, {}, reason};
}

// Whether `port` can be opened now, that is whether no window holds it. A network port is not
// tried: connecting would reach the serial server itself.
bool portIsFree(const QString &port)
{
    if (isNetworkPortName(port))
        return false;
    return createSerialPort()->open(port);
}

// Through a running window of this user. Once the window has taken the request, its outcomes are
// waited for, however slow the window is, and the frames are never written here as well.
Handed throughWindow(const Handover::Request &request)
{
    const QDeadlineTimer ceiling(Handover::kCeiling);
    const QString name = Handover::serverName();
    if (name.isEmpty())
        return {};
    HandoverClient client;
    switch (client.connectTo(name, Handover::kAcceptWait)) {
    case HandoverClient::Reach::Connected:
        break;
    case HandoverClient::Reach::NoWindow:
        // A window of an older version listens where older versions did, and speaks another language.
        for (const QString &older : Handover::olderServerNames()) {
            HandoverClient probe;
            if (probe.connectTo(older, Handover::kAcceptWait) == HandoverClient::Reach::Connected)
                return unreachable(QStringLiteral("a window of an older version of the program runs (its socket is %1); "
                                                  "close it, or use the command line of its own version")
                                       .arg(older));
        }
        return {};
    case HandoverClient::Reach::Foreign:
        return {Handed::Kind::Foreign, {}, client.errorText()};
    case HandoverClient::Reach::Unreachable:
        return unreachable(client.errorText());
    }
    // A window that goes before it has read the request has taken nothing.
    if (!client.send(Handover::encode(request), Handover::kAcceptWait))
        return {};
    std::optional<QByteArray> first = client.readLine(Handover::kAcceptWait);
    // A window that is slow to say anything (stopped for a moment, busy) may still take the request,
    // and is waited for; a program that listens there and does not hold the port is passed by.
    if (!first && !client.isClosed()) {
        if (portIsFree(request.port))
            return {};
        first = client.readLine(std::chrono::milliseconds(ceiling.remainingTime()));
    }
    if (!first) {
        if (client.isClosed())
            return {};
        return unreachable(QStringLiteral("the window that holds the port did not take the request within %1 s")
                               .arg(std::chrono::duration_cast<std::chrono::seconds>(Handover::kCeiling).count()));
    }
    const std::optional<Handover::Reply> reply = Handover::decodeReply(*first);
    if (!reply)
        return unreachable(QStringLiteral("the running window answered \"%1\", which this command line does not understand")
                               .arg(QString::fromLatin1(first->trimmed().left(40))));
    switch (reply->kind) {
    case Handover::Reply::Kind::Declined:
        // Not this window's port, or it is closing: the port is the command's own business.
        return {};
    case Handover::Reply::Kind::OtherVersion:
        return unreachable(QStringLiteral("the running window is of another version (hand-over version %1, this command line's %2); "
                                          "use the command line of its own version")
                               .arg(reply->version)
                               .arg(Handover::kVersion));
    case Handover::Reply::Kind::Accepted:
        break;
    }
    // The window writes the frames behind what its queue holds, then waits for each answer.
    const QDeadlineTimer deadline(std::min<qint64>(ceiling.remainingTime(), Handover::outcomeWait(request, reply->ahead).count()));
    Handed handed{Handed::Kind::Done, {}, {}};
    for (const QByteArray &frame : request.frames) {
        const auto line = client.readLine(std::chrono::milliseconds(deadline.remainingTime()));
        std::optional<Outcome> o = line ? Handover::decodeOutcome(*line) : std::nullopt;
        if (!o) {
            // The window went away meanwhile, or the wait reached its ceiling: what it did not
            // report, nobody can tell.
            o = Outcome{};
            o->kind = Outcome::Kind::NoAnswer;
        }
        o->text = frame;
        handed.outcomes.push_back(*o);
    }
    return handed;
}

// The port opened here. Sets `error` and returns nothing when the port cannot be used.
std::unique_ptr<SerialLink> openPort(const Handover::Request &request, QString &error)
{
    std::unique_ptr<SerialLink> link;
    QElapsedTimer busy;
    busy.start();
    for (;;) {
        link = std::make_unique<SerialLink>(createSerialPort());
        link->setAnswerTimeout(request.timeout);
        link->open(request.port);
        if (link->isOpen())
            break;
        // Another command line has the port: they take turns.
        if (link->openResult().kind != SerialLink::OpenResult::Kind::Busy || busy.elapsed() >= kBusyWait.count()) {
            error = link->openResult().words;
            return nullptr;
        }
        link.reset();
        std::this_thread::sleep_for(kBusyRetry);
    }
    return link;
}

// Through the port opened here.
std::vector<Outcome> throughPort(SerialLink &link, const Handover::Request &request)
{
    std::vector<Outcome> outcomes(size_t(request.frames.size()));
    size_t settled = 0;
    QEventLoop loop;
    for (qsizetype i = 0; i < request.frames.size(); ++i) {
        link.send(request.frames[i], &loop, [&, i](const Outcome &o) {
            outcomes[size_t(i)] = o;
            if (++settled == outcomes.size())
                loop.quit();
        });
    }
    // The link reports every frame; the bound only guards against a line that swallows whole
    // seconds per byte.
    QTimer::singleShot(request.timeout * request.frames.size() + 60s, &loop, &QEventLoop::quit);
    loop.exec();
    return outcomes;
}

// Carries a command's frames to the set: through a running window that holds the port, or else
// through the port, opened here once and kept for the frames that follow.
class Carrier
{
public:
    struct Carried
    {
        enum class Kind { Done, PortUnusable, WindowUnreachable };
        Kind kind = Kind::Done;
        std::vector<Outcome> outcomes;
        QString reason; // why the port or the window cannot be used
    };

    Carried carry(const Handover::Request &request)
    {
        if (!m_link) {
            Handed handed = throughWindow(request);
            if (handed.kind == Handed::Kind::Unreachable)
                return {Carried::Kind::WindowUnreachable, {}, handed.reason};
            if (handed.kind == Handed::Kind::Done)
                return {Carried::Kind::Done, std::move(handed.outcomes), {}};
            QString error;
            m_link = openPort(request, error);
            if (!m_link) {
                // The port held, and the window's socket in another user's hands: the window that
                // holds the port cannot be reached, which is what the user can act on, not "in use".
                if (handed.kind == Handed::Kind::Foreign)
                    return {Carried::Kind::WindowUnreachable, {}, handed.reason};
                return {Carried::Kind::PortUnusable, {}, error};
            }
        }
        return {Carried::Kind::Done, throughPort(*m_link, request), {}};
    }

private:
    std::unique_ptr<SerialLink> m_link;
};

int exitStatusFor(const Outcome &o)
{
    switch (o.kind) {
    case Outcome::Kind::Answered:
        return kAnswered;
    case Outcome::Kind::Refused:
        return kRefused;
    case Outcome::Kind::NoAnswer:
        return kNoAnswer;
    case Outcome::Kind::NotSent:
        return kPortUnusable;
    }
    return kNoAnswer;
}

void reportTrouble(const Outcome &o, const Handover::Request &request)
{
    if (o.kind == Outcome::Kind::NoAnswer)
        complain(QStringLiteral("no answer from the TV within %1 ms").arg(request.timeout.count()));
    else if (o.kind == Outcome::Kind::NotSent)
        complain(QStringLiteral("the frame could not be sent on %1: the line takes nothing").arg(request.port));
}

void printStatus(const TvState &state)
{
    const auto value = [](bool known, const QString &text) { return known ? text : QStringLiteral("unknown"); };
    print(stdout, "power: " + value(state.powerOn.has_value(), state.powerOn.value_or(false) ? "on" : "off").toLatin1());
    print(stdout, "volume: " + value(state.volume.has_value(), QString::number(state.volume.value_or(0))).toLatin1());
    print(stdout, "mute: " + value(state.muted.has_value(), state.muted.value_or(false) ? "on" : "off").toLatin1());
    print(stdout, "input: " + value(state.input.has_value(), TvInputs::nameFor(state.input.value_or(0))).toLatin1());
}

// Carries `next`, and whatever taking each outcome adds to it, until nothing is left; the first
// failure of the port or the window ends it.
Carrier::Carried exchange(Carrier &carrier, Handover::Request request, QByteArrayList &next,
                          const std::function<void(const Outcome &)> &take)
{
    Carrier::Carried all;
    while (!next.isEmpty()) {
        request.frames = std::exchange(next, {});
        Carrier::Carried carried = carrier.carry(request);
        if (carried.kind != Carrier::Carried::Kind::Done) {
            next.clear();
            return carried;
        }
        for (const Outcome &outcome : carried.outcomes) {
            all.outcomes.push_back(outcome);
            take(outcome);
        }
    }
    return all;
}

// The port or the window could not be used: said once, and it stands for every set not yet asked.
void carryFailed(const Carrier::Carried &carried, SetReport &report)
{
    report.answered = false;
    if (carried.kind == Carrier::Carried::Kind::WindowUnreachable) {
        report.error = QStringLiteral("window unreachable");
        report.exitStatus = kWindowUnreachable;
    } else {
        report.error = QStringLiteral("port: ") + carried.reason;
        report.exitStatus = kPortUnusable;
    }
}

void complainOnce(const Carrier::Carried &carried)
{
    if (carried.kind == Carrier::Carried::Kind::WindowUnreachable)
        complain(QStringLiteral("the running window cannot be reached: %1").arg(carried.reason));
    else
        complain(QStringLiteral("the port cannot be opened: %1").arg(carried.reason));
}

// What a set's line says after a command: its answer as received, or what became of the frame.
QByteArray outcomeText(const SetReport &report, const Outcome &outcome)
{
    if (outcome.kind == Outcome::Kind::Answered || outcome.kind == Outcome::Kind::Refused)
        return outcome.answer;
    return report.error.value_or(QString()).toLatin1();
}

void printStatusBlock(const SetReport &report, bool first)
{
    if (!first)
        print(stdout, {});
    print(stdout, heading(report));
    printStatus(report.state);
}

// Waits without blocking the link's reports.
void pause(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// --sets, or --json: the command for each set in turn (one frame, or a round of questions), one set
// after the other through one carrier; for "all", one frame to Set ID 0 and then each roster set
// asked whether it took it.
int runForSets(const Options &o, const Settings &settings, Handover::Request request)
{
    const SetRoster::Parsed parsed = SetRoster::parse(settings.sets.value_or(QString()));
    const SetRoster &roster = parsed.roster;
    if (o.sets) {
        for (const QString &word : parsed.ignored)
            complain(word);
    }

    struct Target
    {
        std::optional<int> id;
        QString setId;
    };
    std::vector<Target> targets;
    bool broadcast = false;
    if (!o.sets) {
        const QString setId = o.setId.value_or(settings.setId);
        targets.push_back({SetRoster::idOfFrameText(setId), setId});
    } else if (o.sets->everyone) {
        // A question to every set at once is answered garbled or not at all: the roster's sets are
        // asked one by one instead.
        if (o.request == Request::Status && !roster.isEmpty()) {
            for (int id : roster.ids())
                targets.push_back({id, SetRoster::frameId(id)});
        } else {
            broadcast = true;
            targets.push_back({0, SetRoster::frameId(0)});
        }
    } else {
        QString error;
        const std::optional<QList<int>> ids = resolveSets(*o.sets, roster, error);
        if (!ids) {
            complain(error);
            return kBadUsage;
        }
        for (int id : *ids)
            targets.push_back({id, SetRoster::frameId(id)});
    }
    for (const Target &t : targets) {
        for (const QByteArray &frame : framesFor(o, t.setId) + QByteArrayList{Commands::powerQuestion(t.setId)}) {
            if (!isFrameText(frame)) {
                complain(QStringLiteral("the Set ID \"%1\" cannot go into a frame").arg(t.setId));
                return kBadUsage;
            }
        }
    }
    if (request.port.isEmpty()) {
        complain(QStringLiteral("no port is named (Tv.ini has none; give --port)"));
        return kPortUnusable;
    }

    Carrier carrier;
    std::vector<SetReport> reports;
    std::optional<Carrier::Carried> failed;
    const bool several = targets.size() > 1 || o.sets.has_value();
    for (const Target &t : targets) {
        SetReport report;
        report.id = t.id;
        if (t.id && roster.find(*t.id))
            report.name = roster.find(*t.id)->name;
        if (failed) {
            carryFailed(*failed, report);
            reports.push_back(report);
            continue;
        }
        QByteArrayList next = framesFor(o, t.setId);
        StateQuestions questions([&next](const QByteArray &question) { next.append(question); });
        if (o.request == Request::Status)
            questions.askRound(t.setId);
        const QByteArray command = next.value(0);
        const Carrier::Carried carried = exchange(carrier, request, next, [&](const Outcome &outcome) { questions.take(outcome); });
        if (carried.kind != Carrier::Carried::Kind::Done) {
            complainOnce(carried);
            failed = carried;
            carryFailed(carried, report);
            reports.push_back(report);
            continue;
        }
        // --status speaks for the set's power, which even a set in standby answers.
        const Outcome &first = carried.outcomes.front();
        report.setOutcome(first);
        report.state = questions.state();
        if (!o.json) {
            if (o.request == Request::Status && several)
                printStatusBlock(report, reports.empty());
            else if (o.request == Request::Status)
                printStatus(report.state);
            else if (several)
                print(stdout, (broadcast ? QByteArray("all") : heading(report)) + ": " + outcomeText(report, first));
            else if (first.kind == Outcome::Kind::Answered || first.kind == Outcome::Kind::Refused)
                print(stdout, first.answer);
        }
        const bool checks = broadcast && !roster.isEmpty() && BroadcastCheck::isChecked(command)
                            && first.kind != Outcome::Kind::NotSent;
        // Silence to a frame for every set is no trouble: the sets are asked next.
        if (several && !checks && first.kind != Outcome::Kind::Answered && first.kind != Outcome::Kind::Refused)
            complain(QString::fromLatin1(broadcast ? QByteArray("all") : heading(report)) + QLatin1String(": ")
                     + *report.error);
        else if (!several)
            reportTrouble(first, request);
        reports.push_back(report);
        if (!checks)
            continue;
        // Until its time has run out (and as long again, for late answers), the line's answers are
        // the frame to every set's: a question now would lose its answer to it.
        pause(request.timeout);
        reports.clear();
        QByteArrayList asked;
        BroadcastCheck check([&asked](const QByteArray &question) { asked.append(question); });
        check.start(command, roster.ids());
        const Carrier::Carried checked = exchange(carrier, request, asked, [&](const Outcome &outcome) { check.take(outcome); });
        for (const BroadcastCheck::Result &result : check.results()) {
            SetReport r;
            r.id = result.id;
            r.name = roster.find(result.id)->name;
            r.state.apply(result.outcome);
            r.setOutcome(result.outcome);
            if (r.answered && !result.took) {
                r.missed = true;
                r.exitStatus = kRefused;
            }
            if (!o.json)
                print(stdout, heading(r) + ": " + (result.took ? QByteArray("took it") : r.missed ? QByteArray("did not take it") : r.error->toLatin1()));
            reports.push_back(r);
        }
        if (checked.kind != Carrier::Carried::Kind::Done) {
            complainOnce(checked);
            for (int id : roster.ids().mid(qsizetype(check.results().size()))) {
                SetReport r;
                r.id = id;
                r.name = roster.find(id)->name;
                carryFailed(checked, r);
                reports.push_back(r);
            }
        }
        const QList<int> missed = check.missed();
        if (!missed.isEmpty()) {
            QStringList labels;
            for (int id : missed)
                labels << roster.label(id);
            complain(QStringLiteral("not taken by %1").arg(labels.join(QLatin1String(", "))));
        }
    }
    if (o.json)
        print(stdout, toJson(reports));
    std::fflush(stdout);
    return worstStatus(reports);
}

// With "All" chosen in the window (its Set ID 00) and a roster, a command that names no set of its
// own reaches every set as "--sets all" would have it: a power, volume, mute or input frame is
// followed by each set's check, and a status is each set's. Without a roster Set ID 00 is one frame.
std::optional<Options> asEveryoneChosen(const Options &o, const Settings &settings)
{
    if (o.setId || SetRoster::idOfFrameText(settings.setId) != 0)
        return std::nullopt;
    switch (o.request) {
    case Request::Power:
    case Request::Volume:
    case Request::Mute:
    case Request::Input:
    case Request::Status:
        break;
    default:
        return std::nullopt;
    }
    if (SetRoster::parse(settings.sets.value_or(QString())).roster.isEmpty())
        return std::nullopt;
    Options everyone = o;
    everyone.sets = SetsChoice{true, {}};
    return everyone;
}

} // namespace

int run(int argc, char **argv, const Program &program, const Options &o)
{
    if (!o.error.isEmpty()) {
        complain(o.error);
        std::fputs(qPrintable(usage(program)), stderr);
        return kBadUsage;
    }
    switch (o.request) {
    case Request::Window:
        // Only the console twin comes here: it opens no window, and says what it takes.
        std::fputs(qPrintable(usage(program)), stderr);
        return kBadUsage;
    case Request::Help:
        std::fputs(qPrintable(usage(program)), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case Request::Version:
        std::puts("lg-remote " LG_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case Request::KeyList:
        for (const KeyTable::Key &key : KeyTable::kKeys)
            print(stdout, QByteArray(key.id.data(), qsizetype(key.id.size())));
        return std::fflush(stdout) == 0 ? 0 : 1;
    default:
        break;
    }

    QCoreApplication app(argc, argv);
    const SettingsLocation where = SettingsLocation::forProgram(QCoreApplication::applicationFilePath());
    if (o.request == Request::SettingsPath) {
        print(stdout, QDir::toNativeSeparators(where.writePath).toLocal8Bit());
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    // The same port and Set ID the window would use, unless the command names its own.
    const Settings settings = Settings::load(where);
    Handover::Request request;
    request.port = o.port.value_or(settings.port);
    request.timeout = o.timeout.value_or(AnswerMatcher::kDefaultAnswerTimeout);
    if (o.sets || o.json)
        return runForSets(o, settings, request);
    if (const std::optional<Options> everyone = asEveryoneChosen(o, settings))
        return runForSets(*everyone, settings, request);
    const QString setId = o.setId.value_or(settings.setId);
    // What goes out next: the command's frame, or a round of questions, of which a refused one may
    // bring another (an older set's own question for its input).
    QByteArrayList next = framesFor(o, setId);
    StateQuestions questions([&next](const QByteArray &question) { next.append(question); });
    if (o.request == Request::Status)
        questions.askRound(setId);
    for (const QByteArray &frame : next) {
        // A Set ID from Tv.ini goes into the frame as it is; one that would break the frame is bad
        // usage as well, found before anything is written.
        if (!isFrameText(frame)) {
            complain(QStringLiteral("the Set ID \"%1\" cannot go into a frame").arg(o.setId.value_or(settings.setId)));
            return kBadUsage;
        }
    }
    if (request.port.isEmpty()) {
        complain(QStringLiteral("no port is named (Tv.ini has none; give --port)"));
        return kPortUnusable;
    }

    Carrier carrier;
    std::vector<Outcome> outcomes;
    while (!next.isEmpty()) {
        request.frames = std::exchange(next, {});
        Carrier::Carried carried = carrier.carry(request);
        if (carried.kind == Carrier::Carried::Kind::WindowUnreachable) {
            complain(QStringLiteral("the running window cannot be reached: %1").arg(carried.reason));
            return kWindowUnreachable;
        }
        if (carried.kind == Carrier::Carried::Kind::PortUnusable) {
            complain(QStringLiteral("the port cannot be opened: %1").arg(carried.reason));
            return kPortUnusable;
        }
        for (const Outcome &outcome : carried.outcomes) {
            outcomes.push_back(outcome);
            questions.take(outcome);
        }
    }

    // --status speaks for the set's power, which even a set in standby answers; the rest is told as
    // far as the set told it.
    const Outcome &first = outcomes.front();
    if (o.request == Request::Status)
        printStatus(questions.state());
    else if (first.kind == Outcome::Kind::Answered || first.kind == Outcome::Kind::Refused)
        print(stdout, first.answer);
    reportTrouble(first, request);
    std::fflush(stdout);
    return exitStatusFor(first);
}

} // namespace CommandLine
