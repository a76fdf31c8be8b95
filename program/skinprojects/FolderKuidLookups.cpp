// Lookups through the folder-to-KUID cache.
#include "skinprojects/FolderKuidLookups.h"

#include "skinprojects/core/AssetConfigLines.h"

#include "frame/state/ProgramState.h"

#include "host/Paths.h"
#include "host/Text.h"

namespace skinprojects {

namespace {

frame::colFolderKuids& cache()
{
    // The shared cache is created on first use, so every function here can rely on it existing.
    if (!frame::FolderKuids)
        frame::FolderKuids = std::make_unique<frame::colFolderKuids>();
    return *frame::FolderKuids;
}

std::string productKey(const std::string& TrainsPath)
{
    // Separators are normalised, the path is ASCII-lowercased and a trailing slash is added, so
    // spellings of one path that differ only in these ways give the same product key.
    return host::withTrailingSlash(host::asciiLowered(host::normalizeSeparators(TrainsPath)));
}

} // namespace

void AddFolderKuids(const std::string& folder)
{
    for (const FolderAsset& asset : ScanFolderKuids(folder)) {
        const frame::colFolderKuids::Record record = cache().Add(asset.Kuid);
        // The fields are written after Add, so whatever record Add hands back ends up with this
        // asset's values.
        record->Kuid = asset.Kuid;
        record->path = asset.path;
        record->UserName = asset.UserName;
    }
}

std::string GetDirectoryFromKuid(const std::string& Kuid, bool, const std::string& AppPath, const std::string& TrainsPath)
{
    frame::colFolderKuids& folders = cache();
    const std::string product = productKey(TrainsPath);
    // A cache filled for another product is dropped first, so one product's folders never answer a
    // lookup for another.
    if (folders.Count() > 0 && folders.Product() != product)
        folders.Clear();
    if (folders.Count() == 0) {
        for (const std::string& source : FolderKuidSources(AppPath, TrainsPath))
            AddFolderKuids(source);
        folders.setProduct(product);
        // A scan that found nothing still records the product, but the cache stays empty, so the
        // next call scans again.
        if (folders.Count() == 0)
            return {};
    }
    const frame::colFolderKuids::Record record = folders.Item(std::string_view(Kuid));
    return record && record->Kuid == Kuid ? record->path : std::string();
}

void RefreshFolderKuids()
{
    cache().Clear();
}

} // namespace skinprojects
