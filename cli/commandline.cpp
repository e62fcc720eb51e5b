#include "cli/commandline.h"

#include "cli/handover.h"
#include "cli/handoverclient.h"
#include "remote/keytable.h"
#include "settings/settings.h"
#include "settings/settingslocation.h"
#include "tvlink/answermatcher.h"
#include "tvlink/commands.h"
#include "tvlink/serialport.h"
#include "tvlink/statequestions.h"
#include "tvlink/tvinputs.h"

#include "lgversion.h"

#include <QCoreApplication>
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
    // Sets `error` and returns nothing when the port cannot be used.
    std::optional<std::vector<Outcome>> carry(const Handover::Request &request, QString &error)
    {
        if (!m_link) {
            if (auto outcomes = throughWindow(request))
                return outcomes;
            m_link = openPort(request, error);
            if (!m_link)
                return std::nullopt;
        }
        return throughPort(*m_link, request);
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
        QString error;
        const std::optional<std::vector<Outcome>> carried = carrier.carry(request, error);
        if (!carried) {
            complain(QStringLiteral("the port cannot be opened: %1").arg(error));
            return kPortUnusable;
        }
        for (const Outcome &outcome : *carried) {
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
