#pragma once

// Tab layout of the extended folder, computed on plain values.
//
// Everything here works on numbers the folder window hands over (measured text extents, bitmap
// sizes, visibility and enabled flags, the folder's size) and answers numbers back, so the whole
// geometry can be computed and tested without a window. Tab and row numbers in the values the
// framework exposes (aLines, aOrder, nOption, tab arguments) are 1-based; out-of-range numbers are
// ignored everywhere.

#include "base/value.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel {

// Layout codes of nLayOut.
enum class Layout : int { Top = 1, Left = 2, Bottom = 3, Right = 4 };

// TOP and BOTTOM lay the tabs side by side in rows; LEFT and RIGHT stack them in columns.
constexpr bool is_horizontal(Layout layout) {
    return layout != Layout::Left && layout != Layout::Right;
}

// The layout named by a prefix of "TOP", "LEFT", "BOTTOM" or "RIGHT" (case-sensitive, first match;
// an empty name is TOP). A name that begins none of them gives TOP as well.
Layout layout_from_name(std::string_view name);

// A layout code clamped into 1..4.
Layout layout_from_code(int code);

// What the folder measured for one tab.
struct TabMeasure {
    int text_extent = 0; // width of the whole prompt ("&" included) in the folder's font
    int bmp_width = 0;   // 0 when the tab has no bitmap
    int bmp_height = 0;
    bool visible = true;
};

// The folder's outer numbers.
struct FolderBox {
    int nWidth = 300;
    int nHeight = 200;
    int nFolderHeight = 25; // thickness of one row of tabs
};

struct TabLayoutInput {
    std::vector<TabMeasure> tabs;
    FolderBox box;
    Layout nLayOut = Layout::Top;
    int nSeparator = 3;
    bool lStretch = false;
};

// Top-left corner of a tab in the folder's client coordinates.
struct TabPos {
    int x = 0;
    int y = 0;
    bool operator==(const TabPos&) const = default;
};

// The computed geometry: what CALPOSITION stores into the folder.
struct TabGeometry {
    Layout nLayOut = Layout::Top;         // the layout this geometry was computed for
    std::vector<TabPos> aPos;             // per tab
    std::vector<int> aSizes;              // per tab: extent along the strip, 0 when hidden
    std::vector<std::vector<int>> aLines; // per row: its consecutive tab numbers
    std::vector<int> aOrder;              // aOrder[0] is the row next to the pages
    bool lMultiLine = false;

    bool has_rows() const { return !aLines.empty(); }
    bool operator==(const TabGeometry&) const = default;
};

// Computes the tab geometry. A tab longer than the strip gets a row of its own and is cut to
// end S pixels (at least one) short of the strip's end, so it stays inside the folder and every
// later computation still moves the other tabs.
TabGeometry CALPOSITION(const TabLayoutInput& input);

// Page rectangle of the folder after reordering, as {top, left, width, bottom}.
struct PageRect {
    int top = 0;
    int left = 0;
    int width = 0;
    int bottom = 0;
    bool operator==(const PageRect&) const = default;
};

// A page's place and size.
struct PagePlacement {
    int top = 0;
    int left = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PagePlacement&) const = default;
};

// Moves the row holding tab nOption next to the pages (rotating aOrder and updating the row
// coordinate of every tab) and answers the page rectangle. Nothing happens, and nothing is
// answered, while the geometry has no rows. A nOption found in no row leaves the order alone.
std::optional<PageRect> change_order(TabGeometry& geometry, int nOption, const FolderBox& box);

// Where a page goes given the page rectangle: its height runs from the new top to the bottom, so
// a page that moves when the number of rows changes still ends on the folder's bottom.
PagePlacement page_placement(const PageRect& rect);

// Initial rectangle of every page when the folder is completed; rows_before is the number of rows
// before the first computation (0 on a fresh folder). Nothing while the geometry has no rows.
std::optional<PagePlacement> default_page_rect(const TabGeometry& geometry, const FolderBox& box,
                                               int rows_before);

// Visibility, enabled state and selection of the tabs.
struct TabStates {
    std::vector<bool> aVisible;
    std::vector<bool> aEnable;
    int nOption = 1;

    int count() const;
    bool in_range(int n) const { return n >= 1 && n <= count(); }
    bool visible(int n) const { return in_range(n) && aVisible[n - 1]; }
    bool enabled(int n) const { return in_range(n) && aEnable[n - 1]; }
};

enum class TabEnable { Disabled, Enabled };

// HideTab refuses a missing tab, a hidden one and the only visible one.
bool can_hide_tab(const TabStates& states, int n);

// The tab HideTab(n) selects instead of n, given the states before hiding: when n is the selected
// tab, the nearest tab after it that is visible and enabled, else the nearest one before it.
// Nothing when n is not selected or no such tab exists (the selection then stays).
std::optional<int> option_after_hide(const TabStates& states, int n);

// ShowTab refuses a missing tab and a visible one.
bool can_show_tab(const TabStates& states, int n);

// SetOption refuses a missing tab, a disabled one and the selected one. Visibility is not checked.
bool can_select_tab(const TabStates& states, int n);

// EnableTab and DisableTab refuse a missing tab and one already in the wanted state.
bool can_set_tab_enabled(const TabStates& states, int n, TabEnable wanted);

// GetHotPos: the first tab other than the selected one that is visible and enabled and whose
// prompt's hot key (the character after its first single "&") is the character nChar but for
// case (Unicode simple case folding); 0 when there is none.
int hot_pos(const TabStates& states, const std::vector<std::string>& aPrompts, char32_t nChar);

// GetAlign: aAlign[n] clamped into 0..2; a missing or non-number entry counts as 0.
int tab_align(const std::vector<std::optional<int>>& aAlign, int n);

// Top-left corner of a tab's bitmap. Halves are kept: drawing truncates them, hit tests compare
// them as they are.
struct BmpPos {
    double row = 0;
    double col = 0;
    bool operator==(const BmpPos&) const = default;
};

// GetBmpPos: across the strip the bitmap is centred in the row's thickness; along it, alignment 0
// puts it 3 pixels from the tab's start, 1 ends it 3 pixels before the tab's end, 2 centres it.
// In the vertical layouts the same rule is applied transposed. Nothing for a missing tab.
std::optional<BmpPos> bitmap_pos(const TabGeometry& geometry, int n, int nFolderHeight,
                                 int bmp_width, int bmp_height, int align);

// The first tab, in tab order, whose rectangle holds the point (ends included); hidden tabs
// never match. 0 when there is none or the geometry has no rows.
int tab_at_point(const TabGeometry& geometry, const std::vector<bool>& aVisible, int nFolderHeight,
                 int row, int col);

// Whether the point lies strictly inside tab n's bitmap.
bool point_on_bitmap(const TabGeometry& geometry, int n, int nFolderHeight, int bmp_width,
                     int bmp_height, int align, int row, int col);

// A list whose only element is itself a list stands for that inner list; anything else is
// returned unchanged.
Value CHECKARRAY(Value x);

} // namespace korvel
