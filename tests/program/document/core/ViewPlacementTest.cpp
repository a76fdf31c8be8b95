// Reading the view placement files.
#include "document/core/ViewIndex.h"
#include "document/core/ViewPlacement.h"

#include "HugeFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace {

using document::ViewPlacement;

TEST(ViewPlacement, Lines)
{
    struct Case {
        const char* text;
        ViewPlacement expected;
    };
    // Keys and the flag match in any case and are trimmed. Lines starting with // are skipped, and
    // a later line overrides an earlier one. A value that is not a number, or lies past 268435456
    // either way, leaves 0, even over an earlier good value as in the last case. Only a bare
    // flipped line sets the flag.
    const std::vector<Case> cases{
        {"x=10\r\n  y = 20  \r\n// x=99\r\n", {10, 20, false}},
        {"FLIPPED\n", {0, 0, true}},
        {"  Flipped  ", {0, 0, true}},
        {"flipped=1\n", {0, 0, false}},
        {"y=5\n", {0, 5, false}},
        {"X = 3\nx=4\nY=abc\n", {4, 0, false}},
        {"xoffset: 7\nwidth=3\n", {0, 0, false}},
        {"", {0, 0, false}},
        // Numbers no pixel can be at count as no number.
        {"x=1e400\ny=-1e400\n", {0, 0, false}},
        {"x=inf\ny=nan\n", {0, 0, false}},
        {"x=-Infinity\ny=3e8\n", {0, 0, false}},
        {"x=268435456\ny=-268435456\n", {268435456, -268435456, false}},
        {"x=7\nx=1e400\n", {0, 0, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, document::parseViewPlacement(c.text)) << c.text;
}

TEST(ViewPlacement, FileOfTheViewInAnyCaseOrNone)
{
    testing_support::TempFolder folder;
    std::ofstream(folder / "LEFT.TXT") << "x=10\ny=20\n";
    // The file is found under the view's name whatever its case, here LEFT.TXT for the left view;
    // a view with no file, or no view at all, gets the default placement.
    EXPECT_EQ((ViewPlacement{10, 20, false}), document::ReadViewPlacement(folder.path(), document::ViewLeft));
    EXPECT_EQ(ViewPlacement{}, document::ReadViewPlacement(folder.path(), document::ViewRear));
    EXPECT_EQ(ViewPlacement{}, document::ReadViewPlacement(folder.path(), document::kNoView));
}

TEST(ViewPlacement, AFileLargerThanItsBoundIsNone)
{
    testing_support::TempFolder folder;
    // The sparse file has readable lines at its head but is over the bound, so the reader must
    // refuse it whole, and exitWhereNoAllocationFails is expected to end with 0.
    ASSERT_TRUE(testing_support::putSparseFile(folder / "Top.txt", "x=10\ny=20\nflipped\n"));
    EXPECT_EQ(testing_support::exitWhereNoAllocationFails([&] {
        return document::ReadViewPlacement(folder.path(), document::ViewTop) == ViewPlacement{};
    }), 0);
}

// A placement file that stands but cannot be read is told from a missing
// one, which places its view at the origin as the files' format asks.
TEST(ViewPlacement, AFileThatStandsButCannotBeReadIsToldFromAMissingOne)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& file)> make;
        bool unreadable;
    };
    const std::vector<Case> cases{
        {"missing", [](const std::string&) {}, false},
        {"readable", [](const std::string& file) { std::ofstream(file) << "x=10\n"; }, false},
        {"a folder in its place", [](const std::string& file) { std::filesystem::create_directory(file); }, true},
        {"past its bound",
         [](const std::string& file) {
             // One byte past kMostViewPlacementBytes is enough for the file to count as
             // unreadable.
             ASSERT_TRUE(testing_support::putSparseFile(file, "x=10\n", document::kMostViewPlacementBytes + 1));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempFolder folder;
        c.make(folder / "Rear.txt");
        // The flag starts opposite to the expected answer, so the check proves ReadViewPlacement
        // writes it either way.
        bool unreadable = !c.unreadable;
        const ViewPlacement at = document::ReadViewPlacement(folder.path(), document::ViewRear, &unreadable);
        EXPECT_EQ(unreadable, c.unreadable);
        if (c.unreadable) {
            EXPECT_EQ(at, ViewPlacement{});
        }
        // unreadableViewPlacementFile gives the path of the unreadable file in the folder, and an
        // empty string when there is none.
        EXPECT_EQ(document::unreadableViewPlacementFile(folder.path()), c.unreadable ? folder / "Rear.txt" : "");
    }
}

} // namespace
