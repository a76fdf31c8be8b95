// The program's binding of libdapplex.so. The library is loaded by name from
// the program's own folder at the first call of any bound function, and each
// function is looked up by name when it is first called. A call reports
// whether it reached the library; the failure of the last call that did not
// is kept, so start-up can tell a missing library from a missing function.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

enum class LibraryFailure {
    None,
    LibraryMissing,   // the file could not be loaded
    FunctionMissing,  // the library has no such exported name
};

class DapplexLibrary {
public:
    // Every function the program binds, by exported name.
    static constexpr std::array<const char*, 26> kBindingTable = {
        "InitMKB", "MKB_SetBrantelBuildPath",
        "VNL_QueryProducts", "VNL_OpenIndexedProduct", "VNL_ValidateProduct",
        "VNL_GetProductInstallPath", "VNL_GetProductLanguage", "VNL_GetProductName",
        "VNL_GetBuildNumber", "VNL_CloseProduct", "VNL_DeleteProduct", "VNL_Shutdown",
        "VNL_AddThisProduct", "VNL_SetBuildNumber", "VNL_SetProductName", "VNL_SetVersionNumber",
        "SetConfigValue", "SaveNewAssetKUID",
        "AssetReset", "SetAssetFilter", "SearchFolderAssets", "CountAssets",
        "GetAssetKind", "GetAssetUsername", "GetAssetKUIDString", "GetAssetFolderPath",
    };

    static constexpr const char* kFileName = "libdapplex.so";

    // The one instance of the program.
    static DapplexLibrary& instance();

    // The file loaded at the first call; by default the program folder
    // followed by kFileName. Changing it unloads the library.
    void setLibraryPath(std::string path);
    std::string libraryPath() const;

    // Failure of the last call that did not reach the library, or None.
    LibraryFailure lastFailure() const { return lastFailure_; }
    std::string lastMissingFunction() const { return lastMissingFunction_; }
    void clearFailure();

    // Binds every function of the table; gives the names that are missing
    // (all of them when the library does not load).
    std::vector<std::string> bindAll();

    // Unloads the library and forgets the failure record; the next call
    // loads it again.
    void unload();

    // The window that shows the library's fatal-error reports. It is handed
    // to the library's SetFatalErrorSink at once when the library is loaded,
    // otherwise right after it loads (also after a reload); setting it never
    // loads the library by itself.
    using FatalErrorSink = int (*)(const char* caption, const char* report);
    void setFatalErrorSink(FatalErrorSink sink);

    // The bound functions. A bool or optional result is false / empty when
    // the call did not reach the library. Texts come back cut at the first NUL.
    bool InitMKB();
    bool MKB_SetBrantelBuildPath(const std::string& folder);
    std::optional<int> VNL_QueryProducts(const std::string& group, const std::string& productClass);
    bool VNL_OpenIndexedProduct(int index);
    std::optional<bool> VNL_ValidateProduct();
    std::optional<std::string> VNL_GetProductInstallPath();
    std::optional<std::string> VNL_GetProductLanguage();
    std::optional<std::string> VNL_GetProductName();
    std::optional<int> VNL_GetBuildNumber();
    bool VNL_CloseProduct();
    std::optional<bool> VNL_DeleteProduct();
    bool VNL_Shutdown();
    bool VNL_AddThisProduct(const std::string& group, const std::string& productClass);
    bool VNL_SetBuildNumber(int build);
    bool VNL_SetProductName(const std::string& name);
    bool VNL_SetVersionNumber(const std::string& version);
    bool SetConfigValue(const std::string& configPath, const std::string& tag, const std::string& text);
    bool SaveNewAssetKUID(const std::string& configPath);
    bool AssetReset();
    bool SetAssetFilter(const std::string& filter);
    bool SearchFolderAssets(const std::string& root, const std::string& subfolder);
    std::optional<int> CountAssets();
    std::optional<std::string> GetAssetKind(int index);
    std::optional<std::string> GetAssetUsername(int index);
    std::optional<std::string> GetAssetKUIDString(int index);
    // Root and folder of one asset.
    std::optional<std::pair<std::string, std::string>> GetAssetFolderPath(int index);

    ~DapplexLibrary();

private:
    DapplexLibrary() = default;
    DapplexLibrary(const DapplexLibrary&) = delete;
    DapplexLibrary& operator=(const DapplexLibrary&) = delete;

    void* symbol(std::size_t tableIndex);
    // The function of the table's entry `Index`, as the pointer type `Fn`.
    template <class Fn, std::size_t Index> Fn function();
    // Calls the bound function `fn` with `args`; false / empty when it is
    // not bound (null).
    template <class Fn, class... Args> bool callVoid(Fn fn, Args... args);
    template <class Result, class Fn, class... Args> std::optional<Result> callValue(Fn fn, Args... args);

    void handOverFatalErrorSink();

    void* handle_ = nullptr;
    FatalErrorSink fatalErrorSink_ = nullptr;
    bool loadTried_ = false;
    std::string path_;
    std::array<void*, kBindingTable.size()> bound_{};
    LibraryFailure lastFailure_ = LibraryFailure::None;
    std::string lastMissingFunction_;
};

} // namespace frame
