// Loading libdapplex.so with dlopen and binding its functions with dlsym.
#include "frame/DapplexLibrary.h"

#include "host/ProgramFolder.h"

#include <dlfcn.h>

#include <cstring>

namespace frame {

namespace {

// Size of every buffer the library writes text into; at most 511 characters of any text come back.
constexpr int kOutBuffer = 512;

std::string cutAtNul(const char* buffer)
{
    // strnlen stops at the buffer size, so a buffer without a terminating zero is never read past
    // its end.
    return std::string(buffer, ::strnlen(buffer, kOutBuffer));
}

constexpr std::size_t indexOf(std::string_view name)
{
    // A linear search over the names; a name not in the table gives size(), which symbol() rejects
    // with nullptr and without recording a failure.
    for (std::size_t i = 0; i < DapplexLibrary::kBindingTable.size(); ++i)
        if (name == DapplexLibrary::kBindingTable[i])
            return i;
    return DapplexLibrary::kBindingTable.size();
}

} // namespace

DapplexLibrary& DapplexLibrary::instance()
{
    // A function-local static, built on the first call and shared by every caller.
    static DapplexLibrary library;
    return library;
}

DapplexLibrary::~DapplexLibrary()
{
    // The library stays loaded until the process ends: its static objects
    // may still be in use by exit handlers.
}

void DapplexLibrary::setLibraryPath(std::string path)
{
    // Unloading first drops the handle and every bound pointer, so the next call opens the library
    // at the new path instead of using functions from the old one.
    unload();
    path_ = std::move(path);
}

std::string DapplexLibrary::libraryPath() const
{
    // With no path set, the library is looked for in the program folder under kFileName.
    return path_.empty() ? host::programFolder() + kFileName : path_;
}

void DapplexLibrary::clearFailure()
{
    lastFailure_ = LibraryFailure::None;
    lastMissingFunction_.clear();
}

void DapplexLibrary::unload()
{
    if (handle_)
        ::dlclose(handle_);
    handle_ = nullptr;
    // Clearing loadTried_ and the bound pointers lets the next symbol() open the library again
    // rather than return pointers into a closed one.
    loadTried_ = false;
    bound_.fill(nullptr);
}

void* DapplexLibrary::symbol(std::size_t tableIndex)
{
    if (tableIndex >= kBindingTable.size())
        return nullptr;
    // A function found once is returned from the cache with no further dlsym.
    if (bound_[tableIndex])
        return bound_[tableIndex];
    if (!handle_ && !loadTried_) {
        loadTried_ = true;
        // RTLD_NOW resolves all the library's own references when it is opened, so an unresolved
        // one makes dlopen fail here rather than at a later call; RTLD_LOCAL keeps its symbols out
        // of the lookup for libraries loaded afterwards.
        handle_ = ::dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!handle_) {
        lastFailure_ = LibraryFailure::LibraryMissing;
        loadTried_ = false; // a later call tries again, as a later call would on Windows
        return nullptr;
    }
    void* found = ::dlsym(handle_, kBindingTable[tableIndex]);
    // A missing function is recorded by name but not cached, so each later call looks it up again.
    if (!found) {
        lastFailure_ = LibraryFailure::FunctionMissing;
        lastMissingFunction_ = kBindingTable[tableIndex];
        return nullptr;
    }
    bound_[tableIndex] = found;
    return found;
}

template <class Fn>
Fn* DapplexLibrary::function(const char* name)
{
    // The caller's Fn must match the function's real signature; the table lookup does not check
    // it.
    return reinterpret_cast<Fn*>(symbol(indexOf(name)));
}

std::vector<std::string> DapplexLibrary::bindAll()
{
    std::vector<std::string> missing;
    // Every entry is tried, so with the library absent every name comes back as missing, while
    // lastFailure_ keeps only the last failure.
    for (std::size_t i = 0; i < kBindingTable.size(); ++i)
        if (!symbol(i))
            missing.emplace_back(kBindingTable[i]);
    return missing;
}

// Each binding below: look the function up, call it, report whether it ran.
#define DAPPLEX_CALL(name, type) auto* fn = function<type>(#name); if (!fn) return {}

bool DapplexLibrary::InitMKB()
{
    // The bool says only whether the function was found and called; the function itself gives
    // nothing back.
    auto* fn = function<void()>("InitMKB");
    if (!fn) return false;
    fn();
    return true;
}

bool DapplexLibrary::MKB_SetBrantelBuildPath(const std::string& folder)
{
    auto* fn = function<void(const char*)>("MKB_SetBrantelBuildPath");
    if (!fn) return false;
    fn(folder.c_str());
    return true;
}

std::optional<int> DapplexLibrary::VNL_QueryProducts(const std::string& group, const std::string& productClass)
{
    // An empty optional means the function could not be bound, which callers can tell apart from
    // any count the library returns.
    DAPPLEX_CALL(VNL_QueryProducts, int(const char*, const char*));
    return fn(group.c_str(), productClass.c_str());
}

bool DapplexLibrary::VNL_OpenIndexedProduct(int index)
{
    auto* fn = function<void(int)>("VNL_OpenIndexedProduct");
    if (!fn) return false;
    fn(index);
    return true;
}

std::optional<bool> DapplexLibrary::VNL_ValidateProduct()
{
    DAPPLEX_CALL(VNL_ValidateProduct, bool());
    return fn();
}

namespace {
template <class Fn>
std::optional<std::string> readText(Fn* fn)
{
    if (!fn) return std::nullopt;
    // The buffer starts zeroed and its last byte is forced to zero after the call, so a function
    // that writes nothing gives an empty string and one that fills the buffer is cut to 511
    // characters.
    char buffer[kOutBuffer] = {};
    fn(buffer);
    buffer[kOutBuffer - 1] = '\0';
    return cutAtNul(buffer);
}
} // namespace

std::optional<std::string> DapplexLibrary::VNL_GetProductInstallPath()
{
    return readText(function<void(char*)>("VNL_GetProductInstallPath"));
}

std::optional<std::string> DapplexLibrary::VNL_GetProductLanguage()
{
    return readText(function<void(char*)>("VNL_GetProductLanguage"));
}

std::optional<std::string> DapplexLibrary::VNL_GetProductName()
{
    return readText(function<void(char*)>("VNL_GetProductName"));
}

std::optional<int> DapplexLibrary::VNL_GetBuildNumber()
{
    DAPPLEX_CALL(VNL_GetBuildNumber, int());
    return fn();
}

bool DapplexLibrary::VNL_CloseProduct()
{
    auto* fn = function<void()>("VNL_CloseProduct");
    if (!fn) return false;
    fn();
    return true;
}

std::optional<bool> DapplexLibrary::VNL_DeleteProduct()
{
    DAPPLEX_CALL(VNL_DeleteProduct, bool());
    return fn();
}

bool DapplexLibrary::VNL_Shutdown()
{
    auto* fn = function<void()>("VNL_Shutdown");
    if (!fn) return false;
    fn();
    return true;
}

bool DapplexLibrary::VNL_AddThisProduct(const std::string& group, const std::string& productClass)
{
    auto* fn = function<void(const char*, const char*)>("VNL_AddThisProduct");
    if (!fn) return false;
    fn(group.c_str(), productClass.c_str());
    return true;
}

bool DapplexLibrary::VNL_SetBuildNumber(int build)
{
    auto* fn = function<void(int)>("VNL_SetBuildNumber");
    if (!fn) return false;
    fn(build);
    return true;
}

bool DapplexLibrary::VNL_SetProductName(const std::string& name)
{
    auto* fn = function<void(const char*)>("VNL_SetProductName");
    if (!fn) return false;
    fn(name.c_str());
    return true;
}

bool DapplexLibrary::VNL_SetVersionNumber(const std::string& version)
{
    auto* fn = function<void(const char*)>("VNL_SetVersionNumber");
    if (!fn) return false;
    fn(version.c_str());
    return true;
}

bool DapplexLibrary::SetConfigValue(const std::string& configPath, const std::string& tag, const std::string& text)
{
    auto* fn = function<void(const char*, const char*, const char*)>("SetConfigValue");
    if (!fn) return false;
    fn(configPath.c_str(), tag.c_str(), text.c_str());
    return true;
}

bool DapplexLibrary::SaveNewAssetKUID(const std::string& configPath)
{
    auto* fn = function<void(const char*)>("SaveNewAssetKUID");
    if (!fn) return false;
    fn(configPath.c_str());
    return true;
}

bool DapplexLibrary::AssetReset()
{
    auto* fn = function<void()>("AssetReset");
    if (!fn) return false;
    fn();
    return true;
}

bool DapplexLibrary::SetAssetFilter(const std::string& filter)
{
    auto* fn = function<void(const char*)>("SetAssetFilter");
    if (!fn) return false;
    fn(filter.c_str());
    return true;
}

bool DapplexLibrary::SearchFolderAssets(const std::string& root, const std::string& subfolder)
{
    auto* fn = function<void(const char*, const char*)>("SearchFolderAssets");
    if (!fn) return false;
    fn(root.c_str(), subfolder.c_str());
    return true;
}

std::optional<int> DapplexLibrary::CountAssets()
{
    DAPPLEX_CALL(CountAssets, int());
    return fn();
}

namespace {
template <class Fn>
std::optional<std::string> readIndexedText(Fn* fn, int index)
{
    if (!fn) return std::nullopt;
    // As in readText, the index goes first and the buffer second, matching the library's argument
    // order.
    char buffer[kOutBuffer] = {};
    fn(index, buffer);
    buffer[kOutBuffer - 1] = '\0';
    return cutAtNul(buffer);
}
} // namespace

std::optional<std::string> DapplexLibrary::GetAssetKind(int index)
{
    return readIndexedText(function<void(int, char*)>("GetAssetKind"), index);
}

std::optional<std::string> DapplexLibrary::GetAssetUsername(int index)
{
    return readIndexedText(function<void(int, char*)>("GetAssetUsername"), index);
}

std::optional<std::string> DapplexLibrary::GetAssetKUIDString(int index)
{
    return readIndexedText(function<void(int, char*)>("GetAssetKUIDString"), index);
}

std::optional<std::pair<std::string, std::string>> DapplexLibrary::GetAssetFolderPath(int index)
{
    auto* fn = function<void(int, char*, char*)>("GetAssetFolderPath");
    if (!fn) return std::nullopt;
    // Root and folder get separate buffers of the same size, each cut on its own and returned as a
    // pair in that order.
    char root[kOutBuffer] = {};
    char folder[kOutBuffer] = {};
    fn(index, root, folder);
    root[kOutBuffer - 1] = '\0';
    folder[kOutBuffer - 1] = '\0';
    return std::make_pair(cutAtNul(root), cutAtNul(folder));
}

#undef DAPPLEX_CALL

} // namespace frame
