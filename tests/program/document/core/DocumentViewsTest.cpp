// Painting regions across the five views, the undo and redo walk, the fill.
#include "document/core/DocumentViews.h"

#include "program/document/ImageFixtures.h"

#include <gtest/gtest.h>

namespace {

using document::DocumentViews;
using document::Rgb;

constexpr std::uint32_t kMaskA = 0x00100000u, kMaskB = 0x00002000u, kMaskC = 0x00000030u;
constexpr Rgb kA = Rgb::fromPixel(kMaskA), kB = Rgb::fromPixel(kMaskB), kC = Rgb::fromPixel(kMaskC);
constexpr Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0};

// Five views of white shading; every view shows regions A and B, the front
// view also C, and black where nothing is painted.
DocumentViews fixtureViews()
{
    DocumentViews d;
    for (int i = 0; i < document::kViewCount; ++i) {
        auto& v = d.views[std::size_t(i)];
        v.source = host::Image(4, 1, 0xFFFFFF);
        v.mask = fixtures::imageOf({{kMaskA, kMaskB, i == document::ViewFront ? kMaskC : 0, 0}});
        v.working = v.source;
        v.rect = document::Rect::of(*v.source);
    }
    return d;
}

std::uint32_t workingAt(const DocumentViews& d, int view, int x)
{
    return d.views[std::size_t(view)].working->at(x, 0) & 0xFFFFFF;
}

TEST(DocumentViews, PaintRecordText)
{
    const document::PaintRecord r{-1, {255, 0, 0}, {12, 200, 7}, {255, 255, 255}};
    EXPECT_EQ("paint\t-1\t255\t0\t0\t12\t200\t7\t255\t255\t255", r.text());
    const auto back = document::PaintRecord::parse("PAINT\t-1\t255\t0\t0\t12\t200\t7\t255\t255\t255");
    ASSERT_TRUE(back);
    EXPECT_EQ(r.maskColour, back->maskColour);
    EXPECT_EQ(r.previousColour, back->previousColour);
    EXPECT_FALSE(document::PaintRecord::parse("top"));
    EXPECT_FALSE(document::PaintRecord::parse("paint\t-1\t255\t0\t0\t12\t200\t7\t255\t255"));
}

TEST(DocumentViews, PaintReachesEveryViewAndIsRecorded)
{
    DocumentViews d = fixtureViews();
    EXPECT_TRUE(d.paintRegion(document::ViewTop, 0, 0, kRed, nullptr));
    for (int i = 0; i < document::kViewCount; ++i) {
        EXPECT_EQ(0xFF0000u, workingAt(d, i, 0)) << i;
        EXPECT_EQ(0xFFFFFFu, workingAt(d, i, 1)) << i;
    }
    EXPECT_EQ("16\t0\t0\t255\t0\t0", d.colourMap.item(0));
    EXPECT_EQ((std::vector<std::string>{"top", "paint\t-1\t255\t0\t0\t16\t0\t0\t255\t255\t255"}), d.history.items());
    EXPECT_EQ(1u, d.history.index());

    // A black mask pixel and points just outside the view paint nothing.
    EXPECT_FALSE(d.paintRegion(document::ViewTop, 3, 0, kBlue, nullptr));
    EXPECT_FALSE(d.paintRegion(document::ViewTop, 4, 0, kBlue, nullptr));
    EXPECT_FALSE(d.paintRegion(document::ViewTop, -1, 0, kBlue, nullptr));
    EXPECT_FALSE(d.paintRegion(document::ViewTop, 0, 1, kBlue, nullptr));
    EXPECT_EQ(1u, d.history.index());
}

