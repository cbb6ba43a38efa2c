#include "main_window/anchor_layout.h"

#include <gtest/gtest.h>

namespace vellumor {
namespace {

constexpr LayoutSize kDesigned{603, 524};

TEST(AnchorLayoutTest, ScaleRoundsLikeMulDiv) {
    struct Case {
        int value, dpi, expected;
    };
    const Case cases[] = {
        {603, 96, 603},  {603, 144, 905}, {11, 144, 17}, {13, 120, 16}, {5, 120, 6},
        {-11, 144, -17}, {-11, 120, -14}, {1, 48, 1},    {1, 47, 0},    {0, 192, 0},
        {75, 192, 150},  {21, 168, 37},   {-1, 48, -1},  {3, 16, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(ScaleToDpi(c.value, c.dpi), c.expected) << c.value << "@" << c.dpi;
}

TEST(AnchorLayoutTest, DesignedSizeGivesDesignedRectangles) {
    const LayoutRect rect{511, 304, 75, 33};
    for (unsigned anchors : {0u, 1u | 2u, 2u | 4u, 1u | 2u | 4u | 8u, 1u | 8u}) {
        EXPECT_EQ(PlaceAnchored(rect, anchors, kDesigned, kDesigned, 96), rect) << anchors;
    }
}

TEST(AnchorLayoutTest, GrowthFollowsTheAnchors) {
    const LayoutSize bigger{703, 574};  // 100 wider, 50 higher
    const LayoutRect rect{16, 290, 480, 109};
    struct Case {
        unsigned anchors;
        LayoutRect expected;
    };
    const Case cases[] = {
        {kAnchorLeft | kAnchorTop, {16, 290, 480, 109}},
        {kAnchorLeft | kAnchorTop | kAnchorRight, {16, 290, 580, 109}},
        {kAnchorTop | kAnchorRight, {116, 290, 480, 109}},
        {kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom, {16, 290, 580, 159}},
        {kAnchorLeft | kAnchorBottom, {16, 340, 480, 109}},
        {0, {66, 315, 480, 109}},
    };
    for (const Case& c : cases) EXPECT_EQ(PlaceAnchored(rect, c.anchors, kDesigned, bigger, 96), c.expected);
}

TEST(AnchorLayoutTest, ScaledDpiScalesFirstThenGrows) {
    // At 150 % the designed client is 905 x 786; 20 more pixels of width go to a stretching control.
    const LayoutRect edit{16, 24, 480, 21};
    EXPECT_EQ(PlaceAnchored(edit, kAnchorLeft | kAnchorTop | kAnchorRight, kDesigned, {905, 786}, 144),
              (LayoutRect{24, 36, 720, 32}));
    EXPECT_EQ(PlaceAnchored(edit, kAnchorLeft | kAnchorTop | kAnchorRight, kDesigned, {925, 786}, 144),
              (LayoutRect{24, 36, 740, 32}));
    const LayoutRect button{511, 472, 75, 33};
    EXPECT_EQ(PlaceAnchored(button, kAnchorTop | kAnchorRight, kDesigned, {925, 786}, 144),
              (LayoutRect{787, 708, 113, 50}));
}

TEST(AnchorLayoutTest, ShrinkingNeverGivesNegativeSizes) {
    const LayoutRect rect{16, 290, 480, 109};
    LayoutRect placed = PlaceAnchored(rect, 15u, kDesigned, {0, 0}, 96);
    EXPECT_EQ(placed.width, 0);
    EXPECT_EQ(placed.height, 0);
}

}  // namespace
}  // namespace vellumor
