// The cause of a failed file operation as the messages of the skin save,
// the install and the palette save name it: the errno of the first failing call turned into one
// localised sentence, for the causes a user can act on.
#pragma once

#include <string>

namespace frame {

// "The disk is full." (ENOSPC, EDQUOT), "The disk is read-only." (EROFS),
// "Permission was denied." (EACCES, EPERM), "A file is larger than the
// program reads." (EFBIG: a reader's bound refused it), "A link in the
// game's folder stands in its way, and nothing is written through a link."
// (ELOOP: host/LinkFreeWrites.h refused it); empty for any other errno.
std::string FailureCauseText(int error);

// The text with the cause's sentence added after a blank, when it has one.
std::string withCause(std::string text, int error);

} // namespace frame
