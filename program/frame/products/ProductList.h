// The game installations that the product registry lists: the product list
// of the save and open dialogs, and the product the user last chose there,
// which start-up also reads to find the game installation.
//
// The games' records are those of the group "Brantel" with the product class
// "Brantel"; the program's own records share the group under a class of
// their own. The last product is the setting "LastProduct", a folder as the
// record gives it.
#pragma once

#include <string>
#include <string_view>

namespace window {
class ComboBox;
class ListBox;
}

namespace frame {

inline constexpr const char* kProductGroup = "Brantel";
inline constexpr const char* kGameProductClass = "Brantel";

// A text of a product record as the library returns it, cut at NUL, without
// the blanks around it, which are not part of it.
std::string productRecordText(std::string_view text);

// Fills the drop-down list with the valid game installations ("name (build)")
// and the hidden list, in the same order, with their folders; selects the
// one last used. With none, the list says so and is disabled; with one it
// is disabled too, since there is nothing to choose.
void FillProductList(window::ComboBox& products, window::ListBox& folders);

// The folder at that position of the hidden list, with a trailing "/";
// empty when the list has no such position.
std::string GetProductPath(int index, const window::ListBox& folders);

// The folder stored as the setting "LastProduct"; empty when there is none.
std::string LastProduct();

// Stores the folder as the setting "LastProduct".
void SaveLastProduct(const std::string& folder);

} // namespace frame
