// How menus look: the metrics, the drawing of entries and the layout of popups and menu bars.
// Shared by the drawing (menu_draw.cpp) and the tracking loop (menu_track.cpp); nothing outside
// source/platform includes this header.
#pragma once

#include "platform/gdi.h"
#include "platform/gfx/system_colors.h"
#include "platform/menu.h"
#include "platform/menus/menu_internal.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::platform::menu_detail {

using namespace detail;

constexpr int popup_frame = 3;      // raised edge plus one pixel of menu colour
constexpr int text_left = 21;       // the check-mark column comes before the text
constexpr int text_right = 21;      // room for the submenu arrow after the text
constexpr int accelerator_gap = 21; // between an entry's text and its shortcut
constexpr int separator_height = 9; // a plain separator
constexpr int check_allowance = 12; // added to an owner-drawn entry's measured width
constexpr int bar_item_padding = 8; // each side of a menu bar entry's text
constexpr int submenu_overlap = 3;  // a submenu covers this much of its parent's edge
constexpr int max_entry_width = 4096;
constexpr int max_entry_height = 1024;
int entry_height();
ColorRef sys_colour(gfx::SystemColor c);
Handle menu_font();
void fill(Handle dc, const Rect& r, ColorRef c);
// A memory DC with the menu font, for measuring.
class MeasureDc {
public:
    MeasureDc() : dc_(create_compatible_dc(0)) {
        if (dc_) old_ = select_object(dc_, menu_font());
    }
    ~MeasureDc() {
        if (!dc_) return;
        select_object(dc_, old_);
        delete_dc(dc_);
    }
    MeasureDc(const MeasureDc&) = delete;
    MeasureDc& operator=(const MeasureDc&) = delete;
    Handle dc() const { return dc_; }

private:
    Handle dc_ = 0;
    Handle old_ = 0;
};

Size text_size(Handle dc, std::string_view text);
// The text before the first tab, and the shortcut text after it.
std::pair<std::string_view, std::string_view> split_tab(std::string_view text);
Size bitmap_size(Handle bitmap);
// Asks the owner for an owner-drawn entry's size.
Size measure_owner_drawn(Handle owner, const MenuEntry& e);
std::uint32_t owner_draw_state(const MenuEntry& e, bool selected);
void draw_check(Handle dc, const Rect& column, ColorRef c);
void draw_arrow(Handle dc, const Rect& r, ColorRef c);
// Whether an owner-drawn entry gets the submenu arrow drawn after the owner's drawing.
enum class Arrow { None, IfSubmenu };
// Asks the owner to draw an owner-drawn entry.
void draw_owner_entry(Handle owner, Handle menu, const MenuEntry& e, Handle dc, const Rect& r,
                      bool selected, std::uint32_t action, Arrow arrow);
// Our own drawing of a popup entry.
void draw_plain_entry(Handle dc, const MenuEntry& e, const Rect& r, bool selected);
void draw_bar_entry(Handle dc, const MenuEntry& e, const Rect& r, bool selected);
// Entry rectangles of a popup (in its own coordinates) and its size. Owner-drawn entries are
// measured by the owner.
struct PopupLayout {
    std::vector<Rect> rects;
    Size size;
};

std::optional<PopupLayout> layout_popup(Handle owner, Handle menu);
// Entry rectangles of a window's menu bar, in window coordinates.
std::vector<Rect> layout_bar(Handle window_handle, Handle menu);

} // namespace korvel::platform::menu_detail
