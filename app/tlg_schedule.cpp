// The daily schedule.
#include "tlg.h"

void TLG::setupSchedule()
{
}

void TLG::Timer2Timer(QObject *)
{
}
