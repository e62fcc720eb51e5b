#pragma once

#include "widgets/facefade.h"

#include <QAbstractButton>

// Gradient push button. A click raises clicked().
//
// Its face is a vertical gradient that changes at rest, under the pointer and while held down,
// blended by a FaceFade; the caption is centred with a white shadow.
class GradientButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit GradientButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    const FaceFade &fade() const { return m_fade; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static void paintFace(QPainter &painter, Look::FaceState state, QSize size);

    FaceFade m_fade;
};
