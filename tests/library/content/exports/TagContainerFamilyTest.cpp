// The tag container family on files reached through a substitution: a file
// read in part is the same file by its substitution's name and by its disk
// path, and is written back by neither.
#include "dapplex_tags.h"

#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/text/PString.h"

#include "FileBytes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>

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

} // namespace
