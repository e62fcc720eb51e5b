// The command line's options: what each command means, and bad usage found before anything runs.
#include "cli/options.h"

#include <QTest>

using CommandLine::Action;
using CommandLine::Options;

class TestOptions : public QObject
{
    Q_OBJECT

private slots:
    void commands_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("value");
        using C = Options::Command;
        QTest::newRow("nothing: the window") << QStringList{} << int(Action::Window) << int(C::None) << QByteArray() << 0;
        QTest::newRow("window with Qt's options") << QStringList{"-platform", "offscreen", "-session", "x1"}
                                                  << int(Action::Window) << int(C::None) << QByteArray() << 0;
        QTest::newRow("window with a log") << QStringList{"--log", "/tmp/x.log"} << int(Action::Window) << int(C::None)
                                           << QByteArray() << 0;
        QTest::newRow("send") << QStringList{"--send", "ka 1 ff"} << int(Action::Send) << int(C::Text) << QByteArray("ka 1 ff") << 0;
        QTest::newRow("send, equals sign") << QStringList{"--send=ka 1 ff"} << int(Action::Send) << int(C::Text)
                                           << QByteArray("ka 1 ff") << 0;
        QTest::newRow("send, 1 KiB") << QStringList{"--send", QString(1024, u'x')} << int(Action::Send) << int(C::Text)
                                     << QByteArray(1024, 'x') << 0;
        QTest::newRow("key") << QStringList{"--key", "volume-up"} << int(Action::Send) << int(C::Key) << QByteArray(" 02") << 0;
        QTest::newRow("key list") << QStringList{"--key", "list"} << int(Action::KeyList) << int(C::None) << QByteArray() << 0;
        QTest::newRow("power on") << QStringList{"--power", "on"} << int(Action::Send) << int(C::Power) << QByteArray() << 0;
        QTest::newRow("volume 100") << QStringList{"--volume", "100"} << int(Action::Send) << int(C::Volume) << QByteArray() << 100;
        QTest::newRow("volume 0") << QStringList{"--volume", "0"} << int(Action::Send) << int(C::Volume) << QByteArray() << 0;
        QTest::newRow("input by name") << QStringList{"--input", "hdmi2"} << int(Action::Send) << int(C::Input) << QByteArray() << 0x91;
        QTest::newRow("input by code") << QStringList{"--input", "a0"} << int(Action::Send) << int(C::Input) << QByteArray() << 0xA0;
        QTest::newRow("status with port, id, timeout")
            << QStringList{"--status", "--port", "/dev/ttyUSB0", "--set-id", "01", "--timeout", "2500"} << int(Action::Status)
            << int(C::Status) << QByteArray() << 0;
        QTest::newRow("help wins") << QStringList{"--send", "x", "--help"} << int(Action::Help) << int(C::Text) << QByteArray("x") << 0;
        QTest::newRow("version") << QStringList{"--version"} << int(Action::Version) << int(C::None) << QByteArray() << 0;
        QTest::newRow("settings path") << QStringList{"--settings-path"} << int(Action::SettingsPath) << int(C::None)
                                       << QByteArray() << 0;
    }
    void commands()
    {
        QFETCH(QStringList, args);
        QFETCH(int, action);
        QFETCH(int, command);
        QFETCH(QByteArray, text);
        QFETCH(int, value);
        const Options o = CommandLine::parse(args);
        QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        QCOMPARE(int(o.action), action);
        QCOMPARE(int(o.command), command);
        if (o.command == Options::Command::Key)
            QCOMPARE(o.keyCode, text);
        else
            QCOMPARE(o.text, text);
        if (o.command == Options::Command::Volume || o.command == Options::Command::Input)
            QCOMPARE(o.value, value);
    }

    void badUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("unknown option") << QStringList{"--frobnicate"};
        QTest::newRow("unknown short option") << QStringList{"-x"};
        QTest::newRow("stray word") << QStringList{"hello"};
        QTest::newRow("send without text") << QStringList{"--send"};
        QTest::newRow("empty text") << QStringList{"--send", ""};
        QTest::newRow("text over 1 KiB") << QStringList{"--send", QString(1025, u'x')};
        QTest::newRow("carriage return") << QStringList{"--send", "ka 1 ff\r"};
        QTest::newRow("line feed") << QStringList{"--send", "ka\n1 ff"};
        QTest::newRow("tab") << QStringList{"--send", "ka\t1 ff"};
        QTest::newRow("not ASCII") << QStringList{"--send", QStringLiteral("ka 1 \u00e9")};
        QTest::newRow("control byte") << QStringList{"--send", QStringLiteral("ka 1 \u0001")};
        QTest::newRow("unknown key") << QStringList{"--key", "volume-upp"};
        QTest::newRow("key in capitals") << QStringList{"--key", "VOLUME-UP"};
        QTest::newRow("power yes") << QStringList{"--power", "yes"};
        QTest::newRow("volume 101") << QStringList{"--volume", "101"};
        QTest::newRow("volume -1") << QStringList{"--volume", "-1"};
        QTest::newRow("volume word") << QStringList{"--volume", "loud"};
        QTest::newRow("input unknown") << QStringList{"--input", "hdmi9"};
        QTest::newRow("input three digits") << QStringList{"--input", "090"};
        QTest::newRow("two commands") << QStringList{"--power", "on", "--mute", "on"};
        QTest::newRow("port without a command") << QStringList{"--port", "Com2"};
        QTest::newRow("empty port") << QStringList{"--status", "--port", ""};
        QTest::newRow("set ID with a line feed") << QStringList{"--status", "--set-id", "1\n"};
        QTest::newRow("timeout 0") << QStringList{"--status", "--timeout", "0"};
        QTest::newRow("timeout word") << QStringList{"--status", "--timeout", "soon"};
        QTest::newRow("Qt option with a command") << QStringList{"--status", "-platform", "offscreen"};
        QTest::newRow("log with a command") << QStringList{"--status", "--log", "x"};
    }
    void badUsage()
    {
        QFETCH(QStringList, args);
        const Options o = CommandLine::parse(args);
        QVERIFY(!o.error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestOptions)
#include "tst_options.moc"
