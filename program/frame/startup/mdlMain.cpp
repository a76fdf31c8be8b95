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
#include "frame/products/ProductList.h"
#include "host/Paths.h"
#include "host/ProgramFolder.h"
#include "host/Text.h"
#include "window/Dialogs.h"
#include "window/Form.h"
#include "window/Settings.h"

namespace frame {

namespace {

// The product class of this program's own registry records, which uninstall looks for.
constexpr const char* kOwnClass = "Dapplex";
// Longer codes give "US" in safeLanguageCode.
constexpr std::size_t kMaxLanguageCode = 16;

void showMessage(const std::string& text, window::MessageIcon icon)
{
    window::MessageRequest request;
    request.text = text;
    request.title = kProgramTitle;
    request.icon = icon;
    request.buttons = window::MessageButtons::Ok;
    window::dialogs().messageBox(request);
}

// This is a plain substring search: the caller lowers the text first, and a switch embedded in a
// longer word also counts.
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
    // A failing query counts as no records, so nothing is deleted.
    const int count = library.VNL_QueryProducts(kProductGroup, kOwnClass).value_or(0);
    for (int index = 0; index < count; ++index) {
        library.VNL_OpenIndexedProduct(index);
        const std::string folder = productRecordText(library.VNL_GetProductInstallPath().value_or(""));
        // Folders compare without a trailing slash and without regard to ASCII case, so "X/Prog/"
        // matches "x/prog". Each record is either deleted or closed before the next one is opened.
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
    // Example: language "DE" tries <title>_DE.lang, then <title>_US.lang, then <title>.lang, all
    // in the program folder.
    table.setLocalizationFilename(stem + "_" + language + ".lang");
    if (!languageFileExists(table.LocalizationFilename()))
        table.setLocalizationFilename(stem + "_US.lang");
    if (!languageFileExists(table.LocalizationFilename()))
        table.setLocalizationFilename(stem + ".lang");
    return languageFileExists(table.LocalizationFilename());
}

std::function<void()>& startupWindows()
{
    // An empty function here means Main uses showStartupWindows.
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
        // The splash lives in its own scope, so it is destroyed before the interface chooser
        // loads.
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
    // Every enumerator is listed with no default, so only the two failure outcomes give 1.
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
    // The length is checked before the characters, so an overlong code gives "US" whatever it
    // holds.
    if (code.size() > kMaxLanguageCode)
        return "US";
    for (char c : code) {
        // Only ASCII letters, digits, "_" and "-" pass, so "." and "/" cannot reach the file name.
        // "pt-BR" is kept, "../x" gives "US", and an empty code is kept as empty.
        const bool fits = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!fits)
            return "US";
    }
    return std::string(code);
}

bool FindGameInstall(std::string& path, std::string& language)
{
    DapplexLibrary& library = DapplexLibrary::instance();
    // An empty LastProduct means the first record is taken. With records A (DE) and B (FR), the
    // first pass sets the folder to A, B does not match, and the result is A with DE.
    std::string folder = LastProduct();
    std::string candidateLanguage = "US";
    const std::optional<int> count = library.VNL_QueryProducts(kProductGroup, kGameProductClass);
    if (!count)
        return false;
    for (int index = 0; index < *count; ++index) {
        if (!library.VNL_OpenIndexedProduct(index))
            return false;
        const std::optional<std::string> recordFolder = library.VNL_GetProductInstallPath();
        const std::optional<std::string> recordLanguage = library.VNL_GetProductLanguage();
        if (!recordFolder || !recordLanguage)
            return false;
        const std::string thisFolder = productRecordText(*recordFolder);
        const std::string thisLanguage = productRecordText(*recordLanguage);
        // When several records match the folder, the last one gives the language and the folder's
        // spelling.
        if (folder.empty() || host::asciiEqualNoCase(thisFolder, folder)) {
            folder = thisFolder;
            candidateLanguage = thisLanguage;
        }
        if (!library.VNL_CloseProduct())
            return false;
    }
    // The folder is empty only when LastProduct is empty and the registry has no records.
    if (folder.empty())
        return false;
    path = folder;
    language = candidateLanguage;
    return true;
}

bool uninstallRequested(const std::string& commandLine)
{
    return containsSwitch(host::asciiLowered(commandLine), "-uninstall");
}

StartupOutcome Main(const std::string& commandLine)
{
    // Uninstall runs before the library is initialised and before any window, so none of the later
    // steps happen.
    if (uninstallRequested(commandLine)) {
        uninstall();
        return StartupOutcome::Uninstalled;
    }

    const std::string switches = host::asciiLowered(commandLine);
    DapplexLibrary& library = DapplexLibrary::instance();

    // The failure is cleared first, so only the calls made from here on decide the missing-library
    // outcome.
    library.clearFailure();
    library.InitMKB();
    std::string gameFolder;
    std::string language;
    // The result is ignored. On failure both texts stay empty, and an empty language becomes the
    // file <title>_.lang, after which the "_US" and plain fallbacks follow.
    FindGameInstall(gameFolder, language);
    if (!gameFolder.empty())
        library.MKB_SetBrantelBuildPath(gameFolder);
    StartupGameFolder = gameFolder;
    // The library's absence shows up as the failure recorded by the calls above, so this test must
    // come after them.
    if (library.lastFailure() == LibraryFailure::LibraryMissing) {
        showMessage(libraryMissingMessage(), window::MessageIcon::Critical);
        return StartupOutcome::LibraryMissing;
    }

    if (!chooseLanguageFile(safeLanguageCode(language))) {
        showMessage("Language file not present, Exiting.", window::MessageIcon::None);
        return StartupOutcome::NoLanguageFile;
    }

    // The cache is created only after the language file is found, and before the single-instance
    // test.
    FolderKuids = std::make_unique<colFolderKuids>();
    if (containsSwitch(switches, "-interfaceinfo"))
        InterfaceDesignMode = true;
    if (!acquireSingleInstance())
        return StartupOutcome::SecondInstance;

    if (startupWindows())
        startupWindows()();
    else
        showStartupWindows();
    // The splash is unloaded by then, so this counts only the chooser or the windows it opened.
    return window::Form::loadedForms().empty() ? StartupOutcome::Ended : StartupOutcome::WindowsLoaded;
}

} // namespace frame
