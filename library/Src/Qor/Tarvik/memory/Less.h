// The ordering of the kernel's dynamic arrays: by the elements' own `<`.
#pragma once

namespace Qor {

template <class T>
struct Less {
    bool operator()(const T& a, const T& b) const { return a < b; }
};

} // namespace Qor
