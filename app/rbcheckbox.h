#pragma once

#include <QAbstractButton>

// Gradient check box. A click toggles the tick first and then raises clicked(), so a handler reads
// the new state; setChecked() from code raises no clicked().
class RbCheckBox : public QAbstractButton
{
    Q_OBJECT
public:
    explicit RbCheckBox(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
