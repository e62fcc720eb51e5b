/*
 * Works out which face a button should show and cross-fades to it. follow() turns the button's
 * condition into a state; setState() keeps a picture of what is on screen and starts the
 * animation, whose ticks make the button repaint; its paint event calls paint(), which mixes that
 * picture with the new face. paint() also records the face's size, and until it has done so
 * setState() switches at once.
 */
#include "widgets/facefade.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>

FaceFade::FaceFade(QAbstractButton *owner, FacePainter painter)
    : QObject(owner)
    , m_owner(owner)
    , m_painter(std::move(painter))
{
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, m_owner, [this] { m_owner->update(); });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        m_fadeFrom = QPixmap();
        m_owner->update();
        emit finished();
    });
    connect(m_owner, &QAbstractButton::pressed, this, &FaceFade::follow);
    connect(m_owner, &QAbstractButton::released, this, &FaceFade::follow);
    m_owner->installEventFilter(this);
}

// Sees the button's events first and passes them to the base class, which returns false, so the
// button still gets them. m_hover is kept apart from the enabled state: a button enabled again
// under a resting pointer returns to Hover without a new Enter.
bool FaceFade::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_owner) {
        switch (event->type()) {
        case QEvent::Enter:
            m_hover = true;
            follow();
            break;
        case QEvent::Leave:
            m_hover = false;
            follow();
            break;
        case QEvent::EnabledChange:
            follow();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void FaceFade::follow()
{
    using Look::FaceState;
    if (m_owner->isDown())
        setState(FaceState::Pressed);
    else
        setState(m_hover && m_owner->isEnabled() ? FaceState::Hover : FaceState::Rest);
}

void FaceFade::setState(Look::FaceState state)
{
    if (state == m_state)
        return;
    const Look::FaceState old = m_state;
    if (!m_owner->isVisible() || m_faceSize.isEmpty()) {
        m_state = state;
        m_animation.stop();
        m_fadeFrom = QPixmap();
        m_owner->update();
        return;
    }
    // A fade that is cut short starts the next one from the blend it had reached, so nothing jumps.
    m_fadeFrom = isFading() ? snapshot(m_faceSize) : face(old, m_faceSize);
    // The state and the animation change after the start picture is taken, because snapshot()
    // reads both through paint().
    m_state = state;
    // start() does nothing on a running animation, so it is stopped first.
    m_animation.stop();
    const bool press = old == Look::FaceState::Pressed || state == Look::FaceState::Pressed;
    m_animation.setDuration(press ? Look::kFadePressMs : Look::kFadeHoverMs);
    m_animation.start();
    m_owner->update();
}

void FaceFade::invalidate()
{
    for (QPixmap &pixmap : m_faces)
        pixmap = QPixmap();
    m_owner->update();
}

const QPixmap &FaceFade::face(Look::FaceState state, QSize size)
{
    QPixmap &pixmap = m_faces[size_t(state)];
    const qreal dpr = m_owner->devicePixelRatioF();
    // At a pixel ratio of 1.5 a 13-pixel face gets a 20-pixel pixmap; 20 / 1.5 rounds back to 13,
    // so the cached face still matches.
    if (pixmap.isNull() || pixmap.deviceIndependentSize().toSize() != size || pixmap.devicePixelRatio() != dpr) {
        pixmap = QPixmap(size * dpr);
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        m_painter(p, state, size);
    }
    return pixmap;
}

QPixmap FaceFade::snapshot(QSize size)
{
    const qreal dpr = m_owner->devicePixelRatioF();
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paint(p, QRect(QPoint(0, 0), size));
    return pixmap;
}

void FaceFade::paint(QPainter &painter, const QRect &rect)
{
    m_faceSize = rect.size();
    const QPixmap &target = face(m_state, rect.size());
    if (!isFading() || m_fadeFrom.isNull()) {
        painter.drawPixmap(rect.topLeft(), target);
        return;
    }
    const qreal t = m_animation.currentValue().toReal();
    const qreal opacity = painter.opacity();
    // The old picture stays at full strength below: at t = 0.25 an opaque pixel comes out three
    // quarters old and one quarter new.
    painter.drawPixmap(rect.topLeft(), m_fadeFrom);
    painter.setOpacity(opacity * t);
    painter.drawPixmap(rect.topLeft(), target);
    painter.setOpacity(opacity);
}
