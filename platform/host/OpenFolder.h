// A folder held open, reached through paths that resolve through the open
// folder rather than through its name: whatever comes to stand at the name
// afterwards (a link put there, another folder renamed into its place), the
// paths keep leading into the folder that was opened.
#pragma once

#include <string>

namespace host {

class OpenFolder {
public:
    // Opens the folder that stands at `path` itself (a trailing "/" is
    // ignored); a link there is not followed and fails as ENOTDIR, as does
    // anything else that is not a folder.
    explicit OpenFolder(const std::string& path);
    ~OpenFolder();
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // Why the folder could not be opened (host/Cause.h); 0 when open.
    int cause() const { return cause_; }
    // The open folder as a path with a trailing "/", for as long as this
    // object lives; the names of its entries go after it. Empty when not open.
    const std::string& path() const { return path_; }
    // A path into the open folder (one that begins with path()) as the
    // folder's name gives it, for a message to the user; any other path as
    // it is.
    std::string shown(const std::string& inside) const;

private:
    int fd_ = -1;
    int cause_ = 0;
    std::string name_;
    std::string path_;
};

} // namespace host
