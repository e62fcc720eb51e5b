// The command line as a script runs it: the built program against a simulated television on a
// pseudo-terminal, through the port or through a running window; exit statuses, what it prints,
// what reaches the line, and a hand-over socket that is stale, silent or spoken to in garbage.
#include "loopback.h"
#include "testplatform.h"
#include "ptypair.h"
#include "simulatedline.h"
#include "simulatedset.h"
#include "windowfixture.h"

#include "app/handoverserver.h"
#include "handover/handover.h"
#include "handover/handoverclient.h"
#include "handover/handoverlistener.h"
#include "remote/keytable.h"
#include "widgets/picturecontrol.h"
#include "widgets/signallight.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QMouseEvent>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <memory>
#include <thread>

using namespace std::chrono_literals;
Q_DECLARE_METATYPE(SimulatedSet::Mode)
Q_DECLARE_METATYPE(SignalLight::State)

namespace {

// Runs a blocking call of a hand-over client on a thread of its own while this thread's event loop
// runs: the window in this process serves from that loop, and on Windows it also makes each next
// pipe instance there, so a client waiting on the window's own thread would wait in vain.
template<typename Call>
auto meanwhile(Call call) -> decltype(call())
{
    auto result = std::async(std::launch::async, std::move(call));
    // Every call of the client is bounded well below this: one still running is a hang, which
    // would otherwise hold the whole suite in get().
    if (!QTest::qWaitFor([&] { return result.wait_for(0ms) == std::future_status::ready; }, 30000))
        qFatal("a hand-over call did not return within 30 s");
    return result.get();
}

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// A portable copy of the program in a folder of its own, with its own Tv.ini beside it.
class Program
{
public:
    explicit Program(const QByteArray &ini = {})
    {
        m_path = m_dir.filePath(QFileInfo(QStringLiteral(LG_PROGRAM_FILE)).fileName());
        QFile::copy(QStringLiteral(LG_PROGRAM_FILE), m_path);
        if (!ini.isEmpty()) {
            QFile f(m_dir.filePath(QStringLiteral("Tv.ini")));
            f.open(QIODevice::WriteOnly);
            f.write(ini);
        }
    }

    QProcess *start(const QStringList &args,
                    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        auto *p = new QProcess;
        p->setProcessEnvironment(environment);
        p->start(m_path, args);
        return p;
    }

    Run run(const QStringList &args, int timeoutMs = 20000)
    {
        std::unique_ptr<QProcess> p(start(args));
        return finish(*p, timeoutMs);
    }

