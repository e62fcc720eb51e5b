#include "cli/options.h"

#include "remote/keytable.h"
#include "tvlink/tvinputs.h"

#include <algorithm>

namespace CommandLine {

namespace {

// Qt's own options that a window may be started with (by a user, or by the session manager that
// restores a session), and whether each takes a value.
struct QtOption
{
    const char *name;
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"-platform", true}, {"-platformpluginpath", true}, {"-platformtheme", true}, {"-plugin", true},
    {"-qwindowgeometry", true}, {"-qwindowtitle", true}, {"-qwindowicon", true}, {"-style", true},
    {"-stylesheet", true}, {"-session", true}, {"-display", true}, {"-name", true}, {"-geometry", true},
    {"-reverse", false}, {"-widgetcount", false},
};

std::optional<bool> onOff(const QString &value)
{
    if (value == QLatin1String("on"))
        return true;
    if (value == QLatin1String("off"))
        return false;
    return std::nullopt;
}

std::optional<int> decimal(const QString &value, int low, int high)
{
    if (value.isEmpty() || !std::all_of(value.begin(), value.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })
        || value.size() > 9)
        return std::nullopt;
    const int v = value.toInt();
    if (v < low || v > high)
        return std::nullopt;
    return v;
}

} // namespace

bool isFrameText(const QByteArray &text)
{
    return !text.isEmpty() && text.size() <= kMaxText
           && std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

Options parse(const QStringList &arguments)
{
    Options o;
    const auto fail = [&o](const QString &error) {
        if (o.error.isEmpty())
            o.error = error;
    };
    const auto setCommand = [&](Options::Command command, Action action) {
        if (o.command != Options::Command::None || (o.action != Action::Window && o.action != action))
            fail(QStringLiteral("one command at a time"));
        o.command = command;
        o.action = action;
    };

    for (qsizetype i = 0; i < arguments.size() && o.error.isEmpty(); ++i) {
        const QString arg = arguments[i];
        // "--name=value" is "--name value".
        QString name = arg;
        std::optional<QString> inlineValue;
        if (arg.startsWith(QLatin1String("--")) && arg.contains(u'=')) {
            name = arg.section(u'=', 0, 0);
            inlineValue = arg.section(u'=', 1);
        }
        const auto value = [&]() -> std::optional<QString> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < arguments.size())
                return arguments[++i];
            fail(QStringLiteral("%1 needs a value").arg(name));
            return std::nullopt;
        };

        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            o.action = Action::Help;
        } else if (name == QLatin1String("--version")) {
            o.action = Action::Version;
        } else if (name == QLatin1String("--settings-path")) {
            o.action = Action::SettingsPath;
        } else if (name == QLatin1String("--send")) {
            const auto v = value();
            if (!v)
                break;
            o.text = v->toLocal8Bit();
            if (!isFrameText(o.text))
                fail(QStringLiteral("--send takes 1 to %1 printable ASCII characters, without line ends").arg(kMaxText));
            setCommand(Options::Command::Text, Action::Send);
        } else if (name == QLatin1String("--key")) {
            const auto v = value();
            if (!v)
                break;
            if (*v == QLatin1String("list")) {
                setCommand(Options::Command::None, Action::KeyList);
                continue;
            }
            const KeyTable::Key *key = KeyTable::findById(v->toStdString());
            if (!key)
                fail(QStringLiteral("no key is called \"%1\" (--key list names them)").arg(*v));
            else
                o.keyCode = QByteArray(key->code.data(), qsizetype(key->code.size()));
            setCommand(Options::Command::Key, Action::Send);
        } else if (name == QLatin1String("--power") || name == QLatin1String("--mute")) {
            const auto v = value();
            if (!v)
                break;
            const auto state = onOff(*v);
            if (!state)
                fail(QStringLiteral("%1 takes on or off").arg(name));
            o.on = state.value_or(false);
            setCommand(name == QLatin1String("--power") ? Options::Command::Power : Options::Command::Mute, Action::Send);
        } else if (name == QLatin1String("--volume")) {
            const auto v = value();
            if (!v)
                break;
            const auto level = decimal(*v, 0, 100);
            if (!level)
                fail(QStringLiteral("--volume takes 0 to 100"));
            o.value = level.value_or(0);
            setCommand(Options::Command::Volume, Action::Send);
        } else if (name == QLatin1String("--input")) {
            const auto v = value();
            if (!v)
                break;
            const auto code = TvInputs::codeFor(*v);
            if (!code)
                fail(QStringLiteral("--input takes a name (hdmi1, av1, ...) or a two-digit hexadecimal code"));
            o.value = code.value_or(0);
            setCommand(Options::Command::Input, Action::Send);
        } else if (name == QLatin1String("--status")) {
            setCommand(Options::Command::Status, Action::Status);
        } else if (name == QLatin1String("--port")) {
            const auto v = value();
            if (!v)
                break;
            if (v->isEmpty())
                fail(QStringLiteral("--port needs a port name"));
            o.port = *v;
        } else if (name == QLatin1String("--set-id")) {
            const auto v = value();
            if (!v)
                break;
            // It goes into every frame as it is: printable, without line ends, short.
            const QByteArray bytes = v->toLocal8Bit();
            if (bytes.size() > 16 || !std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
                fail(QStringLiteral("--set-id takes up to 16 printable ASCII characters"));
            o.setId = *v;
        } else if (name == QLatin1String("--timeout")) {
            const auto v = value();
            if (!v)
                break;
            const auto ms = decimal(*v, 1, 600000);
            if (!ms)
                fail(QStringLiteral("--timeout takes 1 to 600000 milliseconds"));
            o.timeout = std::chrono::milliseconds(ms.value_or(1));
        } else if (name == QLatin1String("--log")) {
            const auto v = value();
            if (!v)
                break;
            if (v->isEmpty())
                fail(QStringLiteral("--log needs a file name"));
            o.logFile = *v;
        } else if (!arg.startsWith(QLatin1String("--")) && arg.startsWith(u'-')) {
            const auto qt = std::find_if(std::begin(kQtOptions), std::end(kQtOptions),
                                         [&](const QtOption &q) { return arg == QLatin1String(q.name); });
            if (qt == std::end(kQtOptions)) {
                fail(QStringLiteral("unknown option %1").arg(arg));
                break;
            }
            o.windowArguments << arg;
            if (qt->takesValue) {
                if (i + 1 >= arguments.size()) {
                    fail(QStringLiteral("%1 needs a value").arg(arg));
                    break;
                }
                o.windowArguments << arguments[++i];
            }
        } else if (arg.startsWith(QLatin1String("--"))) {
            fail(QStringLiteral("unknown option %1").arg(name));
        } else {
            fail(QStringLiteral("unexpected argument \"%1\"").arg(arg));
        }
    }
    if (!o.error.isEmpty())
        return o;
    // Help, version and the settings' place win over everything else, as they only print.
    if (o.action == Action::Help || o.action == Action::Version || o.action == Action::SettingsPath)
        return o;
    const bool command = o.action == Action::Send || o.action == Action::Status;
    if (!command && (o.port || o.setId || o.timeout))
        fail(QStringLiteral("--port, --set-id and --timeout go with a command (--send, --key, --power, ...)"));
    else if (command && !o.windowArguments.isEmpty())
        fail(QStringLiteral("%1 is for the window, not for a command").arg(o.windowArguments.first()));
    else if (command && !o.logFile.isEmpty())
        fail(QStringLiteral("--log is for the window, not for a command"));
    return o;
}

