// Resource text files and alias files from outside: whatever the bytes, the
// key reader ends, nests sections only so deep, hands every value to the
// converters and to the conversion of resource names (which stays within
// the longest name or its input), and an alias file's lookup leaves no
// resource behind.
#include "Qor/Mondrel/resources/Resource.h"
#include "Qor/Mondrel/resources/ResourceBin.h"
#include "Qor/Mondrel/resources/ResourceDatabase.h"
#include "Qor/Mondrel/resources/ResourceSystemLink.h"
#include "Qor/Mondrel/resources/ResourceType.h"
#include "FuzzScratch.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

const char* const kKeys[] = {"Height", "Name", "Rect", "Size", "Width"};

class Reader : public Qor::Resource {
public:
    using Qor::Resource::Resource;
    bool LoadKey(const Qor::ResourceDatabase*, int index, char* value) override
    {
        Qor::Resource::ConvertRect(value);
        Qor::Resource::ConvertSize(value);
        Qor::Resource::ConvertFloat(value);
        std::string converted = ConvertResourceName(value);
        // An expansion stops at the longest name; anything else keeps or
        // shortens the relative name.
        if (converted.size() > std::max(kLongestName, GetName().size() + 1 + std::strlen(value)))
            __builtin_trap();
        return index != 1 || converted != "stop";
    }
};

const std::string& folder()
{
    static const std::string path = [] {
        std::string p = fuzz_support::scratchPath("res");
        std::filesystem::create_directories(p + "/fz");
        return p;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& dir = folder();
    if (FILE* out = std::fopen((dir + "/fz/r.txt").c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    } else {
        return 0;
    }
    static Qor::ResourceTypeTable types;
    static Qor::ResourceSystemLocal rs(&types, std::make_unique<Qor::ResourceBinCache>(1));
    static bool installed = (rs.Install(), true);
    (void)installed;
    long before = Qor::Resource::totalResources.load();
    {
        Qor::ResourceDatabase db("fz", dir);
        auto* r = new Reader("cars/%n/r<%T>.txt", &db);
        r->SetLoadName("cars/r<%T%t%n>.txt");
        std::string text = r->GetLoadName();
        r->TemplateLoad(&db, text);
        r->LoadAscii(&db, "r.txt", kKeys, 5);
        r->InternalReleaseReference();
        if (Qor::Resource* alias = db.CreateAliasResource("alias.abc", "r.txt"))
            alias->ReleaseReference();
    }
    if (Qor::Resource::totalResources.load() != before)
        __builtin_trap();
    return 0;
}
