// The program as built, ended by a signal as a logout, a shutdown or `kill` ends it: the closing
// frames go out and the settings are saved before it exits.
#include "ptypair.h"
#include "testplatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

class TestSessionEnd : public QObject
{
    Q_OBJECT

private slots:
    void signalClosesAsTheUserWould_data()
    {
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("SIGTERM") << QByteArray("TERM");
        QTest::newRow("SIGINT") << QByteArray("INT");
        QTest::newRow("SIGHUP") << QByteArray("HUP");
    }
    void signalClosesAsTheUserWould()
    {
        QFETCH(QByteArray, signal);
        PtyPair pty;
        QVERIFY(pty.isValid());
        // A portable copy in a folder of its own, so that its Tv.ini lies beside it.
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("lg-remote"));
        QVERIFY(QFile::copy(QStringLiteral(LG_PROGRAM_FILE), program));
        QVERIFY(QFile::copy(QStringLiteral(LG_WINDOW_MODULE_FILE), dir.filePath(QFileInfo(QStringLiteral(LG_WINDOW_MODULE_FILE)).fileName())));
        QFile ini(dir.filePath(QStringLiteral("Tv.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[RC]\r\nEd1=3\r\nCB1=" + pty.slavePath().toLocal8Bit() + "\r\n");
        ini.close();

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, {});
        QVERIFY(process.waitForStarted());
        // The program has set the line up once the pty runs at 9600 baud.
        QTRY_COMPARE_WITH_TIMEOUT(pty.lineSettings().baud, 9600, 10000);
        QTest::qWait(200); // and its event loop runs

        QVERIFY(TestPlatform::sendSignal(process.processId(), signal));
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(pty.readUntilQuiet(100ms, 2000ms), QByteArray("km 3 FF\rkl 3 FF\r"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray saved = ini.readAll();
        QVERIFY2(saved.startsWith("[RC]\r\n") && saved.contains("Ed1=3\r\n") && saved.contains("ChB1=0\r\n"), saved.constData());
    }
};

QTEST_GUILESS_MAIN(TestSessionEnd)
#include "tst_sessionend.moc"
