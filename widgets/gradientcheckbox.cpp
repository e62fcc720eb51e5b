#include "widgets/gradientcheckbox.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>

#include <iterator>

namespace {

// The check mark on a 9 x 9 grid: each column is three pixels tall, from this row down.
constexpr int kMarkTop[9] = {3, 4, 5, 6, 5, 4, 3, 2, 1};
constexpr int kMarkThickness = 3;
// The same mark as a shape, for screens with more pixels than the grid: its edges run through the
// middles of the columns' steps, so it covers what the columns cover, without the steps.
constexpr QPointF kMarkOutline[] = {{0, 2.5}, {3.5, 6}, {9, 0.5}, {9, 3.5}, {3.5, 9}, {0, 5.5}};

} // namespace

GradientCheckBox::GradientCheckBox(QWidget *parent)
    : QAbstractButton(parent)
    , m_fade(this, &GradientCheckBox::paintFace)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
}

QSize GradientCheckBox::sizeHint() const
{
    const QSize extent = fontMetrics().size(Qt::TextSingleLine, text());
    return {Look::kCheckBoxCaptionLeft + extent.width() + 2, qMax(extent.height(), Look::kBoxSize) + 4};
}

void GradientCheckBox::paintFace(QPainter &p, Look::FaceState state, QSize size)
{
    using namespace Look;
    const auto diagonal = [](const QRectF &r, const Gradient &g) {
        QLinearGradient lg(r.topLeft(), r.bottomRight());
        lg.setColorAt(0, g.from);
        lg.setColorAt(1, g.to);
        return lg;
    };
    const QRectF box(0, 0, size.width(), size.height());
    const QRectF pixels = box.adjusted(0.5, 0.5, -0.5, -0.5); // first and last pixel centres
    p.fillRect(box, diagonal(pixels, gradient(state == FaceState::Rest ? FaceState::Rest : FaceState::Hover)));
    if (state == FaceState::Pressed) {
        const QRectF inner = box.adjusted(kCheckBoxPressedInset, kCheckBoxPressedInset, -kCheckBoxPressedInset,
                                          -kCheckBoxPressedInset);
        p.fillRect(inner, diagonal(inner.adjusted(0.5, 0.5, -0.5, -0.5), gradient(FaceState::Pressed)));
    }
    drawPixelFrame(p, QRect(QPoint(0, 0), size), kBorderColor);
}

void GradientCheckBox::paintEvent(QPaintEvent *)
{
    using namespace Look;
    QPainter p(this);
    const QRect box = checkBoxRect(height());
    m_fade.paint(p, box);
    if (isChecked()) {
        const QColor mark = isEnabled() ? kCheckColor : kCheckDisabledColor;
        const QPoint origin = box.topLeft() + QPoint(kCheckMarkInset, kCheckMarkInset);
        if (p.device()->devicePixelRatio() > 1) {
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(mark);
            const QPolygonF outline(QList<QPointF>(std::begin(kMarkOutline), std::end(kMarkOutline)));
            p.drawPolygon(outline.translated(origin));
            p.restore();
        } else {
            for (int x = 0; x < 9; ++x)
                p.fillRect(origin.x() + x, origin.y() + kMarkTop[x], 1, kMarkThickness, mark);
        }
    }
    const QRect caption(kCheckBoxCaptionLeft, 0, width() - kCheckBoxCaptionLeft, height());
    drawShadowedText(p, caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text(),
                     palette().color(QPalette::WindowText));
    if (hasFocus())
        drawFocusRect(p, rect());
}
