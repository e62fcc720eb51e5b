/*
 * Builds a MainWindow in a temporary folder and gives tests a way to its controls. The constructor
 * picks the relay port, records error boxes and may write Tv.ini; create() then packs the
 * fixture's fields into an environment and builds the window from it. The window calls back into
 * the fixture for port names and the time, so the fixture has to outlive it. The Controls
 * functions look widgets up by object name in the finished window.
 */
#include "windowfixture.h"

#include "loopback.h"

#include "relay/relayapi.h"
#include "widgets/errorbox.h"
#include "widgets/gradientbutton.h"
#include "widgets/gradientcheckbox.h"
#include "widgets/gradientradiobutton.h"
#include "widgets/pagecontrol.h"
#include "widgets/picturecontrol.h"
#include "widgets/roundedpanel.h"
#include "widgets/timeedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace Controls {
namespace {

// Searches the whole tree of children for both name and type, so a control that changed its class
// fails like a missing one. The abort ends the test program at once, which spares callers a null
// check.
template<typename T>
T *find(MainWindow &w, const char *name)
{
    T *found = w.findChild<T *>(QLatin1String(name));
    if (!found) {
        std::fprintf(stderr, "The window has no control %s of that kind\n", name);
        std::abort();
    }
    return found;
}

} // namespace

PageControl *pages(MainWindow &w) { return find<PageControl>(w, "m_pages"); }
TabPage *setupPage(MainWindow &w) { return find<TabPage>(w, "m_setupPage"); }
RemotePage *remotePage(MainWindow &w) { return find<RemotePage>(w, "m_remotePage"); }
RoundedPanel *setupPanel(MainWindow &w) { return find<RoundedPanel>(w, "m_setupPanel"); }
QLineEdit *setIdEdit(MainWindow &w) { return find<QLineEdit>(w, "m_setIdEdit"); }
QLabel *setIdLabel(MainWindow &w) { return find<QLabel>(w, "m_setIdLabel"); }
QComboBox *portCombo(MainWindow &w) { return find<QComboBox>(w, "m_portCombo"); }
GradientCheckBox *networkCheck(MainWindow &w) { return find<GradientCheckBox>(w, "m_networkCheck"); }
NetworkPanel *networkPanel(MainWindow &w) { return find<NetworkPanel>(w, "m_networkPanel"); }
SchedulePanel *timerPanel(MainWindow &w) { return find<SchedulePanel>(w, "m_timerPanel"); }
QCheckBox *stayOnTopCheck(MainWindow &w) { return find<QCheckBox>(w, "m_stayOnTopCheck"); }
GradientButton *setupColorButton(MainWindow &w) { return find<GradientButton>(w, "m_setupColorButton"); }
GradientRadioButton *serverRadio(MainWindow &w) { return find<GradientRadioButton>(w, "m_serverRadio"); }
GradientRadioButton *clientRadio(MainWindow &w) { return find<GradientRadioButton>(w, "m_clientRadio"); }
QLineEdit *hostEdit(MainWindow &w) { return find<QLineEdit>(w, "m_hostEdit"); }
GradientButton *networkColorButton(MainWindow &w) { return find<GradientButton>(w, "m_networkColorButton"); }
GradientCheckBox *onTvCheck(MainWindow &w) { return find<GradientCheckBox>(w, "m_onTvCheck"); }
GradientCheckBox *offTvCheck(MainWindow &w) { return find<GradientCheckBox>(w, "m_offTvCheck"); }
GradientCheckBox *offPcCheck(MainWindow &w) { return find<GradientCheckBox>(w, "m_offPcCheck"); }
TimeEdit *onTvTime(MainWindow &w) { return find<TimeEdit>(w, "m_onTvTime"); }
TimeEdit *offTvTime(MainWindow &w) { return find<TimeEdit>(w, "m_offTvTime"); }
TimeEdit *offPcTime(MainWindow &w) { return find<TimeEdit>(w, "m_offPcTime"); }
GradientButton *timerColorButton(MainWindow &w) { return find<GradientButton>(w, "m_timerColorButton"); }
RoundedPanel *remotePanel(MainWindow &w) { return find<RoundedPanel>(w, "m_remotePanel"); }
PictureControl *remotePicture(MainWindow &w) { return find<PictureControl>(w, "m_remotePicture"); }
QLineEdit *channelDigits(MainWindow &w) { return find<QLineEdit>(w, "m_channelDigits"); }
QTimer *channelTimer(MainWindow &w) { return find<QTimer>(w, "m_channelTimer"); }
QTimer *scheduleTimer(MainWindow &w) { return find<QTimer>(w, "m_scheduleTimer"); }
// The relay's interfaces carry no meta-object of their own (the module has it), so they are found as
// plain objects by name.
RelayServerApi *relayServer(MainWindow &w)
{
    // The cast is unchecked, so the object with this name has to be a RelayServerApi. A missing
    // object stays null instead of aborting.
    return static_cast<RelayServerApi *>(w.findChild<QObject *>(QStringLiteral("m_relayServer")));
}
RelayClientApi *relayClient(MainWindow &w)
{
    // Same unchecked cast as for the server; null passes through.
    return static_cast<RelayClientApi *>(w.findChild<QObject *>(QStringLiteral("m_relayClient")));
}

} // namespace Controls

