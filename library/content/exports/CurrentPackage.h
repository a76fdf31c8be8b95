// The one current package of the process on which the package family (and
// the verification family) works, and the path it was created or opened
// with. Unguarded: callers use these families from one thread at a time.
#pragma once

#include "content/tags/TDBContainer.h"

#include "Qor/Tarvik/files/File.h"

#include "host/Paths.h"

#include <memory>
#include <optional>
#include <string>

namespace dapplex {

struct CurrentPackageState {
    TDBContainer package;
    std::string path;
    // The path the package was last opened by when it was read in part, or
    // could not be opened at all from a file that stands there, and the file
    // there: until the next open replaces the package, it is not written
    // over that file (by that path, or any that names the file),
    // which would lose what was not read. The file is held open meanwhile,
    // so that its identity goes to no other file.
    std::optional<std::string> readInPartPath;
    std::optional<host::FileIdentity> readInPart;
    std::unique_ptr<Qor::File> readInPartHeld;
    // The two names of one container of the last opened file that differ
    // only in case ("" when there were none): the package holds one of the
    // two, so until the next open or close no extraction of it is whole.
    std::string caseTwins;
};

CurrentPackageState& CurrentPackage();

} // namespace dapplex
