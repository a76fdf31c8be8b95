// Holds the walks over a package and over a tag list against the same walks
// over the same list without repeated names and over half as many entries,
// then prints each ratio: a walk that costs one pass prints about 1 against
// the list without repeats and about 2 against the half list (a walk that
// costs a pass per entry prints about 4).
//
// The walks: the "dsid" check of an asset whose files repeat every name
// (CheckPackForVerification, HasFileBeenValidated) and its extraction;
// the export loops over many small assets (CheckPackForVerification,
// GetIndexFromFilename, VerifyPackage, a caller's GetFilenameFromIndex for
// each index, ClosePackage); a caller reading every tag of a tag file by
// index (TDB_GetTagName, TDB_GetTagAsString); a caller reading every tag of
// an item's "config.chump" by index, as the binary view gives them
// (GetAssetTagContainer, TDB_CountTags, TDB_GetTagName, TDB_GetTagAsInt,
// TDB_GetTagAsTagContainer); an asset's obsolete list of many KUIDs
// (GetFilenameFromIndex); and the content root's alias file
// (SetBrantelBuildPath).
#include "content/kuids/KUIDGenerator.h"
#include "content/packages/CDPPackage.h"
#include "content/packages/DsidChecksum.h"
#include "dapplex_assets.h"
#include "dapplex_packages.h"
#include "dapplex_tags.h"
#include "dapplex_verify.h"
#include "RatioReporter.h"
#include "ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

using namespace dapplex;

namespace fs = std::filesystem;

