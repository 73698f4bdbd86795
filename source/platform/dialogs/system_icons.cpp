// The system icons, drawn with the ordinary drawing calls so that they look the same on every
// backend and at no cost of files.
#include "platform/gdi.h"
#include "platform/message_box.h"

#include <array>

namespace korvel::platform {

namespace {

// Selects a pen and a brush for one shape and puts the old ones back afterwards.
class Tools {
public:
    // The new pen and brush are selected at once and the previous ones kept, so the destructor can
    // put them back.
    Tools(Handle dc, ColorRef outline, ColorRef fill, int width = 1)
        : dc_(dc), pen_(create_pen(0, width, outline)), brush_(create_solid_brush(fill)) {
        old_pen_ = select_object(dc_, pen_);
        old_brush_ = select_object(dc_, brush_);
    }
    // The old objects go back in before the new ones are deleted, so neither is deleted while it
    // is still selected.
    ~Tools() {
        select_object(dc_, old_pen_);
        select_object(dc_, old_brush_);
        delete_object(pen_);
        delete_object(brush_);
    }
    // Not copyable: a copy would restore and delete the same objects twice.
    Tools(const Tools&) = delete;
    Tools& operator=(const Tools&) = delete;

private:
    Handle dc_, pen_, brush_, old_pen_ = 0, old_brush_ = 0;
};

// `r` is relative to the icon's corner and is moved by (x, y); fill_rect draws no outline.
void box(Handle dc, int x, int y, Rect r, ColorRef color) {
    const Handle b = create_solid_brush(color);
    fill_rect(dc, r.translated(x, y), b);
    delete_object(b);
}

// A disc one pixel inside the 32-pixel cell; its Tools are released when this returns, before any
// marks are drawn on it.
void disc(Handle dc, int x, int y, ColorRef outline, ColorRef fill) {
    Tools t(dc, outline, fill);
    ellipse(dc, x + 1, y + 1, x + 31, y + 31);
}

constexpr ColorRef white = rgb(255, 255, 255);
constexpr ColorRef black = rgb(0, 0, 0);

void draw_hand(Handle dc, int x, int y) {
    disc(dc, x, y, rgb(128, 0, 0), rgb(220, 32, 32));
    // A 4-pixel white pen draws the two diagonals of the cross.
    Tools t(dc, white, white, 4);
    move_to(dc, x + 10, y + 10);
    line_to(dc, x + 21, y + 21);
    move_to(dc, x + 21, y + 10);
    line_to(dc, x + 10, y + 21);
}

void draw_exclamation(Handle dc, int x, int y) {
    {
        // The inner scope ends these Tools before the black marks are filled.
        Tools t(dc, rgb(128, 96, 0), rgb(255, 204, 0));
        const std::array<Point, 3> p{Point{x + 16, y + 2}, Point{x + 30, y + 29},
                                     Point{x + 1, y + 29}};
        polygon(dc, p);
    }
    // The exclamation mark's stem and dot.
    box(dc, x, y, {14, 10, 18, 21}, black);
    box(dc, x, y, {14, 23, 18, 27}, black);
}

void draw_asterisk(Handle dc, int x, int y) {
    disc(dc, x, y, rgb(0, 48, 128), rgb(0, 96, 208));
    // A dot above a stem with a foot, forming an "i".
    box(dc, x, y, {14, 7, 18, 11}, white);
    box(dc, x, y, {14, 13, 18, 25}, white);
    box(dc, x, y, {12, 23, 20, 25}, white);
}

void draw_question(Handle dc, int x, int y) {
    disc(dc, x, y, rgb(0, 48, 128), rgb(0, 96, 208));
    // A question mark of boxes: the hook, the stem and the dot.
    box(dc, x, y, {11, 7, 21, 10}, white);
    box(dc, x, y, {18, 9, 21, 16}, white);
    box(dc, x, y, {14, 14, 21, 17}, white);
    box(dc, x, y, {14, 16, 17, 20}, white);
    box(dc, x, y, {11, 9, 14, 12}, white);
    box(dc, x, y, {14, 22, 17, 25}, white);
}

void draw_application(Handle dc, int x, int y) {
    {
        Tools t(dc, black, white);
        // A white window with a black outline.
        rectangle(dc, x + 2, y + 4, x + 30, y + 28);
    }
    // A dark title strip across the top of the window.
    box(dc, x, y, {3, 5, 29, 10}, rgb(0, 0, 128));
}

void draw_win_logo(Handle dc, int x, int y) {
    // Four 12-pixel squares with a 2-pixel gap between them.
    box(dc, x, y, {3, 3, 15, 15}, rgb(230, 40, 20));
    box(dc, x, y, {17, 3, 29, 15}, rgb(40, 170, 40));
    box(dc, x, y, {3, 17, 15, 29}, rgb(20, 90, 220));
    box(dc, x, y, {17, 17, 29, 29}, rgb(250, 190, 0));
}

} // namespace

bool is_system_icon(int id) {
    // The whole inclusive range is accepted, so any id between the named ones that the switch
    // below does not list is drawn as the application icon.
    return id >= system_icon::application && id <= system_icon::win_logo;
}

bool draw_system_icon(Handle dc, int x, int y, int id) {
    // Fails for an id outside the range, or for a context whose object type is None.
    if (!is_system_icon(id) || object_type(dc) == GdiType::None) return false;
    switch (id) {
    case system_icon::hand:
        draw_hand(dc, x, y);
        break;
    case system_icon::question:
        draw_question(dc, x, y);
        break;
    case system_icon::exclamation:
        draw_exclamation(dc, x, y);
        break;
    case system_icon::asterisk:
        draw_asterisk(dc, x, y);
        break;
    case system_icon::win_logo:
        draw_win_logo(dc, x, y);
        break;
    default:
        draw_application(dc, x, y);
        break;
    }
    return true;
}

Handle system_icon_bitmap(int id, ColorRef background) {
    if (!is_system_icon(id)) return 0;
    // The screen context is needed only to make a compatible bitmap, and it is released straight
    // away.
    const Handle screen = get_dc(0);
    const Handle bitmap = create_compatible_bitmap(screen, system_icon_size, system_icon_size);
    release_dc(0, screen);
    if (!bitmap) return 0;
    const Handle dc = create_compatible_dc(0);
    const Handle old = select_object(dc, bitmap);
    // The background is filled first so that the corners outside round or triangular shapes show
    // `background`.
    box(dc, 0, 0, {0, 0, system_icon_size, system_icon_size}, background);
    draw_system_icon(dc, 0, 0, id);
    // The bitmap is selected out before the context is deleted; the caller owns it and deletes it
    // with delete_object.
    select_object(dc, old);
    delete_dc(dc);
    return bitmap;
}

} // namespace korvel::platform
