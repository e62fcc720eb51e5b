#pragma once

#include "fakepowercontrol.h"
#include "ptypair.h"

#include "app/mainwindow.h"
#include "app/networkpanel.h"
#include "app/remotepage.h"
#include "app/schedulepanel.h"
#include "tvlink/seriallink.h"

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class GradientButton;
class GradientCheckBox;
class GradientRadioButton;
class PageControl;
class PictureControl;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;
class RelayClientApi;
class RelayServerApi;
class RoundedPanel;
class TabPage;
class TimeEdit;

// The window's controls by their object names, as a test reaches them. A name that the window no
// longer has stops the test run with that name.
namespace Controls {
PageControl *pages(MainWindow &w);
TabPage *setupPage(MainWindow &w);
RemotePage *remotePage(MainWindow &w);
RoundedPanel *setupPanel(MainWindow &w);
QLineEdit *setIdEdit(MainWindow &w);
QLabel *setIdLabel(MainWindow &w);
QComboBox *portCombo(MainWindow &w);
GradientCheckBox *networkCheck(MainWindow &w);
NetworkPanel *networkPanel(MainWindow &w);
SchedulePanel *timerPanel(MainWindow &w);
QCheckBox *stayOnTopCheck(MainWindow &w);
GradientButton *setupColorButton(MainWindow &w);
GradientRadioButton *serverRadio(MainWindow &w);
GradientRadioButton *clientRadio(MainWindow &w);
QLineEdit *hostEdit(MainWindow &w);
GradientButton *networkColorButton(MainWindow &w);
GradientCheckBox *onTvCheck(MainWindow &w);
GradientCheckBox *offTvCheck(MainWindow &w);
GradientCheckBox *offPcCheck(MainWindow &w);
TimeEdit *onTvTime(MainWindow &w);
TimeEdit *offTvTime(MainWindow &w);
TimeEdit *offPcTime(MainWindow &w);
GradientButton *timerColorButton(MainWindow &w);
RoundedPanel *remotePanel(MainWindow &w);
PictureControl *remotePicture(MainWindow &w);
QLineEdit *channelDigits(MainWindow &w);
QTimer *channelTimer(MainWindow &w);
QTimer *scheduleTimer(MainWindow &w);
// Null until the relay module made them (Server chosen, a key clicked in Client mode).
RelayServerApi *relayServer(MainWindow &w);
RelayClientApi *relayClient(MainWindow &w);
} // namespace Controls
using namespace Controls;

// A main window as the program builds it, in a private folder, with every serial port name mapped
// to one pseudo-terminal (so "Com1" never reaches a real device), a fake power-off, a settable
// clock, and error boxes recorded instead of shown.
class WindowFixture
{
public:
    // `relayPort` 0 picks a free port, so that no test ever reaches a relay really serving on 8899.
    explicit WindowFixture(const QByteArray &iniContents = {}, quint16 relayPort = 0);
    ~WindowFixture();

    // Creates the window (start-up runs). Call once; tests may write Tv.ini first.
    MainWindow &create();
    MainWindow &window() { return *m_window; }

    // Asks the window to close and waits until it has (closing frames out, settings saved).
    bool closeWindow(int timeoutMs = 5000);

    QString dir() const { return m_dir.path(); }
    QString iniPath() const { return m_dir.filePath(QStringLiteral("Tv.ini")); }
    // The user's folder for settings, inside the fixture's folder: no test touches the real one.
    QString userFolder() const { return m_dir.filePath(QStringLiteral("config/lg-remote")); }
    QString userIniPath() const { return userFolder() + QStringLiteral("/Tv.ini"); }
    QByteArray iniContents() const;
    void writeIni(const QByteArray &contents);

    // Reads the frames that reached the television so far (waits until the line is quiet).
    QByteArray serialBytes(int quietMs = 120, int timeoutMs = 3000);

    PtyPair pty;
    FakePowerControl power;
    QDateTime clock = QDateTime(QDate(2026, 1, 1), QTime(12, 0, 0));
    QStringList openedNames;   // port names the window asked for
    // False: a port name that is no "ComN" is opened as the path it names, not as the pty.
    bool mapPorts = true;
    QStringList errors;        // texts of the error boxes shown
    quint16 relayPort;
    // Where the window keeps its settings; the default is the program's choice with userFolder().
    std::function<SettingsLocation(const QString &exePath)> settingsLocation;
    // The screens the window is placed on, the primary first: one full-HD screen unless a test
    // says otherwise (the headless platform's own is smaller than the window's first-run place).
    std::function<QList<QRect>()> screens = [] { return QList<QRect>{QRect(0, 0, 1920, 1080)}; };
    // The serial ports the port list finds when opened; none unless a test says otherwise, so that
    // no test depends on this machine's devices.
    std::function<QStringList()> presentPorts = [] { return QStringList(); };
    // The relay module the window loads: the one this build made, unless a test names another.
    QString relayModule;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<MainWindow> m_window;
};
