/*
 * Holds one image and paints it unscaled from the top-left corner.
 */
#include "picturecontrol.h"

#include <QPainter>

PictureControl::PictureControl(QWidget *parent)
    : QWidget(parent)
{
}

void PictureControl::setImage(const QImage &image)
{
    m_image = image;
    // Only schedules a repaint; paintEvent() draws the new image later.
    update();
}

void PictureControl::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, m_image);
}
