// Internal records of device contexts and graphics objects, shared by the files of the
// device-context layer. Nothing outside source/platform includes this header.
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

} // namespace korvel::platform::detail
