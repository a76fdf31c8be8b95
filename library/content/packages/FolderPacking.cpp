// Folder packing and extraction. Packing reads through the disk helpers of
// the host layer (listings that tell symbolic links, the case-insensitive
// resolver); extraction writes through ExtractionFolder, folder by folder
// and never through a link, each file replaced atomically.
#include "content/packages/FolderPacking.h"

#include "content/packages/FolderNames.h"

#include "Qor/Tarvik/codecs/LZSSCompress.h"
#include "Qor/Tarvik/diagnostics/Log.h"
#include "Qor/Tarvik/files/File.h"
#include "host/FolderListing.h"
#include "host/Paths.h"
#include "host/Text.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dapplex {

namespace {

constexpr const char* PackableExtensions[] = {"txt", "bmp", "tga", "chump", "pm", "im", "kin", "wav", "jpg",
                                              "jpeg", "gnd", "ref", "tso", "obs", "trk", "texture", "bmk", "dat",
                                              "gs", "gse", "gsl", "html", "htm", "evt", "lm", "mp3", "lst"};
constexpr std::uint64_t MaxPlainSize = 1ull << 30;
constexpr std::uint64_t MaxExpansion = 1032; // an LZSS stream never expands further

bool isLZSS(const Qor::PString& compression) { return compression.Text() && std::strcmp(compression.Text(), "LZSS") == 0; }
bool isStored(const Qor::PString& compression) { return compression.Length() == 0; }

Qor::PString formatted(const char* format, const char* text)
{
    char out[600];
    std::snprintf(out, sizeof out, format, text);
    return Qor::PString(out);
}

void reportRefused(const char* name, const char* why)
{
    Qor::LogClient* log = Qor::Log::GetClient("Package");
    if (log && log->Accepts(Qor::LogClient::LevelWarn)) {
        log->messageLevel = Qor::LogClient::LevelWarn;
        log->OutputString("Content package entry '%s' refused: %s", name ? name : "", why);
    }
}

// A container keeps its children's names in lower case, so two entries of
// one folder that differ only in case (possible on this system's disks)
// would become one child, the other lost. The first such pair, or none.
std::optional<std::pair<std::string, std::string>> caseTwins(const std::vector<host::FolderEntry>& entries,
                                                             const std::string& below)
{
    FolderNames packed; // each entry's name held by itself
    for (const host::FolderEntry& entry : entries) {
        if (entry.name == "." || entry.name == ".." || entry.isSymlink)
            continue;
        if (!entry.isFolder && !IsPackablePath((below.empty() ? entry.name : below + "/" + entry.name).c_str()))
            continue;
        if (const std::string* earlier = packed.Claim(entry.name, entry.name))
            return std::make_pair(*earlier, entry.name);
    }
    return std::nullopt;
}

Qor::PString packFolder(TDBContainer& target, const std::string& folder, const std::string& below,
                        const Qor::PString& compression, bool& refused)
{
    if (folder.size() > 253)
        return Qor::PString("Unable to read from specified folder");
    const std::optional<std::string> disk = host::resolvePath(host::normalizeSeparators(folder));
    if (!disk)
        return Qor::PString("Unable to read from specified folder");
    // A folder that cannot be read is a failure, not a folder with nothing
    // to pack.
    std::vector<host::FolderEntry> entries;
    if (!host::listFolder(*disk, entries, host::ListAll | host::ListHidden))
        return Qor::PString("Unable to read from specified folder");
    if (const auto twins = caseTwins(entries, below)) {
        const std::string first = host::addToPath(folder, twins->first);
        const std::string second = host::addToPath(folder, twins->second);
        reportRefused(second.c_str(), ("its name differs only in case from '" + first + "'").c_str());
        refused = true;
        char out[1200];
        std::snprintf(out, sizeof out, "Unable to pack '%s' and '%s': their names differ only in case",
                      first.c_str(), second.c_str());
        return Qor::PString(out);
    }
    Qor::PString result("");
    for (const host::FolderEntry& entry : entries) {
        if (entry.name == "." || entry.name == ".." || entry.isSymlink)
            continue;
        const std::string path = host::addToPath(folder, entry.name);
        const std::string relative = below.empty() ? entry.name : below + "/" + entry.name;
        const Qor::PString child(host::asciiLowered(entry.name).c_str());
        if (entry.isFolder) {
            TDBContainer inner;
            inner.EnsureCreated();
            Qor::PString error = packFolder(inner, path, relative, compression, refused);
            if (refused) // nothing more is packed
                return error;
            target.SetContainer(child, inner);
            if (error.Length() > 0)
                result = error;
        } else if (IsPackablePath(relative.c_str())) {
            Ref<MKBRawDataCore> data;
            Qor::PString error = PackFileData(path.c_str(), compression, data);
            if (error.Length() > 0) {
                result = error;
                continue;
            }
            target.SetData(child, data);
        }
    }
    return result;
}

} // namespace

