// A relay module as builds from before the shared header had a version left it: the factory alone.
// It gives nothing, so a loader that called it anyway shows in the box it makes.
#include "relay/relayapi.h"

extern "C" Q_DECL_EXPORT RelayFactory *lgRelayFactory()
{
    return nullptr;
}