QString usage()
{
    return QStringLiteral(
        "Usage: lg-remote [--log FILE]\n"
        "       lg-remote COMMAND [--port TEXT] [--set-id ID] [--timeout MS]\n"
        "\n"
        "Without a command, opens the remote-control window.\n"
        "\n"
        "Commands (one at a time; each prints the television's answer):\n"
        "  --send TEXT          send TEXT and a carriage return as one frame (e.g. \"ka 1 ff\")\n"
        "  --key NAME           press a key of the remote (--key list names them)\n"
        "  --power on|off       switch the television on or off\n"
        "  --volume 0..100      set the volume\n"
        "  --mute on|off        mute the sound, or sound again\n"
        "  --input NAME|HEX     choose an input (dtv, analogue, av1, av2, component1, component2,\n"
        "                       pc, hdmi1..hdmi4) or give its two-digit code\n"
        "  --status             ask power, volume, mute and input, and print them\n"
        "\n"
        "Options:\n"
        "  --port TEXT          the serial port (Com1, /dev/ttyUSB0, tcp://host:port) instead of Tv.ini's\n"
        "  --set-id ID          the television's Set ID instead of Tv.ini's\n"
        "  --timeout MS         how long to wait for the answer (default 1000)\n"
        "  --log FILE           the window logs every frame and every byte received to FILE\n"
        "  --settings-path      print where the settings (Tv.ini) are kept\n"
        "  --help               print this help\n"
        "  --version            print the version\n"
        "\n"
        "Exit status: 0 answered, 1 refused, 2 no answer, 3 the port cannot be used, 64 bad usage.\n"
        "When a window of this program runs and holds the port, the command goes through it.\n");
}

} // namespace CommandLine
