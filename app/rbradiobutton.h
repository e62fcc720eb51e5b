#pragma once

#include "rbfade.h"

#include <QAbstractButton>

// Gradient radio button.
//
// A click raises Click() first and selects the button right after it, so the handler runs while
// the old selection still shows. A handler that fails calls rejectClick(): the button then does
// not become selected, as if the handler had raised. Selecting (by a click or setChecked from code)
// clears every other RbRadioButton with the same parent; setChecked raises no Click().
//
// A 13-pixel circle with a diagonal gradient (blended like the button's) and a green dot, the
// caption to its right with a white shadow.
class RbRadioButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit RbRadioButton(QWidget *parent = nullptr);

    void rejectClick() { m_rejected = true; }

    QSize sizeHint() const override;
    const RbFade &fade() const { return m_fade; }

signals:
    void Click(RbRadioButton *sender);

protected:
    void nextCheckState() override;
    void checkStateSet() override;
    void paintEvent(QPaintEvent *event) override;

private:
    static void paintFace(QPainter &painter, Look::FaceState state, QSize size);
    void onClicked();

    RbFade m_fade;
    bool m_rejected = false;
};
