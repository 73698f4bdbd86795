// Device contexts and graphics objects: the state of a DC, the objects selected into it, and
// the mapping of every drawing call onto the drawing engine.
#include "platform/gdi.h"

#include "platform/gdi_bridge.h"
#include "platform/gdi_internal.h"
#include "platform/gfx/painter.h"
#include "platform/gfx/raster.h"
#include "platform/gfx/system_colors.h"
#include "platform/gfx/text.h"
#include "platform/wm_internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

namespace korvel::platform {

using namespace detail;

namespace {

// ---- object tables -------------------------------------------------------------------------

ObjectKind kind_of(GdiType t) {
    // Maps each drawable object type to the handle kind its handle is allocated under; any other
    // type, including the DC types, gives ObjectKind::None.
    switch (t) {
    case GdiType::Pen:
        return ObjectKind::Pen;
    case GdiType::Brush:
        return ObjectKind::Brush;
    case GdiType::Font:
        return ObjectKind::Font;
    case GdiType::Bitmap:
        return ObjectKind::Bitmap;
    case GdiType::Region:
        return ObjectKind::Region;
    case GdiType::Palette:
        return ObjectKind::Palette;
    default:
        return ObjectKind::None;
    }
}

// Everything save_dc copies and restore_dc puts back: the selected objects, colours, modes,
// mapping and the DC's own clip.
struct DcState {
    // Handles of the selected objects; each non-zero one holds one count in that object's
    // selections while this state is current or saved.
    Handle pen = 0;
    Handle brush = 0;
    Handle font = 0;
    Handle bitmap = 0;
    Handle palette = 0;
    ColorRef text_color = 0;
    // Colours keep only their low 24 bits, so the default background is white.
    ColorRef bk_color = 0x00FFFFFF;
    int bk_mode = opaque_mode;
    std::uint32_t text_align = 0;
    int rop2 = 13;
    int stretch_mode = 1;
    int poly_fill_mode = 1;
    // Only modes 7 and 8 make to_device scale by the extents; every other value maps logical units
    // to device units one to one.
    int map_mode = 1;
    Point brush_org;
    Point current;
    Point viewport_org;
    Point window_org;
    // Both extents start at 1 by 1, so their ratio is one; set_window_ext and set_viewport_ext
    // refuse zero.
    Size window_ext{1, 1};
    Size viewport_ext{1, 1};
    // Absent means the DC adds no clip of its own, and resolve limits drawing only by what its
    // target allows.
    std::optional<gfx::Region> clip; // device units, relative to the DC's origin
};

// Window and Paint DCs draw into the backing surface of their top-level window and Memory DCs into
// their selected bitmap; resolve gives Screen DCs no target at all.
enum class DcKind { Window, Paint, Memory, Screen };

struct DeviceContext {
    DcKind kind = DcKind::Memory;
    Handle window = 0;
    // True for get_window_dc: the origin is the window's corner rather than its client area, and
    // the visible region covers the whole window.
    bool whole_window = false;
    // Only Paint DCs set this; resolve intersects it with the visible region and release_paint_dc
    // marks it dirty.
    std::optional<gfx::Region> paint_clip; // backing coordinates
    DcState state;
    // Stack pushed by save_dc; each entry still counts as a selection of its objects until
    // restore_dc or delete_dc drops it.
    std::vector<DcState> saved;
};

// All GDI state of the process, reached through gdi().
struct Gdi {
    // Owns every pen, brush, font, bitmap, region and palette by handle; DCs live in their own
    // table.
    std::unordered_map<Handle, std::shared_ptr<GdiObject>> objects;
    HandleTable<DeviceContext> dcs{ObjectKind::DeviceContext};
    // Stock slots; any slot ensure_stock does not fill stays 0, and stock_object answers that 0.
    std::array<Handle, 20> stock{};
    // Brushes for system colours, made on first request by sys_color_brush and reused afterwards.
    std::array<Handle, gfx::kSystemColorCount> sys_brushes{};
    // The 1 by 1 mono bitmap each new memory DC starts with; it is kept out of the stock array,
    // and its selected_in is kept at 0.
    Handle default_bitmap = 0;
    Handle screen_dc = 0;
    // Counts objects made by add_stock, so live_gdi_objects can leave them out.
    std::size_t stock_count = 0;
    // Engine fonts keyed by their description; the pointers are weak, so the cache keeps a font
    // alive only while some FontObj holds it.
    std::map<std::string, std::weak_ptr<gfx::Font>> fonts;
};

// Made on first call and kept for the rest of the process.
Gdi& gdi() {
    static Gdi g;
    return g;
}

// Records the error code only while the system is running; otherwise it is dropped.
void set_error(std::uint32_t code) {
    if (System* s = sys_if_running()) s->last_error = code;
}

// Gives null for a handle that names no DC, including object handles.
DeviceContext* dc_of(Handle h) {
    return gdi().dcs.get(h);
}

// Gives the payload only when the handle names an object of the given type whose variant holds T;
// a wrong type or a stale handle gives nullptr.
template <class T> T* object_as(Handle h, GdiType type) {
    GdiObject* o = gdi_object(h);
    if (!o || o->type != type) return nullptr;
    return std::get_if<T>(&o->data);
}

// Marks the object stock, so delete_object leaves it in place, and counts it so live_gdi_objects
// can subtract it.
Handle add_stock(GdiType type, GdiObject o) {
    o.stock = true;
    Handle h = add_gdi_object(type, std::move(o));
    ++gdi().stock_count;
    return h;
}

// Styles outside 0..6 are clamped and negative widths become 0 rather than being refused;
// create_pen refuses bad styles before it gets here. The colour keeps only its low 24 bits.
GdiObject make_pen(int style, int width, ColorRef color) {
    GdiObject o;
    o.type = GdiType::Pen;
    o.data = PenObj{gfx::Pen{static_cast<gfx::PenStyle>(std::clamp(style, 0, 6)),
                             std::max(0, width), color & 0x00FFFFFF}};
    return o;
}

// Solid brushes carry style code 0 for brush_info; the null brush uses 1, hatched brushes 2 and
// pattern brushes 3.
GdiObject make_solid(ColorRef color) {
    GdiObject o;
    o.type = GdiType::Brush;
    o.data = BrushObj{gfx::Brush::solid(color & 0x00FFFFFF), 0, 0};
    return o;
}

// Overlong face names are cut to the engine's limit; no engine font exists yet, engine_font makes
// one on first use.
GdiObject make_font(LogFont f) {
    if (f.face_name.size() > gfx::kMaxFaceNameLength) f.face_name.resize(gfx::kMaxFaceNameLength);
    GdiObject o;
    o.type = GdiType::Font;
    o.data = FontObj{std::move(f), nullptr};
    return o;
}

// Makes the stock brushes, pens, fonts, default palette and default bitmap, once per process.
void ensure_stock() {
    Gdi& g = gdi();
    // A non-zero slot 0 shows the table is already filled, so later calls return at once.
    if (g.stock[0]) return;
    g.stock[stock::white_brush] = add_stock(GdiType::Brush, make_solid(0x00FFFFFF));
    g.stock[stock::ltgray_brush] = add_stock(GdiType::Brush, make_solid(0x00C0C0C0));
    g.stock[stock::gray_brush] = add_stock(GdiType::Brush, make_solid(0x00808080));
    g.stock[stock::dkgray_brush] = add_stock(GdiType::Brush, make_solid(0x00404040));
    g.stock[stock::black_brush] = add_stock(GdiType::Brush, make_solid(0));
    {
        // The null brush is style 1 and draws as gfx::Brush::null_brush().
        GdiObject o;
        o.type = GdiType::Brush;
        o.data = BrushObj{gfx::Brush::null_brush(), 1, 0};
        g.stock[stock::null_brush] = add_stock(GdiType::Brush, std::move(o));
    }
    g.stock[stock::white_pen] = add_stock(GdiType::Pen, make_pen(0, 0, 0x00FFFFFF));
    g.stock[stock::black_pen] = add_stock(GdiType::Pen, make_pen(0, 0, 0));
    g.stock[stock::null_pen] = add_stock(GdiType::Pen, make_pen(5, 0, 0));
    // Builds a stock font from face, height, weight and pitch-and-family, leaving every other
    // LogFont field at its default.
    auto font = [](const char* face, int height, int weight, int pitch) {
        LogFont f;
        f.face_name = face;
        f.height = height;
        f.weight = weight;
        f.pitch_and_family = pitch;
        return add_stock(GdiType::Font, make_font(f));
    };
    g.stock[stock::oem_fixed_font] = font("Courier New", -13, 400, 0x31);
    g.stock[stock::ansi_fixed_font] = font("Courier New", -13, 400, 0x31);
    g.stock[stock::ansi_var_font] = font("MS Sans Serif", -11, 400, 0x22);
    g.stock[stock::system_font] = font("System", 16, 700, 0x22);
    g.stock[stock::device_default_font] = font("System", 16, 700, 0x22);
    g.stock[stock::system_fixed_font] = font("Courier New", -13, 400, 0x31);
    g.stock[stock::default_gui_font] = font("Tahoma", -11, 400, 0x22);
    {
        // The default palette holds twenty fixed colours.
        GdiObject o;
        o.type = GdiType::Palette;
        o.data = PaletteObj{{0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
                             0xC0C0C0, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF,
                             0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF}};
        g.stock[stock::default_palette] = add_stock(GdiType::Palette, std::move(o));
    }
    {
        // A 1 by 1 mono surface, stored in default_bitmap rather than a stock slot, so
        // stock_object cannot hand it out.
        GdiObject o;
        o.type = GdiType::Bitmap;
        o.data = BitmapObj{
            std::make_shared<gfx::Surface>(gfx::Surface::create(1, 1, gfx::PixelFormat::Mono)), 1,
            0, nullptr};
        g.default_bitmap = add_stock(GdiType::Bitmap, std::move(o));
    }
}

// Resets a state to its defaults with the stock black pen, white brush, system font and default
// palette; only memory DCs get the default bitmap. Selection counts are left to the caller.
void init_state(DcState& s, bool memory) {
    ensure_stock();
    Gdi& g = gdi();
    s = DcState{};
    s.pen = g.stock[stock::black_pen];
    s.brush = g.stock[stock::white_brush];
    s.font = g.stock[stock::system_font];
    s.palette = g.stock[stock::default_palette];
    s.bitmap = memory ? g.default_bitmap : 0;
}

// A zero or stale handle is ignored, so empty slots need no check before counting.
void add_selection(Handle h, int delta) {
    if (GdiObject* o = gdi_object(h)) o->selections += delta;
}

// Counts every object a state holds: +1 when the state comes into use, -1 when it is dropped.
void select_all(const DcState& s, int delta) {
    add_selection(s.pen, delta);
    add_selection(s.brush, delta);
    add_selection(s.font, delta);
    add_selection(s.bitmap, delta);
    add_selection(s.palette, delta);
}

// Creates a DC with default state and counts one selection for each of its objects.
Handle new_dc(DcKind kind, Handle window, bool whole) {
    auto dc = std::make_shared<DeviceContext>();
    dc->kind = kind;
    dc->window = window;
    dc->whole_window = whole;
    init_state(dc->state, kind == DcKind::Memory);
    select_all(dc->state, +1);
    // Every memory DC starts holding the default bitmap, and select_object and restore_dc refuse
    // bitmaps whose selected_in names another DC, so it must stay unmarked to be shared.
    if (kind == DcKind::Memory)
        if (BitmapObj* b = bitmap_object(dc->state.bitmap))
            b->selected_in = 0; // the shared default
    return gdi().dcs.add(std::move(dc));
}

// ---- targets -------------------------------------------------------------------------------

// Where a DC draws: a surface, the device position of the DC's origin in it, and the pixels it
// may touch (surface coordinates).
struct Target {
    gfx::Surface* surface = nullptr;
    // Surface pixel where the DC's logical origin lands before its mapping adds the viewport
    // origin.
    Point origin;
    // Meaningful only when whole_surface is false.
    gfx::Region clip;
    bool whole_surface = false; // no clip beyond the surface's bounds
    Window* top = nullptr;      // the top-level window whose pixels change
};

// Works out where a DC draws right now, from its kind, its window or bitmap and its own clip;
// recomputed on each call because windows and selected bitmaps can change between calls.
std::optional<Target> resolve(DeviceContext& dc) {
    Target t;
    switch (dc.kind) {
    case DcKind::Memory: {
        // A memory DC draws into its selected bitmap; a missing or empty surface leaves nothing to
        // draw on.
        BitmapObj* b = bitmap_object(dc.state.bitmap);
        if (!b || !b->surface || b->surface->empty()) return std::nullopt;
        t.surface = b->surface.get();
        t.whole_surface = true;
        break;
    }
    case DcKind::Window:
    case DcKind::Paint: {
        // Window and paint DCs draw into the backing surface of their top-level window, offset to
        // the window's place in it.
        Window* w = window(dc.window);
        if (!w) return std::nullopt;
        Window* top = top_level_of(dc.window);
        if (!top || top->backing.empty()) return std::nullopt;
        t.surface = &top->backing;
        t.top = top;
        Point o = backing_origin(*w);
        // Client-area DCs move the origin by the client area's offset inside the window.
        if (!dc.whole_window) o = {o.x + w->client.left, o.y + w->client.top};
        t.origin = o;
        t.clip = visible_region(*w, dc.whole_window ? DrawArea::Whole : DrawArea::Client,
                                (w->style & style::clip_children) != 0);
        // A paint DC is further limited to the area being painted.
        if (dc.paint_clip) t.clip.intersect(*dc.paint_clip);
        break;
    }
    // The screen DC has no surface; with_target counts this as success with nothing drawn.
    case DcKind::Screen:
        return std::nullopt;
    }
    // The DC's clip is kept relative to its origin, so it is first shifted into surface pixels: a
    // clip of 0,0,10,10 with origin 30,40 becomes 30,40,40,50. On an unlimited memory target it
    // becomes the whole limit; on a window it can only narrow the visible region.
    if (dc.state.clip) {
        gfx::Region app = *dc.state.clip;
        app.translate(t.origin.x, t.origin.y);
        if (t.whole_surface) {
            t.clip = app;
            t.whole_surface = false;
        } else {
            t.clip.intersect(app);
        }
    }
    return t;
}

// A null clip tells the painter to stay within the surface bounds alone.
const gfx::Region* clip_of(const Target& t) {
    return t.whole_surface ? nullptr : &t.clip;
}

// Marks the changed pixels dirty on the top-level window, limited to the clip; memory targets have
// no window, so nothing is marked.
void touched(Target& t, const Rect& device_bounds) {
    if (!t.top) return;
    gfx::Region r = t.clip;
    r.intersect(device_bounds);
    mark_dirty(*t.top, r);
}

// Marks the whole clip dirty, for operations whose changed area is not worked out here.
void touched_all(Target& t) {
    if (t.top) mark_dirty(*t.top, t.clip);
}

// Multiplies in 64 bits before dividing so v * num cannot overflow int; the division truncates
// toward zero, so scale(7, 3, 2) is 10 and scale(-7, 3, 2) is -10. A zero denominator leaves v
// unchanged.
int scale(int v, int num, int den) {
    if (den == 0) return v;
    return static_cast<int>(static_cast<long long>(v) * num / den);
}

// Subtracts the window origin, scales by the extents in modes 7 and 8, then adds the viewport
// origin and the target origin. With window origin 10,10, viewport origin 5,0 and target origin
// 100,50, the point 20,30 lands at 115,70 in an unscaled mode.
Point to_device(const DeviceContext& dc, const Target& t, Point p) {
    const DcState& s = dc.state;
    int x = p.x - s.window_org.x, y = p.y - s.window_org.y;
    if (s.map_mode == 7 || s.map_mode == 8) {
        x = scale(x, s.viewport_ext.width, s.window_ext.width);
        y = scale(y, s.viewport_ext.height, s.window_ext.height);
    }
    return {x + s.viewport_org.x + t.origin.x, y + s.viewport_org.y + t.origin.y};
}

// Maps the two corners separately and does not reorder them, so negative extents can yield left
// greater than right.
Rect rect_to_device(const DeviceContext& dc, const Target& t, const Rect& r) {
    Point a = to_device(dc, t, {r.left, r.top});
    Point b = to_device(dc, t, {r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

// Converts a width or height: scaled like positions in modes 7 and 8, but with no origin added.
int to_device_length(const DeviceContext& dc, int v, bool horizontal) {
    const DcState& s = dc.state;
    if (s.map_mode != 7 && s.map_mode != 8) return v;
    return horizontal ? scale(v, s.viewport_ext.width, s.window_ext.width)
                      : scale(v, s.viewport_ext.height, s.window_ext.height);
}

// A handle that names no brush draws as the null brush.
gfx::Brush brush_of(Handle h) {
    if (BrushObj* b = object_as<BrushObj>(h, GdiType::Brush)) return b->brush;
    return gfx::Brush::null_brush();
}

// Collects the DC's pen, brush, colours and modes for a Painter. A pen handle that names no pen
// leaves the PaintAttributes default pen; the brush origin is moved into surface pixels like other
// positions, and rop2 is clamped to 1..16, the range set_rop2 accepts.
gfx::PaintAttributes attributes(const DeviceContext& dc, const Target& t) {
    const DcState& s = dc.state;
    gfx::PaintAttributes a;
    if (PenObj* p = object_as<PenObj>(s.pen, GdiType::Pen)) a.pen = p->pen;
    a.brush = brush_of(s.brush);
    a.text_color = s.text_color;
    a.background_color = s.bk_color;
    a.background_mode = s.bk_mode == transparent_mode ? gfx::BackgroundMode::Transparent
                                                      : gfx::BackgroundMode::Opaque;
    a.brush_origin = {t.origin.x + s.brush_org.x, t.origin.y + s.brush_org.y};
    a.rop2 = static_cast<gfx::Rop2>(std::clamp(s.rop2, 1, 16));
    // Only fill mode 2 selects winding; every other value fills alternately.
    a.poly_fill_mode =
        s.poly_fill_mode == 2 ? gfx::PolyFillMode::Winding : gfx::PolyFillMode::Alternate;
    return a;
}

// Runs `fn(dc, target)` on a DC that can draw; false when it cannot.
template <class F> bool with_target(Handle h, F&& fn) {
    // An unknown handle sets invalid_handle; a DC that resolves to no target fails without an
    // error code, except the screen DC.
    DeviceContext* dc = dc_of(h);
    if (!dc) {
        set_error(error::invalid_handle);
        return false;
    }
    std::optional<Target> t = resolve(*dc);
    if (!t) return dc->kind == DcKind::Screen; // the screen DC accepts drawing and shows nothing
    return fn(*dc, *t);
}

// Result code shared by the region and clip functions: 1 for an empty region, 2 for a single
// rectangle, 3 for anything more.
int complexity(const gfx::Region& r) {
    if (r.empty()) return 1;
    return r.rects().size() == 1 ? 2 : 3;
}

// Turns the DC's colours, background mode and alignment bits into the engine's text style.
gfx::TextStyle text_style(const DeviceContext& dc) {
    const DcState& s = dc.state;
    gfx::TextStyle st;
    st.color = s.text_color;
    st.background_color = s.bk_color;
    st.background_mode = s.bk_mode == transparent_mode ? gfx::BackgroundMode::Transparent
                                                       : gfx::BackgroundMode::Opaque;
    // The bits in mask 6 choose the horizontal alignment; any value other than centre or right
    // means left.
    const std::uint32_t h = s.text_align & 6;
    st.align_h = h == text_align::center  ? gfx::TextAlignH::Center
                 : h == text_align::right ? gfx::TextAlignH::Right
                                          : gfx::TextAlignH::Left;
    // The bits in mask 24 choose the vertical alignment; any value other than baseline or bottom
    // means top.
    const std::uint32_t v = s.text_align & 24;
    st.align_v = v == text_align::baseline ? gfx::TextAlignV::Baseline
                 : v == text_align::bottom ? gfx::TextAlignV::Bottom
                                           : gfx::TextAlignV::Top;
    return st;
}

// Falls back to the stock system font when the DC's font handle names no font; null only when that
// also fails.
std::shared_ptr<gfx::Font> dc_font(const DeviceContext& dc) {
    if (FontObj* f = object_as<FontObj>(dc.state.font, GdiType::Font)) return engine_font(*f);
    ensure_stock();
    if (FontObj* f = object_as<FontObj>(gdi().stock[stock::system_font], GdiType::Font))
        return engine_font(*f);
    return nullptr;
}

// With no source DC, as for pattern-only raster ops, the source background is white; the stretch
// mode is clamped into 1..4 as set_stretch_blt_mode accepts.
gfx::BlitParams blit_params(const DeviceContext& dst, const Target& t, const DeviceContext* src) {
    gfx::BlitParams p;
    p.clip = clip_of(t);
    p.brush = brush_of(dst.state.brush);
    p.brush_origin = {t.origin.x + dst.state.brush_org.x, t.origin.y + dst.state.brush_org.y};
    p.text_color = dst.state.text_color;
    p.background_color = dst.state.bk_color;
    p.source_background = src ? src->state.bk_color : 0x00FFFFFF;
    p.stretch_mode = static_cast<gfx::StretchMode>(std::clamp(dst.state.stretch_mode, 1, 4));
    return p;
}

} // namespace

// ---- internal helpers shared with the image functions ---------------------------------------

namespace detail {

// Gives null for unknown handles, including DC handles, which live in their own table.
GdiObject* gdi_object(Handle h) {
    auto& objects = gdi().objects;
    auto it = objects.find(h);
    return it == objects.end() ? nullptr : it->second.get();
}

// The type argument overrides whatever the object held; when allocate_handle gives 0, nothing is
// stored and 0 is returned.
Handle add_gdi_object(GdiType type, GdiObject object) {
    object.type = type;
    Handle h = allocate_handle(kind_of(type));
    if (h == 0) return 0;
    gdi().objects.emplace(h, std::make_shared<GdiObject>(std::move(object)));
    return h;
}

// Gives the FontObj's engine font, sharing or making one on first use and storing it in the object
// so later calls return it directly.
std::shared_ptr<gfx::Font> engine_font(const FontObj& f) {
    if (f.font) return f.font;
    gfx::LogicalFont wanted;
    wanted.height = f.log.height;
    wanted.width = f.log.width;
    wanted.escapement = f.log.escapement;
    wanted.orientation = f.log.orientation;
    wanted.weight = f.log.weight;
    wanted.italic = f.log.italic;
    wanted.underline = f.log.underline;
    wanted.strike_out = f.log.strike_out;
    wanted.char_set = static_cast<std::uint8_t>(f.log.char_set);
    wanted.out_precision = static_cast<std::uint8_t>(f.log.out_precision);
    wanted.clip_precision = static_cast<std::uint8_t>(f.log.clip_precision);
    wanted.quality = static_cast<std::uint8_t>(f.log.quality);
    wanted.pitch_and_family = static_cast<std::uint8_t>(f.log.pitch_and_family);
    wanted.face_name = f.log.face_name;
    // Fonts with the same description share one engine font (and its glyph cache).
    std::string key = std::to_string(wanted.height) + '/' + std::to_string(wanted.width) + '/' +
                      std::to_string(wanted.escapement) + '/' + std::to_string(wanted.weight) +
                      '/' + (wanted.italic ? 'i' : '-') + (wanted.underline ? 'u' : '-') +
                      (wanted.strike_out ? 's' : '-') + '/' +
                      std::to_string(wanted.pitch_and_family) + '/' + wanted.face_name;
    // The key is built from height, width, escapement, weight, the italic, underline and
    // strike-out flags, pitch-and-family and face; height -11, width 0, escapement 0, weight 400,
    // no flags, pitch 34 and face Sans give "-11/0/0/400/---/34/Sans".
    auto& cache = gdi().fonts;
    // When every font under a key has been released, the entry is still there but lock fails, and
    // a new font replaces it below.
    if (auto it = cache.find(key); it != cache.end())
        if (auto existing = it->second.lock()) {
            f.font = existing;
            return existing;
        }
    f.font = gfx::Font::create(wanted);
    cache[key] = f.font;
    return f.font;
}

// Null unless the handle names a bitmap object.
BitmapObj* bitmap_object(Handle h) {
    return object_as<BitmapObj>(h, GdiType::Bitmap);
}

// Refuses a missing or empty surface; any depth but 1 is recorded as 32 bits, and the new bitmap
// is selected in no DC.
Handle make_bitmap_object(std::shared_ptr<gfx::Surface> surface, int bits_pixel, void* dib_bits) {
    if (!surface || surface->empty()) return 0;
    GdiObject o;
    o.data = BitmapObj{std::move(surface), bits_pixel == 1 ? 1 : 32, 0, dib_bits};
    return add_gdi_object(GdiType::Bitmap, std::move(o));
}

// ---- what the window system asks of this layer ----------------------------------------------

Handle create_paint_dc(Handle window, const gfx::Region& clip) {
    // The DC starts with the window's font selected when the window has one, as get_dc does.
    Handle h = new_dc(DcKind::Paint, window, false);
    if (DeviceContext* dc = dc_of(h)) dc->paint_clip = clip;
    if (Window* w = detail::window(window); w && w->font) select_object(h, w->font);
    return h;
}

// Marks the painted area dirty on the top-level window before the DC is deleted, so what was drawn
// through it gets shown.
void release_paint_dc(Handle dc) {
    DeviceContext* d = dc_of(dc);
    if (!d) return;
    if (d->paint_clip)
        if (Window* top = top_level_of(d->window)) mark_dirty(*top, *d->paint_clip);
    delete_dc(dc);
}

// Fills the client area with the window class's background brush; false when there is no class, no
// background or no such brush.
bool erase_background(Handle window, Handle dc) {
    Window* w = detail::window(window);
    if (!w || !w->cls) return false;
    Handle bg = w->cls->info.background;
    if (bg == 0) return false;
    // Values from 1 to kSystemColorCount are system colour indexes plus one, so a background of 6
    // uses sys_color_brush(5); larger values are taken as brush handles.
    Handle brush = bg <= static_cast<Handle>(gfx::kSystemColorCount)
                       ? sys_color_brush(static_cast<int>(bg) - 1)
                       : bg;
    if (!gdi_object(brush)) return false;
    // The rect is in the DC's logical units from 0,0, which covers the client area while the DC
    // keeps its default mapping.
    return fill_rect(dc, Rect{0, 0, w->client.width(), w->client.height()}, brush);
}

// Gives a copy of the region, or nothing when the handle names no region.
std::optional<gfx::Region> region_of(Handle region_object) {
    if (RegionObj* r = object_as<RegionObj>(region_object, GdiType::Region)) return r->region;
    return std::nullopt;
}

Handle make_region_object(const gfx::Region& region) {
    GdiObject o;
    o.data = RegionObj{region};
    return add_gdi_object(GdiType::Region, std::move(o));
}

// Goes through delete_object, so a region is refused or kept under the same rules as any other
// object.
bool delete_region_object(Handle region_object) {
    return delete_object(region_object);
}

} // namespace detail

// ---- objects -------------------------------------------------------------------------------

GdiType object_type(Handle h) {
    // Object handles are looked up before DC handles; a DC reports MemoryDC or DC by its kind.
    if (GdiObject* o = gdi_object(h)) return o->type;
    if (DeviceContext* dc = dc_of(h))
        return dc->kind == DcKind::Memory ? GdiType::MemoryDC : GdiType::DC;
    return GdiType::None;
}

// Makes the stock objects if needed; indexes outside the table give 0.
Handle stock_object(int index) {
    ensure_stock();
    if (index < 0 || index >= static_cast<int>(gdi().stock.size())) return 0;
    return gdi().stock[static_cast<std::size_t>(index)];
}

// Styles outside 0..6 are refused with invalid_parameter instead of being clamped as make_pen
// would.
Handle create_pen(int style, int width, ColorRef color) {
    if (style < 0 || style > 6) {
        set_error(error::invalid_parameter);
        return 0;
    }
    return add_gdi_object(GdiType::Pen, make_pen(style, width, color));
}

// The colour keeps only its low 24 bits; the brush reports style 0.
Handle create_solid_brush(ColorRef color) {
    return add_gdi_object(GdiType::Brush, make_solid(color));
}

// Hatch styles 0..5 are accepted; the brush reports style 2 and keeps the hatch index for
// brush_info.
Handle create_hatch_brush(int hatch, ColorRef color) {
    if (hatch < 0 || hatch > 5) {
        set_error(error::invalid_parameter);
        return 0;
    }
    GdiObject o;
    o.data = BrushObj{gfx::Brush::hatched(static_cast<gfx::HatchStyle>(hatch), color & 0x00FFFFFF),
                      2, hatch};
    return add_gdi_object(GdiType::Brush, std::move(o));
}

// Refuses handles that name no bitmap or an empty one with invalid_handle; the brush reports style
// 3.
Handle create_pattern_brush(Handle bitmap) {
    BitmapObj* b = bitmap_object(bitmap);
    if (!b || !b->surface || b->surface->empty()) {
        set_error(error::invalid_handle);
        return 0;
    }
    // The brush gets a new Surface built from clone(), not the bitmap's own shared surface.
    auto copy = std::make_shared<gfx::Surface>(b->surface->clone());
    GdiObject o;
    o.data = BrushObj{gfx::Brush::with_pattern(std::move(copy)), 3, 0};
    return add_gdi_object(GdiType::Brush, std::move(o));
}

// Out-of-range indexes give 0. Each brush is made on first request and kept in sys_brushes; as a
// stock object it is never deleted and never counted by live_gdi_objects.
Handle sys_color_brush(int index) {
    if (index < 0 || index >= gfx::kSystemColorCount) return 0;
    Gdi& g = gdi();
    Handle& h = g.sys_brushes[static_cast<std::size_t>(index)];
    // Only the first request for an index makes a brush; later ones return the cached handle.
    if (!h) h = add_stock(GdiType::Brush, make_solid(gfx::system_color(index)));
    return h;
}

ColorRef sys_color(int index) {
    return gfx::system_color(index);
}

Handle create_font(const LogFont& font) {
    return add_gdi_object(GdiType::Font, make_font(font));
}

// Gives nothing when the handle names no pen.
std::optional<PenInfo> pen_info(Handle pen) {
    PenObj* p = object_as<PenObj>(pen, GdiType::Pen);
    if (!p) return std::nullopt;
    return PenInfo{static_cast<int>(p->pen.style), p->pen.width, p->pen.color};
}

std::optional<BrushInfo> brush_info(Handle brush) {
    BrushObj* b = object_as<BrushObj>(brush, GdiType::Brush);
    if (!b) return std::nullopt;
    return BrushInfo{b->style, b->brush.color, b->hatch};
}

std::optional<LogFont> font_info(Handle font) {
    FontObj* f = object_as<FontObj>(font, GdiType::Font);
    if (!f) return std::nullopt;
    return f->log;
}

// Removes an object and frees its handle. Stock objects answer true and stay; objects still
// counted in some DC state, current or saved, and bitmaps selected in a memory DC are refused with
// invalid_parameter.
bool delete_object(Handle h) {
    auto& objects = gdi().objects;
    auto it = objects.find(h);
    if (it == objects.end()) {
        set_error(error::invalid_handle);
        return false;
    }
    GdiObject& o = *it->second;
    if (o.stock) return true; // stock objects are never deleted; asking is harmless
    if (o.selections > 0) {
        set_error(error::invalid_parameter);
        return false;
    }
    // A bitmap has no selection count while it is the default, so selected_in is checked on its
    // own.
    if (auto* b = std::get_if<BitmapObj>(&o.data); b && b->selected_in) {
        set_error(error::invalid_parameter);
        return false;
    }
    objects.erase(it);
    release_handle(h);
    return true;
}

// ---- device contexts -----------------------------------------------------------------------

Handle get_dc(Handle window) {
    // A zero window gives a new screen DC, the same as create_dc("DISPLAY").
    if (window == 0) return create_dc("DISPLAY");
    if (!detail::window(window)) {
        set_error(error::invalid_window_handle);
        return 0;
    }
    Handle h = new_dc(DcKind::Window, window, false);
    if (Window* w = detail::window(window); w && w->font) select_object(h, w->font);
    return h;
}

// Unlike get_dc, the DC draws on the whole window and no window font is selected.
Handle get_window_dc(Handle window) {
    if (!detail::window(window)) {
        set_error(error::invalid_window_handle);
        return 0;
    }
    return new_dc(DcKind::Window, window, true);
}

// Memory DCs are refused and must go through delete_dc; unknown handles give false.
bool release_dc(Handle window, Handle dc) {
    DeviceContext* d = dc_of(dc);
    if (!d || d->kind == DcKind::Memory) return false;
    // A window DC marks its whole clip dirty before the DC goes away; paint DCs leave that to
    // release_paint_dc.
    if (d->kind == DcKind::Window)
        if (std::optional<Target> t = resolve(*d)) touched_all(*t);
    return delete_dc(dc);
}

// The given DC is only checked for validity, and zero is allowed; the new memory DC starts with
// the default 1 by 1 mono bitmap either way.
Handle create_compatible_dc(Handle dc) {
    if (dc != 0 && !dc_of(dc)) {
        set_error(error::invalid_handle);
        return 0;
    }
    return new_dc(DcKind::Memory, 0, false);
}

// The driver name is compared without regard to case; only DISPLAY is accepted, giving a screen
// DC.
Handle create_dc(std::string_view driver) {
    std::string d(driver);
    for (char& c : d)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (d != "DISPLAY") {
        set_error(error::invalid_parameter);
        return 0;
    }
    return new_dc(DcKind::Screen, 0, false);
}

// Drops the selection counts of the current state and of each saved state, and frees the current
// bitmap for other DCs when this DC held it; unknown handles give false.
bool delete_dc(Handle dc) {
    DeviceContext* d = dc_of(dc);
    if (!d) return false;
    select_all(d->state, -1);
    for (const DcState& s : d->saved)
        select_all(s, -1);
    if (BitmapObj* b = bitmap_object(d->state.bitmap); b && b->selected_in == dc)
        b->selected_in = 0;
    return gdi().dcs.remove(dc);
}

// Pushes a copy of the state, which counts as one more selection of each object, and returns the
// new depth: 1 after the first save.
int save_dc(Handle dc) {
    DeviceContext* d = dc_of(dc);
    if (!d) return 0;
    d->saved.push_back(d->state);
    select_all(d->state, +1);
    return static_cast<int>(d->saved.size());
}

// Positive levels count from the bottom of the stack and negative ones from the top; the chosen
// state and every later save leave the stack.
bool restore_dc(Handle dc, int level) {
    DeviceContext* d = dc_of(dc);
    if (!d) return false;
    const int n = static_cast<int>(d->saved.size());
    // With three saves, -1 restores save 3 and -2 restores save 2; 0, -4 or 4 fall outside 1..3
    // and fail.
    const int target = level < 0 ? n + level + 1 : level;
    if (target < 1 || target > n) return false;
    // The bitmap of a memory DC moves with the state.
    if (d->kind == DcKind::Memory) {
        const Handle restored = d->saved[static_cast<std::size_t>(target - 1)].bitmap;
        if (restored != d->state.bitmap) {
            BitmapObj* rb = bitmap_object(restored);
            // Refuses, changing nothing, when the restored bitmap has since been selected into
            // another DC.
            if (rb && rb->selected_in && rb->selected_in != dc) return false;
            if (BitmapObj* cur = bitmap_object(d->state.bitmap); cur && cur->selected_in == dc)
                cur->selected_in = 0;
            if (rb && restored != gdi().default_bitmap) rb->selected_in = dc;
        }
    }
    // The restored state takes over the counts its saved copy held, so only the discarded current
    // state and the saves above it are decremented.
    select_all(d->state, -1);
    d->state = d->saved[static_cast<std::size_t>(target - 1)];
    for (int i = n; i > target; --i)
        select_all(d->saved[static_cast<std::size_t>(i - 1)], -1);
    d->saved.resize(static_cast<std::size_t>(target - 1));
    return true;
}

// Puts an object in the matching slot of the current state and returns the previous handle, moving
// one selection count from the old object to the new one.
Handle select_object(Handle dc, Handle object) {
    DeviceContext* d = dc_of(dc);
    GdiObject* o = gdi_object(object);
    if (!d || !o) {
        set_error(error::invalid_handle);
        return 0;
    }
    DcState& s = d->state;
    Handle* slot = nullptr;
    switch (o->type) {
    case GdiType::Pen:
        slot = &s.pen;
        break;
    case GdiType::Brush:
        slot = &s.brush;
        break;
    case GdiType::Font:
        slot = &s.font;
        break;
    case GdiType::Palette:
        slot = &s.palette;
        break;
    // A region is copied into the clip rather than held: the answer is the complexity code, not a
    // handle, and the region's selection count is not touched.
    case GdiType::Region: {
        RegionObj* r = std::get_if<RegionObj>(&o->data);
        s.clip = r->region;
        return static_cast<Handle>(complexity(r->region));
    }
    case GdiType::Bitmap: {
        // Bitmaps go only into memory DCs, and only when no other DC holds them.
        if (d->kind != DcKind::Memory) {
            set_error(error::invalid_parameter);
            return 0;
        }
        BitmapObj* b = std::get_if<BitmapObj>(&o->data);
        if (b->selected_in && b->selected_in != dc) {
            set_error(error::invalid_parameter);
            return 0;
        }
        if (BitmapObj* cur = bitmap_object(s.bitmap); cur && cur->selected_in == dc)
            cur->selected_in = 0;
        // The default bitmap stays unmarked so other memory DCs can keep holding it.
        if (object != gdi().default_bitmap) b->selected_in = dc;
        slot = &s.bitmap;
        break;
    }
    default:
        set_error(error::invalid_parameter);
        return 0;
    }
    Handle old = *slot;
    // Reselecting the current object returns it with the counts unchanged.
    if (old == object) return old;
    add_selection(old, -1);
    add_selection(object, +1);
    *slot = object;
    return old;
}

// Types without a slot, regions included, give 0, as does an unknown DC.
Handle current_object(Handle dc, GdiType type) {
    DeviceContext* d = dc_of(dc);
    if (!d) return 0;
    switch (type) {
    case GdiType::Pen:
        return d->state.pen;
    case GdiType::Brush:
        return d->state.brush;
    case GdiType::Font:
        return d->state.font;
    case GdiType::Bitmap:
        return d->state.bitmap;
    case GdiType::Palette:
        return d->state.palette;
    default:
        return 0;
    }
}

namespace {
// Stores value in the field the accessor names and returns the old value, or fail when the DC is
// unknown.
template <class T, class F> T swap_state(Handle dc, T fail, F&& field, T value) {
    DeviceContext* d = dc_of(dc);
    if (!d) return fail;
    T& f = field(d->state);
    T old = f;
    f = value;
    return old;
}
// Gives the field the accessor reads, or fail when the DC is unknown.
template <class T, class F> T read_state(Handle dc, T fail, F&& field) {
    DeviceContext* d = dc_of(dc);
    return d ? field(d->state) : fail;
}
} // namespace

// Colours are stored with their high byte cleared, so 0xFFFFFFFF can never be a stored colour and
// marks failure.
ColorRef set_text_color(Handle dc, ColorRef c) {
    return swap_state<ColorRef>(
        dc, 0xFFFFFFFF, [](DcState& s) -> ColorRef& { return s.text_color; }, c & 0x00FFFFFF);
}
ColorRef text_color(Handle dc) {
    return read_state<ColorRef>(dc, 0xFFFFFFFF, [](DcState& s) { return s.text_color; });
}
ColorRef set_bk_color(Handle dc, ColorRef c) {
    return swap_state<ColorRef>(
        dc, 0xFFFFFFFF, [](DcState& s) -> ColorRef& { return s.bk_color; }, c & 0x00FFFFFF);
}
ColorRef bk_color(Handle dc) {
    return read_state<ColorRef>(dc, 0xFFFFFFFF, [](DcState& s) { return s.bk_color; });
}
// Any other mode is refused with 0 and leaves the state unchanged.
int set_bk_mode(Handle dc, int mode) {
    if (mode != transparent_mode && mode != opaque_mode) return 0;
    return swap_state<int>(
        dc, 0, [](DcState& s) -> int& { return s.bk_mode; }, mode);
}
int bk_mode(Handle dc) {
    return read_state<int>(dc, 0, [](DcState& s) { return s.bk_mode; });
}
// Any bits are stored; text_style and draw_string read only the bits they use.
std::uint32_t set_text_align(Handle dc, std::uint32_t align) {
    return swap_state<std::uint32_t>(
        dc, 0xFFFFFFFF, [](DcState& s) -> std::uint32_t& { return s.text_align; }, align);
}
// Modes outside 1..16 are refused with 0 and leave the state unchanged.
int set_rop2(Handle dc, int mode) {
    if (mode < 1 || mode > 16) return 0;
    return swap_state<int>(
        dc, 0, [](DcState& s) -> int& { return s.rop2; }, mode);
}
// Modes outside 1..4 are refused with 0 and leave the state unchanged.
int set_stretch_blt_mode(Handle dc, int mode) {
    if (mode < 1 || mode > 4) return 0;
    return swap_state<int>(
        dc, 0, [](DcState& s) -> int& { return s.stretch_mode; }, mode);
}
int get_stretch_blt_mode(Handle dc) {
    return read_state<int>(dc, 0, [](DcState& s) { return s.stretch_mode; });
}

namespace {
// Sets one point or size of the DC's state, answering the previous value.
template <class T> bool set_pair(Handle dc, T DcState::*field, T value, T* previous) {
    // previous may be null; an unknown DC gives false and writes nothing.
    DeviceContext* d = dc_of(dc);
    if (!d) return false;
    if (previous) *previous = d->state.*field;
    d->state.*field = value;
    return true;
}
} // namespace

// The brush origin is in the DC's units relative to its origin and is not mapped; attributes and
// blit_params add the target origin.
bool set_brush_org(Handle dc, int x, int y, Point* previous) {
    return set_pair(dc, &DcState::brush_org, Point{x, y}, previous);
}

// An unknown DC gives 0,0.
Point brush_org(Handle dc) {
    DeviceContext* d = dc_of(dc);
    return d ? d->state.brush_org : Point{};
}

// Zero extents are refused so the ratios to_device uses stay defined; negative ones are kept and
// mirror the mapping.
bool set_window_ext(Handle dc, int x, int y, Size* previous) {
    if (x == 0 || y == 0) return false;
    return set_pair(dc, &DcState::window_ext, Size{x, y}, previous);
}
bool set_viewport_ext(Handle dc, int x, int y, Size* previous) {
    if (x == 0 || y == 0) return false;
    return set_pair(dc, &DcState::viewport_ext, Size{x, y}, previous);
}
bool set_viewport_org(Handle dc, int x, int y, Point* previous) {
    return set_pair(dc, &DcState::viewport_org, Point{x, y}, previous);
}

// ---- clipping ------------------------------------------------------------------------------

namespace {
// The DC's clip in its own device units: the app clip, or everything it can draw on.
gfx::Region effective_clip(DeviceContext& d) {
    // Without a DC clip, the target's limit is shifted back by the origin into the DC's own units,
    // a memory target giving its whole surface; a DC with no target gives an empty region.
    if (d.state.clip) return *d.state.clip;
    std::optional<Target> t = resolve(d);
    if (!t) return {};
    gfx::Region r = t->whole_surface ? gfx::Region(t->surface->bounds()) : t->clip;
    r.translate(-t->origin.x, -t->origin.y);
    return r;
}

// Maps with a zero-origin target, so the rect gets the logical mapping but stays relative to the
// DC's origin, the frame state.clip is kept in.
Rect logical_rect_to_dc_units(DeviceContext& d, const Rect& r) {
    Target none;
    return rect_to_device(d, none, r);
}
} // namespace

// Region 0 removes the DC clip and answers 2, the single-rectangle code; otherwise the region is
// copied, so later changes to the region object leave the clip alone.
int select_clip_rgn(Handle dc, Handle region) {
    DeviceContext* d = dc_of(dc);
    if (!d) return 0;
    if (region == 0) {
        d->state.clip.reset();
        return 2;
    }
    RegionObj* r = object_as<RegionObj>(region, GdiType::Region);
    if (!r) return 0;
    d->state.clip = r->region;
    return complexity(r->region);
}

// Narrows the DC's current limit to a logical rect and keeps the result as its clip; with no DC
// clip on a 100 by 100 memory bitmap (bounds 0,0,100,100), the rect 10,10,200,50 leaves
// 10,10,100,50 and answers 2.
int intersect_clip_rect(Handle dc, int left, int top, int right, int bottom) {
    DeviceContext* d = dc_of(dc);
    if (!d) return 0;
    gfx::Region r = effective_clip(*d);
    r.intersect(logical_rect_to_dc_units(*d, {left, top, right, bottom}));
    d->state.clip = r;
    return complexity(r);
}

// ---- bitmaps -------------------------------------------------------------------------------

Handle create_bitmap(int width, int height, int planes, int bits_pixel, const void* bits) {
    // Sizes must be 1..32768 on each side with one plane; anything else is invalid_parameter.
    if (width <= 0 || height <= 0 || width > 32768 || height > 32768 || planes != 1) {
        set_error(error::invalid_parameter);
        return 0;
    }
    // Any depth but 1 gives a 32-bit surface; supplied bits are read only for depths 1, 24 and 32,
    // and other depths leave the surface as created.
    const bool mono = bits_pixel == 1;
    auto surface = std::make_shared<gfx::Surface>(gfx::Surface::create(
        width, height, mono ? gfx::PixelFormat::Mono : gfx::PixelFormat::Bgra32));
    if (surface->empty()) {
        set_error(error::not_enough_memory);
        return 0;
    }
    if (bits) {
        const auto* src = static_cast<const std::uint8_t*>(bits);
        if (mono) {
            // Mono rows are padded to a multiple of 2 bytes: a width of 20 pixels reads 4 bytes
            // per row.
            const int stride = ((width + 15) / 16) * 2;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // The top bit of each byte is the leftmost pixel; a set bit becomes white and
                    // a clear bit black.
                    const bool on = (src[y * stride + x / 8] >> (7 - x % 8)) & 1;
                    surface->row(y)[x] = on ? 0x00FFFFFFu : 0u;
                }
        } else if (bits_pixel == 32) {
            // 32-bit rows are read packed, width * 4 bytes each with no padding.
            for (int y = 0; y < height; ++y)
                std::memcpy(surface->row(y), src + static_cast<std::size_t>(y) * width * 4,
                            static_cast<std::size_t>(width) * 4);
        } else if (bits_pixel == 24) {
            // 24-bit rows are padded to 4 bytes: width 5 takes 15 bytes and reads 16 per row. The
            // three bytes of a pixel fill the low 24 bits in order, leaving the top byte 0.
            const int stride = ((width * 3 + 3) / 4) * 4;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const std::uint8_t* p = src + y * stride + x * 3;
                    surface->row(y)[x] = p[0] | (p[1] << 8) | (p[2] << 16);
                }
        }
    }
    return make_bitmap_object(std::move(surface), mono ? 1 : 32);
}

// An unknown non-zero DC is refused with invalid_handle.
Handle create_compatible_bitmap(Handle dc, int width, int height) {
    DeviceContext* d = dc_of(dc);
    if (dc != 0 && !d) {
        set_error(error::invalid_handle);
        return 0;
    }
    // Mono only for a memory DC still holding the default bitmap; a zero DC or any other DC gives
    // 32 bits.
    const bool mono = d && d->kind == DcKind::Memory && d->state.bitmap == gdi().default_bitmap;
    return create_bitmap(width, height, 1, mono ? 1 : 32, nullptr);
}

// Gives nothing when the handle names no bitmap or it has no surface.
std::optional<BitmapInfo> bitmap_info(Handle bitmap) {
    BitmapObj* b = bitmap_object(bitmap);
    if (!b || !b->surface) return std::nullopt;
    BitmapInfo i;
    i.width = b->surface->width();
    i.height = b->surface->height();
    i.bits_pixel = b->bits_pixel;
    // width_bytes follows the same row sizes create_bitmap reads: 2-byte padding for mono, width *
    // 4 otherwise.
    i.width_bytes = b->bits_pixel == 1 ? ((i.width + 15) / 16) * 2 : i.width * 4;
    i.bits = b->dib_bits;
    return i;
}

// The span must hold at least width * height values; rows are copied as stored, so a mono bitmap
// gives its stored pixel values.
bool get_bitmap_pixels(Handle bitmap, std::span<std::uint32_t> pixels) {
    BitmapObj* b = bitmap_object(bitmap);
    if (!b || !b->surface) return false;
    const gfx::Surface& s = *b->surface;
    if (pixels.size() < static_cast<std::size_t>(s.width()) * static_cast<std::size_t>(s.height()))
        return false;
    for (int y = 0; y < s.height(); ++y)
        std::memcpy(pixels.data() +
                        static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width()),
                    s.row(y), static_cast<std::size_t>(s.width()) * 4);
    return true;
}

// The span must hold at least width * height values; on a mono surface each value is turned into a
// colour and then into a mono pixel, while other surfaces take the values as they are.
bool set_bitmap_pixels(Handle bitmap, std::span<const std::uint32_t> pixels) {
    BitmapObj* b = bitmap_object(bitmap);
    if (!b || !b->surface) return false;
    gfx::Surface& s = *b->surface;
    if (pixels.size() < static_cast<std::size_t>(s.width()) * static_cast<std::size_t>(s.height()))
        return false;
    for (int y = 0; y < s.height(); ++y) {
        std::uint32_t* row = s.row(y);
        const std::uint32_t* src =
            pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width());
        for (int x = 0; x < s.width(); ++x)
            row[x] =
                s.is_mono() ? gfx::mono_pixel_from_color(gfx::color_from_pixel(src[x])) : src[x];
    }
    return true;
}

