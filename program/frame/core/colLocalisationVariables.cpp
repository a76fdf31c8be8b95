// The localisation table and its loaders that need no window.
#include "frame/core/colLocalisationVariables.h"

#include "frame/core/LanguageFile.h"
#include "frame/core/ProgramIdentity.h"
#include "host/ProgramFolder.h"
#include "host/Text.h"

namespace frame {

// An empty path lets setLocalizationFilename choose the default unless languageFileExists accepts
// it. Either way, the global strings are loaded during construction.
colLocalisationVariables::colLocalisationVariables()
{
    setLocalizationFilename("");
}

std::string colLocalisationVariables::defaultFilename()
{
    // The parts are joined with no separator added between them.
    return host::programFolder() + kProgramTitle + "_US.lang";
}

void colLocalisationVariables::setLocalizationFilename(const std::string& path)
{
    // Loading only adds or overwrites entries and never clears them. Switching files therefore
    // keeps the values of the earlier file that the new one does not name again.
    filename_ = languageFileExists(path) ? path : defaultFilename();
    LoadGlobalStrings();
}

colLocalisationVariables::Entry colLocalisationVariables::Add(const std::string& Name, const std::string& Value,
                                                              const std::string& FormName)
{
    // The key is FormName + "." + Name. A taken key stores nothing new: a record whose Name and
    // FormName match exactly gets the new Value. For example, with "global.Title" stored,
    // Add("title", "x", "global") finds no exact match and returns an entry that is kept nowhere.
    auto entry = std::make_shared<clsLocalisationVariable>(clsLocalisationVariable{Name, Value, FormName});
    if (entries_.add(FormName + "." + Name, entry))
        return entry;
    for (const auto& stored : entries_) {
        if (stored.record->Name == Name && stored.record->FormName == FormName) {
            stored.record->Value = Value;
            return stored.record;
        }
    }
    return entry;
}

colLocalisationVariables::Entry colLocalisationVariables::Item(std::string_view Name, std::string_view FormName) const
{
    // The names are compared without regard to ASCII case, in order of adding, and the first match
    // wins.
    for (const auto& stored : entries_)
        if (host::asciiEqualNoCase(stored.record->Name, Name) && host::asciiEqualNoCase(stored.record->FormName, FormName))
            return stored.record;
    return nullptr;
}

std::string colLocalisationVariables::GetValue(std::string_view Name) const
{
    // Only Name is compared, exactly, over every form, so the first record added under that name
    // wins.
    for (const auto& stored : entries_)
        if (stored.record->Name == Name)
            return stored.record->Value;
    return {};
}

// Positions count from 1.
void colLocalisationVariables::Remove(long position)
{
    entries_.removeAt(position);
}

void colLocalisationVariables::Remove(std::string_view key)
{
    entries_.removeKey(key);
}

void colLocalisationVariables::LoadGlobalStrings()
{
    const auto lines = readLanguageFile(filename_);
    // When the file cannot be read, the table stays as it was.
    if (!lines)
        return;
    for (const std::string& line : *lines) {
        if (line.empty())
            continue;
        const LanguageFileLine cut = cutLanguageFileLine(line, true);
        // The FormName stored is the window name as the file writes it, in its case. Item still
        // finds it in any case.
        if (host::asciiEqualNoCase(cut.windowName, "global") && host::asciiEqualNoCase(cut.controlName, "LocalisationVariable"))
            Add(cut.property, cut.value, cut.windowName);
    }
}

void colLocalisationVariables::ReadLocalisationVariables(std::string_view windowName)
{
    const auto lines = readLanguageFile(filename_);
    if (!lines)
        return;
    for (const std::string& line : *lines) {
        if (line.empty())
            continue;
        // Here the first piece is the marker and the second the window.
        const LanguageFileLine cut = cutLanguageFileLine(line, false);
        // Lines that carry an index are skipped. The window piece (controlName here) becomes the
        // FormName.
        if (!cut.hasIndex && host::asciiEqualNoCase(cut.windowName, "LocalisationVariable") &&
            host::asciiEqualNoCase(cut.controlName, windowName))
            Add(cut.property, cut.value, cut.controlName);
    }
}

} // namespace frame
