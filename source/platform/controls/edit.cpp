// The edit field ("EDIT", edit.h) over its text model (edit_model.h): layout of its lines and
// rows, painting of only the rows that changed, keys, mouse, clipboard and notifications.
#include "platform/edit.h"

#include "platform/caret.h"
#include "platform/clipboard.h"
#include "platform/controls/edit_model.h"
#include "platform/core/core_internal.h"
#include "platform/dialog.h"
#include "platform/dib.h"
#include "platform/gdi.h"
#include "platform/gfx/utf8.h"
#include "platform/scroll_bar.h"
#include "platform/window_system.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace korvel::platform {

namespace {

// The class name that register_edit_class registers with edit_proc as its window procedure.
constexpr std::string_view edit_class = "EDIT";
// With a client 100 pixels wide, the text area is 96 pixels (view_of subtracts pad at both sides),
// and a wrapping field breaks its rows at 96.
constexpr int pad = 2;         // margin at the left and right of the text
// Used by edit_msg::line_scroll (columns times 8 pixels) and by the line steps of scroll_sideways.
constexpr int column_step = 8; // pixels per column of edit_msg::line_scroll
// The password character set at nc_create when the window has the password style;
// edit_msg::set_password_char can replace it or set 0 to show the text.
constexpr char32_t bullet = 0x2022;

// The state of one field, kept in edits() under its window handle: made at nc_create and erased at
// nc_destroy, so it exists only between those two messages.
struct Edit {
    detail::EditModel model;
    Handle font = 0;
    std::size_t top_line = 0; // first line shown (several lines)
    int x_offset = 0;         // pixels scrolled to the left
    bool overwrite = false;
    bool modified = false;
    char32_t password = 0;
    // -1 means no column is remembered. rows_away sets it on the first Up, Down or Page key, and
    // the go lambda keeps it only for those keys; any other move, edit or click resets it.
    int goal_x = -1;       // the column Up / Down keep, pixels in the row
    bool dragging = false; // the left button is down and selects
    // A press within 4 pixels of the last one and fewer than 500 ticks after a double click counts
    // as a third click (see button_down).
    std::uint64_t last_click = 0;
    Point last_click_at{};
    int clicks = 0;
    // Grows only in paint, from the lines painting reaches; set_text, set_font and size reset it
    // to 0.
    int widest = 0; // the widest line laid out so far (the horizontal bar's range)
    // Made on demand by MeasureDc; mutable so that const code holding the field can create it.
    mutable Handle measure_dc = 0; // kept for measuring, deleted with the field
    // The line laid out last, kept while the text, font, password and wrap width stay.
    struct Cached;
    // A single entry: moving between two lines lays each one out again every time.
    mutable std::shared_ptr<const Cached> cached;
};

// A function-local static, built on first use, so registration order does not matter.
std::unordered_map<Handle, Edit>& edits() {
    static std::unordered_map<Handle, Edit> e;
    return e;
}
// Null for a window that has no state yet (before nc_create) or any more (after nc_destroy).
Edit* edit_of(Handle h) {
    auto it = edits().find(h);
    return it == edits().end() ? nullptr : &it->second;
}

std::uint32_t style_of(Handle h) {
    return static_cast<std::uint32_t>(get_window_long(h, window_long::style));
}
bool multi(Handle h) {
    return (style_of(h) & edit_style::multi_line) != 0;
}
bool read_only(Handle h) {
    return (style_of(h) & edit_style::read_only) != 0;
}
// multi_line alone wraps; multi_line with hscroll or auto_hscroll scrolls sideways instead, and a
// single-line field does not wrap.
bool wraps(Handle h) {
    const std::uint32_t st = style_of(h);
    return (st & edit_style::multi_line) && !(st & style::hscroll) &&
           !(st & edit_style::auto_hscroll);
}

// The words are read as signed 16-bit values, so a point left of or above the client area (while
// the mouse is captured) comes out negative: a low word of 0xFFFF gives x = -1.
Point point_of(LParam lp) {
    const auto v = static_cast<std::uint64_t>(lp);
    return {static_cast<std::int16_t>(lo_word(v)), static_cast<std::int16_t>(hi_word(v))};
}

// A zero handle, or one that is no longer a font object, falls back to the stock system font.
Handle usable_font(Handle font) {
    return font && object_type(font) == GdiType::Font ? font : stock_object(stock::system_font);
}

// The field's memory DC with its font, for measuring.
struct MeasureDc {
    // Selects the field's font into its kept memory DC for the object's lifetime and selects the
    // previous object back on destruction; copying is deleted so that the restore happens once.
    Handle dc;
    Handle old;
    explicit MeasureDc(const Edit& e) {
        // The DC is created again when it was never made or the handle no longer names a memory
        // DC.
        if (!e.measure_dc || object_type(e.measure_dc) != GdiType::MemoryDC)
            e.measure_dc = create_compatible_dc(0);
        dc = e.measure_dc;
        old = select_object(dc, usable_font(e.font));
    }
    ~MeasureDc() { select_object(dc, old); }
    MeasureDc(const MeasureDc&) = delete;
    MeasureDc& operator=(const MeasureDc&) = delete;
};

// These defaults stay in place when get_text_metrics fails.
struct Metrics {
    int line_height = 16;
    int tab_width = 64;
};

// The line height is at least 1, so visible_rows and pos_at, which divide by it, do not divide by
// zero; a tab is 8 average character widths, for example 8 × 7 = 56 pixels.
Metrics metrics_of(Handle dc) {
    TextMetricsInfo tm;
    Metrics m;
    if (get_text_metrics(dc, &tm)) {
        m.line_height = std::max(1, tm.height);
        m.tab_width = std::max(1, tm.ave_char_width * 8);
    }
    return m;
}

// ---- the layout of a line ------------------------------------------------------------------

// One line as shown: the text drawn (bullets for a password), where each byte of the line's own
// text maps into it, the caret places and the rows it wraps into.
struct LineLayout {
    std::size_t start = 0, end = 0; // the line's text in the model
    std::string shown;
    // Both maps have n + 1 entries so that the offset just past the line's last byte (the end of
    // the line) has a place too.
    std::vector<std::size_t> shown_at; // model offset in the line -> offset in `shown`
    std::vector<int> x;                // model offset in the line -> pixels from the line's start
    std::vector<std::size_t> rows;     // offsets in the line where rows start (the first is 0)