TEST(DocumentViews, UndoAndRedoWalk)
{
    DocumentViews d = fixtureViews();
    d.paintRegion(document::ViewLeft, 0, 0, kRed, nullptr);   // A red
    d.paintRegion(document::ViewLeft, 1, 0, kBlue, nullptr);  // B blue
    EXPECT_TRUE(d.undo(nullptr));
    EXPECT_TRUE(d.undo(nullptr));
    EXPECT_EQ(0u, d.history.index());
    EXPECT_EQ(0xFFFFFFu, workingAt(d, document::ViewRight, 0));
    EXPECT_EQ(0xFFFFFFu, workingAt(d, document::ViewRight, 1));
    // Undoing a paint of a region without an entry leaves a white entry.
    EXPECT_EQ((std::vector<std::string>{"16\t0\t0\t255\t255\t255", "0\t32\t0\t255\t255\t255"}), d.colourMap.items());
    EXPECT_FALSE(d.undo(nullptr));
    EXPECT_EQ(0u, d.history.index());

    EXPECT_TRUE(d.redo(nullptr));
    EXPECT_EQ(1u, d.history.index());
    EXPECT_EQ(0xFF0000u, workingAt(d, document::ViewRight, 0));
    EXPECT_EQ(0xFFFFFFu, workingAt(d, document::ViewRight, 1));
    EXPECT_EQ(kRed, d.colourMap.lookup(kA));

    // A new paint after the undo drops the B record: redo has nothing left.
    d.paintRegion(document::ViewFront, 2, 0, kGreen, nullptr);
    EXPECT_EQ(3u, d.history.items().size());
    EXPECT_EQ(2u, d.history.index());
    EXPECT_FALSE(d.redo(nullptr));
    EXPECT_EQ(0xFFFFFFu, workingAt(d, document::ViewFront, 1));
    EXPECT_EQ(0x00FF00u, workingAt(d, document::ViewFront, 2));
}

TEST(DocumentViews, FillEntersMaskColoursInTheOrderMetAndNoneForBlack)
{
    DocumentViews d = fixtureViews();
    d.colourMap.add("0\t0\t48\t1\t2\t3");  // C already has an entry: changed in place
    d.paintRegion(document::ViewLeft, 0, 0, kRed, nullptr);
    d.fillAllRegions(kBlue, nullptr);
    d.history.clear();
    EXPECT_EQ((std::vector<std::string>{"0\t0\t48\t0\t0\t255", "16\t0\t0\t0\t0\t255", "0\t32\t0\t0\t0\t255"}),
              d.colourMap.items());
    EXPECT_FALSE(d.colourMap.contains({0, 0, 0}));
    for (int i = 0; i < document::kViewCount; ++i) {
        EXPECT_EQ(0x0000FFu, workingAt(d, i, 0));
        EXPECT_EQ(0xFFFFFFu, workingAt(d, i, 3));
    }
    EXPECT_FALSE(d.undo(nullptr));
    d.paintRegion(document::ViewLeft, 1, 0, kGreen, nullptr);
    EXPECT_TRUE(d.undo(nullptr));
    EXPECT_EQ(0x0000FFu, workingAt(d, document::ViewLeft, 1));
    EXPECT_TRUE(d.redo(nullptr));
    EXPECT_EQ(0x00FF00u, workingAt(d, document::ViewLeft, 1));
}

TEST(DocumentViews, NoisyMaskFillKeepsOneEntryPerColour)
{
    // Alternating colours re-enter the map at every pixel; the index keeps
    // this linear and the map still holds one entry per colour.
    DocumentViews d;
    auto& v = d.views[0];
    v.source = host::Image(512, 64, 0xFFFFFF);
    v.mask = host::Image(512, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 512; ++x)
            v.mask->at(x, y) = std::uint32_t(1 + (x + y * 512) % 4000);
    v.working = v.source;
    v.rect = document::Rect::of(*v.source);
    d.fillAllRegions(kRed, nullptr);
    EXPECT_EQ(4000u, d.colourMap.count());
    EXPECT_EQ("0\t0\t1\t255\t0\t0", d.colourMap.item(0));
}

