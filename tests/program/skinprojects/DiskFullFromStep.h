// A disk that fills while a save runs: from the given step of the save on,
// every atomic write fails as on a full disk (ENOSPC). The caller disarms
// both fault points when it is done (DisarmedAtExit).
#pragma once

#include "skinprojects/core/SkinProjectSave.h"

#include "host/AtomicFile.h"

#include <cerrno>
#include <cstddef>

namespace skinprojectstest {

inline void fillTheDiskFromSaveStep(std::size_t firstStep)
{
    skinprojects::saveStepFault().arm([firstStep](std::size_t step) {
        if (step == firstStep)
            host::atomicWriteFault().arm([](std::size_t) {
                errno = ENOSPC;
                return true;
            });
        return false;
    });
}

} // namespace skinprojectstest
