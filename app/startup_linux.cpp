#include "startup.h"

#include <fontconfig/fontconfig.h>
#include <malloc.h>

void configureProcessMemory()
{
    // One allocation arena for every thread. The start-up thread would otherwise leave an arena of
    // its own behind, holding the gaps of the font configuration's temporary allocations where no
    // later allocation can use them; a few threads doing little allocating need no arenas apart.
    mallopt(M_ARENA_MAX, 1);
}

void prepareFontConfiguration()
{
    // Parsing the configuration files and mapping the font caches is most of the first text's
    // cost. Qt finds the configuration current and does not load it again.
    FcInit();
}
