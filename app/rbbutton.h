#pragma once

#include <QAbstractButton>

// Gradient push button. A click raises clicked().
class RbButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit RbButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
