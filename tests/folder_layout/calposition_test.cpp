// Tab geometry: row breaking, justification and positions in the four layouts.

#include "winapi/folder_layout.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using namespace korvel;

namespace {

// Sentinel passed to tabs_of in place of an extent; no extent in these tables is negative, so -1
// can't be mistaken for one.
constexpr int kHidden = -1;

// Tabs with the given text extents and no bitmap; kHidden marks a hidden tab (extent 50).
std::vector<TabMeasure> tabs_of(std::vector<int> extents) {
    std::vector<TabMeasure> tabs;
    for (int e : extents)
        tabs.push_back(e == kHidden ? TabMeasure{50, 0, 0, false} : TabMeasure{e, 0, 0, true});
    return tabs;
}

// At width 545 all six fit one row, the last ending at 368 + 100 = 468; at width 300 they need two
// rows.
const std::vector<int> kSix{30, 40, 50, 60, 70, 80}; // sizes 50, 60, ... 100

// One table row: the input fields, then the expected result. lines holds the 1-based tab numbers
// of each row in computed order; sizes and pos hold one entry per tab. pos is the tab's corner,
// with x running along the strip in TOP and BOTTOM and y along it in LEFT and RIGHT.
struct CalCase {
    const char* name;
    std::vector<TabMeasure> tabs;
    FolderBox box;
    Layout layout;
    bool stretch;
    std::vector<std::vector<int>> lines;
    std::vector<int> sizes;
    std::vector<TabPos> pos;
};

// nSeparator keeps its default, which is what spaces the expected positions 3 apart: 56 = 3 + 50 +
// 3.
TabLayoutInput input_of(const CalCase& c) {
    TabLayoutInput in;
    in.tabs = c.tabs;
    in.box = c.box;
    in.nLayOut = c.layout;
    in.lStretch = c.stretch;
    return in;
}

} // namespace

