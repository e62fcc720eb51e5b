/*
 * Builds the main window from fixed coordinates, binds its controls to handlers, and moves
 * settings between the controls and Tv.ini. The constructor creates the controls first, binds
 * their signals next and loads the settings last, so restored values already reach the handlers.
 * TvId follows the text of Edit1 and addresses the frames sent on closing. A close runs from
 * closeEvent() through FormClose(), which sends two frames and then saves.
 */
#include "tlg.h"

#include "errorbox.h"
#include "look.h"
#include "maskedit.h"
#include "pagecontrol.h"
#include "picturecontrol.h"
#include "profilefile.h"
#include "rbbutton.h"
#include "rbcheckbox.h"
#include "rbpanel.h"
#include "rbradiobutton.h"
#include "settings.h"
#include "colorvalue.h"

#include "tvlink/commands.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace {

// Coordinates are relative to the parent, which also owns the new widget. The object name matches
// the member's name, so a control can be found by it.
template<typename W>
W *place(QWidget *parent, const char *name, int left, int top, int width, int height)
{
    auto *w = new W(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(left, top, width, height);
    return w;
}

} // namespace

TLG::TLG(TLGEnvironment environment, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_env(std::move(environment))
{
    setObjectName(QStringLiteral("LG"));
    setWindowTitle(QStringLiteral("LG"));
    setFixedSize(kClientSize);
    // An empty path or clock in the environment is filled in here, so a caller may supply its own,
    // for instance to keep Tv.ini in another directory.
    if (m_env.exePath.isEmpty())
        m_env.exePath = QCoreApplication::applicationFilePath();
    if (!m_env.clock)
        m_env.clock = [] { return QDateTime::currentDateTime(); };

    // The second callback runs pending events while the link works, so handlers of this window can
    // be entered again during a SendCommand(). closeEvent() guards against that with m_closing.
    m_link = std::make_unique<SerialLink>(createSerialPort(m_env.deviceMapper),
                                          [] { QCoreApplication::processEvents(); });

    // The order matters: later steps use the controls made here, and FormCreate() stands last
    // because loading changes controls whose signals must be bound by then.
    createControls();
    setTabOrders();
    setupLook();
    setupRemote();
    setupSchedule();
    setupRelay();
    bindEvents();
    FormCreate(this);
}

TLG::~TLG() = default;

// The constructor makes sure that a clock is set, so no test is needed here.
QDateTime TLG::now() const
{
    return m_env.clock();
}

void TLG::createControls()
{
    setFont(Look::windowFont());

    PageControl1 = place<PageControl>(this, "PageControl1", 0, 0, kClientSize.width(), kClientSize.height());
    TabSheet1 = new TabSheet;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet6 = new TabSheet;
    TabSheet6->setObjectName(QStringLiteral("TabSheet6"));
    PageControl1->addPage(TabSheet1, QStringLiteral("      Setup      "));
    PageControl1->addPage(TabSheet6, QStringLiteral("        R.C.       "));

    // "Setup": one pixel of inner border around the background panel.
    RbPanel2 = place<RbPanel>(TabSheet1, "RbPanel2", 1, 1, 149, 727);
    RbPanel2->setColor(ColorValue::toColor(9478357));
    ComboBox1 = place<QComboBox>(RbPanel2, "ComboBox1", 16, 56, 65, 21);
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    // The eight names are suggestions: the box is editable, so a device path can be typed, and
    // NoInsert keeps typed text out of the list.
    for (int n = 1; n <= 8; ++n)
        ComboBox1->addItem(QStringLiteral("Com%1").arg(n));
    ComboBox1->setEditText(QStringLiteral("Com1"));
    Edit1 = place<QLineEdit>(RbPanel2, "Edit1", 16, 16, 33, 21);
    Edit1->setText(QStringLiteral("1"));
    Label11 = place<QLabel>(RbPanel2, "Label11", 56, 24, 11, 13);
    Label11->setText(QStringLiteral("ID"));
    CheckBox1 = place<QCheckBox>(RbPanel2, "CheckBox1", 8, 344, 113, 17);
    CheckBox1->setText(QStringLiteral("Stay on Top"));
    RbCheckBox1 = place<RbCheckBox>(RbPanel2, "RbCheckBox1", 16, 88, 73, 17);
    RbCheckBox1->setText(QStringLiteral("Network"));
    RbPanel1 = place<RbPanel>(RbPanel2, "RbPanel1", 3, 112, 145, 81);
    RbPanel1->setColor(ColorValue::toColor(10526933));
    RbPanel1->hide();
    RbButton1 = place<RbButton>(RbPanel2, "RbButton1", 56, 704, 49, 17);
    RbButton1->setText(QStringLiteral("Color"));
    // The top, 192, is also RbPanel1's last pixel row (112 + 81 - 1), so the two panels overlap by
    // one row when both are shown.
    RbPanel4 = place<RbPanel>(RbPanel2, "RbPanel4", 3, 192, 145, 137);
    RbPanel4->setColor(ColorValue::toColor(10526933));
    RbPanel4->setCaption(QStringLiteral("Timer"));

    RbRadioButton1 = place<RbRadioButton>(RbPanel1, "RbRadioButton1", 8, 8, 65, 17);
    RbRadioButton1->setText(QStringLiteral("Server"));
    RbRadioButton2 = place<RbRadioButton>(RbPanel1, "RbRadioButton2", 8, 24, 58, 17);
    RbRadioButton2->setText(QStringLiteral("Client"));
    Edit4 = place<QLineEdit>(RbPanel1, "Edit4", 24, 48, 97, 21);
    Edit4->setText(QStringLiteral("127.0.0.1"));
    Edit4->hide();
    RbButton2 = place<RbButton>(RbPanel1, "RbButton2", 80, 16, 49, 17);
    RbButton2->setText(QStringLiteral("Color"));

    MaskEdit1 = place<MaskEdit>(RbPanel4, "MaskEdit1", 88, 24, 37, 21);
    MaskEdit2 = place<MaskEdit>(RbPanel4, "MaskEdit2", 88, 48, 37, 21);
    MaskEdit3 = place<MaskEdit>(RbPanel4, "MaskEdit3", 88, 72, 37, 21);
    for (MaskEdit *time : {MaskEdit1, MaskEdit2, MaskEdit3})
        time->setText(QStringLiteral("00:00"));
    RbButton3 = place<RbButton>(RbPanel4, "RbButton3", 40, 104, 51, 17);
    RbButton3->setText(QStringLiteral("Color"));
    RbCheckBox2 = place<RbCheckBox>(RbPanel4, "RbCheckBox2", 16, 24, 57, 17);
    RbCheckBox2->setText(QStringLiteral("On Tv"));
    RbCheckBox3 = place<RbCheckBox>(RbPanel4, "RbCheckBox3", 16, 48, 57, 17);
    RbCheckBox3->setText(QStringLiteral("Off Tv"));
    RbCheckBox4 = place<RbCheckBox>(RbPanel4, "RbCheckBox4", 16, 72, 57, 17);
    RbCheckBox4->setText(QStringLiteral("Off Pc"));

    // "R.C.": no inner border; the picture covers the whole panel.
    RbPanel3 = place<RbPanel>(TabSheet6, "RbPanel3", 0, 0, 151, 729);
    RbPanel3->setColor(QColor(0x00, 0x80, 0x80));
    // At 161 pixels the picture is ten wider than its panel, which clips the rest.
    Image1 = place<PictureControl>(RbPanel3, "Image1", 0, 0, 161, 729);
    // Below the panel's visible part: never seen, yet visible and enabled, so it takes the keys.
    Edit3 = place<QLineEdit>(RbPanel3, "Edit3", 16, 740, 17, 21);

    // Both timers are only configured here. bindEvents() starts them once their handlers are
    // connected.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(30000);

    // The Show signals are not connected yet, so choosing the first page here does not run
    // TabSheet6Show().
    PageControl1->setActivePage(TabSheet6);
}

void TLG::setTabOrders()
{
    // Within each parent in its designed order; a panel's own controls follow where the panel stands.
    const QList<QWidget *> chain = {
        ComboBox1,      Edit1,          CheckBox1, RbCheckBox1,                      // RbPanel2 0..3
        RbRadioButton1, RbRadioButton2, Edit4,     RbButton2,                        // RbPanel1 (4)
        RbButton1,                                                                   // RbPanel2 5
        MaskEdit1,      MaskEdit2,      MaskEdit3, RbButton3, RbCheckBox2, RbCheckBox3, RbCheckBox4, // RbPanel4 (6)
        Edit3,
    };
    // Each call ties a control to its predecessor, so 17 controls take 16 calls, made from the
    // front of the chain to its end.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TLG::bindEvents()
{
    // textChanged also fires when code sets the text, so loading a different ID updates TvId
    // through this handler.
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(Edit1); });
    // The filter is how eventFilter() learns that Edit1 loses the focus.
    Edit1->installEventFilter(this);
    connect(Edit4, &QLineEdit::textChanged, this, [this] { Edit4Change(Edit4); });
    // A standard check box raises its click event whenever its state changes, from code too.
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(CheckBox1); });
    connect(RbCheckBox1, &RbCheckBox::clicked, this, [this] { RbCheckBox1Click(RbCheckBox1); });
    connect(RbRadioButton1, &RbRadioButton::Click, this, [this](RbRadioButton *b) { RbRadioButton1Click(b); });
    connect(RbRadioButton2, &RbRadioButton::Click, this, [this](RbRadioButton *b) { RbRadioButton2Click(b); });
    connect(RbButton1, &RbButton::clicked, this, [this] { RbButton1Click(RbButton1); });
    connect(RbButton2, &RbButton::clicked, this, [this] { RbButton2Click(RbButton2); });
    connect(RbButton3, &RbButton::clicked, this, [this] { RbButton3Click(RbButton3); });
    connect(TabSheet1, &TabSheet::Show, this, [this](TabSheet *s) { TabSheet1Show(s); });
    connect(TabSheet6, &TabSheet::Show, this, [this](TabSheet *s) { TabSheet6Show(s); });
    connect(Image1, &PictureControl::MouseMove, this, &TLG::Image1MouseMove);
    connect(Image1, &PictureControl::Click, this, &TLG::Image1Click);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(Timer1); });
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(Timer2); });
    // Started after the connections above, so the first timeout finds its handler.
    Timer1->start();
    Timer2->start();
}

