/*
 * Computes where a folder's tabs sit and where its pages go, on plain numbers only. CALPOSITION
 * measures each tab, breaks the tabs into rows along the strip, justifies the rows and writes
 * positions, sizes, row lists and row order into a TabGeometry. change_order and default_page_rect
 * then read that geometry to rotate the rows and derive page rectangles, and refuse any geometry
 * whose lists disagree. The other functions answer tab-state questions and hit tests on the same
 * values. Inputs are clamped to 2^24 and results saturated into int, so no sum overflows.
 */
#include "winapi/folder_layout.h"

#include "platform/gfx/case_fold.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>

namespace korvel {

namespace {

using i64 = std::int64_t;

// Inputs are clamped to this magnitude so that every sum below stays far from overflow.
constexpr i64 kInputLimit = i64{1} << 24;

// Clamps into [low, 2^24]: with low 0, -5 becomes 0 and 2^30 becomes 16777216.
i64 clamp_input(int value, i64 low) {
    return std::clamp<i64>(value, low, kInputLimit);
}

// Pins values outside int's range to its ends instead of wrapping.
int saturate(i64 value) {
    return static_cast<int>(std::clamp<i64>(value, INT_MIN, INT_MAX));
}

// The folder's numbers, clamped once.
struct Box {
    i64 width;
    i64 height;
    i64 thickness; // nFolderHeight

    // Width and height may stay negative down to -2^24; the thickness never drops below 0.
    explicit Box(const FolderBox& box)
        : width(clamp_input(box.nWidth, -kInputLimit)),
          height(clamp_input(box.nHeight, -kInputLimit)),
          thickness(clamp_input(box.nFolderHeight, 0)) {}
};

// Coordinate across the strip of the row drawn at order position k (1 = next to the pages) out
// of `rows` rows.
i64 row_coordinate(Layout layout, i64 rows, i64 k, const Box& box) {
    const i64 h = box.thickness;
    switch (layout) {
    case Layout::Bottom:
        // Bottom and Right count from the far edge: height 200, 3 rows of 25 give 124, 149 and 174
        // for k = 1, 2, 3.
        return (k - 1) * h + (box.height - h * rows) - 1;
    case Layout::Right:
        return (k - 1) * h + (box.width - h * rows) - 1;
    case Layout::Top:
    case Layout::Left:
        break;
    }
    // Top and Left: 3 rows of 25 give 50, 25 and 1 for k = 1, 2, 3, so the row next to the pages
    // lies farthest from the edge, and no row sits above 1.
    return std::max<i64>(1, (rows - k) * h);
}

// Horizontal layouts keep the row coordinate in y, vertical ones in x.
void set_across(TabPos& pos, Layout layout, i64 value) {
    if (is_horizontal(layout))
        pos.y = saturate(value);
    else
        pos.x = saturate(value);
}

int across_of(const TabPos& pos, Layout layout) {
    return is_horizontal(layout) ? pos.y : pos.x;
}

// A geometry whose rows, order and per-tab lists agree, so it can be indexed freely.
bool consistent(const TabGeometry& g) {
    const std::size_t tabs = g.aPos.size();
    const std::size_t rows = g.aLines.size();
    // There must be at least one row, one size per tab and one order entry per row.
    if (rows == 0 || g.aSizes.size() != tabs || g.aOrder.size() != rows) return false;
    std::vector<bool> seen(rows, false);
    // aOrder must be a permutation of 1..rows, so every row is placed exactly once.
    for (int r : g.aOrder) {
        if (r < 1 || static_cast<std::size_t>(r) > rows || seen[r - 1]) return false;
        seen[r - 1] = true;
    }
    for (const auto& line : g.aLines) {
        // Every row must be non-empty with tab numbers in 1..tabs, which lets callers take front()
        // and index aPos without checks.
        if (line.empty()) return false;
        for (int t : line)
            if (t < 1 || static_cast<std::size_t>(t) > tabs) return false;
    }
    return true;
}

} // namespace

Layout layout_from_name(std::string_view name) {
    static constexpr std::array<std::string_view, 4> names{"TOP", "LEFT", "BOTTOM", "RIGHT"};
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i].substr(0, name.size()) == name) return static_cast<Layout>(i + 1);
    return Layout::Top;
}

