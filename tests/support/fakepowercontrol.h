/*
 * Lets tests check power-off calls: the flags are stored before the optional hook runs and the
 * result is read after it, so the hook may still change the answer.
 */
#pragma once

#include "schedule/powercontrol.h"

#include <QList>

#include <functional>

// Records every power-off request instead of making it.
class FakePowerControl final : public PowerControl
{
public:
    bool exitWindows(quint32 flags) override
    {
        calls.append(flags);
        if (onCall)
            onCall(flags);
        return result;
    }

    QList<quint32> calls;
    bool result = true;
    std::function<void(quint32)> onCall;
};
