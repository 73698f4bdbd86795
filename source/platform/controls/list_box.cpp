// The list ("LISTBOX", list_box.h).
#include "platform/list_box.h"
#include "platform/gfx/case_fold.h"

#include "platform/controls/controls_internal.h"
#include "platform/core/core_internal.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/gfx/utf8.h"
#include "platform/menu.h"
#include "platform/scroll_bar.h"
#include "platform/window_system.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace korvel::platform {

namespace {

constexpr std::string_view list_class = "LISTBOX";
// Pixels between a row's side and its text.
constexpr int text_pad = 2;

std::uint32_t style_of(Handle h) {
    return static_cast<std::uint32_t>(get_window_long(h, window_long::style));
}

// Client coordinates come as signed 16-bit halves of lp, so points left of or above the client
// area are negative.
Point point_of(LParam lp) {
    const auto v = static_cast<std::uint64_t>(lp);
    return {static_cast<std::int16_t>(lo_word(v)), static_cast<std::int16_t>(hi_word(v))};
}

// A handle that is not a font falls back to the stock system font.
Handle usable_font(Handle font) {
    return font && object_type(font) == GdiType::Font ? font : stock_object(stock::system_font);
}

// True when `text` starts with `prefix` (folded code points).
bool starts_folded(std::string_view text, const std::u32string& prefix) {
    // Each prefix code point is matched against one decoded, folded character of text; text
    // running out first means no match.
    std::size_t i = 0;
    for (const char32_t p : prefix) {
        if (i >= text.size()) return false;
        const gfx::DecodedChar x = gfx::decode_utf8(text, i);
        if (gfx::fold_case(x.code) != p) return false;
        i += x.length;
    }
    return true;
}

// Decodes the whole text and case-folds each code point, the form starts_folded compares against.
std::u32string folded(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const gfx::DecodedChar x = gfx::decode_utf8(text, i);
        out.push_back(gfx::fold_case(x.code));
        i += x.length;
    }
    return out;
}

struct ListRow {
    std::string text;
    std::uint64_t data = 0;
    bool selected = false; // lists of several selections
};

// The rows in blocks of at most max_block: a row is inserted or erased anywhere at the cost of
// moving the rows of one block and renumbering the blocks after it, so that filling a sorted list
// of many rows stays close to linear; a row is found by index with a binary search of the blocks.
class RowStore {
public:
    std::size_t size() const { return static_cast<std::size_t>(size_); }
    bool empty() const { return size_ == 0; }
    ListRow& operator[](std::size_t i) {
        const auto [b, off] = locate(static_cast<int>(i));
        return blocks_[b][off];
    }
    const ListRow& operator[](std::size_t i) const {
        const auto [b, off] = locate(static_cast<int>(i));
        return blocks_[b][off];
    }
    // A row at or past the end goes to the end of the last block; otherwise it goes before the row
    // now at that index.
    void insert(int at, ListRow row) {
        // An empty store, new or cleared, gets its first block here.
        if (blocks_.empty()) {
            blocks_.emplace_back();
            starts_.push_back(0);
        }
        std::size_t b;
        std::size_t off;
        if (at >= size_) {
            b = blocks_.size() - 1;
            off = blocks_[b].size();
        } else {
            std::tie(b, off) = locate(at);
        }
        std::vector<ListRow>& block = blocks_[b];
        block.insert(block.begin() + static_cast<std::ptrdiff_t>(off), std::move(row));
        ++size_;
        // A block past max_block splits: 513 rows keep the first 256 and move 257 into a new block
        // right after it, whose start renumber sets.
        if (block.size() > max_block) {
            std::vector<ListRow> tail(std::make_move_iterator(block.begin() + max_block / 2),
                                      std::make_move_iterator(block.end()));
            block.resize(max_block / 2);
            blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(tail));
            starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(b) + 1, 0);
        }
        // Block starts from b on shift by the added row or block; earlier ones are untouched.
        renumber(b);
    }
    void erase(int at) {
        const auto [b, off] = locate(at);
        std::vector<ListRow>& block = blocks_[b];
        block.erase(block.begin() + static_cast<std::ptrdiff_t>(off));
        --size_;
        // An emptied block is dropped unless it is the only one.
        if (block.empty() && blocks_.size() > 1) {
            blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
            starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(b));
        }
        // Renumbering starts one block earlier because the block at b may have been dropped.
        renumber(b == 0 ? 0 : b - 1);
    }
    void clear() {
        blocks_.clear();
        starts_.clear();
        size_ = 0;
    }

private:
    static constexpr std::size_t max_block = 512;
    // The block is the last whose first index is <= i. Example: starts {0, 256, 512} and i 300
    // give block 1, offset 44.
    std::pair<std::size_t, std::size_t> locate(int i) const {
        const auto it = std::upper_bound(starts_.begin(), starts_.end(), i);
        const auto b = static_cast<std::size_t>(it - starts_.begin()) - 1;
        return {b, static_cast<std::size_t>(i - starts_[b])};
    }
    void renumber(std::size_t from) {
        // Each start from block 1 on is recomputed as the previous start plus that block's size.
        for (std::size_t b = std::max<std::size_t>(from, 1); b < blocks_.size(); ++b)
            starts_[b] = starts_[b - 1] + static_cast<int>(blocks_[b - 1].size());
    }
    std::vector<std::vector<ListRow>> blocks_;
    std::vector<int> starts_; // the index of each block's first row
    int size_ = 0;
};

enum class Selection { single, multiple, extended };

