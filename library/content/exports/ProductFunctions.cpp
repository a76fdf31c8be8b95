// The VNL_ family of exported functions over the process's ProductRegistry.
// Nothing is thrown across the boundary: a failure reads as "no record", as
// the registry's own failures do. Registration stores the program's folder
// as the install path, so a program looking for its own record by its folder
// (its uninstall) finds the one it registered.
#include "dapplex_products.h"

#include "content/exports/ExportBoundary.h"
#include "content/products/ProductRegistry.h"

#include "Qor/Tarvik/memory/UntilUnload.h"

#include "host/Numbers.h"
#include "host/Paths.h"
#include "host/ProgramFolder.h"

namespace {

// The one registry of the process: destroyed at the library's unload, and
// standing to the end at the process's exit (Qor::UntilUnload).
dapplex::ProductRegistry& registry()
{
    static Qor::UntilUnload<dapplex::ProductRegistry> registry;
    return *registry;
}

// The program's folder as an install path: without its trailing "/", except
// for the root itself.
std::string installFolder()
{
    return host::withoutTrailingSlashes(host::programFolder());
}

bool setText(std::string_view name, const char* text, const char* function = __builtin_FUNCTION())
{
    return dapplex::guarded(false, [&] { return registry().setValue(name, dapplex::callerText(text)); }, function);
}

// Copies a value of the open record into `out`; with no record open, `out`
// stays as the caller left it.
void getText(std::string_view name, char* out, const char* function = __builtin_FUNCTION())
{
    dapplex::guardedVoid([&] {
        if (std::optional<std::string> text = registry().value(name))
            dapplex::copyToCallerBuffer(out, *text);
    }, function);
}

} // namespace

DAPPLEX_API bool VNL_AddThisProduct(const char* group, const char* productClass)
{
    return dapplex::guarded(false, [&] {
        return registry().addProduct(dapplex::callerText(group), dapplex::callerText(productClass),
                                     host::programFile(), installFolder());
    });
}

DAPPLEX_API bool VNL_SetBuildNumber(int build)
{
    return dapplex::guarded(false, [&] { return registry().setValue("ProductBuild", host::formatC("%d", build)); });
}

DAPPLEX_API bool VNL_SetProductName(const char* name)
{
    return setText("ProductName", name);
}

DAPPLEX_API bool VNL_SetVersionNumber(const char* version)
{
    return setText("ProductVersion", version);
}

DAPPLEX_API bool VNL_SetProductLanguage(const char* language)
{
    return setText("ProductLanguage", language);
}

DAPPLEX_API int VNL_QueryProducts(const char* group, const char* productClass)
{
    return dapplex::guarded(0, [&] {
        return registry().query(dapplex::callerText(group), dapplex::callerText(productClass));
    });
}

DAPPLEX_API void VNL_OpenIndexedProduct(int index)
{
    dapplex::guardedVoid([&] { registry().openIndexed(index); });
}

DAPPLEX_API void VNL_GetProductInstallPath(char* out)
{
    getText("ProductInstallPath", out);
}

DAPPLEX_API void VNL_GetProductName(char* out)
{
    getText("ProductName", out);
}

DAPPLEX_API void VNL_GetProductLanguage(char* out)
{
    getText("ProductLanguage", out);
}

// "ProductBuild" as atoi reads it: the leading number, clamped to an int.
DAPPLEX_API int VNL_GetBuildNumber(void)
{
    return dapplex::guarded(0, [] {
        std::optional<std::string> text = registry().value("ProductBuild");
        return text ? dapplex::leadingInteger(*text) : 0;
    });
}

DAPPLEX_API void VNL_CloseProduct(void)
{
    dapplex::guardedVoid([] { registry().close(); });
}

DAPPLEX_API bool VNL_ValidateProduct(void)
{
    return dapplex::guarded(false, [] { return registry().validate(); });
}

DAPPLEX_API bool VNL_DeleteProduct(void)
{
    return dapplex::guarded(false, [] { return registry().deleteOpen(); });
}

DAPPLEX_API void VNL_Shutdown(void)
{
    dapplex::guardedVoid([] { registry().shutdown(); });
}