TEST(CalPosition, FirstComputationTable) {
    const std::vector<TabMeasure> bmp{{30, 16, 12, true}};
    // Worked break at width 300: the first row fills 3 + 50 + 3 + 60 + 3 + 70 + 3 + 80 = 272, and
    // adding 3 + 90 passes 297 (M - S), so tab 5 starts row 2. Both rows are then widened to end
    // at 297 (220 + 77, 152 + 145) even with stretch off. In TOP, row 1 lies at y 25, nearest the
    // pages, and row 2 at y 1. With stretch on at 545, the single row ends at 445 + 97 = 542.
    const CalCase cases[] = {
        {"single row at y 1, sizes text + 20",
         tabs_of(kSix),
         {545, 289, 25},
         Layout::Top,
         false,
         {{1, 2, 3, 4, 5, 6}},
         {50, 60, 70, 80, 90, 100},
         {{3, 1}, {56, 1}, {119, 1}, {192, 1}, {275, 1}, {368, 1}}},
        {"stretch justifies the row to end at M - S",
         tabs_of(kSix),
         {545, 289, 25},
         Layout::Top,
         true,
         {{1, 2, 3, 4, 5, 6}},
         {86, 86, 85, 85, 85, 97},
         {{3, 1}, {92, 1}, {181, 1}, {269, 1}, {357, 1}, {445, 1}}},
        {"two rows, tab 5 overflows and moves alone",
         tabs_of(kSix),
         {300, 289, 25},
         Layout::Top,
         false,
         {{1, 2, 3, 4}, {5, 6}},
         {70, 69, 69, 77, 146, 145},
         {{3, 25}, {76, 25}, {148, 25}, {220, 25}, {3, 1}, {152, 1}}},
        {"a break at the last tab moves the last two tabs",
         tabs_of(kSix),
         {400, 289, 25},
         Layout::Top,
         false,
         {{1, 2, 3, 4}, {5, 6}},
         {97, 96, 96, 96, 196, 195},
         {{3, 25}, {103, 25}, {202, 25}, {301, 25}, {3, 1}, {202, 1}}},
        {"a break at the last tab with one tab before it moves the last tab alone",
         tabs_of({60, 80}),
         {150, 289, 25},
         Layout::Top,
         false,
         {{1}, {2}},
         {144, 144},
         {{3, 25}, {3, 1}}},
        {"a hidden tab has size 0 and the position of the next one",
         tabs_of({30, 40, kHidden, 60, 70, 80}),
         {545, 289, 25},
         Layout::Top,
         false,
         {{1, 2, 3, 4, 5, 6}},
         {50, 60, 0, 80, 90, 100},
         {{3, 1}, {56, 1}, {119, 1}, {119, 1}, {202, 1}, {295, 1}}},
        {"a hidden first tab withholds the justification rest",
         tabs_of({kHidden, 40, 50, 60, 70, 80}),
         {545, 289, 25},
         Layout::Top,
         true,
         {{1, 2, 3, 4, 5, 6}},
         {0, 105, 105, 105, 105, 105},
         {{3, 1}, {3, 1}, {111, 1}, {219, 1}, {327, 1}, {435, 1}}},
        {"TOP two rows",
         tabs_of(kSix),
         {300, 545, 25},
         Layout::Top,
         false,
         {{1, 2, 3, 4}, {5, 6}},
         {70, 69, 69, 77, 146, 145},
         {{3, 25}, {76, 25}, {148, 25}, {220, 25}, {3, 1}, {152, 1}}},
        {"BOTTOM two rows, row 1 at the top of the strip",
         tabs_of(kSix),
         {300, 545, 25},
         Layout::Bottom,
         false,
         {{1, 2, 3, 4}, {5, 6}},
         {70, 69, 69, 77, 146, 145},
         {{3, 494}, {76, 494}, {148, 494}, {220, 494}, {3, 519}, {152, 519}}},
        {"LEFT measures along the height",
         tabs_of(kSix),
         {545, 300, 25},
         Layout::Left,
         false,
         {{1, 2, 3, 4}, {5, 6}},
         {70, 69, 69, 77, 146, 145},
         {{25, 3}, {25, 76}, {25, 148}, {25, 220}, {1, 3}, {1, 152}}},
        {"RIGHT two columns, column 1 leftmost",
         tabs_of(kSix),
         {545, 300, 25},
         Layout::Right,
         false,
         {{1, 2, 3, 4}, {5, 6}},
         {70, 69, 69, 77, 146, 145},
         {{494, 3}, {494, 76}, {494, 148}, {494, 220}, {519, 3}, {519, 152}}},
        {"TOP bitmap part is its width + 4",
         bmp,
         {545, 289, 25},
         Layout::Top,
         false,
         {{1}},
         {70},
         {{3, 1}}},
        {"LEFT bitmap part is its height + 4",
         bmp,
         {289, 545, 25},
         Layout::Left,
         false,
         {{1}},
         {66},
         {{1, 3}}},
        {"a single tab longer than the strip is cut to end at M - S",
         tabs_of({400}),
         {300, 289, 25},
         Layout::Top,
         false,
         {{1}},
         {294},
         {{3, 1}}},
        {"a long tab in the middle gets a row of its own",
         tabs_of({30, 400, 40}),
         {300, 289, 25},
         Layout::Top,
         false,
         {{1}, {2}, {3}},
         {294, 294, 294},
         {{3, 50}, {3, 25}, {3, 1}}},
        {"a row of hidden tabs only is left unjustified",
         tabs_of({30, kHidden, 400}),
         {300, 289, 25},
         Layout::Top,
         false,
         {{1}, {2}, {3}},
         {294, 0, 294},
         {{3, 50}, {3, 25}, {3, 1}}},
        {"all tabs hidden still form one row",
         tabs_of({kHidden, kHidden}),
         {300, 289, 25},
         Layout::Top,
         false,
         {{1, 2}},
         {0, 0},
         {{3, 1}, {3, 1}}},
        {"a folder without width degrades to empty tabs",
         tabs_of({30, 40}),
         {0, 289, 25},
         Layout::Top,
         false,
         {{1}, {2}},
         {0, 0},
         {{3, 25}, {3, 1}}},
        {"no tabs, no rows", {}, {300, 289, 25}, Layout::Top, false, {}, {}, {}},
    };
    // Each case runs on a fresh input; SCOPED_TRACE tags any failure with the case name.
    for (const CalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TabGeometry g = CALPOSITION(input_of(c));
        EXPECT_EQ(g.aLines, c.lines);
        EXPECT_EQ(g.aSizes, c.sizes);
        EXPECT_EQ(g.aPos, c.pos);
        // CALPOSITION alone never reorders rows, so the expected aOrder is the identity 1..rows,
        // and it is empty when there are no tabs.
        std::vector<int> order;
        for (std::size_t r = 1; r <= c.lines.size(); ++r)
            order.push_back(static_cast<int>(r));
        EXPECT_EQ(g.aOrder, order);
        // lMultiLine must be set exactly when there is more than one row, so a single row and an
        // empty result both give false.
        EXPECT_EQ(g.lMultiLine, c.lines.size() > 1);
        // The layout is passed through unchanged for the four valid values.
        EXPECT_EQ(g.nLayOut, c.layout);
    }
}