struct ListData {
    RowStore rows;
    int selected = -1; // lists of one selection
    // The row with the focus rectangle, -1 for none; in lists of several it moves apart from the
    // marks.
    int caret = -1;
    // Where a Shift-extended range starts.
    int anchor = -1;
    // The first row shown.
    int top = 0;
    // Pixels the rows are scrolled to the left.
    int x_offset = 0;
    int item_height = 0; // 0: from the font
    mutable int line_height = 0; // the font's, 0 until measured
    int extent = 0;      // set_horizontal_extent
    int widest = 0;      // the widest row measured (lists with a horizontal bar)
    Handle font = 0;
    std::u32string prefix; // type-ahead
    // tick_count() of the last type-ahead character.
    std::uint64_t last_char = 0;
    bool tracking = false; // the button is down on a list of one selection
    bool bars_stale = false; // the scroll bars changed since they were drawn
};

// Every list's state by window handle; an entry lives from nc_create to nc_destroy.
std::unordered_map<Handle, ListData>& lists() {
    static std::unordered_map<Handle, ListData> l;
    return l;
}
ListData* list_of(Handle h) {
    auto it = lists().find(h);
    return it == lists().end() ? nullptr : &it->second;
}

Selection selection_of(Handle h) {
    const std::uint32_t st = style_of(h);
    // Extended wins when both selection styles are set.
    if (st & list_box_style::extended_sel) return Selection::extended;
    if (st & list_box_style::multiple_sel) return Selection::multiple;
    return Selection::single;
}

int count_of(const ListData& d) {
    return static_cast<int>(d.rows.size());
}

int font_line_height(Handle font) {
    // A memory DC is made only to read the font's metrics; 16 is used when they cannot be read,
    // and at least 1 is answered.
    const Handle dc = create_compatible_dc(0);
    const Handle old = select_object(dc, usable_font(font));
    TextMetricsInfo tm;
    const int h = get_text_metrics(dc, &tm) ? tm.height : 16;
    select_object(dc, old);
    delete_dc(dc);
    return std::max(1, h);
}

// The font's line height is measured once per font, not for every row message.
int row_height(const ListData& d) {
    // An explicit item height wins; otherwise the font's height plus 2, so 16 gives 18-pixel rows.
    if (d.item_height > 0) return d.item_height;
    // set_font clears this cache, hence line_height is mutable.
    if (d.line_height <= 0) d.line_height = font_line_height(d.font);
    return d.line_height + 2;
}
int visible_rows(Handle h, const ListData& d) {
    // The client height less 2 pixels, in whole rows, at least 1: 182 pixels at 18 per row give
    // 10.
    return std::max(1, (client_rect(h).height() - 2) / row_height(d));
}

int text_width(Handle font, std::string_view text) {
    const Handle dc = create_compatible_dc(0);
    const Handle old = select_object(dc, usable_font(font));
    Size size{};
    get_text_extent(dc, text, &size);
    select_object(dc, old);
    delete_dc(dc);
    // The text plus its padding on both sides and two pixels more, so 100 becomes 106.
    return size.width + 2 * text_pad + 2;
}

void measure(Handle h, ListData& d, const std::string& text) {
    // Only lists with the hscroll style track the widest row; others never measure.
    if (style_of(h) & style::hscroll) d.widest = std::max(d.widest, text_width(d.font, text));
}

// Keeps top and the horizontal offset in range and shows the bars.
void update_bars(Handle h, ListData& d) {
    const int rows = visible_rows(h, d);
    // top goes no further than the count minus a page: 30 rows with 10 visible allow 0..20.
    d.top = std::clamp(d.top, 0, std::max(0, count_of(d) - rows));
    // The horizontal range is the larger of the set extent and the widest row.
    const int width = std::max(d.extent, d.widest);
    const int page_x = std::max(1, client_rect(h).width());
    d.x_offset = std::clamp(d.x_offset, 0, std::max(0, width - page_x));
    const std::uint32_t st = style_of(h);
    if (st & style::vscroll) {
        ScrollInfo si;
        si.mask = scroll_info_mask::range | scroll_info_mask::page | scroll_info_mask::pos;
        // Range 0..count-1 with a page of the visible rows, so the thumb reaches the end when the
        // last page shows.
        si.max = std::max(0, count_of(d) - 1);
        si.page = static_cast<std::uint32_t>(rows);
        si.pos = d.top;
        set_scroll_info(h, scroll_bar_kind::vertical, si, false);
    }
    // The bars are drawn with the next paint, once for any number of changes.
    if ((st & (style::vscroll | style::hscroll)) && !d.bars_stale) {
        d.bars_stale = true;
        const Rect c = client_rect(h);
        // One invalidated pixel is enough to bring a paint, where paint_list sees bars_stale and
        // redraws the frame.
        const Rect corner{c.right - 1, c.bottom - 1, c.right, c.bottom};
        invalidate_rect(h, &corner, false);
    }
    if (st & style::hscroll) {
        ScrollInfo si;
        si.mask = scroll_info_mask::range | scroll_info_mask::page | scroll_info_mask::pos;
        si.max = std::max(0, width - 1);
        si.page = static_cast<std::uint32_t>(page_x);
        si.pos = d.x_offset;
        set_scroll_info(h, scroll_bar_kind::horizontal, si, false);
    }
}

void changed(Handle h) {
    if (ListData* d = list_of(h)) update_bars(h, *d);
    // Repaints the whole client area with its background erased, after the bars are re-ranged.
    invalidate_rect(h, nullptr, true);
}

// The rectangle of row i in client coordinates (it may lie outside the client area).
Rect row_rect(Handle h, const ListData& d, int i) {
    const int rh = row_height(d);
    // Rows start one pixel below the client top and one pixel in from each side; rows above top
    // get a negative y.
    const int y = 1 + (i - d.top) * rh;
    return {1, y, client_rect(h).width() - 1, y + rh};
}

// Repaints one row only.
void invalidate_row(Handle h, const ListData& d, int i) {
    // Out-of-range rows, -1 for none included, are ignored.
    if (i < 0 || i >= count_of(d)) return;
    const Rect r = row_rect(h, d, i);
    invalidate_rect(h, &r, true);
}

