// Writes the files of one generated folder. Paths given to it are relative
// to the folder's root and use "/". Two policies: the program folder belongs
// to the build, so a file whose bytes differ is replaced and an equal one is
// left alone (its time too); the game folder belongs to the user, so an
// existing file is never touched and only what is missing is made. Files
// that are not ours are never deleted under either policy. Every write
// replaces atomically, so a reader never sees half a file.
#pragma once

#include "host/Image.h"

#include <string>
#include <string_view>
#include <vector>

namespace demo {

enum class ExistingFiles { ReplaceChanged, Keep };

class ContentWriter {
public:
    ContentWriter(std::string root, ExistingFiles policy);

    // The root with a trailing "/".
    const std::string& root() const { return root_; }
    std::string pathOf(std::string_view relative) const;

    bool exists(std::string_view relative) const;
    bool makeFolder(std::string_view relative);
    bool writeBytes(std::string_view relative, std::string_view bytes);
    // Lines given in UTF-8, written in Windows-1252, each ended by CR LF.
    bool writeText(std::string_view relative, const std::vector<std::string>& lines);
    bool writeBitmap(std::string_view relative, const host::Image& image);

    int filesWritten() const { return written_; }
    int filesKept() const { return kept_; }
    // The paths (relative) that could not be written.
    const std::vector<std::string>& failures() const { return failures_; }

private:
    bool shouldSkip(std::string_view relative) const;
    bool commit(std::string_view relative, std::string_view bytes);

    std::string root_;
    ExistingFiles policy_;
    int written_ = 0;
    int kept_ = 0;
    std::vector<std::string> failures_;
};

// The system's 8-bit text form: Windows-1252, every line ended by CR LF.
std::string systemTextBytes(const std::vector<std::string>& utf8Lines);

} // namespace demo
