// The frame's readers of outside files against files larger than they take:
// each refuses such a file as unreadable, before anything of it is held.
#include "frame/core/interfaceheader/InterfaceHeader.h"
#include "frame/core/language/LanguageFile.h"

#include "HugeFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using testing_support::putSparseFile;

TEST(HugeFileReaders, TheInterfaceHeaderAndTheLanguageFileAreRefused)
{
    testing_support::TempFolder temp;
    struct Case {
        const char* file;
        const char* head;
        std::function<bool(const std::string& folder)> refused;
    };
    const Case cases[] = {
        {"Big/Interface.txt", "resolution=800x600\r\nauthor=A\r\n",
         [](const std::string& folder) { return !frame::ReadInterfaceHeader(folder + "Big/"); }},
        {"Brantel Dapplex_US.lang", "global.LocalisationVariable.A=b\r\n",
         [](const std::string& folder) { return !frame::readLanguageFile(folder + "brantel dapplex_us.lang"); }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(putSparseFile(temp / c.file, c.head)) << c.file;
        EXPECT_EQ(testing_support::exitWhereNoAllocationFails([&] { return c.refused(temp.path()); }), 0) << c.file;
    }
}

} // namespace
