// The open and create dialog on the demo game: the listing of both modes
// (keys and texts), the previews, the mode kept apart from the captions, the
// template configuration read as the tag writer leaves it, and the delete,
// which removes one project whole and nothing else.
#include "skinprojects/core/OpenListing.h"
#include "skinprojects/frmOpen.h"

#include "document/frmDocument.h"

#include "DemoGame.h"
#include "QtTestApplication.h"
#include "DialogFixture.h"

#include "host/AtomicFile.h"
#include "window/Dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>

#include <filesystem>
#include <functional>

namespace {

using namespace skinprojects;
namespace fs = std::filesystem;

class OpenDialog : public testing_support::DialogTest {
protected:
    // A project folder holding the two files, skin.dat naming the KUIDs.
    void project(const std::string& name, const std::string& kuidLine, bool withColourMap = true)
    {
        const std::string folder = demo.trains + name + "/";
        fs::create_directories(folder + "art");
        ASSERT_TRUE(host::replaceFileAtomically(folder + "skin.dat", "1.6\r\n" + kuidLine + "\r\n 0 \r\n 0 \r\n"));
        if (withColourMap) {
            ASSERT_TRUE(host::replaceFileAtomically(folder + "colormap.dat", "1.6\r\n"));
        }
        ASSERT_TRUE(host::replaceFileAtomically(folder + "art/body.bmp", "pixels"));
    }

    std::vector<std::string> listing(frmOpen& dialog)
    {
        std::vector<std::string> lines;
        for (const OpenNode& node : dialog.nodes())
            lines.push_back((node.parent >= 0 ? "  " : "") + node.key() + " | " + node.text);
        return lines;
    }