void ensure_visible(Handle h, ListData& d, int i) {
    if (i < 0) return;
    const int rows = visible_rows(h, d);
    const int before = d.top;
    // A row above is brought to the top, one below to the last visible row: i 25 with 10 rows sets
    // top to 16.
    if (i < d.top) d.top = i;
    if (i >= d.top + rows) d.top = i - rows + 1;
    // Only a real scroll repaints everything.
    if (d.top != before) changed(h);
}

void notify(Handle h, std::uint32_t code) {
    // Only with the notify style, as a command to the parent carrying the control's id and the
    // code.
    if (!(style_of(h) & list_box_style::notify)) return;
    if (const Handle parent = get_parent(h))
        send_message(parent, msg::command, command_wparam(dialog_control_id(h), code), h);
}

bool is_selected(const ListData& d, Selection kind, int i) {
    if (i < 0 || i >= count_of(d)) return false;
    // Lists of one selection keep it in d.selected, others in each row's mark.
    return kind == Selection::single ? i == d.selected
                                     : d.rows[static_cast<std::size_t>(i)].selected;
}

void move_caret(Handle h, ListData& d, int to) {
    if (to == d.caret) return;
    // Invalidating the old and new rows redraws the focus rectangle; then the list scrolls to keep
    // the caret in sight.
    invalidate_row(h, d, d.caret);
    d.caret = to;
    invalidate_row(h, d, d.caret);
    ensure_visible(h, d, to);
}

// Lists of one selection: selects row `index` (clamped; -1 for none). True when it changed.
bool select_single(Handle h, ListData& d, int index) {
    // Past the end means the last row; below -1 means none.
    if (index >= count_of(d)) index = count_of(d) - 1;
    if (index < -1) index = -1;
    const bool moved = index != d.selected;
    invalidate_row(h, d, d.selected);
    d.selected = index;
    invalidate_row(h, d, d.selected);
    // Deselecting with -1 leaves caret and anchor where they were.
    if (index >= 0) {
        d.anchor = index;
        move_caret(h, d, index);
    }
    return moved;
}

// Lists of several: sets one row's mark. True when it changed.
bool mark(Handle h, ListData& d, int i, bool on) {
    if (i < 0 || i >= count_of(d)) return false;
    ListRow& r = d.rows[static_cast<std::size_t>(i)];
    // Setting a row to its current mark is no change and no repaint.
    if (r.selected == on) return false;
    r.selected = on;
    invalidate_row(h, d, i);
    return true;
}

// Marks rows from..to (either order) and, with `only`, clears every other row.
bool mark_range(Handle h, ListData& d, int from, int to, bool on, bool only) {
    if (from > to) std::swap(from, to);
    bool any = false;
    // With only, rows outside the range are cleared first; the range itself is clamped to the rows
    // that exist.
    if (only)
        for (int i = 0; i < count_of(d); ++i)
            if (i < from || i > to) any |= mark(h, d, i, false);
    for (int i = std::max(0, from); i <= std::min(to, count_of(d) - 1); ++i)
        any |= mark(h, d, i, on);
    return any;
}

// A row taken by the user with the modifiers it came with (a click or a key).
struct Gesture {
    bool shift = false;
    bool control = false;
    bool toggle = false; // a click on a list of multiple selection, Space
};

void take_row(Handle h, ListData& d, int index, Gesture g) {
    if (count_of(d) == 0) return;
    // The row is clamped, so callers may pass an index just past either end.
    index = std::clamp(index, 0, count_of(d) - 1);
    const Selection kind = selection_of(h);
    // With no_sel only the caret moves; no row gets selected and no sel_change is sent.
    if (style_of(h) & list_box_style::no_sel) {
        move_caret(h, d, index);
        return;
    }
    bool moved = false;
    switch (kind) {
    case Selection::single:
        moved = select_single(h, d, index);
        break;
    case Selection::multiple:
        // A toggle flips the row's mark and anchors there; without one, as with arrow keys, only
        // the caret moves.
        if (g.toggle) {
            moved = mark(h, d, index, !d.rows[static_cast<std::size_t>(index)].selected);
            d.anchor = index;
        }
        move_caret(h, d, index);
        break;
    case Selection::extended:
        // An anchor that lost its row restarts at the caret, or at row 0.
        if (d.anchor < 0 || d.anchor >= count_of(d)) d.anchor = std::max(0, d.caret);
        if (g.shift) {
            // Shift selects anchor..index; with Control the other marks stay, otherwise they are
            // cleared.
            moved = mark_range(h, d, d.anchor, index, true, !g.control);
        } else if (g.control) {
            // Control toggles on a click or Control+Space; Control with an arrow key moves only
            // the caret.
            if (g.toggle) {
                moved = mark(h, d, index, !d.rows[static_cast<std::size_t>(index)].selected);
                d.anchor = index;
            }
        } else {
            // A plain click or key selects only this row and makes it the anchor.
            moved = mark_range(h, d, index, index, true, true);
            d.anchor = index;
        }
        move_caret(h, d, index);
        break;
    }
    // sel_change goes only when a selection changed, not for a caret move alone.
    if (moved) notify(h, list_box_notify::sel_change);
}

// The row under a client point, std::nullopt below the last row or outside.
std::optional<int> row_at(Handle h, const ListData& d, Point p) {
    const Rect c = client_rect(h);
    if (p.x < 0 || p.x >= c.width() || p.y < 1 || p.y >= c.height()) return std::nullopt;
    // Top 4, 18-pixel rows and y 40 give row 4 + 39 / 18 = 6.
    const int index = d.top + (p.y - 1) / row_height(d);
    if (index >= count_of(d)) return std::nullopt;
    return index;
}

