#include "app/schedulepanel.h"

#include "schedule/powercontrol.h"
#include "schedule/schedulerule.h"
#include "schedule/timeseparator.h"
#include "tvlink/commands.h"
#include "tvlink/seriallink.h"
#include "widgets/gradientbutton.h"
#include "widgets/placed.h"
#include "widgets/gradientcheckbox.h"
#include "widgets/timeedit.h"

#include <QLabel>
#include <QTimer>

SchedulePanel::SchedulePanel(SerialLink &link, std::function<QString()> setId, Clock clock, PowerControl *power,
                             QWidget *parent)
    : RoundedPanel(parent)
    , m_link(link)
    , m_setId(std::move(setId))
    , m_clock(std::move(clock))
    , m_power(power)
    , m_separator(TimeSeparator::system())
{
    setObjectName(QStringLiteral("m_timerPanel"));
    setGeometry(3, 192, 145, 137);
    setColor(QColor(0xD5, 0xA0, 0xA0)); // replaced at start-up from the settings
    setCaption(QStringLiteral("Timer"));

    // The time fields and the clock text share the user's separator, so only digits decide.
    m_onTvTime = placed(new TimeEdit(m_separator, this), "m_onTvTime", QRect(88, 24, 37, 21));
    m_offTvTime = placed(new TimeEdit(m_separator, this), "m_offTvTime", QRect(88, 48, 37, 21));
    m_offPcTime = placed(new TimeEdit(m_separator, this), "m_offPcTime", QRect(88, 72, 37, 21));
    m_timerColorButton = placed(new GradientButton(this), "m_timerColorButton", QRect(40, 104, 51, 17));
    m_timerColorButton->setText(QStringLiteral("Color"));
    m_timerColorButton->setAccessibleName(QStringLiteral("Timer colour"));
    m_onTvCheck = placed(new GradientCheckBox(this), "m_onTvCheck", QRect(16, 24, 57, 17));
    m_onTvCheck->setText(QStringLiteral("On Tv"));
    m_offTvCheck = placed(new GradientCheckBox(this), "m_offTvCheck", QRect(16, 48, 57, 17));
    m_offTvCheck->setText(QStringLiteral("Off Tv"));
    m_offPcCheck = placed(new GradientCheckBox(this), "m_offPcCheck", QRect(16, 72, 57, 17));
    m_offPcCheck->setText(QStringLiteral("Off Pc"));
    // Each time field is named for the tick beside it: a screen reader cannot see the row.
    m_onTvTime->setAccessibleName(QStringLiteral("On Tv time"));
    m_offTvTime->setAccessibleName(QStringLiteral("Off Tv time"));
    m_offPcTime->setAccessibleName(QStringLiteral("Off Pc time"));
    setAccessibleName(QStringLiteral("Timer"));
    // Under the colour button, shown only with several sets on the line.
    m_targetLabel = placed(new QLabel(this), "m_timerTargetLabel", QRect(8, 122, 129, 13));
    m_targetLabel->hide();

    // Runs from creation and is never stopped: a minute normally sees two ticks, the first fires.
    m_scheduleTimer = new QTimer(this);
    m_scheduleTimer->setObjectName(QStringLiteral("m_scheduleTimer"));
    m_scheduleTimer->setInterval(30000);
    connect(m_scheduleTimer, &QTimer::timeout, this, &SchedulePanel::onScheduleTick);
    m_scheduleTimer->start();
}

QList<QWidget *> SchedulePanel::tabChain() const
{
    return {m_onTvTime, m_offTvTime, m_offPcTime, m_timerColorButton, m_onTvCheck, m_offTvCheck, m_offPcCheck};
}

void SchedulePanel::setTargetText(const QString &text)
{
    m_targetLabel->setText(text);
    m_targetLabel->setVisible(!text.isEmpty());
}

void SchedulePanel::shutDown()
{
    m_scheduleTimer->stop();
}

void SchedulePanel::onScheduleTick()
{
    using Action = ScheduleRule::Action;
    const QString clock = ScheduleRule::clockText(m_clock().time(), m_separator);
    const std::array<ScheduleRule::Entry, 3> entries{{
        {m_onTvCheck->isChecked(), m_onTvTime->maskedText()},
        {m_offTvCheck->isChecked(), m_offTvTime->maskedText()},
        {m_offPcCheck->isChecked(), m_offPcTime->maskedText()},
    }};
    quint64 lastFrame = 0;
    for (const Action action : ScheduleRule::due(clock, entries)) {
        // Disarmed whatever the action's outcome: an entry fires once per arming.
        switch (action) {
        case Action::TelevisionOn: {
            const QByteArray frame = Commands::power(m_setId(), true);
            lastFrame = m_link.send(frame);
            m_onTvCheck->setChecked(false);
            emit televisionFrameSent(lastFrame, frame);
            break;
        }
        case Action::TelevisionOff: {
            const QByteArray frame = Commands::power(m_setId(), false);
            lastFrame = m_link.send(frame);
            m_offTvCheck->setChecked(false);
            emit televisionFrameSent(lastFrame, frame);
            break;
        }
        case Action::PowerOff:
            powerOffAfter(lastFrame);
            m_offPcCheck->setChecked(false);
            break;
        }
    }
}

void SchedulePanel::powerOffAfter(quint64 frame)
{
    // The television is told first: a computer that goes off with its frames still queued would
    // leave the television on.
    if (frame == 0 || m_link.isDone(frame)) {
        powerOff();
        return;
    }
    // On the line or not (a line without a port): the computer goes off either way.
    m_link.whenLeft(frame, this, [this](bool) { powerOff(); });
}

void SchedulePanel::powerOff()
{
    // The result is of no use: the computer either goes off or stays on, and nobody is told.
    if (m_power)
        m_power->exitWindows(ScheduleRule::kPowerOffFlags);
}
