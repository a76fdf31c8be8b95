// Loading of Qor::DynamicLibrary through dlopen with an absolute path, which
// the loader takes as it stands instead of searching for it.
#include "Qor/Tarvik/plugins/DynamicLibrary.h"

#include "Qor/Tarvik/text/PlainFileName.h"
#include "host/Paths.h"

#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <system_error>

namespace Qor {

DynamicLibrary::~DynamicLibrary()
{
    Close();
}

bool DynamicLibrary::Open(const char* folder, const char* name)
{
    // Frees any held library before the checks, so a refused or failed open leaves nothing loaded.
    Close();
    if (!folder || !*folder || !IsPlainFileName(name))
        return false;
    std::string base = host::normalizeSeparators(folder);
    // A relative folder is joined to the working folder so that only an absolute path reaches
    // dlopen.
    if (base.front() != '/') {
        std::error_code error;
        const std::filesystem::path here = std::filesystem::current_path(error);
        if (error)
            return false;
        base = host::joinPath(here.string(), base);
    }
    const auto found = host::resolvePath(host::joinPath(base, name));
    if (!found || found->empty() || found->front() != '/')
        return false;
    // RTLD_NOW resolves every symbol here, so a missing one fails the open rather than a later
    // call; RTLD_LOCAL keeps its symbols from serving other libraries.
    module = ::dlopen(found->c_str(), RTLD_NOW | RTLD_LOCAL);
    return module != nullptr;
}

void DynamicLibrary::Close()
{
    if (module) {
        ::dlclose(module);
        // Cleared so a second Close, or the destructor after Close, does nothing.
        module = nullptr;
    }
}

bool DynamicLibrary::Import(void** out, const char* name)
{
    if (!out)
        return false;
    *out = module && name ? ::dlsym(module, name) : nullptr;
    return *out != nullptr;
}

} // namespace Qor
