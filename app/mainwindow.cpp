#include "app/mainwindow.h"

#include "app/networkpanel.h"
#include "app/remotepage.h"
#include "app/schedulepanel.h"
#include "app/setswindow.h"
#include "app/tvstatepanel.h"

#include "settings/colorvalue.h"
#include "settings/settings.h"
#include "tvlink/commands.h"
#include "tvlink/portlist.h"
#include "tvlink/seriallink.h"
#include "widgets/colordialog.h"
#include "widgets/errorbox.h"
#include "widgets/gradientbutton.h"
#include "widgets/placed.h"
#include "widgets/gradientcheckbox.h"
#include "widgets/listedcombobox.h"
#include "widgets/look.h"
#include "widgets/noticearea.h"
#include "tvlink/trafficlog.h"
#include "widgets/pagecontrol.h"
#include "widgets/roundedpanel.h"
#include "widgets/windowplacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QShortcut>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

QColor toColor(qint32 stored)
{
    return QColor(ColorValue::toRgb(stored));
}

qint32 fromColor(const QColor &colour)
{
    return ColorValue::fromRgb(colour.rgb());
}

QList<QRect> screenGeometries()
{
    QList<QRect> screens;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        screens.append(primary->geometry());
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            screens.append(screen->geometry());
    }
    return screens;
}

// One of the questions the state asks, for whatever Set ID it names.
bool isStateQuestion(const QByteArray &text)
{
    const QList<QByteArray> fields = text.split(' ');
    if (fields.size() != 3)
        return false;
    const QString setId = QString::fromLatin1(fields[1]);
    return text == Commands::powerQuestion(setId) || text == Commands::volumeQuestion(setId)
        || text == Commands::muteQuestion(setId) || text == Commands::inputQuestion(setId)
        || text == Commands::inputQuestion(setId, true);
}

} // namespace

MainWindow::MainWindow(MainWindowEnvironment environment, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_env(std::move(environment))
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("LG"));
    setFixedSize(kClientSize);
    setFont(Look::windowFont());
    // The task bar shows the application's icon; the window's own follows it.
    const QIcon icon = Look::applicationIcon();
    QApplication::setWindowIcon(icon);
    setWindowIcon(icon);
    // The desktop entry the window belongs to: its icon and name in a Wayland session.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.lg_remote.LgRemote"));
    if (m_env.exePath.isEmpty())
        m_env.exePath = QCoreApplication::applicationFilePath();
    if (!m_env.clock)
        m_env.clock = [] { return QDateTime::currentDateTime(); };

    m_link = std::make_unique<SerialLink>(createSerialPort(m_env.deviceMapper));
    m_link->setTrafficLog(m_env.trafficLog);
    // An adapter pulled out and put back, a serial server restarted: the window takes the device
    // again by itself.
    m_link->setRecovery(true);
    connect(m_link.get(), &SerialLink::lineLost, this, &MainWindow::onLineLost);
    connect(m_link.get(), &SerialLink::lineBack, this, &MainWindow::onLineBack);
    if (m_env.trafficLog) {
        // From the thread that wrote the line: shown here in the window's own time.
        connect(m_env.trafficLog, &TrafficLog::writingFailed, this, [this](const QString &reason) {
            m_notices->post(QStringLiteral("log"), QStringLiteral("The traffic log cannot be written: %1. It is written "
                                                                  "again as soon as it can be.")
                                                       .arg(reason));
        });
        connect(m_env.trafficLog, &TrafficLog::writingResumed, this,
                [this] { m_notices->post(QStringLiteral("log"), QStringLiteral("The traffic log is written again.")); });
    }
    m_colorDialog = new ColorDialog(this);
    m_closeBound = new QTimer(this);
    m_closeBound->setSingleShot(true);
    m_closeBound->setInterval(kCloseBound);
    connect(m_closeBound, &QTimer::timeout, this, &MainWindow::finishClosing);

    m_pages = placed(new PageControl(this), "m_pages", QRect(0, 0, kClientSize.width(), kClientSize.height()));
    m_setupPage = new TabPage;
    m_setupPage->setObjectName(QStringLiteral("m_setupPage"));
    m_pages->addPage(m_setupPage, QStringLiteral("      Setup      "));
    createSetupPage();
    const auto setId = [this] { return m_setId; };
    m_remotePage = new RemotePage(*m_link, setId, *m_networkPanel);
    m_remotePage->setObjectName(QStringLiteral("m_remotePage"));
    m_pages->addPage(m_remotePage, QStringLiteral("        R.C.       "));
    // The captions' padding is for the eye; a screen reader speaks the words.
    m_pages->tabBar()->setAccessibleTabName(0, QStringLiteral("Setup"));
    m_pages->tabBar()->setAccessibleTabName(1, QStringLiteral("R.C."));
    setTabOrder();

    connect(m_remotePage, &RemotePage::channelEntered, this, &QWidget::setWindowTitle);
    connect(m_tvStatePanel, &TvStatePanel::stateShown, m_remotePage,
            [this] { m_remotePage->showTvPower(m_tvStatePanel->powerLine()); });
    connect(m_remotePage, &TabPage::shown, this, &MainWindow::applyStayOnTop);
    connect(m_setupPage, &TabPage::shown, m_remotePage, &RemotePage::stopChannelEntry);
    m_pages->setActivePage(m_remotePage);

    // Start-up: the settings into the controls, the network controls in line with the restored
    // tick, then the port that the settings named.
    m_settingsLocation = m_env.settingsLocation ? m_env.settingsLocation(m_env.exePath)
                                                : SettingsLocation::forProgram(m_env.exePath);
    restoreSettings();
    m_networkPanel->applyNetworkTick();
    m_link->open(m_portCombo->currentText());
    m_setId = m_setIdEdit->text();
}

