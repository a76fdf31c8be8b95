// Two texts are joined to others without a blank by some callers and with
// one by others ("PermDelete" before a logo's name and before a quoted skin
// name, "AlreadyExists" after a palette's name and after a skin's name and a
// blank); they carry one blank at the edge that is otherwise missing, and the
// callers that join with a blank add none where the text brings its own.
#include "demo/core/LanguageTexts.h"

#include "host/Text.h"

namespace demo {

namespace {

// Control name shared by every entry that is a free-standing text rather than a property of a real
// control. For these entries the property field holds the text's own name. For example, {"global",
// kVariable, "QuickTip", ...} is keyed by window "global" and name "QuickTip", and no control
// called QuickTip needs to exist.
constexpr const char* kVariable = "LocalisationVariable";

// Each entry lists, in order, the window, the control, the property and the English text. The
// window is either a form name or "global" for texts used by every window. The control is "Form"
// for the window itself, a control name with an optional index in brackets, or kVariable. Entries
// are kept in this order, and languageFileLines writes them out in the same order. Texts may hold
// "%s" or "%APPTITLE%" markers and "\n" line breaks; all of them are stored as written here.
const std::vector<LanguageLine> kLines = {
    // Texts shared by every window.
    {"global", kVariable, "QuickTip", "Quick tip"},
    {"global", kVariable, "Open", "&Open"},
    {"global", kVariable, "Save", "&Save"},
    {"global", kVariable, "Cancel", "&Cancel"},
    {"global", kVariable, "Add", "&Add"},
    {"global", kVariable, "PermDelete", "Permanently delete "},
    {"global", kVariable, "Copying", "Copying"},
    {"global", kVariable, "NotInstalled",
     "The game in\n%s\nhas not been prepared for %APPTITLE% skins yet.\nDo you want to install the %APPTITLE% content into it now?"},
    {"global", kVariable, "NotSaving", "The skin was not saved: the game in\n%s\nhas not been prepared for %APPTITLE% skins."},
    {"global", kVariable, "AlreadyExists", " already exists. Do you want to replace it?"},
    {"global", kVariable, "OverwriteExisting", "Replace existing"},
    {"global", kVariable, "InvalidPalette", "This file is not a palette of %APPTITLE%."},
    {"global", kVariable, "CauseDiskFull", "The disk is full."},
    {"global", kVariable, "CauseReadOnly", "The disk is read-only."},
    {"global", kVariable, "CauseNoPermission", "Permission was denied."},
    {"global", kVariable, "CauseTooLarge", "A file is larger than the program reads."},
    {"global", kVariable, "CauseLink", "A link in the game's folder stands in its way, and nothing is written through a link."},
    {"global", kVariable, "HelpNotOpened",
     "The help page could not be opened here. It is the file\n%s\nOpen it with a web browser."},

    // The main window.
    {"frmMainNew", "Form", "Caption", "%APPTITLE%"},
    {"frmMainNew", kVariable, "FillCannotBeUndone",
     "A fill paints every region of every view in one colour.\nIt cannot be undone. Fill now?"},
    {"frmMainNew", kVariable, "NotUndoable", "Fill cannot be undone"},
    {"frmMainNew", kVariable, "InterfaceInvalidVersion",
     "This interface was made for another version of %APPTITLE% and cannot be used."},
    {"frmMainNew", kVariable, "AskSave", "The skin has changes that are not saved.\nDo you want to save them first?"},
    {"frmMainNew", kVariable, "SaveFailed", "The skin was not saved; the game's skins are as they were."},
    {"frmMainNew", kVariable, "OpenSourcesMissing",
     "The base skin or the template of this skin was not found in the game; it cannot be opened."},
    {"frmMainNew", kVariable, "OpenFileUnreadable", "A file of this skin could not be read; it cannot be opened."},
    {"frmMainNew", kVariable, "SaveBaseMissing", "The base skin's folder was not found."},
    {"frmMainNew", kVariable, "SaveTemplateMissing", "The template's folder was not found."},
    {"frmMainNew", kVariable, "SaveTrainMissing", "The base skin has no train folder."},
    {"frmMainNew", kVariable, "SaveTrainConfigMissing", "The base skin's train has no config.txt."},
    {"frmMainNew", kVariable, "SaveArtMissing", "The base skin's train has no art folder."},
    {"frmMainNew", kVariable, "SaveMaskMissing", "The template lacks the mask of a bitmap that the skin exports."},
    {"frmMainNew", kVariable, "SaveUnsafeName", "The skin's name cannot be used as a folder name."},
    {"frmMainNew", kVariable, "SaveTrainsUnusable", "The game's skin folder cannot be used."},
    {"frmMainNew", kVariable, "SaveGameFolderNotWritable", "The game's folder cannot be written."},
    {"frmMainNew", kVariable, "SaveStagingFailed", "The skin could not be prepared in the game's folder."},
    {"frmMainNew", kVariable, "SaveCopyFailed", "A file of the base skin could not be copied."},
    {"frmMainNew", kVariable, "SaveConfigFailed", "The skin's config.txt could not be edited."},
    {"frmMainNew", kVariable, "SaveKuidNotNew", "No new KUID could be recorded in the game's settings/kuid.txt."},
    {"frmMainNew", kVariable, "SaveExportFailed", "A bitmap of the skin could not be written."},
    {"frmMainNew", kVariable, "SavePlacementUnreadable", "A file of the base skin that places its views cannot be read."},
    {"frmMainNew", kVariable, "SaveFilesTooLarge", "The skin holds more colours or layers than its project files can keep."},
    {"frmMainNew", kVariable, "SaveFilesFailed", "colormap.dat or skin.dat could not be written."},
    {"frmMainNew", kVariable, "SaveSwapFailed", "The saved skin could not take its place; the old one is unchanged."},
    {"frmMainNew", kVariable, "SaveDiskFull", "The disk that holds the game folder is full. Free some space on it and save again."},
    {"frmMainNew", "cmdOnTop", "Caption", "&Always on Top"},
    {"frmMainNew", "cmdReturn", "Caption", "&Return to Interface Selector"},
    {"frmMainNew", "cmdLoadPal", "Caption", "&Load Palette..."},
    {"frmMainNew", "cmdSavePal", "Caption", "&Save Palette..."},
    {"frmMainNew", "cmdResetPal", "Caption", "&Reset Palette to Default"},
    {"frmMainNew", "picSkinnedButtons(0)", "ToolTipText", "Start a new skin from a template"},
    {"frmMainNew", "picSkinnedButtons(1)", "ToolTipText", "Open a skin saved earlier"},
    {"frmMainNew", "picSkinnedButtons(2)", "ToolTipText", "Add a line of text to the selected view"},
    {"frmMainNew", "picSkinnedButtons(3)", "ToolTipText", "Undo the last paint (Ctrl+Z)"},
    {"frmMainNew", "picSkinnedButtons(4)", "ToolTipText", "Redo what was undone (Ctrl+Y)"},
    {"frmMainNew", "picSkinnedButtons(5)", "ToolTipText",
     "Paint every region: left button in the primary colour, right button in the secondary"},
    {"frmMainNew", "picSkinnedButtons(6)", "ToolTipText", "Add a logo to the selected view"},
    {"frmMainNew", "picSkinnedButtons(7)", "ToolTipText", "Save the skin into a game"},
    {"frmMainNew", "picSkinnedButtons(8)", "ToolTipText", "Close %APPTITLE%"},
    {"frmMainNew", "picSkinnedButtons(9)", "ToolTipText", "Minimise"},
    {"frmMainNew", "picSkinnedButtons(10)", "ToolTipText", "Swap the primary and secondary colours"},
    {"frmMainNew", "picSkinnedButtons(11)", "ToolTipText", "Primary black, secondary white"},
    {"frmMainNew", "picSkinnedButtons(12)", "ToolTipText", "Help (F1)"},
    {"frmMainNew", "picSkinnedSteps(0)", "ToolTipText", "Step 1: create a new skin or open a saved one"},
    {"frmMainNew", "picSkinnedSteps(1)", "ToolTipText", "Step 2: click a region of any view to paint it"},
    {"frmMainNew", "picSkinnedSteps(2)", "ToolTipText", "Step 3: add and place lines of text"},
    {"frmMainNew", "picSkinnedSteps(3)", "ToolTipText", "Step 4: add and place logos"},
    {"frmMainNew", "picSkinnedSteps(4)", "ToolTipText", "Step 5: save the skin into a game"},
    {"frmMainNew", "picForeColor", "ToolTipText", "Primary colour (left button). Double-click to choose another."},
    {"frmMainNew", "picBackColor", "ToolTipText", "Secondary colour (right button). Double-click to choose another."},
    {"frmMainNew", "picColor", "ToolTipText", "Left click: primary colour. Right click: secondary colour."},

    // The document window.
    {"frmDocument", kVariable, "Left", "Left"},
    {"frmDocument", kVariable, "Top", "Top"},
    {"frmDocument", kVariable, "Front", "Front"},
    {"frmDocument", kVariable, "Rear", "Rear"},
    {"frmDocument", kVariable, "Right", "Right"},
    {"frmDocument", kVariable, "Coloring", "Colouring"},
    {"frmDocument", kVariable, "Recoloring", "Recolouring"},
    {"frmDocument", kVariable, "ColoringBitmap", "Colouring"},
    {"frmDocument", kVariable, "FillTooManyColours",
     "The masks of this template hold too many colours for a fill, so the fill was not made and nothing was changed."},
    {"frmDocument", kVariable, "ExportingLogos", "Placing the logos..."},
    {"frmDocument", kVariable, "ExportingText", "Placing the text..."},
    {"frmDocument", kVariable, "ExportingTo", "Writing"},

    // The interface chooser.
    {"frmIntro", "Form", "Caption", "%APPTITLE%"},
    {"frmIntro", kVariable, "chkAutoStartToolTip", "Tick to open this interface straight away at every start."},
    {"frmIntro", "lblInfo(0)", "Caption", "Author:"},
    {"frmIntro", "lblInfo(1)", "Caption", "Resolution:"},
    {"frmIntro", "lblInfo(2)", "Caption", "Made for version:"},
    {"frmIntro", "chkAlways", "Caption", "Always load this interface"},
    {"frmIntro", "LVInterfaces", "Text", "Interfaces"},

    // The upgrade of old skins.
    {"frmNeedUpdate", "Form", "Caption", "Old %APPTITLE% skins found"},
    {"frmNeedUpdate", kVariable, "AlreadyExistsIn", "already exists in"},
    {"frmNeedUpdate", kVariable, "DoYouWantToOverwrite", "Do you want to replace it with the upgraded skin?"},
    {"frmNeedUpdate", kVariable, "NotUpgraded", "These skins could not be upgraded and were left as they were in"},
    {"frmNeedUpdate", "lblInfo", "Caption",
     "Skins saved by an earlier %APPTITLE% were found in the game folder.  Do you want to upgrade them to the current layout?"},
    {"frmNeedUpdate", "lblBackup", "Caption", "The original files will be kept in the game's Obsolete folder"},
    {"frmNeedUpdate", "cmdUpgrade", "Caption", "&Upgrade"},
    {"frmNeedUpdate", "cmdDontUpgrade", "Caption", "&Don't Upgrade"},
    {"frmNeedUpdate", "lblStatus", "Caption", "Ready"},

    // The logo library.
    {"frmLogoChooser", "Form", "Caption", "Logo Library"},
    {"frmLogoChooser", kVariable, "noLogosFound", "No logos found"},
    {"frmLogoChooser", kVariable, "tipBrowse", "Copy a bitmap into the logo library"},
    {"frmLogoChooser", kVariable, "tipTreeView",
     "Pick a logo; variants of one logo are grouped. Delete removes a logo, F5 reads the library again."},
    {"frmLogoChooser", kVariable, "tipCmdOk", "Place the logo on the selected view"},
    {"frmLogoChooser", "cmdBrowse", "Caption", "&Browse for new Logo..."},
    {"frmLogoChooser", "chkHoriz", "Caption", "Mirror &Horizontally"},
    {"frmLogoChooser", "chkVert", "Caption", "Mirror &Vertically"},
    {"frmLogoChooser", "optnMirror(0)", "Caption", "None"},
    {"frmLogoChooser", "optnMirror(1)", "Caption", "Clone In Position"},
    {"frmLogoChooser", "optnMirror(2)", "Caption", "Clone to Opposite End"},
    {"frmLogoChooser", "fraCloneOptions", "Caption", "Cloning Options"},
    {"frmLogoChooser", "fraImageProperties", "Caption", "Image Properties"},
    {"frmLogoChooser", "lblMirrorNote", "Caption", "Mirroring is set only on Add"},
    {"frmLogoChooser", "lblRefreshing", "Caption", "Refreshing Logos..."},

    // The text designer.
    {"frmTextDesigner", "Form", "Caption", "Text Designer"},
    {"frmTextDesigner", kVariable, "TypeYourTextHere", "Type your text here"},
    {"frmTextDesigner", kVariable, "tipcmdFonts", "Choose the font and its size"},
    {"frmTextDesigner", kVariable, "tipchkBackColor", "Draw the text on a box of the background colour"},
    {"frmTextDesigner", kVariable, "tipchkBold", "Bold"},
    {"frmTextDesigner", kVariable, "tipchkItalic", "Italic"},
    {"frmTextDesigner", kVariable, "tipchkUnderline", "Underlined"},
    {"frmTextDesigner", kVariable, "tipchkStrikethrough", "Struck through"},
    {"frmTextDesigner", kVariable, "tipcmdok", "Place the text on the selected view"},
    {"frmTextDesigner", "txtText", "Text", "Type your text here"},
    {"frmTextDesigner", "chkBackColor", "Caption", "Use &Background Colour"},
    {"frmTextDesigner", "cmdFonts", "Caption", "More &Font Options..."},
    {"frmTextDesigner", "optnMirror(0)", "Caption", "None"},
    {"frmTextDesigner", "optnMirror(1)", "Caption", "Clone In Position"},
    {"frmTextDesigner", "optnMirror(2)", "Caption", "Clone to Opposite End"},
    {"frmTextDesigner", "fraCloningOptions", "Caption", "Cloning Options"},
    {"frmTextDesigner", "fraQuickFont", "Caption", "Quick Font Options"},
    {"frmTextDesigner", "chkBold", "Caption", "B"},
    {"frmTextDesigner", "chkItalic", "Caption", "I"},
    {"frmTextDesigner", "chkUnderline", "Caption", "U"},
    {"frmTextDesigner", "chkStrikethrough", "Caption", "S"},
    {"frmTextDesigner", "lblMirrorNote", "Caption", "Mirroring is set only on Add"},

    // The palette dialog.
    {"frmPalette", "Form", "Caption", "Palette"},
    {"frmPalette", kVariable, "OpenPalette", "Load Palette"},
    {"frmPalette", kVariable, "SavePalette", "Save Palette"},
    {"frmPalette", kVariable, "PaletteNotSaved", "The palette could not be saved: "},
    {"frmPalette", kVariable, "PaletteNotRead", "The palette could not be read: "},
    {"frmPalette", kVariable, "InvalidPaletteName",
     "A palette name is a plain name: no folders, no \"..\", no control characters, no leading dot, not empty."},
    {"frmPalette", "fraPreview", "Caption", "Palette Preview"},

    // The save dialog.
    {"frmSave", "Form", "Caption", "Save Skin"},
    {"frmSave", kVariable, "UnableToSave",
     "A folder of that name exists in this game but holds no skin project.\nPlease choose another name."},
    {"frmSave", kVariable, "tipChooseExisting", "Pick a skin saved earlier to replace it"},
    {"frmSave", kVariable, "NoProduct", "Please choose a game to save the skin into."},
    {"frmSave", kVariable, "UnsafeName",
     "A skin name cannot be \".\" or \"..\", begin or end with a blank, end with a dot or hold control characters."},
    {"frmSave", kVariable, "tipSkinName", "The name of the skin as the game lists it"},
    {"frmSave", kVariable, "tipSkinCompany", "The railway company that runs the locomotive"},
    {"frmSave", kVariable, "tipSkinOrigin", "Where the livery comes from"},
    {"frmSave", "Frame1", "Caption", "Save Options"},
    {"frmSave", "fraSkinProps", "Caption", "Skin Properties"},
    {"frmSave", "lblInfo(0)", "Caption", "Name:"},
    {"frmSave", "lblInfo(1)", "Caption", "Company:"},
    {"frmSave", "lblInfo(2)", "Caption", "Origin:"},
    {"frmSave", "lblInfo(3)", "Caption", "Era:"},
    {"frmSave", "lblInfo(4)", "Caption", "Save to:"},
    {"frmSave", "lblInfo(5)", "Caption", "Path:"},
    {"frmSave", "cmdChoose", "Caption", "Choose E&xisting..."},
    {"frmSave", "cmdEra", "Caption", "Choose &Era..."},

    // The open and create dialog.
    {"frmOpen", "Form", "Caption", "Open"},
    {"frmOpen", kVariable, "CreateNew", "Create a New Skin"},
    {"frmOpen", kVariable, "DeleteFailed", "The skin project could not be removed whole."},
    {"frmOpen", kVariable, "CreateNewSkin", "Create &New"},
    {"frmOpen", kVariable, "OpenExistingSkin", "Open a Saved Skin"},
    {"frmOpen", "Frame1", "Caption", "Product Options"},
    {"frmOpen", "lblInfo(4)", "Caption", "Game:"},
    {"frmOpen", "lblInfo(0)", "Caption", "Path:"},
    {"frmOpen", "chkShowTemplate", "Caption", "Show &Template"},
    {"frmOpen", "cmdDelete", "Caption", "&Delete"},

    // The install dialog.
    {"frmInstall", "Form", "Caption", "Installing %APPTITLE%"},
    {"frmInstall", kVariable, "InstallTo", "Installing the %APPTITLE% content into %s"},
    {"frmInstall", kVariable, "InstallFailed", "%s files of the %APPTITLE% content could not be copied into the game."},
    {"frmInstall", "lblPleaseWait", "Caption", "Please wait while the files are copied..."},

    // The era and existing-name choosers.
    {"frmChooseEra", "Form", "Caption", "Choose Era"},
    {"frmChooseEra", kVariable, "EraAll", "All eras"},
    {"frmChooseEra", kVariable, "EraFuture", "Future"},
    {"frmChooseEra", "cmdOk", "Caption", "&OK"},
    {"frmChooseExisting", "Form", "Caption", "Choose Existing"},
    {"frmChooseExisting", kVariable, "NoTrainsAvailable", "No skins saved in this game yet"},
    {"frmChooseExisting", "lblInfo(0)", "Caption", "Existing:"},
    {"frmChooseExisting", "cmdOk", "Caption", "&OK"},

    // The designer window of interface design mode.
    {"frmInterfaceInfo", "Form", "Caption", "Interface Info"},
    {"frmInterfaceInfo", kVariable, "DesignFunctions",
     "The following interface designing functions are now available:\n\nShift + Drag components around\nF5 with a "
     "train skin active, refreshes entire Interface"},
    {"frmInterfaceInfo", kVariable, "PlaceNotWritten",
     "Interface.txt was not changed: the new place of this element could not be written:"},
    {"frmInterfaceInfo", "lblMouseXCaption", "Caption", "MouseX:"},
    {"frmInterfaceInfo", "lblMouseYCaption", "Caption", "MouseY:"},
    {"frmInterfaceInfo", "lblX", "Caption", "X:"},
    {"frmInterfaceInfo", "lblY", "Caption", "Y:"},
    {"frmInterfaceInfo", "lblWidth", "Caption", "Width:"},
    {"frmInterfaceInfo", "lblHeight", "Caption", "Height:"},
    {"frmInterfaceInfo", "chkSave", "Caption", "Save All Changes to Interface.txt"},
    {"frmInterfaceInfo", "chkAlwaysShow", "Caption", "Ensure Last Selected Item is Visible"},
};

} // namespace

// Hands out the table itself by reference, so callers see every entry in listing order without a
// copy being made. The reference stays valid for the rest of the program, because the table is a
// namespace-scope object of this file.
const std::vector<LanguageLine>& languageLines()
{
    // Entries are never added, removed or changed after the table is built, since kLines is const.
    return kLines;
}

// Builds one "window.control.property=text" line for each table entry, in table order. For
// example, {"global", kVariable, "Open", "&Open"} becomes
// "global.LocalisationVariable.Open=&Open". The entry for picSkinnedButtons(3) becomes
// "frmMainNew.picSkinnedButtons(3).ToolTipText=Undo the last paint (Ctrl+Z)". Only the text part
// passes through host::escapeLineBreaks; window, control and property are joined as they stand.
// Any blank at the start or end of a text, as in "PermDelete", is kept after the "=" exactly.
std::vector<std::string> languageFileLines()
{
    // Starts empty and gains exactly one line per entry, so its size always equals kLines.size().
    std::vector<std::string> out;
    // One slot per entry is known in advance, because the loop below pushes exactly one line for
    // each entry. Reserving here lets the whole vector be filled without regrowing.
    out.reserve(kLines.size());
    for (const LanguageLine& l : kLines)
        out.push_back(std::string(l.window) + "." + l.control + "." + l.property + "=" + host::escapeLineBreaks(l.text));
    // Returned by value, so each call builds a fresh list from the table. A caller may change the
    // result without touching kLines or the lines another caller got.
    return out;
}

} // namespace demo
