#include "cli/commandline.h"

#include "handover/handover.h"
#include "handover/handoverclient.h"
#include "remote/keytable.h"
#include "settings/settings.h"
#include "settings/settingslocation.h"
#include "tvlink/answermatcher.h"
#include "tvlink/commands.h"
#include "tvlink/serialport.h"
#include "tvlink/tvstate.h"

#include "lgversion.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <thread>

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

QByteArrayList framesFor(const Options &o, const QString &setId)
{
    switch (o.command) {
    case Options::Command::Text:
        return {o.text};
    case Options::Command::Key:
        return {Commands::remoteKey(setId, QString::fromLatin1(o.keyCode)).toLocal8Bit()};
    case Options::Command::Power:
        return {TvCommands::power(setId, o.on)};
    case Options::Command::Volume:
        return {TvCommands::volume(setId, o.value)};
    case Options::Command::Mute:
        return {TvCommands::mute(setId, o.on)};
    case Options::Command::Input:
        return {TvCommands::input(setId, o.value)};
    case Options::Command::Status:
        return {TvCommands::powerQuestion(setId), TvCommands::volumeQuestion(setId), TvCommands::muteQuestion(setId),
                TvCommands::inputQuestion(setId)};
    case Options::Command::None:
        break;
    }
    return {};
}

// Through a running window: its outcomes, or none when no window took the frames.
std::optional<std::vector<Outcome>> throughWindow(const Handover::Request &request)
{
    const QString name = Handover::serverName(false);
    if (name.isEmpty())
        return std::nullopt;
    HandoverClient client;
    if (!client.connectTo(name, Handover::kAcceptWait) || !client.send(Handover::encode(request), Handover::kAcceptWait))
        return std::nullopt;
    const auto first = client.readLine(Handover::kAcceptWait);
    if (!first || *first != Handover::accepted())
        return std::nullopt;
    std::vector<Outcome> outcomes;
    // The window writes the frames behind whatever its queue holds (at most about a second of line
    // time), then waits for each answer.
    const auto wait = request.timeout + 5s;
    for (const QByteArray &frame : request.frames) {
        const auto line = client.readLine(wait);
        std::optional<Outcome> o = line ? Handover::decodeOutcome(*line) : std::nullopt;
        if (!o) {
            // The window went away meanwhile: what it did not report, nobody can tell.
            o = Outcome{};
            o->kind = Outcome::Kind::NoAnswer;
        }
        o->text = frame;
        outcomes.push_back(*o);
    }
    return outcomes;
}

// Through the port opened here. Sets `error` and returns nothing when the port cannot be used.
std::optional<std::vector<Outcome>> throughPort(const Handover::Request &request, QString &error)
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
        if (!link->openFoundBusy() || busy.elapsed() >= kBusyWait.count()) {
            error = link->openError();
            return std::nullopt;
        }
        link.reset();
        std::this_thread::sleep_for(kBusyRetry);
    }
    std::vector<Outcome> outcomes(size_t(request.frames.size()));
    std::map<quint64, size_t> index;
    size_t settled = 0;
    QEventLoop loop;
    QObject::connect(link.get(), &SerialLink::outcome, &loop, [&](const Outcome &o) {
        const auto it = index.find(o.id);
        if (it == index.end())
            return;
        outcomes[it->second] = o;
        if (++settled == outcomes.size())
            loop.quit();
    });
    for (qsizetype i = 0; i < request.frames.size(); ++i)
        index[link->send(request.frames[i])] = size_t(i);
    // The link reports every frame; the bound only guards against a line that swallows whole
    // seconds per byte.
    QTimer::singleShot(request.timeout * request.frames.size() + 60s, &loop, &QEventLoop::quit);
    loop.exec();
    return outcomes;
}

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

void printStatus(const std::vector<Outcome> &outcomes)
{
    TvState state;
    for (const Outcome &o : outcomes)
        state.apply(o);
    const auto value = [](bool known, const QString &text) { return known ? text : QStringLiteral("unknown"); };
    print(stdout, "power: " + value(state.powerOn.has_value(), state.powerOn.value_or(false) ? "on" : "off").toLatin1());
    print(stdout, "volume: " + value(state.volume.has_value(), QString::number(state.volume.value_or(0))).toLatin1());
    print(stdout, "mute: " + value(state.muted.has_value(), state.muted.value_or(false) ? "on" : "off").toLatin1());
    print(stdout, "input: " + value(state.input.has_value(), TvInputs::nameFor(state.input.value_or(0))).toLatin1());
}

} // namespace

int run(int argc, char **argv, const Options &o)
{
    if (!o.error.isEmpty()) {
        complain(o.error);
        std::fputs(qPrintable(usage()), stderr);
        return kBadUsage;
    }
    switch (o.action) {
    case Action::Help:
        std::fputs(qPrintable(usage()), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case Action::Version:
        std::puts("lg-remote " LG_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case Action::KeyList:
        for (const KeyTable::Key &key : KeyTable::kKeys)
            print(stdout, QByteArray(key.id.data(), qsizetype(key.id.size())));
        return std::fflush(stdout) == 0 ? 0 : 1;
    default:
        break;
    }

    QCoreApplication app(argc, argv);
    const SettingsLocation where = SettingsLocation::forProgram(QCoreApplication::applicationFilePath());
    if (o.action == Action::SettingsPath) {
        print(stdout, QDir::toNativeSeparators(where.writePath).toLocal8Bit());
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    // The same port and Set ID the window would use, unless the command names its own.
    const Settings settings = Settings::load(where);
    Handover::Request request;
    request.port = o.port.value_or(settings.port);
    request.timeout = o.timeout.value_or(AnswerMatcher::kDefaultAnswerTimeout);
    request.frames = framesFor(o, o.setId.value_or(settings.setId));
    for (const QByteArray &frame : request.frames) {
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

    std::optional<std::vector<Outcome>> outcomes = throughWindow(request);
    if (!outcomes) {
        QString error;
        outcomes = throughPort(request, error);
        if (!outcomes) {
            complain(QStringLiteral("the port cannot be opened: %1").arg(error));
            return kPortUnusable;
        }
    }

    // --status speaks for the set's power, which even a set in standby answers; the rest is told as
    // far as the set told it.
    const Outcome &first = outcomes->front();
    if (o.action == Action::Status)
        printStatus(*outcomes);
    else if (first.kind == Outcome::Kind::Answered || first.kind == Outcome::Kind::Refused)
        print(stdout, first.answer);
    reportTrouble(first, request);
    std::fflush(stdout);
    return exitStatusFor(first);
}

} // namespace CommandLine
