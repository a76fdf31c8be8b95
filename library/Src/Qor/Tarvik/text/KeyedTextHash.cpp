// The key of the keyed text hash, drawn once per process.
#include "Qor/Tarvik/text/KeyedTextHash.h"

#include "host/SystemRandom.h"

namespace Qor {

const TextHashKey& TheTextHashKey()
{
    static const TextHashKey key = [] {
        TextHashKey drawn;
        drawn.k0 = host::randomSeed(false);
        drawn.k1 = host::randomSeed(false);
        return drawn;
    }();
    return key;
}

} // namespace Qor
