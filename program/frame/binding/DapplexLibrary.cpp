// Loading libdapplex.so with dlopen and binding its functions with dlsym.
// Each function is bound with the type its declaration in the library's
// headers gives it, so a call that does not fit the library's signature does
// not compile.
#include "frame/binding/DapplexLibrary.h"

#include "dapplex_assets.h"
#include "dapplex_config.h"
#include "dapplex_fatal.h"
#include "dapplex_products.h"
#include "dapplex_start.h"

#include "host/ProgramFolder.h"

#include <dlfcn.h>

#include <cstring>
#include <type_traits>

namespace frame {

// The header's sink type must be exactly the library header's, so the pointer can be handed to
// SetFatalErrorSink without a cast.
static_assert(std::is_same_v<DapplexLibrary::FatalErrorSink, DapplexFatalErrorSink>);

namespace {

// Reads at most kDapplexOutBufferSize bytes, so a buffer left without a NUL still gives a bounded
// string.
std::string cutAtNul(const char* buffer)
{
    return std::string(buffer, ::strnlen(buffer, kDapplexOutBufferSize));
}

// Evaluated at compile time inside DAPPLEX_BOUND. A name that is not in the table gives the
// table's size, which the static_assert in function() rejects.
constexpr std::size_t indexOf(std::string_view name)
{
    for (std::size_t i = 0; i < DapplexLibrary::kBindingTable.size(); ++i)
        if (name == DapplexLibrary::kBindingTable[i])
            return i;
    return DapplexLibrary::kBindingTable.size();
}

} // namespace

// Built at first use and the only instance: the constructor is private and copying is deleted.
DapplexLibrary& DapplexLibrary::instance()
{
    static DapplexLibrary library;
    return library;
}

DapplexLibrary::~DapplexLibrary()
{
    // The library stays loaded until the process ends: its static objects
    // may still be in use by exit handlers.
}

// Unloading first makes the next call load from the new path instead of reusing a handle and
// pointers from the old one.
void DapplexLibrary::setLibraryPath(std::string path)
{
    unload();
    path_ = std::move(path);
}

// An empty path_ stands for the default: the program folder followed by kFileName.
std::string DapplexLibrary::libraryPath() const
{
    return path_.empty() ? host::programFolder() + kFileName : path_;
}

void DapplexLibrary::clearFailure()
{
    lastFailure_ = LibraryFailure::None;
    lastMissingFunction_.clear();
}

// Clearing bound_ matters because its pointers belong to the handle just closed. Together with
// loadTried_ going back to false, the next symbol() call runs dlopen afresh.
void DapplexLibrary::unload()
{
    if (handle_)
        ::dlclose(handle_);
    handle_ = nullptr;
    loadTried_ = false;
    bound_.fill(nullptr);
    // The record describes calls into the library just unloaded; the next
    // load starts with none.
    clearFailure();
}

// The result comes from the cache in bound_ when present; otherwise the library is loaded if
// needed, and the name is looked up with dlsym. A successful lookup leaves the failure record as
// it was.
void* DapplexLibrary::symbol(std::size_t tableIndex)
{
    if (tableIndex >= kBindingTable.size())
        return nullptr;
    if (bound_[tableIndex])
        return bound_[tableIndex];
    if (!handle_ && !loadTried_) {
        loadTried_ = true;
        // RTLD_NOW resolves the library's own undefined symbols during the load, so such a failure
        // shows up here as a null handle. The sink is handed over straight after, so a sink set
        // before the load reaches the library.
        handle_ = ::dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        handOverFatalErrorSink();
    }
    // No handle is cached after a failed load, so every later call tries dlopen again and records
    // LibraryMissing each time it fails.
    if (!handle_) {
        lastFailure_ = LibraryFailure::LibraryMissing;
        loadTried_ = false; // a later call tries again, as a later call would on Windows
        return nullptr;
    }
    void* found = ::dlsym(handle_, kBindingTable[tableIndex]);
    // A missing name is not cached. Each later call looks it up again and records FunctionMissing
    // with that name once more.
    if (!found) {
        lastFailure_ = LibraryFailure::FunctionMissing;
        lastMissingFunction_ = kBindingTable[tableIndex];
        return nullptr;
    }
    bound_[tableIndex] = found;
    return found;
}

void DapplexLibrary::setFatalErrorSink(FatalErrorSink sink)
{
    fatalErrorSink_ = sink;
    handOverFatalErrorSink();
}

void DapplexLibrary::handOverFatalErrorSink()
{
    // This does nothing until both a handle and a sink exist. Whichever comes second,
    // setFatalErrorSink or the load in symbol(), performs the hand-over.
    if (!handle_ || !fatalErrorSink_)
        return;
    // Not one of the bound functions: a library without it still serves
    // every call, it only reports through its own default.
    if (auto set = reinterpret_cast<decltype(&::SetFatalErrorSink)>(::dlsym(handle_, "SetFatalErrorSink")))
        set(fatalErrorSink_);
}

template <class Fn, std::size_t Index>
Fn DapplexLibrary::function()
{
    // A DAPPLEX_BOUND name missing from kBindingTable gets the table's size as Index, so it fails
    // to compile here.
    static_assert(Index < kBindingTable.size(), "every bound function is in the binding table");
    return reinterpret_cast<Fn>(symbol(Index));
}

// The bound function `name`, of the type its declaration gives it; null when
// it is not bound.
#define DAPPLEX_BOUND(name) function<decltype(&::name), indexOf(#name)>()

// symbol() retries the load for each entry. When the library will not load, every name therefore
// ends up in the list and lastFailure() reports LibraryMissing.
std::vector<std::string> DapplexLibrary::bindAll()
{
    std::vector<std::string> missing;
    for (std::size_t i = 0; i < kBindingTable.size(); ++i)
        if (!symbol(i))
            missing.emplace_back(kBindingTable[i]);
    return missing;
}

// Each binding below: look the function up, call it, report whether it ran.
template <class Fn, class... Args>
bool DapplexLibrary::callVoid(Fn fn, Args... args)
{
    // A function that returns a value cannot go through callVoid, because this fails to compile,
    // so no result is dropped unnoticed.
    static_assert(std::is_void_v<std::invoke_result_t<Fn, Args...>>);
    if (!fn)
        return false;
    fn(args...);
    return true;
}

template <class Result, class Fn, class... Args>
std::optional<Result> DapplexLibrary::callValue(Fn fn, Args... args)
{
    // Result must match the function's return type exactly. For example, callValue<int> on a
    // function returning bool does not compile.
    static_assert(std::is_same_v<Result, std::invoke_result_t<Fn, Args...>>, "the library answers another type");
    if (!fn)
        return std::nullopt;
    return fn(args...);
}

bool DapplexLibrary::InitMKB()
{
    return callVoid(DAPPLEX_BOUND(InitMKB));
}

bool DapplexLibrary::MKB_SetBrantelBuildPath(const std::string& folder)
{
    return callVoid(DAPPLEX_BOUND(MKB_SetBrantelBuildPath), folder.c_str());
}

std::optional<int> DapplexLibrary::VNL_QueryProducts(const std::string& group, const std::string& productClass)
{
    return callValue<int>(DAPPLEX_BOUND(VNL_QueryProducts), group.c_str(), productClass.c_str());
}

bool DapplexLibrary::VNL_OpenIndexedProduct(int index)
{
    return callVoid(DAPPLEX_BOUND(VNL_OpenIndexedProduct), index);
}

std::optional<bool> DapplexLibrary::VNL_ValidateProduct()
{
    return callValue<bool>(DAPPLEX_BOUND(VNL_ValidateProduct));
}

namespace {
template <class Fn>
std::optional<std::string> readText(Fn fn)
{
    if (!fn) return std::nullopt;
    // The buffer starts zeroed, so a function that writes nothing gives an empty text. The last
    // byte is forced to NUL after the call, whatever the library wrote.
    char buffer[kDapplexOutBufferSize] = {};
    fn(buffer);
    buffer[kDapplexOutBufferSize - 1] = '\0';
    return cutAtNul(buffer);
}
} // namespace

std::optional<std::string> DapplexLibrary::VNL_GetProductInstallPath()
{
    return readText(DAPPLEX_BOUND(VNL_GetProductInstallPath));
}

std::optional<std::string> DapplexLibrary::VNL_GetProductLanguage()
{
    return readText(DAPPLEX_BOUND(VNL_GetProductLanguage));
}

std::optional<std::string> DapplexLibrary::VNL_GetProductName()
{
    return readText(DAPPLEX_BOUND(VNL_GetProductName));
}

std::optional<int> DapplexLibrary::VNL_GetBuildNumber()
{
    return callValue<int>(DAPPLEX_BOUND(VNL_GetBuildNumber));
}

bool DapplexLibrary::VNL_CloseProduct()
{
    return callVoid(DAPPLEX_BOUND(VNL_CloseProduct));
}

std::optional<bool> DapplexLibrary::VNL_DeleteProduct()
{
    return callValue<bool>(DAPPLEX_BOUND(VNL_DeleteProduct));
}

bool DapplexLibrary::VNL_Shutdown()
{
    return callVoid(DAPPLEX_BOUND(VNL_Shutdown));
}

bool DapplexLibrary::VNL_AddThisProduct(const std::string& group, const std::string& productClass)
{
    // Reports only whether the call ran; the library's bool answer is dropped. A library answering
    // false still gives true here, and registerProduct goes on.
    return callValue<bool>(DAPPLEX_BOUND(VNL_AddThisProduct), group.c_str(), productClass.c_str()).has_value();
}

bool DapplexLibrary::VNL_SetBuildNumber(int build)
{
    return callValue<bool>(DAPPLEX_BOUND(VNL_SetBuildNumber), build).has_value();
}

bool DapplexLibrary::VNL_SetProductName(const std::string& name)
{
    return callValue<bool>(DAPPLEX_BOUND(VNL_SetProductName), name.c_str()).has_value();
}

bool DapplexLibrary::VNL_SetVersionNumber(const std::string& version)
{
    return callValue<bool>(DAPPLEX_BOUND(VNL_SetVersionNumber), version.c_str()).has_value();
}

bool DapplexLibrary::SetConfigValue(const std::string& configPath, const std::string& tag, const std::string& text)
{
    return callVoid(DAPPLEX_BOUND(SetConfigValue), configPath.c_str(), tag.c_str(), text.c_str());
}

bool DapplexLibrary::SaveNewAssetKUID(const std::string& configPath)
{
    return callVoid(DAPPLEX_BOUND(SaveNewAssetKUID), configPath.c_str());
}

bool DapplexLibrary::AssetReset()
{
    return callVoid(DAPPLEX_BOUND(AssetReset));
}

bool DapplexLibrary::SetAssetFilter(const std::string& filter)
{
    return callVoid(DAPPLEX_BOUND(SetAssetFilter), filter.c_str());
}

bool DapplexLibrary::SearchFolderAssets(const std::string& root, const std::string& subfolder)
{
    return callVoid(DAPPLEX_BOUND(SearchFolderAssets), root.c_str(), subfolder.c_str());
}

std::optional<int> DapplexLibrary::CountAssets()
{
    return callValue<int>(DAPPLEX_BOUND(CountAssets));
}

namespace {
template <class Fn>
std::optional<std::string> readIndexedText(Fn fn, int index)
{
    if (!fn) return std::nullopt;
    char buffer[kDapplexOutBufferSize] = {};
    fn(index, buffer);
    buffer[kDapplexOutBufferSize - 1] = '\0';
    return cutAtNul(buffer);
}
} // namespace

std::optional<std::string> DapplexLibrary::GetAssetKind(int index)
{
    return readIndexedText(DAPPLEX_BOUND(GetAssetKind), index);
}

std::optional<std::string> DapplexLibrary::GetAssetUsername(int index)
{
    return readIndexedText(DAPPLEX_BOUND(GetAssetUsername), index);
}

std::optional<std::string> DapplexLibrary::GetAssetKUIDString(int index)
{
    return readIndexedText(DAPPLEX_BOUND(GetAssetKUIDString), index);
}

std::optional<std::pair<std::string, std::string>> DapplexLibrary::GetAssetFolderPath(int index)
{
    // One call fills two buffers of kDapplexOutBufferSize each. Each buffer is terminated and cut
    // on its own.
    auto* fn = DAPPLEX_BOUND(GetAssetFolderPath);
    if (!fn) return std::nullopt;
    char root[kDapplexOutBufferSize] = {};
    char folder[kDapplexOutBufferSize] = {};
    fn(index, root, folder);
    root[kDapplexOutBufferSize - 1] = '\0';
    folder[kDapplexOutBufferSize - 1] = '\0';
    return std::make_pair(cutAtNul(root), cutAtNul(folder));
}

} // namespace frame
