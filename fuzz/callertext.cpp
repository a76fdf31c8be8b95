// The exported functions that take a caller's texts: names and paths for
// the tag container family, the configuration and KUID family, the product
// registry, the asset search and the content root. Each input is a short
// script of calls run into a temporary root; afterwards nothing may have
// been written outside it: the folder around the root holds the root alone,
// and the working folder holds what it held at the start.
//
// Path arguments are the root followed by the caller's text with ".." taken
// out: a path that climbs out of the root is the caller's own choice of
// file, not a fault. Names (tags, groups, classes, product texts, the
// search's subfolder, which is only read) go in as given. Scripts are at
// most kMostCalls long, so no tree grows deeper than that: deep nesting is
// a known limit of the tag writers, not what this target looks for.
#include "dapplex_assets.h"
#include "dapplex_config.h"
#include "dapplex_products.h"
#include "dapplex_start.h"
#include "dapplex_tags.h"

#include "host/ProgramFolder.h"
#include "FuzzScratch.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kMostCalls = 24;

fs::path base;   // holds only "inside"
fs::path inside; // the temporary root
std::set<fs::path> workingFolder; // its entries at the start

std::string pathArgument(FuzzedDataProvider& in)
{
    std::string text = in.ConsumeRandomLengthString(48);
    text = text.c_str();
    for (std::size_t at = text.find(".."); at != std::string::npos; at = text.find("..", at))
        text.replace(at, 2, "._");
    std::string path = inside.string() + "/" + text;
    if (in.ConsumeBool())
        path += in.ConsumeBool() ? "config.txt" : ".txt";
    return path;
}

std::string name(FuzzedDataProvider& in)
{
    return in.ConsumeRandomLengthString(32).c_str();
}

void script(FuzzedDataProvider& in)
{
    std::array<TDBHandle, 4> handles{};
    char out[512], second[512];
    for (int call = 0; call < kMostCalls && in.remaining_bytes() > 0; ++call) {
        TDBHandle& h = handles[in.ConsumeIntegralInRange<std::size_t>(0, handles.size() - 1)];
        switch (in.ConsumeIntegralInRange(0, 19)) {
        case 0: {
            const std::string p = pathArgument(in), n = name(in), t = name(in);
            SetConfigValue(p.c_str(), n.c_str(), t.c_str());
            break;
        }
        case 1: SaveNewAssetKUID(pathArgument(in).c_str()); break;
        case 2: (void)GetNewUniqueKUID(); break;
        case 3: SetMyKUID(in.ConsumeIntegral<int>()); break;
        case 4: MKB_SetBrantelBuildPath(pathArgument(in).c_str()); break;
        case 5:
            TDB_CloseTagContainer(h);
            h = in.ConsumeBool() ? TDB_OpenTagContainer(pathArgument(in).c_str()) : TDB_CreateTagContainer();
            break;
        case 6: {
            const std::string n = name(in), t = name(in);
            TDB_SetNamedTagAsString(h, n.c_str(), t.c_str());
            break;
        }
        case 7: TDB_SetNamedTagAsInt(h, name(in).c_str(), in.ConsumeIntegral<int>()); break;
        case 8: TDB_SetNamedTagAsFloat(h, name(in).c_str(), in.ConsumeFloatingPoint<float>()); break;
        case 9: {
            TDBHandle child = handles[in.ConsumeIntegralInRange<std::size_t>(0, handles.size() - 1)];
            TDB_SetNamedTagAsTagContainer(h, name(in).c_str(), child);
            break;
        }
        case 10: (void)TDB_WriteTagContainer(h, pathArgument(in).c_str()); break;
        case 11: {
            const std::string n = name(in);
            TDB_GetNamedTagAsString(h, n.c_str(), out);
            TDB_GetNamedTagAsKUIDString(h, n.c_str(), out);
            if (TDBHandle child = TDB_GetNamedTagAsTagContainer(h, n.c_str()))
                TDB_CloseTagContainer(child);
            (void)TDB_FindTagByName(h, n.c_str());
            break;
        }
        case 12: {
            const std::string root = pathArgument(in), sub = name(in);
            SearchFolderAssets(root.c_str(), sub.c_str());
            break;
        }
        case 13: {
            const int i = in.ConsumeIntegralInRange(-1, 4);
            GetAssetKind(i, out);
            GetAssetUsername(i, out);
            GetAssetKUIDString(i, out);
            GetAssetFolderPath(i, out, second);
            GetAssetTagString(i, name(in).c_str(), out);
            if (TDBHandle child = GetAssetTagContainer(i, name(in).c_str()))
                TDB_CloseTagContainer(child);
            break;
        }
        case 14: AssetReset(); SetAssetFilter(name(in).c_str()); break;
        case 15: {
            const std::string g = name(in), c = name(in);
            VNL_AddThisProduct(g.c_str(), c.c_str());
            break;
        }
        case 16: {
            const std::string n = name(in), v = name(in), l = name(in);
            VNL_SetProductName(n.c_str());
            VNL_SetVersionNumber(v.c_str());
            VNL_SetProductLanguage(l.c_str());
            VNL_SetBuildNumber(in.ConsumeIntegral<int>());
            break;
        }
        case 17: {
            const std::string g = name(in), c = name(in);
            (void)VNL_QueryProducts(g.c_str(), c.c_str());
            VNL_OpenIndexedProduct(in.ConsumeIntegralInRange(-1, 3));
            VNL_GetProductInstallPath(out);
            VNL_GetProductName(out);
            VNL_GetProductLanguage(out);
            (void)VNL_GetBuildNumber();
            (void)VNL_ValidateProduct();
            break;
        }
        case 18: (void)VNL_DeleteProduct(); break;
        default: VNL_CloseProduct(); break;
        }
    }
    for (TDBHandle h : handles)
        TDB_CloseTagContainer(h);
    AssetReset();
    VNL_Shutdown();
}

void emptyRoot()
{
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(inside, ignored))
        fs::remove_all(entry.path(), ignored);
    fs::create_directories(inside / "program", ignored);
    fs::create_directories(inside / "game/settings", ignored);
}

std::set<fs::path> entriesOf(const fs::path& folder)
{
    std::set<fs::path> entries;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        entries.insert(entry.path().filename());
    return entries;
}

void checkNothingOutside()
{
    if (entriesOf(base) != std::set<fs::path>{"inside"} || entriesOf(fs::current_path()) != workingFolder)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    base = fuzz_support::scratchFolder("callers");
    inside = base / "inside";
    fs::create_directories(inside);
    workingFolder = entriesOf(fs::current_path());
    // The registry, the program folder (logs, the product record's path)
    // and the content root all lie inside.
    ::setenv("DAPPLEX_REGISTRY_DIR", (inside / "registry").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (inside / "data").c_str(), 1);
    ::setenv("HOME", (inside / "home").c_str(), 1);
    host::overrideProgramFolder((inside / "program").string() + "/");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    emptyRoot();
    MKB_SetBrantelBuildPath((inside / "game").c_str());
    FuzzedDataProvider in(data, size);
    script(in);
    checkNothingOutside();
    return 0;
}
