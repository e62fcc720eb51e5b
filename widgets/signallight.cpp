#include "widgets/signallight.h"

#include "widgets/look.h"

#include <QPainter>
#include <QRadialGradient>

SignalLight::SignalLight(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    m_darken.setSingleShot(true);
    m_darken.setInterval(Look::kLightShownMs);
    connect(&m_darken, &QTimer::timeout, this, [this] { setState(State::Dark); });
}

void SignalLight::setState(State state)
{
    if (state == State::Dark)
        m_darken.stop();
    else
        m_darken.start();
    if (state == m_state)
        return;
    m_state = state;
    update();
    emit stateChanged(state);
}

void SignalLight::paintEvent(QPaintEvent *)
{
    if (m_state == State::Dark)
        return;
    const QColor colour = m_state == State::Good ? Look::kLightGoodColor : Look::kLightBadColor;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A soft glow around a bright core, as a lit diode looks.
    QRadialGradient glow(area.center(), area.width() / 2);
    glow.setColorAt(0.0, colour.lighter(160));
    glow.setColorAt(0.55, colour);
    QColor edge = colour;
    edge.setAlpha(0);
    glow.setColorAt(1.0, edge);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(area);
}
