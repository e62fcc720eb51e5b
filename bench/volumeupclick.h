#pragma once

// A person's click on the remote's volume-up key, as the window receives it: a move onto the key,
// a press and a release, each delivered at once.
#include "windowfixture.h"

#include "widgets/picturecontrol.h"

#include <QApplication>
#include <QMouseEvent>

namespace BenchClick {

inline void sendMouse(QWidget *w, QPoint at, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void clickVolumeUp(MainWindow &w)
{
    const QPoint volumeUp(28, 317);
    sendMouse(remotePicture(w), volumeUp, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    sendMouse(remotePicture(w), volumeUp, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    sendMouse(remotePicture(w), volumeUp, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
}

} // namespace BenchClick

using BenchClick::clickVolumeUp;