    // The last row whose start is at or before the offset: with rows {0, 10, 22}, offset 9 is in
    // row 0 and offset 10 in row 1.
    std::size_t row_of(std::size_t offset) const {
        std::size_t r = 0;
        while (r + 1 < rows.size() && rows[r + 1] <= offset)
            ++r;
        return r;
    }
    // Offsets are relative to the line's start; with rows {0, 10, 22} in a 30-byte line,
    // row_end(1) is 22 and row_end(2) is 30.
    std::size_t row_end(std::size_t r) const {
        return r + 1 < rows.size() ? rows[r + 1] : end - start;
    }
    // Includes the spaces hanging at the end of a wrapped row.
    int row_width(std::size_t r) const { return x[row_end(r)] - x[rows[r]]; }
};

struct Edit::Cached {
    std::uint64_t version;
    std::size_t line;
    int wrap;
    char32_t password;
    Handle font;
    LineLayout layout;
};

// Declared ahead because layout_line, which wraps it in the cache, comes first.
LineLayout lay_out(const Edit& e, Handle dc, const Metrics& m, std::size_t line, int wrap_width);

// Returns the cached layout when version, line, wrap width, password character and font all match;
// otherwise it lays the line out and replaces the single cache entry. The result is returned by
// value, so each caller holds its own copy.
LineLayout layout_line(Handle, const Edit& e, Handle dc, const Metrics& m, std::size_t line,
                       int wrap_width) {
    const Edit::Cached* c = e.cached.get();
    if (c && c->version == e.model.version() && c->line == line && c->wrap == wrap_width &&
        c->password == e.password && c->font == e.font)
        return c->layout;
    LineLayout l = lay_out(e, dc, m, line, wrap_width);
    e.cached = std::make_shared<const Edit::Cached>(
        Edit::Cached{e.model.version(), line, wrap_width, e.password, e.font, l});
    return l;
}

// Builds the shown text, then measures caret places run by run between tabs, then breaks rows when
// a wrap width is given.
LineLayout lay_out(const Edit& e, Handle dc, const Metrics& m, std::size_t line, int wrap_width) {
    LineLayout l;
    l.start = e.model.line_start(line);
    l.end = e.model.line_end(line);
    const std::string text = e.model.substr(l.start, l.end);
    const std::size_t n = text.size();
    l.shown_at.assign(n + 1, 0);
    // Each character, whatever its byte count, becomes one password character, and all its bytes
    // map to that character's start: a two-byte character gives shown_at {0, 0, k}, with k the
    // password character's UTF-8 length.
    if (e.password) {
        std::size_t i = 0;
        while (i < n) {
            // The max with i + 1 guarantees progress even if next_char_start does not advance.
            const std::size_t next = std::max(gfx::next_char_start(text, i), i + 1);
            for (std::size_t k = i; k < next && k <= n; ++k)
                l.shown_at[k] = l.shown.size();
            gfx::append_utf8(l.shown, e.password);
            i = next;
        }
        l.shown_at[n] = l.shown.size();
    } else {
        l.shown = text;
        for (std::size_t i = 0; i <= n; ++i)
            l.shown_at[i] = i;
    }
    // Caret places, segment by segment between tabs.
    l.x.assign(n + 1, 0);
    int x = 0;
    std::size_t seg = 0;
    // Each tab-free run is measured on its own. With a password no tabs are looked for, so the
    // whole line is one run, because the shown text holds only password characters.
    while (seg <= n) {
        std::size_t tab = text.find('\t', seg);
        if (tab == std::string::npos || e.password) tab = n;
        const std::size_t a = l.shown_at[seg], b = l.shown_at[tab];
        const std::vector<int> stops =
            get_text_caret_stops(dc, std::string_view(l.shown).substr(a, b - a));
        for (std::size_t i = seg; i <= tab; ++i) {
            // k is the run-relative offset in the shown text; an offset past the stops measured
            // gets 0 added, the run's start.
            const std::size_t k = l.shown_at[i] - a;
            l.x[i] = x + (k < stops.size() ? stops[k] : 0);
        }
        // The tab keeps the x where the run before it ended; the byte after it starts at the next
        // multiple of tab_width, so with tab_width 64 a tab at x 70 moves on to 128, and one at
        // exactly 64 also to 128.
        x = l.x[tab];
        if (tab == n) break;
        x = (x / m.tab_width + 1) * m.tab_width;
        seg = tab + 1;
        l.x[seg] = x;
    }
    l.rows.push_back(0);
    // Without a wrap width rows stays {0}: one row per line.
    if (wrap_width > 0) {
        // Greedy: a row ends after the last space that fits, or at the last character that fits.
        std::size_t row = 0;
        std::size_t last_space = std::string::npos;
        // A space or tab only records the offset after it as a break point, so spaces hang past
        // the edge. With a wrap width of 50 and 12-pixel characters, "ab cd" breaks when 'd'
        // reaches 60: the new row starts at 3, after the space, giving rows {0, 3}.
        for (std::size_t i = 0; i < n; i = std::max(gfx::next_char_start(text, i), i + 1)) {
            const std::size_t next = std::min(n, std::max(gfx::next_char_start(text, i), i + 1));
            if (text[i] == ' ' || text[i] == '\t') {
                last_space = next;
                continue; // spaces hang at the end of a row
            }
            // The i > row test leaves at least one character on a row, so a character wider than
            // the whole row still gets a row to itself.
            if (l.x[next] - l.x[row] > wrap_width && i > row) {
                row = last_space != std::string::npos && last_space > row ? last_space : i;
                l.rows.push_back(row);
                last_space = std::string::npos;
            }
        }
    }
    return l;
}

// ---- geometry --------------------------------------------------------------------------------

struct View {
    // Geometry worked out afresh from the client rectangle and the selected font by each caller;
    // nothing in it is stored.
    Rect client;
    Metrics m;
    int text_width = 1; // width of the text area
    int top = 0;        // y of the first row
    int wrap = 0;       // the wrap width (0: no wrapping)
};

View view_of(Handle h, const Edit& e, Handle dc) {
    View v;
    v.client = client_rect(h);
    v.m = metrics_of(dc);
    v.text_width = std::max(1, v.client.width() - 2 * pad);
    // A single-line field centres its one row: client height 24 and line height 16 give top 4.
    v.top = multi(h) ? 0 : std::max(0, (v.client.height() - v.m.line_height) / 2);
    v.wrap = wraps(h) ? v.text_width : 0;
    (void)e;
    return v;
}

// Centre and right alignment move only rows narrower than the text area; a wider row starts at pad
// and is moved by x_offset instead.
int align_offset(Handle h, const View& v, int row_width) {
    const std::uint32_t st = style_of(h);
    const int room = v.text_width - row_width;
    if (room <= 0) return 0;
    if (st & edit_style::center) return room / 2;
    if (st & edit_style::right) return room;
    return 0;
}

// Whole rows only, at least 1: a client 100 pixels high with a 16-pixel line height shows 6.
int visible_rows(const View& v) {
    return std::max(1, v.client.height() / v.m.line_height);
}

// The caret's place in client pixels (its top-left), and the row counted from the top row.
struct Spot {
    int x = 0;
    int y = 0;
    long row = 0;  // rows from the top row (negative: above it)
    int row_x = 0; // pixels within the row, for Up / Down
};

// x is the position's stop within its row plus pad and the alignment, minus the sideways scroll.
// The row is counted through the lines between top_line and the position's line, but the count
// stops once it passes visible_rows + 1, so a caret far below gives a row just past the view
// rather than its true distance; callers need only know that it is below.
Spot spot_of(Handle h, const Edit& e, Handle dc, const View& v, std::size_t pos) {
    const std::size_t line = e.model.line_of(pos);
    const LineLayout l = layout_line(h, e, dc, v.m, line, v.wrap);
    const std::size_t off = pos - l.start;
    const std::size_t r = l.row_of(off);
    Spot s;
    // Kept without alignment or scroll, so it serves as the goal column for Up and Down.
    s.row_x = l.x[off] - l.x[l.rows[r]];
    s.x = pad + align_offset(h, v, l.row_width(r)) + s.row_x - e.x_offset;
    long rows = 0;
    if (line >= e.top_line) {
        for (std::size_t i = e.top_line; i < line && rows <= visible_rows(v) + 1; ++i)
            rows +=
                v.wrap ? static_cast<long>(layout_line(h, e, dc, v.m, i, v.wrap).rows.size()) : 1;
    } else {
        // Lines above the top count one row each, wrapped or not.
        rows = -static_cast<long>(e.top_line - line); // approximate above the top
    }
    s.row = rows + static_cast<long>(r);
    s.y = v.top + static_cast<int>(s.row) * v.m.line_height;
    return s;
}

// The position under a client point.
std::size_t pos_at(Handle h, const Edit& e, Handle dc, const View& v, Point p) {
    long row = (p.y - v.top) < 0 ? -1 : (p.y - v.top) / v.m.line_height;
    std::size_t line = e.top_line;
    if (!multi(h)) {
        line = 0;
        row = 0;
    }
    if (row < 0) {
        if (line == 0)
            row = 0;
        else {
            // Dragging above the view thus reaches the line before the top, and the caret move
            // that follows scrolls up one line.
            --line; // above the text: the line before the top one
            row = 0;
        }
    }
    LineLayout l = layout_line(h, e, dc, v.m, line, v.wrap);
    // Walks down line by line, taking each line's row count off the row; at the last line the row
    // is clamped to that line's last row below.
    while (row >= static_cast<long>(l.rows.size()) && line + 1 < e.model.line_count()) {
        row -= static_cast<long>(l.rows.size());
        ++line;
        l = layout_line(h, e, dc, v.m, line, v.wrap);
    }
    const std::size_t r =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(0L, row)), l.rows.size() - 1);
    const int x = p.x - pad + e.x_offset - align_offset(h, v, l.row_width(r));
    const std::size_t from = l.rows[r], to = l.row_end(r);
    std::size_t best = from;
    for (std::size_t i = from; i <= to; ++i) {
        // Offsets with the same x as the one before them are skipped (except the row end), and the
        // strict < keeps the earlier offset on ties.
        if (i > from && l.x[i] == l.x[i - 1] && i != to) continue;
        const int at = l.x[i] - l.x[from];
        if (std::abs(at - x) < std::abs(l.x[best] - l.x[from] - x)) best = i;
    }
    // A wrapped row's end is the next row's start: stay on this row.
    if (best == to && r + 1 < l.rows.size() && to > from)
        best = e.model.prev_char(l.start + to) - l.start;
    return e.model.snap(l.start + best);
}