bool TLG::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit1 && event->type() == QEvent::FocusOut)
        Edit1Exit(Edit1);
    // The event is passed on after Edit1Exit(), so the field still handles its own loss of focus.
    return QWidget::eventFilter(watched, event);
}

// ---- Start-up and shut-down ---------------------------------------------------------------------

void TLG::FormCreate(QObject *Sender)
{
    // absolutePath() gives no trailing slash except for the root: a program at /opt/lg/tv yields
    // "/opt/lg", which becomes "/opt/lg/", while one in the root yields "/" and is left alone.
    ExeDir = QFileInfo(m_env.exePath).absolutePath();
    if (!ExeDir.endsWith(u'/'))
        ExeDir += u'/';
    // LoadSettings() dereferences IniFile, so it must exist first.
    IniFile = std::make_unique<ProfileFile>(ExeDir + Settings::kFileName);
    LoadSettings();
    // Applies the restored state of the Network box through its click handler, so this has to
    // follow LoadSettings().
    RbCheckBox1Click(Sender);
    // Needs the port name that LoadSettings() put into ComboBox1. The result is not used: the
    // window also comes up when the port does not open.
    OpenComPort();
    // createControls() sets Edit1 to "1" before its signal is bound, and loading the same "1"
    // raises no textChanged. This line sets TvId in that case too.
    TvId = Edit1->text();
}