bool IsPackablePath(const char* path)
{
    if (!path)
        return false;
    Qor::File::Path asPath(path);
    bool packable = false;
    for (const char* ext : PackableExtensions)
        if (asPath.IsExt(ext)) {
            packable = true;
            break;
        }
    if (!packable)
        return false;
    // Every component that ends at a '/' must be a real folder name.
    for (const char* part = path;;) {
        const char* slash = std::strchr(part, '/');
        if (!slash)
            return true;
        bool onlyDots = true;
        for (const char* c = part; c < slash; ++c)
            onlyDots = onlyDots && *c == '.';
        if (onlyDots) // empty, ".", ".." and more dots
            return false;
        part = slash + 1;
    }
}

Qor::PString AddFolderToContainer(TDBContainer& target, const char* folder, const Qor::PString& compression)
{
    if (!folder)
        return Qor::PString("Unable to read from specified folder");
    // A folder with nothing to pack is no failure: it gives an empty
    // container, and an asset made from it carries no files.
    target.EnsureCreated();
    bool refused = false;
    return packFolder(target, folder, "", compression, refused);
}

Qor::PString UnreadableFileText(const char* path)
{
    return formatted("Unable to open file '%s'", path ? path : "");
}

Qor::PString PackFileData(const char* path, const Qor::PString& compression, Ref<MKBRawDataCore>& data)
{
    data.Reset();
    if (!isStored(compression) && !isLZSS(compression))
        return Qor::PString("Internal error: Unknown compression algorithm requested");
    Qor::File file;
    if (!path || file.Open(Qor::PString(), path, 0x10).Failed())
        return UnreadableFileText(path);
    const std::uint32_t length = std::uint32_t(file.Size());
    if (length > MaxPlainSize)
        return UnreadableFileText(path);
    std::vector<std::uint8_t> plain(length);
    try {
        if (length > 0 && file.Read(plain.data(), length, 1) != length)
            return UnreadableFileText(path);
    } catch (const std::exception&) {
        return UnreadableFileText(path);
    }
    file.Close();
    if (isStored(compression)) {
        void* block = Qor::Alloc::NewOrThrow(length ? length : 1);
        if (length)
            std::memcpy(block, plain.data(), length);
        data = MKBRawDataCore::CreateOwned(block, length);
        return Qor::PString("");
    }
    auto* out = static_cast<std::uint8_t*>(Qor::Alloc::NewOrThrow(std::size_t(length) + 5));
    for (int i = 0; i < 4; ++i)
        out[i] = std::uint8_t(length >> (8 * i));
    Qor::LZSSCompress codec;
    // One byte more than the input always takes the stream (stored at worst),
    // so the answer is the stream's length.
    const unsigned streamLength = codec.CompressBuffer(out + 4, length + 1, plain.data(), length, 9);
    data = MKBRawDataCore::CreateOwned(out, 4 + streamLength);
    return Qor::PString("");
}