Layout layout_from_code(int code) {
    // Out-of-range codes snap to the nearest end: 0 gives Top and 7 gives Right.
    return static_cast<Layout>(std::clamp(code, 1, 4));
}

TabGeometry CALPOSITION(const TabLayoutInput& input) {
    const Layout layout = layout_from_code(static_cast<int>(input.nLayOut));
    const bool horizontal = is_horizontal(layout);
    const Box box(input.box);
    const i64 sep = clamp_input(input.nSeparator, 0);
    // The strip runs along the width for Top and Bottom and along the height for Left and Right.
    const i64 length = horizontal ? box.width : box.height; // M, the strip's length
    const auto& tabs = input.tabs;
    const std::size_t n = tabs.size();

    const auto measure = [&](const TabMeasure& t) {
        const i64 b = clamp_input(horizontal ? t.bmp_width : t.bmp_height, 0);
        // Text extent, plus the bitmap's extent along the strip and 4 when there is a bitmap, plus
        // 20: text 50 with a 16-pixel bitmap gives 90.
        return clamp_input(t.text_extent, 0) + (b >= 1 ? b + 4 : 0) + 20;
    };

    // Break the tabs into rows. The walk steps back over the tabs that move to the next row.
    std::vector<i64> size(n, 0);
    struct Row {
        std::size_t first;
        std::size_t last;
        bool clipped = false; // one tab longer than the strip, cut to fit
    };
    std::vector<Row> rows;
    std::size_t start = 0;
    i64 used = 0;
    for (std::size_t i = 0; i < n;) {
        // A hidden tab takes no room and stays in whatever row is being filled.
        if (!tabs[i].visible) {
            size[i] = 0;
            ++i;
            continue;
        }
        size[i] = measure(tabs[i]);
        // Each tab costs one separator plus its size, counted from the row's start.
        used += sep + size[i];
        if (used <= length) {
            ++i;
            continue;
        }
        const bool last = i + 1 == n;
        // Strip 300, separator 3, three tabs of 100: the third overflows at 309 and is the last,
        // so tabs 2 and 3 move on and row one holds only tab 1; the walk resumes at tab 2 and
        // measures it again.
        if (i > start + (last ? 1 : 0)) {
            // Break before tab i; at the last tab the two last tabs move together.
            const std::size_t end = i - (last ? 2 : 1);
            rows.push_back({start, end});
            start = end + 1;
            i = start;
            used = 0;
            continue;
        }
        // Only reached for the last tab with exactly one tab before it in the row; i is not
        // advanced, so the last tab is measured again at the start of its own row.
        if (i > start) {
            // The last tab with a single tab before it: moving both would empty the row, so the
            // last tab moves alone.
            rows.push_back({start, i - 1});
            start = i;
            used = 0;
            continue;
        }
        // Tab i alone is longer than the strip: it gets a row of its own, cut so that it ends
        // where a justified row ends (S short of the strip's end, and never on or past it).
        // Abandoning the computation instead would keep the old geometry for good, as the tab
        // stays too long: hiding, showing and resizing would no longer move any tab.
        size[i] = std::max<i64>(0, length - sep - std::max<i64>(sep, 1));
        rows.push_back({i, i, true});
        start = i + 1;
        used = 0;
        ++i;
    }
    if (start < n) {
        // Trailing tabs form a row when some were measured since the last break or no row exists
        // yet; no tabs at all leaves no rows, which change_order and default_page_rect refuse.
        if (used > 0 || rows.empty())
            rows.push_back({start, n - 1});
        else
            rows.back().last = n - 1; // only hidden tabs are left: they join the last row
    }

    const i64 row_count = static_cast<i64>(rows.size());
    // A single row is stretched only on request; otherwise its tabs keep their measured sizes.
    const bool justify = row_count > 1 || input.lStretch;

    for (const Row& row : rows) {
        i64 visible = 0;
        for (std::size_t j = row.first; j <= row.last; ++j)
            visible += tabs[j].visible ? 1 : 0;
        // Empty rows, unjustified rows and a clipped tab keep their sizes.
        if (visible == 0 || !justify || row.clipped) continue;
        const i64 average = length / visible;
        // A tab wider than the row's average keeps its size; hidden tabs count as wide with size
        // 0, and the narrow tabs share what remains.
        const auto wide = [&](std::size_t j) { return !tabs[j].visible || size[j] > average; };
        i64 narrow = 0;
        i64 wide_sum = 0;
        for (std::size_t j = row.first; j <= row.last; ++j) {
            if (wide(j))
                wide_sum += size[j];
            else
                ++narrow;
        }
        // Strip 300, separator 3, three narrow tabs: share = 297 / 3 = 99, and each size becomes
        // 99 - 3 = 96, so the tabs start at 3, 102, 201 and the row ends at 297.
        const i64 share = narrow > 0 ? (length - sep - wide_sum) / narrow : 0;
        for (std::size_t j = row.first; j <= row.last; ++j)
            if (tabs[j].visible) size[j] = std::max<i64>(0, (wide(j) ? size[j] : share) - sep);
        // rest + 1 is the remainder of the division above, handed out one pixel per tab from the
        // row's start; the loop ends at the first hidden tab it meets. Strip 301 gives rest 0, so
        // sizes become 97, 96, 96.
        i64 rest = (length - sep) - (share * narrow + wide_sum) - 1;
        for (std::size_t j = row.first; j <= row.last && rest >= 0 && tabs[j].visible; ++j) {
            ++size[j];
            --rest;
        }
    }

    TabGeometry result;
    result.nLayOut = layout;
    result.aPos.resize(n);
    result.aSizes.resize(n);
    result.aLines.reserve(rows.size());
    result.aOrder.reserve(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        // Rows are placed in their first order, row 1 next to the pages.
        const i64 across = row_coordinate(layout, row_count, static_cast<i64>(r) + 1, box);
        i64 along = sep;
        std::vector<int> line;
        line.reserve(row.last - row.first + 1);
        for (std::size_t j = row.first; j <= row.last; ++j) {
            // Only a visible predecessor advances the position, so a hidden tab shares the
            // position of the tab after it.
            if (j > row.first && tabs[j - 1].visible) along += size[j - 1] + sep;
            TabPos& pos = result.aPos[j];
            if (horizontal)
                pos = {saturate(along), saturate(across)};
            else
                pos = {saturate(across), saturate(along)};
            result.aSizes[j] = saturate(size[j]);
            // Tab numbers in aLines are 1-based.
            line.push_back(static_cast<int>(j + 1));
        }
        result.aLines.push_back(std::move(line));
        result.aOrder.push_back(static_cast<int>(r + 1));
    }
    result.lMultiLine = rows.size() > 1;
    return result;
}