void TLG::LoadSettings()
{
    using namespace Settings;
    const ProfileFile &ini = *IniFile;
    // Each move changes one coordinate and keeps the other: with the defaults the window goes to x
    // 940 first, then to y 50.
    move(ini.ReadInteger(kSection, kLeft, kDefaultLeft), y());
    move(x(), ini.ReadInteger(kSection, kTop, kDefaultTop));
    Edit1->setText(ini.ReadString(kSection, kEd1, kDefaultEd1));
    ComboBox1->setEditText(ini.ReadString(kSection, kCB1, kDefaultCB1));
    RbCheckBox1->setChecked(ini.ReadBool(kSection, kRbCB, kDefaultRbCB));
    RbPanel1->setColor(ColorValue::toColor(ini.ReadInteger(kSection, kP1Color, kDefaultP1Color)));
    RbPanel2->setColor(ColorValue::toColor(ini.ReadInteger(kSection, kP2Color, kDefaultP2Color)));
    RbPanel4->setColor(ColorValue::toColor(ini.ReadInteger(kSection, kP4Color, kDefaultP4Color)));
    Edit4->setText(ini.ReadString(kSection, kIP, kDefaultIP));
    CheckBox1->setChecked(ini.ReadBool(kSection, kChB1, kDefaultChB1));
    // A restored text shows from its start, as a Windows edit box shows it, not scrolled to its end:
    // a long device path reads "/dev/ttyUSB0", not "USB0".
    for (QLineEdit *edit : {Edit1, ComboBox1->lineEdit(), Edit4})
        edit->setCursorPosition(0);
}

