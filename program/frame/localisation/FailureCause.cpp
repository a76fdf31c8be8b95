// Naming the cause of a failed file operation.
#include "frame/localisation/FailureCause.h"

#include "frame/localisation/LocalisedText.h"

#include <cerrno>

namespace frame {

// Codes that share one cause for the user share one sentence: ENOSPC and EDQUOT both read as a
// full disk, and EACCES and EPERM both read as refused permission.
std::string FailureCauseText(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT: return localisedText("CauseDiskFull", "global", "The disk is full.");
    case EROFS: return localisedText("CauseReadOnly", "global", "The disk is read-only.");
    case EACCES:
    case EPERM: return localisedText("CauseNoPermission", "global", "Permission was denied.");
    case EFBIG: return localisedText("CauseTooLarge", "global", "A file is larger than the program reads.");
    case ELOOP: return localisedText("CauseLink", "global", "A link in the game's folder stands in its way, and nothing is written through a link.");
    // Any other errno, zero included, gives an empty text, which withCause takes as having no
    // cause.
    default: return {};
    }
}

std::string withCause(std::string text, int error)
{
    // Only a cause that is not empty adds anything: "The skin was not saved." with ENOSPC becomes
    // "The skin was not saved. The disk is full.", and with an unlisted errno it comes back
    // unchanged.
    if (const std::string cause = FailureCauseText(error); !cause.empty())
        text += " " + cause;
    return text;
}

} // namespace frame
