// Device contexts and pictures: graphics objects, device contexts and clipping (gdi.cpp), bitmaps
// and raster copies (gdi_bitmaps.cpp), regions (gdi_regions.cpp), drawing (gdi_drawing.cpp), text
// (gdi_text.cpp), DIBs (dib.cpp) and icons (icon.cpp); their public calls are gdi.h, dib.h and
// icon.h. This header holds the records of the graphics objects, which DIBs share with the
// device-context files, and where the window system meets the device contexts. The state of the
// device contexts themselves is the gdi*.cpp files' alone (gdi_state.h). Nothing outside
// source/platform includes this header.
#pragma once

#include "platform/gdi.h"
#include "platform/gfx/font.h"
#include "platform/gfx/region.h"
#include "platform/gfx/style.h"
#include "platform/gfx/surface.h"

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace korvel::platform::detail {

struct PenObj {
    gfx::Pen pen;
};

struct BrushObj {
    gfx::Brush brush;
    int style = 0; // 0 solid, 1 null, 2 hatched, 3 pattern
    int hatch = 0;
};

struct FontObj {
    LogFont log;
    mutable std::shared_ptr<gfx::Font> font; // made when first used
};

struct BitmapObj {
    std::shared_ptr<gfx::Surface> surface;
    int bits_pixel = 32; // 1 or 32
    Handle selected_in = 0;
    void* dib_bits = nullptr; // pixel memory of a DIB section
};

struct RegionObj {
    gfx::Region region;
};

struct PaletteObj {
    std::vector<ColorRef> entries;
};

struct GdiObject {
    GdiType type = GdiType::None;
    bool stock = false;
    int selections = 0; // DCs it is selected into
    std::variant<PenObj, BrushObj, FontObj, BitmapObj, RegionObj, PaletteObj> data;
};

GdiObject* gdi_object(Handle h);
Handle add_gdi_object(GdiType type, GdiObject object);

// The font object's engine font (made on first use).
std::shared_ptr<gfx::Font> engine_font(const FontObj& f);
// The bitmap object of a handle, or null.
BitmapObj* bitmap_object(Handle h);
// A bitmap object over an existing surface (used by the image functions).
Handle make_bitmap_object(std::shared_ptr<gfx::Surface> surface, int bits_pixel,
                          void* dib_bits = nullptr);

// ---- where the window system meets the device contexts -------------------------------------
// Painting needs device contexts, the default window procedure erases backgrounds, window
// regions are region objects.

// A device context for painting `window`'s client area, clipped to `clip` (backing coordinates).
Handle create_paint_dc(Handle window, const gfx::Region& clip);
void release_paint_dc(Handle dc);
// Default background erase: fills the client area with the class background. Returns true when
// something was drawn.
bool erase_background(Handle window, Handle dc);
// Region objects.
std::optional<gfx::Region> region_of(Handle region_object);
Handle make_region_object(const gfx::Region& region);
bool delete_region_object(Handle region_object);

} // namespace korvel::platform::detail
