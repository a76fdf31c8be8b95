// Where the file layer meets named substitutions. No substitution is known
// yet, so every prefix before a ':' is part of a disk path; the substitution
// list, its layers and their walks take these places when they exist.
#include "Qor/Tarvik/File.h"

namespace Qor {

FileSubstitute* File::Path::GetSubst(const char*)
{
    return nullptr;
}

bool File::OpenThroughSubstitute(const PString&, const char*, int, Result&)
{
    return false;
}

} // namespace Qor
