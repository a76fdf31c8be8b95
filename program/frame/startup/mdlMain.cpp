// Start-up of the painting program.
//
// Until the library check every failing library call is ignored and start-up
// goes on; only the library's absence is reported. After it, a missing
// language file ends the program with a message and a second instance ends
// it silently.
#include "frame/startup/mdlMain.h"

#include "frame/binding/DapplexLibrary.h"
#include "frame/core/language/LanguageFile.h"
#include "frame/core/identity/ProgramIdentity.h"
#include "frame/state/ProgramState.h"
#include "frame/core/singleinstance/SingleInstance.h"
#include "frame/chooser/frmIntro.h"
#include "frame/splash/frmSplash.h"
#include "frame/core/paths/mdlPublicTypes.h"
#include "host/Paths.h"
#include "host/ProgramFolder.h"
#include "host/Text.h"
#include "window/Dialogs.h"
#include "window/Form.h"
#include "window/Settings.h"
#include "window/StandardControls.h"

#include <QWidget>

namespace frame {

namespace {

constexpr const char* kRegistryGroup = "Brantel";
constexpr const char* kGameClass = "Brantel";
constexpr const char* kOwnClass = "Dapplex";
constexpr const char* kLastProductKey = "LastProduct";
constexpr std::size_t kMaxLanguageCode = 16;

// Library texts come back cut at NUL; blanks around them are not part of them.
std::string trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

void showMessage(const std::string& text, window::MessageIcon icon)
{
    window::MessageRequest request;
    request.text = text;
    request.title = kProgramTitle;
    request.icon = icon;
    request.buttons = window::MessageButtons::Ok;
    window::dialogs().messageBox(request);
}

bool containsSwitch(const std::string& loweredCommandLine, std::string_view name)
{
    return loweredCommandLine.find(name) != std::string::npos;
}

// Removes the program's settings and the product-registry records of its
// own class whose folder is this program's folder. Nothing is reported.
void uninstall()
{
    window::deleteSetting(kProgramTitle);
    DapplexLibrary& library = DapplexLibrary::instance();
    const std::string ownFolder = host::withoutLastSlash(host::programFolder());
    const int count = library.VNL_QueryProducts(kRegistryGroup, kOwnClass).value_or(0);
    for (int index = 0; index < count; ++index) {
        library.VNL_OpenIndexedProduct(index);
        const std::string folder = trimmed(library.VNL_GetProductInstallPath().value_or(""));
        if (!folder.empty() && host::asciiEqualNoCase(host::withoutLastSlash(folder), ownFolder))
            library.VNL_DeleteProduct();
        else
            library.VNL_CloseProduct();
    }
    library.VNL_Shutdown();
}

// The language file: the language's own, else "_US", else the plain one.
// True when one of them exists; the table then holds its texts.
bool chooseLanguageFile(const std::string& language)
{
    colLocalisationVariables& table = Localisation();
    const std::string folder = host::programFolder();
    const std::string stem = folder + kProgramTitle;
    table.setLocalizationFilename("");
    table.setLocalizationFilename(stem + "_" + language + ".lang");
    if (!languageFileExists(table.LocalizationFilename()))
        table.setLocalizationFilename(stem + "_US.lang");
    if (!languageFileExists(table.LocalizationFilename()))
        table.setLocalizationFilename(stem + ".lang");
    return languageFileExists(table.LocalizationFilename());
}

std::function<void()>& startupWindows()
{
    static std::function<void()> show;
    return show;
}

} // namespace

void setStartupWindows(std::function<void()> show)
{
    startupWindows() = std::move(show);
}

void showStartupWindows()
{
    {
        frmSplash splash;
        splash.Show(window::ShowMode::Modal);
        splash.Unload();
    }
    InterfaceChooser().Load();
}

std::string libraryMissingMessage()
{
    return std::string("Unable to load required component '") + DapplexLibrary::kFileName + "'\r\nClick ok to close";
}

int exitStatusOf(StartupOutcome outcome)
{
    switch (outcome) {
    case StartupOutcome::LibraryMissing:
    case StartupOutcome::NoLanguageFile:
        return 1;
    case StartupOutcome::Uninstalled:
    case StartupOutcome::SecondInstance:
    case StartupOutcome::Ended:
    case StartupOutcome::WindowsLoaded:
        break;
    }
    return 0;
}

std::string safeLanguageCode(std::string_view code)
{
    if (code.size() > kMaxLanguageCode)
        return "US";
    for (char c : code) {
        const bool fits = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!fits)
            return "US";
    }
    return std::string(code);
}

