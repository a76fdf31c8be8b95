// The package family of the exported functions, over the current package of
// the process (CDPPackage, FolderPacking). Progress windows of the caller are
// opaque here: the library has no window layer to send their messages to, so
// the bars are not driven (the internal walk takes a receiver instead). Tag
// names that callers give are lower-cased, as the tags are stored and found.
#include "dapplex_packages.h"

#include "content/exports/CurrentPackage.h"
#include "content/exports/ExportBoundary.h"
#include "content/kuids/KUIDGenerator.h"
#include "content/packages/CDPPackage.h"
#include "content/packages/DsidChecksum.h"
#include "content/packages/ExtractionFolder.h"
#include "content/packages/FolderNames.h"
#include "content/packages/FolderPacking.h"
#include "content/tagfiles/TextTagFile.h"
#include "content/tags/TagNames.h"

#include "Qor/Tarvik/diagnostics/ExceptionHandler.h"
#include "Qor/Tarvik/diagnostics/Log.h"
#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/memory/Alloc.h"

#include "host/Paths.h"
#include "host/Text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace dapplex;

namespace {

CurrentPackageState& current() { return CurrentPackage(); }

const TagNames& names() { return tagNames(); }

const Qor::PString& assetFilenameTag()
{
    static const Qor::PString* tag = new Qor::PString("asset-filename");
    return *tag;
}

std::string textOf(const Qor::PString& s) { return s.Text() ? s.Text() : ""; }

void copyName(char* out, const std::string& text)
{
    if (!out)
        return;
    const std::size_t n = std::min<std::size_t>(text.size(), DAPPLEX_NAME_BUFFER_SIZE - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

bool assetAt(int index, TDBContainer& asset)
{
    if (index < 0)
        return false;
    asset = PackageGetAsset(current().package, unsigned(index));
    return !asset.IsNull();
}

std::string displayName(const TDBContainer& asset)
{
    for (const Qor::PString* tag : {&names().username, &names().name, &assetFilenameTag()}) {
        const std::string text = textOf(asset.GetString(*tag));
        if (!text.empty())
            return text;
    }
    return {};
}

// Packs the folder into a new "files" container without the folder's own
// configuration files.
Qor::PString packFiles(const char* folder, TDBContainer& files)
{
    const Qor::PString error = AddFolderToContainer(files, folder, Qor::PString("LZSS"));
    if (error.Length() > 0)
        return error;
    for (const char* name : {"config", "config.txt", "config.chump"})
        files.Remove(Qor::PString(name));
    return Qor::PString("");
}

// Reads the folder's "config.txt" into `config`, which stays without tags
// when there is none. One that is there but cannot be read whole answers
// the packing text of a file it cannot read: packed, the asset would lack
// what was not read.
Qor::PString readConfig(const char* folder, TDBContainer& config)
{
    const std::string path = host::addToPath(folder, "config.txt");
    if (!config.LoadWhole(path.c_str()))
        return UnreadableFileText(path.c_str());
    config.EnsureCreated();
    return Qor::PString("");
}

void forgetReadInPart()
{
    current().readInPartPath.reset();
    current().readInPart.reset();
    current().readInPartHeld.reset();
}

void rememberReadInPart(const std::string& path)
{
    auto held = std::make_unique<Qor::File>();
    current().readInPartPath = path;
    current().readInPart = dapplex::identityOfFileAt(path.c_str(), held.get());
    if (!held->IsOpen())
        held.reset();
    current().readInPartHeld = std::move(held);
}

// True when something stands at `path`: a file, a folder or a link on disk
// by any spelling, or a file that a substitution leads to.
bool somethingAt(const std::string& path)
{
    return !host::nothingAt(host::normalizeSeparators(path)) || dapplex::identityOfFileAt(path.c_str());
}

// True when the current package would be written over the file it was
// read from in part, or could not be read from: by the same path, by another spelling of it, through
// a link, or through a substitution that leads to it (or by a disk path
// where it was opened through one).
bool overReadInPart(const std::string& path)
{
    const CurrentPackageState& c = current();
    if (!c.readInPartPath)
        return false;
    if (*c.readInPartPath == path)
        return true;
    if (!c.readInPart)
        return false;
    return dapplex::identityOfFileAt(path.c_str()) == c.readInPart;
}

Ref<MKBRawDataCore> copyOf(const void* data, unsigned size)
{
    if (!data || size == 0)
        return {};
    return MKBRawDataCore::CreateCopy(data, size);
}

bool copyData(const Ref<MKBRawDataCore>& block, void** data, unsigned* size)
{
    const unsigned n = block ? block->Size() : 0;
    if (size)
        *size = n;
    if (data)
        *data = nullptr;
    if (n == 0 || !data)
        return false;
    void* copy = Qor::Alloc::NewOrThrow(n);
    std::memcpy(copy, block->Data(), n);
    *data = copy;
    return true;
}

} // namespace

CurrentPackageState& dapplex::CurrentPackage()
{
    static CurrentPackageState* state = new CurrentPackageState; // lives to the end of the process
    return *state;
}

DAPPLEX_API void CreatePackage(const char* path)
{
    dapplex::guardedVoid([&] { current().path = std::string(dapplex::callerText(path)); });
}

DAPPLEX_API bool OpenPackage(const char* path, char* err)
{
    return dapplex::guarded(false, [&] {
        current().path = std::string(dapplex::callerText(path));
        forgetReadInPart();
        bool whole = false;
        Qor::PString error{""};
        try {
            error = OpenPackageFile(current().package, current().path.c_str(), &whole, &current().caseTwins);
        } catch (...) {
            // A read that could not go on (memory that ran out) is a failed
            // open like any other: it leaves no package of its own, nor the
            // one opened before, to be written over the file.
            Qor::RethrowThreadEnd();
            dapplex::logSwallowedException("OpenPackage");
            current().package.Clear();
            error = Qor::PString("Content could not be read");
        }
        if (error.Length() == 0) {
            if (!whole)
                rememberReadInPart(current().path);
            return true;
        }
        // A file that stands there but could not be opened as a package (a
        // newer version, a damaged one, one that is no package) is not
        // written over either: the package is empty now.
        if (somethingAt(current().path))
            rememberReadInPart(current().path);
        dapplex::copyToCallerBuffer(err, textOf(error));
        return false;
    });
}

DAPPLEX_API bool AddToPackage(const char* folder, const char* assetName, int folderIcon)
{
    return dapplex::guarded(false, [&] {
        if (!folder)
            return false;
        TDBContainer files, config;
        if (packFiles(folder, files).Length() > 0 || readConfig(folder, config).Length() > 0)
            return false;
        const Qor::PString name(std::string(dapplex::callerText(assetName)).c_str());
        if (!config.Has(assetFilenameTag()))
            config.SetString(assetFilenameTag(), name);
        TDBContainer asset;
        AssetInitFromConfig(asset, config);
        AssetSetFiles(asset, files);
        std::string username = displayName(asset);
        if (textOf(asset.GetString(names().username)).empty() && textOf(asset.GetString(names().name)).empty())
            username = textOf(name);
        asset.SetString(names().username, Qor::PString(username.c_str()));
        if (folderIcon != -1)
            asset.SetString(names().folderIcon, Qor::PString(std::to_string(folderIcon).c_str()));
        return PackageAddAsset(current().package, asset).Length() == 0;
    });
}

DAPPLEX_API bool AddToPackageSpecial(const char* folder, const char* displayName, const char* description,
                                     const char* categoryClass, char* err)
{
    return dapplex::guarded(false, [&] {
        if (!folder)
            return false;
        TDBContainer files, config;
        Qor::PString refused = packFiles(folder, files);
        if (refused.Length() == 0)
            refused = readConfig(folder, config);
        if (refused.Length() > 0) {
            dapplex::copyToCallerBuffer(err, textOf(refused));
            return false;
        }
        const Qor::PString oldName = config.GetString(names().name);
        const Qor::PString shown(std::string(dapplex::callerText(displayName)).c_str());
        config.SetString(names().username, shown);
        config.SetString(names().name, shown);
        if (!config.Has(assetFilenameTag()))
            config.SetString(assetFilenameTag(), oldName);
        if (config.Has(names().kuid))
            config.SetKUID(names().alias, config.GetWholeKUID(names().kuid));
        if (!config.Has(Qor::PString("category-class")) && categoryClass)
            config.SetString(Qor::PString("category-class"), Qor::PString(categoryClass));
        // A KUID that "settings/kuid.txt" does not hold would be handed out
        // again (by the next process, or by this one after a reload), and
        // two packages would carry it: nothing is added then.
        bool recorded = false;
        const char* notRecorded = nullptr;
        const KUID fresh = KUIDGenerator::NewUniqueKUID(&recorded, &notRecorded);
        if (!recorded) {
            dapplex::copyToCallerBuffer(err, notRecorded ? notRecorded : "");
            return false;
        }
        config.SetKUID(names().kuid, fresh);
        if (description)
            config.SetString(names().description, Qor::PString(description));
        TDBContainer asset;
        AssetInitFromConfig(asset, config);
        AssetSetFiles(asset, files);
        const Qor::PString added = PackageAddAsset(current().package, asset);
        if (added.Length() > 0) {
            dapplex::copyToCallerBuffer(err, textOf(added));
            return false;
        }
        return true;
    });
}

DAPPLEX_API bool RemoveFromPackage(int index)
{
    return dapplex::guarded(false, [&] {
        return index >= 0 && PackageRemoveAsset(current().package, unsigned(index)).Length() == 0;
    });
}

DAPPLEX_API bool ScanConfig(const char* configPath, const char* defaultName, char* name, int* kuid, char* err)
{
    return dapplex::guarded(false, [&] {
        TDBContainer config;
        if (!configPath || !config.Load(nullptr, configPath, nullptr))
            config = TDBContainer();
        std::string fallback(dapplex::callerText(defaultName));
        if (fallback.empty())
            fallback = "unknown (no username or name tag)";
        std::string found;
        for (const Qor::PString* tag : {&names().username, &names().name})
            if (found.empty() && config.Has(*tag))
                found = textOf(config.GetString(*tag));
        copyName(name, found.empty() ? fallback : found);
        const KUID k = config.IsNull() ? kNullKUID : config.GetWholeKUID(names().kuid);
        if (kuid) {
            kuid[0] = k.user;
            kuid[1] = k.content;
            kuid[2] = k.version;
        }
        for (const char* required : {"category-region-0", "category-era-0", "category-class"})
            if (config.IsNull() || !config.Has(Qor::PString(required))) {
                dapplex::copyToCallerBuffer(
                    err, std::string("The following required tag was not found in config.txt:\n\n") + required);
                return false;
            }
        if (textOf(config.GetString(Qor::PString("category-class"))).size() < 2) {
            dapplex::copyToCallerBuffer(err, "The category-class tag in your config.txt is not valid");
            return false;
        }
        return true;
    });
}

namespace {

// Writes one asset's files and its "config.txt" into `folder`.
void extractAsset(const TDBContainer& asset, ExtractionFolder& folder, ExtractionResult& result)
{
    ExtractContainerInto(folder, AssetGetFiles(asset), AssetGetCompression(asset), nullptr, result);
    const TDBContainer config = AssetCopyConfig(asset);
    result.Count(folder.WriteFile("config.txt", [&config](int fd) { return WriteTextTagFileTo(config, fd); }),
                 "config.txt");
}

// What an extraction leaves out, on the "Package" log channel.
void reportNotExtracted(const std::string& what, const std::string& why)
{
    Qor::LogClient* log = Qor::Log::GetClient("Package");
    if (log && log->Accepts(Qor::LogClient::LevelWarn)) {
        log->messageLevel = Qor::LogClient::LevelWarn;
        log->OutputString("Unable to extract %s: %s", what.c_str(), why.c_str());
    }
}

// An asset and the folder below the destination that its extraction
// writes: the caller's folder as given, or the one its KUID names; `label`
// names the asset to the log.
struct AssetPlace {
    TDBContainer asset;
    std::string folder;
    std::string label;
};

// Where the extraction writes each asset of the current package. Into the
// caller's folder every asset goes, as asked; each into the folder of its
// KUID, no two assets can share one (two of one KUID, or two whose "kuid"
// names none, both "NULLKUID"): the later is left out, both named, and
// `apart` becomes false.
std::vector<AssetPlace> placeAssets(const char* folderName, bool& apart)
{
    std::vector<AssetPlace> places;
    FolderNames taken;
    unsigned index = 0;
    PackageForEachAsset(current().package, [&](const TDBContainer& asset) {
        const unsigned at = index++;
        if (asset.IsNull())
            return true;
        std::string label = "asset " + std::to_string(at) + " ('" + displayName(asset) + "')";
        if (folderName) {
            places.push_back({asset, host::normalizeSeparators(folderName), std::move(label)});
            return true;
        }
        const Qor::String kuidFolder = AssetGetKUID(asset).GetString();
        const char* kuidText = kuidFolder;
        const std::string folder = kuidText ? kuidText : "";
        if (const std::string* earlier = taken.Claim(folder, label)) {
            reportNotExtracted(*earlier + " and " + label, "both go to the folder '" + folder + "'");
            apart = false;
        } else {
            places.push_back({asset, folder, std::move(label)});
        }
        return true;
    });
    return places;
}

} // namespace

DAPPLEX_API bool ExtractFromPackage(const char* destination, const char* folderName, void*, void*)
{
    return dapplex::guarded(false, [&] {
        if (!destination)
            return false;
        bool apart = true;
        const std::vector<AssetPlace> places = placeAssets(folderName, apart);
        // Nothing is written where the library could not read it again:
        // every path is asked, and every "config.txt" made in memory by the
        // writer that writes it, before the first is written.
        for (const AssetPlace& place : places) {
            const std::string folder = host::addToPath(destination, place.folder);
            std::string refused = host::addToPath(folder, "config.txt");
            if (Qor::File::OpensOnDisk(refused.c_str()))
                refused = FirstPathNotOpened(folder, AssetGetFiles(place.asset));
            if (!refused.empty()) {
                reportNotExtracted("'" + refused + "'", "no file is opened by a path of "
                                                            + std::to_string(Qor::File::kNameSize) + " bytes or more");
                return false;
            }
            if (!TextTagFileWritable(AssetCopyConfig(place.asset))) {
                reportNotExtracted(place.label, "its config.txt would not be read back whole (the \"TagFile\" log "
                                                "channel names the tag and why)");
                return false;
            }
        }
        ExtractionFolder top = ExtractionFolder::OpenTop(destination);
        ExtractionResult result;
        for (const AssetPlace& place : places) {
            const TDBContainer& asset = place.asset;
            if (folderName) {
                // The caller's folder, as the caller names it: the last step
                // is taken as every entry below the destination is, so a
                // link of any spelling standing there is refused.
                const std::string& given = place.folder;
                const std::string name = host::fileNameOf(given), above = host::parentFolderOf(given);
                std::optional<ExtractionFolder> inner;
                if (!above.empty())
                    inner.emplace(ExtractionFolder::OpenTop(std::string(destination) + "/" + above));
                ExtractionFolder& parent = inner ? *inner : top;
                if (name.empty())
                    extractAsset(asset, parent, result);
                else
                    result.Count(parent.WithChild(name, [&](ExtractionFolder& folder) { extractAsset(asset, folder, result); }),
                                 name.c_str());
                continue;
            }
            // The folder named by the asset's KUID is the package's: taken
            // as every step below the destination is.
            const char* name = place.folder.c_str();
            result.Count(top.WithChild(name, [&](ExtractionFolder& folder) { extractAsset(asset, folder, result); }),
                         name);
        }
        // One of two members whose names differ only in case was not read:
        // it is not written either.
        if (!current().caseTwins.empty()) {
            reportNotExtracted(current().caseTwins, "their names differ only in case");
            return false;
        }
        return apart && result.failed == 0;
    });
}

DAPPLEX_API bool CheckPackForVerification(void)
{
    return dapplex::guarded(false, [] {
        bool validated = true;
        PackageForEachAsset(current().package, [&validated](const TDBContainer& asset) {
            validated = AssetIsValidated(asset);
            return validated;
        });
        return validated;
    });
}

DAPPLEX_API void SetStringData(const char* tag, const char* text)
{
    dapplex::guardedVoid([&] {
        if (!tag)
            return;
        current().package.EnsureCreated();
        current().package.SetString(dapplex::callerTagName(tag),
                                    Qor::PString(std::string(dapplex::callerText(text)).c_str()));
    });
}

DAPPLEX_API void SetStringDataForAllAssets(const char* tag, const char* text)
{
    dapplex::guardedVoid([&] {
        if (!tag)
            return;
        const Qor::PString name = dapplex::callerTagName(tag);
        const Qor::PString value(std::string(dapplex::callerText(text)).c_str());
        PackageForEachAsset(current().package, [&](TDBContainer asset) {
            if (!asset.IsNull())
                asset.SetString(name, value);
            return true;
        });
    });
}

DAPPLEX_API bool GetStringData(const char* tag, char* out)
{
    return dapplex::guarded(false, [&] {
        if (!tag || current().package.IsNull())
            return false;
        const std::string text = textOf(current().package.GetString(dapplex::callerTagName(tag)));
        if (text.empty())
            return false;
        dapplex::copyToCallerBuffer(out, text);
        return true;
    });
}

DAPPLEX_API void SetFileData(const char* tag, const void* data, unsigned size)
{
    dapplex::guardedVoid([&] {
        if (!tag)
            return;
        current().package.EnsureCreated();
        current().package.SetData(dapplex::callerTagName(tag), copyOf(data, size));
    });
}

DAPPLEX_API bool GetFileDataCopy(const char* tag, void** data, unsigned* size)
{
    return dapplex::guarded(false, [&] {
        Ref<MKBRawDataCore> block;
        if (tag && !current().package.IsNull())
            block = current().package.GetData(dapplex::callerTagName(tag));
        return copyData(block, data, size);
    });
}

DAPPLEX_API bool GetFileDataCopyFromIndex(int index, const char* tag, void** data, unsigned* size)
{
    return dapplex::guarded(false, [&] {
        TDBContainer asset;
        Ref<MKBRawDataCore> block;
        if (tag && assetAt(index, asset))
            block = asset.GetData(dapplex::callerTagName(tag));
        return copyData(block, data, size);
    });
}

DAPPLEX_API void ReleaseFileDataCopy(void* data) { Qor::Alloc::Delete(data); }

DAPPLEX_API void SetAssetFileData(int index, const char* tag, const void* data, unsigned size)
{
    dapplex::guardedVoid([&] {
        TDBContainer asset;
        if (tag && assetAt(index, asset))
            asset.SetData(dapplex::callerTagName(tag), copyOf(data, size));
    });
}

DAPPLEX_API bool HasScreenShot(int index)
{
    return dapplex::guarded(false, [&] {
        TDBContainer asset;
        if (!assetAt(index, asset))
            return false;
        Ref<MKBRawDataCore> thumbnail = asset.GetData(names().thumbnail);
        return thumbnail && thumbnail->Size() > 0;
    });
}

DAPPLEX_API int GetCount(void)
{
    return dapplex::guarded(0, [] { return int(PackageGetAssetCount(current().package)); });
}

DAPPLEX_API bool ClosePackage(void)
{
    dapplex::guardedVoid([] {
        PackageRemoveAllAssets(current().package);
        current().caseTwins.clear();
    });
    return true;
}

DAPPLEX_API bool WritePackage(void)
{
    return dapplex::guarded(false, [] {
        return !current().path.empty() && !overReadInPart(current().path)
            && WritePackageFile(current().package, current().path.c_str()).Length() == 0;
    });
}

DAPPLEX_API int GetIndexFromFilename(const char* name)
{
    return dapplex::guarded(-1, [&] {
        if (!name)
            return -1;
        int index = 0, found = -1;
        PackageForEachAsset(current().package, [&](const TDBContainer& asset) {
            if (host::asciiEqualNoCase(displayName(asset).c_str(), name)) {
                found = index;
                return false;
            }
            ++index;
            return true;
        });
        return found;
    });
}

DAPPLEX_API void GetFilenameFromIndex(int index, char* name, int* folderIcon, bool* hasObsolete)
{
    dapplex::guardedVoid([&] {
        TDBContainer asset;
        if (!assetAt(index, asset))
            return;
        copyName(name, displayName(asset));
        if (folderIcon)
            *folderIcon = std::atoi(textOf(asset.GetString(names().folderIcon)).c_str());
        if (hasObsolete) {
            KUIDList obsolete;
            PackageCollectObsolete(asset, obsolete);
            *hasObsolete = obsolete.Count() > 0;
        }
    });
}

DAPPLEX_API void GetKUIDfromIndex(int index, int* user, int* content, int* version)
{
    dapplex::guardedVoid([&] {
        TDBContainer asset;
        if (!assetAt(index, asset))
            return;
        const KUID k = AssetGetKUID(asset);
        if (user)
            *user = k.user;
        if (content)
            *content = k.content;
        if (version)
            *version = k.version;
    });
}