MainWindow::~MainWindow()
{
    // The parts first: they use the link, which goes with the window's members.
    delete m_pages;
}

void MainWindow::createSetupPage()
{
    // One pixel of inner border around the background panel.
    m_setupPanel = placed(new RoundedPanel(m_setupPage), "m_setupPanel", QRect(1, 1, 149, 727));
    m_setupPanel->setColor(QColor(0xD5, 0xA0, 0x90)); // replaced at start-up from the settings

    m_portCombo = placed(new ListedComboBox(m_setupPanel), "m_portCombo", QRect(16, 56, 65, 21));
    QStringList comPorts;
    for (int n = 1; n <= 8; ++n)
        comPorts.append(QStringLiteral("Com%1").arg(n));
    m_portCombo->setFixedItems(comPorts);
    m_portCombo->setEditText(QStringLiteral("Com1"));
    // Qt names an editable combo box by its text where a label beside it would say what it is (on
    // Linux); there the description carries it.
    m_portCombo->setAccessibleName(QStringLiteral("Serial port"));
    m_portCombo->setAccessibleDescription(QStringLiteral("Serial port"));
    // The field inside the box is what a screen reader lands on when typing: without a name of its
    // own it reads as "text". Its value is the whole port text, however narrow the field.
    m_portCombo->lineEdit()->setAccessibleName(QStringLiteral("Serial port"));
    // The ports present come and go (USB adapters): looked for each time the list is opened, never
    // at start-up.
    m_portCombo->setProvider(m_env.presentPorts ? m_env.presentPorts : [] { return presentSerialPorts(); });

    m_setIdEdit = placed(new QLineEdit(m_setupPanel), "m_setIdEdit", QRect(16, 16, 33, 21));
    m_setIdEdit->setText(QStringLiteral("1"));
    m_setIdEdit->setAccessibleName(QStringLiteral("Set ID"));
    connect(m_setIdEdit, &QLineEdit::textChanged, this, &MainWindow::onSetIdChanged);
    m_setIdEdit->installEventFilter(this);
    m_setIdLabel = placed(new QLabel(m_setupPanel), "m_setIdLabel", QRect(56, 24, 11, 13));
    m_setIdLabel->setText(QStringLiteral("ID"));
    // Beside the ID, in the room the page leaves there; with no roster nothing shows.
    m_setsButton = placed(new GradientButton(m_setupPanel), "m_setsButton", QRect(88, 18, 49, 17));
    m_setsButton->setText(QStringLiteral("Sets"));
    m_setsButton->setAccessibleName(QStringLiteral("Sets on the line"));
    m_setsButton->hide();
    connect(m_setsButton, &GradientButton::clicked, this, &MainWindow::openSetsWindow);

    m_stayOnTopCheck = placed(new QCheckBox(m_setupPanel), "m_stayOnTopCheck", QRect(8, 344, 113, 17));
    m_stayOnTopCheck->setText(QStringLiteral("Stay on Top"));
    // A standard check box reacts whenever its state changes, from code too: restoring a ticked
    // box at start-up makes the window topmost before it is first shown.
    connect(m_stayOnTopCheck, &QCheckBox::toggled, this, &MainWindow::applyStayOnTop);

    NetworkPanel::Options relay;
    relay.port = m_env.relayPort;
    relay.module = m_env.relayModule;
    relay.exePath = m_env.exePath;
    // The remote page is made after this panel, and long before a connection can be read.
    relay.sendRelayed = [this](const QByteArray &text, SerialLink::OutcomeHandler reply) {
        // A client's Check and state ask through the server: questions leave the light alone here
        // as they do on the client.
        if (isStateQuestion(text))
            m_link->send(text, this, std::move(reply), SerialLink::Origin::Relay);
        else
            m_remotePage->sendAsked(text, SerialLink::Origin::Relay, {}, std::move(reply));
    };
    m_networkPanel = new NetworkPanel(*m_link, relay, m_setupPanel);
    connect(m_networkPanel, &NetworkPanel::portFieldNeeded, m_portCombo, &QWidget::setVisible);

    m_setupColorButton = placed(new GradientButton(m_setupPanel), "m_setupColorButton", QRect(56, 704, 49, 17));
    m_setupColorButton->setText(QStringLiteral("Color"));
    // Three buttons say "Color": each says whose colour to a screen reader.
    m_setupColorButton->setAccessibleName(QStringLiteral("Setup colour"));

    const auto setId = [this] { return m_setId; };
    m_timerPanel = new SchedulePanel(*m_link, setId, m_env.clock, m_env.powerControl, m_setupPanel);

    TvStatePanel::Context answers;
    answers.setId = setId;
    answers.relayClient = [this] { return m_networkPanel->isClientMode(); };
    answers.askServer = [this](const QByteArray &question, const QObject *context,
                               NetworkPanel::ServerReplyHandler handler) {
        m_networkPanel->askServer(question, context, std::move(handler));
    };
    answers.serverAddress = [this] { return m_networkPanel->serverInUse(); };
    answers.portText = [this] { return m_portCombo->currentText(); };
    answers.askedElsewhere = [this] { return m_setsWindow && !m_setsWindow->roster().isEmpty(); };
    m_tvStatePanel = new TvStatePanel(*m_link, answers, m_setupPanel);

    // Beside "Check", in the place the network panel leaves free while "Network" is off; over the
    // panel, as a tooltip, while it is on, until its notices run out or are closed.
    m_notices = placed(new NoticeArea(m_setupPanel, m_env.clock), "m_notices", QRect(3, 108, 145, 0));
    connect(m_tvStatePanel, &TvStatePanel::checkSays, this,
            [this](const QString &text) { m_notices->post(QStringLiteral("check"), text); });
    connect(m_networkPanel, &NetworkPanel::relayNotice, this, [this](const QString &text) {
        m_notices->post(QStringLiteral("relay ") + text, text);
    });

    connect(m_setupColorButton, &GradientButton::clicked, this, [this] { chooseColor(m_setupPanel); });
    connect(m_networkPanel->colorButton(), &GradientButton::clicked, this, [this] { chooseColor(m_networkPanel); });
    connect(m_timerPanel->colorButton(), &GradientButton::clicked, this, [this] { chooseColor(m_timerPanel); });
}

