// CDP packages from outside: opening any file as a package and extracting
// every asset's files into a scratch folder either works or reports an error
// text, and never writes anything outside the destination folder.
#include "content/packages/CDPPackage.h"
#include "content/packages/FolderPacking.h"

#include "Qor/Tarvik/diagnostics/Exception.h"
#include "FuzzScratch.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace dapplex;

namespace fs = std::filesystem;

namespace {

const fs::path& scratch()
{
    static const fs::path folder = [] {
        fs::path made = fuzz_support::scratchPath("cdp");
        fs::create_directories(made);
        return made;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 18)
        return 0;
    const fs::path& root = scratch();
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(root))
        fs::remove_all(entry.path(), ignored);
    const fs::path package = root / "input.cdp";
    FILE* out = std::fopen(package.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    TDBContainer opened;
    if (OpenPackageFile(opened, package.c_str()).Length() == 0) {
        const fs::path dest = root / "dest";
        fs::create_directories(dest);
        for (unsigned i = 0; i < PackageGetAssetCount(opened) && i < 16; ++i) {
            TDBContainer asset = PackageGetAsset(opened, i);
            ExtractContainerToFolder(AssetGetFiles(asset), dest.c_str(), AssetGetCompression(asset), nullptr);
        }
    }
    // Only the input and the destination may exist in the scratch folder.
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.path().filename() != "input.cdp" && entry.path().filename() != "dest")
            __builtin_trap();
    return 0;
}