    const std::string pair = std::string(demo::kTemplateKuid) + "\\" + demo::kBaseSkinKuid;
    const std::string trainPair = std::string(demo::kTemplateKuid) + "\\" + demo::kTrainKuid;
};

TEST_F(OpenDialog, OpenModeGroupsProjectsByTemplateAndBaseSkin)
{
    project("Alpha", trainPair);  // made by the create road: the train's KUID
    project("Beta", pair);        // reopened and saved: the base skin's own
    project("Gamma", "<kuid:1:1>\\<kuid:1:2>");
    project("NoMap", pair, false);
    frmOpen dialog(main);
    dialog.setMode(OpenMode::Open);
    dialog.RefreshFolders();
    const std::string T = demo.templ, B = demo.base, F = demo.trains;
    EXPECT_EQ(listing(dialog), (std::vector<std::string>{
                                   T + "\t" + B + " | \"Corvel D40\"",  // the user name line as it stands
                                   "  " + T + "\t" + B + "\t" + F + "Alpha/ | Alpha",
                                   "  " + T + "\t" + B + "\t" + F + "Beta/ | Beta",
                                   "/\t/ | ",
                                   "  /\t/\t" + F + "Gamma/ | Gamma",
                               }));
    EXPECT_EQ(dialog.caption(), "Open a Saved Skin");
    EXPECT_EQ(dialog.cmdNew.caption(), "&Open");
    EXPECT_TRUE(dialog.cmdDelete.isVisibleTo(&dialog));

    // A root gives nothing; a project previews its main bitmap, or with
    // Show Template the base skin's masks.
    ASSERT_TRUE(dialog.selectKey(T + "\t" + B));
    EXPECT_FALSE(dialog.cmdNew.isEnabled());
    dialog.confirm();
    EXPECT_EQ(dialog.tag(), "");
    fs::copy_file(B + "main.bmp", F + "Beta/main.bmp");
    ASSERT_TRUE(dialog.selectKey(T + "\t" + B + "\t" + F + "Beta/"));
    EXPECT_TRUE(dialog.cmdNew.isEnabled());
    EXPECT_FALSE(dialog.imgMain.picture().empty());
    EXPECT_FALSE(dialog.imgPreviewTop.picture().empty());  // the masks of the base skin or its template
    dialog.confirm();
    EXPECT_EQ(dialog.tag(), T + "\t" + B + "\t" + F + "Beta/");
    EXPECT_EQ(dialog.chosenFields(), (std::vector<std::string>{T, B, F + "Beta/"}));
    EXPECT_TRUE(main.model.Saved);
    EXPECT_EQ(main.model.TrainsPath, demo.game);

    // F5 lists a project saved meanwhile, wherever the focus is.
    project("Delta", pair);
    QKeyEvent f5(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog.TV, &f5);
    EXPECT_EQ(dialog.itemCount(), 6);
}

// The preview, Open and Delete are the highlighted row's, however the
// current row got where it is: the row a tree makes current when the Tab key
// brings the focus in is not highlighted, nor one whose highlight Ctrl+Space
// took away, and Return opens nothing then.
TEST_F(OpenDialog, ThePreviewAndDeleteFollowOnlyTheHighlightedRow)
{
    const std::string T = demo.templ, B = demo.base, F = demo.trains;
    const std::string beta = T + "\t" + B + "\t" + F + "Beta/";
    const auto tabIntoTree = [](frmOpen& d) {
        d.cmboOpenFrom.setFocus();
        for (int i = 0; i < 10 && QApplication::focusWidget() != &d.TV; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), &d.TV);
    };
    struct Case {
        const char* road;
        std::function<void(frmOpen&)> move;
        bool highlighted; // the project Beta, previewed and deletable
    };
    const Case cases[] = {
        {"Tab into the tree", tabIntoTree, false},
        {"Tab into the tree, Down, Down", [&](frmOpen& d) {
             tabIntoTree(d);
             QTest::keyClick(&d.TV, Qt::Key_Down);
             QTest::keyClick(&d.TV, Qt::Key_Down);
         }, true},
        {"Beta chosen, Ctrl+Space", [&](frmOpen& d) {
             ASSERT_TRUE(d.selectKey(beta));
             QTest::keyClick(&d.TV, Qt::Key_Space, Qt::ControlModifier);
         }, false},
        {"Beta's highlight taken away by code", [&](frmOpen& d) {
             ASSERT_TRUE(d.selectKey(beta));
             d.TV.clearSelection();
         }, false},
        {"Beta made current by code", [&](frmOpen& d) {
             d.TV.setCurrentItem(d.TV.findItems("Beta", Qt::MatchExactly | Qt::MatchRecursive).value(0));
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        fs::remove_all(F + "Beta");
        project("Beta", pair);
        fs::copy_file(B + "main.bmp", F + "Beta/main.bmp");
        frmOpen dialog(main);
        dialog.setMode(OpenMode::Open);
        dialog.RefreshFolders();
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        c.move(dialog);
        EXPECT_EQ(dialog.cmdDelete.isEnabled(), c.highlighted);
        EXPECT_EQ(dialog.cmdNew.isEnabled(), c.highlighted);
        EXPECT_EQ(dialog.imgMain.picture().empty(), !c.highlighted);
        EXPECT_EQ(dialog.imgPreviewTop.picture().empty(), !c.highlighted);
        if (c.highlighted)
            continue;
        dialogs->answers = {window::MessageAnswer::Yes};
        const std::size_t shown = dialogs->shown.size();
        dialog.deleteSelected();
        EXPECT_EQ(dialogs->shown.size(), shown);
        EXPECT_TRUE(fs::exists(F + "Beta/skin.dat"));
        dialog.confirm();
        EXPECT_EQ(dialog.tag(), "");
        dialog.hide();
    }
}

TEST_F(OpenDialog, CreateModeListsTheDemoBaseSkinWithItsTemplate)
{
    frmOpen dialog(main);
    dialog.setMode(OpenMode::Create);
    // The mode is the value set, whatever the button says.
    dialog.cmdNew.setCaption("&Open");
    dialog.RefreshFolders();
    EXPECT_EQ(listing(dialog), (std::vector<std::string>{
                                   std::string(demo::kBaseSkinKuid) + "\t" + demo.base + " | Corvel D40",
                                   "  " + demo.templ + " | Corvel D40 template",
                               }));
    EXPECT_EQ(frame::DapplexLibrary::instance().CountAssets(), 0);  // the asset list was emptied
    EXPECT_EQ(dialog.caption(), "Create a New Skin");
    EXPECT_FALSE(dialog.cmdDelete.isVisibleTo(&dialog));

    ASSERT_TRUE(dialog.selectKey(demo.templ));
    EXPECT_FALSE(dialog.imgPreviewTop.picture().empty());
    EXPECT_FALSE(dialog.imgPreviewFront.picture().empty());
    EXPECT_FALSE(dialog.imgPreviewSide.picture().empty());
    dialog.confirm();
    EXPECT_EQ(dialog.tag(), std::string(demo::kBaseSkinKuid) + "\t" + demo.base + kCreateSeparator + demo.templ);
    EXPECT_EQ(dialog.chosenFields(), (std::vector<std::string>{demo::kBaseSkinKuid, demo.base, demo.templ}));
}

TEST_F(OpenDialog, TemplateConfigRewrittenWithTabsAndBomStillNamesItsBase)
{
    testing_support::TempFolder folder;
    for (const char* bytes : {"\xEF\xBB\xBFkind \"dapplex-template\"\r\ndapplex-skin\t\t<kuid:294117:100>\r\n",
                              "DAPPLEX-SKIN <kuid:1:1>\r\n\tdapplex-skin   <kuid:294117:100> \t\r\n"}) {
        ASSERT_TRUE(host::replaceFileAtomically(folder.path() + "config.txt", bytes));
        EXPECT_EQ(ReadTemplateConfig(folder.path()), "<kuid:294117:100>");
    }
    fs::remove(folder.path() + "config.txt");
    EXPECT_EQ(ReadTemplateConfig(folder.path()), "");

    // A template whose base is not listed is a root, and confirms nothing.
    const auto nodes = ListCreateChoices({{"dapplex-template", "/r", "t", "<kuid:9:9>", "Lone"}},
                                         [](const std::string&) { return std::string("<kuid:8:8>"); });
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].parent, -1);
    EXPECT_EQ(nodes[0].key(), "/r/t/");
}

