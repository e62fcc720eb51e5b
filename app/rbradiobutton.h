#pragma once

#include <QAbstractButton>

// Gradient radio button.
//
// A click raises Click() first and selects the button right after it, so the handler runs while
// the old selection still shows. A handler that fails calls rejectClick(): the button then does
// not become selected, as if the handler had raised. Selecting (by a click or setChecked from code)
// clears every other RbRadioButton with the same parent; setChecked raises no Click().
class RbRadioButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit RbRadioButton(QWidget *parent = nullptr);

    void rejectClick() { m_rejected = true; }

signals:
    void Click(RbRadioButton *sender);

protected:
    void nextCheckState() override;
    void checkStateSet() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void onClicked();
    bool m_rejected = false;
};
