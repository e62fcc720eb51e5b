#pragma once

#include <QLineEdit>

// Masked edit box for a time of day ("!90:00;1;"). The mask behaviour is filled in by the schedule.
class MaskEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit MaskEdit(QWidget *parent = nullptr);
};
