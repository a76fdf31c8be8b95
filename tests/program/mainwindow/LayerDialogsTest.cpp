// The logo library dialog and the text designer as the program installs
// them: opened in add mode by the main window's commands and in edit mode
// through the document's double-click seam, each answered by a script that
// runs inside the dialog's modal loop.
#include "MainWindowFixture.h"

#include "mainwindow/DocumentLayerDialogs.h"
#include "mainwindow/LayerDialogs.h"

#include "document/frmDocument.h"
#include "document/frmLogoChooser.h"
#include "document/frmTextDesigner.h"

#include "frame/state/ProgramState.h"
#include "host/AtomicFile.h"
#include "FileBytes.h"

#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>

namespace {

using testing_support::foundFileBytes;

using namespace mainwindow_test;
using document::clsFontProperties;
using document::clsImageProperties;


class LayerDialogs : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        mainwindow::setLayerDialogs(mainwindow::makeDocumentLayerDialogs());
        writeInterface("Test", {});
        logos = program.path() + "logos/";
        std::filesystem::create_directories(logos);
        // Star 1 is 10 x 6, Star 2 12 x 6, Arrow 30 x 8.
        ASSERT_TRUE(host::writeBmp24(logos + "Star 1.bmp", host::Image(10, 6, 0x00FFFF)));
        ASSERT_TRUE(host::writeBmp24(logos + "Star 2.bmp", host::Image(12, 6, 0x00FF00)));
        ASSERT_TRUE(host::writeBmp24(logos + "Arrow.bmp", host::Image(30, 8, 0xFF0000)));
        open("Test");
        writeSkin();
        main->CreateNewFromTemplate(skin.path(), templ.path());
        ASSERT_TRUE(main->ActiveForm);
        main->ActiveForm->LastViewSelect = document::ViewFront;
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        mainwindow::setLayerDialogs(nullptr);
        // Texts a test put into the localisation table go with it.
        frame::resetProgramState();
    }

    // Runs `script` once the next dialog is shown; a script that leaves the
    // dialog open fails the test and closes it.
    void whenShown(std::function<void()> script)
    {
        QTimer::singleShot(0, [script] {
            script();
            for (window::Form* dialog : {static_cast<window::Form*>(mainwindow::installedLogoChooser()),
                                         static_cast<window::Form*>(mainwindow::installedTextDesigner())})
                if (dialog && dialog->isVisible()) {
                    ADD_FAILURE() << "the script left " << dialog->formName() << " open";
                    dialog->Hide();
                }
        });
    }
    document::frmLogoChooser& chooser() { return *mainwindow::installedLogoChooser(); }
    // Adds "Star 1" with a clone on the opposite end: the first of the two
    // layers, or null when the add made another number of layers.
    clsImageProperties* addStarWithAClone()
    {
        whenShown([&] {
            chooser().clickNode("Star 1");
            chooser().optnMirror(2).setChecked(true);
            chooser().ok();
        });
        main->AddLogo();
        return main->skin().ImageList.Count() == 2 ? main->skin().ImageList.Item(1) : nullptr;
    }
    document::frmTextDesigner& designer() { return *mainwindow::installedTextDesigner(); }

    std::string logos;
};

