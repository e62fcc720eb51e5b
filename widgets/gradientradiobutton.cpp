/*
 * Runs a click in a fixed order: nextCheckState() leaves the mark alone, then clicked() reaches
 * onClicked(), which emits selecting() and, unless the handler refused, calls setChecked(true);
 * that leads to checkStateSet(), which clears the siblings. Selection from code enters at
 * setChecked() and shares the last step, and a screen reader's press goes through click(). The dot
 * is drawn afresh over the cached face, so it appears at once while the face may still be fading.
 */
#include "widgets/gradientradiobutton.h"

#include "widgets/accessiblefactory.h"

#include <QAccessibleWidget>
#include <QLinearGradient>
#include <QPainter>

namespace {

// Qt would present any checkable button that is not auto-exclusive as a check box; a screen reader
// must hear a radio button, so that the user knows choosing it clears the other.
class RadioAccessible final : public QAccessibleWidget
{
public:
    explicit RadioAccessible(GradientRadioButton *button)
        : QAccessibleWidget(button, QAccessible::RadioButton)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return button()->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        return s;
    }
    QStringList actionNames() const override { return QStringList(pressAction()) + QAccessibleWidget::actionNames(); }
    void doAction(const QString &actionName) override
    {
        if (actionName != pressAction())
            QAccessibleWidget::doAction(actionName);
        else if (button()->isEnabled())
            button()->click(); // as a click: the click handler first, then the selection
    }

private:
    GradientRadioButton *button() const { return static_cast<GradientRadioButton *>(widget()); }
};

} // namespace

GradientRadioButton::GradientRadioButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_fade(this, &GradientRadioButton::paintFace)
{
    setCheckable(true);
    setAutoExclusive(false); // exclusivity is ours: Qt's would refuse to clear the selected button
    setFocusPolicy(Qt::StrongFocus);
    // Made in the constructor, this connection comes before those of the button's users, and Qt
    // runs direct connections in the order they were made: their clicked() handlers find the
    // selection already settled.
    connect(this, &QAbstractButton::clicked, this, &GradientRadioButton::onClicked);
    installAccessibleFactory<GradientRadioButton, RadioAccessible>();
}

void GradientRadioButton::nextCheckState()
{
    // The selection changes only after the click handler has run (see onClicked).
}

void GradientRadioButton::onClicked()
{
    // Cleared before the signal, so an earlier refusal does not carry over. The flag is read as
    // soon as the emit returns, so a handler on a queued connection would refuse too late.
    m_rejected = false;
    emit selecting();
    if (!m_rejected)
        setChecked(true);
}

void GradientRadioButton::checkStateSet()
{
    if (!isChecked() || !parentWidget())
        return;
    // A radio button inside a nested container is left alone. Clearing a sibling calls this method
    // on that sibling, which returns at the first test, so the calls end there.
    const auto siblings = parentWidget()->findChildren<GradientRadioButton *>(QString(), Qt::FindDirectChildrenOnly);
    for (GradientRadioButton *other : siblings) {
        if (other != this)
            other->setChecked(false);
    }
}

QSize GradientRadioButton::sizeHint() const
{
    const QSize extent = fontMetrics().size(Qt::TextSingleLine, text());
    return {Look::kRadioCaptionLeft + extent.width() + 2, qMax(extent.height(), Look::kBoxSize) + 4};
}

void GradientRadioButton::paintFace(QPainter &p, Look::FaceState state, QSize size)
{
    using namespace Look;
    // A 13-pixel face gives a path 12 across; the pen adds half a pixel on either side and fills
    // the 13.
    const QRectF circle = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5);
    const Gradient g = gradient(state);
    QLinearGradient diagonal(circle.topLeft(), circle.bottomRight());
    diagonal.setColorAt(0, g.from);
    diagonal.setColorAt(1, g.to);
    p.setPen(QPen(kBorderColor, 1));
    p.setBrush(diagonal);
    p.drawEllipse(circle);
}

void GradientRadioButton::paintEvent(QPaintEvent *)
{
    using namespace Look;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect circle = radioRect(height());
    m_fade.paint(p, circle);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(isEnabled() ? kCheckColor : kCheckDisabledColor);
        // Three pixels off either side leave a dot 7 across in the 13-pixel circle.
        p.drawEllipse(QRectF(circle).adjusted(kRadioDotInset, kRadioDotInset, -kRadioDotInset, -kRadioDotInset));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect caption(kRadioCaptionLeft, 0, width() - kRadioCaptionLeft, height());
    drawShadowedText(p, caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text(),
                     palette().color(QPalette::WindowText));
    if (hasFocus())
        drawFocusRect(p, rect());
}
