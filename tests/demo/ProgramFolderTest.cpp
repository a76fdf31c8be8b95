// The generated program folder checked against what the program reads: the
// language file's keys, every interface element bitmap with its frames, the
// masks against their shading, the template's base skin, the placement of
// each view in the texture sheet, the palette file and the install set.
#include "demo/core/DemoContent.h"
#include "demo/core/DemoIdentity.h"
#include "demo/core/InterfaceArt.h"
#include "demo/core/LanguageTexts.h"
#include "demo/core/Locomotive.h"
#include "demo/core/Logos.h"

#include "host/BoundedRead.h"
#include "host/Bmp.h"
#include "host/Paths.h"

#include "TempFolder.h"

// The document's keys, where the build has the document (not in a build
// without the program).
#if __has_include("document/core/ViewIndex.h")
#include "document/core/Progress.h"
#include "document/core/ViewIndex.h"
#define DAPPLEX_DEMO_TEST_HAS_DOCUMENT 1
#endif

#include <cstdint>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace {

using testing_support::TempFolder;

class ProgramFolderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = std::make_unique<TempFolder>();
        report_ = demo::generateProgramFolder(folder_->path());
    }
    static void TearDownTestSuite() { folder_.reset(); }

    static std::string path(const std::string& relative) { return folder_->path() + relative; }
    static std::string read(const std::string& relative)
    {
        std::string bytes;
        // SIZE_MAX as the limit lets readWholeFile take a file of any size. A failed read records
        // a non-fatal failure naming the relative path, and the test then goes on with whatever
        // bytes holds.
        EXPECT_TRUE(host::readWholeFile(path(relative), bytes, SIZE_MAX)) << relative;
        return bytes;
    }
    static std::vector<std::string> lines(const std::string& relative)
    {
        std::string bytes = read(relative);
        // The first LF must be the second half of the first CR LF. For "a\r\nb\r\n" both sides
        // give 2. For "a\nb\r\n" they give 1 and 4, so the check fails. A file with no LF at all
        // also fails, because npos + 1 wraps to 0.
        EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1) << relative << " has a line not ended by CR LF";
        std::vector<std::string> out;
        std::size_t start = 0;
        // Only text ended by CR LF becomes a line, so text after the last CR LF is not returned.
        // An empty line gives an empty string.
        for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
            out.push_back(bytes.substr(start, end - start));
        return out;
    }
    static host::Image bitmap(const std::string& relative)
    {
        std::string error;
        // On failure readBmp leaves its reason in error, which the expectation below prints next
        // to the path.
        auto image = host::readBmp(path(relative), &error);
        EXPECT_TRUE(image.has_value()) << relative << ": " << error;
        // A failed read still returns a default-constructed host::Image, so callers go on to their
        // size and pixel checks.
        return image.value_or(host::Image());
    }
    // The value of the first line whose trimmed text begins with `tag`, as
    // the program's own config readers take it.
    static std::string tagValue(const std::vector<std::string>& config, const std::string& tag)
    {
        // rfind at position 0 is a prefix test. The tag must open the line and be followed by one
        // space, and the rest of the line after that space is returned. Lines that begin with
        // spaces, or with a longer word such as the tag plus a letter, are skipped.
        for (const std::string& line : config)
            if (line.rfind(tag + " ", 0) == 0)
                return line.substr(tag.size() + 1);
        // An empty string means that no line carried the tag.
        return {};
    }

    // folder_ and report_ are static, so every test reads the one folder generated in
    // SetUpTestSuite instead of generating its own.
    static std::unique_ptr<TempFolder> folder_;
    static demo::GenerationReport report_;
};

// The out-of-class definitions of the fixture's static members.
std::unique_ptr<TempFolder> ProgramFolderTest::folder_;
demo::GenerationReport ProgramFolderTest::report_;

TEST_F(ProgramFolderTest, EverythingIsWrittenAndASecondRunChangesNothing)
{
    // The first run must succeed and write more than 100 files.
    EXPECT_TRUE(report_.ok());
    EXPECT_GT(report_.written, 100);
    // A second run over the same folder must write nothing. It keeps exactly the number the first
    // run wrote, so every file from the first run is found unchanged.
    demo::GenerationReport again = demo::generateProgramFolder(folder_->path());
    EXPECT_TRUE(again.ok());
    EXPECT_EQ(again.written, 0);
    EXPECT_EQ(again.kept, report_.written);
}