std::optional<PageRect> change_order(TabGeometry& g, int nOption, const FolderBox& folder) {
    // An inconsistent geometry is left untouched and gives no rectangle.
    if (!consistent(g)) return std::nullopt;
    const Box box(folder);
    const Layout layout = layout_from_code(static_cast<int>(g.nLayOut));
    const int rows = static_cast<int>(g.aLines.size());

    int selected_row = 0;
    for (int r = 1; r <= rows && selected_row == 0; ++r) {
        const auto& line = g.aLines[r - 1];
        // Rows hold consecutive tab numbers, so bracketing nOption by a row's first and last
        // number finds its row.
        if (line.front() <= nOption && nOption <= line.back()) selected_row = r;
    }
    if (selected_row != 0 && selected_row != g.aOrder.front()) {
        // Rotates so the selected row comes first: 3 rows with row 2 selected give order 2, 3, 1.
        for (int k = 0; k < rows; ++k)
            g.aOrder[k] = (selected_row - 1 + k) % rows + 1;
    }
    // Each row takes the coordinate of its place in the new order; every tab of the row is moved.
    for (int k = rows; k >= 1; --k) {
        const i64 across = row_coordinate(layout, rows, k, box);
        for (int t : g.aLines[g.aOrder[k - 1] - 1])
            set_across(g.aPos[t - 1], layout, across);
    }

    const int f = g.aLines[g.aOrder.front() - 1].front();
    // Just past the row next to the pages: Top, 3 rows of 25, the front row at 50 gives 76.
    const i64 inner = across_of(g.aPos[f - 1], layout) + box.thickness + 1;
    const i64 strip = box.thickness * rows;
    // Defaults keep a 2-pixel margin, with the width 5 short of the folder's.
    i64 top = 2, left = 2, width = box.width - 5, bottom = box.height - 2;
    switch (layout) {
    case Layout::Top:
        top = inner;
        break;
    case Layout::Left:
        left = inner;
        width = box.width - inner - 2;
        break;
    case Layout::Bottom:
        // Bottom pages end above the whole strip: height 200 with 3 rows of 25 gives bottom 123.
        bottom = box.height - strip - 2;
        break;
    case Layout::Right:
        width = box.width - strip - 5;
        break;
    }
    return PageRect{saturate(top), saturate(left), saturate(width), saturate(bottom)};
}

