// The localisation table: the language file in use and the named texts that
// windows ask for by key and window name.
//
// Entries keep the order in which they were added, under the key FormName
// "." Name, unique without regard to case. The table is never cleared: a
// later language file adds entries and replaces the values of those already
// present, so a text missing from the chosen file keeps the value an earlier
// file gave it. Every loader reads the file afresh; nothing is cached.
#pragma once

#include "frame/core/collections/KeyedCollection.h"
#include "frame/core/localisationtable/clsLocalisationVariable.h"

#include <memory>
#include <string>
#include <string_view>

namespace window {
class Form;
}

namespace frame {

class colLocalisationVariables {
public:
    using Entry = std::shared_ptr<clsLocalisationVariable>;

    // Empty, then given the default file name (which loads its global texts).
    colLocalisationVariables();

    const std::string& LocalizationFilename() const { return filename_; }
    // An empty path, or one that names no file, becomes the program folder
    // followed by the default file "Brantel Dapplex_US.lang"; the name is
    // kept whether that file exists or not, then its global texts are loaded.
    void setLocalizationFilename(const std::string& path);

    // Adds an entry. When its key is taken, the stored entry whose Name and
    // FormName match exactly gets the new Value and is returned; when the
    // key is taken only in another case, nothing changes and the new entry
    // is returned without being stored.
    Entry Add(const std::string& Name, const std::string& Value, const std::string& FormName);

    // The first entry whose Name and FormName match without regard to case.
    Entry Item(std::string_view Name, std::string_view FormName) const;

    // The Value of the first entry whose Name matches exactly, in any window.
    std::string GetValue(std::string_view Name) const;

    long Count() const { return long(entries_.size()); }
    void Remove(long position);
    void Remove(std::string_view key);

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    // Applies the language file's lines of the form's window to its caption,
    // its controls (by kind) and its texts; lines of other windows, "global"
    // ones included, are passed over. (LocalisedForms.cpp)
    void LoadStringsForForm(window::Form& form);

    // Writes language-file lines for every text of the table and of the
    // form, appending to the file or making it anew; 8-bit, CR LF.
    void SaveAllStringsToFile(const window::Form& form, const std::string& path, bool append) const;
    // The same for every loaded form, appending.
    void SaveAllFormsStringsToFile(const std::string& path) const;

    // Adds the "global" texts of the language file ("global.LocalisationVariable.key=text").
    void LoadGlobalStrings();

    // Adds the texts of the window from lines "LocalisationVariable.window.key=text",
    // values taken as written.
    void ReadLocalisationVariables(std::string_view windowName);

    // The default language file of the program folder.
    static std::string defaultFilename();

private:
    KeyedCollection<clsLocalisationVariable> entries_;
    std::string filename_;
};

} // namespace frame
