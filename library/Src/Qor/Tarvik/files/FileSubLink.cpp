// The link layer passes each walk on to its target substitution. The depth
// of links being followed is counted per thread: the walks run under the
// one recursive substitution lock, so a circle of links would otherwise
// recurse until the stack ran out.
#include "Qor/Tarvik/files/FileSubLink.h"

#include "Qor/Tarvik/files/FileSubstitute.h"

namespace Qor {

namespace {

constexpr int kMaxLinkDepth = 8;
thread_local int linkDepth = 0;

// Follows the link when the depth allows: answers `ask()`, or false.
template <class Ask>
bool follow(FileSubstitute* target, Ask ask)
{
    if (!target || linkDepth >= kMaxLinkDepth)
        return false;
    ++linkDepth;
    struct Leave {
        ~Leave() { --linkDepth; }
    } leave;
    return ask(*target);
}

} // namespace

void FileSubLink::ReleaseLink(const PString& name)
{
    if (target && target->Name() == name)
        target = nullptr;
}

bool FileSubLink::OpenWrite(File& file, const char* name, int flags, int permission)
{
    return follow(target, [&](FileSubstitute& t) { return t.OpenWrite(file, name, flags, permission); });
}

bool FileSubLink::OpenRead(File& file, const char* name, int flags, int permission)
{
    return follow(target, [&](FileSubstitute& t) { return t.OpenRead(file, name, flags, permission); });
}

bool FileSubLink::Exists(PString& substName, const char* name)
{
    return follow(target, [&](FileSubstitute& t) { return t.Exists(substName, name).Succeeded(); });
}

void FileSubLink::AddToFind(File::Find& find)
{
    follow(target, [&](FileSubstitute& t) {
        t.AddToFind(find);
        return true;
    });
}

} // namespace Qor
