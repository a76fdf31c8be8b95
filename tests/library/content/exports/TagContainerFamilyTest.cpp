// The tag container family on files reached through a substitution: a file
// read in part is the same file by its substitution's name and by its disk
// path, and is written back by neither.
#include "dapplex_tags.h"

#include "content/tags/MKBRawDataCore.h"
#include "content/tags/TDBContainer.h"

#include "Qor/Tarvik/base/Debugger.h"
#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/text/PString.h"

#include "FileBytes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::fileBytes;
using testing_support::TempFolder;
using testing_support::writeFile;

TEST(TagContainerFamily, AContainerReadInPartIsNotWrittenBackThroughASubstitution)
{
    TempFolder dir;
    const std::string bytes = "username \"first\"\n}\ndescription \"kept\"\n";
    const std::string path = dir / "Config.txt";
    writeFile(path, bytes);
    const Qor::PString substitution("tdb-read-in-part");
    Qor::File::Subst(substitution, dir.path().c_str(), false);
    const std::string named = "tdb-read-in-part:Config.txt";
    const struct {
        std::string opened, written;
    } roads[] = {{named, named}, {named, path}, {path, named}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.opened + " -> " + road.written);
        TDBHandle h = TDB_OpenTagContainer(road.opened.c_str());
        ASSERT_NE(h, nullptr);
        TDB_SetNamedTagAsString(h, "name", "edited");
        EXPECT_FALSE(TDB_WriteTagContainer(h, road.written.c_str()));
        EXPECT_EQ(fileBytes(path), bytes);
        EXPECT_TRUE(TDB_WriteTagContainer(h, (dir / "copy.txt").c_str()));
        TDB_CloseTagContainer(h);
    }
    Qor::File::Subst(substitution, nullptr, false);
}

// A tree that holds data (a configuration read from a "config.chump" may)
// is not written in the text form, which has no value for it: the file
// there stays. The binary form holds it; a data tag without bytes loses
// nothing in the text form.
TEST(TagContainerFamily, ATreeHoldingDataIsNotWrittenInTheTextForm)
{
    TempFolder dir;
    const std::string text = dir / "config.txt";
    writeFile(text, "kept");
    auto* tree = new dapplex::TDBContainer;
    tree->SetString(Qor::PString("name"), Qor::PString("x"));
    TDBHandle child = TDB_CreateTagContainer();
    static_cast<dapplex::TDBContainer*>(child)->SetData(Qor::PString("mesh"),
                                                        dapplex::MKBRawDataCore::CreateCopy("bytes", 5));
    TDB_SetNamedTagAsTagContainer(tree, "table", child);
    TDB_CloseTagContainer(child);
    std::vector<std::string> lines;
    Qor::Debugger::SetSink([](const char* line, void* into) { static_cast<std::vector<std::string>*>(into)->push_back(line); },
                           &lines);
    EXPECT_FALSE(TDB_WriteTagContainer(tree, text.c_str()));
    Qor::Debugger::SetSink(nullptr, nullptr);
    EXPECT_EQ(fileBytes(text), "kept");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("'mesh' holds data that the text form has no value for"), std::string::npos) << lines[0];
    EXPECT_TRUE(TDB_WriteTagContainer(tree, (dir / "config.chump").c_str()));
    dapplex::TDBContainer back;
    ASSERT_TRUE(back.Load(nullptr, (dir / "config.chump").c_str(), nullptr));
    EXPECT_EQ(back.GetContainer(Qor::PString("table")).GetData(Qor::PString("mesh"))->Size(), 5u);
    tree->GetContainer(Qor::PString("table")).SetData(Qor::PString("mesh"), nullptr);
    EXPECT_TRUE(TDB_WriteTagContainer(tree, text.c_str()));
    TDB_CloseTagContainer(tree);
}

} // namespace
