#pragma once

// The main window "LG": a thin seam between the controls and the plain parts below them.
//
// Data flows one way: a user event or a timer tick reaches a handler here (named after its control
// and event, Image1Click, Timer2Timer, ...), the handler reads the controls it needs, asks a plain
// object of a subsystem (key table, channel entry, schedule rule, relay) for a command text, and
// hands that text to the serial link (SendCommand), which writes it with a carriage return.
// Every handler runs on the one user-interface thread; SendCommand runs the message pump between
// bytes, so handlers may run inside other handlers, and the link's queue keeps their frames apart.

#include "tvlink/seriallink.h"
#include "tvlink/serialport.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <stdexcept>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;
class ColorDialog;
class MaskEdit;
class PageControl;
class PictureControl;
class ProfileFile;
class RbButton;
class RbCheckBox;
class RbPanel;
class RbRadioButton;
class RelayClientApi;
class RelayConnection;
class RelayFactory;
class RelayServerApi;
class TabSheet;

// What the window needs from outside; tests replace each part.
struct TLGEnvironment
{
    // The program file; Tv.ini lies beside it. Empty: the running program's own file.
    QString exePath;
    // Serial port names to device paths. Empty: "ComN" -> /dev/ttyS(N-1), anything else unchanged.
    DeviceMapper deviceMapper;
    // The local time of day for the schedule. Empty: the system clock.
    std::function<QDateTime()> clock;
    // The relay's TCP port.
    quint16 relayPort = 8899;
    // The relay module's file. Empty: looked for beside the program, then where it is installed.
    QString relayModule;
};

// Raised by SaveSettings when the settings file cannot be written.
class IniFileError : public std::runtime_error
{
public:
    explicit IniFileError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

class TLG : public QWidget
{
    Q_OBJECT
public:
    explicit TLG(TLGEnvironment environment = {}, QWidget *parent = nullptr);
    ~TLG() override;

    static constexpr QSize kClientSize{159, 757};

    // ---- Controls, named as designed ----------------------------------------------------------
    PageControl *PageControl1 = nullptr;
    TabSheet *TabSheet1 = nullptr; // "Setup"
    TabSheet *TabSheet6 = nullptr; // "R.C."

    RbPanel *RbPanel2 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLabel *Label11 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    RbCheckBox *RbCheckBox1 = nullptr;
    RbPanel *RbPanel1 = nullptr;
    RbPanel *RbPanel4 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    RbButton *RbButton1 = nullptr;

    RbRadioButton *RbRadioButton1 = nullptr;
    RbRadioButton *RbRadioButton2 = nullptr;
    QLineEdit *Edit4 = nullptr;
    RbButton *RbButton2 = nullptr;

    RbCheckBox *RbCheckBox2 = nullptr;
    RbCheckBox *RbCheckBox3 = nullptr;
    RbCheckBox *RbCheckBox4 = nullptr;
    MaskEdit *MaskEdit1 = nullptr;
    MaskEdit *MaskEdit2 = nullptr;
    MaskEdit *MaskEdit3 = nullptr;
    RbButton *RbButton3 = nullptr;

    RbPanel *RbPanel3 = nullptr;
    PictureControl *Image1 = nullptr;
    QLineEdit *Edit3 = nullptr;

    QTimer *Timer1 = nullptr; // channel entry, 1000 ms
    QTimer *Timer2 = nullptr; // schedule, 30000 ms
    // Made on first use (Server clicked, a key clicked in Client mode), when the relay module loads.
    RelayServerApi *ServerSocket1 = nullptr;
    RelayClientApi *ClientSocket1 = nullptr;
    ColorDialog *ColorDialog1 = nullptr;

    // ---- State of the window's unit -----------------------------------------------------------
    QString TvId = QStringLiteral("1");
    int MouseX = 0;
    int MouseY = 0;
    QString PendingCommand;
    QString ExeDir;
    std::unique_ptr<ProfileFile> IniFile;

    SerialLink &link() { return *m_link; }
    const TLGEnvironment &environment() const { return m_env; }

    // ---- Event handlers -----------------------------------------------------------------------
    // Start-up and shut-down.
    void FormCreate(QObject *Sender);
    void FormClose(QObject *Sender); // throws IniFileError when the settings cannot be written
    // Television link.
    void Edit1Change(QObject *Sender);
    void Edit1Exit(QObject *Sender);
    // Look: stay on top and colour buttons.
    void CheckBox1Click(QObject *Sender);
    void RbButton1Click(QObject *Sender);
    void RbButton2Click(QObject *Sender);
    void RbButton3Click(QObject *Sender);
    // Remote picture and channel entry.
    void TabSheet1Show(QObject *Sender);
    void TabSheet6Show(QObject *Sender);
    void Image1MouseMove(QObject *Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void Image1Click(QObject *Sender);
    void Timer1Timer(QObject *Sender);
    // Schedule.
    void Timer2Timer(QObject *Sender);
    // Relay.
    void RbCheckBox1Click(QObject *Sender);
    void RbRadioButton1Click(QObject *Sender);
    void RbRadioButton2Click(QObject *Sender);
    void Edit4Change(QObject *Sender);

    // ---- Operations ---------------------------------------------------------------------------
    bool OpenComPort();
    void SendCommand(const QString &text);
    void LoadSettings();
    void SaveSettings(); // throws IniFileError

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void bindEvents();
    void setTabOrders();
    // Each subsystem's own wiring, in its own file.
    void setupLook();
    void setupRemote();
    void setupSchedule();
    void setupRelay();
    void applyStayOnTop();
    QDateTime now() const;

    TLGEnvironment m_env;
    std::unique_ptr<SerialLink> m_link;
    bool m_closing = false;

    // ---- look (tlg_look.cpp) ----
    void recolourPanel(RbPanel *panel);
    // ---- remote (tlg_remote.cpp) ----
    // Set while a tick commits a channel entry: a tick that arrives during its write (the link
    // pumps messages) must not commit the same, not yet emptied, entry a second time.
    bool m_channelCommitting = false;
    // ---- schedule (tlg_schedule.cpp) ----
    // ---- relay (tlg_relay.cpp) ----
    // A key click in Client mode: one connection carrying PendingCommand as it stands now.
    void activateRelayClient();
    // Socket notifications; each also takes the connection that raised it.
    void ServerSocket1ClientRead(QObject *Sender, RelayConnection *Socket);
    void ClientSocket1Connect(QObject *Sender, RelayConnection *Socket, const QByteArray &Text);
    // The module's factory, loading it on first need; nullptr after an error box when it cannot.
    RelayFactory *relayFactory();
    // Make ServerSocket1 / ClientSocket1 if they are not there yet; false when the module is missing.
    bool makeServerSocket();
    bool makeClientSocket();
    RelayFactory *m_relayFactory = nullptr;
    // Edit4's host as the client is to take it, kept until the client is made.
    QString m_relayHost;
};
