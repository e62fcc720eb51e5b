/*
 * Keeps the last key's state, name and time, and turns them into a picture, a sentence and a short
 * line. setState() stores all three before it refreshes the accessible description, asks for a
 * repaint and emits its signals, so slots read the new values. Since the widget lets mouse events
 * through, tooltips are answered by an event filter on the widget beneath. The drawing is a static
 * function that uses none of the stored values.
 */
#include "widgets/signallight.h"

#include "widgets/look.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

SignalLight::SignalLight(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleDescription(description());
}

void SignalLight::setState(State state, const QString &keyName, const QDateTime &when)
{
    // Compared before m_state is overwritten; a second key with the same state emits only shown().
    const bool changed = state != m_state;
    m_state = state;
    m_keyName = keyName;
    m_when = when;
    setAccessibleDescription(description());
    update();
    if (changed)
        emit stateChanged(state);
    emit shown();
}

QString SignalLight::description() const
{
    // Returns before the time is formatted, since m_when is null until the first setState().
    if (m_state == State::Idle)
        return QStringLiteral("No key sent yet");
    const QString time = m_when.toString(QStringLiteral("HH:mm:ss"));
    switch (m_state) {
    case State::Idle:
        break;
    case State::Waiting:
        // Both values go into one arg() call, which substitutes in a single pass, so a key name
        // containing %2 stays as it is.
        return QStringLiteral("%1: sent at %2, waiting for the TV's answer").arg(m_keyName, time);
    case State::Answered:
        return QStringLiteral("%1: answered by the TV at %2").arg(m_keyName, time);
    case State::Refused:
        return QStringLiteral("%1: refused by the TV at %2").arg(m_keyName, time);
    case State::NoAnswer:
        return QStringLiteral("%1: no answer from the TV (%2)").arg(m_keyName, time);
    case State::NotSent:
        return QStringLiteral("%1: not sent (%2)").arg(m_keyName, time);
    case State::NotConfirmed:
        return QStringLiteral("%1: taken by the server at %2, not confirmed by the TV").arg(m_keyName, time);
    }
    return {};
}

QString SignalLight::summary() const
{
    const QString time = m_when.toString(QStringLiteral("HH:mm:ss"));
    const auto said = [&](const char *what) { return QStringLiteral("%1: %2, %3").arg(m_keyName, QLatin1String(what), time); };
    switch (m_state) {
    case State::Idle:
        break;
    case State::Waiting:
        return said("waiting");
    case State::Answered:
        return said("answered");
    case State::Refused:
        return said("refused");
    case State::NoAnswer:
        return said("no answer");
    case State::NotSent:
        return said("not sent");
    case State::NotConfirmed:
        return said("not confirmed");
    }
    return {};
}

void SignalLight::answerToolTipsOf(QWidget *under)
{
    // The widget must not be null. Qt drops the filter itself when either object is destroyed.
    under->installEventFilter(this);
}

bool SignalLight::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip || !isVisible())
        return QWidget::eventFilter(watched, event);
    const auto *help = static_cast<QHelpEvent *>(event);
    // The event's own position is relative to the watched widget, so the global one is mapped into
    // the light before the test.
    if (!rect().contains(mapFromGlobal(help->globalPos())))
        return QWidget::eventFilter(watched, event);
    // The cast relies on the filter being installed through answerToolTipsOf(), which takes a
    // QWidget.
    auto *under = static_cast<QWidget *>(watched);
    // Kept while the pointer stays on the light.
    const QRect place(under->mapFromGlobal(mapToGlobal(QPoint(0, 0))), size());
    QToolTip::showText(help->globalPos(), description(), under, place);
    // True ends the event here, so the watched widget does not go on to show its own tooltip.
    return true;
}

void SignalLight::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintLook(p, QRectF(rect()), m_state);
}

void SignalLight::paintLook(QPainter &painter, const QRectF &area, State state)
{
    // The painter is the caller's, so its pen, brush and render hint are put back at the end; a
    // case must leave by break, not return, to reach restore().
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(area.width(), area.height());
    const QPointF c = area.center();
    // A stroke is centred on its path, so half the pen width comes off the radius to keep the ring
    // inside the area, with a quarter unit to spare.
    const qreal r = side / 2 - Look::kLightPenWidth / 2 - 0.25;
    const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
    const auto pen = [](const QColor &colour, qreal width = Look::kLightPenWidth) {
        QPen p(colour, width);
        p.setCapStyle(Qt::RoundCap);
        p.setJoinStyle(Qt::RoundJoin);
        return p;
    };
    // Marks are placed in fractions of the radius from the centre, y downwards: with r = 10,
    // at(-0.5, 0.4) lies 5 left and 4 below.
    const auto at = [&](qreal dx, qreal dy) { return QPointF(c.x() + dx * r, c.y() + dy * r); };
    const auto check = [&](const QColor &colour) {
        painter.setPen(pen(colour));
        painter.setBrush(Qt::NoBrush);
        const QPointF mark[] = {at(-0.5, 0.0), at(-0.12, 0.4), at(0.52, -0.38)};
        painter.drawPolyline(mark, 3);
    };
    switch (state) {
    case State::Idle:
        // Small and quiet: the light is there, and nothing has happened.
        painter.setPen(pen(Look::kLightIdleColor, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(c, r * 0.55, r * 0.55);
        break;
    case State::Waiting: {
        // drawArc() counts in sixteenths of a degree, hence the factor 16: the arcs start at 15,
        // 105, 195 and 285 degrees and span 60, leaving gaps of 30.
        painter.setPen(pen(Look::kLightWaitingColor));
        painter.setBrush(Qt::NoBrush);
        // Four arcs with gaps between them, as a ring that is not yet closed.
        for (int i = 0; i < 4; ++i)
            painter.drawArc(circle, (i * 90 + 15) * 16, 60 * 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Look::kLightWaitingColor);
        painter.drawEllipse(c, r * 0.3, r * 0.3);
        break;
    }
    case State::Answered:
        painter.setPen(Qt::NoPen);
        painter.setBrush(Look::kLightAnsweredColor);
        // Without an outline to add its half width, the disc is grown by 0.5 on each side.
        painter.drawEllipse(circle.adjusted(-0.5, -0.5, 0.5, 0.5));
        check(Look::kLightMarkColor);
        break;
    case State::Refused: {
        const qreal d = r + 0.5;
        const QPointF diamond[] = {{c.x(), c.y() - d}, {c.x() + d, c.y()}, {c.x(), c.y() + d}, {c.x() - d, c.y()}};
        painter.setPen(Qt::NoPen);
        painter.setBrush(Look::kLightRefusedColor);
        painter.drawPolygon(diamond, 4);
        painter.setPen(pen(Look::kLightMarkColor));
        painter.drawLine(at(-0.3, -0.3), at(0.3, 0.3));
        painter.drawLine(at(-0.3, 0.3), at(0.3, -0.3));
        break;
    }
    case State::NoAnswer:
        painter.setPen(pen(Look::kLightNoAnswerColor));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
        painter.drawLine(at(-0.5, 0), at(0.5, 0));
        break;
    case State::NotSent:
        painter.setPen(pen(Look::kLightNotSentColor));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
        // sqrt(0.5) is the sine and cosine of 45 degrees, so both ends lie on the ring.
        painter.drawLine(at(-std::sqrt(0.5), -std::sqrt(0.5)), at(std::sqrt(0.5), std::sqrt(0.5)));
        break;
    case State::NotConfirmed:
        painter.setPen(pen(Look::kLightAnsweredColor));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
        check(Look::kLightAnsweredColor);
        break;
    }
    painter.restore();
}