TEST_F(ProgramFolderTest, TheChoosersVersionLabelStandsOnPlainBackground)
{
    // The chooser writes its version right-aligned at the foot of the
    // window (top 576, ending 8 pixels from the right edge); the art behind
    // that line is the dark background only, with no rail or locomotive
    // crossing the text.
    const host::Image intro = bitmap("Interfaces/introscreen.bmp");
    ASSERT_EQ(intro.width, 800);
    ASSERT_EQ(intro.height, 600);
    // The scanned box is x 560 to 795 and y 572 to 595. It wraps the label's area with a few
    // pixels to spare on each side.
    for (int y = 572; y < 596; ++y)
        for (int x = 560; x < 796; ++x) {
            const std::uint32_t p = intro.at(x, y);
            // The brightest of the three colour channels, taken from the low three bytes. Any
            // alpha byte is ignored.
            const int brightest = std::max({int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)});
            // Every channel must stay below 0x40. The ASSERT stops the test at the first bright
            // pixel and reports its coordinates.
            ASSERT_LT(brightest, 0x40) << x << "," << y;
        }
}

TEST_F(ProgramFolderTest, TheChoosersLoadButtonSitsOnItsPanel)
{
    // The load button (618, 441, 73 x 25) is drawn on the panel that holds
    // the check box: a ring of 4 pixels around it is all the panel's colour,
    // the one the chooser samples above the check box.
    const host::Image intro = bitmap("Interfaces/introscreen.bmp");
    ASSERT_EQ(intro.width, 800);
    const std::uint32_t panel = intro.at(334, 446);
    // right and bottom are exclusive, at 691 and 466.
    const int left = 618, top = 441, right = 618 + 73, bottom = 441 + 25;
    // The loops run from x 614 to 694 and y 437 to 469. The condition skips the button's own 73 x
    // 25 pixels, so only the 4-pixel ring is compared.
    for (int y = top - 4; y < bottom + 4; ++y)
        for (int x = left - 4; x < right + 4; ++x)
            if (x < left || x >= right || y < top || y >= bottom) {
                ASSERT_EQ(intro.at(x, y), panel) << x << "," << y;
            }
}

TEST_F(ProgramFolderTest, LanguageFileHasALineForEveryKey)
{
    // Cut each line as the localisation table does: window, control token,
    // property, value.
    std::map<std::string, std::string> found;
    for (const std::string& line : lines(demo::kLanguageFile)) {
        // A line must hold a dot, a second dot after it and an '=' after that. The key is
        // everything before the '=' and the value everything after it. For example,
        // "frmInstall.LocalisationVariable.InstallTo=x" gives that key with the value "x".
        std::size_t a = line.find('.');
        std::size_t b = line.find('.', a + 1);
        std::size_t c = line.find('=', b + 1);
        ASSERT_TRUE(a != std::string::npos && b != std::string::npos && c != std::string::npos) << line;
        // If a key appears twice, the later line's value wins.
        found[line.substr(0, c)] = line.substr(c + 1);
    }
    // Every line the program defines must be present with a non-empty value.
    for (const demo::LanguageLine& l : demo::languageLines()) {
        std::string key = std::string(l.window) + "." + l.control + "." + l.property;
        ASSERT_TRUE(found.count(key)) << key;
        EXPECT_FALSE(found[key].empty()) << key;
    }
#ifdef DAPPLEX_DEMO_TEST_HAS_DOCUMENT
    // Every text the document window asks for: its five view captions and
    // the captions of its progress display.
    for (int view = 0; view < document::kViewCount; ++view) {
        // operator[] inserts an empty value for a key that is absent, so a missing key fails here
        // as an empty text.
        const std::string key = "frmDocument.LocalisationVariable." + std::string(document::viewCaptionKey(view));
        EXPECT_FALSE(found[key].empty()) << key;
    }
    for (const document::ProgressCaption caption : document::kProgressCaptions) {
        const std::string key = "frmDocument.LocalisationVariable." + std::string(document::progressCaptionKey(caption));
        EXPECT_FALSE(found[key].empty()) << key;
    }
#endif
    // Texts into which the program puts a folder carry the place for it.
    for (const char* key : {"global.LocalisationVariable.NotInstalled", "global.LocalisationVariable.NotSaving",
                            "frmInstall.LocalisationVariable.InstallTo"})
        EXPECT_NE(found[key].find("%s"), std::string::npos) << key;
    // In a message box the folder stands on a line of its own, which the box
    // keeps whole.
    for (const char* key : {"global.LocalisationVariable.NotInstalled", "global.LocalisationVariable.NotSaving",
                            "global.LocalisationVariable.HelpNotOpened"})
        EXPECT_NE(found[key].find("\\n%s\\n"), std::string::npos) << key << ": " << found[key];
}

