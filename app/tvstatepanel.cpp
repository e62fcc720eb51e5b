/*
 * Asks the television for its state and puts what it says into four labels and into sentences for
 * the user. Two kinds of question share the same two routes, the serial link or, in Client mode,
 * the relay server. "Check" sends one power question and reports its result through checkSays,
 * while the timer starts rounds that m_questions hands out one by one through sendQuestion(). The
 * outcomes of those rounds, and those of other frames on the link, are fed to m_questions, and
 * showState() then copies its lines to the labels.
 */
#include "app/tvstatepanel.h"

#include "widgets/gradientbutton.h"
#include "widgets/gradientcheckbox.h"
#include "widgets/placed.h"

#include "tvlink/commands.h"

#include <QLabel>
#include <QTimer>

#include <array>

namespace {

QLabel *stateLabel(QWidget *parent, const char *name, int top)
{
    // Shown once there is something to say.
    auto *label = placed(new QLabel(parent), name, QRect(8, top, 125, 14));
    // Needed because showState() skips a label whose text is unchanged: a new label with no text
    // would otherwise appear with the panel.
    label->hide();
    return label;
}

} // namespace

TvStatePanel::TvStatePanel(SerialLink &link, Context context, QWidget *page)
    : QWidget(page)
    , m_link(link)
    , m_context(std::move(context))
    , m_questions([this](const QByteArray &question) { sendQuestion(question); })
{
    setObjectName(QStringLiteral("m_tvStatePanel"));
    setGeometry(8, 366, 133, 80);

    // A child of the page, so its rectangle is in page coordinates. The tick and the labels are
    // children of the panel: the power label at 20 lies at 366 + 20 = 386 on the page.
    m_checkButton = placed(new GradientButton(page), "m_checkButton", QRect(88, 58, 49, 17));
    m_checkButton->setText(QStringLiteral("Check"));
    m_checkButton->setAccessibleDescription(QStringLiteral("Asks the TV whether it is on"));

    // Drawn as the page's other ticks (the timer's, "Network").
    m_showStateCheck = placed(new GradientCheckBox(this), "m_showStateCheck", QRect(0, 0, 121, 17));
    m_showStateCheck->setText(QStringLiteral("Show TV state"));
    m_powerLabel = stateLabel(this, "m_powerLabel", 20);
    m_volumeLabel = stateLabel(this, "m_volumeLabel", 34);
    m_muteLabel = stateLabel(this, "m_muteLabel", 48);
    m_inputLabel = stateLabel(this, "m_inputLabel", 62);
    showState();

    m_pollTimer = new QTimer(this);
    m_pollTimer->setObjectName(QStringLiteral("m_pollTimer"));
    m_pollTimer->setInterval(kPollInterval);
    connect(m_pollTimer, &QTimer::timeout, this, &TvStatePanel::onPollTick);

    connect(m_checkButton, &GradientButton::clicked, this, &TvStatePanel::onCheckClicked);
    connect(m_showStateCheck, &GradientCheckBox::toggled, this, &TvStatePanel::applyPolling);
    connect(&m_link, &SerialLink::outcome, this, &TvStatePanel::onOtherOutcome);
}

QList<QWidget *> TvStatePanel::tabChain() const
{
    return {m_checkButton, m_showStateCheck};
}

bool TvStatePanel::isShowingState() const
{
    return m_showStateCheck->isChecked();
}

void TvStatePanel::setShowingState(bool on)
{
    // Only the tick is set here; the timer follows through its toggled signal and applyPolling().
    m_showStateCheck->setChecked(on);
}

void TvStatePanel::shutDown()
{
    // Stopping the timer is not enough: the flag also keeps a later click on "Check" or a change
    // of the tick from asking again.
    m_shutDown = true;
    m_pollTimer->stop();
}

void TvStatePanel::onCheckClicked()
{
    if (m_shutDown)
        return;
    if (m_context.relayClient()) {
        // Copied now, so that the reply names the server that was asked even if the address
        // changes while it is awaited.
        const QString server = m_context.serverAddress();
        m_context.askServer(Commands::powerQuestion(m_context.setId()), this,
                            [this, server](const NetworkPanel::ServerReply &reply) { onCheckThroughServer(reply, server); });
        emit checkSays(QStringLiteral("Asking the TV through the server at %1...").arg(server));
        return;
    }
    if (!m_link.isOpen()) {
        QString text = QStringLiteral("The port cannot be opened: %1.").arg(m_link.openResult().words);
        if (m_context.portText() != m_link.portName())
            text += QStringLiteral(" The port chosen now is opened at the next start.");
        emit checkSays(text);
        return;
    }
    m_link.send(Commands::powerQuestion(m_context.setId()), this, [this](const FrameOutcome &o) { onCheckOutcome(o); });
    emit checkSays(QStringLiteral("Asking the TV..."));
}