WindowFixture::WindowFixture(const QByteArray &iniContents, quint16 port)
    : relayPort(port)
    , relayModule(QStringLiteral(LG_RELAY_MODULE_FILE))
{
    // The port is settled before the window exists, so a test can read relayPort and connect to
    // it.
    if (relayPort == 0)
        relayPort = Loopback::freePort();
    ErrorBox::setPresenter([this](const QString &text) { errors.append(text); });
    // A null array leaves Tv.ini absent, as on a first run; an empty non-null one creates an empty
    // file.
    if (!iniContents.isNull())
        writeIni(iniContents);
}

WindowFixture::~WindowFixture()
{
    // The window is destroyed while the recorder is still in place, so errors raised on the way
    // out are kept. The recorder is then removed because it holds a pointer to this fixture.
    m_window.reset();
    ErrorBox::setPresenter({});
}

// Fields such as screens, presentPorts, relayPort and relayModule are copied here, so a test sets
// them beforehand. clock and mapPorts are read at each call and can be changed while the window
// runs.
MainWindow &WindowFixture::create()
{
    MainWindowEnvironment env;
    env.exePath = m_dir.filePath(QStringLiteral("lg-remote"));
    env.deviceMapper = [this](const QString &name) {
        openedNames.append(name);
        // With mapPorts false, "/dev/ttyUSB0" is opened as itself, while "COM3" in any case of
        // letters still goes to the pseudo-terminal. The name is recorded either way.
        if (!mapPorts && !name.startsWith(QLatin1String("com"), Qt::CaseInsensitive))
            return name;
        return pty.slavePath();
    };
    env.clock = [this] { return clock; };
    env.powerControl = &power;
    env.relayPort = relayPort;
    env.relayModule = relayModule;
    // userFolder() is read when the window asks, and the default keeps the program's own rule for
    // choosing between the two places.
    env.settingsLocation = settingsLocation ? settingsLocation : [this](const QString &exePath) {
        return SettingsLocation::forProgram(exePath, userFolder());
    };
    env.screens = screens;
    env.presentPorts = presentPorts;
    m_window = std::make_unique<MainWindow>(env);
    return *m_window;
}

// Needs create() first. False means that the window was still visible when the time ran out.
bool WindowFixture::closeWindow(int timeoutMs)
{
    // The window hides once its close is complete, so it must be shown to tell.
    if (!m_window->isVisible())
        m_window->show();
    m_window->close();
    // The wait keeps the event loop running, so work that the close has put off can finish.
    return QTest::qWaitFor([this] { return !m_window->isVisible(); }, timeoutMs);
}

// Reads the file beside the program's path, not the one in userFolder(). A missing file and an
// empty one look the same to the caller.
QByteArray WindowFixture::iniContents() const
{
    QFile f(iniPath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void WindowFixture::writeIni(const QByteArray &contents)
{
    QFile f(iniPath());
    // Opening for writing empties the file first, so the contents replace the old ones instead of
    // being added.
    if (f.open(QIODevice::WriteOnly))
        f.write(contents);
}

QByteArray WindowFixture::serialBytes(int quietMs, int timeoutMs)
{
    // Returns once nothing has arrived for quietMs, with timeoutMs as the limit for the whole
    // wait.
    return pty.readUntilQuiet(std::chrono::milliseconds(quietMs), std::chrono::milliseconds(timeoutMs));
}