TEST_F(ProgramFolderTest, InterfacesHaveEveryElementBitmapWithItsFrames)
{
    for (const demo::InterfaceLayout& layout : demo::interfaceLayouts()) {
        // Each layout has its own subfolder holding an Interface.txt and its element bitmaps.
        const std::string base = "Interfaces/" + layout.name + "/";
        std::vector<std::string> text = lines(base + "Interface.txt");
        // Returns the text after "key=" on the first line that begins with it. "(missing)" stands
        // in for an absent key, so a failed comparison shows a readable value.
        auto value = [&](const std::string& key) {
            for (const std::string& line : text)
                if (line.rfind(key + "=", 0) == 0)
                    return line.substr(key.size() + 1);
            return std::string("(missing)");
        };
        EXPECT_EQ(value("version"), demo::kProgramVersion);
        EXPECT_EQ(value("resolution"), std::to_string(layout.width) + "x" + std::to_string(layout.height));

        // Each whole-screen bitmap must read and must not be empty.
        for (const char* whole : {"background", "title", "viewport", "screenshot"})
            EXPECT_FALSE(bitmap(base + whole + ".bmp").empty()) << base << whole;
        EXPECT_EQ(bitmap(base + "background.bmp").width, layout.width);
        // The percent bar bitmap must have an even width.
        EXPECT_EQ(bitmap(base + "percentbar.bmp").width % 2, 0);

        // An element bitmap is its frames laid side by side, each p.w wide. Its width is p.w times
        // frames, and its height is one frame's height.
        auto checkFrames = [&](const demo::ElementPlace& p, int frames) {
            host::Image image = bitmap(base + p.tag + ".bmp");
            ASSERT_EQ(image.width, p.w * frames) << p.tag;
            ASSERT_EQ(image.height, p.h) << p.tag;
            // The pointer-over frame must differ from the normal one.
            bool differs = false;
            // Compares frame 0 with frame 1 pixel by pixel and stops at the first difference.
            for (int y = 0; y < p.h && !differs; ++y)
                for (int x = 0; x < p.w && !differs; ++x)
                    differs = image.at(x, y) != image.at(x + p.w, y);
            EXPECT_TRUE(differs) << p.tag;
            std::string line = value(p.tag);
            // The inner find locates the first comma, and the outer find locates the second. Only
            // "x,y" is kept, so "40,12,showalways" becomes "40,12". With a single comma the outer
            // find gives npos, and the whole line is compared.
            EXPECT_EQ(line.substr(0, line.find(',', line.find(',') + 1)), std::to_string(p.x) + "," + std::to_string(p.y));
            // Every element must lie wholly inside the layout's resolution.
            EXPECT_LE(p.x + p.w, layout.width) << p.tag;
            EXPECT_LE(p.y + p.h, layout.height) << p.tag;
        };
        // Exactly 5 steps and 13 buttons are expected in every layout.
        ASSERT_EQ(layout.steps.size(), 5u);
        for (const demo::ElementPlace& s : layout.steps)
            checkFrames(s, demo::kStepFrames);
        ASSERT_EQ(layout.buttons.size(), 13u);
        for (const demo::ElementPlace& b : layout.buttons)
            checkFrames(b, demo::kButtonFrames);
        // Buttons that belong to no step's group start hidden unless shown.
        for (const char* tag : {"save", "close", "hide", "help"})
            EXPECT_NE(value(tag).find(",showalways"), std::string::npos) << tag;
    }
    // These bitmaps sit once at the root of Interfaces, shared by all layouts.
    for (const char* shared : {"splash", "introscreen", "listback"})
        EXPECT_FALSE(bitmap(std::string("Interfaces/") + shared + ".bmp").empty());
    host::Image intro = bitmap("Interfaces/introscreen.bmp");
    EXPECT_EQ(intro.width, 800);
    EXPECT_EQ(intro.height, 600);
}