TEST_F(OpenDialog, DeleteRemovesOneProjectWholeAndLeavesItsSiblings)
{
    project("Alpha", pair);
    project("Alpha\tBeta", pair);  // a TAB in a name names no other folder
    project("Beta", pair);
    const auto betaBefore = testing_support::DemoGame::tree(demo.trains + "Beta/");
    frmOpen dialog(main);
    dialog.setMode(OpenMode::Open);
    dialog.RefreshFolders();
    const std::string prefix = demo.templ + "\t" + demo.base + "\t" + demo.trains;

    // No keeps it.
    dialogs->answers = {window::MessageAnswer::No};
    ASSERT_TRUE(dialog.selectKey(prefix + "Alpha\tBeta/"));
    dialog.deleteSelected();
    EXPECT_TRUE(fs::exists(demo.trains + "Alpha\tBeta"));
    EXPECT_EQ(dialogs->shown.back().text, "Permanently delete 'Alpha\tBeta'?");

    dialogs->answers = {window::MessageAnswer::Yes};
    ASSERT_TRUE(dialog.selectKey(prefix + "Alpha\tBeta/"));
    dialog.deleteSelected();
    EXPECT_FALSE(fs::exists(demo.trains + "Alpha\tBeta"));
    EXPECT_TRUE(fs::exists(demo.trains + "Alpha/skin.dat"));
    EXPECT_EQ(testing_support::DemoGame::tree(demo.trains + "Beta/"), betaBefore);
    EXPECT_EQ(dialog.itemCount(), 3);  // the root and two projects
    EXPECT_FALSE(dialog.cmdDelete.isEnabled());
}

TEST_F(OpenDialog, DeleteOfALinkedProjectRemovesOnlyTheLink)
{
    testing_support::TempFolder outside;
    const std::string target = outside.path() + "Kept/";
    fs::create_directories(target + "inner");
    ASSERT_TRUE(host::replaceFileAtomically(target + "skin.dat", "1.6\r\n" + pair + "\r\n"));
    ASSERT_TRUE(host::replaceFileAtomically(target + "colormap.dat", "1.6\r\n"));
    fs::create_directories(demo.trains);
    fs::create_directory_symlink(target, demo.trains + "Linked");
    // A real project holding a link to the outside: the link goes, not what
    // it points at.
    project("Real", pair);
    fs::create_directory_symlink(target, demo.trains + "Real/link");

    DeleteReport linked = DeleteSkinProject(demo.game, demo.trains + "Linked/");
    EXPECT_TRUE(linked.ok());
    EXPECT_FALSE(fs::exists(fs::symlink_status(demo.trains + "Linked")));
    DeleteReport real = DeleteSkinProject(demo.game, demo.trains + "Real/");
    EXPECT_TRUE(real.ok());
    EXPECT_FALSE(fs::exists(demo.trains + "Real"));
    EXPECT_TRUE(fs::exists(target + "skin.dat"));
    EXPECT_TRUE(fs::exists(target + "inner"));

    // Anything but a project directly in the Trains folder is refused.
    project("Kept", pair);
    for (const std::string& path : {target, demo.trains + "../Trains/Kept/", demo.trains, demo.trains + "Kept/art/",
                                    demo.trains + "Missing/"})
        EXPECT_TRUE(DeleteSkinProject(demo.game, path).refused) << path;
    fs::remove(demo.trains + "Kept/colormap.dat");
    EXPECT_TRUE(DeleteSkinProject(demo.game, demo.trains + "Kept/").refused);
    EXPECT_TRUE(fs::exists(demo.trains + "Kept/skin.dat"));
}

} // namespace
