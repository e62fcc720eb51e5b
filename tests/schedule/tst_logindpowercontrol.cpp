// The logind backend against a stand-in logind on a private message bus of the test's own: the
// system bus is never touched, so nothing here can power the machine off.
#include "schedule/powercontrol_logind.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <unistd.h>

namespace {

const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");

// What the stand-in was asked, from whichever thread asks.
struct CallLog
{
    void add(const QString &call)
    {
        const QMutexLocker lock(&mutex);
        calls.append(call);
    }
    QStringList take()
    {
        const QMutexLocker lock(&mutex);
        // Reading and emptying happen under one lock, so no call is lost in between, and each
        // take() returns only what came in since the last one.
        return std::exchange(calls, {});
    }
    QMutex mutex;
    QStringList calls;
    bool refuse = false; // set before a request only
};

} // namespace

// The class info sets the interface name under which the slots are exported, and the slot names
// serve as the D-Bus method names, so both must match what the backend calls. QDBusContext
// provides the error reply.
class StandInManager : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit StandInManager(CallLog &log)
        : m_log(log)
    {
    }

public slots:
    // The bool is formatted as a number: "PowerOff 0" stands for a request that does not allow
    // interactive authentication.
    void PowerOff(bool interactive) { answer(QStringLiteral("PowerOff %1").arg(interactive)); }
    void Reboot(bool interactive) { answer(QStringLiteral("Reboot %1").arg(interactive)); }
    QDBusObjectPath GetSessionByPID(uint pid)
    {
        // When the request is refused, answer() has already sent the error, and Qt then ignores
        // the path returned below.
        answer(QStringLiteral("GetSessionByPID %1").arg(pid));
        return QDBusObjectPath(kSessionPath);
    }

private:
    void answer(const QString &call)
    {
        // Logged before the refusal, so a test can also count the requests that were turned down.
        m_log.add(call);
        if (m_log.refuse)
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Interactive authentication required."));
    }
    CallLog &m_log;
};

class StandInSession : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
public:
    explicit StandInSession(CallLog &log)
        : m_log(log)
    {
    }

public slots:
    // Records the object path the call was addressed to, which shows that the backend used the
    // path from the lookup.
    void Terminate() { m_log.add(QStringLiteral("Terminate %1").arg(message().path())); }

private:
    CallLog &m_log;
};

class TestLogindPowerControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed (Debian package dbus-daemon); the logind backend is not tested");
        QVERIFY(m_dir.isValid());

        // A bus of our own: listens in the test's folder only, lets anyone own any name.
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig>\n"
                       "  <type>session</type>\n"
                       "  <listen>unix:dir=%1</listen>\n"
                       "  <auth>EXTERNAL</auth>\n"
                       "  <policy context=\"default\">\n"
                       "    <allow send_destination=\"*\"/>\n"
                       "    <allow receive_sender=\"*\"/>\n"
                       "    <allow own=\"*\"/>\n"
                       "  </policy>\n"
                       "</busconfig>\n")
                       .arg(m_dir.path())
                       .toUtf8());
        // The daemon reads the configuration as soon as it starts, so the text has to be on disk
        // by then.
        file.close();

        // The daemon picks the socket's name within the folder itself, so its address is read from
        // standard output. Without --nofork it could leave this process, and terminate() in
        // cleanupTestCase() would miss it.
        m_daemon.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--print-address=1"),
                                QStringLiteral("--nofork")});
        QVERIFY2(m_daemon.waitForStarted(), qPrintable(m_daemon.errorString()));
        // Waits up to ten seconds for a complete line, so that readLine() does not return half an
        // address.
        QTRY_VERIFY_WITH_TIMEOUT(m_daemon.canReadLine(), 10000);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QVERIFY(!m_address.isEmpty());

        // The stand-in answers from its own thread: the backend blocks this one while it waits.
        m_thread.start();
        // Created without a parent, since an object with one cannot be moved to another thread;
        // cleanupTestCase() deletes both.
        m_manager = new StandInManager(m_log);
        m_session = new StandInSession(m_log);
        m_manager->moveToThread(&m_thread);
        m_session->moveToThread(&m_thread);
        QDBusConnection logind = QDBusConnection::connectToBus(m_address, QStringLiteral("stand-in-logind"));
        QVERIFY(logind.isConnected());
        // The objects are registered before the service name, so whoever finds the name also finds
        // something that answers.
        QVERIFY(logind.registerObject(LogindPowerControl::kManagerPath, m_manager, QDBusConnection::ExportAllSlots));
        QVERIFY(logind.registerObject(kSessionPath, m_session, QDBusConnection::ExportAllSlots));
        QVERIFY(logind.registerService(LogindPowerControl::kService));

        m_client = QDBusConnection::connectToBus(m_address, QStringLiteral("backend"));
        QVERIFY(m_client.isConnected());
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("backend"));
        QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-logind"));
        m_thread.quit();
        m_thread.wait();
        delete m_manager;
        delete m_session;
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(5000);
        }
    }

    // Runs before every test and every data row, so neither leftover calls nor a refusal carry
    // over to the next one.
    void init() { m_log.take(); m_log.refuse = false; }

    void requests_data()
    {
        QTest::addColumn<quint32>("flags");
        QTest::addColumn<QStringList>("expected");
        // The backend runs inside this process, so the session it looks up has to be the one of
        // this process ID.
        const QString pid = QString::number(::getpid());
        QTest::newRow("forced power-off (the schedule's 12)")
            << (ExitFlags::kForce | ExitFlags::kPowerOff) << QStringList{"PowerOff 0"};
        QTest::newRow("power-off") << ExitFlags::kPowerOff << QStringList{"PowerOff 0"};
        // Shutdown and power-off, forced or not, all end in the same logind call.
        QTest::newRow("shutdown") << ExitFlags::kShutdown << QStringList{"PowerOff 0"};
        QTest::newRow("forced reboot") << (ExitFlags::kForce | ExitFlags::kReboot) << QStringList{"Reboot 0"};
        QTest::newRow("log-off ends the own session")
            << ExitFlags::kLogOff << QStringList{"GetSessionByPID " + pid, "Terminate " + kSessionPath};
    }
    void requests()
    {
        QFETCH(quint32, flags);
        QFETCH(QStringList, expected);
        LogindPowerControl control(m_client);
        QVERIFY(control.exitWindows(flags));
        QCOMPARE(m_log.take(), expected);
    }

    void refusedRequestReportsFailure()
    {
        m_log.refuse = true;
        LogindPowerControl control(m_client);
        QVERIFY(!control.exitWindows(ExitFlags::kForce | ExitFlags::kPowerOff));
        // Exactly one entry: a refused request is not tried again, with interactive authentication
        // or without.
        QCOMPARE(m_log.take(), QStringList{"PowerOff 0"});
        QVERIFY(!control.exitWindows(ExitFlags::kLogOff));
        QCOMPARE(m_log.take().size(), 1); // no session to terminate when the lookup fails
    }

    void busWithoutLogindReportsFailure()
    {
        QDBusConnection bare = QDBusConnection::connectToBus(m_address, QStringLiteral("bare"));
        QVERIFY(bare.isConnected());
        // Same bus, but the request goes nowhere once the stand-in has given up its name.
        QDBusConnection logind(QStringLiteral("stand-in-logind"));
        // The connection is looked up by the name given in initTestCase(); releasing the service
        // here affects the whole bus.
        QVERIFY(logind.unregisterService(LogindPowerControl::kService));
        LogindPowerControl control(bare);
        const bool result = control.exitWindows(ExitFlags::kForce | ExitFlags::kPowerOff);
        // The name is taken back before the result is checked: a failing QVERIFY returns at once
        // and would leave later tests without a logind.
        QVERIFY(logind.registerService(LogindPowerControl::kService));
        QVERIFY(!result);
        QVERIFY(m_log.take().isEmpty());
        QDBusConnection::disconnectFromBus(QStringLiteral("bare"));
    }

    void noBusReportsFailure()
    {
        // Nothing creates this socket, so connecting fails and the backend is handed a connection
        // that was never open.
        const QString socket = m_dir.filePath(QStringLiteral("nobody-listens"));
        QDBusConnection dead = QDBusConnection::connectToBus(QStringLiteral("unix:path=") + socket,
                                                             QStringLiteral("dead"));
        QVERIFY(!dead.isConnected());
        LogindPowerControl control(dead);
        QVERIFY(!control.exitWindows(ExitFlags::kForce | ExitFlags::kPowerOff));
        QDBusConnection::disconnectFromBus(QStringLiteral("dead"));
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QThread m_thread;
    CallLog m_log;
    StandInManager *m_manager = nullptr;
    StandInSession *m_session = nullptr;
    // QDBusConnection has no default constructor. No connection of this name is opened, so the
    // member stays unconnected until initTestCase() assigns the real one.
    QDBusConnection m_client{QStringLiteral("unset")};
};

QTEST_GUILESS_MAIN(TestLogindPowerControl)
#include "tst_logindpowercontrol.moc"