// ---- scrolling and repainting ------------------------------------------------------------

void notify(Handle h, std::uint32_t code) {
    // Sends the command message with the control id and the code to the parent; a field without a
    // parent tells nobody.
    if (const Handle parent = get_parent(h))
        send_message(parent, msg::command, command_wparam(dialog_control_id(h), code), h);
}

// The vertical range counts lines, not wrapped rows, while the page is in visible rows. The
// horizontal maximum is at least x_offset plus the text width, so the current offset stays inside
// the range before paint has measured widest.
void update_bars(Handle h, Edit& e) {
    const std::uint32_t st = style_of(h);
    if (st & style::vscroll) {
        ScrollInfo si;
        si.mask = scroll_info_mask::range | scroll_info_mask::page | scroll_info_mask::pos;
        si.min = 0;
        si.max = static_cast<int>(e.model.line_count()) - 1;
        const MeasureDc md(e);
        si.page = static_cast<std::uint32_t>(visible_rows(view_of(h, e, md.dc)));
        si.pos = static_cast<int>(e.top_line);
        set_scroll_info(h, scroll_bar_kind::vertical, si, true);
    }
    if (st & style::hscroll) {
        ScrollInfo si;
        si.mask = scroll_info_mask::range | scroll_info_mask::page | scroll_info_mask::pos;
        si.min = 0;
        const int width = std::max(1, client_rect(h).width() - 2 * pad);
        si.max = std::max(e.widest, e.x_offset + width);
        si.page = static_cast<std::uint32_t>(width);
        si.pos = e.x_offset;
        set_scroll_info(h, scroll_bar_kind::horizontal, si, true);
    }
}

void invalidate_all(Handle h) {
    invalidate_rect(h, nullptr, false);
}

// Scrolls so that the caret shows; answers whether the view moved (then all of it repaints).
bool scroll_to_caret(Handle h, Edit& e) {
    const MeasureDc md(e);
    const View v = view_of(h, e, md.dc);
    bool moved = false;
    const std::size_t caret = e.model.caret();
    if (multi(h)) {
        const std::size_t line = e.model.line_of(caret);
        if (line < e.top_line) {
            e.top_line = line;
            moved = true;
        } else {
            // Far below: straight to where its line would be the last one shown, then down
            // row by row (wrapped lines take more than one) until the caret's row is inside.
            const auto rows = static_cast<std::size_t>(visible_rows(v));
            if (line >= e.top_line + rows) {
                e.top_line = line + 1 - rows;
                moved = true;
            }
            // Stops when the caret's row fits in the view or the top reaches the caret's line; the
            // guard caps the loop count.
            for (int guard = 0; guard < 100000; ++guard) {
                const Spot s = spot_of(h, e, md.dc, v, caret);
                if (s.row < visible_rows(v) || e.top_line >= line) break;
                ++e.top_line;
                moved = true;
            }
        }
    }
    // A single-line field scrolls a quarter of the text width past the caret, so typing does not
    // scroll at every character: client 100 wide, text width 96, right edge 97 and the caret at
    // 110 give a shift of 13 + 24 = 37.
    if (!wraps(h)) {
        const Spot s = spot_of(h, e, md.dc, v, caret);
        const int left = pad, right = v.client.width() - pad - 1;
        int shift = 0;
        if (s.x < left)
            shift = s.x - left - (multi(h) ? 0 : v.text_width / 4);
        else if (s.x > right)
            shift = s.x - right + (multi(h) ? 0 : v.text_width / 4);
        if (shift != 0) {
            e.x_offset = std::max(0, e.x_offset + shift);
            moved = true;
            notify(h, edit_notify::hscroll);
        }
    } else if (e.x_offset != 0) {
        e.x_offset = 0;
        moved = true;
    }
    if (moved) {
        invalidate_all(h);
        update_bars(h, e);
    }
    return moved;
}

void place_caret(Handle h, Edit& e) {
    // Only while this field holds the caret, that is, while it has the focus.
    if (caret_window() != h) return;
    const MeasureDc md(e);
    const View v = view_of(h, e, md.dc);
    const Spot s = spot_of(h, e, md.dc, v, e.model.caret());
    set_caret_pos({s.x, s.y});
}

// The rectangle of the rows of lines [first, last] (to the bottom with `to_bottom`), or nothing
// when they lie outside the view.
void invalidate_lines(Handle h, Edit& e, std::size_t first, std::size_t last, bool to_bottom) {
    // A single-line field repaints all of itself.
    if (!multi(h)) {
        invalidate_all(h);
        return;
    }
    const MeasureDc md(e);
    const View v = view_of(h, e, md.dc);
    // Rows of lines wholly above the top are off-screen, unless the change moves everything below
    // it too.
    if (last < e.top_line && !to_bottom) return;
    const std::size_t from = std::max(first, e.top_line);
    long row = 0;
    // Counts the rows from the top down to the first changed line, stopping once past the view, in
    // which case there is nothing to repaint.
    for (std::size_t i = e.top_line; i < from && row <= visible_rows(v); ++i)
        row += v.wrap ? static_cast<long>(layout_line(h, e, md.dc, v.m, i, v.wrap).rows.size()) : 1;
    if (row > visible_rows(v)) return;
    long rows = 0;
    for (std::size_t i = from;
         i <= last && i < e.model.line_count() && row + rows <= visible_rows(v); ++i)
        rows +=
            v.wrap ? static_cast<long>(layout_line(h, e, md.dc, v.m, i, v.wrap).rows.size()) : 1;
    const int top = v.top + static_cast<int>(row) * v.m.line_height;
    const int bottom = to_bottom
                           ? v.client.bottom
                           : v.top + static_cast<int>(row + std::max(1L, rows)) * v.m.line_height;
    const Rect r{0, top, v.client.right, std::min(bottom, v.client.bottom)};
    invalidate_rect(h, &r, false);
}

