// Selection rules, hot keys, names, alignment, bitmap positions and hit tests.

#include "winapi/folder_layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace korvel;

namespace {

// "1" a visible enabled tab, "h" hidden, "d" disabled, "x" hidden and disabled.
TabStates states_of(std::string tabs, int option) {
    TabStates s;
    for (char c : tabs) {
        s.aVisible.push_back(c == '1' || c == 'd');
        s.aEnable.push_back(c == '1' || c == 'h');
    }
    s.nOption = option;
    return s;
}

} // namespace

TEST(Selection, HideTab) {
    struct Case {
        const char* name;
        const char* tabs;
        int option;
        int hide;
        bool allowed;
        std::optional<int> next;
    };
    const Case cases[] = {
        {"hiding the selected tab selects the next one", "111111", 3, 3, true, 4},
        {"hiding the selected last tab selects the one before", "111111", 6, 6, true, 5},
        {"a hidden neighbour is skipped", "111h11", 3, 3, true, 5},
        {"a disabled neighbour is skipped", "111d11", 3, 3, true, 5},
        {"with nothing after, the nearest before", "1d1hhd", 3, 3, true, 1},
        {"with no visible enabled tab the selection stays", "d1d", 2, 2, true, std::nullopt},
        {"hiding another tab keeps the selection", "111111", 3, 5, true, std::nullopt},
        {"hiding the last visible tab is refused", "h1h", 2, 2, false, std::nullopt},
        {"hiding a hidden tab is refused", "1h1", 1, 2, false, std::nullopt},
        {"tab 0 is ignored", "111", 1, 0, false, std::nullopt},
        {"a tab past the end is ignored", "111", 3, 4, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TabStates s = states_of(c.tabs, c.option);
        EXPECT_EQ(can_hide_tab(s, c.hide), c.allowed);
        if (c.allowed) {
            EXPECT_EQ(option_after_hide(s, c.hide), c.next);
        }
        if (c.next) {
            EXPECT_TRUE(can_select_tab(s, *c.next)); // the choice is one SetOption accepts
        }
    }
}

TEST(Selection, ShowSelectEnable) {
    const TabStates s = states_of("1hd1", 1);
    EXPECT_TRUE(can_show_tab(s, 2));
    EXPECT_FALSE(can_show_tab(s, 1));
    EXPECT_FALSE(can_show_tab(s, 5));

    EXPECT_TRUE(can_select_tab(s, 4));
    EXPECT_TRUE(can_select_tab(s, 2));  // programmatic selection does not check visibility
    EXPECT_FALSE(can_select_tab(s, 3)); // disabled
    EXPECT_FALSE(can_select_tab(s, 1)); // already selected
    EXPECT_FALSE(can_select_tab(s, 0));
    EXPECT_FALSE(can_select_tab(s, 9));

    EXPECT_TRUE(can_set_tab_enabled(s, 3, TabEnable::Enabled));
    EXPECT_FALSE(can_set_tab_enabled(s, 3, TabEnable::Disabled));
    EXPECT_TRUE(can_set_tab_enabled(s, 1, TabEnable::Disabled)); // the selected tab too
    EXPECT_FALSE(can_set_tab_enabled(s, 1, TabEnable::Enabled));
    EXPECT_FALSE(can_set_tab_enabled(s, 5, TabEnable::Enabled));

    TabStates ragged = s; // lists of different lengths: only common tabs exist
    ragged.aEnable.pop_back();
    EXPECT_EQ(ragged.count(), 3);
    EXPECT_FALSE(can_select_tab(ragged, 4));
}

TEST(Rules, HotPos) {
    const std::vector<std::string> prompts{"&One", "&Two", "&Free", "Le&ft", "&F", "End&"};
    TabStates s = states_of("111111", 1);
    EXPECT_EQ(hot_pos(s, prompts, U'f'), 3);
    EXPECT_EQ(hot_pos(s, prompts, U'F'), 3);
    EXPECT_EQ(hot_pos(s, prompts, U'o'), 0); // the selected tab is not offered
    EXPECT_EQ(hot_pos(s, prompts, U'n'), 0);
    EXPECT_EQ(hot_pos(s, prompts, U'&'), 0); // a trailing "&" marks nothing
    s.aEnable[2] = false;
    EXPECT_EQ(hot_pos(s, prompts, U'f'), 4);
    s.aVisible[3] = false; // a hidden tab never answers its hot key
    EXPECT_EQ(hot_pos(s, prompts, U'f'), 5);
}

// Prompts are UTF-8 text and the key is a character: letters of every script compare by their
// simple case folding, a whole character at a time.
TEST(Rules, HotPosComparesCharactersCaseFolded) {
    TabStates s = states_of("11", 2);
    const struct {
        const char* prompt;
        char32_t key;
        int tab;
    } cases[] = {
        {"&Été", U'é', 1},         {"&été", U'É', 1},    {"&Þorn", U'þ', 1},
        {"&×", U'÷', 0}, // the multiplication sign is no capital of the division sign
        {"&Ša", U'š', 1},          {"&Œuf", U'œ', 1},    {"&Ÿ", U'ÿ', 1},
        {"&Ärger", U'ä', 1},       {"&ärger", U'Ä', 1},  {"&Жанр", U'ж', 1},
        {"&Σ", U'σ', 1},           {"&Σ", U'ς', 1},      {"&ς", U'Σ', 1},
        {"&Abc", U'\u0141', 0},    // Ł is not A, whatever its low byte
        {"&abc", U'\u0161', 0},    // nor is š the a of its low byte 0x61
        {"&\u00A9", U'\u03A9', 0}, // Ω (0x3A9) is not ©, which it would be by its low byte
        {"&\u00C4rger", U'a', 0},  // Ä is not a: a hot key is its whole character
        {"A && B", U'b', 0},       // "&&" is an ampersand, no hot key
        {"A && B", U'&', 0},       {"A && &B", U'b', 1}, {"&日本", U'日', 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hot_pos(s, {c.prompt, "x"}, c.key), c.tab)
            << c.prompt << " by " << static_cast<unsigned>(c.key);
}

TEST(Rules, LayoutNames) {
    const std::pair<const char*, Layout> cases[] = {
        {"TOP", Layout::Top},       {"T", Layout::Top},        {"", Layout::Top},
        {"L", Layout::Left},        {"LEFT", Layout::Left},    {"BOT", Layout::Bottom},
        {"BOTTOM", Layout::Bottom}, {"R", Layout::Right},      {"RIGHT", Layout::Right},
        {"top", Layout::Top},       {"LEFTMOST", Layout::Top}, {"X", Layout::Top},
    };
    for (const auto& [name, layout] : cases)
        EXPECT_EQ(layout_from_name(name), layout) << '"' << name << '"';
    EXPECT_EQ(layout_from_code(0), Layout::Top);
    EXPECT_EQ(layout_from_code(3), Layout::Bottom);
    EXPECT_EQ(layout_from_code(7), Layout::Right);
}

TEST(Rules, CheckArray) {
    using List = ValueList;
    const Value flat = List{Value("One"), Value("Two")};
    EXPECT_EQ(CHECKARRAY(Value(List{flat})), flat);
    EXPECT_EQ(CHECKARRAY(flat), flat);
    EXPECT_EQ(CHECKARRAY(Value(List{Value(List{})})), Value(List{}));
    const Value two_lists = List{Value(List{Value("a")}), Value(List{Value("b")})};
    EXPECT_EQ(CHECKARRAY(two_lists), two_lists);
    const Value one_text = List{Value("a")};
    EXPECT_EQ(CHECKARRAY(one_text), one_text);
    EXPECT_EQ(CHECKARRAY(Value(3)), Value(3));
    EXPECT_EQ(CHECKARRAY(Value()), Value());
}

TEST(Rules, GetAlign) {
    const std::vector<std::optional<int>> align{0, 1, 2, 5, -1, std::nullopt};
    const int expected[] = {0, 0, 1, 2, 2, 0, 0, 0, 0}; // tabs 0..8
    for (int n = 0; n <= 8; ++n)
        EXPECT_EQ(tab_align(align, n), expected[n]) << n;
}

TEST(Rules, GetBmpPosInEveryLayout) {
    // One tab of size 60 at the start of the strip; bitmap 16 wide, 12 high; H 25.
    struct Case {
        Layout layout;
        TabPos pos;
        BmpPos a0, a1, a2;
    };
    const Case cases[] = {
        {Layout::Top, {3, 1}, {7.5, 6}, {7.5, 44}, {7.5, 25}},
        {Layout::Bottom, {3, 263}, {269.5, 6}, {269.5, 44}, {269.5, 25}},
        {Layout::Left, {1, 3}, {6, 5.5}, {48, 5.5}, {27, 5.5}},
        {Layout::Right, {274, 3}, {6, 278.5}, {48, 278.5}, {27, 278.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.layout));
        TabGeometry g;
        g.nLayOut = c.layout;
        g.aPos = {c.pos};
        g.aSizes = {60};
        g.aLines = {{1}};
        g.aOrder = {1};
        EXPECT_EQ(bitmap_pos(g, 1, 25, 16, 12, 0), c.a0);
        EXPECT_EQ(bitmap_pos(g, 1, 25, 16, 12, 1), c.a1);
        EXPECT_EQ(bitmap_pos(g, 1, 25, 16, 12, 2), c.a2);
        EXPECT_EQ(bitmap_pos(g, 1, 25, 16, 12, 9), c.a2); // alignment clamped
        EXPECT_FALSE(bitmap_pos(g, 2, 25, 16, 12, 0));
        EXPECT_FALSE(bitmap_pos(g, 0, 25, 16, 12, 0));
        // Every alignment keeps the bitmap inside its tab.
        for (int a = 0; a <= 2; ++a) {
            const BmpPos p = *bitmap_pos(g, 1, 25, 16, 12, a);
            const bool horizontal = is_horizontal(c.layout);
            const double w = horizontal ? 60 : 25, h = horizontal ? 25 : 60;
            EXPECT_GE(p.col, c.pos.x);
            EXPECT_LE(p.col + 16, c.pos.x + w);
            EXPECT_GE(p.row, c.pos.y);
            EXPECT_LE(p.row + 12, c.pos.y + h);
        }
    }
}

TEST(Rules, HitTests) {
    // One TOP row: tabs at x 3 (size 50), 56 (size 60, hidden), 56 (size 70), y 1, H 25.
    TabGeometry g;
    g.aPos = {{3, 1}, {56, 1}, {56, 1}};
    g.aSizes = {50, 60, 70};
    g.aLines = {{1, 2, 3}};
    g.aOrder = {1};
    const std::vector<bool> visible{true, false, true};
    struct Case {
        int row, col, tab;
    };
    const Case cases[] = {
        {1, 3, 1},    {26, 53, 1}, // both corners are inside
        {13, 54, 0},               // the gap between tabs
        {13, 56, 3},               // a hidden tab never wins, not even on its own column
        {13, 126, 3}, {13, 127, 0}, {0, 10, 0}, {27, 10, 0}, {13, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tab_at_point(g, visible, 25, c.row, c.col), c.tab) << c.row << "," << c.col;
    EXPECT_EQ(tab_at_point(g, {true}, 25, 13, 60), 0); // only tabs with a visibility entry
    EXPECT_EQ(tab_at_point(TabGeometry{}, visible, 25, 13, 10), 0);

    // LEFT: the tab spans x..x+H across and y..y+s along.
    TabGeometry v = g;
    v.nLayOut = Layout::Left;
    v.aPos = {{1, 3}, {1, 56}, {1, 56}};
    EXPECT_EQ(tab_at_point(v, visible, 25, 53, 26), 1);
    EXPECT_EQ(tab_at_point(v, visible, 25, 100, 13), 3);
    EXPECT_EQ(tab_at_point(v, visible, 25, 13, 27), 0);

    // Tab 1's bitmap 16x12, alignment 0, at row 7.5, column 6: ends excluded.
    const auto on = [&](int row, int col) {
        return point_on_bitmap(g, 1, 25, 16, 12, 0, row, col);
    };
    EXPECT_TRUE(on(8, 7));
    EXPECT_TRUE(on(19, 21));
    EXPECT_FALSE(on(8, 6));
    EXPECT_FALSE(on(8, 22));
    EXPECT_FALSE(on(7, 10));
    EXPECT_FALSE(on(20, 10));
    EXPECT_FALSE(point_on_bitmap(g, 1, 25, 0, 0, 0, 8, 7)); // no bitmap
    EXPECT_FALSE(point_on_bitmap(g, 4, 25, 16, 12, 0, 8, 7));
    EXPECT_FALSE(point_on_bitmap(TabGeometry{}, 1, 25, 16, 12, 0, 8, 7));
    // Transposed in LEFT: column 1 + 4.5, rows from 3 + 3.
    EXPECT_TRUE(point_on_bitmap(v, 1, 25, 16, 12, 0, 7, 6));
    EXPECT_FALSE(point_on_bitmap(v, 1, 25, 16, 12, 0, 6, 6));
    EXPECT_FALSE(point_on_bitmap(v, 1, 25, 16, 12, 0, 7, 22));
}
