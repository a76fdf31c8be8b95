// Renaming a file or folder in one step, and exchanging two of them. Both
// take disk paths as they stand (resolve them first) and never cross file
// systems: a rename that would is refused by the system.
#pragma once

#include "host/FaultPoint.h"

#include <string>

namespace host {

// Moves `from` to `to` in one step, replacing a file at `to` (or an empty
// folder, when `from` is a folder). False when it cannot; `cause`, when
// given, tells why (host/Cause.h).
bool renamePath(const std::string& from, const std::string& to, int* cause = nullptr);

enum class PathExchange {
    Exchanged,   // each path now names what the other named
    Unsupported, // the system or the file system cannot exchange
    Failed,      // it could, but not these two (one missing, say); `cause` says why
};

// Exchanges `a` and `b`, both existing, in one step: no reader ever finds
// either path missing or naming anything but one of the two.
// `cause`, when given, receives why it did not (0 when it did).
PathExchange exchangePaths(const std::string& a, const std::string& b, int* cause = nullptr);

// The fault point of exchangePaths, checked before the system is asked: a
// failure there exchanges nothing and answers as the system would with the
// errno the trigger set (ENOTSUP, EINVAL or ENOSYS: Unsupported, as on a
// file system that cannot exchange; any other, or none: Failed).
FaultPoint& pathExchangeFault();

} // namespace host
