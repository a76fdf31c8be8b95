// Until the painting document's pixel core is part of the build there is
// nothing to paint with, and the picture is not made: a picture painted by
// other code would show what that code does, not what the program does.
#include "demo/core/LiveryPicture.h"

#include "demo/core/PngFile.h"

#include "host/AtomicFile.h"

namespace demo {

host::Image drawLiveryPicture()
{
    return {};
}

bool writeLiveryPicture(const std::string& path)
{
    host::Image picture = drawLiveryPicture();
    if (picture.empty())
        return false;
    return host::ReplaceFileAtomically(path, encodePng(picture));
}

} // namespace demo
