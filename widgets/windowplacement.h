#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// Keeping a window where the user can reach it.
//
// A saved position counts as reachable while a 40 x 40 square of the window's top strip (where its
// title bar is) lies on one screen, so that it can be grabbed and moved. Otherwise (the monitor it
// was on is gone) it goes to the primary screen: the preferred position moved just far enough to
// lie there whole.
namespace WindowPlacement {

inline constexpr int kGrip = 40;

// `frame` is the window's size with its frame; `screens` the geometries of the screens present,
// the primary first. A position on any screen, negative coordinates included, stays as it is.
QPoint reachable(QPoint saved, QSize frame, const QList<QRect> &screens, QPoint preferred);

} // namespace WindowPlacement