void paint_list(Handle h) {
    // A bar change since the last paint is drawn first, through a non-client paint with wparam 1.
    if (ListData* d = list_of(h); d && d->bars_stale) {
        d->bars_stale = false;
        send_message(h, msg::nc_paint, 1, 0);
    }
    PaintInfo pi;
    const Handle dc = begin_paint(h, &pi);
    if (!dc) return;
    const Rect c = client_rect(h);
    set_text_color(dc, sys_color(8));
    set_bk_color(dc, sys_color(5));
    const Handle parent = get_parent(h);
    // The parent may answer ctl_color_listbox with a brush and set the DC's colors; any answer
    // that is not a brush falls back to the window color.
    Handle brush =
        parent ? static_cast<Handle>(send_message(parent, msg::ctl_color_listbox, dc, h)) : 0;
    if (!brush || object_type(brush) != GdiType::Brush)
        brush = sys_color_brush(gfx::SystemColor::Window);
    // The text color after the parent's answer is kept for unselected rows.
    const ColorRef row_text = text_color(dc);
    fill_rect(dc, pi.paint, brush);
    // The list is looked up again, and only while the window exists, after the message to the
    // parent.
    ListData* d = is_window(h) ? list_of(h) : nullptr;
    if (d) {
        const Handle old = select_object(dc, usable_font(d->font));
        set_bk_mode(dc, transparent_mode);
        const int rh = row_height(*d);
        const bool focused = get_focus() == h;
        const bool owner_drawn = (style_of(h) & list_box_style::owner_draw_fixed) != 0;
        const Selection kind = selection_of(h);
        // Only the rows the update region meets.
        const int first = d->top + std::max(0, (pi.paint.top - 1) / rh);
        // The bound rounds up so a partly covered row is drawn: 18-pixel rows and an update region
        // from y 1 to 37 give rows top and top + 1.
        const int last = std::min(count_of(*d), d->top + (pi.paint.bottom - 1 + rh - 1) / rh);
        for (int i = std::max(first, 0); i < last; ++i) {
            const int y = 1 + (i - d->top) * rh;
            // Rows below the client area are skipped; the last visible one is cut at the bottom.
            if (y >= c.height()) break;
            const Rect row{1, y, c.width() - 1, std::min(y + rh, c.height())};
            const bool sel = is_selected(*d, kind, i);
            const bool caret = focused && i == d->caret;
            const ListRow& entry = d->rows[static_cast<std::size_t>(i)];
            // Owner-drawn rows are drawn by the parent, given the row's rectangle, state and item
            // data.
            if (owner_drawn && parent) {
                DrawItemInfo di;
                di.control_type = owner_draw_list_box;
                di.control_id = static_cast<std::uint32_t>(dialog_control_id(h));
                di.item_id = static_cast<std::uint32_t>(i);
                di.item_action = owner_draw::action_draw_entire;
                di.item_state =
                    (sel ? owner_draw::state_selected : 0) | (caret ? owner_draw::state_focus : 0);
                di.item_window = h;
                di.dc = dc;
                di.item_rect = row;
                di.item_data = entry.data;
                send_message(parent, msg::draw_item, di.control_id, reinterpret_cast<LParam>(&di));
                continue;
            }
            if (sel) fill_rect(dc, row, sys_color_brush(gfx::SystemColor::Highlight));
            set_text_color(dc, sel ? sys_color(14) : row_text);
            Rect text{row.left + text_pad - d->x_offset, row.top + 1, row.right - text_pad,
                      row.bottom};
            // Scrolled text starts left of the row, so the rectangle is widened far to the right
            // to keep the rest of the line inside it.
            if (d->x_offset > 0) text.right = std::max(text.right, text.left + (1 << 15));
            draw_text(dc, entry.text, &text,
                      text_flags::single_line | text_flags::no_prefix | text_flags::expand_tabs);
            // The caret's focus rectangle shows only while the list has the focus.
            if (caret) draw_focus_rect(dc, row);
        }
        select_object(dc, old);
    }
    end_paint(h, pi);
}

// Type-ahead: the character extends the prefix (or starts a new one after a pause) and the
// selection moves to the first row from the caret whose text starts with it.
void type_ahead(Handle h, ListData& d, char32_t c) {
    // Control characters and DEL never type ahead.
    if (count_of(d) == 0 || c < 0x20 || c == 0x7F) return;
    const std::uint64_t now = tick_count();
    // A pause longer than type_ahead_ms since the last character starts a new prefix.
    const bool fresh = d.prefix.empty() || now - d.last_char > type_ahead_ms;
    d.last_char = now;
    if (fresh) d.prefix.clear();
    d.prefix.push_back(gfx::fold_case(c));
    const int n = count_of(d);
    const int from = std::max(0, d.caret);
    auto search = [&](const std::u32string& p, int start) -> std::optional<int> {
        for (int step = 0; step < n; ++step) {
            // The search wraps past the last row to row 0 and tries each row once.
            const int i = (start + step) % n;
            if (starts_folded(d.rows[static_cast<std::size_t>(i)].text, p)) return i;
        }
        return std::nullopt;
    };
    // One letter steps on from the caret; a longer prefix keeps the caret's row while it fits.
    std::optional<int> found = search(d.prefix, d.prefix.size() == 1 ? from + 1 : from);
    // When "bb" fits no row, the rows starting with "b" are walked one at a time, from the row
    // after the caret.
    if (!found && d.prefix.size() > 1 &&
        std::all_of(d.prefix.begin(), d.prefix.end(),
                    [&](char32_t x) { return x == d.prefix[0]; })) {
        // The same letter typed again: the next row starting with it.
        found = search(std::u32string(1, d.prefix[0]), from + 1);
    }
    // The found row is taken as a plain click would take it, without modifiers.
    if (found) take_row(h, d, *found, {});
}