// The text changed: repaint what changed, follow the caret, tell the parent.
void text_changed(Handle h, Edit& e, bool by_user) {
    // take_damage hands over and clears the changed range; first > last means no text changed.
    const detail::EditModel::Damage d = e.model.take_damage();
    e.modified = true;
    e.goal_x = -1;
    if (d.first <= d.last) {
        const bool moved = scroll_to_caret(h, e);
        // Scrolling already repainted everything, so these partial repaints run only when the view
        // stayed.
        if (!moved && !multi(h) && !(style_of(h) & (edit_style::center | edit_style::right))) {
            // One left-aligned line: only from the first changed character on (a pixel or two
            // more at the left for glyphs reaching back).
            const MeasureDc md(e);
            const View v = view_of(h, e, md.dc);
            // The 2 pixels reach back for glyphs that draw left of their start.
            const int x = spot_of(h, e, md.dc, v, e.model.snap(d.from)).x - 2;
            const Rect r{std::max(0, x), 0, v.client.right, v.client.bottom};
            invalidate_rect(h, &r, false);
        } else if (!moved) {
            // A wrapped line may take more or fewer rows: everything below it moves then.
            invalidate_lines(h, e, d.first, d.last, d.lines_moved || wraps(h));
        }
        // The line count may have changed, and the vertical range counts lines.
        if (d.lines_moved) update_bars(h, e);
    }
    place_caret(h, e);
    // Edits by the user send update then change; edit_msg::replace_sel sends only change.
    if (by_user) {
        notify(h, edit_notify::update);
        notify(h, edit_notify::change);
    } else {
        notify(h, edit_notify::change);
    }
}

// The selection changed from [a0, b0): repaint the rows whose look changed.
void selection_changed(Handle h, Edit& e, std::size_t a0, std::size_t b0) {
    // a1 and b1 are the new bounds; a0 and b0 are the old ones taken before the move.
    const std::size_t a1 = e.model.sel_start(), b1 = e.model.sel_end();
    if (!scroll_to_caret(h, e) && (a0 != a1 || b0 != b1)) {
        if (a0 == b0 && a1 == b1) {
            // nothing was or is selected
        } else {
            // An empty old or new selection drops out: old [5, 5) and new [3, 9) repaint lines of
            // 3 to 9; old [2, 6) and new [4, 9) repaint lines of 2 to 9.
            const std::size_t lo = std::min(a0 == b0 ? a1 : a0, a1 == b1 ? a0 : a1);
            const std::size_t hi = std::max(a0 == b0 ? b1 : b0, a1 == b1 ? b0 : b1);
            invalidate_lines(h, e, e.model.line_of(lo), e.model.line_of(hi), false);
        }
    }
    place_caret(h, e);
}

// ---- painting ------------------------------------------------------------------------------

void paint(Handle h) {
    // The background is filled here; erase_background answers 1 without erasing.
    PaintInfo pi;
    const Handle dc = begin_paint(h, &pi);
    if (!dc) return;
    Edit* e = edit_of(h);
    const Rect c = client_rect(h);
    // Read-only and disabled fields ask the parent for the static colours and fall back to the
    // button face brush; others ask for the edit colours and fall back to the window brush.
    const bool plain = read_only(h) || !is_enabled(h);
    set_text_color(dc, sys_color(plain && !is_enabled(h) ? 17 : 8));
    set_bk_color(dc, sys_color(plain ? 15 : 5));
    const Handle parent = get_parent(h);
    Handle brush = parent ? static_cast<Handle>(send_message(
                                parent, plain ? msg::ctl_color_static : msg::ctl_color_edit, dc, h))
                          : 0;
    if (!brush || object_type(brush) != GdiType::Brush)
        brush = sys_color_brush(plain ? gfx::SystemColor::ButtonFace : gfx::SystemColor::Window);
    // An empty paint rectangle repaints the whole client area.
    const Rect area = pi.paint.empty() ? c : pi.paint;
    fill_rect(dc, area, brush);
    // Without state, or if the window went away while the parent handled the colour message, only
    // the background is drawn.
    if (!e || !is_window(h)) {
        end_paint(h, pi);
        return;
    }
    const ColorRef text_colour = text_color(dc);
    const Handle old = select_object(dc, usable_font(e->font));
    set_bk_mode(dc, transparent_mode);
    const View v = view_of(h, *e, dc);
    // The selection shows while the field has the focus, or at all times with no_hide_sel.
    const bool show_sel =
        e->model.has_selection() && (get_focus() == h || (style_of(h) & edit_style::no_hide_sel));
    const std::size_t sa = e->model.sel_start(), sb = e->model.sel_end();
    const int lh = v.m.line_height;
    int y = v.top;
    for (std::size_t line = multi(h) ? e->top_line : 0;
         line < e->model.line_count() && y < c.bottom; ++line) {
        if (!multi(h) && line > 0) break;
        // Lines wholly above the area are only counted.
        const LineLayout l = layout_line(h, *e, dc, v.m, line, v.wrap);
        // widest thus learns only the lines painting reaches, from the top line to the bottom of
        // the client area.
        e->widest = std::max(e->widest, l.x.back());
        for (std::size_t r = 0; r < l.rows.size(); ++r, y += lh) {
            // Rows outside the paint rectangle are skipped, but y still advances past them.
            if (y + lh <= area.top || y >= area.bottom) continue;
            const std::size_t from = l.rows[r], to = l.row_end(r);
            // x0 is chosen so that x0 + l.x[i] is the client x of offset i in this row.
            const int x0 = pad + align_offset(h, v, l.row_width(r)) - e->x_offset - l.x[from];
            auto draw_span = [&](std::size_t a, std::size_t b, const Rect* clip) {
                // Segment by segment between tabs.
                std::size_t s = a;
                while (s < b) {
                    std::size_t t = s;
                    while (t < b && (e->password || l.shown[l.shown_at[t]] != '\t'))
                        ++t;
                    if (t > s) {
                        const std::string_view part = std::string_view(l.shown).substr(
                            l.shown_at[s], l.shown_at[t] - l.shown_at[s]);
                        if (clip)
                            ext_text_out(dc, x0 + l.x[s], y, eto::clipped, clip, part);
                        else
                            text_out(dc, x0 + l.x[s], y, part);
                    }
                    s = t + 1;
                }
            };
            draw_span(from, to, nullptr);
            if (show_sel) {
                // The selection clamped to this row, as offsets in the line.
                const std::size_t a = std::clamp(sa, l.start + from, l.start + to) - l.start;
                const std::size_t b = std::clamp(sb, l.start + from, l.start + to) - l.start;
                // A selected line break shows as a little block after the row.
                const bool eol = r + 1 == l.rows.size() && sa <= l.end && sb > l.end;
                // The highlight is filled over the text already drawn, and the selected part is
                // drawn again, clipped to it, in the highlight text colour.
                if (a < b || eol) {
                    const int right = x0 + l.x[b] + (eol ? v.m.tab_width / 8 : 0);
                    const Rect sel{x0 + l.x[a], y, right, y + lh};
                    fill_rect(dc, sel, sys_color_brush(gfx::SystemColor::Highlight));
                    set_text_color(dc, sys_color(14));
                    draw_span(a, b, &sel);
                    set_text_color(dc, text_colour);
                }
            }
        }
    }
    select_object(dc, old);
    end_paint(h, pi);
}

// ---- editing -----------------------------------------------------------------------------

void after_move(Handle h, Edit& e, std::size_t a0, std::size_t b0) {
    selection_changed(h, e, a0, b0);
}

