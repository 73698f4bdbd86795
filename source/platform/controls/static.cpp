// The "Static" window class: texts, images, filled rectangles, frames and etched lines.
#include "platform/dialog.h"
#include "platform/icon.h"

#include "platform/controls/controls_internal.h"
#include "platform/core/core_internal.h"

namespace korvel::platform {

using namespace detail;

namespace {

// Window words of a static.
constexpr int font_word = 0;
// The font is kept at offset 0 and the image at offset 8, within the extra_bytes of window memory
// the class reserves.
constexpr int image_word = 8;
constexpr int extra_bytes = 16;

std::uint32_t style_of(Handle h) {
    return static_cast<std::uint32_t>(get_window_long(h, window_long::style));
}

// The types whose paint draws the window text; for these, paint draws the sunken edge inside the
// text area instead of around the content.
bool is_text_type(std::uint32_t type) {
    return type == static_style::left || type == static_style::center ||
           type == static_style::right || type == static_style::simple ||
           type == static_style::left_no_word_wrap;
}

// Centre and right wrap words, simple is one line, the no-wrap type only expands tabs, and every
// other type, left included, wraps words and expands tabs.
std::uint32_t text_format(std::uint32_t st) {
    using namespace text_flags;
    const std::uint32_t type = st & static_style::type_mask;
    std::uint32_t f = 0;
    switch (type) {
    case static_style::center:
        f = center | word_break;
        break;
    case static_style::right:
        f = right | word_break;
        break;
    case static_style::simple:
        f = single_line;
        break;
    case static_style::left_no_word_wrap:
        f = expand_tabs;
        break;
    default:
        f = word_break | expand_tabs;
        break;
    }
    // One line, centred vertically, keeping the horizontal alignment.
    if (st & static_style::center_image) f = (f & (center | right)) | single_line | vcenter;
    // The prefix and end-ellipsis style bits are copied over as they are.
    if (st & static_style::no_prefix) f |= no_prefix;
    if (st & static_style::end_ellipsis) f |= end_ellipsis;
    return f;
}

// Icons are drawn with draw_icon. Any other handle is tried as a bitmap and copied opaque at its
// own size with src_copy, without scaling. Centring gives negative offsets when the image is
// larger than the area, so it is clipped on both sides.
void draw_image(Handle dc, Handle image, const Rect& area, bool centre) {
    // An icon is blended over the background with its transparency.
    if (const std::optional<Size> size = is_icon(image) ? icon_size(image) : std::nullopt) {
        const int x = area.left + (centre ? (area.width() - size->width) / 2 : 0);
        const int y = area.top + (centre ? (area.height() - size->height) / 2 : 0);
        draw_icon(dc, x, y, image);
        return;
    }
    std::optional<BitmapInfo> bi = bitmap_info(image);
    // A handle that is neither an icon nor a bitmap draws nothing.
    if (!bi) return;
    const Handle mem = create_compatible_dc(dc);
    const Handle old = select_object(mem, image);
    // If the bitmap cannot be selected into the memory dc nothing is copied, but the dc is still
    // deleted.
    if (old) {
        int x = area.left, y = area.top;
        if (centre) {
            x += (area.width() - bi->width) / 2;
            y += (area.height() - bi->height) / 2;
        }
        bit_blt(dc, x, y, bi->width, bi->height, mem, 0, 0, rop::src_copy);
        select_object(mem, old);
    }
    delete_dc(mem);
}

// Fills the background with the parent's brush, draws the type's content over it, then for
// non-text types adds a sunken edge around the whole client area.
void paint(Handle h) {
    PaintInfo pi;
    const Handle dc = begin_paint(h, &pi);
    if (!dc) return;
    const std::uint32_t st = style_of(h);
    const std::uint32_t type = st & static_style::type_mask;
    Rect r = client_rect(h);

    // The parent chooses the colours.
    set_text_color(dc, sys_color(8));
    set_bk_color(dc, sys_color(15));
    const Handle parent = get_parent(h);
    Handle brush =
        parent ? static_cast<Handle>(send_message(parent, msg::ctl_color_static, dc, h)) : 0;
    // The message to the parent can destroy this window, and painting stops if it has.
    if (!is_window(h)) return;
    // When the answer is not a brush, the button face is used and the text and background colours
    // go back to the values set above.
    if (!brush || object_type(brush) != GdiType::Brush) {
        brush = sys_color_brush(gfx::SystemColor::ButtonFace);
        set_text_color(dc, sys_color(8));
        set_bk_color(dc, sys_color(15));
    }

    switch (type) {
    // The three rectangle types ignore the parent's brush and fill with fixed system colours.
    case static_style::black_rect:
        fill_rect(dc, r, sys_color_brush(gfx::SystemColor::WindowFrame));
        break;
    case static_style::gray_rect:
        fill_rect(dc, r, sys_color_brush(gfx::SystemColor::ButtonShadow));
        break;
    case static_style::white_rect:
        fill_rect(dc, r, sys_color_brush(gfx::SystemColor::Window));
        break;
    case static_style::black_frame:
    case static_style::gray_frame:
    case static_style::white_frame: {
        // Frames fill with the parent's brush, then draw a one-pixel frame in a colour chosen by
        // type.
        fill_rect(dc, r, brush);
        const int color = type == static_style::black_frame  ? 6
                          : type == static_style::gray_frame ? 16
                                                             : 5;
        frame_rect(dc, r, sys_color_brush(color));
        break;
    }
    case static_style::etched_horz:
    case static_style::etched_vert:
    case static_style::etched_frame: {
        fill_rect(dc, r, brush);
        const std::uint32_t sides = type == static_style::etched_horz   ? edge_side::top
                                    : type == static_style::etched_vert ? edge_side::left
                                                                        : edge_side::rect;
        Rect e = r;
        // A horizontal etched line is two pixels high at the top of the client area, and a
        // vertical one is two pixels wide at the left; etched_frame edges the whole rectangle.
        if (type == static_style::etched_horz) e.bottom = e.top + 2;
        if (type == static_style::etched_vert) e.right = e.left + 2;
        draw_edge(dc, &e, edge::etched, sides);
        break;
    }
    case static_style::icon:
    case static_style::bitmap:
        fill_rect(dc, r, brush);
        // The image handle is the window word that set_icon or set_image stores. center_image
        // centres it; otherwise it sits at the top-left corner.
        draw_image(dc, static_cast<Handle>(get_window_long(h, image_word)), r,
                   (st & static_style::center_image) != 0);
        break;
    default:
        fill_rect(dc, r, brush);
        // Types not handled above get only the background.
        if (!is_text_type(type)) break;
        // For text types the edge is drawn first, and adjust shrinks r so the text stays inside
        // it.
        if (st & static_style::sunken)
            draw_edge(dc, &r, edge::sunken_outer, edge_side::rect | edge_side::adjust);
        {
            Handle font = static_cast<Handle>(get_window_long(h, font_word));
            // A missing handle, or one that is not a font, falls back to the system font.
            if (!font || object_type(font) != GdiType::Font)
                font = stock_object(stock::system_font);
            const Handle old_font = select_object(dc, font);
            set_bk_mode(dc, transparent_mode);
            // A disabled static changes only its text colour; the format stays the same.
            if (!is_enabled(h)) set_text_color(dc, sys_color(17));
            draw_text(dc, window_text(h), &r, text_format(st));
            if (old_font) select_object(dc, old_font);
        }
        break;
    }
    // Non-text types get the edge on top of their content, around the full client area.
    if (st & static_style::sunken && !is_text_type(type)) {
        Rect e = client_rect(h);
        draw_edge(dc, &e, edge::sunken_outer, edge_side::rect);
    }
    end_paint(h, pi);
}

LResult static_proc(Handle h, Msg m, WParam wp, LParam lp) {
    switch (m) {
    case msg::nc_hit_test:
        // Without notify the static is transparent to hit-testing, so clicks pass to the window
        // below; with it, the default hit test runs and the click handling below is reached.
        if (!(style_of(h) & static_style::notify)) return hit::transparent;
        break;
    case msg::get_dlg_code:
        return dialog_code::static_;
    case msg::set_font:
        set_window_long(h, font_word, static_cast<LParam>(wp));
        // The font handle is stored as given; a non-zero low word of lparam asks for a repaint.
        if (lo_word(static_cast<std::uint64_t>(lp))) invalidate_rect(h, nullptr, true);
        return 0;
    case msg::get_font:
        return get_window_long(h, font_word);
    case msg::set_text: {
        // The default procedure stores the text first, so the repaint shows the new text; its
        // result is passed back.
        const LResult r = def_window_proc(h, m, wp, lp);
        invalidate_rect(h, nullptr, true);
        return r;
    }
    case msg::enable:
        invalidate_rect(h, nullptr, true);
        return 0;
    case msg::erase_background:
        return 1; // the paint fills the background
    case msg::paint:
        paint(h);
        return 0;
    case static_msg::set_icon: {
        // The previous handle in the image word is returned to the caller.
        const LResult old = set_window_long(h, image_word, static_cast<LParam>(wp));
        invalidate_rect(h, nullptr, true);
        return old;
    }
    case static_msg::get_icon:
        return get_window_long(h, image_word);
    case static_msg::set_image: {
        // Image kinds above 1 are refused with 0, and the image is left unchanged.
        if (wp > 1) return 0;
        const LResult old = set_window_long(h, image_word, lp);
        invalidate_rect(h, nullptr, true);
        return old;
    }
    case static_msg::get_image:
        return get_window_long(h, image_word);
    case msg::lbutton_down:
    case msg::lbutton_dblclk:
        // With notify, a press sends clicked and a double click sends dbl_clk to the parent, as a
        // command carrying the control's dialog id; without notify both go to the default
        // procedure.
        if (style_of(h) & static_style::notify) {
            const std::uint32_t code =
                m == msg::lbutton_down ? static_notify::clicked : static_notify::dbl_clk;
            if (const Handle parent = get_parent(h))
                send_message(parent, msg::command, command_wparam(dialog_control_id(h), code), h);
            return 0;
        }
        break;
    default:
        break;
    }
    return def_window_proc(h, m, wp, lp);
}

} // namespace

namespace detail {

void register_static_class() {
    // extra_bytes reserves the window memory that holds the font and image words.
    register_control_class(system_class::static_, &static_proc, extra_bytes);
}

} // namespace detail

} // namespace korvel::platform