void MainWindow::onLineLost(const QString &words)
{
    m_notices->post(QStringLiteral("port"),
                    QStringLiteral("The port is gone (%1). It is opened again as soon as it is back; keys pressed "
                                   "meanwhile are not sent.")
                        .arg(words));
}

SerialLink::FrameId MainWindow::sendHandedOverKey(const QByteArray &frame, SerialLink::OutcomeHandler outcome,
                                                 std::chrono::milliseconds answerTimeout)
{
    return m_remotePage->sendAsked(frame, SerialLink::Origin::Local,
                                   RemotePage::keyNameOf(frame, QStringLiteral("from the command line")),
                                   std::move(outcome), answerTimeout);
}

void MainWindow::showNotice(const QString &key, const QString &text)
{
    m_notices->post(key, text);
}

void MainWindow::onLineBack()
{
    m_notices->post(QStringLiteral("port"), QStringLiteral("The port %1 is back.").arg(m_link->portName()));
}

void MainWindow::setTabOrder()
{
    // Within each parent in its designed order; a panel's own controls follow where the panel stands.
    QList<QWidget *> chain = {m_portCombo, m_tvStatePanel->checkButton()};
    chain += m_notices->tabChain();
    chain += {m_setIdEdit, m_stayOnTopCheck};
    chain += m_tvStatePanel->tabChain().mid(1);
    chain += m_networkPanel->networkCheck();
    chain += m_networkPanel->tabChain();
    chain += m_setupColorButton;
    chain += m_timerPanel->tabChain();
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// ---- Settings -----------------------------------------------------------------------------------

void MainWindow::restoreSettings()
{
    // Applied in the file's order, each as a user's change would be: a Set ID or server address
    // that differs from the field's text raises the field's change handler, a ticked "Stay on Top"
    // its click; the "Network" tick raises nothing.
    const Settings s = Settings::load(m_settingsLocation);
    // A place on a screen that is gone (a second monitor unplugged) would leave the window where
    // nobody can reach it; the window's frame is not known before it is shown, so the client area
    // stands for it.
    const QList<QRect> screens = m_env.screens ? m_env.screens() : screenGeometries();
    move(WindowPlacement::reachable(QPoint(s.left, s.top), size(), screens, QPoint(Settings().left, Settings().top)));
    m_setIdEdit->setText(s.setId);
    m_portCombo->setEditText(s.port);
    m_networkPanel->setNetworkTicked(s.network);
    m_networkPanel->setColor(toColor(s.networkColor));
    m_setupPanel->setColor(toColor(s.setupColor));
    m_timerPanel->setColor(toColor(s.timerColor));
    m_networkPanel->setServerAddress(s.serverAddress);
    m_networkPanel->setRelayAccess(s.relayAllow, s.relayBind);
    m_stayOnTopCheck->setChecked(s.stayOnTop);
    m_showStateStored = s.showState.has_value();
    m_tvStatePanel->setShowingState(s.showState.value_or(false));
    m_setsStored = s.sets.has_value();
    if (s.sets && !s.sets->trimmed().isEmpty())
        setsWindow()->setRosterText(*s.sets);
    // A restored text shows from its start, as a Windows edit box shows it, not scrolled to its end:
    // a long device path reads "/dev/ttyUSB0", not "USB0".
    m_setIdEdit->setCursorPosition(0);
    m_portCombo->lineEdit()->setCursorPosition(0);
}

Settings MainWindow::currentSettings() const
{
    Settings s;
    s.left = x();
    s.top = y();
    s.setId = m_setIdEdit->text();
    s.port = m_portCombo->currentText();
    s.network = m_networkPanel->isNetworkTicked();
    s.networkColor = fromColor(m_networkPanel->color());
    s.setupColor = fromColor(m_setupPanel->color());
    s.timerColor = fromColor(m_timerPanel->color());
    s.serverAddress = m_networkPanel->serverAddress();
    s.stayOnTop = m_stayOnTopCheck->isChecked();
    if (m_showStateStored || m_tvStatePanel->isShowingState())
        s.showState = m_tvStatePanel->isShowingState();
    if (m_setsWindow && (m_setsStored || m_setsWindow->isRosterEdited()))
        s.sets = m_setsWindow->rosterText();
    return s;
}

// ---- Set ID, stay on top, colours ---------------------------------------------------------------

void MainWindow::onSetIdChanged()
{
    m_setId = m_setIdEdit->text();
    if (m_setsWindow)
        showDriven();
}

void MainWindow::showDriven()
{
    const QString driven = m_setsWindow->drivenText();
    m_timerPanel->setTargetText(driven);
    m_remotePage->showDriven(driven);
}

SetsWindow *MainWindow::setsWindow()
{
    if (!m_setsWindow) {
        SetsWindow::Context context;
        context.setId = [this] { return m_setIdEdit->text(); };
        context.setSetId = [this](const QString &id) {
            m_setIdEdit->setText(id);
            onSetIdChanged();
        };
        context.notice = [this](const QString &key, const QString &text) { m_notices->post(key, text); };
        context.showingState = [this] { return m_tvStatePanel->isShowingState() && isVisible() && !isMinimized(); };
        context.relayClient = [this] { return m_networkPanel->isClientMode(); };
        context.askServer = [this](const QByteArray &question, const QObject *receiver,
                                NetworkPanel::ServerReplyHandler handler) {
            m_networkPanel->askServer(question, receiver, std::move(handler));
        };
        context.serverAddress = [this] { return m_networkPanel->serverInUse(); };
        m_setsWindow = new SetsWindow(*m_link, context, this);
        m_setsButton->show();
        connect(m_setsWindow, &SetsWindow::drivenChanged, this, &MainWindow::showDriven);
        connect(m_timerPanel, &SchedulePanel::televisionFrameSent, m_setsWindow, &SetsWindow::checkAfter);
        // Below the last row of keys, where the picture has no key: a click there was never a key.
        m_setChooser = placed(new QComboBox(m_remotePage), "m_setChooser", QRect(8, 700, 135, 20));
        m_setChooser->setAccessibleName(QStringLiteral("Drive"));
        m_setChooser->setToolTip(QStringLiteral("Whom the remote drives (Alt+D)"));
        // The page's keys stay with the remote: the list takes the keyboard only while it is open.
        m_setChooser->setFocusPolicy(Qt::NoFocus);
        m_setChooser->show();
        m_setChooser->raise();
        m_setsWindow->attachChooser(m_setChooser);
        auto *choose = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_D), this);
        connect(choose, &QShortcut::activated, this, [this] {
            if (m_pages->activePage() == m_remotePage)
                m_setChooser->showPopup();
        });
    }
    return m_setsWindow;
}

