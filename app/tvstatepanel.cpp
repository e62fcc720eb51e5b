#include "app/tvstatepanel.h"

#include "widgets/gradientbutton.h"
#include "widgets/gradientcheckbox.h"
#include "widgets/placed.h"

#include <QLabel>
#include <QTimer>

namespace {

QString refusalWords(const QByteArray &code)
{
    // The codes of the sets' manuals; older sets use 01 for what newer ones call 00.
    if (code == "00" || code == "01")
        return QStringLiteral("illegal code");
    if (code == "02")
        return QStringLiteral("not supported");
    if (code == "03")
        return QStringLiteral("wait and try again");
    return QStringLiteral("code %1").arg(QString::fromLatin1(code));
}

QLabel *stateLabel(QWidget *parent, const char *name, int top)
{
    return placed(new QLabel(parent), name, QRect(8, top, 125, 14));
}

} // namespace

TvStatePanel::TvStatePanel(SerialLink &link, Context context, QWidget *page)
    : QWidget(page)
    , m_link(link)
    , m_context(std::move(context))
{
    setObjectName(QStringLiteral("m_tvStatePanel"));
    setGeometry(8, 366, 133, 170);

    m_checkButton = placed(new GradientButton(page), "m_checkButton", QRect(88, 58, 49, 17));
    m_checkButton->setText(QStringLiteral("Check"));
    m_checkButton->setAccessibleDescription(QStringLiteral("Asks the TV whether it is on"));

    m_checkResult = placed(new QLabel(this), "m_checkResult", QRect(0, 0, 133, 80));
    m_checkResult->setWordWrap(true);
    m_checkResult->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Reachable by the keyboard (and so by a screen reader's focus) and selectable, for a support call.
    m_checkResult->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_checkResult->setFocusPolicy(Qt::TabFocus);
    m_checkResult->setAccessibleName(QStringLiteral("Check result"));

    // Drawn as the page's other ticks (the timer's, "Network").
    m_showStateCheck = placed(new GradientCheckBox(this), "m_showStateCheck", QRect(0, 84, 121, 17));
    m_showStateCheck->setText(QStringLiteral("Show TV state"));
    m_powerLabel = stateLabel(this, "m_powerLabel", 104);
    m_volumeLabel = stateLabel(this, "m_volumeLabel", 118);
    m_muteLabel = stateLabel(this, "m_muteLabel", 132);
    m_inputLabel = stateLabel(this, "m_inputLabel", 146);
    showState();

    m_pollTimer = new QTimer(this);
    m_pollTimer->setObjectName(QStringLiteral("m_pollTimer"));
    m_pollTimer->setInterval(kPollInterval);
    connect(m_pollTimer, &QTimer::timeout, this, &TvStatePanel::onPollTick);

    connect(m_checkButton, &GradientButton::clicked, this, &TvStatePanel::onCheckClicked);
    connect(m_showStateCheck, &GradientCheckBox::toggled, this, &TvStatePanel::applyPolling);
    connect(&m_link, &SerialLink::outcome, this, &TvStatePanel::onOutcome);
}

QList<QWidget *> TvStatePanel::tabChain() const
{
    return {m_checkButton, m_checkResult, m_showStateCheck};
}

bool TvStatePanel::isShowingState() const
{
    return m_showStateCheck->isChecked();
}

void TvStatePanel::setShowingState(bool on)
{
    m_showStateCheck->setChecked(on);
}

void TvStatePanel::shutDown()
{
    m_shutDown = true;
    m_pollTimer->stop();
}

void TvStatePanel::onCheckClicked()
{
    if (m_shutDown)
        return;
    if (m_context.relayClient()) {
        m_checkResult->setText(QStringLiteral("In Client mode the keys go to the server: check the TV on the PC "
                                              "that has the cable."));
        return;
    }
    if (!m_link.isOpen()) {
        QString text = QStringLiteral("The port cannot be opened: %1.").arg(m_link.openError());
        if (m_context.portText() != m_link.portName())
            text += QStringLiteral(" The port chosen now is opened at the next start.");
        m_checkResult->setText(text);
        return;
    }
    m_checkFrame = m_link.send(TvCommands::powerQuestion(m_context.setId()));
    m_checkResult->setText(QStringLiteral("Asking the TV..."));
}

void TvStatePanel::onPollTick()
{
    if (m_shutDown || !isShowingState() || !windowIsShown() || m_context.relayClient() || !m_link.isOpen())
        return;
    // A round at a time: a set that does not answer must not have questions pile up.
    if (!m_questions.empty())
        return;
    const QString id = m_context.setId();
    for (const QByteArray &question : {TvCommands::powerQuestion(id), TvCommands::volumeQuestion(id),
                                       TvCommands::muteQuestion(id), TvCommands::inputQuestion(id, m_olderInputCommand)})
        m_questions.insert(m_link.send(question, SerialLink::Origin::Question));
}

void TvStatePanel::applyPolling()
{
    if (isShowingState() && !m_shutDown) {
        m_pollTimer->start();
        onPollTick();
    } else {
        m_pollTimer->stop();
    }
}

bool TvStatePanel::windowIsShown() const
{
    const QWidget *w = window();
    return w->isVisible() && !w->isMinimized();
}

void TvStatePanel::onOutcome(const SerialLink::Outcome &outcome)
{
    if (m_questions.erase(outcome.id) && outcome.kind == SerialLink::Outcome::Kind::Refused
        && outcome.text.startsWith("xb"))
        m_olderInputCommand = true;
    if (outcome.id == m_checkFrame)
        showCheckResult(outcome);
    if (m_state.apply(outcome))
        showState();
}

void TvStatePanel::showCheckResult(const SerialLink::Outcome &outcome)
{
    using Kind = SerialLink::Outcome::Kind;
    QString text;
    switch (outcome.kind) {
    case Kind::Answered:
        if (outcome.data == "01")
            text = QStringLiteral("The TV answers: it is on.");
        else if (outcome.data == "00")
            text = QStringLiteral("The TV answers: it is in standby.");
        else
            text = QStringLiteral("The TV answers \"%1\".").arg(QString::fromLatin1(outcome.answer));
        break;
    case Kind::Refused:
        text = QStringLiteral("The TV refused the question (NG %1: %2). Is the Set ID the TV's?")
                   .arg(QString::fromLatin1(outcome.data), refusalWords(outcome.data));
        break;
    case Kind::NoAnswer:
        text = QStringLiteral("No answer from the TV. Check that the cable is a null-modem cable, that RS-232C "
                              "control is on in the TV's menu, and that the Set ID is the TV's.");
        break;
    case Kind::NotSent:
        text = QStringLiteral("The question could not be sent: the port takes nothing.");
        break;
    }
    m_checkResult->setText(text);
}

void TvStatePanel::showState()
{
    const auto onOff = [](const std::optional<bool> &v, const char *on, const char *off) {
        return v ? QLatin1String(*v ? on : off) : QLatin1String("");
    };
    m_powerLabel->setText(QStringLiteral("Power: %1").arg(onOff(m_state.powerOn, "on", "standby")));
    m_volumeLabel->setText(QStringLiteral("Volume: %1").arg(m_state.volume ? QString::number(*m_state.volume) : QString()));
    m_muteLabel->setText(QStringLiteral("Mute: %1").arg(onOff(m_state.muted, "on", "off")));
    m_inputLabel->setText(QStringLiteral("Input: %1").arg(m_state.input ? TvInputs::displayNameFor(*m_state.input) : QString()));
}