// A mask of more colours than a colour map takes from a fill (every pixel
// its own, as a photograph's) is refused by the fill before it changes
// anything; the mask colours that already have an entry take no room.
TEST(DocumentViews, AFillThatWouldLeaveMoreEntriesThanTheMapTakesChangesNothing)
{
    constexpr std::size_t kMost = document::kMostFilledColourMapEntries;
    DocumentViews d = fixtureViews();
    d.paintRegion(document::ViewLeft, 0, 0, kRed, nullptr);
    auto& v = d.views[document::ViewTop];
    v.source = host::Image(1024, int(kMost / 1024 + 1), 0xFFFFFF);
    v.mask = host::Image(v.source->width, v.source->height);
    for (std::size_t i = 0; i < kMost - 3; ++i)
        v.mask->at(int(i % 1024), int(i / 1024)) = std::uint32_t(0x400000 + i);
    v.working = v.source;
    v.rect = document::Rect::of(*v.source);
    // With A's entry, regions B and C and the new colours make one more
    // than the map keeps.
    d.colourMap.add("one entry more");
    const std::vector<std::string> entries = d.colourMap.items();
    EXPECT_FALSE(d.fillAllRegions(kBlue, nullptr));
    EXPECT_EQ(d.colourMap.items(), entries);
    EXPECT_EQ(0xFF0000u, workingAt(d, document::ViewLeft, 0));
    EXPECT_EQ(0xFFFFFFu, workingAt(d, document::ViewLeft, 1));
    EXPECT_EQ(0xFFFFFFu, v.working->at(0, 0) & 0xFFFFFF);
    EXPECT_EQ(2u, d.history.items().size()) << "the paint before can still be undone";

    // The fixture's own masks, and a map that B and C fill to the bound.
    d = fixtureViews();
    d.colourMap.set(kA, kRed);
    for (std::size_t i = 3; i < kMost; ++i)
        d.colourMap.add("x");
    EXPECT_TRUE(d.fillAllRegions(kBlue, nullptr));
    EXPECT_EQ(kMost, d.colourMap.count());
    EXPECT_EQ(0x0000FFu, workingAt(d, document::ViewLeft, 0));
    EXPECT_EQ(0x0000FFu, workingAt(d, document::ViewFront, 2));
}

TEST(DocumentViews, ColouringStopsAtAnUnusableMask)
{
    DocumentViews d = fixtureViews();
    d.colourMap.set(kA, kRed);
    d.views[document::ViewTop].mask.reset();
    EXPECT_EQ(document::ColouringResult::MaskUnusable, d.colourFromColourMap(document::kNoView, nullptr));
    EXPECT_EQ(0xFF0000u, workingAt(d, document::ViewLeft, 0));
    EXPECT_EQ(0xFFFFFFu, workingAt(d, document::ViewFront, 0)) << "no view after the unusable one is coloured";

    // A view without shading is passed over.
    d.views[document::ViewTop].mask = d.views[document::ViewLeft].mask;
    d.views[document::ViewTop].source.reset();
    EXPECT_EQ(document::ColouringResult::Done, d.colourFromColourMap(document::kNoView, nullptr));
    EXPECT_EQ(0xFF0000u, workingAt(d, document::ViewRight, 0));
}

TEST(DocumentViews, PipetteReadsTheMaskColour)
{
    DocumentViews d = fixtureViews();
    d.colourMap.set(kB, {10, 20, 30});
    EXPECT_EQ((Rgb{10, 20, 30}), d.colourMap.lookup(d.maskColourAt(document::ViewLeft, 1, 0)));
    EXPECT_EQ(document::kWhite, d.colourMap.lookup(d.maskColourAt(document::ViewLeft, 0, 0)));
    EXPECT_EQ(document::kBlack, d.maskColourAt(document::ViewLeft, 4, 0));
    EXPECT_EQ(kC, d.maskColourAt(document::ViewFront, 2, 0));
}

} // namespace