void MainWindow::openSetsWindow()
{
    SetsWindow *w = setsWindow();
    w->show();
    w->raise();
    w->activateWindow();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_setIdEdit && event->type() == QEvent::FocusOut)
        onSetIdChanged();
    // The field's own menu, and the way to the sets on the line while there is no roster.
    if (watched == m_setIdEdit && event->type() == QEvent::ContextMenu) {
        std::unique_ptr<QMenu> menu(m_setIdEdit->createStandardContextMenu());
        menu->addSeparator();
        menu->addAction(QStringLiteral("Sets on the line..."), this, &MainWindow::openSetsWindow);
        menu->exec(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::applyStayOnTop()
{
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, m_stayOnTopCheck->isChecked());
    if (flags == windowFlags())
        return;
    // QWidget::setWindowFlags() recreates a shown window (it unmaps, moves and maps it again).
    // Telling the widget and its platform window separately changes the one state in place: on X11
    // the platform window turns it into _NET_WM_STATE_ABOVE, which the window manager applies to
    // the mapped window. Before the first show there is no platform window yet, and the flag is
    // taken over when it is created.
    overrideWindowFlags(flags);
    if (QWindow *handle = windowHandle())
        handle->setFlags(flags);
}

void MainWindow::chooseColor(RoundedPanel *panel)
{
    // Preselected on the last colour confirmed in the chooser, whichever button opened it.
    m_colorDialog->choose([panel](const QColor &colour) { panel->setColor(colour); });
}

// ---- Close --------------------------------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_closing == Closing::Done) {
        event->accept();
        return;
    }
    // The window stays until the closing frames are on the line; closing again meanwhile changes
    // nothing.
    event->ignore();
    if (m_closing != Closing::No)
        return;
    beginClosing();
}

