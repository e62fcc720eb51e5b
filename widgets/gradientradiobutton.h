#pragma once

#include "widgets/facefade.h"

#include <QAbstractButton>

// Gradient radio button.
//
// A click raises selecting() first and selects the button right after it, so the handler runs
// while the old selection still shows. A handler that fails calls refuseSelection(): the button
// then does not become selected. Selecting (by a click or setChecked from code) clears every other
// GradientRadioButton with the same parent; setChecked raises no selecting().
//
// A 13-pixel circle with a diagonal gradient (blended like the button's) and a green dot, the
// caption to its right with a white shadow.
class GradientRadioButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit GradientRadioButton(QWidget *parent = nullptr);

    void refuseSelection() { m_rejected = true; }

    QSize sizeHint() const override;
    const FaceFade &fade() const { return m_fade; }

signals:
    void selecting();

protected:
    void nextCheckState() override;
    void checkStateSet() override;
    void paintEvent(QPaintEvent *event) override;

private:
    static void paintFace(QPainter &painter, Look::FaceState state, QSize size);
    void onClicked();

    FaceFade m_fade;
    bool m_rejected = false;
};