TEST_F(ProgramFolderTest, MasksMatchTheirShadingAndHoldOnlyRegionColours)
{
    const std::string base = std::string("skins/") + demo::kBaseSkinFolder + "/";
    const std::string templ = std::string("skins/") + demo::kTemplateFolder + "/";
    std::set<std::uint32_t> regionColours;
    // The set of colours the masks are allowed to use, one per paint region.
    for (const demo::PaintRegion& r : demo::paintRegions())
        regionColours.insert(r.maskColour);
    // There must be at least six distinct region colours, and none may be 0. Zero marks mask
    // pixels that belong to no region, and the loop below skips them.
    ASSERT_GE(regionColours.size(), 6u);
    ASSERT_FALSE(regionColours.count(0));

    std::set<std::uint32_t> used;
    for (const char* name : {"left", "top", "front", "rear", "right", "main", "preview", "consist"}) {
        host::Image shading = bitmap(base + name + ".bmp");
        host::Image mask = bitmap(templ + name + "_mask.bmp");
        // Mask and shading must be the same size, so (x, y) names the same point in both.
        ASSERT_EQ(mask.width, shading.width) << name;
        ASSERT_EQ(mask.height, shading.height) << name;
        std::map<std::uint32_t, std::pair<int, int>> shadeRange; // region -> darkest, lightest green
        for (int y = 0; y < mask.height; ++y)
            for (int x = 0; x < mask.width; ++x) {
                std::uint32_t m = mask.at(x, y);
                if (m == 0)
                    continue;
                // Every non-zero mask pixel must be a region colour. The message prints the colour
                // in hex and its position.
                ASSERT_TRUE(regionColours.count(m)) << name << " has the colour " << std::hex << m << " at " << std::dec << x << "," << y;
                used.insert(m);
                // Bits 8 to 15 of the shading pixel, which is its green channel.
                int g = int((shading.at(x, y) >> 8) & 0xFF);
                // A region's range starts at (g, g) on its first pixel. The next two lines widen
                // it to the darkest and lightest green seen.
                auto [it, fresh] = shadeRange.try_emplace(m, g, g);
                it->second.first = std::min(it->second.first, g);
                it->second.second = std::max(it->second.second, g);
            }
        // Painted regions carry light and shade, not a flat grey.
        for (const auto& [region, range] : shadeRange)
            EXPECT_GT(range.second - range.first, 40) << name << " region " << std::hex << region;
    }
    // Together with the check above, the eight masks use every region colour and no other.
    EXPECT_EQ(used, regionColours);
}

TEST_F(ProgramFolderTest, EachViewLiesInTheTextureSheetWhereItsPlacementFileSays)
{
    const std::string base = std::string("skins/") + demo::kBaseSkinFolder + "/";
    const std::string templ = std::string("skins/") + demo::kTemplateFolder + "/";
    // The main mask is the whole texture sheet, and each view's mask must appear inside it.
    host::Image main = bitmap(templ + "main_mask.bmp");
    int flipped = 0;
    for (const char* view : {"left", "top", "front", "rear", "right"}) {
        int x = 0, y = 0;
        bool turned = false;
        // The placement file is read line by line. Lines starting with "//" are skipped, "flipped"
        // marks a turned view, and lines starting with x or y give the number after '='. For
        // example, "x=128" sets x to 128.
        for (std::string line : lines(base + view + ".txt")) {
            if (line.rfind("//", 0) == 0)
                continue;
            if (line == "flipped")
                turned = true;
            else if (line[0] == 'x')
                x = std::stoi(line.substr(line.find('=') + 1));
            else if (line[0] == 'y')
                y = std::stoi(line.substr(line.find('=') + 1));
        }
        // bool adds as 0 or 1, counting turned views.
        flipped += turned;
        host::Image mask = bitmap(templ + view + "_mask.bmp");
        // In a turned view the placement is in the turned sheet's pixels.
        for (int j = 0; j < mask.height; ++j)
            for (int i = 0; i < mask.width; ++i) {
                // The view's pixel (i, j) lies at (x + i, y + j) in the sheet.
                int sx = x + i, sy = y + j;
                // A turned view is rotated half a turn, so both coordinates are mirrored. In a
                // sheet 512 wide, sx 0 becomes 511.
                if (turned) {
                    sx = main.width - 1 - sx;
                    sy = main.height - 1 - sy;
                }
                ASSERT_EQ(main.at(sx, sy), mask.at(i, j)) << view << " at " << i << "," << j;
            }
    }
    // Exactly one of the five views is turned.
    EXPECT_EQ(flipped, 1);
}