    static Run finish(QProcess &p, int timeoutMs = 20000)
    {
        Run r;
        // The test's own event loop runs meanwhile: a window in this process serves the command.
        if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, timeoutMs))
            p.kill();
        p.waitForFinished(1000);
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        // A Windows console program writes its lines with CR LF, as the platform's scripts expect.
        r.out = p.readAllStandardOutput().replace("\r\n", "\n");
        r.err = p.readAllStandardError().replace("\r\n", "\n");
        return r;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

QByteArray iniFor(const PtyPair &pty, const QByteArray &setId = "1")
{
    return "[RC]\r\nEd1=" + setId + "\r\nCB1=" + pty.slavePath().toLocal8Bit() + "\r\n";
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_runtime;

private slots:
    void initTestCase()
    {
        // A session folder of the test's own: no hand-over reaches a window of the user's session.
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    void exitStatus_data()
    {
        QTest::addColumn<SimulatedSet::Mode>("mode");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("answered") << SimulatedSet::Mode::Answers << 0 << QByteArray("c 01 OK02x\n");
        QTest::newRow("echo with CR LF") << SimulatedSet::Mode::EchoCrLf << 0 << QByteArray("c 01 OK02x\n");
        QTest::newRow("refused") << SimulatedSet::Mode::Refuses << 1 << QByteArray("c 01 NG01x\n");
        QTest::newRow("no answer") << SimulatedSet::Mode::Silent << 2 << QByteArray();
        QTest::newRow("another set ID") << SimulatedSet::Mode::OtherSetId << 2 << QByteArray();
    }
    void exitStatus()
    {
        QFETCH(SimulatedSet::Mode, mode);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        PtyPair pty;
        SimulatedSet set(pty, mode);
        Program program(iniFor(pty));
        const Run r = program.run({QStringLiteral("--key"), QStringLiteral("volume-up")});
        QCOMPARE(r.exitCode, status);
        QCOMPARE(r.out, out);
        QCOMPARE(r.err.isEmpty(), status == 0 || status == 1);
        QCOMPARE(set.frames(), QByteArrayList{"mc 1 02"});
    }

    void portThatCannotOpen()
    {
        Program program("[RC]\r\nCB1=/nonexistent/ttyUSB7\r\n");
        const Run r = program.run({QStringLiteral("--power"), QStringLiteral("on")});
        QCOMPARE(r.exitCode, 3);
        QVERIFY2(r.err.startsWith("lg-remote: the port cannot be opened: /nonexistent/ttyUSB7"), r.err.constData());
        QVERIFY(r.out.isEmpty());
    }

    void status_data()
    {
        QTest::addColumn<SimulatedSet::Mode>("mode");
        QTest::addColumn<bool>("powerOn");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArrayList>("frames");
        const QByteArrayList four{"ka 1 ff", "kf 1 ff", "ke 1 ff", "xb 1 ff"};
        QTest::newRow("on") << SimulatedSet::Mode::Answers << true << 0
                            << QByteArray("power: on\nvolume: 23\nmute: on\ninput: hdmi2\n") << four;
        QTest::newRow("standby") << SimulatedSet::Mode::Standby << false << 0
                                 << QByteArray("power: off\nvolume: unknown\nmute: unknown\ninput: unknown\n") << four;
        QTest::newRow("silent") << SimulatedSet::Mode::Silent << true << 2
                                << QByteArray("power: unknown\nvolume: unknown\nmute: unknown\ninput: unknown\n") << four;
        // An older set names its inputs with "kb" only: asked once "xb" is refused.
        QTest::newRow("older set") << SimulatedSet::Mode::OlderInputs << true << 0
                                   << QByteArray("power: on\nvolume: 23\nmute: on\ninput: hdmi2\n")
                                   << four + QByteArrayList{"kb 1 ff"};
    }
    void status()
    {
        QFETCH(SimulatedSet::Mode, mode);
        QFETCH(bool, powerOn);
        QFETCH(int, exitStatus);
        QFETCH(QByteArray, out);
        QFETCH(QByteArrayList, frames);
        PtyPair pty;
        SimulatedSet set(pty, mode);
        set.powerOn = powerOn;
        set.volume = 23;
        set.muted = true;
        set.input = 0x91;
        Program program(iniFor(pty));
        const Run r = program.run({QStringLiteral("--status"), QStringLiteral("--timeout"), QStringLiteral("400")});
        QCOMPARE(r.exitCode, exitStatus);
        QCOMPARE(r.out, out);
        QCOMPARE(set.frames(), frames);
    }

    // The same through a running window: the older set's own question follows as a request of its
    // own.
    void statusOfAnOlderSetThroughTheWindow()
    {
        WindowFixture f;
        f.writeIni("[RC]\r\nCB1=" + f.pty.slavePath().toLocal8Bit() + "\r\n");
        SimulatedSet set(f.pty, SimulatedSet::Mode::OlderInputs);
        set.input = 0x20;
        MainWindow &w = f.create();
        HandoverServer server(w.link(), Handover::serverName());
        QVERIFY(server.isListening());
        Program program(iniFor(f.pty));
        const Run r = Program::finish(*std::unique_ptr<QProcess>(program.start({QStringLiteral("--status")})));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("power: on\nvolume: 10\nmute: off\ninput: av1\n"));
        QCOMPARE(set.frames(), (QByteArrayList{"ka 1 ff", "kf 1 ff", "ke 1 ff", "xb 1 ff", "kb 1 ff"}));
    }

    // The frames as the window's click, the set commands as the manuals give them, with the Set
    // ID from Tv.ini or from --set-id.
    void frames_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("power key") << QStringList{"--key", "power"} << QByteArray("mc 5 08");
        QTest::newRow("digit 0") << QStringList{"--key", "digit-0"} << QByteArray("mc 5 10");
        QTest::newRow("red") << QStringList{"--key", "red"} << QByteArray("mc 5 72");
        QTest::newRow("ok, another set ID") << QStringList{"--key", "ok", "--set-id", "01"} << QByteArray("mc 01 44");
        QTest::newRow("power off") << QStringList{"--power", "off"} << QByteArray("ka 5 00");
        QTest::newRow("volume 100") << QStringList{"--volume", "100"} << QByteArray("kf 5 64");
        QTest::newRow("mute on") << QStringList{"--mute", "on"} << QByteArray("ke 5 00");
        QTest::newRow("mute off") << QStringList{"--mute", "off"} << QByteArray("ke 5 01");
        QTest::newRow("input hdmi1") << QStringList{"--input", "hdmi1"} << QByteArray("xb 5 90");
        QTest::newRow("text as it is") << QStringList{"--send", "xx  9 zz"} << QByteArray("xx  9 zz");
    }
    void frames()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, frame);
        PtyPair pty;
        SimulatedSet set(pty);
        Program program(iniFor(pty, "5"));
        const Run r = program.run(args + QStringList{QStringLiteral("--timeout"), QStringLiteral("300")});
        QVERIFY(r.exitCode == 0 || r.exitCode == 2);
        QCOMPARE(set.frames(), QByteArrayList{frame});
    }

    // Several sets on one line, each answering its own ID: a list, a range and roster names, with
    // one set absent; the JSON array holds one object per set, in the order named.
    void severalSets_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArrayList>("frames");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QList<bool>>("answered");
        QTest::addColumn<int>("exitStatus");
        QTest::newRow("status, a list with an absent set")
            << QStringList{"--status", "--json", "--sets", "1,10,5"}
            << QByteArrayList{"ka 01 ff", "kf 01 ff", "ke 01 ff", "xb 01 ff", "ka 0a ff", "kf 0a ff", "ke 0a ff",
                              "xb 0a ff", "ka 05 ff", "kf 05 ff", "ke 05 ff", "xb 05 ff"}
            << QList<int>{1, 10, 5} << QList<bool>{true, true, false} << 2;
        QTest::newRow("volume, a range") << QStringList{"--volume", "30", "--json", "--sets", "1-2"}
                                         << QByteArrayList{"kf 01 1E", "kf 02 1E"} << QList<int>{1, 2}
                                         << QList<bool>{true, true} << 0;
        QTest::newRow("power, names and a number once")
            << QStringList{"--power", "off", "--json", "--sets", "right, LEFT,1"}
            << QByteArrayList{"ka 02 00", "ka 01 00"} << QList<int>{2, 1} << QList<bool>{true, true} << 0;
        QTest::newRow("mute, one set absent") << QStringList{"--mute", "on", "--json", "--sets", "1,2,3"}
                                                           << QByteArrayList{"ke 01 00", "ke 02 00", "ke 03 00"}
                                                           << QList<int>{1, 2, 3} << QList<bool>{true, true, false} << 2;
    }
    void severalSets()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArrayList, frames);
        QFETCH(QList<int>, ids);
        QFETCH(QList<bool>, answered);
        QFETCH(int, exitStatus);
        PtyPair pty;
        SimulatedLine line(pty);
        line.addSet(1).volume = 20;
        line.addSet(2).volume = 40;
        line.addSet(10).input = 0x91;
        Program program(iniFor(pty) + "Sets=1:Left,2:Right,10\r\n");
        const Run r = program.run(args + QStringList{QStringLiteral("--timeout"), QStringLiteral("300")});
        QCOMPARE(r.exitCode, exitStatus);
        QCOMPARE(line.frames(), frames);
        const QJsonArray array = QJsonDocument::fromJson(r.out).array();
        QCOMPARE(array.size(), ids.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QJsonObject o = array[i].toObject();
            QCOMPARE(o.keys(), (QStringList{"answered", "error", "id", "input", "mute", "name", "power", "volume"}));
            QCOMPARE(o["id"].toInt(), ids[i]);
            QCOMPARE(o["answered"].toBool(), answered[i]);
            QCOMPARE(o["error"].isNull(), answered[i]);
            if (!answered[i]) {
                QCOMPARE(o["error"].toString(), QStringLiteral("no answer"));
                QVERIFY(o["power"].isNull() && o["volume"].isNull() && o["mute"].isNull() && o["input"].isNull());
            }
        }
        const auto byId = [&](int id) {
            for (const QJsonValue &v : array) {
                if (v.toObject()["id"].toInt() == id)
                    return v.toObject();
            }
            return QJsonObject();
        };
        if (ids.contains(1))
            QCOMPARE(byId(1)["name"].toString(), QStringLiteral("Left"));
        if (ids.contains(10)) {
            QVERIFY(byId(10)["name"].isNull());
            QCOMPARE(byId(10)["input"].toString(), QStringLiteral("hdmi2"));
            QCOMPARE(byId(10)["power"].toString(), QStringLiteral("on"));
            QCOMPARE(byId(10)["mute"].toBool(), false);
            QCOMPARE(byId(1)["volume"].toInt(), 20);
        }
        if (args.contains("--volume"))
            QCOMPARE(byId(2)["volume"].toInt(), 30);
    }

    // Without --json: one block of the four lines per set, each under the set's name.
    void statusOfSeveralSetsAsText()
    {
        PtyPair pty;
        SimulatedLine line(pty);
        line.addSet(1);
        line.addSet(2, SimulatedSet::Mode::Standby).powerOn = false;
        Program program(iniFor(pty) + "Sets=1:Left,2\r\n");
        const Run r = program.run({"--status", "--sets", "1,2", "--timeout", "300"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("set 1 (Left)\npower: on\nvolume: 10\nmute: off\ninput: hdmi1\n\n"
                                   "set 2\npower: off\nvolume: unknown\nmute: unknown\ninput: unknown\n"));
    }

    // "all": one frame to Set ID 0, and once its time has passed each roster set asked, one after
    // the other, whether it took it; the exit status is the worst of them.
    void everySet_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<SimulatedSet::Mode>("thirdSet");
        QTest::addColumn<QByteArrayList>("frames");
        QTest::addColumn<QList<bool>>("answered");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("every set takes it")
            << QStringList{"--volume", "20"} << SimulatedSet::Mode::Answers
            << QByteArrayList{"kf 00 14", "kf 01 ff", "kf 02 ff", "kf 03 ff"} << QList<bool>{true, true, true} << 0
            << QByteArray("all: no answer\nset 1 (Left): took it\nset 2: took it\nset 3: took it\n");
        QTest::newRow("one in standby does not")
            << QStringList{"--volume", "20"} << SimulatedSet::Mode::Standby
            << QByteArrayList{"kf 00 14", "kf 01 ff", "kf 02 ff", "kf 03 ff"} << QList<bool>{true, true, false} << 2
            << QByteArray("all: no answer\nset 1 (Left): took it\nset 2: took it\nset 3: no answer\n");
        QTest::newRow("power on wakes the one in standby")
            << QStringList{"--power", "on"} << SimulatedSet::Mode::Standby
            << QByteArrayList{"ka 00 01", "ka 01 ff", "ka 02 ff", "ka 03 ff"} << QList<bool>{true, true, true} << 0
            << QByteArray("all: no answer\nset 1 (Left): took it\nset 2: took it\nset 3: took it\n");
        QTest::newRow("one silent")
            << QStringList{"--mute", "on"} << SimulatedSet::Mode::Silent
            << QByteArrayList{"ke 00 00", "ke 01 ff", "ke 02 ff", "ke 03 ff"} << QList<bool>{true, true, false} << 2
            << QByteArray("all: no answer\nset 1 (Left): took it\nset 2: took it\nset 3: no answer\n");
        QTest::newRow("one that refuses") << QStringList{"--input", "hdmi2"} << SimulatedSet::Mode::Refuses
                                          << QByteArrayList{"xb 00 91", "xb 01 ff", "xb 02 ff", "xb 03 ff"}
                                          << QList<bool>{true, true, false} << 1
                                          << QByteArray("all: no answer\nset 1 (Left): took it\nset 2: took it\n"
                                                        "set 3: refused NG01\n");
        // A remote key sets nothing that could be asked: the one frame.
        QTest::newRow("a key is not checked") << QStringList{"--key", "ok"} << SimulatedSet::Mode::Answers
                                              << QByteArrayList{"mc 00 44"} << QList<bool>{false} << 2
                                              << QByteArray("all: no answer\n");
    }
    void everySet()
    {
        QFETCH(QStringList, args);
        QFETCH(SimulatedSet::Mode, thirdSet);
        QFETCH(QByteArrayList, frames);
        QFETCH(QList<bool>, answered);
        QFETCH(int, exitStatus);
        QFETCH(QByteArray, out);
        PtyPair pty;
        SimulatedLine line(pty);
        line.addSet(1);
        line.addSet(2);
        line.addSet(3, thirdSet).powerOn = thirdSet != SimulatedSet::Mode::Standby;
        Program program(iniFor(pty) + "Sets=1:Left,2,3\r\n");
        const QStringList common{"--sets", "all", "--timeout", "300"};
        const Run text = program.run(args + common);
        QCOMPARE(text.exitCode, exitStatus);
        QCOMPARE(line.frames(), frames);
        QCOMPARE(text.out, out);
        const Run json = program.run(args + common + QStringList{"--json"});
        QCOMPARE(json.exitCode, exitStatus);
        const QJsonArray array = QJsonDocument::fromJson(json.out).array();
        QCOMPARE(array.size(), answered.size());
        for (qsizetype i = 0; i < array.size(); ++i)
            QCOMPARE(array[i].toObject()["answered"].toBool(), answered[i]);
    }

    // Every set answering a frame to ID 0 at once garbles the line; the check asks each alone.
    void everySetAnswersAtOnce()
    {
        PtyPair pty;
        SimulatedLine line(pty);
        for (int id : {1, 2, 3})
            line.addSet(id).answersEveryone = true;
        Program program(iniFor(pty) + "Sets=1,2,3\r\n");
        const Run r = program.run({"--power", "off", "--sets", "all", "--json", "--timeout", "300"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(line.frames(), (QByteArrayList{"ka 00 00", "ka 01 ff", "ka 02 ff", "ka 03 ff"}));
        for (const QJsonValue &v : QJsonDocument::fromJson(r.out).array())
            QCOMPARE(v.toObject()["power"].toString(), QStringLiteral("off"));
    }

    // Without a roster "all" is the one frame to ID 0.
    void everySetWithoutARoster()
    {
        PtyPair pty;
        SimulatedLine line(pty);
        line.addSet(1);
        Program program(iniFor(pty));
        const Run r = program.run({"--power", "on", "--sets", "all", "--json", "--timeout", "300"});
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(line.frames(), QByteArrayList{"ka 00 01"});
        const QJsonArray array = QJsonDocument::fromJson(r.out).array();
        QCOMPARE(array.size(), 1);
        QCOMPARE(array[0].toObject()["id"].toInt(), 0);
    }

    // "All" chosen in the window leaves Set ID 00 in Tv.ini: with a roster, a command that names
    // no set is checked on each set as "--sets all" is; a key, no roster, or --set-id is one frame.
    void allChosenInTheWindow_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArrayList>("frames");
        QTest::addColumn<int>("exitStatus");
        QTest::newRow("a volume, a roster") << QByteArray("Sets=1,2\r\n") << QStringList{"--volume", "20"}
                                            << QByteArrayList{"kf 00 14", "kf 01 ff", "kf 02 ff"} << 0;
        QTest::newRow("status, a roster") << QByteArray("Sets=1,2\r\n") << QStringList{"--status"}
                                          << QByteArrayList{"ka 01 ff", "kf 01 ff", "ke 01 ff", "xb 01 ff",
                                                            "ka 02 ff", "kf 02 ff", "ke 02 ff", "xb 02 ff"}
                                          << 0;
        QTest::newRow("a key") << QByteArray("Sets=1,2\r\n") << QStringList{"--key", "ok"}
                               << QByteArrayList{"mc 00 44"} << 2;
        QTest::newRow("no roster") << QByteArray() << QStringList{"--volume", "20"} << QByteArrayList{"kf 00 14"}
                                   << 2;
        QTest::newRow("--set-id as typed") << QByteArray("Sets=1,2\r\n")
                                           << QStringList{"--volume", "20", "--set-id", "00"}
                                           << QByteArrayList{"kf 00 14"} << 2;
    }
    void allChosenInTheWindow()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, args);
        QFETCH(QByteArrayList, frames);
        QFETCH(int, exitStatus);
        PtyPair pty;
        SimulatedLine line(pty);
        line.addSet(1);
        line.addSet(2);
        Program program(iniFor(pty, "00") + ini);
        const Run r = program.run(args + QStringList{"--timeout", "300"});
        QCOMPARE(line.frames(), frames);
        QCOMPARE(r.exitCode, exitStatus);
    }

    // Two sets with one ID answer together, garbled: neither answer is taken for the set's.
    void twoSetsShareAnId()
    {
        PtyPair pty;
        SimulatedLine line(pty);
        line.addSet(3);
        line.addSet(3);
        Program program(iniFor(pty) + "Sets=3\r\n");
        const Run r = program.run({"--status", "--sets", "3", "--json", "--timeout", "300"});
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(QJsonDocument::fromJson(r.out).array()[0].toObject()["error"].toString(), QStringLiteral("no answer"));
    }

    void setsBadUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("says");
        QTest::newRow("with --set-id") << QStringList{"--status", "--sets", "1", "--set-id", "2"} << QByteArray("--set-id");
        QTest::newRow("with --send") << QStringList{"--send", "ka 1 ff", "--sets", "1"} << QByteArray("--send");
        QTest::newRow("out of range") << QStringList{"--status", "--sets", "1,100"} << QByteArray("--sets takes");
        QTest::newRow("backward range") << QStringList{"--status", "--sets", "4-1"} << QByteArray("--sets takes");
        QTest::newRow("all among others") << QStringList{"--status", "--sets", "all,1"} << QByteArray("all");
        QTest::newRow("a name not in the roster") << QStringList{"--status", "--sets", "1,Kitchen"}
                                                  << QByteArray("Kitchen");
        QTest::newRow("json without a command") << QStringList{"--json"} << QByteArray("--json");
    }
    void setsBadUsage()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, says);
        PtyPair pty;
        SimulatedSet set(pty);
        Program program(iniFor(pty) + "Sets=1:Left\r\n");
        const Run r = program.run(args);
        QCOMPARE(r.exitCode, 64);
        QVERIFY2(r.err.startsWith("lg-remote: ") && r.err.contains(says), r.err.constData());
        QTest::qWait(100);
        QCOMPARE(set.received(), QByteArray());
    }

    // Through a running window that holds the port: the same sets, the same array.
    void severalSetsThroughTheWindow()
    {
        WindowFixture f;
        f.writeIni("[RC]\r\nCB1=" + f.pty.slavePath().toLocal8Bit() + "\r\n");
        SimulatedLine line(f.pty);
        line.addSet(1);
        line.addSet(2, SimulatedSet::Mode::Standby).powerOn = false;
        MainWindow &w = f.create();
        HandoverServer server(w.link(), Handover::serverName());
        QVERIFY(server.isListening());
        Program program(iniFor(f.pty) + "Sets=1:Left,2\r\n");
        const Run status = Program::finish(
            *std::unique_ptr<QProcess>(program.start({"--status", "--json", "--sets", "1,2,4", "--timeout", "300"})));
        QCOMPARE(status.exitCode, 2);
        const QJsonArray array = QJsonDocument::fromJson(status.out).array();
        QCOMPARE(array.size(), 3);
        QCOMPARE(array[0].toObject()["power"].toString(), QStringLiteral("on"));
        QCOMPARE(array[1].toObject()["power"].toString(), QStringLiteral("off"));
        QCOMPARE(array[2].toObject()["error"].toString(), QStringLiteral("no answer"));

        const Run all = Program::finish(
            *std::unique_ptr<QProcess>(program.start({"--power", "on", "--sets", "all", "--timeout", "300"})));
        QCOMPARE(all.exitCode, 0);
        QCOMPARE(all.out, QByteArray("all: no answer\nset 1 (Left): took it\nset 2: took it\n"));
        QCOMPARE(line.frames().mid(12), (QByteArrayList{"ka 00 01", "ka 01 ff", "ka 02 ff"}));
    }

    // Every key of the table by its name, against the table's code.
    void everyKeyName()
    {
        Program program;
        const Run list = program.run({QStringLiteral("--key"), QStringLiteral("list")});
        QCOMPARE(list.exitCode, 0);
        const QByteArrayList names = list.out.trimmed().split('\n');
        QCOMPARE(names.size(), KeyTable::kKeyCount);
        for (const KeyTable::Key &key : KeyTable::kKeys)
            QVERIFY(names.contains(QByteArray(key.id.data(), qsizetype(key.id.size()))));
    }

    // The program without a command for the television: the console twin (the program under test
    // on Windows) prints its usage in its own name and ends, never opening the window; "/?" is
    // Windows' way to ask for help.
    void withoutACommand_data()
    {
        QTest::addColumn<QString>("platform"); // QSysInfo::kernelType() of the rows' platform
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("usageBegins"); // on standard output for status 0, else on standard error
        QTest::addColumn<QByteArray>("portNames");
        QTest::newRow("linux: --help") << "linux" << QStringList{"--help"} << 0
                                       << QByteArray("Usage: lg-remote [--log FILE]\n") << QByteArray("/dev/ttyUSB0");
        QTest::newRow("linux: /? is no option") << "linux" << QStringList{"/?"} << 64
                                                << QByteArray("lg-remote: unexpected argument \"/?\"\nUsage: lg-remote ")
                                                << QByteArray("/dev/ttyUSB0");
        QTest::newRow("windows: nothing") << "winnt" << QStringList{} << 64
                                          << QByteArray("Usage: lg-remote-cli COMMAND ") << QByteArray("COM3");
        QTest::newRow("windows: only the window's options")
            << "winnt" << QStringList{"--log", "x.log", "-platform", "windows"} << 64
            << QByteArray("Usage: lg-remote-cli COMMAND ") << QByteArray("COM3");
        QTest::newRow("windows: /?") << "winnt" << QStringList{"/?"} << 0 << QByteArray("Usage: lg-remote-cli COMMAND ")
                                     << QByteArray("COM3");
        QTest::newRow("windows: --help") << "winnt" << QStringList{"--help"} << 0
                                         << QByteArray("Usage: lg-remote-cli COMMAND ") << QByteArray("COM3");
    }
    void withoutACommand()
    {
        QFETCH(QString, platform);
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QByteArray, usageBegins);
        QFETCH(QByteArray, portNames);
        if (platform != QSysInfo::kernelType())
            QSKIP("the program's name and its help switches are those of another platform");
        Program program;
        const Run r = program.run(args);
        QCOMPARE(r.exitCode, status);
        const QByteArray &usage = status == 0 ? r.out : r.err;
        QVERIFY2(usage.startsWith(usageBegins), usage.constData());
        QVERIFY2(usage.contains(portNames), usage.constData());
        QCOMPARE((status == 0 ? r.err : r.out), QByteArray());
    }

    void badUsageWritesNothing_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("unknown option") << QStringList{"--frobnicate"};
        QTest::newRow("empty text") << QStringList{"--send", ""};
        QTest::newRow("text over 1 KiB") << QStringList{"--send", QString(1025, u'a')};
        QTest::newRow("carriage return") << QStringList{"--send", "ka 1 01\rka 1 00"};
        QTest::newRow("line feed") << QStringList{"--send", "ka 1 01\n"};
        QTest::newRow("not printable") << QStringList{"--send", QStringLiteral("ka 1 \u00ff")};
        QTest::newRow("bad volume") << QStringList{"--volume", "250"};
        QTest::newRow("unknown key") << QStringList{"--key", "teleport"};
        QTest::newRow("two commands") << QStringList{"--power", "on", "--status"};
    }
    void badUsageWritesNothing()
    {
        QFETCH(QStringList, args);
        PtyPair pty;
        SimulatedSet set(pty);
        Program program(iniFor(pty));
        const Run r = program.run(args);
        QCOMPARE(r.exitCode, 64);
        QVERIFY(r.err.startsWith("lg-remote: "));
        QVERIFY(r.err.contains("Usage:"));
        QTest::qWait(100);
        QCOMPARE(set.received(), QByteArray());
    }

    void setIdFromTvIniThatBreaksFrames()
    {
        PtyPair pty;
        SimulatedSet set(pty);
        Program program("[RC]\r\nEd1=\x01\r\nCB1=" + pty.slavePath().toLocal8Bit() + "\r\n");
        const Run r = program.run({QStringLiteral("--power"), QStringLiteral("on")});
        QCOMPARE(r.exitCode, 64);
        QCOMPARE(set.received(), QByteArray());
    }

    // Without a window, two command lines at once take turns on the port.
    void twoCommandLinesTakeTurns()
    {
        if (!TestPlatform::secondPortOpenIsRefused())
            QSKIP("this system lets a second program open a port that is open (Wine's COM ports are plain files)");
        PtyPair pty;
        SimulatedSet set(pty);
        set.answerDelay = 300ms;
        Program program(iniFor(pty));
        std::unique_ptr<QProcess> a(program.start({QStringLiteral("--power"), QStringLiteral("on")}));
        std::unique_ptr<QProcess> b(program.start({QStringLiteral("--mute"), QStringLiteral("on")}));
        QCOMPARE(Program::finish(*a).exitCode, 0);
        QCOMPARE(Program::finish(*b).exitCode, 0);
        QByteArrayList frames = set.frames();
        std::sort(frames.begin(), frames.end());
        QCOMPARE(frames, (QByteArrayList{"ka 1 01", "ke 1 00"}));
    }

    // A port that another program holds is waited for a moment, then reported.
    void portHeldByAnotherProgram()
    {
        PtyPair pty;
        auto holder = createSerialPort([&](const QString &) { return pty.slavePath(); });
        QVERIFY(holder->open(QStringLiteral("x")));
        if (!TestPlatform::secondPortOpenIsRefused())
            QSKIP("this system lets a second program open a port that is open");
        Program program(iniFor(pty));
        const Run r = program.run({QStringLiteral("--power"), QStringLiteral("on")});
        QCOMPARE(r.exitCode, 3);
        QVERIFY2(r.err.contains("in use by another program"), r.err.constData());
    }

    // A running window that holds the port takes the command's frame into its own queue, in order
    // with its clicks, and hands the answer back; the port is never opened a second time.
    void runningWindowTakesTheFrame()
    {
        WindowFixture f;
        f.writeIni("[RC]\r\nCB1=" + f.pty.slavePath().toLocal8Bit() + "\r\n");
        SimulatedSet set(f.pty);
        set.answerDelay = 200ms;
        MainWindow &w = f.create();
        HandoverServer server(w.link(), Handover::serverName());
        QVERIFY(server.isListening());

        Program program(iniFor(f.pty));
        const auto click = [&] {
            const QPoint at(28, 317); // volume up
            for (const auto &[type, button, held] :
                 {std::tuple{QEvent::MouseMove, Qt::NoButton, Qt::MouseButtons(Qt::NoButton)},
                  std::tuple{QEvent::MouseButtonPress, Qt::LeftButton, Qt::MouseButtons(Qt::LeftButton)},
                  std::tuple{QEvent::MouseButtonRelease, Qt::LeftButton, Qt::MouseButtons(Qt::NoButton)}}) {
                QMouseEvent e(type, QPointF(at), remotePicture(w)->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
                QApplication::sendEvent(remotePicture(w), &e);
            }
        };
        click();
        std::unique_ptr<QProcess> cli(program.start({QStringLiteral("--power"), QStringLiteral("off")}));
        QTRY_COMPARE(set.frames().size(), 2);
        click();
        const Run r = Program::finish(*cli);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("a 01 OK00x\n"));
        QTRY_COMPARE(set.frames().size(), 3);
        QCOMPARE(set.frames(), (QByteArrayList{"mc 1 02", "ka 1 00", "mc 1 02"}));
    }

    // A key handed over by a command line is a key a person asked for: the window's light shows
    // what became of it, as after a click. The command line's questions and set commands leave the
    // light alone.
    void handedOverKeyLightsTheLight_data()
    {
        QTest::addColumn<SimulatedSet::Mode>("mode");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<SignalLight::State>("light");
        QTest::addColumn<QString>("keyName");
        using M = SimulatedSet::Mode;
        using S = SignalLight::State;
        const QString volumeUp = QStringLiteral("Volume up, from the command line");
        QTest::newRow("key answered") << M::Answers << QStringList{"--key", "volume-up"} << 0 << S::Answered << volumeUp;
        QTest::newRow("key refused") << M::Refuses << QStringList{"--key", "volume-up"} << 1 << S::Refused << volumeUp;
        QTest::newRow("key unanswered, own time-out")
            << M::Silent << QStringList{"--key", "volume-up", "--timeout", "300"} << 2 << S::NoAnswer << volumeUp;
        QTest::newRow("key's frame sent as text")
            << M::Answers << QStringList{"--send", "mc 1 44"} << 0 << S::Answered << QStringLiteral("OK, from the command line");
        QTest::newRow("power") << M::Answers << QStringList{"--power", "on"} << 0 << S::Idle << QString();
        QTest::newRow("volume") << M::Answers << QStringList{"--volume", "20"} << 0 << S::Idle << QString();
        QTest::newRow("status") << M::Answers << QStringList{"--status"} << 0 << S::Idle << QString();
    }
    void handedOverKeyLightsTheLight()
    {
        QFETCH(SimulatedSet::Mode, mode);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(SignalLight::State, light);
        QFETCH(QString, keyName);
        WindowFixture f;
        f.writeIni("[RC]\r\nCB1=" + f.pty.slavePath().toLocal8Bit() + "\r\n");
        SimulatedSet set(f.pty, mode);
        MainWindow &w = f.create();
        HandoverServer server(w, Handover::serverName());
        QVERIFY(server.isListening());
        auto *shown = w.findChild<SignalLight *>(QStringLiteral("m_outcomeLight"));
        QSignalSpy lit(shown, &SignalLight::shown);

        Program program(iniFor(f.pty));
        const Run r = Program::finish(*std::unique_ptr<QProcess>(program.start(args)));
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(shown->state(), light);
        QCOMPARE(shown->keyName(), keyName);
        if (light == SignalLight::State::Idle)
            QCOMPARE(lit.size(), 0);
    }

    void twoCommandLinesThroughTheWindow()
    {
        WindowFixture f;
        f.writeIni("[RC]\r\nCB1=" + f.pty.slavePath().toLocal8Bit() + "\r\n");
        SimulatedSet set(f.pty);
        MainWindow &w = f.create();
        HandoverServer server(w.link(), Handover::serverName());
        Program program(iniFor(f.pty));
        std::unique_ptr<QProcess> a(program.start({QStringLiteral("--status")}));
        std::unique_ptr<QProcess> b(program.start({QStringLiteral("--volume"), QStringLiteral("30")}));
        const Run ra = Program::finish(*a);
        const Run rb = Program::finish(*b);
        QCOMPARE(ra.exitCode, 0);
        QCOMPARE(rb.exitCode, 0);
        QCOMPARE(rb.out, QByteArray("f 01 OK1ex\n"));
        QCOMPARE(set.frames().size(), 5);
        QVERIFY(set.frames().contains("kf 1 1E"));
    }

    // A window of another port is not this command's: it goes on by itself.
    void windowOfAnotherPortDeclines()
    {
        WindowFixture f; // its port is "Com1", mapped to its own pty
        MainWindow &w = f.create();
        HandoverServer server(w.link(), Handover::serverName());
        PtyPair pty;
        SimulatedSet set(pty);
        Program program(iniFor(pty));
        const Run r = program.run({QStringLiteral("--power"), QStringLiteral("on")});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QTRY_VERIFY2(set.frames() == QByteArrayList{"ka 1 01"},
                 qPrintable(QStringLiteral("the set read '%1'; the command line printed '%2' '%3'")
                                .arg(QString::fromLatin1(set.received().toPercentEncoding()),
                                     QString::fromLatin1(r.out), QString::fromLatin1(r.err))));
        QCOMPARE(f.serialBytes(60, 300), QByteArray());
    }

    // A socket file left where older versions kept theirs by one that crashed, or a program of this
    // user that takes connections and never answers (and does not hold the port): the command goes
    // on by itself after a short wait.
    void staleOrSilentSocket_data()
    {
        QTest::addColumn<bool>("silentWindow");
        QTest::newRow("stale socket file") << false;
        QTest::newRow("window that never answers") << true;
    }
    void staleOrSilentSocket()
    {
        QFETCH(bool, silentWindow);
        // Takes connections (the system does) and never reads or answers.
        HandoverListener silent;
        const QString stale = Handover::olderServerNames().value(0);
        if (silentWindow) {
            QVERIFY(silent.listen(Handover::serverName()));
        } else {
            QDir().mkpath(QFileInfo(stale).path());
            QFile::remove(stale);
            if (!TestPlatform::leaveStaleLocalSocket(stale))
                QSKIP("a named pipe leaves nothing behind when its server goes");
        }
        PtyPair pty;
        SimulatedSet set(pty);
        Program program(iniFor(pty));
        const Run r = program.run({QStringLiteral("--mute"), QStringLiteral("off")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(set.frames(), QByteArrayList{"ke 1 01"});
        if (!silentWindow)
            QFile::remove(stale);
    }

    // A second window leaves the socket to the first, which goes on serving; the socket goes with
    // the window that has it, and the next window takes the name.
    void secondWindowLeavesTheSocketToTheFirst()
    {
        WindowFixture f;
        SimulatedSet set(f.pty);
        MainWindow &w = f.create();
        const QString name = Handover::serverName();
        auto first = std::make_unique<HandoverServer>(w.link(), name);
        QVERIFY(first->isListening());
        HandoverServer second(w.link(), name);
        QVERIFY(!second.isListening());
        HandoverClient client;
        QCOMPARE(meanwhile([&] { return client.connectTo(name, 2000ms); }), HandoverClient::Reach::Connected);
        QVERIFY(meanwhile([&] { return client.send(Handover::encode({QStringLiteral("Com1"), 1000ms, {"ka 1 ff"}}), 2000ms); }));
        QTRY_COMPARE(set.frames(), QByteArrayList{"ka 1 ff"});
        first.reset();
        HandoverClient nobody;
        QCOMPARE(meanwhile([&] { return nobody.connectTo(name, 500ms); }), HandoverClient::Reach::NoWindow);
        HandoverServer third(w.link(), name);
        QVERIFY(third.isListening());
    }

    // Clients that send garbage, too much, or nothing: the window closes them and goes on.
    void handOverSocketStandsGarbage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("garbage") << QByteArray("hello there\n");
        QTest::newRow("binary") << QByteArray("\x00\xff\x10\n", 4);
        QTest::newRow("no line end") << QByteArray(20000, 'x');
        QTest::newRow("frame with a CR") << Handover::encode({QStringLiteral("Com1"), 1000ms, {"ka 1 01\rmc 1 02"}});
        QTest::newRow("too many frames")
            << Handover::encode({QStringLiteral("Com1"), 1000ms, QByteArrayList(Handover::kMaxFrames + 1, "ka 1 ff")});
        QTest::newRow("nothing") << QByteArray();
    }
    void handOverSocketStandsGarbage()
    {
        QFETCH(QByteArray, bytes);
        WindowFixture f;
        SimulatedSet set(f.pty);
        MainWindow &w = f.create();
        const QString name = Handover::serverName();
        HandoverServer server(w.link(), name);
        HandoverClient client;
        QCOMPARE(meanwhile([&] { return client.connectTo(name, 2000ms); }), HandoverClient::Reach::Connected);
        QVERIFY(meanwhile([&] { return client.send(bytes, 2000ms); }));
        // Closed by the window: at once, or after its wait for a request; without a word.
        std::optional<QByteArray> word;
        QTRY_VERIFY_WITH_TIMEOUT(client.isClosed() || word || (word = client.readLine(0ms)), 5000);
        QCOMPARE(word, std::nullopt);
        QTest::qWait(100);
        QCOMPARE(set.received(), QByteArray());
        // And the window still serves.
        word.reset();
        HandoverClient good;
        QCOMPARE(meanwhile([&] { return good.connectTo(name, 2000ms); }), HandoverClient::Reach::Connected);
        QVERIFY(meanwhile([&] { return good.send(Handover::encode({QStringLiteral("Com1"), 1000ms, {"ka 1 ff"}}), 2000ms); }));
        QTRY_VERIFY(word.has_value() || (word = good.readLine(0ms)).has_value());
        QCOMPARE(Handover::decodeReply(*word).value_or(Handover::Reply{}).kind, Handover::Reply::Kind::Accepted);
        QTRY_COMPARE(set.frames(), QByteArrayList{"ka 1 ff"});
    }

    // The window's hand-over is found from cron, ssh or a terminal alike: with the session's
    // runtime folder, another one, or none.
    void handOverFoundWhateverTheEnvironment_data()
    {
        QTest::addColumn<QString>("runtime"); // the command line's XDG_RUNTIME_DIR; null: unset
        QTest::newRow("set, the window's") << m_runtime.path();
        QTest::newRow("another one") << QDir::tempPath();
        QTest::newRow("unset") << QString();
    }
    void handOverFoundWhateverTheEnvironment()
    {
        QFETCH(QString, runtime);
        WindowFixture f;
        f.writeIni("[RC]\r\nCB1=" + f.pty.slavePath().toLocal8Bit() + "\r\n");
        SimulatedSet set(f.pty);
        MainWindow &w = f.create();
        HandoverServer server(w.link(), Handover::serverName());
        QVERIFY(server.isListening());
        Program program(iniFor(f.pty));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (runtime.isNull())
            environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        else
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        std::unique_ptr<QProcess> cli(program.start({QStringLiteral("--power"), QStringLiteral("on")}, environment));
        const Run r = Program::finish(*cli);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("a 01 OK01x\n"));
        QCOMPARE(set.frames(), QByteArrayList{"ka 1 01"});
    }

    // A window that is stopped for a moment after the command line has handed its request over
    // still carries it out, once; the command line waits for it and never tries the port meanwhile.
    void windowStoppedForAMoment()
    {
        if (!TestPlatform::secondPortOpenIsRefused())
            QSKIP("this system lets a second program open a port that is open (Wine's COM ports are plain files), so "
                  "a window that holds the port cannot be told from a program that does not");
        WindowFixture f;
        f.writeIni("[RC]\r\nCB1=" + f.pty.slavePath().toLocal8Bit() + "\r\n");
        SimulatedSet set(f.pty);
        MainWindow &w = f.create();
        HandoverServer server(w.link(), Handover::serverName());
        Program program(iniFor(f.pty));
        std::unique_ptr<QProcess> cli(program.start({QStringLiteral("--power"), QStringLiteral("off")}));
        QVERIFY(cli->waitForStarted(5000));
        // The window's thread does nothing for longer than the command line's first wait.
        std::this_thread::sleep_for(2 * Handover::kAcceptWait + 300ms);
        const Run r = Program::finish(*cli);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("a 01 OK00x\n"));
        QTest::qWait(300);
        QCOMPARE(set.frames(), QByteArrayList{"ka 1 00"});
    }

    // Another user's program reaches the window's socket (its name is open to all) and is not
    // served: the window closes the connection without a word and sends nothing.
    void anotherUserIsNotServed()
    {
        WindowFixture f;
        f.writeIni("[RC]\r\nCB1=" + f.pty.slavePath().toLocal8Bit() + "\r\n");
        SimulatedSet set(f.pty);
        MainWindow &w = f.create();
        HandoverServer server(w.link(), Handover::serverName());
        QProcess peer;
        if (!TestPlatform::runAsAnotherUser(peer))
            QSKIP("a second user needs a test run by root (and Wine has one user; the pipe's access list is read back instead)");
        peer.start(QStringLiteral(LG_HANDOVER_PEER), {QStringLiteral("send"), Handover::serverName(), w.link().portName()});
        QVERIFY(QTest::qWaitFor([&] { return peer.state() == QProcess::NotRunning; }, 20000));
        // It is told the window is another user's, and the window, told the same of it, says nothing.
        QCOMPARE(peer.readAllStandardOutput().trimmed(),
                 QByteArray::number(int(HandoverClient::Reach::Foreign)) + " closed");
        QTest::qWait(200);
        QCOMPARE(set.received(), QByteArray());
    }

    // Another user took the window's name first: the window says so, and a command line for the
    // port that the window holds says so too (exit 4), never that the port is in use. With no
    // window, the command line opens the port itself.
    void nameTakenByAnotherUser_data()
    {
        QTest::addColumn<bool>("window");
        QTest::newRow("a window holds the port") << true;
        QTest::newRow("no window") << false;
    }
    void nameTakenByAnotherUser()
    {
        QFETCH(bool, window);
        QProcess squatter;
        if (!TestPlatform::runAsAnotherUser(squatter))
            QSKIP("a second user needs a test run by root (and Wine has one user; the pipe's access list is read back instead)");
        squatter.start(QStringLiteral(LG_HANDOVER_PEER), {QStringLiteral("listen"), Handover::serverName()});
        QVERIFY(squatter.waitForReadyRead(10000));
        QCOMPARE(squatter.readLine().trimmed(), QByteArray("listening"));
        const auto cleanUp = qScopeGuard([&] {
            squatter.kill();
            squatter.waitForFinished(5000);
        });
        WindowFixture f;
        f.writeIni("[RC]\r\nCB1=" + f.pty.slavePath().toLocal8Bit() + "\r\n");
        SimulatedSet set(f.pty);
        Program program(iniFor(f.pty));
        if (!window) {
            const Run r = program.run({QStringLiteral("--power"), QStringLiteral("on")});
            QCOMPARE(r.exitCode, 0);
            QCOMPARE(set.frames(), QByteArrayList{"ka 1 01"});
            return;
        }
        MainWindow &w = f.create();
        HandoverServer server(w.link(), Handover::serverName());
        QSignalSpy unavailable(&server, &HandoverServer::unavailable);
        QVERIFY(!server.isListening());
        QVERIFY2(server.unavailableReason().contains(QLatin1String("another user (nobody")), qPrintable(server.unavailableReason()));
        QTRY_COMPARE(unavailable.size(), 1);
        QCOMPARE(unavailable[0][0].toString(), server.unavailableReason());
        const Run r = program.run({QStringLiteral("--power"), QStringLiteral("on")});
        QCOMPARE(r.exitCode, 4);
        QVERIFY2(r.err.startsWith("lg-remote: the running window cannot be reached: a program of another user (nobody"), r.err.constData());
        QVERIFY2(!r.err.contains("in use"), r.err.constData());
        QCOMPARE(set.received(), QByteArray());
    }

    // A window of an older version, where older versions listened: the command line says so
    // instead of guessing at its words or trying the port it holds.
    void olderWindow()
    {
        const QString older = Handover::olderServerNames().value(0);
        QVERIFY(!older.isEmpty());
        QDir().mkpath(QFileInfo(older).path());
        QLocalServer::removeServer(older);
        QLocalServer server;
        QVERIFY(server.listen(older));
        PtyPair pty;
        SimulatedSet set(pty);
        Program program(iniFor(pty));
        const Run r = program.run({QStringLiteral("--power"), QStringLiteral("on")});
        server.close();
        QCOMPARE(r.exitCode, 4);
        QVERIFY2(r.err.startsWith("lg-remote: the running window cannot be reached: a window of an older version"), r.err.constData());
        QCOMPARE(set.received(), QByteArray());
    }

    // A window that speaks another version of the hand-over tells the command line which one, and
    // the command line says so (exit 4); this window tells a command line of another version the same.
    void windowOfAnotherVersion()
    {
        // A window of a later version, as this one's command line meets it.
        HandoverListener later;
        QVERIFY(later.listen(Handover::serverName()));
        connect(&later, &HandoverListener::newConnection, &later, [&] {
            while (HandoverSocket *socket = later.nextPendingConnection()) {
                socket->setParent(&later);
                socket->write("NO version " + QByteArray::number(Handover::kVersion + 1) + '\n');
                socket->disconnectFromServer();
            }
        });
        PtyPair pty;
        SimulatedSet set(pty);
        Program program(iniFor(pty));
        const Run r = program.run({QStringLiteral("--power"), QStringLiteral("on")});
        later.close();
        QCOMPARE(r.exitCode, 4);
        QVERIFY2(r.err.contains(QStringLiteral("another version (hand-over version %1").arg(Handover::kVersion + 1).toLatin1()),
                 r.err.constData());
        QCOMPARE(set.received(), QByteArray());

        // A command line of a later version, as this window meets it.
        WindowFixture f;
        SimulatedSet windowSet(f.pty);
        MainWindow &w = f.create();
        HandoverServer server(w.link(), Handover::serverName());
        HandoverClient client;
        QCOMPARE(meanwhile([&] { return client.connectTo(Handover::serverName(), 2000ms); }),
                 HandoverClient::Reach::Connected);
        QVERIFY(meanwhile([&] {
            return client.send("LGR" + QByteArray::number(Handover::kVersion + 1) + " 436f6d31 1000 6b612031203031\n", 2000ms);
        }));
        std::optional<QByteArray> reply;
        QTRY_VERIFY(reply.has_value() || (reply = client.readLine(0ms)).has_value());
        QCOMPARE(*reply, Handover::otherVersion());
        QTest::qWait(100);
        QCOMPARE(windowSet.received(), QByteArray());
    }

    // The Windows pipe is open to its user alone, as its access list, read back, says.
    void pipeOpenToThisUserAlone()
    {
        WindowFixture f;
        MainWindow &w = f.create();
        HandoverServer server(w.link(), Handover::serverName());
        QVERIFY(server.isListening());
        const std::optional<bool> alone = TestPlatform::pipeAdmitsThisUserAlone(Handover::serverName());
        if (!alone)
            QSKIP("local sockets are no pipes here: the socket's peer is checked instead (anotherUserIsNotServed)");
        QVERIFY(*alone);
    }
};

int main(int argc, char *argv[])
{
    // Before any thread: this test's windows and command lines meet only each other, never a
    // window of the user's session or of another test.
    TestPlatform::privateLocalSocketNames();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestCommandLine test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_commandline.moc"
