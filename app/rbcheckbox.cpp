/*
 * Paints a checkable button as a small box with its caption beside it.
 */
#include "rbcheckbox.h"

#include <QPainter>

RbCheckBox::RbCheckBox(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
}

void RbCheckBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A quarter of the spare height goes above the box: height 17 gives y = 1.
    const QRect box(1, (height() - 13) / 4, 13, 13);
    p.setPen(Qt::gray);
    p.drawRect(box.adjusted(0, 0, -1, -1));
    if (isChecked())
        p.fillRect(box.adjusted(3, 3, -3, -3), QColor(0, 128, 0));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(19, 0, width() - 19, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
