// The state of the device-context layer and the helpers its files share: the object tables,
// the DCs, and where and how a DC draws. Only the gdi*.cpp files include this header; what the
// other rooms and dib.cpp share with them is gdi_internal.h.
#pragma once

#include "platform/core/core_internal.h"
#include "platform/gdi.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gfx/painter.h"
#include "platform/gfx/raster.h"
#include "platform/gfx/system_colors.h"
#include "platform/gfx/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

namespace korvel::platform::gdi_detail {

using namespace detail;

// ---- object tables -------------------------------------------------------------------------

ObjectKind kind_of(GdiType t);

struct DcState {
    Handle pen = 0;
    Handle brush = 0;
    Handle font = 0;
    Handle bitmap = 0;
    Handle palette = 0;
    ColorRef text_color = 0;
    ColorRef bk_color = 0x00FFFFFF;
    int bk_mode = opaque_mode;
    std::uint32_t text_align = 0;
    int rop2 = 13;
    int stretch_mode = 1;
    int poly_fill_mode = 1;
    int map_mode = 1;
    Point brush_org;
    Point current;
    Point viewport_org;
    Point window_org;
    Size window_ext{1, 1};
    Size viewport_ext{1, 1};
    std::optional<gfx::Region> clip; // device units, relative to the DC's origin
};

enum class DcKind { Window, Paint, Memory, Screen };

struct DeviceContext {
    DcKind kind = DcKind::Memory;
    Handle window = 0;
    bool whole_window = false;
    std::optional<gfx::Region> paint_clip; // backing coordinates
    DcState state;
    std::vector<DcState> saved;
};

struct Gdi {
    std::unordered_map<Handle, std::shared_ptr<GdiObject>> objects;
    HandleTable<DeviceContext> dcs{ObjectKind::DeviceContext};
    std::array<Handle, 20> stock{};
    std::array<Handle, gfx::kSystemColorCount> sys_brushes{};
    Handle default_bitmap = 0;
    Handle screen_dc = 0;
    std::size_t stock_count = 0;
    std::map<std::string, std::weak_ptr<gfx::Font>> fonts;
};

Gdi& gdi();

void set_error(std::uint32_t code);

// Every call on a DC looks it up, and the conversions to device coordinates below run for every
// point and rectangle a drawing call takes: they stay inline.
inline DeviceContext* dc_of(Handle h) {
    return gdi().dcs.get(h);
}

template <class T> T* object_as(Handle h, GdiType type) {
    GdiObject* o = gdi_object(h);
    if (!o || o->type != type) return nullptr;
    return std::get_if<T>(&o->data);
}

Handle add_stock(GdiType type, GdiObject o);

GdiObject make_pen(int style, int width, ColorRef color);

GdiObject make_solid(ColorRef color);

GdiObject make_font(LogFont f);

void ensure_stock();

void init_state(DcState& s, bool memory);

void add_selection(Handle h, int delta);

void select_all(const DcState& s, int delta);

Handle new_dc(DcKind kind, Handle window, bool whole);

// ---- targets -------------------------------------------------------------------------------

// Where a DC draws: a surface, the device position of the DC's origin in it, and the pixels it
// may touch (surface coordinates).
struct Target {
    gfx::Surface* surface = nullptr;
    Point origin;
    gfx::Region clip;
    bool whole_surface = false; // no clip beyond the surface's bounds
    Window* top = nullptr;      // the top-level window whose pixels change
};

std::optional<Target> resolve(DeviceContext& dc);

inline const gfx::Region* clip_of(const Target& t) {
    return t.whole_surface ? nullptr : &t.clip;
}

void touched(Target& t, const Rect& device_bounds);

void touched_all(Target& t);

inline int scale(int v, int num, int den) {
    if (den == 0) return v;
    return static_cast<int>(static_cast<long long>(v) * num / den);
}

inline Point to_device(const DeviceContext& dc, const Target& t, Point p) {
    const DcState& s = dc.state;
    int x = p.x - s.window_org.x, y = p.y - s.window_org.y;
    if (s.map_mode == 7 || s.map_mode == 8) {
        x = scale(x, s.viewport_ext.width, s.window_ext.width);
        y = scale(y, s.viewport_ext.height, s.window_ext.height);
    }
    return {x + s.viewport_org.x + t.origin.x, y + s.viewport_org.y + t.origin.y};
}

inline Rect rect_to_device(const DeviceContext& dc, const Target& t, const Rect& r) {
    Point a = to_device(dc, t, {r.left, r.top});
    Point b = to_device(dc, t, {r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

inline int to_device_length(const DeviceContext& dc, int v, bool horizontal) {
    const DcState& s = dc.state;
    if (s.map_mode != 7 && s.map_mode != 8) return v;
    return horizontal ? scale(v, s.viewport_ext.width, s.window_ext.width)
                      : scale(v, s.viewport_ext.height, s.window_ext.height);
}

gfx::Brush brush_of(Handle h);

gfx::PaintAttributes attributes(const DeviceContext& dc, const Target& t);

// Runs `fn(dc, target)` on a DC that can draw; false when it cannot.
template <class F> bool with_target(Handle h, F&& fn) {
    DeviceContext* dc = dc_of(h);
    if (!dc) {
        set_error(error::invalid_handle);
        return false;
    }
    std::optional<Target> t = resolve(*dc);
    if (!t) return dc->kind == DcKind::Screen; // the screen DC accepts drawing and shows nothing
    return fn(*dc, *t);
}

int complexity(const gfx::Region& r);

gfx::TextStyle text_style(const DeviceContext& dc);

std::shared_ptr<gfx::Font> dc_font(const DeviceContext& dc);

gfx::BlitParams blit_params(const DeviceContext& dst, const Target& t, const DeviceContext* src);

// Sets one point or size of the DC's state, answering the previous value.
template <class T> bool set_pair(Handle dc, T DcState::*field, T value, T* previous) {
    DeviceContext* d = dc_of(dc);
    if (!d) return false;
    if (previous) *previous = d->state.*field;
    d->state.*field = value;
    return true;
}

// A rectangle from two corners in any order.
inline Rect ordered(int l, int t, int r, int b) {
    return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

RegionObj* region_obj(Handle h);

} // namespace korvel::platform::gdi_detail