TEST_F(LayerDialogs, AddLogoWithACloneToTheOppositeEnd)
{
    std::vector<std::string> roots;
    whenShown([&] {
        EXPECT_EQ(chooser().mode(), document::LayerDialogMode::Add);
        for (int i = 0; i < chooser().TV.topLevelItemCount(); ++i)
            roots.push_back(chooser().TV.topLevelItem(i)->text(0).toStdString());
        EXPECT_FALSE(chooser().cmdok.isEnabled());
        ASSERT_TRUE(chooser().clickNode("Star 2"));
        EXPECT_TRUE(chooser().cmdok.isEnabled());
        chooser().chkHoriz.setChecked(true);
        chooser().optnMirror(2).setChecked(true);
        chooser().ok();
    });
    main->skin().Saved = true;
    main->AddLogo();
    EXPECT_EQ(roots, (std::vector<std::string>{"Arrow", "Star"}));
    EXPECT_EQ(main->CurrentStep, 3);
    EXPECT_FALSE(main->skin().Saved);
    ASSERT_EQ(main->skin().ImageList.Count(), 2u);
    clsImageProperties* layer = main->skin().ImageList.Item(1);
    clsImageProperties* clone = main->skin().ImageList.Item(2);
    EXPECT_EQ(layer->LinkedLayer, clone);
    EXPECT_EQ(clone->LinkedLayer, layer);
    EXPECT_EQ(layer->DisplayView, document::ViewFront);
    EXPECT_EQ(clone->DisplayView, document::ViewRear);
    for (clsImageProperties* l : {layer, clone}) {
        EXPECT_EQ(l->LayerText, "Star 2");
        EXPECT_EQ(l->path, logos + "Star 2.bmp");
        EXPECT_EQ(l->Width, 12);
        EXPECT_EQ(l->Height, 6);
        EXPECT_EQ(l->Mirroring, document::kMirrorLeftRight);
        EXPECT_EQ(l->MirrorStyle, 2);
        EXPECT_EQ(l->X, 0);
        ASSERT_TRUE(l->Surface);
    }
    EXPECT_EQ(main->ActiveForm->LastImageLayer, layer);

    // A plain add without a clone adds one layer.
    whenShown([&] {
        chooser().clickNode("Arrow");
        chooser().optnMirror(0).setChecked(true);
        chooser().ok();
    });
    main->AddLogo();
    ASSERT_EQ(main->skin().ImageList.Count(), 3u);
    EXPECT_EQ(main->skin().ImageList.Item(3)->LinkedLayer, nullptr);
}

TEST_F(LayerDialogs, EditLogoChangesLogoAndMirroringAndPlacesTheClone)
{
    clsImageProperties* layer = addStarWithAClone();
    ASSERT_NE(layer, nullptr);
    clsImageProperties* clone = layer->LinkedLayer;
    main->ActiveForm->UpdateImageLayerPos(document::ViewFront, 20, 5, layer);
    const int width = main->ActiveForm->views().views[document::ViewFront].rect.width();
    ASSERT_EQ(clone->X, width - 20 - 10);

    std::string selected;
    bool optionsShown = true;
    whenShown([&] {
        EXPECT_EQ(chooser().mode(), document::LayerDialogMode::Edit);
        selected = chooser().selectedText();
        optionsShown = chooser().fraCloneOptions.isVisibleTo(&chooser());
        chooser().clickNode("Arrow");
        chooser().chkVert.setChecked(true);
        chooser().ok();
    });
    main->skin().Saved = true;
    main->CurrentStep = 3;
    main->documentHost().editImageLayer(*layer, "star 1");
    EXPECT_EQ(selected, "Star 1");
    EXPECT_FALSE(optionsShown);
    EXPECT_FALSE(main->skin().Saved);
    EXPECT_EQ(main->skin().ImageList.Count(), 2u);
    EXPECT_EQ(layer->LayerText, "Arrow");
    EXPECT_EQ(layer->Mirroring, document::kMirrorTopBottom);
    EXPECT_EQ(layer->MirrorStyle, 2);
    EXPECT_EQ(clone->LayerText, "Arrow");
    EXPECT_EQ(clone->path, logos + "Arrow.bmp");
    EXPECT_EQ(clone->Width, 30);
    // The wider logo still ends 20 pixels from the far edge.
    EXPECT_EQ(clone->X, width - 20 - 30);
    EXPECT_EQ(layer->X, 20);
}

// The boxes show the bits of the whole number nearest the stored float,
// whatever number "skin.dat" held.
TEST_F(LayerDialogs, EditingShowsTheMirroringBitsOfAnyStoredNumber)
{
    struct Case {
        float mirroring;
        bool horizontal, vertical;
    } cases[] = {{3, true, true}, {1, true, false}, {2.6f, true, true}, {1e30f, false, false}, {-1e30f, false, false},
                 {std::numeric_limits<float>::infinity(), false, false}, {std::nanf(""), false, false}};
    whenShown([&] { chooser().cancel(); });
    main->AddLogo();
    for (const Case& c : cases) {
        clsImageProperties layer;
        layer.LayerText = "Star 1";
        layer.Mirroring = c.mirroring;
        chooser().ReadValuesFromLayer(layer);
        EXPECT_EQ(chooser().chkHoriz.isChecked(), c.horizontal) << c.mirroring;
        EXPECT_EQ(chooser().chkVert.isChecked(), c.vertical) << c.mirroring;
        chooser().Unload();
    }
}

