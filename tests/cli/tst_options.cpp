// The command line's options: what each command means, and bad usage found before anything runs.
#include "cli/options.h"
#include "tvlink/setroster.h"

#include <QTest>

using CommandLine::Options;
using CommandLine::Platform;
using CommandLine::Program;
using CommandLine::Request;
// Checks the command-line layer by calling its functions directly and comparing what they return,
// without opening a port or a window. Most tests come in pairs: a function ending in _data fills a
// table, and Qt Test runs its partner once for each row. Argument lists go through parse(), whose
// Options carry either an error or a request with its values; a program path goes through
// Program::fromFile(), and the resulting Program decides whether a window opens and how the usage
// reads. The tests share no state, so they can run alone or in any order. The enums are declared
// as metatypes so that they can be columns of these tables.
Q_DECLARE_METATYPE(Request)
Q_DECLARE_METATYPE(Platform)

namespace {

// The value that belongs to the request alone; none for a request without one.
QVariant valueOf(const Options &o)
{
    // Only the field that belongs to the request is read, so a row says nothing about the others.
    // A request that carries a value needs a case here: left to the default it gives an invalid
    // QVariant, which equals the QVariant() of rows without a value and so hides the field from
    // the test.
    switch (o.request) {
    case Request::SendText:
        return o.text;
    case Request::PressKey:
        return o.keyCode;
    case Request::Power:
        return o.powerOn;
    case Request::Mute:
        return o.muted;
    case Request::Volume:
        return o.volume;
    case Request::Input:
        return o.inputCode;
    default:
        return {};
    }
}

} // namespace

// The private slots are the test functions, found by name through the meta-object. That is why the
// class has Q_OBJECT and why the generated .moc is included at the end: the class is defined in a
// source file, not in a header.
class TestOptions : public QObject
{
    Q_OBJECT

private slots:
    // Command lines that must parse without an error. Several rows sit exactly on a limit whose
    // other side is in badUsage_data(), so a limit that moves has to be changed in both tables.
    void commands_data()
    {
        // The column names and types must match the QFETCH lines of commands(), and each row
        // streams its values in this order; Qt Test checks that only at run time.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<Request>("request");
        QTest::addColumn<QVariant>("value"); // the request's own value, as valueOf() reads it
        QTest::newRow("nothing: the window") << QStringList{} << Request::Window << QVariant();
        // Qt's options take their values along: "offscreen" and "x1" must not count as stray
        // words, although a lone "hello" is bad usage.
        QTest::newRow("window with Qt's options")
            << QStringList{"-platform", "offscreen", "-session", "x1"} << Request::Window << QVariant();
        QTest::newRow("window with a log") << QStringList{"--log", "/tmp/x.log"} << Request::Window << QVariant();
        QTest::newRow("send") << QStringList{"--send", "ka 1 ff"} << Request::SendText
                              << QVariant(QByteArray("ka 1 ff"));
        QTest::newRow("send, equals sign") << QStringList{"--send=ka 1 ff"} << Request::SendText
                                           << QVariant(QByteArray("ka 1 ff"));
        // Only the first equals sign separates the option from its value, so "--send=xx 1=2"
        // yields the text "xx 1=2".
        QTest::newRow("send, equals sign in the text")
            << QStringList{"--send=xx 1=2"} << Request::SendText << QVariant(QByteArray("xx 1=2"));
        // The longest text accepted: 1024 characters pass here, 1025 are refused in
        // badUsage_data().
        QTest::newRow("send, 1 KiB") << QStringList{"--send", QString(1024, u'x')} << Request::SendText
                                     << QVariant(QByteArray(1024, 'x'));
        // The argument after --send is its text whatever it looks like, so this --help is sent and
        // does not ask for help. Compare "help wins", where --send already has its text.
        QTest::newRow("send, text like an option") << QStringList{"--send", "--help"} << Request::SendText
                                                   << QVariant(QByteArray("--help"));
        // The name is turned into a key code during parsing. The code is compared with its leading
        // blank, which is part of the expected bytes.
        QTest::newRow("key") << QStringList{"--key", "volume-up"} << Request::PressKey << QVariant(QByteArray(" 02"));
        // "list" in place of a key name makes a different request, KeyList, which has no value of
        // its own.
        QTest::newRow("key list") << QStringList{"--key", "list"} << Request::KeyList << QVariant();
        QTest::newRow("power on") << QStringList{"--power", "on"} << Request::Power << QVariant(true);
        QTest::newRow("power off") << QStringList{"--power", "off"} << Request::Power << QVariant(false);
        QTest::newRow("mute on") << QStringList{"--mute", "on"} << Request::Mute << QVariant(true);
        QTest::newRow("mute off") << QStringList{"--mute=off"} << Request::Mute << QVariant(false);
        QTest::newRow("volume 100") << QStringList{"--volume", "100"} << Request::Volume << QVariant(100);
        // Both ends of the range are valid. Zero is a real volume and must not be mistaken for a
        // missing value.
        QTest::newRow("volume 0") << QStringList{"--volume", "0"} << Request::Volume << QVariant(0);
        QTest::newRow("input by name") << QStringList{"--input", "hdmi2"} << Request::Input << QVariant(0x91);
        // A code is read as hexadecimal: "a0" gives 0xA0, which is 160. Names and codes end up in
        // the same field.
        QTest::newRow("input by code") << QStringList{"--input", "a0"} << Request::Input << QVariant(0xA0);
        // Options that go with a command leave the request as it is. Their values are checked in
        // settings(), since valueOf() gives nothing for Status.
        QTest::newRow("status with port, id, timeout")
            << QStringList{"--status", "--port", "/dev/ttyUSB0", "--set-id", "01", "--timeout", "2500"}
            << Request::Status << QVariant();
        // Help overrides a command named before it, where two ordinary commands together are bad
        // usage.
        QTest::newRow("help wins") << QStringList{"--send", "x", "--help"} << Request::Help << QVariant();
        QTest::newRow("help, short") << QStringList{"-h"} << Request::Help << QVariant();
        QTest::newRow("version") << QStringList{"--version"} << Request::Version << QVariant();
        QTest::newRow("settings path") << QStringList{"--settings-path"} << Request::SettingsPath << QVariant();
    }
    void commands()
    {
        QFETCH(QStringList, args);
        QFETCH(Request, request);
        QFETCH(QVariant, value);
        const Options o = CommandLine::parse(args, Platform::Posix);
        // Checked first, so that a failing row prints the parser's own message and not just a
        // request that differs.
        QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        QCOMPARE(o.request, request);
        QCOMPARE(valueOf(o), value);
    }

