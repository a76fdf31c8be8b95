// The document window on a fixture of tiny view bitmaps, driven through its
// panes' events and its keys, with a stand-in for the main window.
#include "document/frmDocument.h"

#include "ImageFixtures.h"
#include "TempFolder.h"
#include "program/DocumentHostStandIn.h"

#include "frame/windowtools/ProgramIcon.h"
#include "frame/state/ProgramState.h"
#include "host/Bmp.h"
#include "host/ProgramFolder.h"
#include "window/Dialogs.h"
#include "window/InputCodes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <fstream>

namespace {

using namespace document;

// Builds the one QApplication that the document's widgets need on the first call and keeps it for
// the rest of the process. argc and argv are static because QApplication keeps referring to them
// after construction. The object is never deleted, so it outlives every test.
QApplication& application()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Records what the document asks of the main window: the skin model, the step and the two colour
// swatches are plain fields a test can set or read. FloodShow, editImageLayer and closeDocument
// leave traces that a test can check afterwards.
class StandInHost : public testing_support::DocumentHostStandIn {
public:
    OpenSkin& skin() override { return model; }
    int CurrentStep() const override { return step; }
    std::uint32_t primaryColour() const override { return primary; }
    std::uint32_t secondaryColour() const override { return secondary; }
    void setPrimaryColour(std::uint32_t c) override { primary = c; }
    void setSecondaryColour(std::uint32_t c) override { secondary = c; }
    // Each start of the progress bar appends its caption, so a test can compare the whole sequence
    // of stages in order.
    void FloodShow(int, const std::string& caption) override
    {
        ++floodShows;
        floodCaptions.push_back(caption);
    }
    void editImageLayer(clsImageProperties&, const std::string& name) override { editedLogo = name; }
    void closeDocument() override { closed = true; }

    // Starts at StepPaint, so clicks paint unless a test switches the step.
    int step = StepPaint;
    // Starts saved, so a test can see an edit turn Saved to false.
    OpenSkin model{.Saved = true};
    std::uint32_t primary = 0x0000FF;    // red
    std::uint32_t secondary = 0xFF0000;  // blue
    int floodShows = 0;
    std::vector<std::string> floodCaptions;
    bool closed = false;
    std::string editedLogo;
};

// The two region colours of every mask. The tests compare mask pixels and shown pixels against
// them.
constexpr std::uint32_t kRegionA = 0x00400000u;
constexpr std::uint32_t kRegionB = 0x00004000u;

// Views of the layout example (front 200 x 100, top 300 x 50, left 300 x 60;
// rear and right like front and left), white shading, masks of region A on
// the left half and B on the right half.
class DocumentWindow : public ::testing::Test {
protected:
    // Order matters here: the application exists before any widget, and the program folder and
    // state are set before Load. The dialog service is installed before anything can show a
    // dialog. The bitmaps are written before the document is built and loaded.
    void SetUp() override
    {
        application();
        // The document reads its texts from the language file of the
        // program folder at load: a folder of the test's own, with a fresh
        // table, so no test sees another's texts.
        host::overrideProgramFolder(programFolder.path());
        frame::resetProgramState();
        // Keeps a raw pointer after installDialogs takes ownership, so tests can read
        // dialogs->shown. It stays valid until TearDown installs nullptr.
        dialogs = new window::ScriptedDialogService;
        window::installDialogs(std::unique_ptr<window::DialogService>(dialogs));
        host.model.CurrentSkinDirectory = skinFolder.path();
        host.model.CurrentSkinTemplateDirectory = templateFolder.path();
        // Indexed by view index, in the order left, top, front, rear and right. The captions test
        // shows this order through its localised names.
        const std::array<std::pair<int, int>, kViewCount> sizes{{{300, 60}, {300, 50}, {200, 100}, {200, 100}, {300, 60}}};
        for (int i = 0; i < kViewCount; ++i) {
            const auto [w, h] = sizes[std::size_t(i)];
            const std::string name(viewFileName(i));
            ASSERT_TRUE(host::writeBmp24(skinFolder / (name + ".bmp"), host::Image(w, h, 0xFFFFFF)));
            // Region A fills the whole mask, then columns from w / 2 onward become region B. For
            // the 200-pixel-wide front, columns 0 to 99 are A and 100 to 199 are B.
            host::Image mask(w, h, kRegionA);
            for (int y = 0; y < h; ++y)
                for (int x = w / 2; x < w; ++x)
                    mask.at(x, y) = kRegionB;
            ASSERT_TRUE(host::writeBmp24(templateFolder / (name + "_mask.bmp"), mask));
        }
        document = std::make_unique<frmDocument>(host);
        document->Load();
    }
    void TearDown() override
    {
        // The document goes first, while the dialog service and program state it may use on
        // destruction still exist.
        document.reset();
        window::installDialogs(nullptr);
        frame::resetProgramState();
        host::overrideProgramFolder("");
    }