// Both dialogs are shorter when they edit a layer (the cloning options are
// hidden): shown for an edit after an add, each still lands centred on the
// main window, at the size it has then.
TEST_F(LayerDialogs, BothDialogsOpenCentredOnTheMainWindowToAddAndToEdit)
{
    main->Show();
    const QPoint centre = main->frameGeometry().center();
    std::vector<std::string> off;
    const auto placed = [&](window::Form& dialog, const char* what) {
        const QPoint at = dialog.frameGeometry().center();
        if ((at - centre).manhattanLength() > 6)
            off.push_back(std::string(what) + " at " + std::to_string(at.x()) + "," + std::to_string(at.y()));
    };
    whenShown([&] {
        placed(designer(), "text designer, add");
        designer().ok();
    });
    main->AddText();
    whenShown([&] {
        placed(chooser(), "logo library, add");
        chooser().clickNode("Arrow");
        chooser().ok();
    });
    main->AddLogo();
    ASSERT_EQ(main->skin().FontList.Count(), 1u);
    ASSERT_EQ(main->skin().ImageList.Count(), 1u);
    whenShown([&] {
        placed(designer(), "text designer, edit");
        designer().ok();
    });
    main->documentHost().editFontLayer(*main->skin().FontList.Item(1));
    whenShown([&] {
        placed(chooser(), "logo library, edit");
        chooser().ok();
    });
    main->documentHost().editImageLayer(*main->skin().ImageList.Item(1), "arrow");
    EXPECT_EQ(off, std::vector<std::string>{}) << "main window centre " << centre.x() << "," << centre.y();
}

TEST_F(LayerDialogs, HostileAndBrokenLogosAreRefused)
{
    testing_support::TempFolder elsewhere;
    const std::string victim = elsewhere.path() + "victim.bmp";
    ASSERT_TRUE(host::writeBmp24(victim, host::Image(4, 4, 0)));
    // A backslash is a separator to the program, whatever the disk allows:
    // the logo "up\victim" is listed but never read or deleted.
    const std::string sneaky = logos + "up\\victim.bmp";
    std::ofstream(sneaky, std::ios::binary) << host::encodeBmp24(host::Image(4, 4, 0));
    ASSERT_TRUE(std::filesystem::exists(sneaky));
    std::string good = host::encodeBmp24(host::Image(8, 8, 0x123456));
    std::ofstream(logos + "Broken.bmp", std::ios::binary) << good.substr(0, good.size() - 30);
    const std::string before = foundFileBytes(victim);

    bool okAfterBroken = true;
    std::size_t messages = 0;
    whenShown([&] {
        chooser().clickNode("Broken");
        okAfterBroken = chooser().cmdok.isEnabled();
        messages = dialogs->shown.size();
        chooser().clickNode("Broken");
        // A logo name holding a path never selects, reads or deletes a file.
        chooser().SelectLogo("../../victim");
        EXPECT_NE(chooser().selectedText(), "../../victim");
        ASSERT_TRUE(chooser().clickNode("up\\victim"));
        EXPECT_FALSE(chooser().cmdok.isEnabled());
        dialogs->answers.push_back(window::MessageAnswer::Yes);
        chooser().deleteSelectedLogo();
        // Copying in a file whose name is not a logo name writes nothing.
        const std::string control = elsewhere.path() + "bad\x01name.bmp";
        std::ofstream(control, std::ios::binary) << host::encodeBmp24(host::Image(2, 2, 0));
        dialogs->fileAnswers.push_back(control);
        chooser().Browse();
        chooser().cancel();
    });
    main->AddLogo();
    EXPECT_FALSE(okAfterBroken);
    EXPECT_EQ(messages, 1u);
    ASSERT_GE(dialogs->shown.size(), 3u);
    EXPECT_EQ(foundFileBytes(victim), before);
    EXPECT_TRUE(std::filesystem::exists(sneaky));
    EXPECT_FALSE(std::filesystem::exists(logos + "bad\x01name.bmp"));
    EXPECT_EQ(main->skin().ImageList.Count(), 0u);
    // The broken logo was read once, though clicked twice.
    EXPECT_EQ(chooser().cache().decodes(), 1);
}

