// A folder that package extraction writes into, held by descriptor.
//
// The top folder is the caller's: it is made when missing and opened as the
// caller names it. Every step below it is taken from the folder above, by
// name, never through a symbolic link: the package is outside data, and a
// link left in the destination (by another archive, by another user) must
// not carry its files elsewhere. Names are matched as the rest of the
// system matches them, without regard to ASCII case (the exact spelling
// first, else the first variant in byte order), so a link refused as
// "LinkDir" is refused as "linkdir" too. A variant that this extraction has
// written or entered already belongs to the entry that did: a later entry
// whose name differs from it only in case (a package may hold "Main.bmp"
// and "main.bmp") is written under its own spelling, not over it, while the
// same name given again reaches the same variant.
//
// Invariants:
// - each folder is listed at most once, and not at all when extraction made
//   it (the top folder too, when it was missing); what extraction makes is
//   added to that listing, so a folder of n entries costs O(n) and a chain
//   of n folders O(n) system calls; the stale temporaries of a folder's
//   files are removed in one more listing, before its first write, not in
//   one listing per file;
// - only the innermost folder of a walk holds a descriptor: entering a
//   subfolder lets go of the parent's, and leaving it takes the parent back
//   through "..", checked to be the same folder, so a walk a thousand levels
//   deep holds two descriptors, not a thousand;
// - a folder keeps no path of its own: a thousand levels of long names
//   would otherwise hold a thousand ever longer copies of the path at once;
// - the files replaced in a folder are made durable by one flush of the
//   folder, before its descriptor is let go (a step down, or the end), not
//   by one flush per file; a name that a whole listing of the folder did
//   not hold is not looked at before its folder or file is made.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace dapplex {

// A name extraction may give a file or folder: one plain component by the
// host's test of a safe file name, except that ".." among other characters
// ("a..b") is allowed, as package paths allow it, and not ".".
bool IsExtractionName(std::string_view name);

class ExtractionFolder {
public:
    enum class Outcome { Done, Refused, Failed };

    // The caller's folder `path`, made when missing (every level); check
    // IsOpen().
    static ExtractionFolder OpenTop(const std::string& path);
    // The caller's folder `path` when it exists; not made.
    static ExtractionFolder OpenExisting(const std::string& path);

    ExtractionFolder(ExtractionFolder&& other) noexcept;
    ExtractionFolder& operator=(ExtractionFolder&&) = delete;
    ExtractionFolder(const ExtractionFolder&) = delete;
    ~ExtractionFolder();

    bool IsOpen() const { return fd_ >= 0; }

    // Opens the subfolder `name` (a plain component), made when missing,
    // and runs `body` on it. Refused when the name stands for a symbolic
    // link; Failed when it stands for a file, or the folder cannot be made
    // or opened. Afterwards this folder is open again, or reports Failed
    // from then on when it could not be taken back.
    Outcome WithChild(std::string_view name, const std::function<void(ExtractionFolder&)>& body);

    // Replaces the file `name` (a plain component) with what `writer` puts
    // into the descriptor it is given (temporary and rename). Refused when
    // the name stands for a symbolic link; Failed when the write fails.
    Outcome WriteFile(std::string_view name, const std::function<bool(int fd)>& writer);
    Outcome WriteFile(std::string_view name, std::string_view bytes);

private:
    ExtractionFolder(int fd, bool made);
    // The folder `path` resolved and opened; `made` when this extraction
    // has just made it, so that it holds nothing to list or sweep.
    static ExtractionFolder openAt(const std::string& path, bool made);

    // The spelling on disk that `name` stands for, or `name` itself when
    // no entry matches it.
    std::string spellingOf(std::string_view name);
    void remember(const std::string& spelling);
    // True when the folder's names are all known (it was made here, or
    // listed whole) and `spelling` is none of them.
    bool knownAbsent(const std::string& spelling) const;
    // Flushes the folder when a file was replaced in it since the last flush.
    void flush();

    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool identified_ = false; // device_ and inode_ known (asked once, on the first step down)
    bool listed_ = false;
    bool whole_ = false; // names_ holds every entry: made here, or listed without an error
    bool swept_ = false; // its stale temporaries removed (a folder made here has none)
    bool unflushed_ = false; // files replaced since the folder was last flushed
    std::set<std::string> names_;                  // as on disk
    std::map<std::string, std::string> byFolded_; // folded name -> first spelling in byte order
    std::map<std::string, std::string> claimed_;  // spelling this extraction wrote or entered -> name given for it
};

} // namespace dapplex
