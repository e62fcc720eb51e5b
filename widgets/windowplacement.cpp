/*
 * Tests a saved window position against the screens and replaces it when too little shows.
 */
#include "widgets/windowplacement.h"

#include <algorithm>

namespace WindowPlacement {

QPoint reachable(QPoint saved, QSize frame, const QList<QRect> &screens, QPoint preferred)
{
    if (screens.isEmpty())
        return saved;
    const QRect top(saved, QSize(frame.width(), kGrip));
    for (const QRect &screen : screens) {
        const QRect onScreen = top.intersected(screen);
        if (onScreen.width() >= kGrip && onScreen.height() >= kGrip)
            return saved;
    }
    const QRect primary = screens.front();
    // right() is left plus width minus one, hence the + 1. The inner max keeps the bounds ordered
    // for a frame wider than the screen.
    const int x = std::clamp(preferred.x(), primary.left(), std::max(primary.left(), primary.right() + 1 - frame.width()));
    const int y = std::clamp(preferred.y(), primary.top(), std::max(primary.top(), primary.bottom() + 1 - frame.height()));
    return {x, y};
}

} // namespace WindowPlacement
