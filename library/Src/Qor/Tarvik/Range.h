// Qor::Range, a lower and an upper end read together from one value (the
// option lists write it as two numbers with a colon between them). The ends
// are kept as given: nothing orders them.
#pragma once

namespace Qor {

template <class T>
struct Range {
    T lower{};
    T upper{};
};

} // namespace Qor
