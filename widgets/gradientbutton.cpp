/*
 * Draws a push button in layers: the face through m_fade, the shadowed caption over it, then the
 * focus rectangle. FaceFade calls paintFace() when it has no matching pixmap for a state, so
 * whatever depends on the caption or the focus belongs in paintEvent(), not in the cached face.
 */
#include "widgets/gradientbutton.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

// m_fade is a member and also a QObject child of the button. Members are destroyed before the base
// class deletes its children, and m_fade then leaves the child list, so it is not deleted twice.
GradientButton::GradientButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_fade(this, &GradientButton::paintFace)
{
    setFocusPolicy(Qt::StrongFocus);
}

QSize GradientButton::sizeHint() const
{
    const QSize extent = fontMetrics().size(Qt::TextSingleLine, text());
    return {extent.width() + 16, extent.height() + 4};
}

void GradientButton::paintFace(QPainter &p, Look::FaceState state, QSize size)
{
    using namespace Look;
    // The outline runs along the edge pixels, so its path lies half a pixel inside.
    const QRectF outline = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = kButtonCornerDiameter / 2.0;
    QPainterPath path;
    path.addRoundedRect(outline, radius, radius);

    const auto vertical = [](const QRectF &r, const Gradient &g) {
        QLinearGradient lg(r.topLeft(), r.bottomLeft());
        lg.setColorAt(0, g.from);
        lg.setColorAt(1, g.to);
        return lg;
    };
    // Held down, the pressed gradient sits inside a ring of the hover one.
    const Gradient body = gradient(state == FaceState::Rest ? FaceState::Rest : FaceState::Hover);
    const QRectF face(0, 0, size.width(), size.height());
    p.setPen(Qt::NoPen);
    // The gradient runs between the centres of the first and last rows, 0.5 to 19.5 at a height of
    // 20, so those rows get the end colours.
    p.setBrush(vertical(face.adjusted(0, 0.5, 0, -0.5), body));
    p.drawPath(path);
    if (state == FaceState::Pressed) {
        const QRectF inner = face.adjusted(kButtonPressedInset, kButtonPressedInset, -kButtonPressedInset,
                                           -kButtonPressedInset);
        p.fillRect(inner, vertical(inner.adjusted(0, 0.5, 0, -0.5), gradient(FaceState::Pressed)));
    }
    // The border comes last, over the fill's half-covered edge pixels.
    p.setPen(QPen(kBorderColor, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void GradientButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    m_fade.paint(p, rect());
    Look::drawShadowedText(p, rect(), Qt::AlignCenter | Qt::TextSingleLine, text(),
                           palette().color(QPalette::WindowText));
    if (hasFocus())
        Look::drawFocusRect(p, rect().adjusted(Look::kButtonFocusInset, Look::kButtonFocusInset,
                                               -Look::kButtonFocusInset, -Look::kButtonFocusInset));
}
