#pragma once

#include "widgets/roundedpanel.h"

#include <QDateTime>

#include <functional>

class GradientCheckBox;
class GradientButton;
class QLabel;
class PowerControl;
class QTimer;
class SerialLink;
class TimeEdit;

// The "Timer" panel: three daily entries (television on, television off, computer off), each armed
// by a tick box and holding a time of day. Every 30 seconds the schedule tick compares the clock
// with the armed entries; an entry that is due fires once and disarms itself. Nothing of it is
// saved: every start begins unarmed at "00:00".
//
// The computer's power-off waits until the television's frames of the same tick are on the line.
class SchedulePanel : public RoundedPanel
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // `power` may be null: every power-off request is then refused.
    SchedulePanel(SerialLink &link, std::function<QString()> setId, Clock clock, PowerControl *power,
                  QWidget *parent = nullptr);

    GradientButton *colorButton() const { return m_timerColorButton; }
    // The panel's controls in their tab order.
    QList<QWidget *> tabChain() const;

    // Whom the television's entries reach, when that needs saying (several sets on the line): "For:
    // All". Empty: nothing shows.
    void setTargetText(const QString &text);

    void onScheduleTick();
    // The window is closing: no entry fires any more. A power-off already waiting for its frame
    // still follows it.
    void shutDown();

signals:
    // A television entry fired: its frame is queued.
    void televisionFrameSent(quint64 id, const QByteArray &text);

private:
    void powerOffAfter(quint64 frame);
    void powerOff();

    SerialLink &m_link;
    std::function<QString()> m_setId;
    Clock m_clock;
    PowerControl *m_power;
    QChar m_separator;

    GradientCheckBox *m_onTvCheck = nullptr;
    GradientCheckBox *m_offTvCheck = nullptr;
    GradientCheckBox *m_offPcCheck = nullptr;
    TimeEdit *m_onTvTime = nullptr;
    TimeEdit *m_offTvTime = nullptr;
    TimeEdit *m_offPcTime = nullptr;
    GradientButton *m_timerColorButton = nullptr;
    QLabel *m_targetLabel = nullptr;
    QTimer *m_scheduleTimer = nullptr;
    // The frame that a waiting power-off follows, and the watch for it.
};