void MainWindow::beginClosing()
{
    m_closing = Closing::WaitingForFrames;
    m_closeStarted.start();
    // Nothing but the closing frames from here on: no click, no channel, no timer, no relay frame,
    // no state question. Frames asked for before still go first.
    m_networkPanel->shutDown();
    m_remotePage->shutDown();
    m_timerPanel->shutDown();
    m_tvStatePanel->shutDown();
    if (m_setsWindow)
        m_setsWindow->shutDown();
    m_link->dropPending(SerialLink::Origin::Question);
    emit closing();
    m_link->send(Commands::closeKm(m_setId));
    m_link->whenLeft(m_link->send(Commands::closeKl(m_setId)), this, [this](bool) { finishClosing(); });
    m_link->closeQueue();
    m_closeBound->start();
}

void MainWindow::finishClosing()
{
    if (m_closing != Closing::WaitingForFrames)
        return;
    m_closing = Closing::Saving;
    m_closeBound->stop();
    if (currentSettings().save(m_settingsLocation)) {
        letGo();
        return;
    }
    // The settings of this run are lost, but the user is told and the program still ends.
    ErrorBox::show(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(m_settingsLocation.writePath)),
                   this, this, [this] { letGo(); });
}

void MainWindow::letGo()
{
    if (m_closing == Closing::Done)
        return;
    m_closing = Closing::Done;
    close();
}

void MainWindow::endSession()
{
    if (m_closing == Closing::Done)
        return;
    if (m_closing == Closing::No)
        beginClosing();
    if (m_closing == Closing::WaitingForFrames) {
        const auto left = kCloseBound - std::chrono::milliseconds(m_closeStarted.elapsed());
        // The closing frames are the last queued: the queue's end is theirs.
        m_link->waitUntilIdle(std::max(left, std::chrono::milliseconds(0)));
        m_closing = Closing::Saving;
        m_closeBound->stop();
        if (!currentSettings().save(m_settingsLocation)) {
            std::fprintf(stderr, "lg-remote: unable to write to %s\n",
                         qPrintable(QDir::toNativeSeparators(m_settingsLocation.writePath)));
        }
    }
    letGo();
}