bool replace(Handle h, Edit& e, std::string_view text, bool typed) {
    // Typed input passes the Insert or Overwrite mode along with the typed flag; a refused
    // replacement may still report that the text hit its limit.
    if (!e.model.replace_selection(text, typed,
                                   e.overwrite ? detail::EditModel::Typing::Overwrite
                                               : detail::EditModel::Typing::Insert)) {
        if (e.model.truncated()) notify(h, edit_notify::max_text);
        return false;
    }
    // Read before text_changed, so max_text follows the update and change notifications.
    const bool cut = e.model.truncated();
    text_changed(h, e, true);
    if (cut) notify(h, edit_notify::max_text);
    return true;
}

void copy_selection(Handle h, Edit& e) {
    // A password field gives nothing to the clipboard.
    if (!e.model.has_selection() || e.password) return;
    const std::string text = e.model.substr(e.model.sel_start(), e.model.sel_end());
    if (!open_clipboard(h)) return;
    empty_clipboard();
    // The clipboard block holds the UTF-8 bytes and a terminating NUL; it is freed here only when
    // the clipboard does not accept it.
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    const Handle block = global_alloc_copy(bytes);
    if (block && !set_clipboard_data(ClipboardFormat::Text, block)) global_free(block);
    close_clipboard();
}

void paste(Handle h, Edit& e) {
    if (read_only(h) || !open_clipboard(h)) return;
    std::string text;
    if (const Handle block = clipboard_data(ClipboardFormat::Text)) {
        const std::span<std::uint8_t> bytes = global_bytes(block);
        const auto* p = reinterpret_cast<const char*>(bytes.data());
        // strnlen stops at the block's end when the block has no NUL.
        text.assign(p, strnlen(p, bytes.size()));
    }
    close_clipboard();
    text = gfx::sanitize_utf8(text);
    // "ab\r\ncd" pasted into a single-line field becomes "ab".
    if (!multi(h)) {
        // One line takes the text up to its first line break.
        const std::size_t nl = text.find_first_of("\r\n");
        if (nl != std::string::npos) text.resize(nl);
    }
    // Pasting is not typing: it passes false, whatever the overwrite mode.
    if (!text.empty()) replace(h, e, text, false);
}

bool undo(Handle h, Edit& e) {
    if (read_only(h) || !e.model.undo()) return false;
    text_changed(h, e, true);
    return true;
}

bool redo(Handle h, Edit& e) {
    if (read_only(h) || !e.model.redo()) return false;
    text_changed(h, e, true);
    return true;
}

// Up / Down / Page keys: `rows` rows from the caret, at the remembered column.
std::size_t rows_away(Handle h, Edit& e, long rows) {
    const MeasureDc md(e);
    const View v = view_of(h, e, md.dc);
    std::size_t line = e.model.line_of(e.model.caret());
    LineLayout l = layout_line(h, e, md.dc, v.m, line, v.wrap);
    long r = static_cast<long>(l.row_of(e.model.caret() - l.start));
    // The goal is worked out on the first vertical move and kept for the moves after it, so
    // passing a short line does not lose the column.
    const int goal =
        e.goal_x >= 0 ? e.goal_x
                      : l.x[e.model.caret() - l.start] - l.x[l.rows[static_cast<std::size_t>(r)]];
    e.goal_x = goal;
    r += rows;
    while (r < 0 && line > 0) {
        --line;
        l = layout_line(h, e, md.dc, v.m, line, v.wrap);
        r += static_cast<long>(l.rows.size());
    }
    while (r >= static_cast<long>(l.rows.size()) && line + 1 < e.model.line_count()) {
        r -= static_cast<long>(l.rows.size());
        ++line;
        l = layout_line(h, e, md.dc, v.m, line, v.wrap);
    }
    // Moving past the first or last line lands at the start or the end of the text.
    if (r < 0) return 0;
    if (r >= static_cast<long>(l.rows.size())) return e.model.size();
    const auto row = static_cast<std::size_t>(r);
    const std::size_t from = l.rows[row], to = l.row_end(row);
    std::size_t best = from;
    for (std::size_t i = from; i <= to; ++i)
        if (std::abs(l.x[i] - l.x[from] - goal) < std::abs(l.x[best] - l.x[from] - goal)) best = i;
    if (best == to && row + 1 < l.rows.size() && to > from)
        best = e.model.prev_char(l.start + to) - l.start;
    return e.model.snap(l.start + best);
}

// The start and end of the caret's row.
std::pair<std::size_t, std::size_t> caret_row(Handle h, Edit& e) {
    const MeasureDc md(e);
    const View v = view_of(h, e, md.dc);
    const std::size_t line = e.model.line_of(e.model.caret());
    const LineLayout l = layout_line(h, e, md.dc, v.m, line, v.wrap);
    const std::size_t r = l.row_of(e.model.caret() - l.start);
    std::size_t end = l.row_end(r);
    // The end of a wrapped row (not the last) stays before its hanging space.
    if (r + 1 < l.rows.size() && end > l.rows[r]) end = e.model.prev_char(l.start + end) - l.start;
    return {l.start + l.rows[r], l.start + end};
}

// One row of overlap between pages, and at least one row.
int page_rows(Handle h, Edit& e) {
    const MeasureDc md(e);
    return std::max(1, visible_rows(view_of(h, e, md.dc)) - 1);
}

// Moves top_line for scroll requests; the thumb argument is used only by the two thumb requests.
void scroll_view(Handle h, Edit& e, int request, int thumb = 0) {
    const MeasureDc md(e);
    const View v = view_of(h, e, md.dc);
    const long count = static_cast<long>(e.model.line_count());
    const long page = visible_rows(v);
    long top = static_cast<long>(e.top_line);
    switch (request) {
    case scroll_request::line_up:
        --top;
        break;
    case scroll_request::line_down:
        ++top;
        break;
    case scroll_request::page_up:
        top -= std::max(1L, page - 1);
        break;
    case scroll_request::page_down:
        top += std::max(1L, page - 1);
        break;
    case scroll_request::top:
        top = 0;
        break;
    case scroll_request::bottom:
        top = count - page;
        break;
    case scroll_request::thumb_track:
    case scroll_request::thumb_position:
        top = thumb;
        break;
    default:
        return;
    }
    // The top stays within [0, count - page], so the last page fills the view: 50 lines and 6
    // visible rows allow a top of at most 44. Lines are counted here, not wrapped rows.
    top = std::clamp(top, 0L, std::max(0L, count - page));
    if (static_cast<std::size_t>(top) == e.top_line) return;
    e.top_line = static_cast<std::size_t>(top);
    invalidate_all(h);
    update_bars(h, e);
    place_caret(h, e);
    notify(h, edit_notify::vscroll);
}

// The sideways counterpart of scroll_view, in pixels.
void scroll_sideways(Handle h, Edit& e, int request, int thumb = 0) {
    const int width = std::max(1, client_rect(h).width() - 2 * pad);
    int x = e.x_offset;
    switch (request) {
    case scroll_request::line_up:
        x -= column_step;
        break;
    case scroll_request::line_down:
        x += column_step;
        break;
    case scroll_request::page_up:
        x -= width;
        break;
    case scroll_request::page_down:
        x += width;
        break;
    case scroll_request::top:
        x = 0;
        break;
    case scroll_request::bottom:
        x = std::max(0, e.widest - width);
        break;
    case scroll_request::thumb_track:
    case scroll_request::thumb_position:
        x = thumb;
        break;
    default:
        return;
    }
    // The offset may go up to half a view short of the widest line: widest 400 and width 96 allow
    // 352, while the bottom request goes to 304.
    x = std::clamp(x, 0, std::max(0, std::max(e.widest, e.x_offset) - width / 2));
    if (x == e.x_offset) return;
    e.x_offset = x;
    invalidate_all(h);
    update_bars(h, e);
    place_caret(h, e);
    notify(h, edit_notify::hscroll);
}

