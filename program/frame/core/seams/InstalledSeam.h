// The one implementation installed behind a seam: a window calls through an
// abstract class of its own (the seam), a layer above it implements that
// class, and the program installs the implementation at start-up, since the
// window may not include what implements it. `installedSeam<Seam>()` is the
// installed implementation, null while there is none; `installSeam` puts
// another in its place (null removes it). Each seam's header gives the two
// the names its callers use.
#pragma once

#include <memory>
#include <utility>

namespace frame {

template <class Seam>
std::unique_ptr<Seam>& installedSeam()
{
    static std::unique_ptr<Seam> implementation;
    return implementation;
}

template <class Seam>
void installSeam(std::unique_ptr<Seam> implementation)
{
    installedSeam<Seam>() = std::move(implementation);
}

} // namespace frame