void TvStatePanel::onPollTick()
{
    // This PC's port matters only outside Client mode; with a relay server the round goes ahead
    // while the port is closed.
    if (m_shutDown || !isShowingState() || !windowIsShown() || (!m_context.relayClient() && !m_link.isOpen()))
        return;
    // This function may be left unset; the others in Context are called without a test and must be
    // set.
    if (m_context.askedElsewhere && m_context.askedElsewhere())
        return;
    m_questions.askRound(m_context.setId());
}

void TvStatePanel::sendQuestion(const QByteArray &question)
{
    if (!m_context.relayClient()) {
        // The Question origin makes onOtherOutcome() pass this frame over, so its answer is taken
        // once, by the callback.
        m_link.send(question, this, [this](const FrameOutcome &o) { onQuestionOutcome(o); }, SerialLink::Origin::Question);
        return;
    }
    m_context.askServer(question, this, [this, question](const NetworkPanel::ServerReply &reply) {
        // A server that took the question and told nothing back leaves the value unknown, as a set
        // that does not answer does.
        FrameOutcome outcome = reply.outcome.value_or(FrameOutcome{0, question, SerialLink::Origin::Question,
                                                                   FrameOutcome::Kind::NoAnswer, {}, {}});
        // Whatever the server reported, the outcome is matched to the question as it was asked
        // here.
        outcome.text = question;
        outcome.origin = SerialLink::Origin::Question;
        onQuestionOutcome(outcome);
    });
}

void TvStatePanel::applyPolling()
{
    if (isShowingState() && !m_shutDown) {
        m_pollTimer->start();
        // The timer's first tick comes only after a full interval of 5000 ms, so the first round
        // is asked at once.
        onPollTick();
    } else {
        m_pollTimer->stop();
    }
}

bool TvStatePanel::windowIsShown() const
{
    // The top-level window counts, not the page: another page in front does not pause the
    // questions, a minimized window does. The timer runs on meanwhile, so asking resumes at the
    // next tick.
    const QWidget *w = window();
    return w->isVisible() && !w->isMinimized();
}

void TvStatePanel::onOtherOutcome(const FrameOutcome &outcome)
{
    // The questions' own outcomes come to onQuestionOutcome().
    if (outcome.origin != SerialLink::Origin::Question && m_questions.observe(outcome))
        showState();
}

void TvStatePanel::onQuestionOutcome(const FrameOutcome &outcome)
{
    if (m_questions.take(outcome))
        showState();
}

void TvStatePanel::onCheckOutcome(const FrameOutcome &outcome)
{
    emit checkSays(StateQuestions::outcomeWords(outcome, m_context.setId()));
}

void TvStatePanel::onCheckThroughServer(const NetworkPanel::ServerReply &reply, const QString &server)
{
    if (!reply.error.isEmpty()) {
        emit checkSays(QStringLiteral("The server at %1 cannot be reached: %2").arg(server, reply.error));
        return;
    }
    // Must come before the tests below, which dereference the outcome.
    if (!reply.outcome) {
        emit checkSays(QStringLiteral("The server at %1 took the question, but nothing came back: it may be "
                                              "an older version that does not report, or have no cable to the TV.")
                                   .arg(server));
        return;
    }
    if (reply.outcome->kind == FrameOutcome::Kind::NotSent) {
        emit checkSays(
            QStringLiteral("The server at %1 could not send the question: its port takes nothing.").arg(server));
        return;
    }
    emit checkSays(QStringLiteral("Through the server at %1: %2")
                               .arg(server, StateQuestions::outcomeWords(*reply.outcome, m_context.setId())));
}

void TvStatePanel::showState()
{
    // A value never asked shows nothing, not an empty caption.
    const QStringList lines = m_questions.lines();
    const std::array<QLabel *, 4> labels{m_powerLabel, m_volumeLabel, m_muteLabel, m_inputLabel};
    bool changed = false;
    for (size_t i = 0; i < labels.size(); ++i) {
        // With fewer lines than labels the rest get an empty text: two lines leave the mute and
        // input labels cleared and hidden.
        const QString text = qsizetype(i) < lines.size() ? lines[qsizetype(i)] : QString();
        // Rounds that bring the same answers touch nothing: a label tells a screen reader of its
        // new text itself (a name change, as its text is its name), so a value is heard once,
        // when it changes, never every few seconds.
        if (labels[i]->text() == text)
            continue;
        changed = true;
        labels[i]->setText(text);
        labels[i]->setVisible(!text.isEmpty());
    }
    // One signal for the whole pass, however many of the labels changed.
    if (changed)
        emit stateShown();
}