    // Creates the document from this test's folders and places the panes with a margin of 120
    // twips. The layout test shows the front pane at x 120 and the top pane at y 120. If colouring
    // from the colour map fails, the test stops.
    void open()
    {
        document->CreateDocument(host.model.CurrentSkinDirectory, host.model.CurrentSkinTemplateDirectory);
        document->MoveViews(120, 120);
        ASSERT_TRUE(document->ColourViewsFromColourMap());
    }

    // sendEvent delivers the event synchronously, so the document's key handler has run when this
    // returns.
    void key(QEvent::Type type, Qt::Key k, Qt::KeyboardModifiers mods, const QString& text = {})
    {
        QKeyEvent event(type, k, mods, text);
        QCoreApplication::sendEvent(document.get(), &event);
    }

    // Reads a pixel of the view's working copy, masked to 24 bits so that only the colour is
    // compared.
    std::uint32_t working(int view, int x, int y) const
    {
        return document->views().views[std::size_t(view)].working->at(x, y) & 0xFFFFFF;
    }

    // Repaints first so the pane's main surface reflects the current state, such as DrawTemplate
    // or moved layers, before the pixel is read.
    std::uint32_t shown(int view, int x, int y) const
    {
        frame::DirectView::SurfaceRef main;
        document->pane(view).Repaint();
        document->pane(view).GetMainSurface(main);
        return main->image().at(x, y) & 0xFFFFFF;
    }

