// The non-client area our windowing system draws itself: frames and the caption bar with the
// title and its buttons (child windows, and top-level windows when the backend shows our frame),
// the menu bar strip, the client edge and the scroll-bar areas (always). Under a window manager
// the frame and caption keep their place in the window's geometry; they are just not painted.
#include "platform/controls/controls_internal.h"
#include "platform/core/core_internal.h"
#include "platform/gdi.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gfx/system_colors.h"
#include "platform/menus/menu_internal.h"

#include <algorithm>

namespace korvel::platform::detail {

namespace {

constexpr int caption_height = 18;
constexpr int button_width = 16;
constexpr int button_height = 14;

void fill(Handle dc, const Rect& r, ColorRef c) {
    Handle b = create_solid_brush(c);
    fill_rect(dc, r, b);
    delete_object(b);
}

// A caption button: a raised face with its glyph drawn in lines.
void caption_button(Handle dc, Rect r, int kind, bool enabled) {
    Rect face = r;
    draw_edge(dc, &face, edge::raised, edge_side::rect | edge_side::middle | edge_side::adjust);
    Handle pen = create_pen(0, 1,
                            enabled ? gfx::system_color(gfx::SystemColor::ButtonText)
                                    : gfx::system_color(gfx::SystemColor::GrayText));
    Handle old = select_object(dc, pen);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    switch (kind) {
    case 0: // close: an X, two pixels thick
        for (int d = 0; d < 2; ++d) {
            move_to(dc, cx - 4 + d, cy - 3);
            line_to(dc, cx + 3 + d, cy + 4);
            move_to(dc, cx + 2 + d, cy - 3);
            line_to(dc, cx - 5 + d, cy + 4);
        }
        break;
    case 1: // maximise: a box with a thick top
        move_to(dc, cx - 4, cy - 4);
        line_to(dc, cx + 4, cy - 4);
        move_to(dc, cx - 4, cy - 3);
        line_to(dc, cx + 4, cy - 3);
        line_to(dc, cx + 4, cy + 3);
        line_to(dc, cx - 4, cy + 3);
        line_to(dc, cx - 4, cy - 3);
        break;
    case 2: // minimise: a bar at the bottom
        move_to(dc, cx - 4, cy + 2);
        line_to(dc, cx + 3, cy + 2);
        move_to(dc, cx - 4, cy + 3);
        line_to(dc, cx + 3, cy + 3);
        break;
    default:
        break;
    }
    select_object(dc, old);
    delete_object(pen);
}

// A sizing or dialog frame: a raised edge, then a band of `width` pixels in `band` inside it.
// Answers what is left inside the band.
Rect framed_band(Handle dc, Rect r, int width, ColorRef band) {
    draw_edge(dc, &r, edge::raised, edge_side::rect | edge_side::adjust);
    fill(dc, {r.left, r.top, r.right, r.top + width}, band);
    fill(dc, {r.left, r.bottom - width, r.right, r.bottom}, band);
    fill(dc, {r.left, r.top, r.left + width, r.bottom}, band);
    fill(dc, {r.right - width, r.top, r.right, r.bottom}, band);
    return {r.left + width, r.top + width, r.right - width, r.bottom - width};
}

} // namespace

void paint_non_client(Handle handle) {
    Window* w = window(handle);
    if (!w) return;
    const Insets in = nc_insets(*w);
    if (in.left == 0 && in.top == 0 && in.right == 0 && in.bottom == 0) return;
    Handle dc = get_window_dc(handle);
    if (!dc) return;
    const Rect outer{0, 0, w->width(), w->height()};
    const bool top_level = !w->is_child();
    const bool frames = !top_level || !sys().backend || sys().backend->draws_frames();
    const bool active = sys().active == handle;
    Rect r = outer;

    if (frames) {
        if (w->style & style::thick_frame) {
            r = framed_band(dc, r, 2, gfx::system_color(gfx::SystemColor::ActiveBorder));
        } else if ((w->style & style::dlg_frame) || (w->ex_style & ex_style::dlg_modal_frame)) {
            r = framed_band(dc, r, 1, gfx::system_color(gfx::SystemColor::ButtonFace));
        } else if (w->style & style::border) {
            Handle b = create_solid_brush(gfx::system_color(gfx::SystemColor::WindowFrame));
            frame_rect(dc, r, b);
            delete_object(b);
            r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        }

        if ((w->style & style::caption) == style::caption && r.height() >= caption_height) {
            Rect bar{r.left, r.top, r.right, r.top + caption_height};
            // A horizontal gradient from the caption colour to its lighter partner.
            const ColorRef from = gfx::system_color(active ? 2 : 3);
            const ColorRef to = gfx::system_color(active ? 27 : 28);
            const int width = std::max(1, bar.width());
            for (int x = 0; x < bar.width(); ++x) {
                auto mix = [&](int a, int b) { return a + (b - a) * x / width; };
                fill(dc, {bar.left + x, bar.top, bar.left + x + 1, bar.bottom - 1},
                     rgb(mix(red_of(from), red_of(to)), mix(green_of(from), green_of(to)),
                         mix(blue_of(from), blue_of(to))));
            }
            fill(dc, {bar.left, bar.bottom - 1, bar.right, bar.bottom},
                 gfx::system_color(gfx::SystemColor::ButtonFace));
            // Buttons at the right end: close, then maximise and minimise.
            int right = bar.right - 2;
            const int btop = bar.top + (caption_height - 1 - button_height) / 2;
            if (w->style & style::sys_menu) {
                caption_button(dc, {right - button_width, btop, right, btop + button_height}, 0,
                               true);
                right -= button_width + 2;
                if (w->style & (style::maximize_box | style::minimize_box)) {
                    caption_button(dc, {right - button_width, btop, right, btop + button_height}, 1,
                                   (w->style & style::maximize_box) != 0);
                    right -= button_width;
                    caption_button(dc, {right - button_width, btop, right, btop + button_height}, 2,
                                   (w->style & style::minimize_box) != 0);
                    right -= button_width + 2;
                }
            }
            // The title in bold, white on the active caption.
            LogFont lf;
            lf.face_name = "Tahoma";
            lf.height = -11;
            lf.weight = 700;
            Handle font = create_font(lf);
            Handle old_font = select_object(dc, font);
            set_bk_mode(dc, transparent_mode);
            set_text_color(dc, gfx::system_color(active ? 9 : 19));
            Rect text{bar.left + 4, bar.top, right - 2, bar.bottom - 1};
            draw_text(dc, w->text, &text,
                      text_flags::single_line | text_flags::vcenter | text_flags::no_prefix |
                          text_flags::end_ellipsis);
            select_object(dc, old_font);
            delete_object(font);
            r.top = bar.bottom;
        }
    } else {
        // Somebody else draws the frame and caption; what follows goes where it goes anyway.
        const Insets f = frame_insets(*w);
        r = {f.left, f.top, std::max(f.left, outer.right - f.right),
             std::max(f.top, outer.bottom - f.bottom)};
    }

    // The menu bar strip (its items are drawn by the menu code), scroll-bar areas, client edge.
    if (top_level && w->menu) {
        fill(dc, {r.left, r.top, r.right, r.top + 19}, gfx::system_color(gfx::SystemColor::Menu));
        paint_menu_bar(handle, dc);
        if (!window(handle)) {
            release_dc(handle, dc);
            return;
        }
        r.top += 19;
    }
    if (w->ex_style & ex_style::client_edge) {
        Rect e = r;
        draw_edge(dc, &e, edge::sunken, edge_side::rect);
        r = {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    }
    paint_window_scroll_bars(handle, dc);
    release_dc(handle, dc);
}

} // namespace korvel::platform::detail