// ---- regions -------------------------------------------------------------------------------

namespace {
// Puts the corners in order, so 10,20,0,5 becomes 0,5,10,20.
Rect ordered(int l, int t, int r, int b) {
    return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

// The largest corner ellipse a rounded or elliptic region takes, as the engine's other geometry
// limits: one taller or wider is bad geometry and gives an empty region.
constexpr int kMaxCorner = 1 << 20;

// The pixels inside an ellipse-cornered rectangle: the corners are quarters of an ellipse
// `cw` wide and `ch` high. Only the rows of the corners are listed one by one; the straight
// part between them is one rectangle, whatever its height.
gfx::Region round_region(const Rect& r, int cw, int ch, bool full_ellipse) {
    gfx::Region out;
    if (r.empty()) return out;
    // Corner sizes take their absolute value, saturated to int, then are limited to the rect, so a
    // corner wider than the rect rounds its whole width; an ellipse uses the whole rect.
    cw = full_ellipse ? r.width() : std::clamp(saturate(std::llabs(cw)), 0, r.width());
    ch = full_ellipse ? r.height() : std::clamp(saturate(std::llabs(ch)), 0, r.height());
    // Corners under 2 pixels give no visible rounding, so the plain rect is returned.
    if (cw < 2 || ch < 2) return gfx::Region(r);
    if (cw > kMaxCorner || ch > kMaxCorner) return out;
    // a and b are the corner ellipse's half-sizes; the two centre lines are where the top and
    // bottom corner curves are centred.
    const double a = cw / 2.0, b = ch / 2.0;
    const double top_center = r.top + b, bottom_center = r.bottom - b;
    std::vector<Rect> rows;
    // Each corner row is sampled at its pixel centre and inset by the ellipse's half-width there;
    // for a 10 by 10 ellipse, row 0 has dy 4.5, t 0.19 and an inset near 2.82, giving 3, so the
    // row covers 3 to 7.
    auto corner_row = [&](int y) {
        const double cy = y + 0.5;
        const double dy = cy < top_center ? top_center - cy : cy - bottom_center;
        const double t = 1.0 - (dy * dy) / (b * b);
        const double inset = t <= 0 ? a : a - a * std::sqrt(t);
        const int in = static_cast<int>(std::lround(inset));
        Rect row{r.left + in, y, r.right - in, y + 1};
        if (!row.empty()) rows.push_back(row);
    };
    // Rows above the straight part, the straight part, rows below it.
    std::int64_t y = r.top;
    // Rows whose centre lies above the top centre line belong to the top corners; with ch 10 these
    // are the first 5 rows.
    for (; y < r.bottom && y + 0.5 < top_center; ++y)
        corner_row(static_cast<int>(y));
    // The straight part ends just past the last row whose centre is at or above the bottom centre
    // line; for a rect 100 high with ch 10 it covers rows 5 to 94 in one rect. The values are
    // 64-bit so the +1 cannot overflow.
    const std::int64_t below =
        std::max(y, static_cast<std::int64_t>(std::floor(bottom_center - 0.5)) + 1);
    const std::int64_t straight_end = std::min<std::int64_t>(below, r.bottom);
    if (straight_end > y)
        rows.push_back({r.left, static_cast<int>(y), r.right, static_cast<int>(straight_end)});
    // The remaining rows, 95 to 99 in that example, belong to the bottom corners.
    for (y = straight_end; y < r.bottom; ++y)
        corner_row(static_cast<int>(y));
    return gfx::Region::from_rects(rows);
}

Handle make_region(gfx::Region r) {
    GdiObject o;
    o.data = RegionObj{std::move(r)};
    return add_gdi_object(GdiType::Region, std::move(o));
}

RegionObj* region_obj(Handle h) {
    return object_as<RegionObj>(h, GdiType::Region);
}
} // namespace

// Corners may come in any order.
Handle create_rect_rgn(int left, int top, int right, int bottom) {
    return make_region(gfx::Region(ordered(left, top, right, bottom)));
}

// Corner width and height are taken as given; round_region takes their absolute value and limits
// them to the rect.
Handle create_round_rect_rgn(int left, int top, int right, int bottom, int width, int height) {
    return make_region(round_region(ordered(left, top, right, bottom), width, height, false));
}

// The ellipse fills the whole rect, given in any corner order.
Handle create_elliptic_rgn(int left, int top, int right, int bottom) {
    return make_region(round_region(ordered(left, top, right, bottom), 0, 0, true));
}

// Sets destination to a and b combined by mode 1..5 (and, or, xor, difference, copy). The result
// is built apart and moved in afterwards, so destination may also be a or b.
int combine_rgn(Handle destination, Handle a, Handle b, int mode) {
    RegionObj* d = region_obj(destination);
    RegionObj* ra = region_obj(a);
    RegionObj* rb = region_obj(b);
    // Copy ignores b, so b may be missing only in that mode; any failure answers 0 and leaves
    // destination unchanged.
    if (!d || !ra || (mode != rgn::copy && !rb) || mode < 1 || mode > 5) return 0;
    static const gfx::RegionOp ops[] = {gfx::RegionOp::And, gfx::RegionOp::Or, gfx::RegionOp::Xor,
                                        gfx::RegionOp::Diff, gfx::RegionOp::Copy};
    gfx::Region result;
    result.combine(ra->region, rb ? rb->region : gfx::Region(), ops[mode - 1]);
    d->region = std::move(result);
    return complexity(d->region);
}

int offset_rgn(Handle region, int dx, int dy) {
    RegionObj* r = region_obj(region);
    if (!r) return 0;
    r->region.translate(dx, dy);
    return complexity(r->region);
}

bool pt_in_region(Handle region, int x, int y) {
    RegionObj* r = region_obj(region);
    return r && r->region.contains({x, y});
}

// box may be null; the answer is the complexity code, 1 for an empty region.
int get_rgn_box(Handle region, Rect* box) {
    RegionObj* r = region_obj(region);
    if (!r) return 0;
    if (box) *box = r->region.bounds();
    return complexity(r->region);
}

bool equal_rgn(Handle a, Handle b) {
    RegionObj* ra = region_obj(a);
    RegionObj* rb = region_obj(b);
    return ra && rb && ra->region == rb->region;
}

// ---- palettes ------------------------------------------------------------------------------

Handle create_palette(std::span<const ColorRef> entries) {
    // A palette takes 1 to 256 entries; anything else gives 0.
    if (entries.empty() || entries.size() > 256) return 0;
    GdiObject o;
    o.data = PaletteObj{std::vector<ColorRef>(entries.begin(), entries.end())};
    return add_gdi_object(GdiType::Palette, std::move(o));
}

// Only palette handles get through; the rest is select_object.
Handle select_palette(Handle dc, Handle palette, bool) {
    if (!object_as<PaletteObj>(palette, GdiType::Palette)) return 0;
    return select_object(dc, palette);
}

// Nothing is realized: a known DC answers 0, anything else -1.
int realize_palette(Handle dc) {
    return dc_of(dc) ? 0 : -1;
}

// An empty output span asks for the size and gets the entry count; otherwise as many entries as
// fit are copied and their number returned.
int palette_entries(Handle palette, std::span<ColorRef> out) {
    PaletteObj* p = object_as<PaletteObj>(palette, GdiType::Palette);
    if (!p) return 0;
    const std::size_t n = std::min(out.size(), p->entries.size());
    std::copy_n(p->entries.begin(), n, out.begin());
    return out.empty() ? static_cast<int>(p->entries.size()) : static_cast<int>(n);
}

// ---- drawing -------------------------------------------------------------------------------

bool fill_rect(Handle dc, const Rect& rect, Handle brush) {
    // The brush is checked before the DC, so a bad brush fails without setting an error.
    if (!gdi_object(brush)) return false;
    return with_target(dc, [&](DeviceContext& d, Target& t) {
        Rect r = rect_to_device(d, t, rect);
        // An empty device rect draws nothing but still succeeds.
        if (r.empty()) return true;
        gfx::PaintAttributes a = attributes(d, t);
        gfx::Painter p(*t.surface, clip_of(t), a);
        // Fills with the given brush, not the one selected in the DC.
        p.fill_rect(r, brush_of(brush));
        touched(t, r);
        return true;
    });
}

// Draws a border with the given brush; the brush is checked first, as in fill_rect.
bool frame_rect(Handle dc, const Rect& rect, Handle brush) {
    if (!gdi_object(brush)) return false;
    return with_target(dc, [&](DeviceContext& d, Target& t) {
        Rect r = rect_to_device(d, t, rect);
        gfx::Painter p(*t.surface, clip_of(t), attributes(d, t));
        p.frame_rect(r, brush_of(brush));
        touched(t, r);
        return true;
    });
}

// The dirty area is the mapped rect itself.
bool invert_rect(Handle dc, const Rect& rect) {
    return with_target(dc, [&](DeviceContext& d, Target& t) {
        Rect r = rect_to_device(d, t, rect);
        gfx::Painter p(*t.surface, clip_of(t), attributes(d, t));
        p.invert_rect(r);
        touched(t, r);
        return true;
    });
}

namespace {
// Runs an outline shape on a mapped rect; the dirty area grows by the pen width plus one on each
// side, since the pen can reach past the rect.
template <class F> bool shape(Handle dc, Rect logical, F&& draw) {
    return with_target(dc, [&](DeviceContext& d, Target& t) {
        Rect r = rect_to_device(d, t, logical);
        gfx::Painter p(*t.surface, clip_of(t), attributes(d, t));
        draw(p, r, d);
        const int grow = 1 + attributes(d, t).pen.pixel_width();
        touched(t, Rect{r.left - grow, r.top - grow, r.right + grow, r.bottom + grow});
        return true;
    });
}
} // namespace

// Corners are ordered before mapping; the DC's pen outlines and its brush fills.
bool rectangle(Handle dc, int left, int top, int right, int bottom) {
    return shape(dc, ordered(left, top, right, bottom),
                 [](gfx::Painter& p, const Rect& r, DeviceContext&) { p.rectangle(r); });
}

bool round_rect(Handle dc, int left, int top, int right, int bottom, int width, int height) {
    return shape(
        dc, ordered(left, top, right, bottom),
        [&](gfx::Painter& p, const Rect& r, DeviceContext& d) {
            // The corner size goes through each axis's extent ratio, with no origin added.
            p.round_rect(r, {to_device_length(d, width, true), to_device_length(d, height, false)});
        });
}

bool ellipse(Handle dc, int left, int top, int right, int bottom) {
    return shape(dc, ordered(left, top, right, bottom),
                 [](gfx::Painter& p, const Rect& r, DeviceContext&) { p.ellipse(r); });
}

// Stores the logical current position without drawing; previous may be null.
bool move_to(Handle dc, int x, int y, Point* previous) {
    return set_pair(dc, &DcState::current, Point{x, y}, previous);
}

// Draws from the current position to x,y, then makes x,y the current position even when nothing
// could be drawn, as long as the DC exists.
bool line_to(Handle dc, int x, int y) {
    DeviceContext* d0 = dc_of(dc);
    if (!d0) return false;
    // Read before drawing, since the position is replaced afterwards.
    const Point from = d0->state.current;
    bool ok = with_target(dc, [&](DeviceContext& d, Target& t) {
        Point a = to_device(d, t, from), b = to_device(d, t, {x, y});
        gfx::PaintAttributes attrs = attributes(d, t);
        gfx::Painter p(*t.surface, clip_of(t), attrs);
        p.line(a, b);
        const int w = attrs.pen.pixel_width() + 1;
        touched(t, Rect{std::min(a.x, b.x) - w, std::min(a.y, b.y) - w, std::max(a.x, b.x) + w,
                        std::max(a.y, b.y) + w});
        return true;
    });
    // Set again through dc_of rather than through the lambda, so the position also moves when the
    // DC has no target.
    if (DeviceContext* d = dc_of(dc)) d->state.current = {x, y};
    return ok;
}

namespace {
// Maps each point to device units, hands them to draw, and marks their bounding box grown by the
// pen width plus one; an empty list fails at once.
template <class F> bool poly(Handle dc, std::span<const Point> points, F&& draw) {
    if (points.empty()) return false;
    return with_target(dc, [&](DeviceContext& d, Target& t) {
        std::vector<Point> dev;
        dev.reserve(points.size());
        // Starts at the extremes so the first point sets all four edges.
        Rect bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (Point p : points) {
            Point q = to_device(d, t, p);
            dev.push_back(q);
            bounds = {std::min(bounds.left, q.x), std::min(bounds.top, q.y),
                      std::max(bounds.right, q.x), std::max(bounds.bottom, q.y)};
        }
        gfx::PaintAttributes attrs = attributes(d, t);
        gfx::Painter p(*t.surface, clip_of(t), attrs);
        draw(p, dev);
        const int w = attrs.pen.pixel_width() + 1;
        touched(t, Rect{bounds.left - w, bounds.top - w, bounds.right + w, bounds.bottom + w});
        return true;
    });
}
} // namespace

bool polyline(Handle dc, std::span<const Point> points) {
    return poly(dc, points,
                [](gfx::Painter& p, const std::vector<Point>& pts) { p.polyline(pts); });
}

// Filling follows the DC's polygon fill mode, outlining its pen.
bool polygon(Handle dc, std::span<const Point> points) {
    return poly(dc, points, [](gfx::Painter& p, const std::vector<Point>& pts) { p.polygon(pts); });
}

// Answers the colour the painter reports, or 0xFFFFFFFF when the DC cannot draw or the painter
// reports nothing; only a reported pixel is marked dirty.
ColorRef set_pixel(Handle dc, int x, int y, ColorRef color) {
    ColorRef result = 0xFFFFFFFF;
    with_target(dc, [&](DeviceContext& d, Target& t) {
        Point p = to_device(d, t, {x, y});
        gfx::Painter painter(*t.surface, clip_of(t), attributes(d, t));
        if (std::optional<ColorRef> c = painter.set_pixel(p, color & 0x00FFFFFF)) {
            result = *c;
            touched(t, Rect{p.x, p.y, p.x + 1, p.y + 1});
        }
        return true;
    });
    return result;
}

// Answers 0xFFFFFFFF when the DC cannot draw or the painter reports no pixel.
ColorRef get_pixel(Handle dc, int x, int y) {
    ColorRef result = 0xFFFFFFFF;
    with_target(dc, [&](DeviceContext& d, Target& t) {
        Point p = to_device(d, t, {x, y});
        gfx::Painter painter(*t.surface, clip_of(t), attributes(d, t));
        if (std::optional<ColorRef> c = painter.pixel(p)) result = *c;
        return true;
    });
    return result;
}

bool ext_flood_fill(Handle dc, int x, int y, ColorRef color, int type) {
    bool filled = false;
    with_target(dc, [&](DeviceContext& d, Target& t) {
        Point p = to_device(d, t, {x, y});
        gfx::Painter painter(*t.surface, clip_of(t), attributes(d, t));
        // Type 1 selects surface filling; every other value selects border filling.
        filled = painter.flood_fill(p, color & 0x00FFFFFF,
                                    type == 1 ? gfx::FloodFillMode::Surface
                                              : gfx::FloodFillMode::Border);
        // The filled area is not returned, so the whole clip is marked dirty.
        if (filled) touched_all(t);
        return true;
    });
    return filled;
}

namespace {
// Region coordinates are shifted by the device position of logical 0,0 but not scaled by the
// mapping.
template <class F> bool region_op(Handle dc, Handle region, F&& draw) {
    RegionObj* r = region_obj(region);
    if (!r) return false;
    return with_target(dc, [&](DeviceContext& d, Target& t) {
        gfx::Region dev = r->region;
        Point o = to_device(d, t, {0, 0});
        dev.translate(o.x, o.y);
        gfx::Painter p(*t.surface, clip_of(t), attributes(d, t));
        draw(p, dev);
        touched(t, dev.bounds());
        return true;
    });
}
} // namespace

bool fill_rgn(Handle dc, Handle region, Handle brush) {
    if (!gdi_object(brush)) return false;
    // The brush is read once before drawing; an unknown brush has already failed above.
    gfx::Brush b = brush_of(brush);
    return region_op(dc, region,
                     [&](gfx::Painter& p, const gfx::Region& r) { p.fill_region(r, b); });
}

// The dirty area is the mapped rect itself.
bool draw_focus_rect(Handle dc, const Rect& rect) {
    return with_target(dc, [&](DeviceContext& d, Target& t) {
        Rect r = rect_to_device(d, t, rect);
        gfx::Painter p(*t.surface, clip_of(t), attributes(d, t));
        p.focus_rect(r);
        touched(t, r);
        return true;
    });
}

// Draws up to two one-pixel bevels on the sides flags names, optionally fills the middle, and can
// write the shrunk rect back. Needs a rect and a known DC.
bool draw_edge(Handle dc, Rect* rect, std::uint32_t edge, std::uint32_t flags) {
    if (!rect || !dc_of(dc)) return false;
    Rect r = *rect;
    // Outer then inner bevel; each is a one-pixel line on the sides the flags name.
    struct Bevel {
        bool present;
        ColorRef top_left;
        ColorRef bottom_right;
    };
    using gfx::SystemColor;
    const auto colour = [](SystemColor c) { return gfx::system_color(c); };
    // When both raised and sunken flags are set, raised wins; the inner bevel follows the same
    // rule.
    const Bevel outer =
        (edge & edge::raised_outer)
            ? Bevel{true, colour(SystemColor::Light3D), colour(SystemColor::DarkShadow3D)}
        : (edge & edge::sunken_outer)
            ? Bevel{true, colour(SystemColor::ButtonShadow), colour(SystemColor::ButtonHighlight)}
            : Bevel{false, 0, 0};
    const Bevel inner =
        (edge & edge::raised_inner)
            ? Bevel{true, colour(SystemColor::ButtonHighlight), colour(SystemColor::ButtonShadow)}
        : (edge & edge::sunken_inner)
            ? Bevel{true, colour(SystemColor::DarkShadow3D), colour(SystemColor::Light3D)}
            : Bevel{false, 0, 0};
    // A bevel is skipped when its flags are absent or the rect has already shrunk to nothing.
    for (const Bevel& b : {outer, inner}) {
        if (!b.present || r.empty()) continue;
        // These brushes are never selected in a DC, so delete_object removes them right after use.
        Handle tl = create_solid_brush(b.top_left), br = create_solid_brush(b.bottom_right);
        if (flags & edge_side::left) fill_rect(dc, {r.left, r.top, r.left + 1, r.bottom}, tl);
        if (flags & edge_side::top) fill_rect(dc, {r.left, r.top, r.right, r.top + 1}, tl);
        if (flags & edge_side::right) fill_rect(dc, {r.right - 1, r.top, r.right, r.bottom}, br);
        if (flags & edge_side::bottom) fill_rect(dc, {r.left, r.bottom - 1, r.right, r.bottom}, br);
        delete_object(tl);
        delete_object(br);
        // Each bevel shrinks the rect on the sides it drew, so the inner one sits inside the
        // outer; 0,0,10,10 with both bevels on all four sides leaves 2,2,8,8.
        if (flags & edge_side::left) ++r.left;
        if (flags & edge_side::top) ++r.top;
        if (flags & edge_side::right) --r.right;
        if (flags & edge_side::bottom) --r.bottom;
    }
    // The middle is filled with the button-face system brush, which is stock and needs no
    // deleting.
    if (flags & edge_side::middle) fill_rect(dc, r, sys_color_brush(gfx::SystemColor::ButtonFace));
    // With adjust, the caller gets the rect left inside the bevels.
    if (flags & edge_side::adjust) *rect = r;
    return true;
}

// ---- text ----------------------------------------------------------------------------------

namespace {
// Draws text with the DC's font and text style; shared by text_out and ext_text_out.
bool draw_string(Handle dc, int x, int y, std::uint32_t options, const Rect* rect,
                 std::string_view text) {
    DeviceContext* d0 = dc_of(dc);
    if (!d0) return false;
    // When the update-cp bit is set, the current position replaces x,y and moves along after
    // drawing.
    const bool update_cp = (d0->state.text_align & text_align::update_cp) != 0;
    Point at = update_cp ? d0->state.current : Point{x, y};
    int advance = 0;
    bool ok = with_target(dc, [&](DeviceContext& d, Target& t) {
        std::shared_ptr<gfx::Font> font = dc_font(d);
        if (!font) return false;
        gfx::TextOutOptions o;
        // The rect and the opaque and clipped options apply only when a rect is given.
        if (rect) {
            o.rect = rect_to_device(d, t, *rect);
            o.opaque = (options & eto::opaque) != 0;
            o.clipped = (options & eto::clipped) != 0;
        }
        Point ref = to_device(d, t, at);
        advance = gfx::text_out(*t.surface, clip_of(t), *font, text_style(d), ref, text, o);
        // The text's extent is not worked out here, so the whole clip is marked dirty.
        touched_all(t);
        return true;
    });
    // Only x moves, by the advance the engine returned; a DC that could not draw leaves advance at
    // 0.
    if (update_cp)
        if (DeviceContext* d = dc_of(dc)) d->state.current.x += advance;
    return ok;
}
} // namespace

// Plain text output: no options and no rect.
bool text_out(Handle dc, int x, int y, std::string_view text) {
    return draw_string(dc, x, y, 0, nullptr, text);
}

bool ext_text_out(Handle dc, int x, int y, std::uint32_t options, const Rect* rect,
                  std::string_view text) {
    return draw_string(dc, x, y, options, rect, text);
}

// With CalcRect, measures using the DC's font and needs no target, so it also works on DCs that
// cannot draw; its answer is whatever measure_text gives. Otherwise the answer is the drawn
// height, 0 when nothing could be drawn, the screen DC included.
int draw_text(Handle dc, std::string_view text, Rect* rect, std::uint32_t format) {
    DeviceContext* d0 = dc_of(dc);
    if (!d0 || !rect) return 0;
    int height = 0;
    if (format & gfx::draw_text_flags::CalcRect) {
        std::shared_ptr<gfx::Font> font = dc_font(*d0);
        if (!font) return 0;
        return gfx::measure_text(*font, *rect, text, format);
    }
    with_target(dc, [&](DeviceContext& d, Target& t) {
        std::shared_ptr<gfx::Font> font = dc_font(d);
        if (!font) return false;
        Rect dev = rect_to_device(d, t, *rect);
        height = gfx::draw_text(*t.surface, clip_of(t), *font, text_style(d), dev, text, format);
        touched(t, dev);
        return true;
    });
    return height;
}

// Measures with the DC's font only; the result is not converted by the DC's mapping.
bool get_text_extent(Handle dc, std::string_view text, Size* size) {
    DeviceContext* d = dc_of(dc);
    if (!d || !size) return false;
    std::shared_ptr<gfx::Font> font = dc_font(*d);
    if (!font) return false;
    *size = gfx::text_extent(*font, text);
    return true;
}

// Copies the DC font's metrics field by field; fails when the DC, output or font is missing.
bool get_text_metrics(Handle dc, TextMetricsInfo* m) {
    DeviceContext* d = dc_of(dc);
    if (!d || !m) return false;
    std::shared_ptr<gfx::Font> font = dc_font(*d);
    if (!font) return false;
    const gfx::TextMetrics& t = font->metrics();
    m->height = t.height;
    m->ascent = t.ascent;
    m->descent = t.descent;
    m->internal_leading = t.internal_leading;
    m->external_leading = t.external_leading;
    m->ave_char_width = t.average_char_width;
    m->max_char_width = t.max_char_width;
    m->weight = t.weight;
    m->overhang = t.overhang;
    m->italic = t.italic;
    m->underlined = t.underlined;
    m->struck_out = t.struck_out;
    m->pitch_and_family = t.pitch_and_family;
    m->char_set = t.char_set;
    return true;
}

// Empty when the DC is unknown or has no font.
std::string get_text_face(Handle dc) {
    DeviceContext* d = dc_of(dc);
    if (!d) return {};
    std::shared_ptr<gfx::Font> font = dc_font(*d);
    return font ? font->face_name() : std::string();
}

// ---- raster copies -------------------------------------------------------------------------

namespace {
// dc is null when the handle is zero or unknown; target is empty when that DC has nothing to read
// from.
struct Source {
    DeviceContext* dc = nullptr;
    std::optional<Target> target;
};

Source source_of(Handle src) {
    Source s;
    s.dc = dc_of(src);
    if (s.dc) s.target = resolve(*s.dc);
    return s;
}
} // namespace

// A source is needed only when the raster op reads one; then an unknown or undrawable source fails
// before the destination is looked at, and otherwise the call is a pattern blit.
bool bit_blt(Handle dst, int x, int y, int width, int height, Handle src, int src_x, int src_y,
             std::uint32_t rop) {
    const bool needs_source = gfx::rop3_uses_source(rop);
    Source s = source_of(src);
    if (needs_source && (!s.dc || !s.target)) return false;
    return with_target(dst, [&](DeviceContext& d, Target& t) {
        Point at = to_device(d, t, {x, y});
        // Width and height go through the destination mapping and may be negative, so the dirty
        // rect below takes the smaller and larger end of each side.
        gfx::Area area{at.x, at.y, to_device_length(d, width, true),
                       to_device_length(d, height, false)};
        gfx::BlitParams params = blit_params(d, t, s.dc);
        bool ok;
        if (needs_source) {
            // The source position uses the source DC's own mapping and origin.
            Point so = to_device(*s.dc, *s.target, {src_x, src_y});
            ok = gfx::bit_blt(*t.surface, area, s.target->surface, so, rop, params);
        } else {
            ok = gfx::pat_blt(*t.surface, area, rop, params);
        }
        touched(
            t, Rect{std::min(area.x, area.x + area.width), std::min(area.y, area.y + area.height),
                    std::max(area.x, area.x + area.width), std::max(area.y, area.y + area.height)});
        return ok;
    });
}

// Routes through bit_blt with no source DC, so a raster op that reads a source fails.
bool pat_blt(Handle dc, int x, int y, int width, int height, std::uint32_t rop) {
    return bit_blt(dc, x, y, width, height, 0, 0, 0, rop);
}

// Like bit_blt, with the source size scaled by the source DC's own extents.
bool stretch_blt(Handle dst, int x, int y, int width, int height, Handle src, int src_x, int src_y,
                 int src_width, int src_height, std::uint32_t rop) {
    Source s = source_of(src);
    const bool needs_source = gfx::rop3_uses_source(rop);
    if (needs_source && (!s.dc || !s.target)) return false;
    return with_target(dst, [&](DeviceContext& d, Target& t) {
        Point at = to_device(d, t, {x, y});
        gfx::Area area{at.x, at.y, to_device_length(d, width, true),
                       to_device_length(d, height, false)};
        gfx::BlitParams params = blit_params(d, t, s.dc);
        bool ok;
        if (needs_source) {
            Point so = to_device(*s.dc, *s.target, {src_x, src_y});
            gfx::Area sarea{so.x, so.y, to_device_length(*s.dc, src_width, true),
                            to_device_length(*s.dc, src_height, false)};
            ok = gfx::stretch_blt(*t.surface, area, s.target->surface, sarea, rop, params);
        } else {
            ok = gfx::pat_blt(*t.surface, area, rop, params);
        }
        touched(
            t, Rect{std::min(area.x, area.x + area.width), std::min(area.y, area.y + area.height),
                    std::max(area.x, area.x + area.width), std::max(area.y, area.y + area.height)});
        return ok;
    });
}

// Always needs a source that can be read; positions are mapped, but the sizes go to the engine as
// given.
bool alpha_blend(Handle dst, int x, int y, int width, int height, Handle src, int src_x, int src_y,
                 int src_width, int src_height, std::uint8_t constant_alpha, bool per_pixel) {
    Source s = source_of(src);
    if (!s.dc || !s.target) return false;
    return with_target(dst, [&](DeviceContext& d, Target& t) {
        Point at = to_device(d, t, {x, y});
        gfx::Area area{at.x, at.y, width, height};
        Point so = to_device(*s.dc, *s.target, {src_x, src_y});
        gfx::Area sarea{so.x, so.y, src_width, src_height};
        bool ok = gfx::alpha_blend(
            *t.surface, area, *s.target->surface, sarea, constant_alpha,
            per_pixel ? gfx::AlphaMode::PerPixel : gfx::AlphaMode::ConstantOnly, clip_of(t));
        // Negative sizes count as 0 here, so the dirty rect then shrinks to nothing at the start
        // point.
        touched(t, Rect{area.x, area.y, area.x + std::max(0, width), area.y + std::max(0, height)});
        return ok;
    });
}

// Counts objects that are not stock, plus every live DC.
std::size_t live_gdi_objects() {
    Gdi& g = gdi();
    return g.objects.size() - g.stock_count + g.dcs.size();
}

} // namespace korvel::platform
