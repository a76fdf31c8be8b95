// Resource types from a plug-in library: a database finds the type of a
// name's extension in the plug-in group of resource types, which loads the
// library; the library stays loaded while resources of its types live and
// unloads with the last of them.
#include "PluginTestSupport.h"

#include "Qor/Mondrel/resources/Resource.h"
#include "Qor/Mondrel/resources/ResourceBin.h"
#include "Qor/Mondrel/resources/ResourceDatabase.h"
#include "Qor/Mondrel/resources/ResourceSystem.h"
#include "Qor/Mondrel/resources/ResourceSystemLink.h"
#include "Qor/Mondrel/resources/ResourceType.h"
#include "Qor/Tarvik/plugins/PluginSystem.h"

#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <thread>

using namespace Qor;

namespace {

class ResourceTypePluginTest : public PluginFolder {
protected:
    static std::string Ini()
    {
        return "-PluginGroup=Resources:" RESOURCE_GROUP_ID "\n"
               "-Plugin=ResourcePlugins:note:" NOTE_TYPE_ID ":" RESOURCE_GROUP_ID
               ",ResourcePlugins:note.txt:" NOTE_TEXT_TYPE_ID ":" RESOURCE_GROUP_ID "\n";
    }
    static int LiveResources(const std::string& path) { return Count(path, "LiveResources"); }
    void WriteResource(const std::string& name)
    {
        std::filesystem::create_directories(folder / "notes");
        std::ofstream(folder / ("notes/" + name)) << "n";
    }
};

} // namespace

TEST_F(ResourceTypePluginTest, ADatabaseMakesResourcesOfAPluginTypeThatKeepsItsLibraryLoaded)
{
    WriteIni(Ini());
    const std::string library = CopyLibrary("ResourcePlugins.so");
    WriteResource("a.note");
    WriteResource("b.NOTE");
    WriteResource("c.note.txt");
    WriteResource("d.other");
    ResourceSystemLocal rs(nullptr, nullptr); // the plug-in system's types
    rs.Install();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto db = std::make_unique<ResourceDatabase>("notes", folder.path());
        EXPECT_FALSE(IsLoaded(library));
        EXPECT_EQ(db->Get("d.other", ResourceDatabase::kNoCache), nullptr);

        Resource* a = db->Get("a.note", ResourceDatabase::kNoCache);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(IsLoaded(library));
        ASSERT_NE(a->GetType(), nullptr);
        EXPECT_EQ(a->GetType()->GetName(), "note");
        EXPECT_EQ(a->Lock(db.get()), Resource::RES_OK);
        EXPECT_EQ(a->GetSize(), 42u);
        a->Unlock();
        Resource* b = db->Get("b.NOTE", ResourceDatabase::kNoCache);
        Resource* c = db->Get("c.note", ResourceDatabase::kNoCache); // its text form
        ASSERT_NE(b, nullptr);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetType()->GetName(), "note.txt");
        EXPECT_TRUE(c->IsTxt());
        EXPECT_EQ(LiveResources(library), 3);

        a->ReleaseReference();
        b->ReleaseReference();
        c->ReleaseReference();
        db->Remove(std::string("a.note"));
        db->Remove(std::string("b.NOTE"));
        EXPECT_EQ(LiveResources(library), 1);
        db.reset(); // the last resource of the library's types goes
        EXPECT_FALSE(IsLoaded(library));
    }
    EXPECT_EQ(PluginBase::System(), nullptr);
}

// A resource of a plug-in type whose OnLoad throws an exception of the
// library's own class, finished by the load-complete pass that lets go of
// its last reference: the throw reaches the caller, its text kept, and the
// library unloads only once nothing of the throw is left.
TEST_F(ResourceTypePluginTest, AnOnLoadThrowOfAPluginTypeOutlivesNothingOfItsLibrary)
{
    WriteIni(Ini() + "-Plugin=ResourcePlugins:faultnote:" FAULT_NOTE_TYPE_ID ":" RESOURCE_GROUP_ID "\n");
    const std::string library = CopyLibrary("ResourcePlugins.so");
    WriteResource("a.faultnote");
    {
        ResourceSystem rs(nullptr);
        rs.Init(nullptr);
        rs.EnableResourceThread(true);
        auto db = std::make_unique<ResourceDatabase>("notes", folder.path());
        Resource* a = db->Get("a.faultnote");
        ASSERT_NE(a, nullptr);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (rs.LoadCompleteCount() == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(rs.LoadCompleteCount(), 1u);
        a->ReleaseReference();
        EXPECT_TRUE(IsLoaded(library));
        std::string text;
        try {
            rs.ProcessLoadComplete();
        } catch (const std::exception& e) {
            text = e.what();
        }
        EXPECT_EQ(text, "note fault");
        EXPECT_FALSE(IsLoaded(library));
        db.reset();
    }
    EXPECT_EQ(PluginBase::System(), nullptr);
}