void TLG::SaveSettings()
{
    using namespace Settings;
    ProfileFile &ini = *IniFile;
    // x() and y() include the window frame, as move() expects, so the position does not creep by
    // the title bar's height from run to run. The chain stops at the first failed write: keys
    // before it are written, keys after it are not attempted.
    const bool ok = ini.WriteInteger(kSection, kLeft, x()) //
                    && ini.WriteInteger(kSection, kTop, y())
                    && ini.WriteString(kSection, kEd1, Edit1->text())
                    && ini.WriteString(kSection, kCB1, ComboBox1->currentText())
                    && ini.WriteBool(kSection, kRbCB, RbCheckBox1->isChecked())
                    && ini.WriteInteger(kSection, kP1Color, ColorValue::fromColor(RbPanel1->color()))
                    && ini.WriteInteger(kSection, kP2Color, ColorValue::fromColor(RbPanel2->color()))
                    && ini.WriteInteger(kSection, kP4Color, ColorValue::fromColor(RbPanel4->color()))
                    && ini.WriteString(kSection, kIP, Edit4->text())
                    && ini.WriteBool(kSection, kChB1, CheckBox1->isChecked());
    // closeEvent() catches this exception and shows its message.
    if (!ok)
        throw IniFileError(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(ini.path())));
}

void TLG::FormClose(QObject *)
{
    // If the first frame throws, the second is skipped. SaveSettings() stands outside the try
    // block so that its own exception still reaches closeEvent().
    try {
        SendCommand(Commands::closeKm(TvId));
        SendCommand(Commands::closeKl(TvId));
    } catch (...) {
        // The television may be gone; saving goes ahead regardless.
    }
    SaveSettings();
}

void TLG::closeEvent(QCloseEvent *event)
{
    // A second close while the first one is still writing its frames (the pump runs between bytes)
    // would send them twice; the first close finishes the job.
    if (m_closing) {
        event->ignore();
        return;
    }
    // Set before FormClose(), because the frames sent there let events run and a second close may
    // arrive in the middle.
    m_closing = true;
    try {
        FormClose(this);
    } catch (const IniFileError &error) {
        // The settings of this run are lost, but the user is told and can still close the program.
        ErrorBox::show(error.message(), this);
    }
    m_closing = false;
    // The close is accepted after a failed save too; otherwise a file that cannot be written would
    // keep the window open.
    event->accept();
}

// ---- Television link ----------------------------------------------------------------------------

bool TLG::OpenComPort()
{
    // The text is read at the moment of the call, so a newly chosen port takes effect at the next
    // open.
    return m_link->open(ComboBox1->currentText());
}

void TLG::SendCommand(const QString &text)
{
    m_link->SendCommand(text);
}

void TLG::Edit1Change(QObject *)
{
    // Runs at each change, so TvId may briefly hold a half-typed ID or be empty.
    TvId = Edit1->text();
}

void TLG::Edit1Exit(QObject *)
{
    // Reads the field once more when the focus leaves it, so TvId matches what it shows from then
    // on.
    TvId = Edit1->text();
}