bool FindGameInstall(std::string& path, std::string& language)
{
    DapplexLibrary& library = DapplexLibrary::instance();
    std::string folder = window::getSetting(kProgramTitle, kSettingsSection, kLastProductKey);
    std::string candidateLanguage = "US";
    const std::optional<int> count = library.VNL_QueryProducts(kRegistryGroup, kGameClass);
    if (!count)
        return false;
    for (int index = 0; index < *count; ++index) {
        if (!library.VNL_OpenIndexedProduct(index))
            return false;
        const std::optional<std::string> recordFolder = library.VNL_GetProductInstallPath();
        const std::optional<std::string> recordLanguage = library.VNL_GetProductLanguage();
        if (!recordFolder || !recordLanguage)
            return false;
        const std::string thisFolder = trimmed(*recordFolder);
        const std::string thisLanguage = trimmed(*recordLanguage);
        if (folder.empty() || host::asciiEqualNoCase(thisFolder, folder)) {
            folder = thisFolder;
            candidateLanguage = thisLanguage;
        }
        if (!library.VNL_CloseProduct())
            return false;
    }
    if (folder.empty())
        return false;
    path = folder;
    language = candidateLanguage;
    return true;
}

void FillProductList(window::ComboBox& products, window::ListBox& folders)
{
    DapplexLibrary& library = DapplexLibrary::instance();
    const int count = library.VNL_QueryProducts(kRegistryGroup, kGameClass).value_or(0);
    products.clear();
    folders.clear();
    for (int index = 0; index < count; ++index) {
        library.VNL_OpenIndexedProduct(index);
        if (library.VNL_ValidateProduct().value_or(false)) {
            const std::string name = trimmed(library.VNL_GetProductName().value_or(""));
            const int build = library.VNL_GetBuildNumber().value_or(0);
            products.addEntry(name + " (" + std::to_string(build) + ")");
            folders.addEntry(trimmed(library.VNL_GetProductInstallPath().value_or("")));
            folders.setListIndex(folders.entryCount() - 1);
        }
        library.VNL_CloseProduct();
    }

    // A list of several has no selection unless the last product is among them.
    products.setListIndex(-1);
    const std::string lastProduct = window::getSetting(kProgramTitle, kSettingsSection, kLastProductKey);
    if (!lastProduct.empty()) {
        for (int position = 0; position < folders.entryCount() && position < products.entryCount(); ++position) {
            if (host::asciiEqualNoCase(folders.entry(position), lastProduct)) {
                products.setListIndex(position);
                break;
            }
        }
    }
    if (products.entryCount() == 0)
        products.addEntry("No Brantel products found.");
    if (products.entryCount() <= 1)
        products.setListIndex(0);
    if (QWidget* widget = products.widget())
        widget->setEnabled(products.entryCount() > 1);
}

std::string GetProductPath(int index, const window::ListBox& folders)
{
    if (index < 0 || index >= folders.entryCount())
        return {};
    return host::withTrailingSlash(folders.entry(index));
}

void SaveLastProduct(const std::string& folder)
{
    window::saveSetting(kProgramTitle, kSettingsSection, kLastProductKey, folder);
}

bool uninstallRequested(const std::string& commandLine)
{
    return containsSwitch(host::asciiLowered(commandLine), "-uninstall");
}

StartupOutcome Main(const std::string& commandLine)
{
    if (uninstallRequested(commandLine)) {
        uninstall();
        return StartupOutcome::Uninstalled;
    }

    const std::string switches = host::asciiLowered(commandLine);
    DapplexLibrary& library = DapplexLibrary::instance();

    library.clearFailure();
    library.InitMKB();
    std::string gameFolder;
    std::string language;
    FindGameInstall(gameFolder, language);
    if (!gameFolder.empty())
        library.MKB_SetBrantelBuildPath(gameFolder);
    StartupGameFolder = gameFolder;
    if (library.lastFailure() == LibraryFailure::LibraryMissing) {
        showMessage(libraryMissingMessage(), window::MessageIcon::Critical);
        return StartupOutcome::LibraryMissing;
    }

    if (!chooseLanguageFile(safeLanguageCode(language))) {
        showMessage("Language file not present, Exiting.", window::MessageIcon::None);
        return StartupOutcome::NoLanguageFile;
    }

    FolderKuids = std::make_unique<colFolderKuids>();
    if (containsSwitch(switches, "-interfaceinfo"))
        InterfaceDesignMode = true;
    if (!acquireSingleInstance())
        return StartupOutcome::SecondInstance;

    if (startupWindows())
        startupWindows()();
    else
        showStartupWindows();
    return window::Form::loadedForms().empty() ? StartupOutcome::Ended : StartupOutcome::WindowsLoaded;
}

} // namespace frame
