// Icons: small pictures with per-pixel transparency, named by handles of their own kind.
//
// An icon holds 32-bit pixels whose fourth byte is the opacity (0 transparent, 255 opaque, not
// premultiplied). A window shows the icon it is given with msg::set_icon (first parameter
// icon_kind::small or icon_kind::big, last the icon; the answer is the previous one) wherever the
// display shows window icons; msg::get_icon answers it (a window without one of its own answers
// its class's icon). Icons are drawn with draw_icon. Deleting an icon a window still names leaves
// the window without one: every call checks its handle.
#pragma once

#include "platform/gfx/surface.h"
#include "platform/types.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvel::platform {

namespace icon_kind {
constexpr std::uint64_t small = 0;
constexpr std::uint64_t big = 1;
} // namespace icon_kind

// An icon of the picture (copied). 0 for an empty picture.
Handle create_icon(const gfx::Surface& picture);
// An icon from the bytes of an icon file: of the images in its directory that are stored as
// DIBs (colour bits followed by the 1-bit transparency mask) the one closest to 32 x 32 is taken;
// images stored as PNG are skipped. The bytes of a BMP file give its picture, opaque unless its
// fourth bytes carry alpha. 0 when nothing readable is there.
Handle create_icon_from_file_bytes(std::span<const std::uint8_t> bytes);
// The same from a file; 0 when it cannot be read.
Handle load_icon_file(const std::string& path);
// An icon of a resource module (see dib.h): modules keep bitmaps only, so the icon named NAME is
// the picture of the bitmap resource NAME (opaque unless it carries alpha). 0 when there is none.
Handle load_icon_resource(Handle module, std::string_view name);
bool destroy_icon(Handle icon);
bool is_icon(Handle icon);
std::optional<Size> icon_size(Handle icon);
// The icon's pixels (read only), null for a dead handle; valid until the icon is destroyed.
const gfx::Surface* icon_picture(Handle icon);
// Blends the icon onto the device context with its top-left corner at (x, y), logical units.
bool draw_icon(Handle dc, int x, int y, Handle icon);
// The system's own application icon: 32 x 32, never destroyed (destroy_icon refuses it).
Handle application_icon();
// Live icons, the application icon not counted (tests use it to find leaks).
std::size_t live_icons();

} // namespace korvel::platform