bool key_down(Handle h, Edit& e, int key) {
    // A negative key state means the key is down.
    const bool shift = get_key_state(vk::shift) < 0;
    const bool ctrl = get_key_state(vk::control) < 0;
    const std::size_t a0 = e.model.sel_start(), b0 = e.model.sel_end();
    const std::size_t caret = e.model.caret();
    // Moves the caret, extending the selection with Shift, and repaints what the move changed.
    auto go = [&](std::size_t pos, bool keep_goal = false) {
        if (!keep_goal) e.goal_x = -1;
        // Left or Right alone, with a selection, collapses it to that side instead of moving one
        // character.
        if (!shift && e.model.has_selection() && !keep_goal &&
            (key == vk::left || key == vk::right) && !ctrl)
            pos = key == vk::left ? a0 : b0; // an arrow collapses the selection to its side
        e.model.move_caret(pos, shift);
        after_move(h, e, a0, b0);
    };
    // A read-only field scrolls its view with the plain navigation keys.
    if (read_only(h) && multi(h) && !shift && !ctrl) {
        switch (key) {
        case vk::up:
            scroll_view(h, e, scroll_request::line_up);
            return true;
        case vk::down:
            scroll_view(h, e, scroll_request::line_down);
            return true;
        case vk::prior:
            scroll_view(h, e, scroll_request::page_up);
            return true;
        case vk::next:
            scroll_view(h, e, scroll_request::page_down);
            return true;
        case vk::home:
            scroll_view(h, e, scroll_request::top);
            return true;
        case vk::end:
            scroll_view(h, e, scroll_request::bottom);
            return true;
        case vk::left:
            scroll_sideways(h, e, scroll_request::line_up);
            return true;
        case vk::right:
            scroll_sideways(h, e, scroll_request::line_down);
            return true;
        default:
            break;
        }
    }
    switch (key) {
    case vk::left:
        go(ctrl ? e.model.word_left(caret) : e.model.prev_char(caret));
        return true;
    case vk::right:
        go(ctrl ? e.model.word_right(caret) : e.model.next_char(caret));
        return true;
    case vk::up:
        // Up, Down and the Page keys are consumed but do nothing in a single-line field.
        if (!multi(h)) return true;
        go(rows_away(h, e, -1), true);
        return true;
    case vk::down:
        if (!multi(h)) return true;
        go(rows_away(h, e, 1), true);
        return true;
    case vk::prior:
    case vk::next: {
        if (!multi(h)) return true;
        const int rows = page_rows(h, e);
        const long step = key == vk::prior ? -rows : rows;
        const std::size_t to = rows_away(h, e, step);
        // The view moves by the same page, so the caret keeps its place on the screen.
        const long count = static_cast<long>(e.model.line_count());
        long top = static_cast<long>(e.top_line) + step;
        top = std::clamp(top, 0L, std::max(0L, count - 1));
        // The view moves by the same number of lines, clamped to [0, count - 1]; a wrapping field
        // leaves this to the caret move, since rows and lines differ there.
        if (static_cast<std::size_t>(top) != e.top_line && !wraps(h)) {
            e.top_line = static_cast<std::size_t>(top);
            invalidate_all(h);
            update_bars(h, e);
            notify(h, edit_notify::vscroll);
        }
        go(to, true);
        return true;
    }
    case vk::home:
        go(ctrl ? 0 : caret_row(h, e).first);
        return true;
    case vk::end:
        go(ctrl ? e.model.size() : caret_row(h, e).second);
        return true;
    case vk::insert:
        // Shift+Insert pastes, Ctrl+Insert copies, and Insert alone switches between inserting and
        // overwriting.
        if (shift && !ctrl) {
            if (!read_only(h)) paste(h, e);
        } else if (ctrl && !shift) {
            copy_selection(h, e);
        } else if (!ctrl && !shift) {
            e.overwrite = !e.overwrite;
        }
        return true;
    case vk::delete_:
        if (read_only(h)) return true;
        // Shift+Del cuts, unless nothing is selected or the field shows a password.
        if (shift && !ctrl) {
            if (!e.model.has_selection() || e.password) return true;
            copy_selection(h, e);
            replace(h, e, {}, false);
        } else if (e.model.has_selection()) {
            replace(h, e, {}, false);
        } else if (ctrl) {
            // Ctrl+Del: to the end of the word.
            e.model.move_caret(e.model.word_right(caret), true);
            if (e.model.has_selection()) replace(h, e, {}, false);
        } else if (e.model.delete_forward()) {
            text_changed(h, e, true);
        }
        return true;
    default:
        break;
    }
    // Shortcuts are skipped while Alt (vk::menu) is held.
    if (ctrl && !(get_key_state(vk::menu) < 0)) {
        switch (key) {
        case 'A':
            e.model.select(0, e.model.size());
            after_move(h, e, a0, b0);
            return true;
        case 'C':
            copy_selection(h, e);
            return true;
        case 'X':
            if (!read_only(h) && e.model.has_selection() && !e.password) {
                copy_selection(h, e);
                replace(h, e, {}, false);
            }
            return true;
        case 'V':
            paste(h, e);
            return true;
        case 'Z':
            if (shift)
                redo(h, e);
            else
                undo(h, e);
            return true;
        case 'Y':
            redo(h, e);
            return true;
        default:
            break;
        }
    }
    // Unhandled keys go on to def_window_proc.
    return false;
}

void typed(Handle h, Edit& e, char32_t c) {
    if (read_only(h)) return;
    // Backspace deletes the selection, or the character before the caret.
    if (c == 0x08) { // Backspace
        if (e.model.has_selection()) {
            replace(h, e, {}, false);
        } else if (e.model.delete_back()) {
            text_changed(h, e, true);
        }
        return;
    }
    if (c == '\r' || c == '\n') {
        // Enter inserts a line break only in a multi-line field.
        if (multi(h)) replace(h, e, "\r\n", false);
        return;
    }
    if (c == '\t') {
        // A tab is taken only by a multi-line field or one with want_tab.
        if (multi(h) || (style_of(h) & edit_style::want_tab)) replace(h, e, "\t", true);
        return;
    }
    // Other control characters are dropped, including those Ctrl+letter produces.
    if (c < 0x20 || c == 0x7F) return; // other control characters (Ctrl+letter)
    std::string text;
    gfx::append_utf8(text, c);
    // Ordinary characters go in as typed, under the overwrite mode.
    replace(h, e, text, true);
}

void button_down(Handle h, Edit& e, Point p, bool dbl) {
    // Taking the focus may destroy the window, so the state is checked before use.
    if (get_focus() != h) set_focus(h);
    if (!is_window(h)) return;
    const std::uint64_t now = tick_count();
    const bool near =
        std::abs(p.x - e.last_click_at.x) <= 4 && std::abs(p.y - e.last_click_at.y) <= 4;
    // A double-click message counts 2; a press near the last one and within 500 ticks after a
    // double counts 3; anything else counts 1.
    e.clicks = dbl ? 2 : (near && now - e.last_click < 500 && e.clicks >= 2 ? 3 : 1);
    e.last_click = now;
    e.last_click_at = p;
    const std::size_t a0 = e.model.sel_start(), b0 = e.model.sel_end();
    const MeasureDc md(e);
    const View v = view_of(h, e, md.dc);
    const std::size_t pos = pos_at(h, e, md.dc, v, p);
    e.goal_x = -1;
    if (e.clicks == 2) {
        const auto w = e.model.word_at(pos);
        e.model.select(w.first, w.second);
    } else if (e.clicks == 3) {
        // A third click selects the whole line including its break, up to the next line's start or
        // the end of the text.
        const std::size_t line = e.model.line_of(pos);
        const std::size_t end =
            line + 1 < e.model.line_count() ? e.model.line_start(line + 1) : e.model.size();
        e.model.select(e.model.line_start(line), end);
    } else {
        e.model.move_caret(pos, get_key_state(vk::shift) < 0);
    }
    e.dragging = true;
    // The capture lets mouse_move keep selecting outside the client area.
    set_capture(h);
    after_move(h, e, a0, b0);
}

