// Naming the cause of a failed file operation.
#include "skinprojects/FailureCause.h"

#include "frame/localisation/LocalisedText.h"

#include <cerrno>

namespace skinprojects {

std::string FailureCauseText(int error)
{
    // ENOSPC and EDQUOT both read as a full disk, and EACCES and EPERM both read as denied
    // permission; any other value, 0 included, gives the empty text.
    switch (error) {
    case ENOSPC:
    case EDQUOT: return frame::localisedText("CauseDiskFull", "global", "The disk is full.");
    case EROFS: return frame::localisedText("CauseReadOnly", "global", "The disk is read-only.");
    case EACCES:
    case EPERM: return frame::localisedText("CauseNoPermission", "global", "Permission was denied.");
    default: return {};
    }
}

std::string withCause(std::string text, int error)
{
    // The cause follows after one space only when there is one, so an unknown errno leaves the
    // text unchanged; with the fallback texts, "Not saved." and ENOSPC give "Not saved. The disk
    // is full.".
    if (const std::string cause = FailureCauseText(error); !cause.empty())
        text += " " + cause;
    return text;
}

} // namespace skinprojects
