// Start-up and shut-down of the whole window: settings restored, port opened, frames and file at close.
#include "windowfixture.h"

#include "settings/colorvalue.h"
#include "widgets/timeedit.h"
#include "widgets/pagecontrol.h"
#include "widgets/picturecontrol.h"
#include "settings/profilefile.h"
#include "widgets/gradientbutton.h"
#include "widgets/gradientcheckbox.h"
#include "widgets/roundedpanel.h"
#include "widgets/gradientradiobutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

const QByteArray kFirstRunFile = "[RC]\r\n"
                                 "Left=940\r\n"
                                 "Top=50\r\n"
                                 "Ed1=1\r\n"
                                 "CB1=Com1\r\n"
                                 "RbCB=0\r\n"
                                 "P1Color=9478357\r\n"
                                 "P2Color=10526933\r\n"
                                 "P4Color=9478357\r\n"
                                 "IP=127.0.0.1\r\n"
                                 "ChB1=0\r\n";

// The program's choice for a copy taken as installed, with one administrator's Tv.ini.
std::function<SettingsLocation(const QString &)> installedCopy(const QString &userFolder, const QString &systemIni)
{
    return [userFolder, systemIni](const QString &exePath) {
        SettingsLocation::Facts facts = SettingsLocation::onDisk(exePath, userFolder);
        facts.installed = true;
        facts.defaultsPaths = {systemIni};
        return SettingsLocation::choose(facts);
    };
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void firstRun()
    {
        WindowFixture f;
        MainWindow &w = f.create();
        QCOMPARE(w.pos(), QPoint(940, 50));
        QCOMPARE(w.windowTitle(), QStringLiteral("LG"));
        QCOMPARE(w.setId(), QStringLiteral("1"));
        QCOMPARE(setIdEdit(w)->text(), QStringLiteral("1"));
        QCOMPARE(portCombo(w)->currentText(), QStringLiteral("Com1"));
        QCOMPARE(f.openedNames, QStringList{QStringLiteral("Com1")});
        QVERIFY(w.link().isOpen());
        QVERIFY(!networkCheck(w)->isChecked());
        QVERIFY(!stayOnTopCheck(w)->isChecked());
        QCOMPARE(hostEdit(w)->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(setupPanel(w)->color(), QColor(0xD5, 0xA0, 0xA0));
        QCOMPARE(networkPanel(w)->color(), QColor(0xD5, 0xA0, 0x90));
        QCOMPARE(timerPanel(w)->color(), QColor(0xD5, 0xA0, 0x90));
        QCOMPARE(pages(w)->activePage(), remotePage(w));
        QVERIFY(!QFile::exists(f.iniPath())); // nothing is created at start-up

        QVERIFY(f.closeWindow());
        QCOMPARE(f.serialBytes(), QByteArray("km 1 FF\rkl 1 FF\r"));
        QCOMPARE(f.iniContents(), kFirstRunFile);
        QVERIFY(f.errors.isEmpty());
    }

    void settingsRestored_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty Ed1") << QByteArray("[RC]\r\nEd1=\r\n") << "close" << "km  FF\rkl  FF\r";
        QTest::newRow("Ed1 5") << QByteArray("[RC]\r\nEd1=5\r\n") << "close" << "km 5 FF\rkl 5 FF\r";
        QTest::newRow("P2Color $FF") << QByteArray("[RC]\r\nP2Color=$FF\r\n") << "P2" << "#ff0000";
        QTest::newRow("P2Color 0xFF") << QByteArray("[RC]\r\nP2Color=0xFF\r\n") << "P2" << "#ff0000";
        QTest::newRow("P2Color word") << QByteArray("[RC]\r\nP2Color=red\r\n") << "P2" << "#d5a0a0";
        QTest::newRow("colour with top byte") << QByteArray("[RC]\r\nP1Color=-16777216\r\n") << "P1" << "#000000";
        QTest::newRow("ChB1 yes") << QByteArray("[RC]\r\nChB1=yes\r\n") << "ChB1" << "0";
        QTest::newRow("ChB1 1") << QByteArray("[RC]\r\nChB1=1\r\n") << "ChB1" << "1";
        QTest::newRow("RbCB 1") << QByteArray("[RC]\r\nRbCB=1\r\n") << "RbCB" << "1";
        QTest::newRow("Left -1200 on no screen") << QByteArray("[RC]\r\nLeft=-1200\r\nTop=30000\r\n") << "pos" << "940,50";
        QTest::newRow("Left -100, partly on the screen") << QByteArray("[RC]\r\nLeft=-100\r\nTop=0\r\n") << "pos" << "-100,0";
        QTest::newRow("CB1 free text") << QByteArray("[RC]\r\nCB1=/dev/ttyUSB0\r\n") << "port" << "/dev/ttyUSB0";
        QTest::newRow("long CB1 shows its start") << QByteArray("[RC]\r\nCB1=/dev/serial/by-id/usb-FTDI\r\n") << "cursor" << "0";
        QTest::newRow("IP") << QByteArray("[RC]\r\nIP=tv-pc.local\r\n") << "IP" << "tv-pc.local";
        QTest::newRow("garbage file") << QByteArray("\x00\x01\xff[[[]]\n=\n[RC\n", 16) << "close" << "km 1 FF\rkl 1 FF\r";
    }
    void settingsRestored()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, what);
        QFETCH(QString, expected);
        WindowFixture f(ini);
        MainWindow &w = f.create();
        QString actual;
        if (what == QLatin1String("close")) {
            QVERIFY(f.closeWindow());
            actual = QString::fromLatin1(f.serialBytes());
        } else if (what == QLatin1String("P1")) {
            actual = networkPanel(w)->color().name();
        } else if (what == QLatin1String("P2")) {
            actual = setupPanel(w)->color().name();
        } else if (what == QLatin1String("ChB1")) {
            actual = stayOnTopCheck(w)->isChecked() ? "1" : "0";
        } else if (what == QLatin1String("RbCB")) {
            actual = networkCheck(w)->isChecked() ? "1" : "0";
        } else if (what == QLatin1String("pos")) {
            actual = QStringLiteral("%1,%2").arg(w.x()).arg(w.y());
        } else if (what == QLatin1String("port")) {
            actual = f.openedNames.join(u'|');
        } else if (what == QLatin1String("cursor")) {
            actual = QString::number(portCombo(w)->lineEdit()->cursorPosition());
        } else if (what == QLatin1String("IP")) {
            actual = hostEdit(w)->text();
        }
        QCOMPARE(actual, expected);
    }

    void setIdTakenFromTheFile()
    {
        WindowFixture f("[RC]\r\nEd1=5\r\n");
        MainWindow &w = f.create();
        QCOMPARE(w.setId(), QStringLiteral("5"));
        QCOMPARE(setIdEdit(w)->text(), QStringLiteral("5"));
    }

    void setIdFollowsTheField()
    {
        WindowFixture f;
        MainWindow &w = f.create();
        setIdEdit(w)->setText(QStringLiteral(" 01 "));
        QCOMPARE(w.setId(), QStringLiteral(" 01 "));
        // Taken as typed into the very next frame: no trimming, no leading zero dropped.
        QVERIFY(f.closeWindow());
        QCOMPARE(f.serialBytes(), QByteArray("km  01  FF\rkl  01  FF\r"));
    }

    void changedSettingsSurviveARestart()
    {
        WindowFixture f;
        {
            MainWindow &w = f.create();
            w.move(123, 456);
            setIdEdit(w)->setText(QStringLiteral("7"));
            portCombo(w)->setEditText(QStringLiteral("Com3"));
            networkCheck(w)->setChecked(true);
            hostEdit(w)->setText(QStringLiteral("192.0.2.1"));
            stayOnTopCheck(w)->setChecked(true);
            networkPanel(w)->setColor(QColor(1, 2, 3));
            setupPanel(w)->setColor(QColor(4, 5, 6));
            timerPanel(w)->setColor(QColor(7, 8, 9));
            QVERIFY(f.closeWindow());
        }
        WindowFixture g(f.iniContents());
        MainWindow &w = g.create();
        QCOMPARE(w.pos(), QPoint(123, 456));
        QCOMPARE(w.setId(), QStringLiteral("7"));
        QCOMPARE(g.openedNames, QStringList{QStringLiteral("Com3")});
        QVERIFY(networkCheck(w)->isChecked());
        QCOMPARE(hostEdit(w)->text(), QStringLiteral("192.0.2.1"));
        QVERIFY(stayOnTopCheck(w)->isChecked());
        QCOMPARE(networkPanel(w)->color(), QColor(1, 2, 3));
        QCOMPARE(setupPanel(w)->color(), QColor(4, 5, 6));
        QCOMPARE(timerPanel(w)->color(), QColor(7, 8, 9));
        QCOMPARE(ColorValue::fromRgb(networkPanel(w)->color().rgb()), 0x030201);
    }

    void rewriteKeepsForeignContent()
    {
        const QByteArray before = "; comment\r\n[Mine]\r\nA=1\r\n[RC]\r\nextra=1\r\nTop=7\r\n";
        WindowFixture f(before);
        f.create();
        QVERIFY(f.closeWindow());
        const QByteArray after = f.iniContents();
        QVERIFY(after.startsWith("; comment\r\n[Mine]\r\nA=1\r\n[RC]\r\nextra=1\r\nTop=7\r\nLeft=940\r\nEd1=1\r\n"));
        QVERIFY(after.endsWith("ChB1=0\r\n"));
    }

    // Beside the program it cannot be written any more: the user's own folder takes the settings.
    void settingsGoToTheUserFolderWhenTheProgramFolderFails()
    {
        WindowFixture f;
        f.create();
        // Something that is not a file takes the settings' place while the program runs; no user,
        // root included, can write a settings file there.
        QVERIFY(QDir(f.dir()).mkdir(QStringLiteral("Tv.ini")));
        QVERIFY(f.closeWindow());
        QCOMPARE(f.serialBytes(), QByteArray("km 1 FF\rkl 1 FF\r"));
        QVERIFY(f.errors.isEmpty());
        QFile saved(f.userIniPath());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), kFirstRunFile);
    }

    // Installed: the program's folder cannot be written, and an administrator left defaults there.
    // They are read at the first start; the save goes to the user's folder and leaves them as
    // they were; the next start reads the user's file.
    void administratorsDefaultsThenTheUsersOwnFile()
    {
        // The program's folder and its Tv.ini as an ordinary user finds them: not writable.
        const auto readOnlyProgramFolder = [](const QString &userIni) {
            return [userIni](const QString &exePath) {
                SettingsLocation::Facts facts;
                facts.besidePath = QFileInfo(exePath).absoluteDir().filePath(QStringLiteral("Tv.ini"));
                facts.userPath = userIni;
                facts.exists = [](const QString &p) { return QFileInfo::exists(p); };
                facts.isWritableFile = [beside = facts.besidePath](const QString &p) { return p != beside; };
                facts.isWritableFolder = [](const QString &) { return false; };
                return SettingsLocation::choose(facts);
            };
        };
        const QByteArray defaults = "[RC]\r\nEd1=5\r\nIP=tv-pc\r\n";
        WindowFixture f(defaults);
        f.settingsLocation = readOnlyProgramFolder(f.userIniPath());
        MainWindow &w = f.create();
        QCOMPARE(w.setId(), QStringLiteral("5"));
        QVERIFY(!QFile::exists(f.userIniPath())); // made by the first save, not before
        setIdEdit(w)->setText(QStringLiteral("6"));
        QVERIFY(f.closeWindow());
        QCOMPARE(f.iniContents(), defaults);
        QFile users(f.userIniPath());
        QVERIFY(users.open(QIODevice::ReadOnly));
        const QByteArray saved = users.readAll();
        QVERIFY2(saved.contains("Ed1=6\r\n") && saved.contains("IP=tv-pc\r\n"), saved.constData());

        // The next start: both files there, the user's (the one that can be written) wins.
        WindowFixture g(defaults);
        QVERIFY(QDir().mkpath(g.userFolder()));
        QVERIFY(QFile::copy(f.userIniPath(), g.userIniPath()));
        g.settingsLocation = readOnlyProgramFolder(g.userIniPath());
        QCOMPARE(g.create().setId(), QStringLiteral("6"));
    }

    // Installed, run by root (the program's folder can be written) over an older version's Tv.ini
    // beside it, with an administrator's defaults in the system folder: the defaults are read, the
    // save goes to the user's folder, and neither file under the prefix changes or gains a neighbour.
    void installedProgramWritesOnlyTheUsersFile()
    {
        const QByteArray older = "[RC]\r\nEd1=7\r\n";
        const QByteArray defaults = "[RC]\r\nEd1=5\r\nIP=tv-pc\r\n";
        WindowFixture f(older);
        const QString systemFolder = QDir(f.dir()).filePath(QStringLiteral("etc/xdg/lg-remote"));
        const QString systemIni = QDir(systemFolder).filePath(QStringLiteral("Tv.ini"));
        QVERIFY(QDir().mkpath(systemFolder));
        QFile admin(systemIni);
        QVERIFY(admin.open(QIODevice::WriteOnly) && admin.write(defaults) == defaults.size());
        admin.close();
        f.settingsLocation = installedCopy(f.userFolder(), systemIni);
        MainWindow &w = f.create();
        QCOMPARE(w.setId(), QStringLiteral("5"));
        QCOMPARE(hostEdit(w)->text(), QStringLiteral("tv-pc"));
        const QStringList before = QDir(f.dir()).entryList(QDir::Files);
        setIdEdit(w)->setText(QStringLiteral("6"));
        QVERIFY(f.closeWindow());
        QVERIFY(f.errors.isEmpty());
        QCOMPARE(f.iniContents(), older);
        QVERIFY(admin.open(QIODevice::ReadOnly));
        QCOMPARE(admin.readAll(), defaults);
        QCOMPARE(QDir(f.dir()).entryList(QDir::Files), before);
        QCOMPARE(QDir(systemFolder).entryList(QDir::Files), QStringList{QStringLiteral("Tv.ini")});
        QFile users(f.userIniPath());
        QVERIFY(users.open(QIODevice::ReadOnly));
        const QByteArray saved = users.readAll();
        QVERIFY2(saved.contains("Ed1=6\r\n") && saved.contains("IP=tv-pc\r\n"), saved.constData());

        // The next start reads the user's own file.
        WindowFixture g(older);
        QVERIFY(QDir().mkpath(g.userFolder()));
        QVERIFY(QFile::copy(f.userIniPath(), g.userIniPath()));
        g.settingsLocation = installedCopy(g.userFolder(), systemIni);
        QCOMPARE(g.create().setId(), QStringLiteral("6"));
    }

    // A window saved on a monitor to the left of the primary comes back there while it is present,
    // and on the primary once it is gone.
    void windowOnASecondScreen_data()
    {
        QTest::addColumn<bool>("leftScreenPresent");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("screen present") << true << QPoint(-1000, 200);
        QTest::newRow("screen unplugged") << false << QPoint(940, 50);
    }
    void windowOnASecondScreen()
    {
        QFETCH(bool, leftScreenPresent);
        QFETCH(QPoint, expected);
        WindowFixture f("[RC]\r\nLeft=-1000\r\nTop=200\r\n");
        f.screens = [leftScreenPresent] {
            QList<QRect> screens{QRect(0, 0, 1920, 1080)};
            if (leftScreenPresent)
                screens.append(QRect(-1280, 0, 1280, 1024));
            return screens;
        };
        QCOMPARE(f.create().pos(), expected);
    }

    // The ports present are looked for when the list is opened, each time, and never at start-up;
    // the field's text stays until the user picks, and what is picked is saved.
    void portListIsReadWhenOpened()
    {
        WindowFixture f;
        int lookups = 0;
        QStringList present{QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0"),
                            QStringLiteral("/dev/ttyUSB0")};
        f.presentPorts = [&] {
            ++lookups;
            return present;
        };
        MainWindow &w = f.create();
        QCOMPARE(lookups, 0);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        pages(w)->setActivePage(setupPage(w));
        QComboBox *combo = portCombo(w);
        combo->showPopup();
        QCOMPARE(lookups, 1);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        QCOMPARE(items, QStringList({"Com1", "Com2", "Com3", "Com4", "Com5", "Com6", "Com7", "Com8"}) + present);
        QCOMPARE(combo->currentText(), QStringLiteral("Com1"));
        combo->hidePopup();

        // A port that went away is gone from the next list; a new one is there.
        present = {QStringLiteral("/dev/ttyACM0")};
        combo->showPopup();
        QCOMPARE(lookups, 2);
        QCOMPARE(combo->count(), 9);
        combo->setCurrentIndex(8);
        combo->hidePopup();
        QCOMPARE(combo->currentText(), QStringLiteral("/dev/ttyACM0"));
        QVERIFY(f.closeWindow());
        QVERIFY(f.iniContents().contains("CB1=/dev/ttyACM0\r\n"));
    }

    // The system spells its ports in capitals; the user typed their own spelling. Opening the list
    // and leaving the field picks nothing, so the text stays as typed and is what is saved; a port
    // that the fixed list already names, in any letter case, is listed once.
    void typedPortStaysAsTypedWhenTheListOpens()
    {
        WindowFixture f;
        f.presentPorts = [] { return QStringList{QStringLiteral("COM1"), QStringLiteral("COM10")}; };
        MainWindow &w = f.create();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        pages(w)->setActivePage(setupPage(w));
        QComboBox *combo = portCombo(w);
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), QStringLiteral("Com10"));
        combo->showPopup();
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        QCOMPARE(items, QStringList({"Com1", "Com2", "Com3", "Com4", "Com5", "Com6", "Com7", "Com8", "COM10"}));
        combo->hidePopup();
        // Leaving the field ends the editing, as Return does.
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QCOMPARE(combo->currentText(), QStringLiteral("Com10"));
        QVERIFY(f.closeWindow());
        QVERIFY(f.iniContents().contains("CB1=Com10\r\n"));
    }

    // Neither place can be written: the box, once, and the window still closes.
    void unwritableSettingsAreReportedAndTheWindowStillCloses()
    {
        WindowFixture f;
        // The user has a file where the folder for settings would be made.
        QVERIFY(QDir(f.dir()).mkdir(QStringLiteral("config")));
        QFile blocker(f.dir() + QStringLiteral("/config/lg-remote"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        f.create();
        QVERIFY(QDir(f.dir()).mkdir(QStringLiteral("Tv.ini")));
        QVERIFY(f.closeWindow());
        QCOMPARE(f.serialBytes(), QByteArray("km 1 FF\rkl 1 FF\r"));
        QCOMPARE(f.errors, QStringList{QStringLiteral("Unable to write to %1.").arg(QDir::toNativeSeparators(f.iniPath()))});
    }

    void closeWaitsForFramesAlreadyAskedFor()
    {
        WindowFixture f;
        MainWindow &w = f.create();
        w.link().send(QStringLiteral("mc 1 02"));
        QVERIFY(f.closeWindow());
        QCOMPARE(f.serialBytes(), QByteArray("mc 1 02\rkm 1 FF\rkl 1 FF\r"));
        QCOMPARE(f.iniContents(), kFirstRunFile);
    }

    // A second close while the first waits for its frames sends nothing more.
    void closingTwiceSendsTheFramesOnce()
    {
        WindowFixture f;
        MainWindow &w = f.create();
        w.show();
        w.close();
        QVERIFY(w.isVisible()); // the frames are not out yet
        w.close();
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(f.serialBytes(), QByteArray("km 1 FF\rkl 1 FF\r"));
    }

    // On a line that takes nothing, each of the two frames' sixteen bytes is tried for its time-out,
    // and then the settings are saved and the window goes: the close is bounded, not stuck.
    void closeOnAStalledLineEndsInBoundedTime()
    {
        WindowFixture f;
        MainWindow &w = f.create();
        f.pty.stallLine();
        QElapsedTimer closing;
        closing.start();
        w.show();
        w.close();
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 10000);
        QVERIFY(closing.elapsed() >= 16 * 45);
        QCOMPARE(f.iniContents(), kFirstRunFile);
        f.pty.resumeLine();
        QCOMPARE(f.serialBytes(), QByteArray()); // every byte was given up, none sent late
    }

    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::newRow("m_setupPanel") << "m_setupPanel" << "m_setupPage" << QRect(1, 1, 149, 727) << "";
        QTest::newRow("m_setIdEdit") << "m_setIdEdit" << "m_setupPanel" << QRect(16, 16, 33, 21) << "1";
        QTest::newRow("m_setIdLabel") << "m_setIdLabel" << "m_setupPanel" << QRect(56, 24, 11, 13) << "ID";
        QTest::newRow("m_portCombo") << "m_portCombo" << "m_setupPanel" << QRect(16, 56, 65, 21) << "Com1";
        QTest::newRow("m_networkCheck") << "m_networkCheck" << "m_setupPanel" << QRect(16, 88, 73, 17) << "Network";
        QTest::newRow("m_networkPanel") << "m_networkPanel" << "m_setupPanel" << QRect(3, 112, 145, 81) << "";
        QTest::newRow("m_timerPanel") << "m_timerPanel" << "m_setupPanel" << QRect(3, 192, 145, 137) << "Timer";
        QTest::newRow("m_stayOnTopCheck") << "m_stayOnTopCheck" << "m_setupPanel" << QRect(8, 344, 113, 17) << "Stay on Top";
        QTest::newRow("m_setupColorButton") << "m_setupColorButton" << "m_setupPanel" << QRect(56, 704, 49, 17) << "Color";
        QTest::newRow("m_serverRadio") << "m_serverRadio" << "m_networkPanel" << QRect(8, 8, 65, 17) << "Server";
        QTest::newRow("m_clientRadio") << "m_clientRadio" << "m_networkPanel" << QRect(8, 24, 58, 17) << "Client";
        QTest::newRow("m_hostEdit") << "m_hostEdit" << "m_networkPanel" << QRect(24, 48, 97, 21) << "127.0.0.1";
        QTest::newRow("m_networkColorButton") << "m_networkColorButton" << "m_networkPanel" << QRect(80, 16, 49, 17) << "Color";
        QTest::newRow("m_onTvCheck") << "m_onTvCheck" << "m_timerPanel" << QRect(16, 24, 57, 17) << "On Tv";
        QTest::newRow("m_offTvCheck") << "m_offTvCheck" << "m_timerPanel" << QRect(16, 48, 57, 17) << "Off Tv";
        QTest::newRow("m_offPcCheck") << "m_offPcCheck" << "m_timerPanel" << QRect(16, 72, 57, 17) << "Off Pc";
        QTest::newRow("m_onTvTime") << "m_onTvTime" << "m_timerPanel" << QRect(88, 24, 37, 21) << "00:00";
        QTest::newRow("m_offTvTime") << "m_offTvTime" << "m_timerPanel" << QRect(88, 48, 37, 21) << "00:00";
        QTest::newRow("m_offPcTime") << "m_offPcTime" << "m_timerPanel" << QRect(88, 72, 37, 21) << "00:00";
        QTest::newRow("m_timerColorButton") << "m_timerColorButton" << "m_timerPanel" << QRect(40, 104, 51, 17) << "Color";
        QTest::newRow("m_remotePanel") << "m_remotePanel" << "m_remotePage" << QRect(0, 0, 151, 729) << "";
        QTest::newRow("m_remotePicture") << "m_remotePicture" << "m_remotePanel" << QRect(0, 0, 161, 729) << "";
        QTest::newRow("m_channelDigits") << "m_channelDigits" << "m_remotePanel" << QRect(16, 740, 17, 21) << "";
    }
    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        WindowFixture f;
        MainWindow &w = f.create();
        auto *widget = w.findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget()->objectName(), parent);
        QCOMPARE(widget->geometry(), geometry);
        QString actual;
        if (auto *e = qobject_cast<QLineEdit *>(widget))
            actual = e->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(widget))
            actual = b->text();
        else if (auto *l = qobject_cast<QLabel *>(widget))
            actual = l->text();
        else if (auto *c = qobject_cast<QComboBox *>(widget))
            actual = c->currentText();
        else if (auto *p = qobject_cast<RoundedPanel *>(widget))
            actual = p->caption();
        QCOMPARE(actual, text);
    }

    void windowAndPages()
    {
        WindowFixture f;
        MainWindow &w = f.create();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.size(), QSize(159, 757));
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(pages(w)->geometry(), QRect(0, 0, 159, 757));
        for (QWidget *page : {static_cast<QWidget *>(setupPage(w)), static_cast<QWidget *>(remotePage(w))}) {
            QCOMPARE(page->size(), QSize(151, 729));
            QCOMPARE(page->mapTo(&w, QPoint(0, 0)), QPoint(4, 24));
        }
        QCOMPARE(remotePicture(w)->mapTo(&w, QPoint(0, 0)), QPoint(4, 24));
        QCOMPARE(pages(w)->tabBar()->tabText(0), QStringLiteral("      Setup      "));
        QCOMPARE(pages(w)->tabBar()->tabText(1), QStringLiteral("        R.C.       "));
        QCOMPARE(pages(w)->tabBar()->currentIndex(), 1);
        // Both captions fit the narrow window.
        QVERIFY(pages(w)->tabBar()->tabRect(1).right() < w.width());

        QVERIFY(networkPanel(w)->isHidden());
        // "Network" unticked: the address field is made visible inside the hidden panel, so it
        // shows as soon as the panel does.
        QVERIFY(!hostEdit(w)->isHidden());
        QVERIFY(!hostEdit(w)->isVisible());
        QVERIFY(!portCombo(w)->isHidden());
        QVERIFY(!serverRadio(w)->isChecked());
        QVERIFY(!clientRadio(w)->isChecked());
        QVERIFY(channelTimer(w)->isActive());
        QCOMPARE(channelTimer(w)->interval(), 1000);
        QVERIFY(scheduleTimer(w)->isActive());
        QCOMPARE(scheduleTimer(w)->interval(), 30000);

        // The digits field is clipped away by its panel, yet it is visible, enabled and takes the focus.
        QVERIFY(channelDigits(w)->isVisible());
        QVERIFY(channelDigits(w)->isEnabled());
        QVERIFY(!remotePanel(w)->rect().intersects(channelDigits(w)->geometry()));
        w.activateWindow();
        channelDigits(w)->setFocus();
        QTRY_VERIFY(channelDigits(w)->hasFocus());
    }

    void tabOrder()
    {
        WindowFixture f;
        MainWindow &w = f.create();
        const QStringList expected = {"m_portCombo", "m_setIdEdit", "m_stayOnTopCheck", "m_networkCheck", "m_serverRadio", "m_clientRadio",
                                      "m_hostEdit", "m_networkColorButton", "m_setupColorButton", "m_onTvTime", "m_offTvTime", "m_offPcTime",
                                      "m_timerColorButton", "m_onTvCheck", "m_offTvCheck", "m_offPcCheck"};
        QWidget *current = portCombo(w);
        QStringList order;
        // The chain may pass through internal widgets (the combo box's line edit); keep named controls.
        for (int i = 0; i < 200 && order.size() < expected.size(); ++i) {
            const QString name = current->objectName();
            if (expected.contains(name) && !order.contains(name))
                order.append(name);
            current = current->nextInFocusChain();
        }
        QCOMPARE(order, expected);
    }

    void restoreRaisesOnlyTheDesignedEvents()
    {
        // Equal texts raise nothing; the gradient tick raises nothing; "Stay on Top" raises its click.
        WindowFixture f("[RC]\r\nEd1=1\r\nRbCB=1\r\nChB1=1\r\n");
        MainWindow &w = f.create();
        QVERIFY(networkCheck(w)->isChecked());
        QVERIFY(!networkPanel(w)->isHidden());
        QVERIFY(hostEdit(w)->isHidden()); // hidden at creation; only unticking "Network" shows it
        QCOMPARE(w.setId(), QStringLiteral("1"));
        QVERIFY(stayOnTopCheck(w)->isChecked());
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