namespace {

// Receives a stream's output piece by piece, up to `limit` bytes; a stream
// that yields more is stopped there.
class GrowingOutput : public Qor::CallBack {
public:
    GrowingOutput(std::string& out, std::size_t limit) : out(out), limit(limit) {}
    void Receive(Qor::CompressPiece& piece) override
    {
        if (piece.size > limit - out.size()) {
            piece.ok = false;
            tooLong = true;
            return;
        }
        out.append(reinterpret_cast<const char*>(piece.data), piece.size);
    }
    bool tooLong = false;

private:
    std::string& out;
    std::size_t limit;
};

// Plain sizes up to this many times the stream (and a little more) are
// decoded in one call into a buffer of the plain size: what real files
// compress to. A larger claim may well be a lie, so its output grows only
// as the stream really yields it.
constexpr std::uint64_t kOneShotRatio = 64;
constexpr std::uint64_t kOneShotSlack = 64 * 1024;

bool decodeLZSS(const std::uint8_t* stream, std::uint32_t streamSize, std::uint32_t length, std::string& plain)
{
    Qor::LZSSCompress codec;
    if (length <= kOneShotRatio * streamSize + kOneShotSlack) {
        // One byte of room more than the plain size tells a stream that is too long.
        plain.resize(std::size_t(length) + 1);
        const unsigned got = streamSize ? codec.DecompressBuffer(plain.data(), length + 1, stream, streamSize) : 0;
        plain.resize(got);
        return got == length;
    }
    plain.clear();
    GrowingOutput output(plain, length);
    const bool ok = codec.InitStreamDecompress(output) && codec.StreamDecompress(stream, streamSize);
    return codec.DoneStreamDecompress() && ok && !output.tooLong && plain.size() == length;
}

// The plain bytes of a stored block, or an error text.
Qor::PString decodeFileData(const Ref<MKBRawDataCore>& data, const Qor::PString& compression, std::string& plain)
{
    const auto* stored = data ? static_cast<const std::uint8_t*>(data->Data()) : nullptr;
    const std::uint32_t storedSize = data ? data->Size() : 0;
    plain.clear();
    if (isStored(compression)) {
        plain.assign(reinterpret_cast<const char*>(stored), stored ? storedSize : 0);
        return Qor::PString("");
    }
    if (!isLZSS(compression))
        return Qor::PString("Unknown compression type encountered. Content package may be damaged");
    const Qor::PString damaged("Failed to decompress data. Content package may be damaged");
    if (storedSize < 4)
        return damaged;
    const std::uint32_t length = std::uint32_t(stored[0]) | std::uint32_t(stored[1]) << 8
                                 | std::uint32_t(stored[2]) << 16 | std::uint32_t(stored[3]) << 24;
    const std::uint32_t streamSize = storedSize - 4;
    if (length > MaxPlainSize || length > MaxExpansion * std::uint64_t(streamSize) + 1)
        return damaged;
    if (!decodeLZSS(stored + 4, streamSize, length, plain)) {
        plain.clear();
        return damaged;
    }
    return Qor::PString("");
}

const char* const kWriteFailed = "Unable to write content files to disk";

Qor::PString refusedText(const char* name)
{
    return formatted("Unsafe file name refused. Content package may be damaged: '%s'", name ? name : "");
}

} // namespace

void ExtractionResult::Count(ExtractionFolder::Outcome outcome, const char* name)
{
    if (outcome == ExtractionFolder::Outcome::Refused) {
        reportRefused(name, "the destination is a symbolic link");
        error = refusedText(name);
        ++refused;
        ++failed;
    } else if (outcome == ExtractionFolder::Outcome::Failed) {
        error = Qor::PString(kWriteFailed);
        ++failed;
    }
}

Qor::PString UnpackFileData(const Ref<MKBRawDataCore>& data, const char* path, const Qor::PString& compression)
{
    std::string plain;
    const Qor::PString decoded = decodeFileData(data, compression, plain);
    if (decoded.Length() > 0)
        return decoded;
    if (!path)
        return Qor::PString(kWriteFailed);
    const std::string given = host::normalizeSeparators(path);
    ExtractionFolder folder = ExtractionFolder::OpenExisting(host::parentFolderOf(given));
    ExtractionResult result;
    const std::string name = host::fileNameOf(given);
    result.Count(folder.WriteFile(name, plain), name.c_str());
    return result.error;
}

