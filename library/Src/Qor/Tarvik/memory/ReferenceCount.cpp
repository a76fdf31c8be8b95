// Release and destruction of reference-counted objects.
#include "Qor/Tarvik/memory/ReferenceCount.h"

namespace Qor {

ReferenceCount::~ReferenceCount() = default;

bool ReferenceCount::Release() const
{
    if (count == kSharedForever)
        return false;
    if (--count == 0) {
        DeleteThis();
        return true;
    }
    return false;
}

void ReferenceCount::DeleteThis() const
{
    delete this;
}

} // namespace Qor
