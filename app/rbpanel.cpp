#include "rbpanel.h"

#include <QPainter>

RbPanel::RbPanel(QWidget *parent)
    : QWidget(parent)
    , m_color(Qt::lightGray)
{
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

void RbPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_color);
    if (!m_caption.isEmpty())
        p.drawText(6, 2 + fontMetrics().ascent(), m_caption);
}
