/*
 * Turns the argument list into an Options value and writes the usage from the same table. parse()
 * looks a name up in kOptions and hands the value to that row's reader, which checks it, stores it
 * and, for a command, sets the request through ask(). A reader returns an error text, empty when
 * all went well, and the first error ends the walk. Checks that need the whole command line, such
 * as options that exclude one another, come after the walk. resolveSets() is a separate, later
 * step, because it needs the roster, which parse() does not have.
 */
#include "cli/options.h"

#include "remote/keytable.h"
#include "tvlink/setroster.h"
#include "tvlink/tvinputs.h"

#include <algorithm>
#include <iterator>

namespace CommandLine {

namespace {

// Takes an option's value (empty for an option without one) into the options, and what the
// option asks for; returns what was wrong, or an empty text.
using Reader = QString (*)(Options &options, const QString &name, const QString &value);

// Where the usage lists an option.
enum class Listed {
    // Accepted by parse() but left out of the usage, so the help of such a row may be nullptr.
    No,
    Command,
    Option,
    WindowOption, // among the options, where the program opens a window
};

// One row of kOptions. Parsing and the usage both read it, so an option is accepted and listed
// from the same entry and the two cannot drift apart.
struct Option
{
    // Compared as a whole by find(), dashes included.
    const char *name;
    // The value's name in the usage ("TEXT"); nullptr when the option takes none.
    const char *value;
    Listed listed;
    // Lines after the first are set under the first; "{ports}" is the platform's port names.
    const char *help;
    // Gets the option's name too, so that one reader can serve several rows, as qtSetting does.
    Reader read;
};

bool isPrinting(Request request)
{
    return request == Request::Help || request == Request::Version || request == Request::SettingsPath;
}

// What prints wins over everything else, as it only prints; anything else comes one at a time.
QString ask(Options &o, Request request)
{
    // Window is the default request, so it doubles as the mark that no command has been taken yet:
    // in "--power on --mute on" the second command finds Power here and is turned down.
    if (!isPrinting(request) && o.request != Request::Window)
        return QStringLiteral("one command at a time");
    o.request = request;
    return {};
}

// An option that asks for `request` and takes no value.
template<Request request>
QString asks(Options &o, const QString &, const QString &)
{
    return ask(o, request);
}

// Only the exact lower-case words count; "ON" or "1" gives nullopt, which the readers turn into
// their own message.
std::optional<bool> onOff(const QString &value)
{
    if (value == QLatin1String("on"))
        return true;
    if (value == QLatin1String("off"))
        return false;
    return std::nullopt;
}

// Reads plain digits only, so a sign, a space or an empty text gives nullopt. Both bounds are
// included, and leading zeros are accepted: "007" is 7.
std::optional<int> decimal(const QString &value, int low, int high)
{
    // At most nine digits get through, and 999999999 still fits an int, so toInt() below cannot
    // overflow and needs no check of its own.
    if (value.isEmpty() || !std::all_of(value.begin(), value.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })
        || value.size() > 9)
        return std::nullopt;
    const int v = value.toInt();
    if (v < low || v > high)
        return std::nullopt;
    return v;
}

// True for an empty array as well, so a caller that needs some text must test for that itself, as
// isFrameText() does.
bool isPrintableAscii(const QByteArray &bytes)
{
    // Bytes from 0x80 up fail whichever way the platform treats char: as negative numbers they are
    // below 0x20, as positive ones they are above 0x7E.
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// "1,2,10", "1-4", "Left screen", "all": checked here as far as it can be without the roster.
QString readSets(Options &o, const QString &, const QString &value)
{
    const QString hint = QStringLiteral("--sets takes Set IDs from %1 to %2 as a list (1,2,10) or a range (1-4), "
                                        "names from the roster, or all")
                             .arg(SetRoster::kLowestId)
                             .arg(SetRoster::kHighestId);
    // Filled apart from the options and stored only at the end, so a list with a bad item leaves
    // o.sets as it was.
    SetsChoice choice;
    // An empty value splits into one empty item and "1,,2" has one in the middle; both are turned
    // down with the hint below.
    const QStringList items = value.split(u',');
    for (const QString &raw : items) {
        const QString item = raw.trimmed();
        if (item.isEmpty())
            return hint;
        if (item.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
            // Counts the items as written, so "all,3" and even "all,all" are refused.
            if (items.size() != 1)
                return QStringLiteral("--sets all stands alone");
            choice.everyone = true;
            continue;
        }
        // A dash makes the item a range, whatever stands around it: "1-4" gives first 1 and last
        // 4, while "1-" or "1-2-3" leaves a side that decimal() rejects.
        const qsizetype dash = item.indexOf(u'-');
        const std::optional<int> first = decimal((dash < 0 ? item : item.left(dash)).trimmed(), SetRoster::kLowestId,
                                                 SetRoster::kHighestId);
        if (dash >= 0) {
            const std::optional<int> last = decimal(item.mid(dash + 1).trimmed(), SetRoster::kLowestId, SetRoster::kHighestId);
            // A range must run upwards: "4-1" is refused, "3-3" is the single set 3.
            if (!first || !last || *last < *first)
                return hint;
            // Spelt out one by one, so "1-4" becomes "1", "2", "3", "4". Sets named twice stay in
            // the list here; resolveSets() drops the repeats.
            for (int id = *first; id <= *last; ++id)
                choice.items << QString::number(id);
        } else if (first) {
            // Written back from the number, so "07" is stored as "7".
            choice.items << QString::number(*first);
        } else if (item.front().isDigit() || SetRoster::nameProblem(item)) {
            // "0", "100" or "7x" is a mistyped number, never a name.
            return hint;
        } else {
            choice.items << item;
        }
    }
    o.sets = choice;
    return {};
}

// Qt's own options, which a window may be started with (by a user, or by the session manager that
// restores a session): passed on to the window as they came.
QString qtSwitch(Options &o, const QString &name, const QString &)
{
    o.windowArguments << name;
    return {};
}

QString qtSetting(Options &o, const QString &name, const QString &value)
{
    // Name and value stay two separate arguments, so a value with spaces in it needs no quoting.
    o.windowArguments << name << value;
    return {};
}

// Every option the program takes, in the order the usage lists them.
constexpr Option kOptions[] = {
    {"--send", "TEXT", Listed::Command, "send TEXT and a carriage return as one frame (e.g. \"ka 1 ff\")",
     [](Options &o, const QString &, const QString &value) {
         // Converted before the check, so that the length limit counts the bytes of the frame and
         // not the characters typed.
         o.text = value.toLocal8Bit();
         if (!isFrameText(o.text))
             return QStringLiteral("--send takes 1 to %1 printable ASCII characters, without line ends").arg(kMaxText);
         return ask(o, Request::SendText);
     }},
    {"--key", "NAME", Listed::Command, "press a key of the remote (--key list names them)",
     [](Options &o, const QString &, const QString &value) {
         if (value == QLatin1String("list"))
             return ask(o, Request::KeyList);
         const KeyTable::Key *key = KeyTable::findById(value.toStdString());
         if (!key)
             return QStringLiteral("no key is called \"%1\" (--key list names them)").arg(value);
         // The length is passed along, so the copy does not depend on a zero byte after the code.
         o.keyCode = QByteArray(key->code.data(), qsizetype(key->code.size()));
         return ask(o, Request::PressKey);
     }},
    {"--power", "on|off", Listed::Command, "switch the television on or off",
     [](Options &o, const QString &name, const QString &value) {
         const auto on = onOff(value);
         if (!on)
             return QStringLiteral("%1 takes on or off").arg(name);
         o.powerOn = *on;
         return ask(o, Request::Power);
     }},
    {"--volume", "0..100", Listed::Command, "set the volume",
     [](Options &o, const QString &, const QString &value) {
         const auto level = decimal(value, 0, 100);
         if (!level)
             return QStringLiteral("--volume takes 0 to 100");
         o.volume = *level;
         return ask(o, Request::Volume);
     }},
    {"--mute", "on|off", Listed::Command, "mute the sound, or sound again",
     [](Options &o, const QString &name, const QString &value) {
         const auto on = onOff(value);
         if (!on)
             return QStringLiteral("%1 takes on or off").arg(name);
         o.muted = *on;
         return ask(o, Request::Mute);
     }},
    {"--input", "NAME|HEX", Listed::Command,
     "choose an input (dtv, analogue, av1, av2, component1, component2,\n"
     "pc, hdmi1..hdmi4) or give its two-digit code",
     [](Options &o, const QString &, const QString &value) {
         const auto code = TvInputs::codeFor(value);
         if (!code)
             return QStringLiteral("--input takes a name (hdmi1, av1, ...) or a two-digit hexadecimal code");
         o.inputCode = *code;
         return ask(o, Request::Input);
     }},
    {"--status", nullptr, Listed::Command, "ask power, volume, mute and input, and print them", asks<Request::Status>},

    {"--port", "TEXT", Listed::Option, "the serial port ({ports}) instead of Tv.ini's",
     [](Options &o, const QString &, const QString &value) {
         // "--port=" gets this far with an empty value, as parse() only makes sure that a value
         // was given.
         if (value.isEmpty())
             return QStringLiteral("--port needs a port name");
         o.port = value;
         return QString();
     }},
    {"--set-id", "ID", Listed::Option, "the television's Set ID instead of Tv.ini's",
     [](Options &o, const QString &, const QString &value) {
         // It goes into every frame as it is: printable, without line ends, short.
         const QByteArray bytes = value.toLocal8Bit();
         // The limit of 16 counts encoded bytes, not characters.
         if (bytes.size() > 16 || !isPrintableAscii(bytes))
             return QStringLiteral("--set-id takes up to 16 printable ASCII characters");
         o.setId = value;
         return QString();
     }},
    {"--sets", "LIST", Listed::Option, "the sets of Tv.ini's roster: 1,2,10 or 1-4 (menu numbers),\n"
     "names, or all (one frame to every set, then each asked)", readSets},
    {"--json", nullptr, Listed::Option, "print the outcome or the status as JSON, one object per set",
     [](Options &o, const QString &, const QString &) {
         o.json = true;
         return QString();
     }},
    {"--timeout", "MS", Listed::Option, "how long to wait for the answer (default 1000)",
     [](Options &o, const QString &, const QString &value) {
         // The upper bound is ten minutes; 0 is refused, so a timeout that is set is at least one
         // millisecond.
         const auto ms = decimal(value, 1, 600000);
         if (!ms)
             return QStringLiteral("--timeout takes 1 to 600000 milliseconds");
         o.timeout = std::chrono::milliseconds(*ms);
         return QString();
     }},
    {"--log", "FILE", Listed::WindowOption, "the window logs every frame and every byte received to FILE",
     [](Options &o, const QString &, const QString &value) {
         if (value.isEmpty())
             return QStringLiteral("--log needs a file name");
         o.logFile = value;
         return QString();
     }},
    {"--settings-path", nullptr, Listed::Option, "print where the settings (Tv.ini) are kept",
     asks<Request::SettingsPath>},
    {"--help", nullptr, Listed::Option, "print this help", asks<Request::Help>},
    {"-h", nullptr, Listed::No, nullptr, asks<Request::Help>},
    {"--version", nullptr, Listed::Option, "print the version", asks<Request::Version>},

    // Qt's own, for the window alone.
    {"-platform", "VALUE", Listed::No, nullptr, qtSetting},
    {"-platformpluginpath", "VALUE", Listed::No, nullptr, qtSetting},
    {"-platformtheme", "VALUE", Listed::No, nullptr, qtSetting},
    {"-plugin", "VALUE", Listed::No, nullptr, qtSetting},
    {"-qwindowgeometry", "VALUE", Listed::No, nullptr, qtSetting},
    {"-qwindowtitle", "VALUE", Listed::No, nullptr, qtSetting},
    {"-qwindowicon", "VALUE", Listed::No, nullptr, qtSetting},
    {"-style", "VALUE", Listed::No, nullptr, qtSetting},
    {"-stylesheet", "VALUE", Listed::No, nullptr, qtSetting},
    {"-session", "VALUE", Listed::No, nullptr, qtSetting},
    {"-display", "VALUE", Listed::No, nullptr, qtSetting},
    {"-name", "VALUE", Listed::No, nullptr, qtSetting},
    {"-geometry", "VALUE", Listed::No, nullptr, qtSetting},
    {"-reverse", nullptr, Listed::No, nullptr, qtSwitch},
    {"-widgetcount", nullptr, Listed::No, nullptr, qtSwitch},
};

// Returns a pointer into kOptions, which lives as long as the program, or nullptr for an unknown
// name. The match is exact: neither abbreviations nor other letter cases are found.
const Option *find(const QString &name)
{
    const auto it = std::find_if(std::begin(kOptions), std::end(kOptions),
                                 [&](const Option &option) { return name == QLatin1String(option.name); });
    return it == std::end(kOptions) ? nullptr : it;
}

// The usage's lines for the options listed as one of `listed`: the option and its value, then what
// it does.
QString listing(std::initializer_list<Listed> listed, const QString &ports)
{
    constexpr qsizetype kSyntaxWidth = 20;
    // Two leading spaces, the syntax column and one space make 23, the column where the help text
    // starts, so its further lines line up under the first.
    const QString indent(2 + kSyntaxWidth + 1, u' ');
    QString lines;
    for (const Option &option : kOptions) {
        // This also keeps out the rows with a nullptr help, which are all Listed::No.
        if (std::find(listed.begin(), listed.end(), option.listed) == listed.end())
            continue;
        QString syntax = QLatin1String(option.name);
        if (option.value)
            syntax += u' ' + QLatin1String(option.value);
        QString help = QLatin1String(option.help);
        help.replace(QLatin1String("{ports}"), ports).replace(u'\n', u'\n' + indent);
        // leftJustified() pads but does not cut: "--send TEXT" is filled from 11 to 20 characters,
        // while a syntax longer than 20 would push its help out of line.
        lines += QLatin1String("  ") + syntax.leftJustified(kSyntaxWidth) + u' ' + help + u'\n';
    }
    return lines;
}

} // namespace

bool Options::isCommand() const
{
    // Names every request and has no default, so that a compiler can warn when a new one is added
    // without deciding here whether it goes to the television.
    switch (request) {
    case Request::SendText:
    case Request::PressKey:
    case Request::Power:
    case Request::Volume:
    case Request::Mute:
    case Request::Input:
    case Request::Status:
        return true;
    case Request::Window:
    case Request::Help:
    case Request::Version:
    case Request::SettingsPath:
    case Request::KeyList:
        break;
    }
    return false;
}

// Leaves choice.everyone to the caller: for "all" the items are empty, and so is the list
// returned, which is not a failure. Only nullopt is one, and only then is `error` written.
std::optional<QList<int>> resolveSets(const SetsChoice &choice, const SetRoster &roster, QString &error)
{
    QList<int> ids;
    for (const QString &item : choice.items) {
        bool number = false;
        // A number is taken as it is, without asking whether the roster has such a set; only names
        // are looked up.
        int id = item.toInt(&number);
        if (!number) {
            const SetRoster::Entry *entry = roster.findByName(item);
            if (!entry) {
                error = QStringLiteral("no set is called \"%1\" in the roster (Tv.ini's Sets)").arg(item);
                return std::nullopt;
            }
            id = entry->id;
        }
        // Keeps the first mention, so "3,1-4" gives 3, 1, 2, 4, and a set given by both name and
        // number appears once.
        if (!ids.contains(id))
            ids << id;
    }
    return ids;
}

bool isFrameText(const QByteArray &text)
{
    return !text.isEmpty() && text.size() <= kMaxText && isPrintableAscii(text);
}

Options parse(const QStringList &arguments, Platform platform)
{
    Options o;
    // The readers' error text is what stops the loop, so the message shown is about the first
    // mistake.
    for (qsizetype i = 0; i < arguments.size() && o.error.isEmpty(); ++i) {
        QString arg = arguments[i];
        // Windows programs are asked for their help this way.
        if (platform == Platform::Windows && arg == QLatin1String("/?"))
            arg = QStringLiteral("--help");
        // "--name=value" is "--name value".
        const bool isLong = arg.startsWith(QLatin1String("--"));
        // Only names with two dashes may be joined to their value, so "-style=x" is looked up
        // whole and not found. The first equals sign divides: "--send=a=b" has the value "a=b".
        const qsizetype equals = isLong ? arg.indexOf(u'=') : -1;
        const QString name = equals < 0 ? arg : arg.left(equals);
        const Option *option = find(name);
        if (!option) {
            o.error = arg.startsWith(u'-') ? QStringLiteral("unknown option %1").arg(name)
                                           : QStringLiteral("unexpected argument \"%1\"").arg(arg);
            break;
        }
        QString value;
        if (option->value) {
            if (equals >= 0) {
                value = arg.mid(equals + 1);
            } else if (i + 1 < arguments.size()) {
                // The next argument is the value even when it begins with a dash, and stepping i
                // keeps the loop from reading it again as an option.
                value = arguments[++i];
            } else {
                o.error = QStringLiteral("%1 needs a value").arg(name);
                break;
            }
        }
        o.error = option->read(o, name, value);
    }
    // A request that only prints needs none of the checks below, so "--help --port COM3" is no
    // error.
    if (!o.error.isEmpty() || isPrinting(o.request))
        return o;
    // Tested as a chain, so one message at most comes out. These options are refused when the
    // window would open, instead of being silently ignored.
    if (!o.isCommand() && (o.port || o.setId || o.timeout || o.sets || o.json))
        o.error = QStringLiteral("--port, --set-id, --sets, --json and --timeout go with a command (--send, --key, --power, ...)");
    else if (o.sets && o.setId)
        o.error = QStringLiteral("--sets and --set-id name the sets two ways: give one of them");
    else if (o.sets && o.request == Request::SendText)
        o.error = QStringLiteral("--send's text carries its own Set ID: --sets goes with the other commands");
    else if (o.isCommand() && !o.windowArguments.isEmpty())
        o.error = QStringLiteral("%1 is for the window, not for a command").arg(o.windowArguments.first());
    else if (o.isCommand() && !o.logFile.isEmpty())
        o.error = QStringLiteral("--log is for the window, not for a command");
    return o;
}

// Builds one of two texts: the windowed program shows a second syntax line, set seven spaces in to
// stand under the first, and lists the window's options; the console twin shows neither.
QString usage(const Program &program)
{
    const bool window = !program.consoleTwin;
    const QString ports = program.platform == Platform::Windows ? QStringLiteral("COM3, tcp://host:port")
                                                                : QStringLiteral("Com1, /dev/ttyUSB0, tcp://host:port");
    const QString commandLine = program.name + QLatin1String(" COMMAND [--port TEXT] [--set-id ID] [--timeout MS]\n");
    QString text;
    if (window) {
        text = QLatin1String("Usage: ") + program.name + QLatin1String(" [--log FILE]\n       ") + commandLine
               + QLatin1String("\nWithout a command, opens the remote-control window.\n");
    } else {
        text = QLatin1String("Usage: ") + commandLine
               + QLatin1String("\nWithout a command, prints this help: the remote-control window is lg-remote.exe.\n");
    }
    text += QLatin1String("\nCommands (one at a time; each prints the television's answer):\n")
            + listing({Listed::Command}, ports);
    text += QLatin1String("\nOptions:\n")
            + (window ? listing({Listed::Option, Listed::WindowOption}, ports) : listing({Listed::Option}, ports));
    text += QLatin1String(
        "\nExit status: 0 answered, 1 refused, 2 no answer, 3 the port cannot be used, 4 the window\n"
        "that holds the port cannot be reached, 64 bad usage; for several sets, the worst of them.\n"
        "When a window of this program runs and holds the port, the command goes through it.\n");
    return text;
}

bool opensWindow(const Program &program, const Options &options)
{
    // The error has to be tested as well, because after a mistake such as an unknown option the
    // request can still be Window, its default.
    return options.request == Request::Window && options.error.isEmpty() && !program.consoleTwin;
}

} // namespace CommandLine