TEST_F(LayerDialogs, BrowsingAddsCopiesAndTheLibrarysOwnFileStaysWhole)
{
    testing_support::TempFolder elsewhere;
    ASSERT_TRUE(host::writeBmp24(elsewhere.path() + "Wing 1.bmp", host::Image(7, 7, 0x00FF00)));
    const std::string own = foundFileBytes(logos + "Star 1.bmp");
    std::string afterCopy, afterOwn;
    whenShown([&] {
        dialogs->fileAnswers.push_back(elsewhere.path() + "Wing 1.bmp");
        chooser().Browse();
        afterCopy = chooser().selectedText();
        dialogs->fileAnswers.push_back(logos + "Star 1.bmp");
        chooser().Browse();
        afterOwn = chooser().selectedText();
        // Delete after asking: No keeps it, Yes removes it.
        chooser().clickNode("Wing 1");
        dialogs->answers.push_back(window::MessageAnswer::No);
        chooser().deleteSelectedLogo();
        EXPECT_TRUE(std::filesystem::exists(logos + "Wing 1.bmp"));
        dialogs->answers.push_back(window::MessageAnswer::Yes);
        chooser().deleteSelectedLogo();
        chooser().cancel();
    });
    main->AddLogo();
    EXPECT_EQ(afterCopy, "Wing 1");
    EXPECT_EQ(afterOwn, "Star 1");
    EXPECT_EQ(foundFileBytes(logos + "Star 1.bmp"), own);
    EXPECT_FALSE(std::filesystem::exists(logos + "Wing 1.bmp"));
    EXPECT_EQ(main->skin().ImageList.Count(), 0u);
}

TEST_F(LayerDialogs, AddTextWithACloneAndEditIt)
{
    dialogs->colourAnswers.push_back(0x0000FFu);
    whenShown([&] {
        EXPECT_EQ(designer().mode(), document::LayerDialogMode::Add);
        designer().txtText.setCaption("EXPRESS");
        designer().styleClick(0);
        designer().styleClick(0);
        EXPECT_FALSE(designer().font().bold);
        EXPECT_FALSE(designer().chkBold.isChecked());
        designer().styleClick(1);
        designer().chooseForeColour();
        designer().chkBackColor.setChecked(true);
        designer().optnMirror(2).setChecked(true);
        designer().ok();
    });
    main->skin().Saved = true;
    main->AddText();
    EXPECT_EQ(main->CurrentStep, 2);
    EXPECT_FALSE(main->skin().Saved);
    ASSERT_EQ(main->skin().FontList.Count(), 2u);
    clsFontProperties* layer = main->skin().FontList.Item(1);
    clsFontProperties* clone = main->skin().FontList.Item(2);
    EXPECT_EQ(layer->LinkedLayer, clone);
    EXPECT_EQ(clone->LinkedLayer, layer);
    EXPECT_EQ(layer->DisplayView, document::ViewFront);
    EXPECT_EQ(clone->DisplayView, document::ViewRear);
    for (clsFontProperties* l : {layer, clone}) {
        EXPECT_EQ(l->LayerText, "EXPRESS");
        EXPECT_TRUE(l->FontItalic);
        EXPECT_FALSE(l->FontBold);
        EXPECT_EQ(l->FontColor, 0x0000FFu);
        EXPECT_EQ(l->BackColor, 0xFFFFFFu);
        EXPECT_TRUE(l->UseBackColor);
        EXPECT_EQ(l->MirrorStyle, 2);
    }
    EXPECT_EQ(main->ActiveForm->LastFontLayer, layer);

    main->ActiveForm->UpdateFontLayerPos(document::ViewFront, 15, 3, layer);
    const int width = main->ActiveForm->views().views[document::ViewFront].rect.width();
    const float shortRight = clone->X;
    std::string shownText;
    whenShown([&] {
        EXPECT_EQ(designer().mode(), document::LayerDialogMode::Edit);
        shownText = designer().txtText.caption();
        designer().txtText.setCaption("EXPRESS FREIGHT");
        designer().styleClick(0);
        designer().ok();
    });
    main->CurrentStep = 2;
    main->documentHost().editFontLayer(*layer);
    EXPECT_EQ(shownText, "EXPRESS");
    EXPECT_EQ(main->skin().FontList.Count(), 2u);
    EXPECT_EQ(clone->LayerText, "EXPRESS FREIGHT");
    EXPECT_TRUE(clone->FontBold);
    EXPECT_LT(clone->X, shortRight);
    EXPECT_GT(width, 0);

    // The next add starts with the text used last; Close resets it.
    std::string startText;
    whenShown([&] {
        startText = designer().txtText.caption();
        designer().closeAndReset();
    });
    main->AddText();
    EXPECT_EQ(startText, "EXPRESS FREIGHT");
    EXPECT_EQ(main->skin().FontList.Count(), 2u);
    EXPECT_EQ(designer().txtText.caption(), "Type your text here");
}

