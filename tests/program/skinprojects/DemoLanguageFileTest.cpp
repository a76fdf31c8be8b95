// The demo language file against the keys the program reads. A key the
// file lacks leaves its text English whatever a translator writes; a line
// that no key reads is never used.
//
// Message texts are asked for by key and window name (localisedText, Item);
// their keys are read from the program's sources, and a call whose key this
// reader cannot see fails the test until the reader knows where its keys
// come from. The captions, texts and tips of the windows' controls are the
// lines the program's own writer of language-file lines writes for each
// window as it is made, before its load puts anything in.
#include "skinprojects/frmChooseEra.h"
#include "skinprojects/frmChooseExisting.h"
#include "skinprojects/frmInstall.h"
#include "skinprojects/frmOpen.h"
#include "skinprojects/frmSave.h"

#include "mainwindow/frmInterfaceInfo.h"
#include "mainwindow/frmPalette.h"

#include "document/core/Progress.h"
#include "document/core/ViewIndex.h"
#include "document/frmLogoChooser.h"
#include "document/frmTextDesigner.h"

#include "frame/chooser/frmIntro.h"
#include "frame/core/language/LanguageFile.h"
#include "frame/core/localisationtable/colLocalisationVariables.h"
#include "frame/upgrade/frmNeedUpdate.h"

#include "demo/core/LanguageTexts.h"

#include "DialogFixture.h"
#include "FileBytes.h"
#include "TempFolder.h"
#include "host/ProgramFolder.h"
#include "host/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>

namespace {

// "window.control.property" without regard to case in window and control,
// as the language file's reader compares them; "name()" is the line of the
// item without a key, as "name" is.
std::string lineKey(std::string window, std::string control, const std::string& property)
{
    if (control.size() > 2 && control.compare(control.size() - 2, 2, "()") == 0)
        control.resize(control.size() - 2);
    return host::asciiLowered(window) + "." + host::asciiLowered(control) + "." + property;
}

std::set<std::string> demoKeys(bool messages)
{
    std::set<std::string> keys;
    for (const demo::LanguageLine& l : demo::languageLines())
        if ((std::string_view(l.control) == "LocalisationVariable") == messages)
            keys.insert(messages ? lineKey(l.window, l.control, host::asciiLowered(l.property))
                                 : lineKey(l.window, l.control, l.property));
    return keys;
}

std::string messageKey(const std::string& window, const std::string& key)
{
    return lineKey(window, "LocalisationVariable", host::asciiLowered(key));
}

// One argument of a call in a source: a text literal, or the expression as
// written.
struct Argument {
    bool literal = false;
    std::string text;
};

Argument argumentAt(const std::string& source, std::size_t& at)
{
    while (at < source.size() && std::isspace(static_cast<unsigned char>(source[at])))
        ++at;
    Argument argument;
    if (at < source.size() && source[at] == '"') {
        const std::size_t end = source.find('"', at + 1);
        argument = {true, source.substr(at + 1, end - at - 1)};
        at = end + 1;
        return argument;
    }
    int depth = 0;
    const std::size_t start = at;
    for (; at < source.size(); ++at) {
        const char c = source[at];
        if (c == '(')
            ++depth;
        else if ((c == ')' && depth-- == 0) || (c == ',' && depth == 0))
            break;
    }
    argument.text = source.substr(start, at - start);
    while (!argument.text.empty() && std::isspace(static_cast<unsigned char>(argument.text.back())))
        argument.text.pop_back();
    return argument;
}

// The window name an argument stands for: a literal, a constant of the
// source, or formName() in the source of that form; empty when unknown.
std::string windowNamed(const Argument& argument, const std::string& source, const std::filesystem::path& file)
{
    if (argument.literal)
        return argument.text;
    if (argument.text == "formName()")
        return file.stem().string();
    std::smatch constant;
    if (std::regex_search(source, constant, std::regex("\\b" + argument.text + "\\s*=\\s*\"([^\"]+)\"")))
        return constant[1];
    return {};
}

// The message keys of the program's sources, "window.localisationvariable.key".
class AskedMessages {
public:
    AskedMessages()
    {
        const std::filesystem::path root = std::filesystem::path(DAPPLEX_SOURCE_ROOT) / "program";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h"))
                read(entry.path(), root);
        }
    }

    std::map<std::string, std::string> keys; // key -> where it is asked for
    std::vector<std::string> unread;          // calls whose key or window this reader cannot see

private:
    void read(const std::filesystem::path& file, const std::filesystem::path& root)
    {
        const std::string source = testing_support::fileBytes(file.string());
        const std::string where = std::filesystem::relative(file, root).string();
        for (const char* call : {"localisedText(", "Localisation().Item("})
            for (std::size_t at = source.find(call); at != std::string::npos; at = source.find(call, at)) {
                at += std::string_view(call).size();
                const Argument key = argumentAt(source, at);
                ++at;
                const Argument window = argumentAt(source, at);
                readCall(where, source, file, key, window);
            }
        // The tips of a layer dialog go through finishLoad(window, {{control, key}, ...}).
        for (std::size_t at = source.find("finishLoad("); at != std::string::npos; at = source.find("finishLoad(", at)) {
            at += std::string_view("finishLoad(").size();
            const std::string window = windowNamed(argumentAt(source, at), source, file);
            const std::size_t end = source.find(");", at);
            if (window.empty())
                continue; // the declaration and the definition
            const std::string tips = source.substr(at, end - at);
            const std::regex literal("\"([^\"]+)\"");
            for (std::sregex_iterator tip(tips.begin(), tips.end(), literal), none; tip != none; ++tip)
                keys[messageKey(window, (*tip)[1])] = where;
        }
    }