    testing_support::TempFolder skinFolder, templateFolder, programFolder;
    StandInHost host;
    window::ScriptedDialogService* dialogs = nullptr;
    std::unique_ptr<frmDocument> document;
};

TEST_F(DocumentWindow, AtLoadItTakesTheLanguageFilesTextsAndTheProgramsIcon)
{
    std::ofstream(programFolder / "Brantel Dapplex_US.lang", std::ios::binary)
        << "frmDocument.LocalisationVariable.Left=Port\r\n"
           "frmDocument.LocalisationVariable.Top=Roof\r\n"
           "frmDocument.LocalisationVariable.Front=Nose\r\n"
           "frmDocument.LocalisationVariable.Rear=Tail\r\n"
           "frmDocument.LocalisationVariable.Right=Starboard\r\n"
           "frmDocument.LocalisationVariable.Coloring=Tinting\r\n"
           "frmDocument.LocalisationVariable.Recoloring=Retinting\r\n"
           "frmDocument.LocalisationVariable.ColoringBitmap=Tinting bitmap\r\n"
           "frmDocument.LocalisationVariable.ExportingLogos=Logos now\r\n"
           "frmDocument.LocalisationVariable.ExportingText=Texts now\r\n"
           "frmDocument.LocalisationVariable.ExportingTo=Saving\r\n";
    // Clears the table that SetUp's Load filled, so that this Load reads the language file just
    // written.
    frame::resetProgramState();
    document = std::make_unique<frmDocument>(host);
    document->Load();
    // Equal cache keys mean the window uses the same icon data as the program icon. The isNull
    // check rules out both being empty.
    EXPECT_EQ(document->windowIcon().cacheKey(), frame::programIcon().cacheKey());
    EXPECT_FALSE(document->windowIcon().isNull());

    // Expected captions in view index order. Index kViewCount lies past the last view and gives an
    // empty caption.
    const std::array<std::string, kViewCount> captions{"Port", "Roof", "Nose", "Tail", "Starboard"};
    for (int view = 0; view < kViewCount; ++view)
        EXPECT_EQ(captions[std::size_t(view)], document->GetViewCaption(view)) << view;
    EXPECT_EQ("", document->GetViewCaption(kViewCount));

    // The pane draws its caption in white, outlined in black, near the top
    // left corner: it reads on the dark masks and on the white views of an
    // unpainted skin alike.
    open();
    for (const bool masks : {true, false}) {
        document->DrawTemplate = masks;
        frame::DirectView::SurfaceRef main;
        document->pane(ViewLeft).Repaint();
        document->pane(ViewLeft).GetMainSurface(main);
        int white = 0, black = 0;
        // Counts pixels in rows 1 to 16 and columns 3 to 40 of the left pane, where the caption is
        // drawn. More than five pixels each of white and black must be present.
        for (int y = 1; y < 17; ++y)
            for (int x = 3; x < 41; ++x) {
                const std::uint32_t pixel = main->image().at(x, y) & 0xFFFFFF;
                white += pixel == 0xFFFFFFu;
                black += pixel == 0u;
            }
        EXPECT_GT(white, 5) << masks;
        EXPECT_GT(black, 5) << masks;
    }

    // Colouring, painting and export each show their localised caption.
    emit document->pane(ViewLeft).MouseUp(window::kLeftButton, 0, 10, 10);
    // The main bitmap and its all-black mask give the export something to shade.
    ASSERT_TRUE(host::writeBmp24(skinFolder / "main.bmp", host::Image(20, 10, 0xFFFFFF)));
    ASSERT_TRUE(host::writeBmp24(templateFolder / "main_mask.bmp", host::Image(20, 10, 0)));
    // The text layer and the logo on the left view make the export pass through its logo and text
    // stages. That adds the ExportingLogos and ExportingText captions.
    host.model.FontList.Add("", "A")->DisplayView = ViewLeft;
    const std::string logo = skinFolder / "logos_dot.bmp";
    ASSERT_TRUE(host::writeBmp24(logo, host::Image(2, 2, 0x123456)));
    host.model.ImageList.Add("", "dot")->path = logo;
    testing_support::TempFolder out;
    ASSERT_EQ(ExportResult::Written, document->SaveBMPFile(host.model.CurrentSkinDirectory, host.model.CurrentSkinTemplateDirectory, "main", out.path()));
    const std::vector<std::string> expected{
        "Tinting Port...", "Tinting Roof...", "Tinting Nose...", "Tinting Tail...", "Tinting Starboard...",
        "Retinting Port...", "Retinting Roof...", "Retinting Nose...", "Retinting Tail...", "Retinting Starboard...",
        "Tinting bitmap main.bmp...", "Logos now", "Texts now", "Saving main.bmp...",
    };
    EXPECT_EQ(expected, host.floodCaptions);
}

// A PaneBox is x, y, width and height in twips, at 15 twips per pixel. The front pane, 200 x 100
// pixels, is 3000 x 1500 twips.
TEST_F(DocumentWindow, PanesAreLaidOutInTwipsAroundTheFrontView)
{
    open();
    EXPECT_EQ((PaneBox{3240, 120, 4500, 750}), document->paneBox(ViewTop));
    // x 3240 is 120 + 3000 + 120, right of the front pane. y 990 is 120 + 750 + 120, below the top
    // pane's 50 pixels.
    EXPECT_EQ((PaneBox{3240, 990, 4500, 900}), document->paneBox(ViewLeft));
    EXPECT_EQ((PaneBox{120, 990, 3000, 1500}), document->paneBox(ViewFront));
    // y 2010 is 990 + 900 + 120, below the left pane. The rear pane's y 2610 is 990 + 1500 + 120,
    // below the front pane.
    EXPECT_EQ((PaneBox{3240, 2010, 4500, 900}), document->paneBox(ViewRight));
    EXPECT_EQ((PaneBox{120, 2610, 3000, 1500}), document->paneBox(ViewRear));
    // In pixels, 3240 / 15 = 216 and 990 / 15 = 66.
    EXPECT_EQ(QRect(216, 66, 300, 60), document->pane(ViewLeft).geometry());
    // The left box widened by 120 twips on each side: 3240 - 120 = 3120, and 4500 + 240 = 4740.
    EXPECT_EQ((PaneBox{3120, 870, 4740, 1140}), document->selecterBox()) << "the left view is selected";
}

TEST_F(DocumentWindow, PaintClicksSelectThenPaintAndKeysUndoAndRedo)
{
    open();
    // The left view was selected, so this click on the front view only moves the selection.
    emit document->pane(ViewFront).MouseUp(window::kLeftButton, 0, 10, 10);
    EXPECT_EQ(ViewFront, document->LastViewSelect);
    EXPECT_EQ(0xFFFFFFu, working(ViewFront, 10, 10)) << "the first click only selects";

    // The left button paints the clicked region A with the primary colour and the right button
    // paints region B with the secondary. Pixels are 0xRRGGBB and colour values 0xBBGGRR, so
    // primary 0x0000FF reads as pixel 0xFF0000.
    emit document->pane(ViewFront).MouseUp(window::kLeftButton, 0, 10, 10);
    emit document->pane(ViewFront).MouseUp(window::kRightButton, 0, 199, 99);
    // x 200 is one past the front view's last column.
    emit document->pane(ViewFront).MouseUp(window::kRightButton, 0, 200, 99);  // outside: nothing
    EXPECT_FALSE(host.model.Saved);
    // All five masks share the two regions, so each paint changes every view. Point (0, 0) lies in
    // A and (199, 49) in B in each view, since w / 2 is at most 150.
    for (int view = 0; view < kViewCount; ++view) {
        EXPECT_EQ(0xFF0000u, working(view, 0, 0)) << view;
        EXPECT_EQ(0x0000FFu, working(view, 199, 49)) << view;
    }
    // Two paints put the cache index at 2.
    EXPECT_EQ(2u, document->lstUndoRedoCache().index());

    key(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(2u, document->lstUndoRedoCache().index()) << "Ctrl+Shift+Z does nothing";
    key(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    // Ctrl+Z undoes the right click, so region B of the left view is white again.
    EXPECT_EQ(1u, document->lstUndoRedoCache().index());
    EXPECT_EQ(0xFFFFFFu, working(ViewLeft, 299, 0));
    key(QEvent::KeyPress, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(0x0000FFu, working(ViewLeft, 299, 0));

    // Ctrl held turns the pointer into the pipette: a click picks colours.
    EXPECT_EQ(99, document->pane(ViewTop).MousePointer());
    emit document->pane(ViewTop).MouseUp(window::kLeftButton, window::kCtrlMask, 299, 0);
    // The top view's (299, 0) lies in region B, whose pixel 0x0000FF becomes the colour value
    // 0xFF0000.
    EXPECT_EQ(0xFF0000u, host.primary);
    // The release of Ctrl carries the state before it, as the system gives it.
    key(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(2, document->pane(ViewTop).MousePointer());

    // Space shows the masks instead of the working copies.
    EXPECT_EQ(0x0000FFu, shown(ViewFront, 150, 50));
    // Passes the text " " as a real space key would.
    key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_TRUE(document->DrawTemplate);
    EXPECT_EQ(kRegionB, shown(ViewFront, 150, 50));
}

TEST_F(DocumentWindow, UnusableMaskWarnsAndLeavesClosingToTheCaller)
{
    // Without the top view's mask, colouring cannot complete.
    std::filesystem::remove(templateFolder / "top_mask.bmp");
    document->CreateDocument(host.model.CurrentSkinDirectory, host.model.CurrentSkinTemplateDirectory);
    EXPECT_FALSE(document->ColourViewsFromColourMap());
    ASSERT_EQ(1u, dialogs->shown.size());
    EXPECT_EQ("Template file for this skin not found!.\r\n\r\nOpen has been aborted", dialogs->shown[0].text);
    EXPECT_FALSE(host.closed) << "the caller closes the document";
    EXPECT_TRUE(document->isLoaded());

    // A lost surface is the document's own operation: it closes itself.
    emit document->pane(ViewTop).SurfaceLost(*std::make_shared<window::Surface>(1, 1));
    EXPECT_TRUE(host.closed);
}

TEST_F(DocumentWindow, TextLayersMoveWithTheirClonesAndDeleteTogether)
{
    open();
    // In this step, clicks act on text layers instead of painting.
    host.step = StepTextLayers;
    auto* layer = host.model.FontList.Add("", "Hi");
    auto* clone = host.model.FontList.Add("", "Hi");
    for (auto* l : {layer, clone}) {
        l->FontName = "Arial";
        l->FontSize = 12;
        l->MirrorStyle = 1;
        l->X = 10, l->Y = 10;
    }
    layer->LinkedLayer = clone, clone->LinkedLayer = layer;
    clone->DisplayView = ViewRight;

    // (12, 12) lies just inside the layer placed at (10, 10), so the press selects it.
    emit document->pane(ViewLeft).MouseDown(window::kLeftButton, 0, 12, 12);
    ASSERT_EQ(layer, document->LastFontLayer);
    // A right click on another view selects it and moves the layer there.
    emit document->pane(ViewFront).MouseUp(window::kRightButton, 0, 40, 30);
    EXPECT_EQ(ViewFront, layer->DisplayView);
    EXPECT_EQ(40, layer->X);
    EXPECT_EQ(ViewRear, clone->DisplayView);
    EXPECT_EQ(40, clone->X);

    // Delete acts on key release and removes the linked clone along with the layer.
    key(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(0u, host.model.FontList.Count());
    EXPECT_EQ(nullptr, document->LastFontLayer);
}

TEST_F(DocumentWindow, LogosAreClippedAtThePanesEdges)
{
    open();
    const std::string logo = skinFolder / "logos_star.bmp";
    ASSERT_TRUE(host::writeBmp24(logo, host::Image(40, 30, 0x00123456)));
    auto* layer = host.model.ImageList.Add("", "star");
    layer->path = logo;
    layer->X = -10, layer->Y = 5;
    layer->DisplayView = ViewLeft;
    // Reads each logo's bitmap, so Width becomes the file's 40 columns.
    document->InitImageLayers();
    EXPECT_EQ(40, layer->Width);
    // Column 0 of the pane shows logo column 10, and (29, 34) shows its last pixel, column 39 and
    // row 29. Column 30 is past the logo's right edge, since -10 + 40 = 30.
    EXPECT_EQ(0x123456u, shown(ViewLeft, 0, 5));
    EXPECT_EQ(0x123456u, shown(ViewLeft, 29, 34));
    EXPECT_EQ(0xFFFFFFu, shown(ViewLeft, 30, 5));

    // The logo would span columns 290 to 329 and rows 50 to 79, so it is cut at column 299 and row
    // 59.
    layer->X = 290, layer->Y = 50;
    EXPECT_EQ(0x123456u, shown(ViewLeft, 299, 59));
    EXPECT_EQ(0xFFFFFFu, shown(ViewLeft, 289, 59));

    host.step = StepLogoLayers;
    document->LastImageLayer = layer;
    emit document->pane(ViewLeft).DblClick();
    // The name passed is logos_star, the stem of the layer's path, not the star the layer was
    // added with.
    EXPECT_EQ("logos_star", host.editedLogo);
}

TEST_F(DocumentWindow, ExportDrawsTextTurnedOnAFlippedView)
{
    open();
    // The black mask leaves the white shading as it is, so any red in the output comes from the
    // text.
    ASSERT_TRUE(host::writeBmp24(skinFolder / "main.bmp", host::Image(200, 100, 0xFFFFFF)));
    ASSERT_TRUE(host::writeBmp24(templateFolder / "main_mask.bmp", host::Image(200, 100, 0)));
    std::ofstream(skinFolder / "rear.txt") << "x=100\ny=0\nflipped\n";
    auto* text = host.model.FontList.Add("", "WWWW");
    text->FontName = "Arial";
    text->FontSize = 20;
    // Colour value 0x0000FF is written as pixel 0xFF0000.
    text->FontColor = 0x0000FF;  // red
    text->DisplayView = ViewRear;
    text->X = 5, text->Y = 5;
    testing_support::TempFolder out;
    ASSERT_EQ(ExportResult::Written,
              document->SaveBMPFile(host.model.CurrentSkinDirectory, host.model.CurrentSkinTemplateDirectory, "main", out.path()));
    const auto image = host::readBmp(out / "main.bmp");
    ASSERT_TRUE(image);
    // Drawn at (105, 5) into the turned bitmap, the text ends up in the left
    // half, near the bottom; none of it lies where it would unturned.
    int redLeftBottom = 0, redElsewhere = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if ((image->at(x, y) & 0xFFFFFF) == 0xFF0000)
                (x < 100 && y >= 50 ? redLeftBottom : redElsewhere)++;
    EXPECT_GT(redLeftBottom, 20);
    EXPECT_EQ(0, redElsewhere);
}

} // namespace