TEST(CalPosition, Recomputation) {
    TabLayoutInput in;
    in.tabs = tabs_of(kSix);
    in.box = {545, 289, 25};
    // wide is the reference geometry: all six tabs in one row at width 545.
    const TabGeometry wide = CALPOSITION(in);

    // Hiding and showing a tab puts it back where it was.
    in.tabs[2].visible = false;
    TabGeometry g = CALPOSITION(in);
    EXPECT_EQ(g.aSizes[2], 0);
    // The tab after the hidden one takes over its old position, x 119.
    EXPECT_EQ(g.aPos[3], wide.aPos[2]);
    in.tabs[2].visible = true;
    // Restoring visibility must reproduce the whole geometry, so nothing carries over between
    // calls.
    EXPECT_EQ(CALPOSITION(in), wide);

    // The last tab with one tab before it moves alone.
    TabLayoutInput two;
    // The same two-tab break as in the table, on an input that never went through a hidden state.
    two.tabs = tabs_of({60, 80});
    two.box = {150, 289, 25};
    EXPECT_EQ(CALPOSITION(two).aLines, (std::vector<std::vector<int>>{{1}, {2}}));
}

// A tab longer than the strip is cut on every computation, not only the first: the tabs around
// it keep moving when tabs are hidden or shown and when the folder is resized.
TEST(CalPosition, AnOverLongTabDoesNotFreezeTheLayout) {
    TabLayoutInput in;
    in.tabs = tabs_of({6, 600, 12, 12}); // "a", sixty "W", "bb", "cc"
    in.box = {300, 200, 25};
    const TabGeometry first = CALPOSITION(in);
    // ASSERT rather than EXPECT: the checks below index tabs by their place in these three rows.
    ASSERT_EQ(first.aLines, (std::vector<std::vector<int>>{{1}, {2}, {3, 4}}));
    EXPECT_EQ(first.aPos[1].x + first.aSizes[1], 300 - 3); // the cut tab ends at M - S

    in.tabs[2].visible = false; // hide tab 3: tab 4 takes its place
    const TabGeometry hidden = CALPOSITION(in);
    // Tab 4 takes tab 3's old place in row 3.
    EXPECT_EQ(hidden.aPos[3], first.aPos[2]);
    EXPECT_EQ(hidden.aSizes[2], 0);

    in.tabs[2].visible = true; // and comes back
    EXPECT_EQ(CALPOSITION(in), first);

    in.box.nWidth = 500; // a wider folder: the cut tab follows the new width
    const TabGeometry wider = CALPOSITION(in);
    // At width 500 the cut tab ends at 497, so its size is worked out again from the new width
    // rather than reused.
    EXPECT_EQ(wider.aPos[1].x + wider.aSizes[1], 500 - 3);

    // The cut tab ends inside the strip in every layout, whatever the separator; so do the
    // others, except that without a separator a justified row ends on the strip's end itself.
    for (Layout layout : {Layout::Top, Layout::Left, Layout::Bottom, Layout::Right})
        for (int sep : {0, 1, 3, 10}) {
            // The input is changed in place, so every pass keeps width 500, height 200 and all
            // tabs visible from above.
            in.nLayOut = layout;
            in.nSeparator = sep;
            const TabGeometry g = CALPOSITION(in);
            // In LEFT and RIGHT the strip runs along nHeight, 200 here, so the 600 extent is cut
            // even shorter.
            const int length = is_horizontal(layout) ? in.box.nWidth : in.box.nHeight;
            for (std::size_t i = 0; i < g.aPos.size(); ++i) {
                // Index 1 is the cut tab, the only one held to the bound when the separator is 0.
                if (sep == 0 && i != 1) continue;
                const int along = is_horizontal(layout) ? g.aPos[i].x : g.aPos[i].y;
                EXPECT_GE(along, 0);
                // Strictly less than the length: a tab ending exactly on the strip's end fails.
                EXPECT_LT(along + g.aSizes[i], length) << "tab " << i + 1 << ", S " << sep;
            }
        }
}

// Extreme extents, bitmap sizes, separator, layout code and box sizes must neither drop tabs nor
// give negative sizes; positions are not checked.
TEST(CalPosition, HostileNumbersStayInRange) {
    TabLayoutInput in;
    in.tabs = {{INT_MAX, INT_MAX, INT_MAX, true}, {INT_MIN, -5, -5, true}, {10, 0, 0, true}};
    in.nSeparator = INT_MIN;
    // Code 9 is none of the four layouts; the check below expects it to be stored as Right.
    in.nLayOut = static_cast<Layout>(9);
    for (FolderBox box : {FolderBox{INT_MAX, INT_MAX, INT_MAX}, FolderBox{INT_MIN, INT_MIN, -7},
                          FolderBox{1, 1, 0}}) {
        in.box = box;
        const TabGeometry g = CALPOSITION(in);
        EXPECT_EQ(g.nLayOut, Layout::Right);
        // One position per tab, whatever the box.
        EXPECT_EQ(g.aPos.size(), 3u);
        for (int s : g.aSizes)
            EXPECT_GE(s, 0);
    }
}