    void readCall(const std::string& where, const std::string& source, const std::filesystem::path& file,
                  const Argument& key, const Argument& window)
    {
        const std::string windowName = windowNamed(window, source, file);
        if (key.literal && !windowName.empty()) {
            keys[messageKey(windowName, key.text)] = where;
            return;
        }
        // Keys made by the code, with the lists they are made from.
        if (where == "document/frmDocument.cpp" && key.text == "viewCaptionKey(view)") {
            for (int view = 0; view < document::kViewCount; ++view)
                keys[messageKey(windowName, std::string(document::viewCaptionKey(view)))] = where;
            return;
        }
        if (where == "document/frmDocument.cpp" && key.text == "progressCaptionKey(caption)") {
            for (const document::ProgressCaption caption : document::kProgressCaptions)
                keys[messageKey(windowName, document::progressCaptionKey(caption))] = where;
            return;
        }
        // The tips of finishLoad, read above; the function itself.
        const bool known = (where == "document/LayerDialogParts.cpp" && key.text == "key") ||
                           (where.rfind("frame/localisation/LocalisedText.", 0) == 0) ||
                           (where.rfind("frame/core/localisationtable/colLocalisationVariables.", 0) == 0);
        if (!known)
            unread.push_back(where + ": (" + key.text + ", " + window.text + ")");
    }
};

TEST(DemoLanguageFile, HoldsEveryMessageTextTheProgramAsksForAndNoOther)
{
    const AskedMessages asked;
    EXPECT_EQ(asked.unread, std::vector<std::string>{}) << "calls whose keys this test cannot read";
    ASSERT_GT(asked.keys.size(), 50u) << "the sources were not found";
    const std::set<std::string> inFile = demoKeys(true);
    for (const auto& [key, where] : asked.keys)
        EXPECT_TRUE(inFile.count(key)) << key << ", asked for in " << where;
    for (const std::string& key : inFile)
        EXPECT_TRUE(asked.keys.count(key)) << key << " is asked for nowhere";
}

class DemoLanguageFileControls : public testing_support::DialogTest {
protected:
    testing_support::StandInLayerOwner layerOwner;
    std::string lastEditTag;
};

TEST_F(DemoLanguageFileControls, HoldsTheTextsOfEveryWindowsControlsAndNamesNoOther)
{
    testing_support::TempFolder program; // no language file: the table starts empty
    host::overrideProgramFolder(program.path());
    const std::function<std::unique_ptr<window::Form>()> windows[] = {
        [&] { return std::make_unique<skinprojects::frmSave>(main); },
        [&] { return std::make_unique<skinprojects::frmOpen>(main); },
        [] { return std::make_unique<skinprojects::frmChooseEra>(); },
        [] { return std::make_unique<skinprojects::frmChooseExisting>(); },
        [] { return std::make_unique<skinprojects::frmInstall>(); },
        [] { return std::make_unique<mainwindow::frmPalette>(); },
        [&] { return std::make_unique<mainwindow::frmInterfaceInfo>(lastEditTag); },
        [&] { return std::make_unique<document::frmLogoChooser>(layerOwner); },
        [&] { return std::make_unique<document::frmTextDesigner>(layerOwner); },
        [] { return std::make_unique<frame::frmNeedUpdate>(); },
        [] { return std::make_unique<frame::frmIntro>(); },
    };
    // Controls whose text the window's load puts in after the language
    // file's lines, from a message text or from what it shows.
    const std::set<std::string> setAtLoad = {
        "frmsave.cmdsave", "frmsave.cmdcancel", "frmsave.txtname", "frmsave.txtcompany", "frmopen.cmdnew",
        "frmopen.cmdcancel", "frmchooseera.cmdcancel", "frmchooseexisting.cmdcancel", "frminstall.lblinstallto",
        "frmpalette.cmdok", "frmpalette.cmdcancel", "frminterfaceinfo.lblmousex", "frminterfaceinfo.lblmousey",
        "frmlogochooser.cmdok", "frmlogochooser.cmdcancel", "frmtextdesigner.cmdok", "frmtextdesigner.cmdcancel",
        "frmintro.lblversion"};

    frame::colLocalisationVariables table;
    ASSERT_EQ(table.Count(), 0);
    std::set<std::string> written, windowNames;
    for (const auto& make : windows) {
        const std::unique_ptr<window::Form> form = make();
        windowNames.insert(host::asciiLowered(form->formName()));
        table.SaveAllStringsToFile(*form, program / "lines.lang", false);
        for (const std::string& line : frame::readLanguageFile(program / "lines.lang").value_or(std::vector<std::string>{})) {
            if (line.empty())
                continue;
            const frame::LanguageFileLine cut = frame::cutLanguageFileLine(line, false);
            const std::string control = cut.controlName + (cut.hasIndex ? "(" + cut.index + ")" : "");
            written.insert(lineKey(cut.windowName, control, cut.property));
        }
    }
    host::overrideProgramFolder("");
    ASSERT_EQ(windowNames.size(), std::size(windows));

    const std::set<std::string> inFile = demoKeys(false);
    for (const std::string& key : written) {
        const std::string control = key.substr(0, key.rfind('.'));
        if (!setAtLoad.count(control)) {
            EXPECT_TRUE(inFile.count(key)) << key << " is missing from the demo language file";
        }
    }
    for (const std::string& key : inFile) {
        if (windowNames.count(key.substr(0, key.find('.')))) {
            EXPECT_TRUE(written.count(key)) << key << " names no text of its window";
        }
    }
}

} // namespace
