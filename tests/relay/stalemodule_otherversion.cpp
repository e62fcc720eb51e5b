// A relay module as a newer build of the program leaves it: another version of the shared header.
// Its factory gives nothing, so a loader that called it anyway shows in the box it makes.
#include "relay/relayapi.h"

extern "C" Q_DECL_EXPORT int lgRelayApiVersion()
{
    return kRelayApiVersion + 1;
}

extern "C" Q_DECL_EXPORT RelayFactory *lgRelayFactory()
{
    return nullptr;
}
