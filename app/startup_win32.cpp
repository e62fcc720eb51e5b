#include "startup.h"

void configureProcessMemory()
{
    // The process heap needs no tuning here.
}

void prepareFontConfiguration()
{
    // The font list is the window system's own; there is nothing to load ahead.
}
