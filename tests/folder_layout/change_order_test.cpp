// Row order, row coordinates and page rectangles.

#include "winapi/folder_layout.h"

#include <gtest/gtest.h>

#include <vector>

using namespace korvel;

namespace {

TabGeometry computed(std::vector<int> extents, FolderBox box, Layout layout) {
    TabLayoutInput in;
    for (int e : extents)
        in.tabs.push_back({e, 0, 0, true});
    in.box = box;
    in.nLayOut = layout;
    return CALPOSITION(in);
}

const std::vector<int> kSix{30, 40, 50, 60, 70, 80}; // rows {1..4} {5, 6} at width 300

} // namespace

TEST(ChangeOrder, SelectedRowMovesNextToThePagesInEveryLayout) {
    const FolderBox box{300, 300, 25};
    struct Case {
        Layout layout;
        TabPos tab1; // outer row after the move
        TabPos tab5; // inner row after the move
        TabPos tab6;
        PageRect rect;
    };
    const Case cases[] = {
        {Layout::Top, {3, 1}, {3, 25}, {152, 25}, {51, 2, 295, 298}},
        {Layout::Left, {1, 3}, {25, 3}, {25, 152}, {2, 51, 247, 298}},
        {Layout::Bottom, {3, 274}, {3, 249}, {152, 249}, {2, 2, 295, 248}},
        {Layout::Right, {274, 3}, {249, 3}, {249, 152}, {2, 2, 245, 298}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.layout));
        TabGeometry g = computed(kSix, box, c.layout);
        const auto rect = change_order(g, 5, box);
        ASSERT_TRUE(rect);
        EXPECT_EQ(*rect, c.rect);
        EXPECT_EQ(g.aOrder, (std::vector<int>{2, 1}));
        EXPECT_EQ(g.aPos[0], c.tab1);
        EXPECT_EQ(g.aPos[3].x + g.aPos[3].y, c.tab1.x + c.tab1.y + 217); // same row, same place
        EXPECT_EQ(g.aPos[4], c.tab5);
        EXPECT_EQ(g.aPos[5], c.tab6);

        // Selecting in row 1 again restores the computed geometry.
        const TabGeometry fresh = computed(kSix, box, c.layout);
        ASSERT_TRUE(change_order(g, 2, box));
        EXPECT_EQ(g, fresh);
    }
}

TEST(ChangeOrder, RotationOfThreeRows) {
    const FolderBox box{300, 289, 25};
    TabGeometry g = computed({30, 400, 40}, box, Layout::Top); // one tab per row
    ASSERT_TRUE(change_order(g, 2, box));
    EXPECT_EQ(g.aOrder, (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(g.aPos[1].y, 50);
    EXPECT_EQ(g.aPos[2].y, 25);
    EXPECT_EQ(g.aPos[0].y, 1);
    ASSERT_TRUE(change_order(g, 3, box));
    EXPECT_EQ(g.aOrder, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ((std::vector<int>{g.aPos[2].y, g.aPos[0].y, g.aPos[1].y}),
              (std::vector<int>{50, 25, 1}));

    // A selection in no row leaves the order alone but still answers the page rectangle.
    for (int option : {0, 4, -3}) {
        TabGeometry same = g;
        const auto rect = change_order(same, option, box);
        ASSERT_TRUE(rect);
        EXPECT_EQ(same, g);
        EXPECT_EQ(*rect, (PageRect{76, 2, 295, 287}));
    }
}

TEST(ChangeOrder, NothingWithoutRows) {
    TabGeometry empty;
    EXPECT_FALSE(change_order(empty, 1, {}));
    EXPECT_FALSE(default_page_rect(empty, {}, 0));

    TabGeometry bad = computed(kSix, {300, 300, 25}, Layout::Top);
    bad.aOrder = {0, 1};
    EXPECT_FALSE(change_order(bad, 1, {}));
    bad.aOrder = {1, 2};
    bad.aLines[1].push_back(7);
    EXPECT_FALSE(change_order(bad, 1, {}));
    bad.aLines[1].pop_back();
    bad.aSizes.pop_back();
    EXPECT_FALSE(default_page_rect(bad, {}, 0));
}

// A page that moves down when a row is added keeps its bottom on the folder's: the height is
// measured from the new top, never from where the page was before.
TEST(ChangeOrder, PagePlacementMeasuresFromTheNewTop) {
    EXPECT_EQ(page_placement({51, 2, 295, 298}), (PagePlacement{51, 2, 295, 247}));
    EXPECT_EQ(page_placement({2, 2, 295, 298}), (PagePlacement{2, 2, 295, 296}));
    EXPECT_EQ(page_placement({400, 2, -5, 298}), (PagePlacement{400, 2, 0, 0}));
}

TEST(ChangeOrder, DefaultPageRectangles) {
    const FolderBox box{300, 300, 25};
    struct Case {
        Layout layout;
        int rows_before;
        PagePlacement expected;
    };
    const Case cases[] = {
        {Layout::Top, 0, {52, 2, 295, 245}},
        {Layout::Left, 0, {2, 52, 295, 245}},
        {Layout::Bottom, 2, {2, 2, 295, 271}},
        {Layout::Right, 2, {2, 2, 270, 296}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.layout));
        const auto rect = default_page_rect(computed(kSix, box, c.layout), box, c.rows_before);
        ASSERT_TRUE(rect);
        EXPECT_EQ(*rect, c.expected);
    }
    // A single TOP row lies at y 1.
    const auto single =
        default_page_rect(computed(kSix, {545, 289, 25}, Layout::Top), {545, 289, 25}, 0);
    ASSERT_TRUE(single);
    EXPECT_EQ(*single, (PagePlacement{28, 2, 540, 258}));
}
