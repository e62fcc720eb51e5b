/*
 * Painting and selection of a radio button that overrides Qt's toggling. A click leaves the state
 * alone until onClicked() has emitted Click, then calls setChecked() unless refused. That call
 * reaches checkStateSet(), where the siblings are cleared.
 */
#include "rbradiobutton.h"

#include <QPainter>

RbRadioButton::RbRadioButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setAutoExclusive(false); // exclusivity is ours: Qt's would refuse to clear the selected button
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, &RbRadioButton::onClicked);
}

void RbRadioButton::nextCheckState()
{
    // The selection changes only after the click handler has run (see onClicked).
}

void RbRadioButton::onClicked()
{
    // Reset before the signal, so a refusal left from earlier cannot block this click.
    m_rejected = false;
    emit Click(this);
    if (!m_rejected)
        setChecked(true);
}

void RbRadioButton::checkStateSet()
{
    // Ends the recursion: a sibling cleared below comes here unchecked and returns.
    if (!isChecked() || !parentWidget())
        return;
    const auto siblings = parentWidget()->findChildren<RbRadioButton *>(QString(), Qt::FindDirectChildrenOnly);
    for (RbRadioButton *other : siblings) {
        if (other != this)
            other->setChecked(false);
    }
}

void RbRadioButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(2, (height() - 13) / 2.0, 13, 13);
    p.setPen(Qt::gray);
    // The half-pixel inset keeps the one-pixel pen within the square, 2 to 15 both ways at height
    // 17.
    p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    if (isChecked()) {
        p.setBrush(QColor(0, 128, 0));
        p.drawEllipse(circle.adjusted(3, 3, -3, -3));
    }
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(18, 0, width() - 18, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
