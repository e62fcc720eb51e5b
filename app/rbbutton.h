#pragma once

#include "rbfade.h"

#include <QAbstractButton>

// Gradient push button. A click raises clicked().
//
// Its face is a vertical gradient that changes at rest, under the pointer and while held down,
// blended by an RbFade; the caption is centred with a white shadow.
class RbButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit RbButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    const RbFade &fade() const { return m_fade; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static void paintFace(QPainter &painter, Look::FaceState state, QSize size);

    RbFade m_fade;
};