namespace {

const fs::path& Scratch() { return ScratchFolder("walks"); }

// Each package file is made once, on first use, by `make`.
template <class Make>
const std::string& Made(const std::string& name, Make make)
{
    static std::map<std::string, std::string> made;
    auto found = made.find(name);
    if (found == made.end()) {
        const std::string path = (Scratch() / name).string();
        make(path);
        found = made.emplace(name, path).first;
    }
    return found->second;
}

TDBContainer Asset(int content)
{
    TDBContainer config;
    config.EnsureCreated();
    config.SetKUID(Qor::PString("kuid"), KUID::FromFields(523, content, 0));
    config.SetString(Qor::PString("username"), Qor::PString(("asset " + std::to_string(content)).c_str()));
    TDBContainer asset;
    AssetInitFromConfig(asset, config);
    // Stored as is: the files are read back without a decoder.
    asset.SetString(Qor::PString("compression"), Qor::PString(""));
    return asset;
}

void Write(TDBContainer& package, const std::string& path)
{
    if (WritePackageFile(package, path.c_str()).Length() > 0)
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

// One asset whose files are `entries` small files named by `names`
// distinct names in turn (with `names` half of `entries`, each name twice),
// with the "dsid" of its files.
const std::string& RepeatsPackage(int entries, int names)
{
    return Made("repeats-" + std::to_string(entries) + "-" + std::to_string(names) + ".cdp", [&](const std::string& path) {
        TDBContainer asset = Asset(1);
        TDBContainer files;
        files.EnsureCreated();
        const Ref<MKBChunk> root = files.GetChunk();
        for (int i = 0; i < entries; ++i) {
            const std::string bytes = "file " + std::to_string(i % names) + "....";
            root->Add(Qor::PString(("f" + std::to_string(i % names) + ".txt").c_str()),
                      root->Create(kMKBRaw, MKBRawDataCore::CreateCopy(bytes.data(), unsigned(bytes.size()))));
        }
        AssetSetFiles(asset, files);
        asset.SetString(Qor::PString("dsid"), DsidText(AssetFilesChecksum(asset)));
        TDBContainer package;
        PackageAddAsset(package, asset);
        Write(package, path);
    });
}

// `count` assets of a few tags each, the tables made once.
const std::string& AssetsPackage(int count)
{
    return Made("assets-" + std::to_string(count) + ".cdp", [&](const std::string& path) {
        TDBContainer package, assets;
        package.EnsureCreated();
        assets.EnsureCreated();
        for (int i = 0; i < count; ++i) {
            TDBContainer asset = Asset(1000 + i);
            TDBContainer files;
            files.EnsureCreated();
            AssetSetFiles(asset, files);
            asset.SetString(Qor::PString("dsid"), DsidText(AssetFilesChecksum(asset)));
            assets.GetChunk()->Add(KUID::FromFields(523, 1000 + i, 0).GetText(), asset.GetChunk());
        }
        package.SetContainer(Qor::PString("assets"), assets);
        PackageRebuildTables(package);
        Write(package, path);
    });
}

// One asset whose "obsolete-table" lists `count` KUIDs.
const std::string& ObsoletePackage(int count)
{
    return Made("obsolete-" + std::to_string(count) + ".cdp", [&](const std::string& path) {
        TDBContainer asset = Asset(1);
        KUIDList obsolete;
        for (int i = 0; i < count; ++i)
            obsolete.Append(KUID::FromFields(777, i, 0));
        TDBContainer table = KUIDList::ToContainer(obsolete);
        asset.SetContainer(Qor::PString("obsolete-table"), table);
        TDBContainer package;
        PackageAddAsset(package, asset);
        Write(package, path);
    });
}

// What a caller reads of the asset at `index`: true when it has obsolete
// KUIDs.
bool ReadAsset(int index)
{
    char name[512];
    int icon = 0;
    bool obsolete = false;
    GetFilenameFromIndex(index, name, &icon, &obsolete);
    benchmark::DoNotOptimize(name);
    return obsolete;
}

void Open(benchmark::State& state, const std::string& path)
{
    char err[512] = {};
    if (!OpenPackage(path.c_str(), err))
        state.SkipWithError(err);
}

// --- An asset whose files repeat every name ------------------------------

// Entries of the asset's files: all names twice, all names once, or half as
// many entries with all names twice.
struct Shape {
    int entries, names;
};
constexpr int kRepeatEntries = 80000;
constexpr Shape kRepeats{kRepeatEntries, kRepeatEntries / 2}, kUnique{kRepeatEntries, kRepeatEntries},
    kRepeatsHalf{kRepeatEntries / 2, kRepeatEntries / 4};
const Shape kShapes[] = {kRepeats, kUnique, kRepeatsHalf};

void BM_CheckPackRepeats(benchmark::State& state)
{
    const Shape shape = kShapes[state.range(0)];
    Open(state, RepeatsPackage(shape.entries, shape.names));
    for (auto _ : state)
        if (!CheckPackForVerification())
            state.SkipWithError("not validated");
}

void BM_HasFileBeenValidatedRepeats(benchmark::State& state)
{
    const Shape shape = kShapes[state.range(0)];
    Open(state, RepeatsPackage(shape.entries, shape.names));
    for (auto _ : state)
        if (!HasFileBeenValidated(0))
            state.SkipWithError("not validated");
}

constexpr int kExtractEntries = 40000;
const Shape kExtractShapes[] = {{kExtractEntries, kExtractEntries / 2},
                                {kExtractEntries, kExtractEntries},
                                {kExtractEntries / 2, kExtractEntries / 4}};

void BM_ExtractRepeats(benchmark::State& state)
{
    const Shape shape = kExtractShapes[state.range(0)];
    Open(state, RepeatsPackage(shape.entries, shape.names));
    const fs::path out = Scratch() / "extracted";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        if (!ExtractFromPackage(out.c_str(), nullptr, nullptr, nullptr))
            state.SkipWithError("extraction failed");
    }
}

// --- Many small assets ----------------------------------------------------

constexpr int kAssets = 20000;

void BM_CheckPackAssets(benchmark::State& state)
{
    Open(state, AssetsPackage(int(state.range(0))));
    for (auto _ : state)
        if (!CheckPackForVerification())
            state.SkipWithError("not validated");
}

void BM_GetIndexFromFilenameAssets(benchmark::State& state)
{
    Open(state, AssetsPackage(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(GetIndexFromFilename("no such asset"));
}

// A content root whose local user owns the assets, so that VerifyPackage
// looks at every one.
const std::string& OwnersRoot()
{
    return Made("owner/", [](const std::string& root) {
        fs::create_directories(root + "settings");
        std::ofstream(root + "settings/kuid.txt") << "base-kuid <kuid:523:1>\n";
    });
}

void BM_VerifyPackageAssets(benchmark::State& state)
{
    KUIDGenerator::SetBuildPath(OwnersRoot());
    Open(state, AssetsPackage(int(state.range(0))));
    for (auto _ : state)
        if (!VerifyPackage())
            state.SkipWithError("an asset of another user");
}

void BM_GetFilenameEachIndexAssets(benchmark::State& state)
{
    Open(state, AssetsPackage(int(state.range(0))));
    for (auto _ : state)
        for (int i = 0, n = GetCount(); i < n; ++i)
            ReadAsset(i);
}

// Closing took a rebuild of the tables per asset: held at fewer assets.
constexpr int kCloseAssets = 4000;

void BM_ClosePackageAssets(benchmark::State& state)
{
    const std::string& path = AssetsPackage(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        Open(state, path);
        state.ResumeTiming();
        ClosePackage();
    }
}

// --- Tags by index, obsolete lists, aliases -------------------------------

constexpr int kTags = 40000;

const std::string& TagFile(int count)
{
    return Made("tags-" + std::to_string(count) + ".txt", [&](const std::string& path) {
        std::ofstream out(path);
        for (int i = 0; i < count; ++i)
            out << "tag" << i << " " << i << "\n";
    });
}

void BM_TagsByIndex(benchmark::State& state)
{
    TDBHandle tags = TDB_OpenTagContainer(TagFile(int(state.range(0))).c_str());
    for (auto _ : state) {
        char out[512];
        for (int i = 0, n = TDB_CountTags(tags); i < n; ++i) {
            TDB_GetTagName(tags, i, out);
            TDB_GetTagAsString(tags, i, out);
        }
        benchmark::DoNotOptimize(out);
    }
    TDB_CloseTagContainer(tags);
}

constexpr int kChumpTags = 20000;

// A content folder of one item whose "config.chump" holds a container
// "tags" of `count` tags, every fourth of them a container of one tag.
const std::string& ChumpRoot(int count)
{
    return Made("chump-" + std::to_string(count) + "/", [&](const std::string& root) {
        fs::create_directories(root + "item");
        TDBContainer config, tags;
        config.EnsureCreated();
        tags.EnsureCreated();
        config.SetKUID(Qor::PString("kuid"), KUID::FromFields(523, 1, 0));
        const Ref<MKBChunk> list = tags.GetChunk();
        for (int i = 0; i < count; ++i) {
            const std::int32_t value = i;
            Ref<MKBChunk> tag = list->Create(i % 4 == 3 ? kMKBContainer : kMKBInt, nullptr);
            if (i % 4 == 3)
                tag->Add(Qor::PString("value"), tag->Create(kMKBInt, MKBRawDataCore::CreateCopy(&value, 4)));
            else
                tag->SetData(kMKBInt, MKBRawDataCore::CreateCopy(&value, 4));
            list->Add(Qor::PString(("tag" + std::to_string(i)).c_str()), std::move(tag));
        }
        config.SetContainer(Qor::PString("tags"), tags);
        if (!config.Save(nullptr, (root + "item/config.chump").c_str()))
            std::fprintf(stderr, "cannot write %sitem/config.chump\n", root.c_str());
    });
}

// The count asked at each step, as a caller's loop asks it.
void BM_ChumpTagsByIndex(benchmark::State& state)
{
    AssetReset();
    SearchFolderAssets(ChumpRoot(int(state.range(0))).c_str(), "");
    if (CountAssets() != 1)
        state.SkipWithError("the item was not found");
    long sum = 0;
    for (auto _ : state) {
        TDBHandle tags = GetAssetTagContainer(0, "tags");
        char out[512];
        for (int i = 0; i < TDB_CountTags(tags); ++i) {
            int value = 0;
            TDB_GetTagName(tags, i, out);
            TDB_GetTagAsInt(tags, i, &value);
            if (TDBHandle child = TDB_GetTagAsTagContainer(tags, i)) {
                TDB_GetTagAsInt(child, 0, &value);
                TDB_CloseTagContainer(child);
            }
            sum += value;
        }
        TDB_CloseTagContainer(tags);
        benchmark::DoNotOptimize(out);
    }
    const long count = state.range(0);
    if (sum != long(state.iterations()) * count * (count - 1) / 2)
        state.SkipWithError("a tag read by index gave another value");
    AssetReset();
}

constexpr int kObsolete = 40000;

void BM_ObsoleteList(benchmark::State& state)
{
    Open(state, ObsoletePackage(int(state.range(0))));
    for (auto _ : state)
        if (!ReadAsset(0))
            state.SkipWithError("no obsolete list");
}

constexpr int kAliases = 40000;

const std::string& AliasRoot(int count)
{
    return Made("aliases-" + std::to_string(count) + "/", [&](const std::string& root) {
        fs::create_directories(root + "settings");
        std::ofstream(root + "settings/kuid.txt") << "base-kuid <kuid:523:1>\n";
        std::ofstream out(root + "settings/kuid-alias.txt");
        for (int i = 0; i < count; ++i)
            out << "<kuid:888:" << i << "> <kuid:999:" << i << ">\n";
    });
}

void BM_AliasFile(benchmark::State& state)
{
    const std::string& root = AliasRoot(int(state.range(0)));
    for (auto _ : state)
        KUIDGenerator::SetBuildPath(root);
    // As many as the file holds, however often the root was set.
    state.counters["aliases held"] = double(KUIDGenerator::AliasCount());
}

#define WALK(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(3)
WALK(BM_CheckPackRepeats)->Arg(0)->Arg(1)->Arg(2);
WALK(BM_HasFileBeenValidatedRepeats)->Arg(0)->Arg(1)->Arg(2);
WALK(BM_ExtractRepeats)->Arg(0)->Arg(1)->Arg(2);
WALK(BM_CheckPackAssets)->Arg(kAssets)->Arg(kAssets / 2);
WALK(BM_GetIndexFromFilenameAssets)->Arg(kAssets)->Arg(kAssets / 2);
WALK(BM_VerifyPackageAssets)->Arg(kAssets)->Arg(kAssets / 2);
WALK(BM_GetFilenameEachIndexAssets)->Arg(kAssets)->Arg(kAssets / 2);
WALK(BM_ClosePackageAssets)->Arg(kCloseAssets)->Arg(kCloseAssets / 2);
WALK(BM_TagsByIndex)->Arg(kTags)->Arg(kTags / 2);
WALK(BM_ChumpTagsByIndex)->Arg(kChumpTags)->Arg(kChumpTags / 2);
WALK(BM_ObsoleteList)->Arg(kObsolete)->Arg(kObsolete / 2);
WALK(BM_AliasFile)->Arg(kAliases)->Arg(kAliases / 2);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto run = [](const char* name, long arg) {
        return std::string(name) + "/" + std::to_string(arg) + "/iterations:3";
    };
    std::printf("\nratio (the walk / the same walk without repeats, and / over half as many):\n");
    for (const char* name : {"BM_CheckPackRepeats", "BM_HasFileBeenValidatedRepeats", "BM_ExtractRepeats"}) {
        reporter.PrintRatio(std::string(name) + " / unique", run(name, 0), run(name, 1));
        reporter.PrintRatio(std::string(name) + " / half", run(name, 0), run(name, 2));
    }
    const std::pair<const char*, long> halves[] = {
        {"BM_CheckPackAssets", kAssets},         {"BM_GetIndexFromFilenameAssets", kAssets},
        {"BM_VerifyPackageAssets", kAssets},     {"BM_GetFilenameEachIndexAssets", kAssets},
        {"BM_ClosePackageAssets", kCloseAssets}, {"BM_TagsByIndex", kTags},
        {"BM_ChumpTagsByIndex", kChumpTags},     {"BM_ObsoleteList", kObsolete},
        {"BM_AliasFile", kAliases}};
    for (const auto& [name, full] : halves)
        reporter.PrintRatio(std::string(name) + " / half", run(name, full), run(name, full / 2));
    std::error_code ignored;
    fs::remove_all(Scratch(), ignored);
    return 0;
}
