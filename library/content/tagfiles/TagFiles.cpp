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
// and rewritten. A disk path too long for Qor::File to open
// (Qor::File::OpensOnDisk) is not written: Load could never read it back.
// Below the folder a caller names (a game folder) no link is written
// through (host/LinkFreeWrites.h).
//
// A binary file's body is read whole before the file is closed; its tree
// points into that copy and reads it lazily. A text file is read only up to
// the bound of outside text (host::kMostTextFileBytes): a larger one is not
// read at all.
#include "content/tags/TDBContainer.h"

#include "content/streams/TFile.h"
#include "content/tagfiles/BinaryTagFile.h"
#include "content/tagfiles/PathMatch.h"
#include "content/tagfiles/TagFileFaults.h"
#include "content/tagfiles/TDBBinaryFile.h"
#include "content/tagfiles/TextTagFile.h"

#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/text/PString.h"

#include "host/AtomicFile.h"
#include "host/BoundedRead.h"
#include "host/LinkFreeWrites.h"
#include "host/Paths.h"
#include "host/Text.h"

#include <cstring>
#include <string>

namespace dapplex {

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

// True when the text before the path's first ":" names a substitution that
// exists; otherwise the whole path, colon and all, is a disk path.
bool pathNamesSubstitution(const char* path)
{
    return Qor::File::Path::GetSubst(path) != nullptr;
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

host::FaultPoint& tagFileReadFault()
{
    static host::FaultPoint point;
    return point;
}

bool WriteTextTagFileTo(const TDBContainer& source, int fd, TextlessData textless)
{
    ReplacementStream stream(fd);
    return WriteTextTagFile(source, stream, textless) && stream.Succeeded();
}

bool TDBContainer::Load(const char* substitution, const char* path, const char* extension, bool* readWhole)
{
    if (readWhole)
        *readWhole = false;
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

    Qor::File file;
    const Qor::File::Result opened = namesSubstitution(substitution) ? file.Open(Qor::PString(substitution), path, Qor::File::ReadDetect)
        : pathNamesSubstitution(path)                                 ? file.Open(path, Qor::File::ReadStored)
                                                                      : file.Open(Qor::PString(), path, Qor::File::ReadStored);
    if (opened.Failed())
        return false;
    // The text reader takes the whole file into memory, and its tree a
    // multiple of that: a file past the bound of outside text is refused
    // by the size the open found (a compressed file's by the size its
    // header claims, which its reads never pass).
    if (form == TagFileForm::Text && file.Size() > host::kMostTextFileBytes)
        return false;
    TFile stream(&file, false);
    bool whole = false;
    try {
        if (tagFileReadFault().fails(std::size_t(file.Size())))
            return false;
        if (form == TagFileForm::Text) {
            whole = ReadTextTagFile(*this, stream, false);
        } else {
            // The root holds the file; the handle holds the root.
            const Ref<TDBBinaryFile> binary = MakeRef<TDBBinaryFile>();
            binary->Read(stream);
            whole = binary->ReadWhole();
            if (binary->IsEmptyTree())
                root.Reset();
            else
                root = binary->GetRoot();
        }
    } catch (const Qor::Exception&) {
        // The device failed under the reader: what was read stays, and the
        // caller learns that the file was not read whole.
        return false;
    }
    if (readWhole)
        *readWhole = whole;
    return true;
}

bool TDBContainer::LoadWhole(const char* path)
{
    bool whole = false;
    if (Load(nullptr, path, nullptr, &whole))
        return whole;
    Clear();
    return path && host::nothingAt(host::normalizeSeparators(path));
}

bool TDBContainer::Save(const char* substitution, const char* path, std::string_view linkFreeRoot) const
{
    if (!path)
        return false;
    const bool text = PathEndsWith(path, ".txt");
    if (!text && !PathEndsWith(path, ".chump") && !PathEndsWith(path, ".cdp"))
        return false;
    // Both writers build the whole file first: false from them means
    // nothing was written (a tree deeper than the readers follow, one too
    // large for the format or, in the text form, for Load to read, a name
    // the form cannot hold, data the text form has no value for).
    const auto write = [this, text](TStream& stream) {
        return text ? WriteTextTagFile(*this, stream, TextlessData::Refused) : WriteBinaryTagFile(*this, stream);
    };
    if (!namesSubstitution(substitution) && !pathNamesSubstitution(path)) {
        // The replacement has no limit on the path, the file layer that
        // reads it again has: a file that Load could not open is not made.
        if (!Qor::File::OpensOnDisk(path))
            return false;
        return host::replaceFileBelowWith(linkFreeRoot, host::normalizeSeparators(path), [&write](int fd) {
            ReplacementStream stream(fd);
            return write(stream) && stream.Succeeded();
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
    bool written = false;
    try {
        TFile stream(&file, false);
        written = write(stream);
    } catch (const Qor::Exception&) {
        file.Close();
        return false;
    }
    return file.Close().Succeeded() && written;
}

} // namespace dapplex