    // Every other option's value, and what goes to the window.
    void settings()
    {
        // The colons and slashes of the port pass through unchanged. The set ID stays text, so
        // "01" keeps its leading zero, while the timeout becomes a duration.
        const Options command = CommandLine::parse(
            {"--status", "--port=tcp://tv:4001", "--set-id", "01", "--timeout", "2500"}, Platform::Posix);
        QVERIFY2(command.error.isEmpty(), qPrintable(command.error));
        QCOMPARE(command.port, QStringLiteral("tcp://tv:4001"));
        QCOMPARE(command.setId, QStringLiteral("01"));
        QCOMPARE(command.timeout, std::chrono::milliseconds(2500));
        // --log and its file sit in the middle on purpose: they must be taken out and the rest
        // handed on in its order, with each value still behind its option. -reverse has no value
        // and must not swallow the -platform that follows.
        const Options window = CommandLine::parse(
            {"-reverse", "-platform", "offscreen", "--log", "/tmp/x.log", "-session", "x1"}, Platform::Posix);
        QVERIFY2(window.error.isEmpty(), qPrintable(window.error));
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        QCOMPARE(window.windowArguments, (QStringList{"-reverse", "-platform", "offscreen", "-session", "x1"}));
        QCOMPARE(window.logFile, QStringLiteral("/tmp/x.log"));
    }

    // --sets as it is read before the roster is known: numbers and ranges spelt out, each once in
    // the order named; names kept to be looked up.
    void sets_data()
    {
        // A plain string literal streamed into a row is stored as a QString, so this column can be
        // filled without conversions.
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("everyone");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("list") << "1,2,10" << false << QStringList{"1", "2", "10"};
        QTest::newRow("range") << "1-4" << false << QStringList{"1", "2", "3", "4"};
        // Blanks around numbers, dashes and commas are dropped, and a range whose ends are equal
        // gives one item: " 7 - 7 , 3" becomes "7" and "3".
        QTest::newRow("range of one, blanks") << " 7 - 7 , 3" << false << QStringList{"7", "3"};
        // A blank inside a name stays. Whether such a set exists is not asked here; resolveSets()
        // finds that out.
        QTest::newRow("names") << "Left screen,2" << false << QStringList{"Left screen", "2"};
        // "all" sets the flag and leaves the list empty, so code that reads only the items would
        // see no sets. The next row shows that its case does not matter.
        QTest::newRow("all") << "all" << true << QStringList{};
        QTest::newRow("ALL") << "ALL" << true << QStringList{};
    }
    void sets()
    {
        QFETCH(QString, value);
        QFETCH(bool, everyone);
        QFETCH(QStringList, items);
        const Options o = CommandLine::parse({"--status", "--sets", value, "--json"}, Platform::Posix);
        QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        // This has to come before the lines that use the arrow: a failed QVERIFY returns from the
        // function, so an empty sets is never dereferenced. --json stands behind the list to show
        // that parsing goes on after it.
        QVERIFY(o.sets && o.json);
        QCOMPARE(o.sets->everyone, everyone);
        QCOMPARE(o.sets->items, items);
    }

