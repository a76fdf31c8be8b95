// Qor::Range, a pair of bounds of one element type, used as Range<int> and
// Range<float>: the option lists read it from two numbers with a colon
// between them, the configuration tree stores it. The ends are kept as
// given: nothing orders them.
#pragma once

namespace Qor {

template <class T>
struct Range {
    T min{};
    T max{};
};

} // namespace Qor
