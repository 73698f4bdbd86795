// Where the window system meets the device-context layer: painting needs device contexts, the
// default window procedure draws frames and backgrounds, window regions are region objects.
#pragma once

#include "platform/gfx/region.h"
#include "platform/types.h"

#include <optional>

namespace korvel::platform::detail {

// A device context for painting `window`'s client area, clipped to `clip` (backing coordinates).
Handle create_paint_dc(Handle window, const gfx::Region& clip);
void release_paint_dc(Handle dc);
// Default drawing of the non-client area (frame, caption, close box) of a window.
void paint_non_client(Handle window);
// Default background erase: fills the client area with the class background. Returns true when
// something was drawn.
bool erase_background(Handle window, Handle dc);
// Region objects.
std::optional<gfx::Region> region_of(Handle region_object);
Handle make_region_object(const gfx::Region& region);
bool delete_region_object(Handle region_object);

} // namespace korvel::platform::detail