    // The second step after parse(): the items are looked up in a roster, which turns names into
    // numbers. The roster here has set 2 with a name and set 3 without one.
    void resolveSets()
    {
        SetRoster roster;
        roster.add(2, QStringLiteral("Left screen"));
        roster.add(3);
        QString error;
        // "3" gives 3, "left SCREEN" finds set 2 despite its case, "2" is the same set again and
        // is dropped, and "40" passes although the roster lacks it. The result is 3, 2, 40, in the
        // order named and not sorted.
        const auto ids = CommandLine::resolveSets({false, {"3", "left SCREEN", "2", "40"}}, roster, error);
        QCOMPARE(ids, (QList<int>{3, 2, 40}));
        // A name, unlike a number, must be in the roster. One unknown name gives no result at all,
        // and the error quotes it so that the user sees which one was meant.
        QVERIFY(!CommandLine::resolveSets({false, {"Kitchen"}}, roster, error));
        QVERIFY(error.contains(QLatin1String("Kitchen")));
    }

    // Command lines that must be refused. The rows hold no expected message, so the wording of an
    // error can change without touching them.
    void badUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("unknown option") << QStringList{"--frobnicate"};
        QTest::newRow("unknown short option") << QStringList{"-x"};
        QTest::newRow("stray word") << QStringList{"hello"};
        QTest::newRow("send without text") << QStringList{"--send"};
        // Text that is present but empty is refused just like text that is missing.
        QTest::newRow("empty text") << QStringList{"--send", ""};
        QTest::newRow("text over 1 KiB") << QStringList{"--send", QString(1025, u'x')};
        // The usage says that the carriage return is added when the text is sent, so the text must
        // not bring its own. The rows below refuse other control characters and everything beyond
        // ASCII.
        QTest::newRow("carriage return") << QStringList{"--send", "ka 1 ff\r"};
        QTest::newRow("line feed") << QStringList{"--send", "ka\n1 ff"};
        QTest::newRow("tab") << QStringList{"--send", "ka\t1 ff"};
        QTest::newRow("not ASCII") << QStringList{"--send", QStringLiteral("ka 1 \u00e9")};
        QTest::newRow("control byte") << QStringList{"--send", QStringLiteral("ka 1 \u0001")};
        QTest::newRow("unknown key") << QStringList{"--key", "volume-upp"};
        // Key names must match in case, unlike "all" and the names in the roster.
        QTest::newRow("key in capitals") << QStringList{"--key", "VOLUME-UP"};
        QTest::newRow("power yes") << QStringList{"--power", "yes"};
        QTest::newRow("volume 101") << QStringList{"--volume", "101"};
        QTest::newRow("volume -1") << QStringList{"--volume", "-1"};
        QTest::newRow("volume word") << QStringList{"--volume", "loud"};
        QTest::newRow("input unknown") << QStringList{"--input", "hdmi9"};
        // A code has exactly two digits: "a0" is accepted, "090" is not, even though its value
        // would fit into two.
        QTest::newRow("input three digits") << QStringList{"--input", "090"};
        QTest::newRow("two commands") << QStringList{"--power", "on", "--mute", "on"};
        // The port belongs to a command; without one the request would be the window, which does
        // not take this option.
        QTest::newRow("port without a command") << QStringList{"--port", "Com2"};
        QTest::newRow("empty port") << QStringList{"--status", "--port", ""};
        QTest::newRow("set ID with a line feed") << QStringList{"--status", "--set-id", "1\n"};
        QTest::newRow("timeout 0") << QStringList{"--status", "--timeout", "0"};
        QTest::newRow("timeout word") << QStringList{"--status", "--timeout", "soon"};
        // The same arguments are valid for the window. Beside a command they are refused rather
        // than ignored, and so is --log in the next row.
        QTest::newRow("Qt option with a command") << QStringList{"--status", "-platform", "offscreen"};
        QTest::newRow("log with a command") << QStringList{"--status", "--log", "x"};
        // Both options choose the television, so they exclude each other. The next row shows that
        // --sets is also refused with --send, whose text is given as a whole frame.
        QTest::newRow("sets with a set ID") << QStringList{"--status", "--sets", "1", "--set-id", "2"};
        QTest::newRow("sets with send") << QStringList{"--send", "ka 1 ff", "--sets", "1"};
        QTest::newRow("sets without a command") << QStringList{"--sets", "1"};
        QTest::newRow("json without a command") << QStringList{"--json"};
        // Zero and 100 lie just outside the numbers a set may have, so a range or list can never
        // reach beyond 1 to 99.
        QTest::newRow("set 0") << QStringList{"--status", "--sets", "0"};
        QTest::newRow("set 100") << QStringList{"--status", "--sets", "100"};
        // A backward range is an error; its ends are not swapped, nor does it count as empty.
        QTest::newRow("backward range") << QStringList{"--status", "--sets", "4-2"};
        QTest::newRow("open range") << QStringList{"--status", "--sets", "4-"};
        QTest::newRow("empty item") << QStringList{"--status", "--sets", "1,,2"};
        QTest::newRow("all among others") << QStringList{"--status", "--sets", "all,2"};
        QTest::newRow("name with a colon") << QStringList{"--status", "--sets", "a:b"};
        // Set numbers are decimal here, unlike the codes of --input. "0a" is not taken for a name
        // either, which would have postponed the error until the roster is read.
        QTest::newRow("hexadecimal ID") << QStringList{"--status", "--sets", "0a"};
    }
    void badUsage()
    {
        QFETCH(QStringList, args);
        const Options o = CommandLine::parse(args, Platform::Posix);
        QVERIFY(!o.error.isEmpty());
    }

    // The program file's name as the usage gives it, and the console twin known by its name.
    void programFile_data()
    {
        // The same kinds of path are tried on both platforms because the rules differ: Posix rows
        // keep ".exe" and backslashes in the name and know no twin, while Windows rows drop the
        // extension and split at backslashes.
        QTest::addColumn<Platform>("platform");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("consoleTwin");
        constexpr auto posix = Platform::Posix;
        constexpr auto windows = Platform::Windows;
        QTest::newRow("linux: installed") << posix << "/usr/bin/lg-remote" << "lg-remote" << false;
        QTest::newRow("linux: renamed") << posix << "/opt/tv/tv-remote" << "tv-remote" << false;
        QTest::newRow("linux: no twin") << posix << "/home/u/lg-remote-cli" << "lg-remote-cli" << false;
        QTest::newRow("linux: .exe is part of the name") << posix << "/tmp/lg-remote.exe" << "lg-remote.exe" << false;
        QTest::newRow("linux: a backslash is part of the name") << posix << "/tmp/a\\lg" << "a\\lg" << false;
        // With an empty path the name falls back to "lg-remote", so the usage still has a name to
        // print.
        QTest::newRow("linux: nothing known") << posix << "" << "lg-remote" << false;
        QTest::newRow("windows: the window") << windows << "C:\\Program Files\\LG remote\\lg-remote.exe"
                                             << "lg-remote" << false;
        QTest::newRow("windows: the twin") << windows << "C:\\Program Files\\LG remote\\lg-remote-cli.exe"
                                           << "lg-remote-cli" << true;
        // The twin and the extension are recognised in any case, but the name keeps the spelling
        // it was typed with.
        QTest::newRow("windows: twin in capitals") << windows << "D:\\TOOLS\\LG-REMOTE-CLI.EXE"
                                                   << "LG-REMOTE-CLI" << true;
        QTest::newRow("windows: twin typed without .exe") << windows << "lg-remote-cli" << "lg-remote-cli" << true;
        QTest::newRow("windows: forward slashes") << windows << "C:/lg/lg-remote-cli.exe" << "lg-remote-cli" << true;
        // There is no slash in this path, so the colon after the drive letter has to end the
        // folder part; otherwise the name would be "C:lg-remote-cli" and the twin would be missed.
        QTest::newRow("windows: drive-relative") << windows << "C:lg-remote-cli.exe" << "lg-remote-cli" << true;
        // The whole name must match, not just its beginning. The row after next shows that a
        // folder with the twin's name does not count.
        QTest::newRow("windows: a longer name is no twin") << windows << "C:\\lg\\lg-remote-cli2.exe"
                                                           << "lg-remote-cli2" << false;
        QTest::newRow("windows: the twin's name in a folder's") << windows << "C:\\lg-remote-cli\\lg-remote.exe"
                                                                << "lg-remote" << false;
    }
    void programFile()
    {
        QFETCH(Platform, platform);
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(bool, consoleTwin);
        const Program program = Program::fromFile(path, platform);
        QCOMPARE(program.platform, platform);
        QCOMPARE(program.name, name);
        QCOMPARE(program.consoleTwin, consoleTwin);
    }

    // What the program file does with its command line: the window, or what the user asked for
    // without one. The console twin never opens the window, and Windows asks for help with "/?".
    void window_data()
    {
        // Three results are expected for each row: whether a window opens, which request was read,
        // and whether there was an error. Where badUsage is true the request is only a filler,
        // since window() does not compare it.
        QTest::addColumn<Platform>("platform");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("window");
        QTest::addColumn<Request>("request");
        QTest::addColumn<bool>("badUsage");
        constexpr auto posix = Platform::Posix;
        constexpr auto windows = Platform::Windows;
        const QString installed = QStringLiteral("/usr/bin/lg-remote");
        const QString window = QStringLiteral("C:\\LG\\lg-remote.exe");
        const QString twin = QStringLiteral("C:\\LG\\lg-remote-cli.exe");
        QTest::newRow("linux: nothing") << posix << installed << QStringList{} << true << Request::Window << false;
        QTest::newRow("linux: Qt's options") << posix << installed << QStringList{"-platform", "xcb"} << true
                                             << Request::Window << false;
        QTest::newRow("linux: a command") << posix << installed << QStringList{"--status"} << false
                                          << Request::Status << false;
        QTest::newRow("linux: help") << posix << installed << QStringList{"--help"} << false << Request::Help << false;
        // On Linux "/?" is a stray word and so an error, and an error must not open the window.
        // The Windows rows expect Help for the same argument.
        QTest::newRow("linux: /? is no option") << posix << installed << QStringList{"/?"} << false
                                                << Request::Window << true;
        QTest::newRow("windows: nothing") << windows << window << QStringList{} << true << Request::Window << false;
        QTest::newRow("windows: a command") << windows << window << QStringList{"--power", "on"} << false
                                            << Request::Power << false;
        QTest::newRow("windows: /?") << windows << window << QStringList{"/?"} << false << Request::Help << false;
        QTest::newRow("windows: bad usage") << windows << window << QStringList{"/x"} << false
                                            << Request::Window << true;
        // The parser still answers Window without an error, because it is told the platform and
        // not the program. Only opensWindow() knows the twin and says no, so a caller must not
        // decide by the request alone.
        QTest::newRow("twin: nothing") << windows << twin << QStringList{} << false << Request::Window << false;
        QTest::newRow("twin: Qt's options") << windows << twin << QStringList{"-platform", "windows"} << false
                                            << Request::Window << false;
        QTest::newRow("twin: a log") << windows << twin << QStringList{"--log", "x.log"} << false
                                     << Request::Window << false;
        QTest::newRow("twin: /?") << windows << twin << QStringList{"/?"} << false << Request::Help << false;
        QTest::newRow("twin: --help") << windows << twin << QStringList{"--help"} << false << Request::Help << false;
        QTest::newRow("twin: a command") << windows << twin << QStringList{"--key", "ok"} << false
                                         << Request::PressKey << false;
        // "/?" means help only where an option could stand; behind --send it is the text, just as
        // "--help" is in commands_data().
        QTest::newRow("twin: /? as a value") << windows << twin << QStringList{"--send", "/?"} << false
                                             << Request::SendText << false;
    }
    void window()
    {
        QFETCH(Platform, platform);
        QFETCH(QString, path);
        QFETCH(QStringList, args);
        QFETCH(bool, window);
        QFETCH(Request, request);
        QFETCH(bool, badUsage);
        const Program program = Program::fromFile(path, platform);
        // The arguments are read by the rules of the platform stored in the program, so "/?" and
        // the twin are judged for the same system.
        const Options o = CommandLine::parse(args, program.platform);
        QCOMPARE(CommandLine::opensWindow(program, o), window);
        QCOMPARE(!o.error.isEmpty(), badUsage);
        if (!badUsage)
            QCOMPARE(o.request, request);
    }

    // The usage as it always read on Linux, to the byte.
    void usageOnLinux()
    {
        // The whole text is compared, so a new option or a changed column width must be entered
        // here too. Neighbouring literals are joined by the compiler: the --port line is split in
        // the source but is a single line of output.
        QCOMPARE(CommandLine::usage(Program::fromFile(QStringLiteral("/usr/bin/lg-remote"), Platform::Posix)),
                 QStringLiteral(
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
                     "  --port TEXT          the serial port (Com1, /dev/ttyUSB0, tcp://host:port) instead of "
                     "Tv.ini's\n"
                     "  --set-id ID          the television's Set ID instead of Tv.ini's\n"
                     "  --sets LIST          the sets of Tv.ini's roster: 1,2,10 or 1-4 (menu numbers),\n"
                     "                       names, or all (one frame to every set, then each asked)\n"
                     "  --json               print the outcome or the status as JSON, one object per set\n"
                     "  --timeout MS         how long to wait for the answer (default 1000)\n"
                     "  --log FILE           the window logs every frame and every byte received to FILE\n"
                     "  --settings-path      print where the settings (Tv.ini) are kept\n"
                     "  --help               print this help\n"
                     "  --version            print the version\n"
                     "\n"
                     "Exit status: 0 answered, 1 refused, 2 no answer, 3 the port cannot be used, 4 the window\n"
                     "that holds the port cannot be reached, 64 bad usage; for several sets, the worst of them.\n"
                     "When a window of this program runs and holds the port, the command goes through it.\n"));
    }

    // Each program's usage in its own name and its platform's port names; the twin's without the
    // window's options.
    void usage_data()
    {
        // Only telling fragments are compared here, those that must appear and those that must
        // not; the full text is checked once, in usageOnLinux().
        QTest::addColumn<Platform>("platform");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("has");
        QTest::addColumn<QStringList>("hasNot");
        QTest::newRow("linux") << Platform::Posix << "/usr/local/bin/lg-remote"
                               << QStringList{"Usage: lg-remote [--log FILE]\n       lg-remote COMMAND",
                                              "(Com1, /dev/ttyUSB0, tcp://host:port)",
                                              "opens the remote-control window", "  --log FILE "}
                               << QStringList{"COM3", "lg-remote.exe", "\\"};
        QTest::newRow("windows: the window")
            << Platform::Windows << "C:\\LG\\lg-remote.exe"
            << QStringList{"Usage: lg-remote [--log FILE]\n       lg-remote COMMAND", "(COM3, tcp://host:port)",
                           "opens the remote-control window", "  --log FILE "}
            << QStringList{"/dev/", "lg-remote-cli", ".exe"};
        // The two line feeds after the first line show that no second form of the call follows.
        // This usage does name lg-remote.exe, so the forbidden part is "-cli.exe" and not ".exe",
        // and the blank at the end of "Usage: lg-remote " keeps it from matching the twin's own
        // name.
        QTest::newRow("windows: the twin")
            << Platform::Windows << "C:\\LG\\lg-remote-cli.exe"
            << QStringList{"Usage: lg-remote-cli COMMAND [--port TEXT] [--set-id ID] [--timeout MS]\n\n",
                           "(COM3, tcp://host:port)", "the remote-control window is lg-remote.exe", "  --help "}
            << QStringList{"/dev/", "--log", "-cli.exe", "opens the remote-control window", "Usage: lg-remote "};
    }
    void usage()
    {
        QFETCH(Platform, platform);
        QFETCH(QString, path);
        QFETCH(QStringList, has);
        QFETCH(QStringList, hasNot);
        const QString text = CommandLine::usage(Program::fromFile(path, platform));
        // The message shows the fragment and the whole usage. The first miss ends the row, so
        // further ones appear only after it is mended.
        for (const QString &part : has)
            QVERIFY2(text.contains(part), qPrintable(part + QLatin1String(" missing from:\n") + text));
        for (const QString &part : hasNot)
            QVERIFY2(!text.contains(part), qPrintable(part + QLatin1String(" found in:\n") + text));
    }
};

// Supplies main() with a QCoreApplication, so the tests run without a display. Names such as
// "offscreen" and "xcb" in the tables are only strings for the parser and load no platform plugin.
QTEST_GUILESS_MAIN(TestOptions)
#include "tst_options.moc"