std::optional<int> find_row(const ListData& d, WParam start, const char* text, bool exact) {
    const int n = count_of(d);
    if (n == 0 || !text) return std::nullopt;
    // start is read as a signed 32-bit index; -1 or out of range searches from row 0, otherwise
    // from the row after it, wrapping: start 3 of 5 tries 4, 0, 1, 2, 3.
    const auto s = static_cast<std::int64_t>(static_cast<std::int32_t>(start));
    const int begin = (s < 0 || s >= n) ? 0 : static_cast<int>(s) + 1;
    const std::u32string p = folded(text);
    for (int step = 0; step < n; ++step) {
        const int i = (begin + step) % n;
        const std::string& t = d.rows[static_cast<std::size_t>(i)].text;
        // exact compares whole folded texts; otherwise the row need only start with text.
        if (exact ? gfx::compare_folded(t, text) == 0 : starts_folded(t, p)) return i;
    }
    return std::nullopt;
}

// Where a new row goes: the end, or in a sorted list after the rows that sort before or equal.
int insertion_point(Handle h, const ListData& d, std::string_view text) {
    // Unsorted lists append.
    if (!(style_of(h) & list_box_style::sort)) return count_of(d);
    // The first row that sorts after the text.
    int lo = 0, hi = count_of(d);
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        // Equal texts move the search right, so a new row goes after its equals: "b" into a, b, c
        // lands at 2.
        if (gfx::compare_folded(text, d.rows[static_cast<std::size_t>(mid)].text) < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

LResult insert_row(Handle h, ListData& d, int at, const char* text) {
    // Out-of-range indices land at the nearest end.
    at = std::clamp(at, 0, count_of(d));
    std::string t = text ? std::string(text) : std::string();
    measure(h, d, t);
    d.rows.insert(at, ListRow{std::move(t), 0, false});
    // Indices at or after the new row move down one so they keep naming the same rows.
    if (d.selected >= at) ++d.selected;
    if (d.caret >= at) ++d.caret;
    if (d.anchor >= at) ++d.anchor;
    // Rows below move: repaint from the new row down, only when it lies in sight.
    if (at < d.top + visible_rows(h, d) + 1) {
        Rect r = row_rect(h, d, std::max(at, d.top));
        r.bottom = client_rect(h).height();
        invalidate_rect(h, &r, true);
    }
    // update_bars re-ranges the bars for the new count.
    update_bars(h, d);
    return at;
}

LResult delete_row(Handle h, ListData& d, int index) {
    d.rows.erase(index);
    // A deleted selection becomes none; later rows move up one.
    auto shift = [index](int& v) {
        if (v == index)
            v = -1;
        else if (v > index)
            --v;
    };
    shift(d.selected);
    // Caret and anchor stay on the same index, now the next row, and move up only when the deleted
    // row was the last.
    if (d.caret > index || (d.caret == index && d.caret >= count_of(d))) --d.caret;
    if (d.anchor > index || (d.anchor == index && d.anchor >= count_of(d))) --d.anchor;
    changed(h);
    // The answer is the count of rows left.
    return count_of(d);
}

LResult list_key(Handle h, ListData& d, WParam wp, LParam lp) {
    const int key = static_cast<int>(wp);
    const int n = count_of(d);
    // The high bit of a key state means the key is down now.
    const bool shift = (get_key_state(vk::shift) & 0x8000) != 0;
    const bool control = (get_key_state(vk::control) & 0x8000) != 0;
    const Selection kind = selection_of(h);
    const int rows = visible_rows(h, d);
    // Moves start from the selection in lists of one, from the caret otherwise; with -1 for none,
    // Down goes to row 0.
    const int at = kind == Selection::single ? d.selected : d.caret;
    int to = at;
    switch (key) {
    case vk::up:
        to = at - 1;
        break;
    case vk::down:
        to = at + 1;
        break;
    case vk::prior:
        to = at - rows;
        break;
    case vk::next:
        to = at + rows;
        break;
    case vk::home:
        to = 0;
        break;
    case vk::end:
        to = n - 1;
        break;
    case vk::left:
    case vk::right:
        // With a horizontal bar Left and Right scroll sideways one step; otherwise they act as Up
        // and Down.
        if (style_of(h) & style::hscroll) {
            send_message(h, msg::hscroll,
                         key == vk::left ? scroll_request::line_up : scroll_request::line_down, 0);
            return 0;
        }
        to = key == vk::left ? at - 1 : at + 1;
        break;
    case vk::space:
        // In multiple lists, or with Control in extended ones, Space toggles the caret's row;
        // alone in an extended list it selects that row, or with Shift a range to it.
        if (kind != Selection::single && n > 0 && d.caret >= 0 &&
            (kind == Selection::multiple || control))
            take_row(h, d, d.caret, {false, true, true});
        else if (kind == Selection::extended && n > 0 && d.caret >= 0)
            take_row(h, d, d.caret, {shift, false, false});
        return 0;
    case vk::escape:
        // With the notify style Escape sends sel_cancel to the parent, then takes the default
        // handling.
        notify(h, list_box_notify::sel_cancel);
        return def_window_proc(h, msg::key_down, wp, lp);
    default:
        return def_window_proc(h, msg::key_down, wp, lp);
    }
    if (n == 0) return 0;
    // Clamped so paging past either end stops at the first or last row.
    to = std::clamp(to, 0, n - 1);
    // A navigation key ends any type-ahead prefix.
    d.prefix.clear();
    // Keys move only the caret in multiple lists; Space marks.
    if (kind == Selection::multiple) {
        move_caret(h, d, to);
        return 0;
    }
    take_row(h, d, to, {shift, control, false});
    return 0;
}

void scroll_request_to(Handle h, ListData& d, bool vertical, WParam wp) {
    // The request is in wp's low word; the thumb position is read from wp by scroll_thumb_pos.
    const int request = lo_word(wp);
    if (vertical) {
        const int page = visible_rows(h, d);
        int top = d.top;
        switch (request) {
        case scroll_request::line_up:
            top -= 1;
            break;
        case scroll_request::line_down:
            top += 1;
            break;
        case scroll_request::page_up:
            top -= page;
            break;
        case scroll_request::page_down:
            top += page;
            break;
        case scroll_request::top:
            top = 0;
            break;
        case scroll_request::bottom:
            // Past the end; the clamp below leaves the last page in view.
            top = count_of(d);
            break;
        case scroll_request::thumb_track:
        case scroll_request::thumb_position:
            top = scroll_thumb_pos(wp);
            break;
        default:
            return;
        }
        // With 30 rows and 10 visible, top is clamped into 0..20; an unchanged top costs no
        // repaint.
        top = std::clamp(top, 0, std::max(0, count_of(d) - page));
        if (top == d.top) return;
        d.top = top;
    } else {
        const int page = std::max(1, client_rect(h).width());
        int x = d.x_offset;
        switch (request) {
        case scroll_request::line_up:
            // A line step sideways is 8 pixels.
            x -= 8;
            break;
        case scroll_request::line_down:
            x += 8;
            break;
        case scroll_request::page_up:
            x -= page;
            break;
        case scroll_request::page_down:
            x += page;
            break;
        case scroll_request::top:
            x = 0;
            break;
        case scroll_request::bottom:
            x = std::max(d.extent, d.widest);
            break;
        case scroll_request::thumb_track:
        case scroll_request::thumb_position:
            x = scroll_thumb_pos(wp);
            break;
        default:
            return;
        }
        // x is stored unclamped; changed() clamps it through update_bars.
        d.x_offset = x;
    }
    changed(h);
}

LResult list_proc(Handle h, Msg m, WParam wp, LParam lp) {
    switch (m) {
    case msg::nc_create:
        // The state exists before create, so create can set up the bars.
        lists().try_emplace(h);
        break;
    case msg::create:
        if (ListData* d = list_of(h)) update_bars(h, *d);
        break;
    case msg::nc_destroy:
        // After removal every lookup for this handle answers null.
        lists().erase(h);
        break;
    case msg::get_dlg_code:
        // Letters are left to the dialog, where they reach the controls' mnemonics, unless the
        // list types ahead.
        return dialog_code::want_arrows |
               ((style_of(h) & list_box_style::type_ahead) ? dialog_code::want_chars : 0);
    case msg::set_font:
        if (ListData* d = list_of(h)) {
            // A new font clears the cached row height and remeasures each row's width for the
            // horizontal range.
            d->font = static_cast<Handle>(wp);
            d->line_height = 0;
            d->widest = 0;
            if (style_of(h) & style::hscroll)
                for (std::size_t i = 0; i < d->rows.size(); ++i)
                    measure(h, *d, d->rows[i].text);
        }
        // A nonzero low word of lp asks for a redraw now.
        if (lo_word(static_cast<std::uint64_t>(lp))) changed(h);
        return 0;
    case msg::get_font:
        if (ListData* d = list_of(h)) return d->font;
        return 0;
    case msg::size:
        changed(h);
        break;
    case msg::erase_background:
        // Erasing is skipped: paint_list fills the update region with the background brush itself.
        return 1;
    case msg::paint:
        paint_list(h);
        return 0;
    case msg::vscroll:
    case msg::hscroll:
        if (ListData* d = list_of(h)) scroll_request_to(h, *d, m == msg::vscroll, wp);
        return 0;
    case msg::set_focus:
    case msg::kill_focus:
        // The caret row repaints so its focus rectangle appears or goes.
        if (ListData* d = list_of(h)) invalidate_row(h, *d, d->caret);
        notify(h, m == msg::set_focus ? list_box_notify::set_focus : list_box_notify::kill_focus);
        return 0;
    case msg::lbutton_down:
    case msg::lbutton_dblclk: {
        // A click focuses the list first.
        if (get_focus() != h) set_focus(h);
        ListData* d = list_of(h);
        if (!d) return 0;
        const std::optional<int> index = row_at(h, *d, point_of(lp));
        if (!index) return 0;
        const auto keys = static_cast<std::uint32_t>(wp);
        const Selection kind = selection_of(h);
        d->prefix.clear();
        if (m == msg::lbutton_dblclk && kind == Selection::multiple) {
            // The first press toggled the row already.
            notify(h, list_box_notify::dbl_clk);
            return 0;
        }
        // A click toggles in multiple lists and with Control in extended ones; Shift extends from
        // the anchor.
        take_row(h, *d, *index,
                 {(keys & mk::shift) != 0, (keys & mk::control) != 0,
                  kind == Selection::multiple || (keys & mk::control) != 0});
        if (m == msg::lbutton_dblclk) {
            notify(h, list_box_notify::dbl_clk);
        } else if (kind == Selection::single && is_window(h)) {
            d->tracking = true;
            set_capture(h);
        }
        return 0;
    }
    case msg::mouse_move:
        // Dragging with the button down moves the selection of a list of one selection.
        if (ListData* d = list_of(h); d && d->tracking && get_capture() == h && count_of(*d) > 0) {
            const Point p = point_of(lp);
            const int rh = row_height(*d);
            // The row under the pointer, or the one above top when the pointer is above the client
            // area; take_row scrolls it into view, and the clamp holds drags past the ends on the
            // first or last row.
            int index = d->top + (p.y - 1) / rh;
            if (p.y < 1) index = d->top - 1;
            take_row(h, *d, std::clamp(index, 0, count_of(*d) - 1), {});
        }
        return 0;
    case msg::lbutton_up:
        if (ListData* d = list_of(h); d && d->tracking) {
            d->tracking = false;
            // Capture is given back only if the list still holds it.
            if (get_capture() == h) release_capture();
        }
        return 0;
    case msg::capture_changed:
        // Losing the capture any other way ends the drag.
        if (ListData* d = list_of(h)) d->tracking = false;
        break;
    case msg::key_down:
        if (ListData* d = list_of(h)) return list_key(h, *d, wp, lp);
        return 0;
    case msg::char_:
        if (ListData* d = list_of(h)) {
            const auto c = static_cast<char32_t>(wp);
            if (c == U' ' && selection_of(h) != Selection::single) return 0; // Space marks
            type_ahead(h, *d, c);
        }
        return 0;
    case list_box_msg::add_string:
    case list_box_msg::insert_string: {
        ListData* d = list_of(h);
        if (!d) return list_box_err;
        const char* text = reinterpret_cast<const char*>(lp);
        // add_string uses the sorted position in sorted lists and the end otherwise; a null text
        // makes an empty row.
        if (m == list_box_msg::add_string)
            return insert_row(h, *d, insertion_point(h, *d, text ? text : ""), text);
        // wp is a signed 32-bit index: -1 appends, past the count is an error.
        const auto at = static_cast<std::int64_t>(static_cast<std::int32_t>(wp));
        if (at > count_of(*d)) return list_box_err;
        return insert_row(h, *d, at < 0 ? count_of(*d) : static_cast<int>(at), text);
    }
    case list_box_msg::delete_string: {
        ListData* d = list_of(h);
        if (!d || wp >= d->rows.size()) return list_box_err;
        return delete_row(h, *d, static_cast<int>(wp));
    }
    case list_box_msg::reset_content:
        if (ListData* d = list_of(h)) {
            d->rows.clear();
            // -1 means no selection, caret or anchor.
            d->selected = d->caret = d->anchor = -1;
            d->top = d->x_offset = d->widest = 0;
            d->prefix.clear();
            changed(h);
        }
        return 0;
    case list_box_msg::set_cur_sel: {
        ListData* d = list_of(h);
        if (!d || selection_of(h) != Selection::single) return list_box_err;
        const auto index = static_cast<std::int64_t>(static_cast<std::int32_t>(wp));
        // An out-of-range index, -1 included, clears the selection and still answers list_box_err.
        if (index < 0 || index >= count_of(*d)) {
            select_single(h, *d, -1);
            return list_box_err;
        }
        select_single(h, *d, static_cast<int>(index));
        return index;
    }
    case list_box_msg::get_cur_sel:
        if (ListData* d = list_of(h))
            return selection_of(h) == Selection::single ? d->selected : d->caret;
        return list_box_err;
    case list_box_msg::set_sel: {
        ListData* d = list_of(h);
        if (!d || selection_of(h) == Selection::single) return list_box_err;
        // lp is the row, -1 for every row; wp nonzero marks, zero clears. Anchor and caret follow
        // a single row, not -1.
        const auto index = static_cast<std::int64_t>(static_cast<std::int32_t>(lp));
        if (index >= count_of(*d)) return list_box_err;
        if (index < 0) {
            mark_range(h, *d, 0, count_of(*d) - 1, wp != 0, false);
        } else {
            mark(h, *d, static_cast<int>(index), wp != 0);
            d->anchor = static_cast<int>(index);
            move_caret(h, *d, static_cast<int>(index));
        }
        return 0;
    }
    case list_box_msg::sel_item_range:
    case list_box_msg::sel_item_range_ex: {
        ListData* d = list_of(h);
        if (!d || selection_of(h) == Selection::single) return list_box_err;
        int from, to;
        bool on;
        if (m == list_box_msg::sel_item_range) {
            // sel_item_range packs from and to in lp's low and high words and reads on from wp.
            from = lo_word(static_cast<std::uint64_t>(lp));
            to = hi_word(static_cast<std::uint64_t>(lp));
            on = wp != 0;
        } else {
            from = static_cast<std::int32_t>(wp);
            to = static_cast<std::int32_t>(lp);
            // sel_item_range_ex marks when to >= from and clears when reversed: (5, 2) clears rows
            // 2..5.
            on = to >= from;
        }
        if (count_of(*d) == 0) return list_box_err;
        // Either order works; the range starts no lower than row 0, and mark_range stops it at the
        // last row.
        mark_range(h, *d, std::max(0, std::min(from, to)), std::max(from, to), on, false);
        return 0;
    }
    case list_box_msg::get_sel: {
        ListData* d = list_of(h);
        if (!d || wp >= d->rows.size()) return list_box_err;
        return is_selected(*d, selection_of(h), static_cast<int>(wp)) ? 1 : 0;
    }
    case list_box_msg::get_sel_count: {
        ListData* d = list_of(h);
        if (!d || selection_of(h) == Selection::single) return list_box_err;
        LResult n = 0;
        for (std::size_t i = 0; i < d->rows.size(); ++i)
            n += d->rows[i].selected ? 1 : 0;
        return n;
    }
    case list_box_msg::get_sel_items: {
        ListData* d = list_of(h);
        if (!d || selection_of(h) == Selection::single) return list_box_err;
        auto* out = reinterpret_cast<int*>(lp);
        if (!out) return list_box_err;
        LResult given = 0;
        // At most wp indices are written, in ascending order; the answer is how many.
        for (int i = 0; i < count_of(*d) && static_cast<WParam>(given) < wp; ++i)
            if (d->rows[static_cast<std::size_t>(i)].selected) out[given++] = i;
        return given;
    }
    case list_box_msg::get_text: {
        ListData* d = list_of(h);
        if (!d || wp >= d->rows.size() || !lp) return list_box_err;
        const std::string& t = d->rows[wp].text;
        // The text goes out with its terminating zero; the answer is the length without it.
        std::memcpy(reinterpret_cast<char*>(lp), t.c_str(), t.size() + 1);
        return static_cast<LResult>(t.size());
    }
    case list_box_msg::get_text_len: {
        ListData* d = list_of(h);
        if (!d || wp >= d->rows.size()) return list_box_err;
        return static_cast<LResult>(d->rows[wp].text.size());
    }
    case list_box_msg::find_string:
    case list_box_msg::find_string_exact:
    case list_box_msg::select_string: {
        ListData* d = list_of(h);
        if (!d) return list_box_err;
        // find_string matches a prefix, find_string_exact whole texts, both case-folded;
        // select_string also selects the found row.
        const std::optional<int> i = find_row(*d, wp, reinterpret_cast<const char*>(lp),
                                              m == list_box_msg::find_string_exact);
        if (!i) return list_box_err;
        if (m == list_box_msg::select_string) {
            if (selection_of(h) == Selection::single) {
                select_single(h, *d, *i);
            } else {
                // In lists of several the found row is marked beside any others.
                mark(h, *d, *i, true);
                move_caret(h, *d, *i);
            }
        }
        return *i;
    }
    case list_box_msg::set_item_height:
        if (ListData* d = list_of(h)) {
            const int px = static_cast<int>(lo_word(static_cast<std::uint64_t>(lp)));
            // Heights outside 1..255 are refused.
            if (px <= 0 || px > 255) return list_box_err;
            d->item_height = px;
            changed(h);
            return 0;
        }
        return list_box_err;
    case list_box_msg::get_item_height:
        if (ListData* d = list_of(h)) return row_height(*d);
        return 0;
    case list_box_msg::get_item_rect: {
        ListData* d = list_of(h);
        auto* out = reinterpret_cast<Rect*>(lp);
        if (!d || wp >= d->rows.size() || !out) return list_box_err;
        *out = row_rect(h, *d, static_cast<int>(wp));
        return 1;
    }
    case list_box_msg::item_from_point: {
        ListData* d = list_of(h);
        // The row goes in the low word, and 1 in the high word when the point lies in no row; an
        // empty list answers row 0 with 1.
        if (!d || d->rows.empty()) return make_long(0, 1);
        const Point p = point_of(lp);
        if (const std::optional<int> i = row_at(h, *d, p)) return make_long(*i, 0);
        const int rh = row_height(*d);
        // Outside the rows, the nearest row is clamped from the point's y.
        const int i = std::clamp(d->top + (p.y - 1) / rh, 0, count_of(*d) - 1);
        return make_long(i, 1);
    }
    case list_box_msg::get_item_data: {
        ListData* d = list_of(h);
        if (!d || wp >= d->rows.size()) return list_box_err;
        return static_cast<LResult>(d->rows[wp].data);
    }
    case list_box_msg::set_item_data: {
        ListData* d = list_of(h);
        if (!d || wp >= d->rows.size()) return list_box_err;
        d->rows[wp].data = static_cast<std::uint64_t>(lp);
        // Owner-drawn rows get their data in draw_item, so a new value repaints the row.
        if (style_of(h) & list_box_style::owner_draw_fixed)
            invalidate_row(h, *d, static_cast<int>(wp));
        return 1;
    }
    case list_box_msg::get_count:
        if (ListData* d = list_of(h)) return count_of(*d);
        return 0;
    case list_box_msg::get_top_index:
        if (ListData* d = list_of(h)) return d->top;
        return 0;
    case list_box_msg::set_top_index:
        if (ListData* d = list_of(h)) {
            // An index past the rows is refused unless the list is empty; changed() then clamps
            // top.
            if (wp >= d->rows.size() && !d->rows.empty()) return list_box_err;
            d->top = static_cast<int>(std::min<WParam>(wp, 1u << 30));
            changed(h);
            return 0;
        }
        return list_box_err;
    case list_box_msg::set_caret_index:
        if (ListData* d = list_of(h)) {
            if (wp >= d->rows.size()) return list_box_err;
            move_caret(h, *d, static_cast<int>(wp));
            return 0;
        }
        return list_box_err;
    case list_box_msg::get_caret_index:
        if (ListData* d = list_of(h)) return d->caret;
        return list_box_err;
    case list_box_msg::set_anchor_index:
        if (ListData* d = list_of(h)) {
            if (wp >= d->rows.size()) return list_box_err;
            // The anchor moves without a repaint or a change of selection.
            d->anchor = static_cast<int>(wp);
            return 0;
        }
        return list_box_err;
    case list_box_msg::get_anchor_index:
        if (ListData* d = list_of(h)) return d->anchor;
        return list_box_err;
    case list_box_msg::set_horizontal_extent:
        if (ListData* d = list_of(h)) {
            // Capped at 2^20 pixels; update_bars uses the larger of this and the widest row.
            d->extent = static_cast<int>(std::min<WParam>(wp, 1u << 20));
            changed(h);
        }
        return 0;
    case list_box_msg::get_horizontal_extent:
        if (ListData* d = list_of(h)) return d->extent;
        return 0;
    default:
        break;
    }
    return def_window_proc(h, m, wp, lp);
}

} // namespace

namespace detail {
void register_list_box_class() {
    // Registers list_proc under the "LISTBOX" class name.
    register_control_class(list_class, &list_proc);
}
} // namespace detail

std::optional<std::string> list_box_text(Handle list, int index) {
    // std::nullopt for a destroyed window, one without list state, or an index out of range.
    ListData* d = is_window(list) ? list_of(list) : nullptr;
    if (!d || index < 0 || index >= count_of(*d)) return std::nullopt;
    return d->rows[static_cast<std::size_t>(index)].text;
}

std::optional<int> list_box_selection(Handle list) {
    ListData* d = is_window(list) ? list_of(list) : nullptr;
    if (!d) return std::nullopt;
    const Selection kind = selection_of(list);
    if (kind == Selection::single)
        return d->selected >= 0 && d->selected < count_of(*d) ? std::optional<int>(d->selected)
                                                              : std::nullopt;
    // In lists of several the caret row is answered only when it is marked.
    return is_selected(*d, kind, d->caret) ? std::optional<int>(d->caret) : std::nullopt;
}

std::vector<int> list_box_selections(Handle list) {
    std::vector<int> out;
    ListData* d = is_window(list) ? list_of(list) : nullptr;
    if (!d) return out;
    const Selection kind = selection_of(list);
    // Every selected row in ascending order; at most one in lists of one selection.
    for (int i = 0; i < count_of(*d); ++i)
        if (is_selected(*d, kind, i)) out.push_back(i);
    return out;
}

} // namespace korvel::platform
