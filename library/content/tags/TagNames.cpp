// The process-wide set of pooled tag names.
#include "content/tags/TagNames.h"

namespace dapplex {

const TagNames& tagNames()
{
    // Made on first use, whichever translation unit asks first, and never
    // destroyed: tags in static objects may still hand these names out.
    static const TagNames* names = new TagNames;
    return *names;
}

} // namespace dapplex