void mouse_drag(Handle h, Edit& e, Point p) {
    // Only while a left-button drag that this field started still holds the capture.
    if (!e.dragging || get_capture() != h) return;
    const std::size_t a0 = e.model.sel_start(), b0 = e.model.sel_end();
    const MeasureDc md(e);
    const View v = view_of(h, e, md.dc);
    const std::size_t pos = pos_at(h, e, md.dc, v, p);
    // Moves inside the same character change nothing and repaint nothing.
    if (pos == e.model.caret()) return;
    e.model.move_caret(pos, true);
    after_move(h, e, a0, b0);
}

// True when every byte is ASCII (the text is then UTF-8 as it is).
bool plain_ascii(std::string_view t) {
    // OR-ing every byte leaves the high bit set if any byte is 0x80 or above.
    unsigned char any = 0;
    for (const char c : t)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// Replaces all the text: the damage is discarded, since the whole field repaints, and the scroll,
// widest, goal column and modified flag start over.
void set_text(Handle h, Edit& e, std::string_view text) {
    if (plain_ascii(text))
        e.model.set_text(text);
    else
        e.model.set_text(gfx::sanitize_utf8(text));
    e.model.take_damage();
    e.top_line = 0;
    e.x_offset = 0;
    e.widest = 0;
    e.goal_x = -1;
    e.modified = false;
    invalidate_all(h);
    update_bars(h, e);
    place_caret(h, e);
}

LResult edit_proc(Handle h, Msg m, WParam wp, LParam lp) {
    // Fetched before the first switch, so nc_create gets no state here and falls through to
    // def_window_proc.
    Edit* e = edit_of(h);
    switch (m) {
    case msg::nc_create: {
        // The field's state comes into being here, from the creation parameters' text and style.
        Edit& made = edits()[h];
        if (style_of(h) & edit_style::password) made.password = bullet;
        if (const auto* cp = reinterpret_cast<const CreateParams*>(lp))
            made.model.set_text(gfx::sanitize_utf8(cp->name));
        made.model.take_damage();
        break;
    }
    case msg::nc_destroy:
        if (caret_window() == h) destroy_caret(h);
        if (e && e->measure_dc) delete_dc(e->measure_dc);
        edits().erase(h);
        break;
    default:
        break;
    }
    if (!e) return def_window_proc(h, m, wp, lp);
    switch (m) {
    case msg::create:
        update_bars(h, *e);
        break;
    case msg::get_dlg_code: {
        // A multi-line field with want_return also takes every key, Enter included.
        LResult code =
            dialog_code::want_chars | dialog_code::want_arrows | dialog_code::has_set_sel;
        const std::uint32_t st = style_of(h);
        if ((st & edit_style::multi_line) && (st & edit_style::want_return))
            code |= dialog_code::want_all_keys;
        if (st & edit_style::want_tab) code |= dialog_code::want_tab;
        return code;
    }
    case msg::set_font:
        e->font = static_cast<Handle>(wp);
        e->widest = 0;
        // A focused field gets a new caret of the new line height.
        if (caret_window() == h) {
            const MeasureDc md(*e);
            create_caret(h, 1, metrics_of(md.dc).line_height);
            show_caret(h);
            place_caret(h, *e);
        }
        // The low word of lp asks for a repaint.
        if (lo_word(static_cast<std::uint64_t>(lp))) invalidate_all(h);
        update_bars(h, *e);
        return 0;
    case msg::get_font:
        return e->font;
    case msg::set_text:
        // A null text sets an empty one; the parent hears change, and the answer is 1.
        set_text(h, *e, lp ? reinterpret_cast<const char*>(lp) : "");
        notify(h, edit_notify::change);
        return 1;
    case msg::get_text_length:
        return static_cast<LResult>(e->model.size());
    case msg::get_text: {
        char* buf = reinterpret_cast<char*>(lp);
        // wp is the buffer size including the NUL: wp = 5 and "hello world" give "hell", and the
        // answer is 4.
        if (!buf || wp == 0) return 0;
        std::size_t n = std::min<std::size_t>(e->model.size(), static_cast<std::size_t>(wp) - 1);
        n = e->model.snap(n);
        const std::string t = e->model.substr(0, n);
        std::memcpy(buf, t.data(), t.size());
        buf[t.size()] = '\0';
        return static_cast<LResult>(t.size());
    }
    case msg::size:
        // widest is measured again at the next paint.
        e->widest = 0;
        invalidate_all(h);
        update_bars(h, *e);
        place_caret(h, *e);
        break;
    case msg::erase_background:
        return 1;
    case msg::paint:
        paint(h);
        return 0;
    case msg::set_focus: {
        const MeasureDc md(*e);
        // The caret is 1 pixel wide and one line high.
        create_caret(h, 1, metrics_of(md.dc).line_height);
        place_caret(h, *e);
        show_caret(h);
        // With the focus the selection shows, so its lines are repainted.
        if (e->model.has_selection())
            invalidate_lines(h, *e, e->model.line_of(e->model.sel_start()),
                             e->model.line_of(e->model.sel_end()), false);
        notify(h, edit_notify::set_focus);
        return 0;
    }
    case msg::kill_focus:
        destroy_caret(h);
        e->dragging = false;
        // Without the focus the selection hides unless the field has no_hide_sel.
        if (e->model.has_selection())
            invalidate_lines(h, *e, e->model.line_of(e->model.sel_start()),
                             e->model.line_of(e->model.sel_end()), false);
        notify(h, edit_notify::kill_focus);
        return 0;
    case msg::enable:
        invalidate_all(h);
        break;
    case msg::vscroll:
        scroll_view(h, *e, lo_word(wp), scroll_thumb_pos(wp));
        return 0;
    case msg::hscroll:
        scroll_sideways(h, *e, lo_word(wp), scroll_thumb_pos(wp));
        return 0;
    case msg::mouse_wheel: {
        if (!multi(h)) return 0;
        // Only the sign of delta counts: each wheel message scrolls wheel_lines lines, up or down.
        const int delta = static_cast<std::int16_t>(hi_word(wp));
        for (int i = 0; i < wheel_lines; ++i)
            scroll_view(h, *e, delta > 0 ? scroll_request::line_up : scroll_request::line_down);
        return 0;
    }
    case msg::lbutton_down:
    case msg::lbutton_dblclk:
        button_down(h, *e, point_of(lp), m == msg::lbutton_dblclk);
        return 0;
    case msg::mouse_move:
        mouse_drag(h, *e, point_of(lp));
        return 0;
    case msg::lbutton_up:
        if (e->dragging) {
            e->dragging = false;
            if (get_capture() == h) release_capture();
        }
        return 0;
    case msg::capture_changed:
        // Losing the capture ends a drag.
        e->dragging = false;
        return 0;
    case msg::key_down:
        // Keys that key_down leaves go on to def_window_proc.
        if (key_down(h, *e, static_cast<int>(wp))) return 0;
        break;
    case msg::char_:
        typed(h, *e, static_cast<char32_t>(wp));
        return 0;
    case msg::cut:
        if (!read_only(h) && e->model.has_selection() && !e->password) {
            copy_selection(h, *e);
            replace(h, *e, {}, false);
        }
        return 0;
    case msg::copy:
        copy_selection(h, *e);
        return 0;
    case msg::paste:
        paste(h, *e);
        return 0;
    case msg::clear:
        if (!read_only(h) && e->model.has_selection()) replace(h, *e, {}, false);
        return 0;
    case msg::undo:
    case edit_msg::undo:
        return undo(h, *e) ? 1 : 0;
    case edit_msg::redo:
        return redo(h, *e) ? 1 : 0;
    case edit_msg::can_undo:
        return e->model.can_undo() ? 1 : 0;
    case edit_msg::empty_undo_buffer:
        e->model.clear_history();
        return 0;
    case edit_msg::set_sel: {
        const std::size_t a0 = e->model.sel_start(), b0 = e->model.sel_end();
        // A negative bound means the end of the text: (0, -1) selects everything.
        const auto at = [&](std::int64_t v) {
            return v < 0 ? e->model.size() : e->model.snap(static_cast<std::size_t>(v));
        };
        const auto first = static_cast<std::int64_t>(static_cast<std::int32_t>(wp));
        const auto last = static_cast<std::int64_t>(static_cast<std::int32_t>(lp));
        // A negative first bound collapses the selection onto the caret.
        if (first < 0)
            e->model.move_caret(e->model.caret(), false);
        else
            e->model.select(at(first), at(last));
        e->goal_x = -1;
        selection_changed(h, *e, a0, b0);
        return 1;
    }
    case edit_msg::get_sel: {
        const auto a = static_cast<std::uint32_t>(e->model.sel_start());
        const auto b = static_cast<std::uint32_t>(e->model.sel_end());
        // Each pointer is written only when given; the answer packs both bounds into one value.
        if (wp) *reinterpret_cast<std::uint32_t*>(wp) = a;
        if (lp) *reinterpret_cast<std::uint32_t*>(lp) = b;
        return make_long(static_cast<int>(a), static_cast<int>(b));
    }
    case edit_msg::replace_sel: {
        const char* text = reinterpret_cast<const char*>(lp);
        std::string t = gfx::sanitize_utf8(text ? text : "");
        const bool ok = e->model.replace_selection(t);
        // With wp zero the undo history is cleared afterwards, so this replacement cannot be
        // undone.
        if (!wp) e->model.clear_history();
        if (ok) text_changed(h, *e, false);
        return 0;
    }
    case edit_msg::scroll:
        scroll_view(h, *e, static_cast<int>(wp));
        return 1;
    case edit_msg::line_scroll: {
        // Columns count column_step pixels; lines move the top line within [0, line count - 1].
        const auto cols = static_cast<int>(static_cast<std::int64_t>(wp));
        const auto lines = static_cast<long>(lp);
        if (cols) {
            e->x_offset = std::max(0, e->x_offset + cols * column_step);
            invalidate_all(h);
        }
        if (lines) {
            const long top = std::clamp(static_cast<long>(e->top_line) + lines, 0L,
                                        static_cast<long>(e->model.line_count()) - 1);
            e->top_line = static_cast<std::size_t>(top);
            invalidate_all(h);
        }
        update_bars(h, *e);
        place_caret(h, *e);
        return 1;
    }
    case edit_msg::scroll_caret:
        scroll_to_caret(h, *e);
        place_caret(h, *e);
        return 1;
    case edit_msg::get_modify:
        return e->modified ? 1 : 0;
    case edit_msg::set_modify:
        e->modified = wp != 0;
        return 0;
    case edit_msg::get_line_count:
        return static_cast<LResult>(e->model.line_count());
    case edit_msg::line_index: {
        const auto line = static_cast<std::int64_t>(static_cast<std::int32_t>(wp));
        // A negative line means the caret's line; a line past the last answers -1.
        const std::size_t l =
            line < 0 ? e->model.line_of(e->model.caret()) : static_cast<std::size_t>(line);
        if (l >= e->model.line_count()) return -1;
        return static_cast<LResult>(e->model.line_start(l));
    }
    case edit_msg::line_length: {
        const auto pos = static_cast<std::int64_t>(static_cast<std::int32_t>(wp));
        // A negative offset means the caret's line; offsets past the end count as the end.
        const std::size_t l = e->model.line_of(
            pos < 0 ? e->model.caret()
                    : std::min<std::size_t>(static_cast<std::size_t>(pos), e->model.size()));
        return static_cast<LResult>(e->model.line_end(l) - e->model.line_start(l));
    }
    case edit_msg::line_from_char: {
        const auto pos = static_cast<std::int64_t>(static_cast<std::int32_t>(wp));
        return static_cast<LResult>(e->model.line_of(
            pos < 0 ? e->model.caret()
                    : std::min<std::size_t>(static_cast<std::size_t>(pos), e->model.size())));
    }
    case edit_msg::get_line: {
        auto* buf = reinterpret_cast<char*>(lp);
        // The first two bytes of the buffer hold its room in bytes; the line is copied without a
        // NUL, so room 3 and "hello" give "hel" and the answer 3.
        if (!buf || wp >= e->model.line_count()) return 0;
        std::uint16_t room = 0;
        std::memcpy(&room, buf, sizeof room);
        std::string t = e->model.line_text(wp);
        t.resize(std::min<std::size_t>(t.size(), room));
        std::memcpy(buf, t.data(), t.size());
        return static_cast<LResult>(t.size());
    }
    case edit_msg::limit_text:
        e->model.set_limit(static_cast<std::size_t>(wp));
        return 0;
    case edit_msg::get_limit_text:
        return static_cast<LResult>(e->model.limit());
    case edit_msg::set_password_char:
        // The cached layout is keyed on the password character, so the lines are laid out again
        // with the new one.
        e->password = static_cast<char32_t>(wp);
        invalidate_all(h);
        place_caret(h, *e);
        return 0;
    case edit_msg::get_password_char:
        return static_cast<LResult>(e->password);
    case edit_msg::get_first_visible_line:
        return static_cast<LResult>(e->top_line);
    case edit_msg::set_read_only: {
        const auto st = static_cast<std::uint32_t>(get_window_long(h, window_long::style));
        // Only the style bit changes; paint and the key handlers read it each time.
        set_window_long(
            h, window_long::style,
            static_cast<LParam>(wp ? st | edit_style::read_only : st & ~edit_style::read_only));
        invalidate_all(h);
        return 1;
    }
    case edit_msg::pos_from_char: {
        const MeasureDc md(*e);
        const View v = view_of(h, *e, md.dc);
        // Packs the client x and y of the caret place at that offset.
        const Spot s = spot_of(h, *e, md.dc, v, e->model.snap(static_cast<std::size_t>(wp)));
        return make_long(s.x, s.y);
    }
    case edit_msg::char_from_pos: {
        const MeasureDc md(*e);
        const View v = view_of(h, *e, md.dc);
        const std::size_t pos = pos_at(h, *e, md.dc, v, point_of(lp));
        // Packs the offset under the client point and its line.
        return make_long(static_cast<int>(pos), static_cast<int>(e->model.line_of(pos)));
    }
    default:
        break;
    }
    return def_window_proc(h, m, wp, lp);
}

} // namespace

void register_edit_class() {
    // Makes edit_proc the window procedure of the "EDIT" class.
    detail::register_control_class(edit_class, &edit_proc);
}

} // namespace korvel::platform
