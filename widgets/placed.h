#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

// A control at its fixed place in its parent, with the name that tests and the tab order know it
// by: the window's layout is a table of positions, not a layout manager's choice.
template<typename W>
W *placed(W *widget, const char *name, const QRect &geometry)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}
