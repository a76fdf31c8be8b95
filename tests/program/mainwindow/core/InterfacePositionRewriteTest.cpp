// Writing a dragged element's place into "Interface.txt": which lines change
// and how, and that a failure leaves the file byte for byte.
#include "mainwindow/core/InterfacePositionRewrite.h"

#include "TempFolder.h"
#include "FileBytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace mainwindow;

using testing_support::fileBytes;

TEST(InterfaceLineRewrite, OnlyXAndYOfTheTagsLinesChange)
{
    struct Case {
        const char* line;
        const char* tag;
        const char* rewritten;
    };
    // Only the first two fields change. The key and any blanks before "=" are kept as written,
    // while blanks after "=" and around fields go. Fields after y stay, but a single trailing
    // empty field right after y is dropped (step1). A bare tag gains "=x,y". Indented, commented
    // or tab-led lines, other tags and a mere prefix of the tag are left alone.
    const std::vector<Case> cases = {
        {"viewport=10,20", "viewport", "viewport=30,40"},
        {"VIEWPORT = 10 , 20", "viewport", "VIEWPORT =30,40"},
        {"close=60,100,showalways", "close", "close=30,40,showalways"},
        {"colorpalette=10,200,6,5,16,hidealways", "colorpalette", "colorpalette=30,40,6,5,16,hidealways"},
        {"backcolor=40,250,20,20,", "backcolor", "backcolor=30,40,20,20,"},
        {"step1=10,30,", "step1", "step1=30,40"},
        {"viewport", "viewport", "viewport=30,40"},
        {"  viewport=10,20", "viewport", "  viewport=10,20"},
        {"//viewport=10,20", "viewport", "//viewport=10,20"},
        {"\tviewport=10,20", "viewport", "\tviewport=10,20"},
        {"title=0,0", "viewport", "title=0,0"},
        {"view", "viewport", "view"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rewriteElementLine(c.line, c.tag, 30, 40), c.rewritten) << c.line;
    // Negative coordinates are written with their sign.
    EXPECT_EQ(rewriteElementLine("x=1,2", "x", -5, 7), "x=-5,7");
}

TEST(InterfaceFileRewrite, ViewportLineMovesWhileCommentsAndIndentedLinesStayByteForByte)
{
    testing_support::TempFolder root;
    const std::string folder = root / "Interfaces/Test/";
    std::filesystem::create_directories(folder);
    const std::string before = "version=1.6\r\n// viewport=1,2 is the old place\r\n  viewport=10,20\r\n"
                               "viewport=10,20\r\nclose=5,5,showalways\r\n";
    std::ofstream(folder + "Interface.txt", std::ios::binary) << before;
    // The folder is named here in another case than on disk and the file is still found and
    // written.
    ASSERT_EQ(saveInterfacePosition(root / "interfaces/test/", "viewport", 30, 40), InterfaceRewriteResult::Written);
    // Only the unindented viewport line changes; the comment and the indented line keep their
    // bytes.
    EXPECT_EQ(fileBytes(folder + "Interface.txt"), "version=1.6\r\n// viewport=1,2 is the old place\r\n  viewport=10,20\r\n"
                                               "viewport=30,40\r\nclose=5,5,showalways\r\n");
    // The working copy "~Interface.txt" is gone after a successful write.
    EXPECT_FALSE(std::filesystem::exists(folder + "~Interface.txt"));

    // Lines of other endings come out with CR LF; a last line without one gets it.
    EXPECT_EQ(rewriteInterfaceText("a=1\nviewport=1,2\rb", "viewport", 3, 4), "a=1\r\nviewport=3,4\r\nb\r\n");
}

TEST(InterfaceFileRewrite, AFailureLeavesInterfaceTxtByteForByte)
{
    testing_support::TempFolder root;
    const std::string folder = root.path();
    const std::string before = "viewport=10,20\n//comment\r\n";
    std::ofstream(folder + "Interface.txt", std::ios::binary) << before;

    // The hook returns true for every size it is given, so the rewrite fails at its first check.
    interfaceRewriteFault().arm([](std::size_t) { return true; });
    EXPECT_EQ(saveInterfacePosition(folder, "viewport", 30, 40), InterfaceRewriteResult::NotReplaced);
    interfaceRewriteFault().disarm();
    EXPECT_EQ(fileBytes(folder + "Interface.txt"), before);
    EXPECT_FALSE(std::filesystem::exists(folder + "~Interface.txt"));

    // A copy that cannot be made (a folder stands in its way).
    std::filesystem::create_directory(folder + "~Interface.txt");
    // A folder holding the working copy's name blocks the copy, and the original must stay
    // untouched.
    EXPECT_EQ(saveInterfacePosition(folder, "viewport", 30, 40), InterfaceRewriteResult::CopyNotWritten);
    EXPECT_EQ(fileBytes(folder + "Interface.txt"), before);
    std::filesystem::remove(folder + "~Interface.txt");

    // A folder with no Interface.txt reports that, rather than a failed write.
    EXPECT_EQ(saveInterfacePosition(root / "missing/", "viewport", 30, 40), InterfaceRewriteResult::NoInterfaceFile);
}

} // namespace
