// The skin engine's readers of "Interface.txt" against a file larger than
// they take: the file reads as unreadable and is left as it is.
#include "mainwindow/core/InterfaceFile.h"
#include "mainwindow/core/InterfacePositionRewrite.h"

#include "HugeFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(HugeInterfaceFile, IsNeitherReadNorRewritten)
{
    testing_support::TempFolder temp;
    ASSERT_TRUE(testing_support::putSparseFile(temp / "interface.txt", "version=1.3\r\nopen=1,2\r\n"));
    EXPECT_EQ(testing_support::exitWhereNoAllocationFails([&] {
        return !mainwindow::readInterfaceFile(temp.path()) &&
               mainwindow::saveInterfacePosition(temp.path(), "open", 5, 6) ==
                   mainwindow::InterfaceRewriteResult::NoInterfaceFile;
    }), 0);
    struct stat st{};
    ASSERT_EQ(::stat((temp / "interface.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, testing_support::kHugeFileSize);
}

} // namespace