PagePlacement page_placement(const PageRect& rect) {
    // The height is computed in 64 bits and never negative: top 76, bottom 198 give 122.
    return {rect.top, rect.left, std::max(0, rect.width),
            saturate(std::max<i64>(0, i64{rect.bottom} - rect.top))};
}

std::optional<PagePlacement> default_page_rect(const TabGeometry& g, const FolderBox& folder,
                                               int rows_before) {
    if (!consistent(g)) return std::nullopt;
    const Box box(folder);
    const Layout layout = layout_from_code(static_cast<int>(g.nLayOut));
    const int f = g.aLines[g.aOrder.front() - 1].front();
    const i64 p = across_of(g.aPos[f - 1], layout) + box.thickness + 1;
    // Bottom and Right pages give up all rows but one counted before: rows_before 3 with thickness
    // 25 takes 50, so the Bottom height is 200 - 50 - 4 = 146.
    const i64 strip_before = box.thickness * (std::max(rows_before, 0) - i64{1});
    i64 top = 2, left = 2, width = box.width - 5, height = box.height - 4;
    switch (layout) {
    case Layout::Top:
        // Top pages start one pixel below that point and lose its distance from the height.
        top = p + 1;
        height = box.height - p - 4;
        break;
    case Layout::Left:
        left = p + 1;
        height = box.height - p - 4;
        break;
    case Layout::Bottom:
        height = box.height - strip_before - 4;
        break;
    case Layout::Right:
        width = box.width - strip_before - 5;
        break;
    }
    // A folder too small for the pages gives width or height 0, not a negative size.
    return PagePlacement{saturate(top), saturate(left), saturate(std::max<i64>(0, width)),
                         saturate(std::max<i64>(0, height))};
}

int TabStates::count() const {
    // The shorter of the two lists, capped at INT_MAX, so in_range keeps indexing valid for both.
    return static_cast<int>(std::min<std::size_t>({aVisible.size(), aEnable.size(), INT_MAX}));
}

bool can_hide_tab(const TabStates& s, int n) {
    if (!s.visible(n)) return false;
    // Another visible tab must remain.
    for (int j = 1; j <= s.count(); ++j)
        if (j != n && s.visible(j)) return true;
    return false;
}

std::optional<int> option_after_hide(const TabStates& s, int n) {
    if (!s.in_range(n) || n != s.nOption) return std::nullopt;
    // Tabs after n are searched before tabs before it, each time nearest first.
    for (int j = n + 1; j <= s.count(); ++j)
        if (s.visible(j) && s.enabled(j)) return j;
    for (int j = n - 1; j >= 1; --j)
        if (s.visible(j) && s.enabled(j)) return j;
    return std::nullopt;
}

bool can_show_tab(const TabStates& s, int n) {
    return s.in_range(n) && !s.visible(n);
}

bool can_select_tab(const TabStates& s, int n) {
    // enabled() already refuses a missing tab.
    return s.enabled(n) && n != s.nOption;
}

bool can_set_tab_enabled(const TabStates& s, int n, TabEnable wanted) {
    return s.in_range(n) && s.enabled(n) != (wanted == TabEnable::Enabled);
}