namespace {

// FirstPathNotOpened below `path`, which it leaves as it found it unless it
// found one: then `path` is that file's.
bool findPathNotOpened(std::string& path, const Ref<MKBChunk>& container)
{
    bool found = false;
    container->ForEachNamed([&](const Qor::PString& name, const Ref<MKBChunk>& child) {
        if (!name.Text() || !IsExtractionName(name.Text()) || MKBChunk::IsEmpty(child))
            return true;
        const std::size_t length = path.size();
        if (!path.empty() && !host::endsWithSeparator(path))
            path += '/';
        path += name.Text();
        if (child->GetDataType() == kMKBContainer)
            found = findPathNotOpened(path, child);
        else
            found = child->GetDataType() == kMKBRaw && IsPackablePath(name.Text())
                    && !Qor::File::OpensOnDisk(path.c_str());
        if (!found)
            path.resize(length);
        return !found;
    });
    return found;
}

} // namespace

std::string FirstPathNotOpened(const std::string& folder, const TDBContainer& container)
{
    const Ref<MKBChunk> root = container.GetChunk();
    std::string path = folder;
    return root && findPathNotOpened(path, root) ? path : std::string();
}

void ExtractContainerInto(ExtractionFolder& folder, const TDBContainer& container, const Qor::PString& compression,
                          const ProgressBar* bar, ExtractionResult& result)
{
    Ref<MKBChunk> root = container.GetChunk();
    const unsigned count = root ? root->Count() : 0;
    if (bar && *bar)
        (*bar)(PBM_SETRANGE, 0, std::intptr_t((count & 0xFFFFu) << 16));
    if (!root)
        return;
    unsigned done = 0;
    root->ForEachNamed([&](const Qor::PString& name, const Ref<MKBChunk>& child) {
        if (!name.Text() || !IsExtractionName(name.Text())) {
            reportRefused(name.Text(), "not a plain file or folder name");
            result.error = refusedText(name.Text());
            ++result.refused;
        } else if (!MKBChunk::IsEmpty(child) && child->GetDataType() == kMKBContainer) {
            const TDBContainer inner(child);
            result.Count(folder.WithChild(name.Text(), [&](ExtractionFolder& sub) {
                ExtractContainerInto(sub, inner, compression, nullptr, result);
            }), name.Text());
        } else if (!MKBChunk::IsEmpty(child) && child->GetDataType() == kMKBRaw) {
            if (IsPackablePath(name.Text())) {
                std::string plain;
                const Qor::PString decoded = decodeFileData(child->GetRawData(), compression, plain);
                if (decoded.Length() > 0) {
                    result.error = decoded;
                    ++result.failed;
                } else {
                    result.Count(folder.WriteFile(name.Text(), plain), name.Text());
                }
            }
        } else {
            result.error = Qor::PString("Unknown data type encountered. Content package may be damaged");
            ++result.failed;
        }
        if (bar && *bar)
            (*bar)(PBM_SETPOS, ++done, 0);
        return true;
    });
}

Qor::PString ExtractContainerToFolder(const TDBContainer& container, const char* folder,
                                      const Qor::PString& compression, const ProgressBar* bar)
{
    Ref<MKBChunk> root = container.GetChunk();
    const unsigned count = root ? root->Count() : 0;
    // The destination itself is made when missing, as its subfolders are.
    ExtractionFolder top = count > 0 && folder && *folder ? ExtractionFolder::OpenTop(folder)
                                                          : ExtractionFolder::OpenExisting(folder ? folder : "");
    ExtractionResult result;
    ExtractContainerInto(top, container, compression, bar, result);
    return result.error;
}

} // namespace dapplex
