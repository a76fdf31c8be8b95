// The fault point of the tag file reads, where a test makes the read of one
// file fail (host/FaultPoint.h).
#pragma once

#include "host/FaultPoint.h"

namespace dapplex {

// Checked once by TDBContainer::Load for each file it opens, before any of
// it is read, with the file's size for its measure. A check that fails
// fails that read as a broken device does (Load answers false); a trigger
// may throw instead what the readers throw, std::bad_alloc where memory
// runs out among them.
host::FaultPoint& tagFileReadFault();

} // namespace dapplex
