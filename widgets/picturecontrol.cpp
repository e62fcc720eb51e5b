#include "widgets/picturecontrol.h"

#include "widgets/accessiblefactory.h"
#include "widgets/pictureaccessible.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

PictureControl::PictureControl(QWidget *parent)
    : QWidget(parent)
{
    // Moves are reported while hovering, not only while a button is held: the last one is the
    // position a click is tested at.
    setMouseTracking(true);
    installAccessibleFactory<PictureControl, PictureAccessible>();
}

QString PictureControl::Area::toolTip() const
{
    return keyboardKey.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, keyboardKey);
}

void PictureControl::setAreas(QList<Area> areas)
{
    m_areas = std::move(areas);
    // Screen readers look at the buttons again.
    QAccessibleEvent changed(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&changed);
}

int PictureControl::areaAt(QPoint pos) const
{
    for (qsizetype i = 0; i < m_areas.size(); ++i) {
        if (m_areas[i].rect.contains(pos))
            return int(i);
    }
    return -1;
}

void PictureControl::pressArea(int index)
{
    if (index >= 0 && index < m_areas.size())
        emit areaPressed(index);
}

bool PictureControl::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const int index = areaAt(help->pos());
    if (index < 0) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // Kept while the pointer stays on the same area, replaced when it moves to another.
    QToolTip::showText(help->globalPos(), m_areas[index].toolTip(), this, m_areas[index].rect);
    return true;
}

void PictureControl::setSource(BandSource source)
{
    m_source = std::move(source);
    update();
}

void PictureControl::paintEvent(QPaintEvent *event)
{
    if (!m_source)
        return;
    QPainter p(this);
    const qreal ratio = p.device()->devicePixelRatio();
    // Where the screen's ratio is not the picture's own (150 %), its pixels are resampled, not
    // repeated; at 100 % and 200 % each lands on one device pixel.
    if (ratio != 1)
        p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect wanted = event->rect();
    // Bands above the repainted part are delivered but not drawn; delivery stops below it.
    m_source(ratio, [&](int top, const QImage &band) {
        const qreal scale = band.devicePixelRatio();
        const qreal bottom = (top + band.height()) / scale;
        if (bottom > wanted.top())
            p.drawImage(QPointF(0, top / scale), band);
        return bottom <= wanted.bottom();
    });
}

// The picture pixel under the pointer. On a scaled screen a position falls inside a pixel (11.5 at
// 200 %): it belongs to the pixel it lies in, not to the nearer one, so that the key bounds hold to
// the device pixel.
namespace {

QPoint pictureCell(const QMouseEvent *event)
{
    const QPointF pos = event->position();
    return {int(std::floor(pos.x())), int(std::floor(pos.y()))};
}

} // namespace

void PictureControl::reportMove(const QMouseEvent *event)
{
    const QPoint pos = pictureCell(event);
    m_lastReported = pos;
    emit pointerMoved(pos.x(), pos.y());
}

// On Windows the pointer always reports a move before a button goes down or up at a new place:
// the system turns every change of position into a move message first. Qt does not promise that
// (a release may carry a position never seen in a move, synthesised events skip moves entirely),
// so a press or release at an unreported position reports that move first. The click is then
// tested at the release point, where the user let go.
void PictureControl::reportMoveIfMissed(const QMouseEvent *event)
{
    if (m_lastReported != pictureCell(event))
        reportMove(event);
}

void PictureControl::mouseMoveEvent(QMouseEvent *event)
{
    reportMove(event);
}

void PictureControl::mousePressEvent(QMouseEvent *event)
{
    reportMoveIfMissed(event);
    // The second press of a double click may come as a press flagged by Qt (window-level
    // delivery) as well as a double-click event: neither marks the control.
    if (event->button() == Qt::LeftButton && !event->flags().testFlag(Qt::MouseEventCreatedDoubleClick))
        m_pressed = true;
}

void PictureControl::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Not QWidget's default, which would treat it as a press and mark the control.
    reportMoveIfMissed(event);
}

void PictureControl::mouseReleaseEvent(QMouseEvent *event)
{
    reportMoveIfMissed(event);
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    if (rect().contains(pictureCell(event)))
        emit clicked();
}
