// Tag files by extension: TDBContainer::Load and TDBContainer::Save choose
// the text or the binary form by the file's extension.
//
// A file is read whole and parsed from memory; a file is written into a
// temporary beside the old one, which it then replaces, so that a reader
// never meets half a tag file and a failed write keeps the old one (and
// reports false). Paths may use "\" or "/" and come in any case; an
// existing file in another case is the one rewritten.
//
// A file is read through Qor::File: named in a substitution it is read with
// compressed files told by their header (content as it was downloaded),
// otherwise as its plain bytes. A binary file's tree keeps the file's
// bytes: it reads them lazily. Saving into a substitution answers false.
#include "content/TDBContainer.h"

#include "content/BinaryTagFile.h"
#include "content/PathMatch.h"
#include "content/TDBBinaryFile.h"
#include "content/TBuffer.h"
#include "content/TextTagFile.h"

#include "Qor/Tarvik/DynamicBuffer.h"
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

// The whole content of a tag file. Reads go in slices, so a compressed
// header that claims more than the file holds costs nothing up front.
bool readTagFileBytes(const char* substitution, const char* path, std::string& bytes)
{
    Qor::File file;
    const Qor::File::Result opened = namesSubstitution(substitution)
        ? file.Open(Qor::PString(substitution), path, Qor::File::ReadDetect)
        : file.Open(path, Qor::File::ReadStored);
    if (opened.Failed())
        return false;
    char slice[Qor::File::kBufferSize];
    for (;;) {
        const unsigned long got = file.Read(slice, sizeof slice, 1);
        if (got == 0)
            break;
        bytes.append(slice, got);
    }
    return true;
}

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
    const TagFileForm form = formOfExtension(ext);
    if (form == TagFileForm::Unknown)
        return false;

    std::string bytes;
    // Stream positions are 32-bit, as in the stored formats.
    if (!readTagFileBytes(substitution, path, bytes) || bytes.size() > 0xFFFFFFFFu)
        return false;
    Qor::DynamicBuffer memory(bytes.data(), bytes.size(), true);
    TBuffer stream(&memory, false);
    if (form == TagFileForm::Text) {
        Clear();
        ReadTextTagFile(*this, stream, false);
        return true;
    }
    // The root holds the file; the handle holds the root.
    const Ref<TDBBinaryFile> file = MakeRef<TDBBinaryFile>();
    file->Read(stream);
    root = file->GetRoot();
    return true;
}

bool TDBContainer::Save(const char* substitution, const char* path) const
{
    if (!path || namesSubstitution(substitution))
        return false;
    const bool text = PathEndsWith(path, ".txt");
    if (!text && !PathEndsWith(path, ".chump") && !PathEndsWith(path, ".cdp"))
        return false;
    return host::ReplaceFileAtomicallyWith(host::normalizeSeparators(path), [this, text](int fd) {
        ReplacementStream stream(fd);
        if (text)
            WriteTextTagFile(*this, stream);
        else if (!WriteBinaryTagFile(*this, stream))
            return false;
        return stream.Succeeded();
    });
}
