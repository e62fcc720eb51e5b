/*
 * Draws a push button as a grey frame around a centred caption.
 */
#include "rbbutton.h"

#include <QPainter>

RbButton::RbButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void RbButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(Qt::gray);
    // The outline reaches one pixel past the size given, so width 80 is passed as 79.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignCenter, text());
}
