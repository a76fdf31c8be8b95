// Tag files by extension: TDBContainer::Load and TDBContainer::Save choose
// the text or the binary form by the file's extension.
//
// Files are read through Qor::File, so a substitution name (given apart, or
// as "name:" in front of the path) reaches the substitution's layers, and a
// file given with a substitution is told compressed by its header. A plain
// disk path is rewritten through a temporary beside the old file, which the
// temporary then replaces: a reader never meets half a tag file, and a
// failed write keeps the old one and answers false. Paths may use "\" or "/"
// and come in any case; an existing file in another case is the one read
// and rewritten.
//
// The binary form is not handled yet: "chump" and "cdp" answer false.
#include "content/TDBContainer.h"

#include "content/PathMatch.h"
#include "content/TFile.h"
#include "content/TextTagFile.h"

#include "Qor/Tarvik/Exception.h"
#include "Qor/Tarvik/File.h"
#include "Qor/Tarvik/PString.h"

#include "host/AtomicFile.h"
#include "host/Paths.h"
#include "host/Text.h"

#include <cstring>
#include <string>

namespace {

enum class TagFileForm { Unknown, Text, Binary };

TagFileForm formOfExtension(std::string_view extension)
{
    if (host::asciiEqualNoCase(extension, "txt"))
        return TagFileForm::Text;
    if (host::asciiEqualNoCase(extension, "chump") || host::asciiEqualNoCase(extension, "cdp"))
        return TagFileForm::Binary;
    return TagFileForm::Unknown;
}

bool namesSubstitution(const char* substitution)
{
    return substitution && *substitution;
}

// True when Qor::File would open `path` through a substitution: the text
// before its first ":" is longer than one character.
bool pathNamesSubstitution(const char* path)
{
    const char* colon = std::strchr(path, ':');
    return colon && colon - path > 1;
}

// A write-only stream into the temporary file of a replacement; it
// remembers whether every write went through.
class ReplacementStream : public TStream {
public:
    explicit ReplacementStream(int fd) : fd(fd) {}
    bool IsOpen() override { return true; }
    std::uint32_t Tell() override { return written; }
    std::uint32_t Write(const void* data, std::uint32_t n) override
    {
        if (!ok)
            return 0;
        ok = host::writeAllBytes(fd, std::string_view(static_cast<const char*>(data), n));
        if (!ok)
            return 0;
        written += n;
        return n;
    }
    bool Succeeded() const { return ok; }

private:
    int fd;
    std::uint32_t written = 0;
    bool ok = true;
};

} // namespace

bool TDBContainer::Load(const char* substitution, const char* path, const char* extension)
{
    if (!path)
        return false;
    std::string_view ext;
    if (extension && *extension) {
        ext = extension;
        if (ext.front() == '.')
            ext.remove_prefix(1);
    } else {
        const char* dot = std::strrchr(path, '.');
        if (!dot)
            return false;
        ext = dot + 1;
    }
    if (formOfExtension(ext) != TagFileForm::Text)
        return false;

    Qor::File file;
    const Qor::File::Result opened = namesSubstitution(substitution)
        ? file.Open(Qor::PString(substitution), path, Qor::File::ReadDetect)
        : file.Open(path, Qor::File::ReadStored);
    if (opened.Failed())
        return false;
    TFile stream(&file, false);
    try {
        ReadTextTagFile(*this, stream, false);
    } catch (const Qor::Exception&) {
        // The device failed under the reader: what was read stays, and the
        // caller learns that the file was not read whole.
        return false;
    }
    return true;
}

bool TDBContainer::Save(const char* substitution, const char* path) const
{
    if (!path || !PathEndsWith(path, ".txt"))
        return false;
    if (!namesSubstitution(substitution) && !pathNamesSubstitution(path)) {
        return host::ReplaceFileAtomicallyWith(host::normalizeSeparators(path), [this](int fd) {
            ReplacementStream stream(fd);
            WriteTextTagFile(*this, stream);
            return stream.Succeeded();
        });
    }
    // A substitution's layers decide where the bytes go; they are written in
    // place.
    Qor::File file;
    const Qor::File::Result opened = namesSubstitution(substitution)
        ? file.Open(Qor::PString(substitution), path, Qor::File::WritePlain | Qor::File::CreateTruncate)
        : file.Open(path, Qor::File::WritePlain | Qor::File::CreateTruncate);
    if (opened.Failed())
        return false;
    try {
        TFile stream(&file, false);
        WriteTextTagFile(*this, stream);
    } catch (const Qor::Exception&) {
        file.Close();
        return false;
    }
    return file.Close().Succeeded();
}
