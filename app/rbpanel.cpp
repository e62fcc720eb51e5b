#include "rbpanel.h"

#include "look.h"

#include <QPainter>
#include <QPainterPath>

RbPanel::RbPanel(QWidget *parent)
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

void RbPanel::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void RbPanel::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    update();
}

const QPixmap &RbPanel::background()
{
    const QColor outer = Look::buttonFace(this);
    const qreal dpr = devicePixelRatioF();
    if (!m_background.isNull() && m_background.deviceIndependentSize().toSize() == size()
        && m_background.devicePixelRatio() == dpr && m_backgroundColor == m_color && m_backgroundOuter == outer)
        return m_background;

    m_background = QPixmap(size() * dpr);
    m_background.setDevicePixelRatio(dpr);
    m_background.fill(outer);
    QPainter p(&m_background);
    p.setRenderHint(QPainter::Antialiasing);
    // The border's centre line runs half its width inside the edge, with the corner ellipse shrunk
    // to match, so that its outer edge follows the 10 x 10 corners exactly.
    const qreal half = Look::kPanelBorderWidth / 2;
    const qreal radius = Look::kPanelCornerDiameter / 2.0 - half;
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), radius, radius);
    p.setPen(QPen(Look::kBorderColor, Look::kPanelBorderWidth));
    p.setBrush(m_color);
    p.drawPath(outline);
    m_backgroundColor = m_color;
    m_backgroundOuter = outer;
    return m_background;
}

void RbPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The painter is clipped to the region being repainted, so only that part is copied.
    p.drawPixmap(0, 0, background());
    if (m_caption.isEmpty())
        return;
    const QPoint origin = Look::kPanelCaptionOrigin;
    const QRect box(origin.x(), origin.y(), width() - 2 * origin.x(), fontMetrics().height());
    const QString text = fontMetrics().elidedText(m_caption, Qt::ElideRight, box.width());
    Look::drawShadowedText(p, box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text,
                           palette().color(QPalette::WindowText));
}
