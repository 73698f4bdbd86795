// The tooltip window class: a small popup that shows a text (and a title) near the pointer
// while the pointer rests over the window it is attached to.
#include "platform/tooltip.h"
#include "platform/controls/controls_internal.h"
#include "platform/core/core_internal.h"
#include "platform/gdi.h"
#include "platform/gfx/system_colors.h"

#include <algorithm>

namespace korvel::platform {

using namespace detail;

namespace {

// Id of the one timer each tooltip arms on its own window; the timer case acts only when wparam
// equals it, and pointer moves and button presses kill it by this id.
constexpr std::uint64_t show_timer = 1;
// Delay between a tool being added, or the pointer moving over the tool, and the check whether to
// show the tip.
constexpr std::uint32_t initial_delay_ms = 500;
// Inner padding in pixels on each side: measure adds it twice per axis, and paint insets the text
// rectangle by it.
constexpr int margin = 3;

// Per-window record that pairs the window handle with its TooltipInfo (colours, title, text, tool,
// flags, width limit). It is made on the create message and erased on nc_destroy.
struct Tip {
    Handle self = 0;
    TooltipInfo info;
};

// A function-local static map keyed by tooltip window handle holds the state of every tooltip;
// tooltips_pointer_moved and tooltips_button_pressed walk all of it.
std::unordered_map<Handle, Tip>& tips() {
    static std::unordered_map<Handle, Tip> t;
    return t;
}

// Returns null for a handle with no entry. The pointer stays valid until that entry is erased,
// because unordered_map keeps element addresses across rehashing.
Tip* tip(Handle h) {
    auto it = tips().find(h);
    return it == tips().end() ? nullptr : &it->second;
}

// Makes a new font on each call, bold at weight 700 for the title and 400 for the text. Callers
// select it, draw, restore the old font and delete it, so no font outlives one measure or paint.
Handle tip_font(bool bold) {
    LogFont lf;
    lf.face_name = "Tahoma";
    lf.height = -11;
    lf.weight = bold ? 700 : 400;
    return create_font(lf);
}

// The size the text and title need, within the maximum width.
Size measure(const TooltipInfo& info) {
    // A memory DC compatible with the screen (handle 0), used only to measure and deleted before
    // returning.
    Handle dc = create_compatible_dc(0);
    // A max_width of 0 or below means no limit was set, and then text wraps at 2000 pixels.
    const int max_width = info.max_width > 0 ? info.max_width : 2000;
    int width = 0, height = 0;
    // calc_rect makes draw_text only compute the rectangle, wrapping at max_width. Widths take the
    // maximum and heights add up, so the title stacks above the text.
    auto add = [&](const std::string& text, bool bold) {
        // An empty title or text adds nothing, so a tip with only text has no blank title line.
        if (text.empty()) return;
        Handle font = tip_font(bold);
        Handle old = select_object(dc, font);
        Rect r{0, 0, max_width, 0};
        const int h = draw_text(
            dc, text, &r, text_flags::word_break | text_flags::calc_rect | text_flags::no_prefix);
        width = std::max(width, r.width());
        height += h;
        select_object(dc, old);
        delete_object(font);
    };
    add(info.title, true);
    add(info.text, false);
    delete_dc(dc);
    // Example: no title and a text measuring 100 by 13 gives 100+6+2 = 108 wide and 13+6+2 = 21
    // high.
    return {width + 2 * margin + 2, height + 2 * margin + 2};
}

// Sizes the window to the measured text, puts it 20 pixels below the pointer, keeps it on the
// screen and shows it.
void place_and_show(Handle h, Tip& t) {
    Size size = measure(t.info);
    Point p = cursor_pos();
    Size screen = screen_size();
    int x = p.x, y = p.y + 20;
    // Kept on the screen.
    if (x + size.width > screen.width) x = screen.width - size.width;
    // A tip that would pass the bottom flips above the pointer. Example: screen height 768,
    // pointer y 760 and tip height 21 give 780+21 > 768, so y = 760-21-4 = 735.
    if (y + size.height > screen.height) y = p.y - size.height - 4;
    // Clamping to 0 comes after the flips, so a tip wider or taller than the screen starts at the
    // left or top edge.
    x = std::max(0, x);
    y = std::max(0, y);
    // no_activate here and show::na below leave activation and focus with the tool's window.
    set_window_pos(h, hwnd_top, x, y, size.width, size.height, swp::no_activate);
    show_window(h, show::na);
    // The visible flag lets hide return early and stops pointer moves from arming the timer again
    // while the tip shows.
    t.info.visible = true;
}

// Hiding a tip that is already hidden does nothing.
void hide(Handle h, Tip& t) {
    if (!t.info.visible) return;
    t.info.visible = false;
    show_window(h, show::hide);
}

// Fills the whole client area with bk_color, then draws the title and the text top-down in
// text_color with a transparent background. erase_background returns 1, so nothing paints before
// this.
void paint(Handle h, Tip& t) {
    PaintInfo pi;
    Handle dc = begin_paint(h, &pi);
    Rect r = client_rect(h);
    Handle bg = create_solid_brush(t.info.bk_color);
    fill_rect(dc, r, bg);
    delete_object(bg);
    set_bk_mode(dc, transparent_mode);
    set_text_color(dc, t.info.text_color);
    Rect text{r.left + margin, r.top + margin, r.right - margin, r.bottom - margin};
    auto out = [&](const std::string& s, bool bold) {
        if (s.empty()) return;
        Handle font = tip_font(bold);
        Handle old = select_object(dc, font);
        // draw_text returns the height it drew; adding it to text.top puts the text below the
        // title, matching the heights measure summed.
        text.top += draw_text(dc, s, &text, text_flags::word_break | text_flags::no_prefix);
        select_object(dc, old);
        delete_object(font);
    };
    out(t.info.title, true);
    out(t.info.text, false);
    end_paint(h, pi);
}

// Messages that reach this procedure before the create message or after nc_destroy find no Tip.
// They either fall to the default procedure or return this procedure's failure values.
LResult tooltip_proc(Handle h, Msg m, WParam wp, LParam lp) {
    switch (m) {
    case msg::create: {
        Tip t;
        t.self = h;
        t.info.text_color = gfx::system_color(gfx::SystemColor::InfoText);
        t.info.bk_color = gfx::system_color(gfx::SystemColor::InfoBackground);
        // The entry starts with the system's info colours, and it exists from the create message
        // on.
        tips()[h] = t;
        return 0;
    }
    case msg::nc_destroy:
        // break, not return, so the default procedure also sees nc_destroy.
        tips().erase(h);
        break;
    case msg::nc_hit_test:
        // A transparent answer makes hit_test go on to the window beneath. The tip therefore never
        // takes pointer input and never hides its tool from window_from_point in the timer check.
        return hit::transparent;
    case msg::mouse_activate:
        return 3; // never activated
    case msg::paint:
        if (Tip* t = tip(h)) {
            paint(h, *t);
            return 0;
        }
        break;
    case msg::erase_background:
        // Reports the background as erased; paint fills it itself.
        return 1;
    case msg::timer:
        // The timer is used once per arming: it is killed before the check, whether or not the tip
        // shows.
        if (Tip* t = tip(h); t && wp == show_timer) {
            kill_timer(h, show_timer);
            // Shows only while the tip is active, has a tool, the tool still exists and the
            // deepest window under the pointer is the tool itself, not a child of it.
            if (t->info.active && t->info.tool && is_window(t->info.tool) &&
                window_from_point(cursor_pos()) == t->info.tool)
                place_and_show(h, *t);
            return 0;
        }
        break;
    case tooltip_msg::activate:
        if (Tip* t = tip(h)) {
            // Any nonzero wparam activates. Deactivating hides a shown tip. Activating arms no
            // timer; the next pointer move over the tool does that.
            t->info.active = wp != 0;
            if (!t->info.active) hide(h, *t);
            return 0;
        }
        break;
    case tooltip_msg::add_tool:
        if (Tip* t = tip(h); t && lp) {
            // lp points at a ToolDesc. A tip has one tool, so adding replaces the previous window
            // and text and leaves the title as it was.
            const auto* tool = reinterpret_cast<const ToolDesc*>(lp);
            t->info.tool = tool->window;
            t->info.text = tool->text;
            // The pointer may already rest over the tool.
            set_timer(h, show_timer, initial_delay_ms);
            // Returns 1 on success, and 0 with no tip or a null lp.
            return 1;
        }
        return 0;
    case tooltip_msg::set_tip_bk_color:
        // The value is masked to its low 24 bits before it is stored.
        if (Tip* t = tip(h)) t->info.bk_color = static_cast<ColorRef>(wp) & 0x00FFFFFF;
        return 0;
    case tooltip_msg::set_tip_text_color:
        if (Tip* t = tip(h)) t->info.text_color = static_cast<ColorRef>(wp) & 0x00FFFFFF;
        return 0;
    case tooltip_msg::set_max_tip_width:
        if (Tip* t = tip(h)) {
            const int old = t->info.max_width;
            // lp is cut to a signed 32-bit value, so 0 or a negative value means no limit in
            // measure. The previous width is returned, or -1 when there is no tip.
            t->info.max_width = static_cast<int>(static_cast<std::int32_t>(lp));
            return old;
        }
        return -1;
    case tooltip_msg::set_title:
        if (Tip* t = tip(h)) {
            t->info.icon = static_cast<int>(wp);
            // A null lp clears the title.
            t->info.title = lp ? reinterpret_cast<const char*>(lp) : "";
            return 1;
        }
        return 0;
    default:
        break;
    }
    return def_window_proc(h, m, wp, lp);
}

} // namespace

// Returns a copy of the state, or nullopt for a handle that is not a live tooltip window.
std::optional<TooltipInfo> tooltip_info(Handle tooltip) {
    Tip* t = tip(tooltip);
    if (!t) return std::nullopt;
    return t->info;
}

namespace detail {

// The class gets no background brush because paint fills the whole client area.
void register_tooltip_class() {
    WindowClassInfo c;
    c.name = std::string(system_class::tooltip);
    c.proc = register_window_proc(&tooltip_proc);
    c.style = class_style::drop_shadow | class_style::save_bits;
    c.background = 0;
    register_class(c);
}

// Input::pointer_moved passes the deepest non-transparent window under the pointer. Every tip
// whose tool is another window hides and drops its pending timer. A hidden, active tip over its
// tool arms the timer again on each move.
void tooltips_pointer_moved(Handle under) {
    for (auto& [h, t] : tips()) {
        if (!t.info.tool) continue;
        const bool over = under == t.info.tool;
        if (!over) {
            hide(h, t);
            kill_timer(h, show_timer);
        } else if (!t.info.visible && t.info.active) {
            set_timer(h, show_timer, initial_delay_ms);
        }
    }
}

// Any button press hides every tip and cancels pending shows; Input::pointer_button calls this
// before routing the press.
void tooltips_button_pressed() {
    for (auto& [h, t] : tips()) {
        hide(h, t);
        kill_timer(h, show_timer);
    }
}

} // namespace detail

} // namespace korvel::platform
