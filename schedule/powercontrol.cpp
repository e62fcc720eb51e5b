/*
 * Routes ShutdownComputer() to the installed power backend; until install() supplies one, and
 * again after install(nullptr), a built-in object refuses each request.
 */
#include "powercontrol.h"

namespace {

class RefusingPowerControl final : public PowerControl
{
public:
    bool exitWindows(quint32) override { return false; }
};

RefusingPowerControl g_refusing;
PowerControl *g_current = &g_refusing;

} // namespace

PowerControl &PowerControl::current()
{
    return *g_current;
}

void PowerControl::install(PowerControl *control)
{
    // Only the pointer is kept, so the installed object must outlive its use here.
    g_current = control ? control : &g_refusing;
}

bool ShutdownComputer(quint32 flags)
{
    return PowerControl::current().exitWindows(flags);
}
