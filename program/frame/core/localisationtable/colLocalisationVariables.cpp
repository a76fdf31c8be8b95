// The localisation table and its loaders that need no window.
#include "frame/core/localisationtable/colLocalisationVariables.h"

#include "frame/core/language/LanguageFile.h"
#include "frame/core/identity/ProgramIdentity.h"
#include "host/ProgramFolder.h"
#include "host/Text.h"

namespace frame {

colLocalisationVariables::colLocalisationVariables()
{
    setLocalizationFilename("");
}

std::string colLocalisationVariables::defaultFilename()
{
    return host::programFolder() + kProgramTitle + "_US.lang";
}

void colLocalisationVariables::setLocalizationFilename(const std::string& path)
{
    filename_ = languageFileExists(path) ? path : defaultFilename();
    LoadGlobalStrings();
}

colLocalisationVariables::Entry colLocalisationVariables::Add(const std::string& Name, const std::string& Value,
                                                              const std::string& FormName)
{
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
    for (const auto& stored : entries_)
        if (host::asciiEqualNoCase(stored.record->Name, Name) && host::asciiEqualNoCase(stored.record->FormName, FormName))
            return stored.record;
    return nullptr;
}

std::string colLocalisationVariables::GetValue(std::string_view Name) const
{
    for (const auto& stored : entries_)
        if (stored.record->Name == Name)
            return stored.record->Value;
    return {};
}

void colLocalisationVariables::Remove(long position)
{
    entries_.removeAt(position);
}

void colLocalisationVariables::Remove(std::string_view key)
{
    entries_.removeKey(key);
}

namespace {

// Hands each line of the language file that is not empty, cut into its
// pieces (its value with the substitutions when `substitute` asks for them),
// to `take`; a file that cannot be read has no lines.
template <class Take>
void forEachLanguageFileLine(const std::string& filename, bool substitute, Take take)
{
    const auto lines = readLanguageFile(filename);
    if (!lines)
        return;
    for (const std::string& line : *lines)
        if (!line.empty())
            take(cutLanguageFileLine(line, substitute));
}

} // namespace

void colLocalisationVariables::LoadGlobalStrings()
{
    forEachLanguageFileLine(filename_, true, [this](const LanguageFileLine& cut) {
        if (host::asciiEqualNoCase(cut.windowName, "global") && host::asciiEqualNoCase(cut.controlName, "LocalisationVariable"))
            Add(cut.property, cut.value, cut.windowName);
    });
}

void colLocalisationVariables::ReadLocalisationVariables(std::string_view windowName)
{
    // Here the first piece is the marker and the second the window.
    forEachLanguageFileLine(filename_, false, [this, windowName](const LanguageFileLine& cut) {
        if (!cut.hasIndex && host::asciiEqualNoCase(cut.windowName, "LocalisationVariable") &&
            host::asciiEqualNoCase(cut.controlName, windowName))
            Add(cut.property, cut.value, cut.controlName);
    });
}

} // namespace frame
