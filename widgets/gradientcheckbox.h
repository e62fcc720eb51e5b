#pragma once

#include "widgets/facefade.h"

#include <QAbstractButton>

// Gradient check box. A click toggles the tick first and then raises clicked(), so a handler reads
// the new state; setChecked() from code raises no clicked().
//
// A 13-pixel box with a diagonal gradient (blended like the button's) and a green check mark,
// the caption to its right with a white shadow.
class GradientCheckBox : public QAbstractButton
{
    Q_OBJECT
public:
    explicit GradientCheckBox(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    const FaceFade &fade() const { return m_fade; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static void paintFace(QPainter &painter, Look::FaceState state, QSize size);

    FaceFade m_fade;
};
