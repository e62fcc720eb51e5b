#pragma once

// The main window "LG": two tabs over a handful of parts, each owning its controls.
//
//   MainWindow      tabs, start-up and close, the settings file, stay-on-top, the colour buttons,
//                   and the "Setup" page's own fields (Set ID, port)
//   RemotePage      the "R.C." tab: the remote picture and its key clicks, channel entry
//   NetworkPanel    the "Network" tick, Server/Client, the server's address, the relay module
//   SchedulePanel   the "Timer" panel: television on, television off, computer off
//   TvStatePanel    "Check" and what the television says about itself
//
// Data flows one way: a user event or a timer tick reaches a part's handler, the handler reads its
// controls, asks a plain object of a subsystem (key table, channel entry, schedule rule, relay) for
// a command text and hands it to the serial link. The link queues it and returns at once; its own
// thread puts the frames on the line, one after the other, and reads what the television answers.
// The answers come back up as the link's outcome signals, which the parts show. No handler waits
// for the line or runs the event loop, so no handler ever runs inside another; error boxes and the
// colour chooser are modal but do not block their caller either.

#include "settings/settingslocation.h"
#include "tvlink/seriallink.h"
#include "tvlink/serialport.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class ColorDialog;
class GradientButton;
class ListedComboBox;
class NetworkPanel;
class NoticeArea;
class PageControl;
class PowerControl;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;
class RemotePage;
class RoundedPanel;
class SchedulePanel;
class SetsWindow;
class SerialLink;
class TabPage;
class TrafficLog;
class TvStatePanel;
struct Settings;

// What the window needs from outside; the program passes nothing, tests replace each part.
struct MainWindowEnvironment
{
    // The program file; Tv.ini lies beside it. Empty: the running program's own file.
    QString exePath;
    // Serial port names to device paths. Empty: the platform's own mapping ("Com1" is the first port).
    DeviceMapper deviceMapper;
    // The local date and time, for the schedule. Empty: the system clock.
    std::function<QDateTime()> clock;
    // Powers the computer off for the schedule. Null: every request is refused.
    PowerControl *powerControl = nullptr;
    // The relay's TCP port.
    quint16 relayPort = 8899;
    // The relay module's file. Empty: looked for beside the program, then where it is installed.
    QString relayModule;
    // Where Tv.ini is read and written, for the program file. Empty: SettingsLocation::forProgram.
    std::function<SettingsLocation(const QString &exePath)> settingsLocation;
    // The geometries of the screens present, the primary first. Empty: the window system's.
    std::function<QList<QRect>()> screens;
    // The serial ports present, looked for when the port list is opened. Empty: the system's.
    std::function<QStringList()> presentPorts;
    // Where every frame sent and every byte received is logged; null: nowhere.
    TrafficLog *trafficLog = nullptr;
};

class MainWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize kClientSize{159, 757};

    explicit MainWindow(MainWindowEnvironment environment = {}, QWidget *parent = nullptr);
    ~MainWindow() override;

    // How long a close waits for the frames before it and the closing frames: a line that takes
    // nothing (a network port whose server does not answer) must not keep the window, or a session
    // that is ending, waiting. Frames not on the line by then are dropped, none cut in half.
    static constexpr std::chrono::milliseconds kCloseBound{2000};

    // The television's Set ID as typed in the "ID" field: every command text carries it.
    QString setId() const { return m_setId; }
    const SettingsLocation &settingsLocation() const { return m_settingsLocation; }
    SerialLink &link() { return *m_link; }

    // The session is ending (a logout, a shutdown, the timer's own power-off, a signal): the close
    // as a user's, the closing frames then the settings, but done before this returns, within
    // kCloseBound, and without a box if the settings cannot be saved (nobody would see it).
    void endSession();

signals:
    // The close has begun: from now on nothing but the closing frames goes on the line.
    void closing();

protected:
    // Closing sends the two closing frames, waits until they are on the line (at most
    // kCloseBound), saves the settings and only then lets the window go. From the moment it is
    // asked, nothing else goes on the line: the parts stop and the link takes no more frames.
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createSetupPage();
    void setTabOrder();
    void restoreSettings();
    Settings currentSettings() const;
    void applyStayOnTop();
    void chooseColor(RoundedPanel *panel);
    void onSetIdChanged();
    // Whom the remote drives, where the schedule and the keys show it (with a roster only).
    void showDriven();
    // The sets on the line: made when Tv.ini has a roster or the user asks for it, never before.
    SetsWindow *setsWindow();
    void openSetsWindow();
    void onLineLost(const QString &words);
public:
    // A notice of the program's own in the Setup page's notice area; the same `key` again replaces
    // it.
    void showNotice(const QString &key, const QString &text);
    // A key of the remote that a command line handed over: sent as a key a person pressed here,
    // so that the light shows what became of it; `outcome` gets its outcome as well.
    SerialLink::FrameId sendHandedOverKey(const QByteArray &frame, SerialLink::OutcomeHandler outcome,
                                          std::chrono::milliseconds answerTimeout);

private:
    void onLineBack();
    void beginClosing();
    void finishClosing();
    void letGo();

    MainWindowEnvironment m_env;
    std::unique_ptr<SerialLink> m_link;
    SettingsLocation m_settingsLocation;
    QString m_setId = QStringLiteral("1");

    PageControl *m_pages = nullptr;
    TabPage *m_setupPage = nullptr;
    RemotePage *m_remotePage = nullptr;

    RoundedPanel *m_setupPanel = nullptr;
    QLineEdit *m_setIdEdit = nullptr;
    QLabel *m_setIdLabel = nullptr;
    ListedComboBox *m_portCombo = nullptr;
    QCheckBox *m_stayOnTopCheck = nullptr;
    GradientButton *m_setupColorButton = nullptr;
    NetworkPanel *m_networkPanel = nullptr;
    SchedulePanel *m_timerPanel = nullptr;
    TvStatePanel *m_tvStatePanel = nullptr;
    // What the program wants the user to know (the port lost and back, ...), newest first.
    NoticeArea *m_notices = nullptr;
    ColorDialog *m_colorDialog = nullptr;
    SetsWindow *m_setsWindow = nullptr;
    // Opens the sets' window; shown once there is a roster.
    GradientButton *m_setsButton = nullptr;
    // On the R.C. page, under the keys: whom the remote drives; shown once there is a roster.
    QComboBox *m_setChooser = nullptr;
    // Tv.ini had the key "Sets": it is written back, edited or not.
    bool m_setsStored = false;
    // The "Show TV state" tick was in the file: it is written back even when unticked.
    bool m_showStateStored = false;

    enum class Closing { No, WaitingForFrames, Saving, Done };
    Closing m_closing = Closing::No;
    QTimer *m_closeBound = nullptr;
    QElapsedTimer m_closeStarted;
};
