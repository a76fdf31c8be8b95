// The product list over the library's product registry.
#include "frame/products/ProductList.h"

#include "frame/binding/DapplexLibrary.h"
#include "frame/core/identity/ProgramIdentity.h"
#include "host/Paths.h"
#include "host/Text.h"
#include "window/Settings.h"
#include "window/StandardControls.h"

#include <QWidget>

namespace frame {

namespace {

constexpr const char* kLastProductKey = "LastProduct";

} // namespace

std::string productRecordText(std::string_view text)
{
    // Only blanks are cut, not tabs or other white space; an empty or all-blank text gives an
    // empty string, and "  Game  " gives "Game".
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

void FillProductList(window::ComboBox& products, window::ListBox& folders)
{
    DapplexLibrary& library = DapplexLibrary::instance();
    // A query that fails counts as zero products, so both lists stay empty and only the
    // placeholder entry is added below.
    const int count = library.VNL_QueryProducts(kProductGroup, kGameProductClass).value_or(0);
    products.clear();
    folders.clear();
    for (int index = 0; index < count; ++index) {
        // Each record is opened, read while open, and closed whether or not it validated. An
        // invalid record adds to neither list, so position n of the drop-down and position n of
        // the hidden list are always the same product.
        library.VNL_OpenIndexedProduct(index);
        if (library.VNL_ValidateProduct().value_or(false)) {
            const std::string name = productRecordText(library.VNL_GetProductName().value_or(""));
            const int build = library.VNL_GetBuildNumber().value_or(0);
            products.addEntry(name + " (" + std::to_string(build) + ")");
            folders.addEntry(productRecordText(library.VNL_GetProductInstallPath().value_or("")));
            // Each added folder becomes the hidden list's selection, so after the loop it rests on
            // the last valid product.
            folders.setListIndex(folders.entryCount() - 1);
        }
        library.VNL_CloseProduct();
    }

    // A list of several has no selection unless the last product is among them.
    products.setListIndex(-1);
    // The stored folder is compared with each listed folder, ignoring ASCII case, and the first
    // match wins. The loop stops at the shorter of the two lists.
    const std::string lastProduct = LastProduct();
    if (!lastProduct.empty()) {
        for (int position = 0; position < folders.entryCount() && position < products.entryCount(); ++position) {
            if (host::asciiEqualNoCase(folders.entry(position), lastProduct)) {
                products.setListIndex(position);
                break;
            }
        }
    }
    // With no products, the placeholder is the drop-down's only entry while the hidden list stays
    // empty. GetProductPath therefore gives an empty path for it.
    if (products.entryCount() == 0)
        products.addEntry("No Brantel products found.");
    // A single entry is selected even when it is not the last product. With two or more entries,
    // the selection stays at -1 unless a folder matched.
    if (products.entryCount() <= 1)
        products.setListIndex(0);
    // The drop-down can be used only when it offers a real choice, which means at least two
    // entries.
    if (QWidget* widget = products.widget())
        widget->setEnabled(products.entryCount() > 1);
}

std::string GetProductPath(int index, const window::ListBox& folders)
{
    // Besides the range check, this turns the drop-down's -1 for "nothing selected" into an empty
    // path.
    if (index < 0 || index >= folders.entryCount())
        return {};
    return host::withTrailingSlash(folders.entry(index));
}

std::string LastProduct()
{
    return window::getSetting(kProgramTitle, kSettingsSection, kLastProductKey);
}

void SaveLastProduct(const std::string& folder)
{
    window::saveSetting(kProgramTitle, kSettingsSection, kLastProductKey, folder);
}

} // namespace frame