TEST_F(ProgramFolderTest, TemplateNamesItsBaseSkinAndTheTrainAssetCarriesTheMarkers)
{
    const std::string base = std::string("skins/") + demo::kBaseSkinFolder + "/";
    const std::string templ = std::string("skins/") + demo::kTemplateFolder + "/";
    std::vector<std::string> baseConfig = lines(base + "config.txt");
    std::vector<std::string> templateConfig = lines(templ + "config.txt");
    // tagValue keeps the quotes, so the expected values include them.
    EXPECT_EQ(tagValue(baseConfig, "kind"), "\"dapplex-skin\"");
    EXPECT_EQ(tagValue(templateConfig, "kind"), "\"dapplex-template\"");
    EXPECT_FALSE(tagValue(baseConfig, "kuid").empty());
    // The template points to its base skin by the base skin's kuid value.
    EXPECT_EQ(tagValue(templateConfig, "dapplex-skin"), tagValue(baseConfig, "kuid"));

    std::string train = read(base + "train/config.txt");
    // The marker line must stand whole, with CR LF on both sides, so it cannot be the file's first
    // line.
    EXPECT_NE(train.find("\r\nkelmor-product \"dapplex 1.3 template\"\r\n"), std::string::npos);
    EXPECT_NE(train.find("painted_company"), std::string::npos);
    EXPECT_NE(train.find("painted_origin"), std::string::npos);
    // The train asset must carry a kuid different from the base skin's.
    EXPECT_NE(tagValue(lines(base + "train/config.txt"), "kuid"), tagValue(baseConfig, "kuid"));
    // The save road exports the catalogue pictures into the art folder.
    EXPECT_FALSE(bitmap(base + "train/" + demo::kBaseSkinFolder + "_art/preview.bmp").empty());
}

TEST_F(ProgramFolderTest, PaletteLogosHelpAndInstallSet)
{
    std::vector<std::string> palette = lines(demo::kPaletteFile);
    // 129 lines: a heading followed by 128 entries.
    ASSERT_EQ(palette.size(), 129u);
    EXPECT_EQ(palette[0].rfind("Brantel Dapplex Palette File made with version ", 0), 0u);
    for (std::size_t i = 1; i < palette.size(); ++i) {
        const std::string& l = palette[i];
        // An entry is a space, one or more digits and a closing space. find_first_not_of from
        // index 1 must land on the last character. " 16777215 " passes; " 12a " fails.
        ASSERT_TRUE(l.size() >= 3 && l.front() == ' ' && l.back() == ' ' &&
                    l.find_first_not_of("0123456789", 1) == l.size() - 1)
            << l;
        // stoul skips the leading space, and the number must fit in 24 bits.
        EXPECT_LE(std::stoul(l), 0xFFFFFFul);
    }

    std::map<std::string, int> groups;
    // Only the written files are checked. The images in the pairs are not compared.
    for (const auto& [file, image] : demo::drawLogos()) {
        host::Image logo = bitmap("logos/" + file);
        // The top-left pixel of each logo must be the key colour.
        EXPECT_EQ(logo.at(0, 0), demo::kLogoKey) << file;
        // The name stops at the first dot.
        std::string name = file.substr(0, file.find('.'));
        char last = name.back();
        // A name ending in a digit or in a to d counts toward a group named by the text before its
        // last space. "Foo 2.bmp" counts for "Foo". A name with no space forms a group under its
        // whole name.
        if ((last >= '0' && last <= '9') || (last >= 'a' && last <= 'd'))
            ++groups[name.substr(0, name.rfind(' '))];
    }
    // At least two groups must have two or more members.
    EXPECT_GE(std::count_if(groups.begin(), groups.end(), [](const auto& g) { return g.second >= 2; }), 2);

    EXPECT_NE(read(demo::kHelpFile).find("<html"), std::string::npos);
    // The product marker file must be present in the install set.
    EXPECT_TRUE(host::resolvePath(path(std::string("_inst/") + demo::kProductMarker)));
    // The installed template config must be byte for byte the one under skins.
    EXPECT_EQ(read(std::string("_inst/World/Custom/Dapplex/") + demo::kTemplateFolder + "/config.txt"),
              read(std::string("skins/") + demo::kTemplateFolder + "/config.txt"));
}

} // namespace
