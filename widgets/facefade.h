#pragma once

#include "widgets/look.h"

#include <QObject>
#include <QPixmap>
#include <QVariantAnimation>

#include <array>
#include <functional>

class QAbstractButton;
class QPainter;

// The face of a gradient control (a button's body, a check box's box, a radio button's circle) in
// its three states, blended when the state changes.
//
// It follows its button by itself: the pointer entering and leaving, the button going down and up
// (mouse or space bar), the button being disabled.
//
// Each state's face is painted once into a pixmap and reused until the size or the palette changes;
// a fade cross-fades from a snapshot of what was shown to the new state's pixmap. The animation
// runs only while a fade is in progress, so an idle control costs nothing.
class FaceFade : public QObject
{
    Q_OBJECT
public:
    // Paints the face of one state into a transparent device of the given size.
    using FacePainter = std::function<void(QPainter &painter, Look::FaceState state, QSize size)>;

    FaceFade(QAbstractButton *owner, FacePainter painter);

    Look::FaceState state() const { return m_state; }
    bool isFading() const { return m_animation.state() == QAbstractAnimation::Running; }
    const QVariantAnimation &animation() const { return m_animation; }

    void paint(QPainter &painter, const QRect &rect);
    // The faces must be painted again (new palette).
    void invalidate();

signals:
    void finished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    // Moves to `state`, blending from what is shown now; at once when nothing has been shown yet.
    void setState(Look::FaceState state);
    const QPixmap &face(Look::FaceState state, QSize size);
    QPixmap snapshot(QSize size);

    QAbstractButton *m_owner;
    FacePainter m_painter;
    Look::FaceState m_state = Look::FaceState::Rest;
    QVariantAnimation m_animation;
    std::array<QPixmap, 3> m_faces;
    QPixmap m_fadeFrom;
    QSize m_faceSize; // as last painted; nothing to blend from before the first paint
    bool m_hover = false;
};
