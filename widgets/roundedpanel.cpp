#include "widgets/roundedpanel.h"

#include "widgets/look.h"

#include <QPainter>

RoundedPanel::RoundedPanel(QWidget *parent)
    : QWidget(parent)
    , m_color(Qt::lightGray)
{
    setFont(Look::panelFont());
    // Only the enabled look is ours; disabled texts stay the system's grey.
    QPalette pal;
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            pal.setColor(group, role, Look::kFontColor);
    }
    setPalette(pal);
}

void RoundedPanel::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void RoundedPanel::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    update();
}

void RoundedPanel::paintEvent(QPaintEvent *)
{
    // Drawn afresh each time rather than cached: the painter is clipped to the region being
    // repainted, and a flat body costs little to fill, where a cached copy of a page-sized panel
    // would hold half a megabyte for as long as the window lives.
    QPainter p(this);
    p.fillRect(rect(), Look::buttonFace(this));
    p.setRenderHint(QPainter::Antialiasing);
    // The border's centre line runs half its width inside the edge, with the corner ellipse shrunk
    // to match, so that its outer edge follows the 10 x 10 corners exactly.
    const qreal half = Look::kPanelBorderWidth / 2;
    const qreal radius = Look::kPanelCornerDiameter / 2.0 - half;
    p.setPen(QPen(Look::kBorderColor, Look::kPanelBorderWidth));
    p.setBrush(m_color);
    p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), radius, radius);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (m_caption.isEmpty())
        return;
    const QPoint origin = Look::kPanelCaptionOrigin;
    const QRect box(origin.x(), origin.y(), width() - 2 * origin.x(), fontMetrics().height());
    const QString text = fontMetrics().elidedText(m_caption, Qt::ElideRight, box.width());
    Look::drawShadowedText(p, box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text,
                           palette().color(QPalette::WindowText));
}