TEST_F(LayerDialogs, ACloneOfATopViewLayerHasNoView)
{
    main->ActiveForm->LastViewSelect = document::ViewTop;
    whenShown([&] {
        designer().optnMirror(1).setChecked(true);
        designer().ok();
    });
    main->AddText();
    ASSERT_EQ(main->skin().FontList.Count(), 2u);
    EXPECT_EQ(main->skin().FontList.Item(1)->DisplayView, document::ViewTop);
    EXPECT_EQ(main->skin().FontList.Item(2)->DisplayView, document::kNoView);
    EXPECT_EQ(main->skin().FontList.Item(2)->MirrorStyle, 1);
}

} // namespace

namespace {

void pressAndRelease(QWidget& widget, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &release);
}

TEST_F(LayerDialogs, F5ReadsTheLibraryAgainAndDeleteRemovesAfterAsking)
{
    bool listedAfterF5 = false;
    whenShown([&] {
        ASSERT_TRUE(host::writeBmp24(logos + "Diamond.bmp", host::Image(3, 3, 0)));
        pressAndRelease(chooser().TV, Qt::Key_F5);
        listedAfterF5 = chooser().clickNode("Diamond");
        chooser().TV.setFocus();
        dialogs->answers.push_back(window::MessageAnswer::Yes);
        pressAndRelease(chooser().TV, Qt::Key_Delete);
        chooser().cancel();
    });
    main->AddLogo();
    EXPECT_TRUE(listedAfterF5);
    ASSERT_FALSE(dialogs->shown.empty());
    EXPECT_NE(dialogs->shown.back().text.find("Diamond?"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(logos + "Diamond.bmp"));
}

// A row of the tree found by its text and clicked with the mouse, its group
// opened first as the user would.
void clickRow(document::frmLogoChooser& chooser, const std::string& text)
{
    const QList<QTreeWidgetItem*> found =
            chooser.TV.findItems(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1) << text;
    chooser.TV.scrollToItem(found.first());
    QTest::mouseClick(chooser.TV.viewport(), Qt::LeftButton, {}, chooser.TV.visualItemRect(found.first()).center());
}

// However the highlight got where it is (the mouse, the arrow keys,
// type-ahead, Ctrl+Space, the tree's own selection), the preview, the size
// and Add are the highlighted row's, and Return adds that row's logo: the
// group "Star" has no bitmap of its own, so it shows nothing and adds
// nothing.
TEST_F(LayerDialogs, TheHighlightedRowIsWhatIsPreviewedAndAddedHoweverItWasReached)
{
    using document::frmLogoChooser;
    struct Case {
        const char* road;
        std::function<void(frmLogoChooser&)> move;
        int previewWidth; // 0 when nothing is shown
        const char* added; // "" when Return adds nothing
    };
    const auto key = [](frmLogoChooser& c, Qt::Key k, Qt::KeyboardModifiers with = Qt::NoModifier) {
        QTest::keyClick(&c.TV, k, with);
    };
    const Case cases[] = {
        {"click Star 1, Up, Up", [&](frmLogoChooser& c) { clickRow(c, "Star 1"); key(c, Qt::Key_Up); key(c, Qt::Key_Up); },
         30, "Arrow"},
        {"click Star 1, Up to its group", [&](frmLogoChooser& c) { clickRow(c, "Star 1"); key(c, Qt::Key_Up); }, 0, ""},
        {"click Arrow, Down to the group", [&](frmLogoChooser& c) { clickRow(c, "Arrow"); key(c, Qt::Key_Down); }, 0, ""},
        {"Down again to Star 1", [&](frmLogoChooser& c) { key(c, Qt::Key_Down); }, 10, "Star 1"},
        {"click Star 2, type a", [&](frmLogoChooser& c) { clickRow(c, "Star 2"); QTest::keyClicks(&c.TV, "a"); }, 30, "Arrow"},
        {"the tree's own current row",
         [&](frmLogoChooser& c) {
             c.TV.setCurrentItem(c.TV.findItems("Star 2", Qt::MatchExactly | Qt::MatchRecursive).first());
         },
         12, "Star 2"},
        {"Ctrl+Space takes the highlight away",
         [&](frmLogoChooser& c) { clickRow(c, "Star 1"); key(c, Qt::Key_Space, Qt::ControlModifier); }, 0, ""},
    };
    const std::map<std::string, int> widths = {{"Arrow", 30}, {"Star 1", 10}, {"Star 2", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        int previewWidth = -1;
        bool enabled = false, stayedOpen = false;
        whenShown([&] {
            chooser().optnMirror(0).setChecked(true);
            c.move(chooser());
            previewWidth = chooser().picPreview.picture().width();
            enabled = chooser().cmdok.isEnabled();
            QTest::keyClick(&chooser().TV, Qt::Key_Return);
            stayedOpen = chooser().isVisible();
            if (stayedOpen)
                QTest::keyClick(&chooser().TV, Qt::Key_Escape);
        });
        const std::size_t before = main->skin().ImageList.Count();
        main->AddLogo();
        EXPECT_EQ(previewWidth, c.previewWidth);
        EXPECT_EQ(enabled, *c.added != 0);
        EXPECT_EQ(stayedOpen, *c.added == 0);
        if (*c.added == 0) {
            EXPECT_EQ(main->skin().ImageList.Count(), before);
            continue;
        }
        ASSERT_EQ(main->skin().ImageList.Count(), before + 1);
        const clsImageProperties& layer = *main->skin().ImageList.Item(before + 1);
        EXPECT_EQ(layer.LayerText, c.added);
        EXPECT_EQ(layer.path, logos + c.added + ".bmp");
        EXPECT_EQ(layer.Width, widths.at(c.added));
    }

    // Delete, too, acts on the highlighted row only: a row that is merely
    // current (as the focus makes one) is not offered for deletion.
    const std::size_t asked = dialogs->shown.size();
    whenShown([&] {
        QTreeWidgetItem* arrow = chooser().TV.findItems("Arrow", Qt::MatchExactly).first();
        chooser().TV.clearSelection();
        chooser().TV.setCurrentItem(arrow, 0, QItemSelectionModel::NoUpdate);
        dialogs->answers.push_back(window::MessageAnswer::Yes);
        QTest::keyClick(&chooser().TV, Qt::Key_Delete);
        dialogs->answers.clear();
        chooser().cancel();
    });
    main->AddLogo();
    EXPECT_EQ(dialogs->shown.size(), asked);
    EXPECT_TRUE(std::filesystem::exists(logos + "Arrow.bmp"));
}

// In edit mode the same holds for Save: the group cannot be saved into the
// layer, and the logo saved is the one the preview shows, for the layer and
// its clone.
TEST_F(LayerDialogs, EditingSavesTheHighlightedRowIntoTheLayerAndItsClone)
{
    clsImageProperties* layer = addStarWithAClone();
    ASSERT_NE(layer, nullptr);
    clsImageProperties* clone = layer->LinkedLayer;
    main->CurrentStep = 3;

    bool savable = true, stayedOpen = false;
    whenShown([&] {
        QTest::keyClick(&chooser().TV, Qt::Key_Up); // the group "Star"
        savable = chooser().cmdok.isEnabled();
        QTest::keyClick(&chooser().TV, Qt::Key_Return);
        stayedOpen = chooser().isVisible();
        QTest::keyClick(&chooser().TV, Qt::Key_Escape);
    });
    main->documentHost().editImageLayer(*layer, "star 1");
    EXPECT_FALSE(savable);
    EXPECT_TRUE(stayedOpen);
    for (const clsImageProperties* l : {layer, clone}) {
        EXPECT_EQ(l->LayerText, "Star 1");
        EXPECT_EQ(l->path, logos + "Star 1.bmp");
    }

    int previewWidth = 0;
    whenShown([&] {
        QTest::keyClick(&chooser().TV, Qt::Key_Up);
        QTest::keyClick(&chooser().TV, Qt::Key_Up); // Arrow
        previewWidth = chooser().picPreview.picture().width();
        QTest::keyClick(&chooser().TV, Qt::Key_Return);
    });
    main->documentHost().editImageLayer(*layer, "star 1");
    EXPECT_EQ(previewWidth, 30);
    for (const clsImageProperties* l : {layer, clone}) {
        EXPECT_EQ(l->LayerText, "Arrow");
        EXPECT_EQ(l->path, logos + "Arrow.bmp");
        EXPECT_EQ(l->Width, 30);
        EXPECT_EQ(l->Height, 8);
    }
}

// The library is read again on F5 and after a delete with the tree hidden
// meanwhile: the keys stay with the tree, so the arrow keys go on moving it
// and Space does not tick a mirror box.
TEST_F(LayerDialogs, TheTreeKeepsTheKeysWhenTheLibraryIsReadAgain)
{
    ASSERT_TRUE(host::writeBmp24(logos + "Diamond.bmp", host::Image(3, 3, 0)));
    std::vector<std::string> focused;
    std::string afterDown;
    whenShown([&] {
        QApplication::setActiveWindow(&chooser());
        const auto focus = [&] {
            QWidget* widget = QApplication::focusWidget();
            focused.push_back(widget ? widget->metaObject()->className() : "none");
        };
        chooser().TV.setFocus();
        chooser().clickNode("Diamond");
        QTest::keyClick(&chooser().TV, Qt::Key_F5);
        focus();
        dialogs->answers.push_back(window::MessageAnswer::Yes);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        focus();
        chooser().clickNode("Arrow");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        afterDown = chooser().selectedText();
        chooser().cancel();
    });
    main->AddLogo();
    EXPECT_EQ(focused, (std::vector<std::string>{"QTreeWidget", "QTreeWidget"}));
    EXPECT_FALSE(std::filesystem::exists(logos + "Diamond.bmp"));
    EXPECT_EQ(afterDown, "Star");
}

TEST_F(LayerDialogs, TheFontDialogSetsNameSizeBoldAndItalicOnly)
{
    window::FontSpec chosen{"Courier New", 20, true, true, false, false};
    dialogs->fontAnswers.push_back(window::FontChoice{chosen, 0});
    dialogs->colourAnswers.push_back(std::nullopt);
    whenShown([&] {
        designer().styleClick(2); // underline
        designer().moreFontOptions();
        designer().chooseBackColour(); // cancelled: unchanged
        designer().ok();
    });
    main->AddText();
    ASSERT_EQ(main->skin().FontList.Count(), 1u);
    const clsFontProperties& layer = *main->skin().FontList.Item(1);
    EXPECT_EQ(layer.FontName, "Courier New");
    EXPECT_EQ(layer.FontSize, 20);
    EXPECT_TRUE(layer.FontBold);
    EXPECT_TRUE(layer.FontItalic);
    EXPECT_TRUE(layer.FontUnderline);
    EXPECT_EQ(layer.BackColor, 0xFFFFFFu);
    EXPECT_EQ(layer.LinkedLayer, nullptr);
}

} // namespace

namespace {

// A language file may give "Add" and "Save" the same text: the dialogs keep
// their mode all the same.
TEST_F(LayerDialogs, TheModeNeverFollowsTheCaption)
{
    frame::Localisation().Add("Add", "Save", "global");
    frame::Localisation().Add("Save", "Save", "global");
    whenShown([&] {
        EXPECT_EQ(designer().cmdok.caption(), "Save");
        designer().ok();
    });
    main->AddText();
    whenShown([&] {
        chooser().clickNode("Arrow");
        chooser().ok();
    });
    main->AddLogo();
    EXPECT_EQ(main->skin().FontList.Count(), 1u);
    EXPECT_EQ(main->skin().ImageList.Count(), 1u);
}

} // namespace