int hot_pos(const TabStates& s, const std::vector<std::string>& aPrompts, char32_t nChar) {
    // Only tabs that have both states and a prompt are searched.
    const int tabs =
        std::min(s.count(), static_cast<int>(std::min<std::size_t>(aPrompts.size(), INT_MAX)));
    for (int n = 1; n <= tabs; ++n) {
        // A hidden tab has no place in the strip: its key would show a page without a tab.
        if (n == s.nOption || !s.visible(n) || !s.enabled(n)) continue;
        if (platform::gfx::has_hot_key(aPrompts[n - 1], nChar)) return n;
    }
    return 0;
}

int tab_align(const std::vector<std::optional<int>>& aAlign, int n) {
    // Missing entries and numbers outside the list give 0.
    if (n < 1 || static_cast<std::size_t>(n) > aAlign.size() || !aAlign[n - 1]) return 0;
    return std::clamp(*aAlign[n - 1], 0, 2);
}

std::optional<BmpPos> bitmap_pos(const TabGeometry& g, int n, int nFolderHeight, int bmp_width,
                                 int bmp_height, int align) {
    if (n < 1 || static_cast<std::size_t>(n) > std::min(g.aPos.size(), g.aSizes.size()))
        return std::nullopt;
    const double x = g.aPos[n - 1].x;
    const double y = g.aPos[n - 1].y;
    const double s = g.aSizes[n - 1];
    const double h = static_cast<double>(clamp_input(nFolderHeight, 0));
    const double bw = static_cast<double>(clamp_input(bmp_width, 0));
    const double bh = static_cast<double>(clamp_input(bmp_height, 0));
    // Tab size 90 and bitmap 16: alignment 0 puts it at start + 3, 1 at start + 71, 2 at start +
    // 37.
    const auto along = [&](double start, double extent) {
        switch (std::clamp(align, 0, 2)) {
        case 1:
            return start + s - extent - 3;
        case 2:
            return start + (s - extent) / 2;
        default:
            return start + 3;
        }
    };
    // Across a horizontal strip the bitmap is centred in the thickness: thickness 25 and bitmap
    // height 16 give y + 4.5.
    if (is_horizontal(g.nLayOut)) return BmpPos{y + (h - bh) / 2, along(x, bw)};
    return BmpPos{along(y, bh), x + (h - bw) / 2};
}

int tab_at_point(const TabGeometry& g, const std::vector<bool>& aVisible, int nFolderHeight,
                 int row, int col) {
    if (!g.has_rows()) return 0;
    // Only tabs present in all three lists are tested.
    const std::size_t tabs = std::min({g.aPos.size(), g.aSizes.size(), aVisible.size()});
    const i64 h = clamp_input(nFolderHeight, 0);
    const bool horizontal = is_horizontal(g.nLayOut);
    for (std::size_t i = 0; i < tabs; ++i) {
        if (!aVisible[i]) continue;
        const i64 x = g.aPos[i].x;
        const i64 y = g.aPos[i].y;
        const i64 s = g.aSizes[i];
        const i64 w = horizontal ? s : h;
        // A horizontal tab is its size wide and the thickness deep; vertical layouts swap the two.
        const i64 d = horizontal ? h : s;
        if (x <= col && col <= x + w && y <= row && row <= y + d) return static_cast<int>(i + 1);
    }
    return 0;
}

bool point_on_bitmap(const TabGeometry& g, int n, int nFolderHeight, int bmp_width, int bmp_height,
                     int align, int row, int col) {
    // A bitmap with no width or height is never hit.
    if (!g.has_rows() || bmp_width <= 0 || bmp_height <= 0) return false;
    const auto pos = bitmap_pos(g, n, nFolderHeight, bmp_width, bmp_height, align);
    if (!pos) return false;
    const double r = row;
    const double c = col;
    return pos->row < r && r < pos->row + bmp_height && pos->col < c && c < pos->col + bmp_width;
}

Value CHECKARRAY(Value x) {
    const ValueList& list = x.AsList();
    // Unwraps one level only: a list holding only the list {1, 2} gives {1, 2}, while {{1}, {2}}
    // comes back unchanged.
    if (x.IsList() && list.size() == 1 && list.front().IsList())
        return Value(list.front().AsList());
    return x;
}

} // namespace korvel
