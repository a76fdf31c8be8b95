// Loading shared libraries only from the folder the caller names: a plain
// file name matched there without regard to case, never the system's search.
#include "Qor/Tarvik/plugins/DynamicLibrary.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>
#include <string>

namespace {

// The folder and file name of the C maths library this test has loaded.
struct Located {
    std::string folder;
    std::string name;
};

Located MathsLibrary()
{
    Dl_info info{};
    void* cosine = ::dlsym(RTLD_DEFAULT, "cos");
    if (!cosine || !::dladdr(cosine, &info) || !info.dli_fname)
        return {};
    const std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

TEST(DynamicLibrary, OpensByFolderAndNameAndImports)
{
    const Located maths = MathsLibrary();
    ASSERT_FALSE(maths.folder.empty());
    Qor::DynamicLibrary library;
    ASSERT_TRUE(library.Open(maths.folder.c_str(), maths.name.c_str()));
    void* found = nullptr;
    ASSERT_TRUE(library.Import(&found, "cos"));
    EXPECT_EQ(reinterpret_cast<double (*)(double)>(found)(0.0), 1.0);
    void* missing = &found;
    EXPECT_FALSE(library.Import(&missing, "no_such_function_here"));
    EXPECT_EQ(missing, nullptr);

    std::string upper = maths.name;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(library.Open(maths.folder.c_str(), upper.c_str()));
    library.Close();
    EXPECT_FALSE(library.IsOpen());
    EXPECT_FALSE(library.Import(&found, "cos"));
}

TEST(DynamicLibrary, RefusesNamesThatLeaveTheFolderAndNeverSearches)
{
    const Located maths = MathsLibrary();
    ASSERT_FALSE(maths.folder.empty());
    testing_support::TempFolder empty;
    Qor::DynamicLibrary library;
    ASSERT_TRUE(library.Open(maths.folder.c_str(), maths.name.c_str()));

    // The library exists in the system's search path, but not in this folder.
    EXPECT_FALSE(library.Open(empty.path().c_str(), maths.name.c_str()));
    EXPECT_FALSE(library.IsOpen()) << "a failed open leaves nothing loaded";

    const std::string up = "../" + maths.name;
    const std::string through = maths.folder + maths.name;
    for (const char* refused : {up.c_str(), through.c_str(), "sub\\name.so", "..", ".", "", "a\nb", (const char*)nullptr}) {
        EXPECT_FALSE(library.Open(maths.folder.c_str(), refused)) << (refused ? refused : "(null)");
        EXPECT_FALSE(library.IsOpen());
    }
    EXPECT_FALSE(library.Open(nullptr, maths.name.c_str()));
    EXPECT_FALSE(library.Open("", maths.name.c_str()));
}

} // namespace
