// The device-context layer's shared state and helpers (declared in gdi_state.h).
#include "platform/gdi/gdi_state.h"

namespace korvel::platform::gdi_detail {

// Each graphics-object type maps to the object kind of the same name; GdiType::None and any other
// value give ObjectKind::None.
ObjectKind kind_of(GdiType t) {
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

// One Gdi for the whole process, built on the first call, so the object table, the DC table and
// the stock slots exist before any caller reaches them.
Gdi& gdi() {
    static Gdi g;
    return g;
}

// The code is kept only while the system runs; without a running system it is dropped.
void set_error(std::uint32_t code) {
    if (System* s = sys_if_running()) s->last_error = code;
}

// A handle gdi_object does not find is ignored, so select_all can pass a state's empty slots, such
// as the bitmap 0 of a window DC.
void add_selection(Handle h, int delta) {
    if (GdiObject* o = gdi_object(h)) o->selections += delta;
}

// Null both for an unknown handle and for a handle of another object type, since object_as checks
// the stored type.
RegionObj* region_obj(Handle h) {
    return object_as<RegionObj>(h, GdiType::Region);
}

// The stock flag is set before the object enters the table, and stock_count grows by one for each
// call.
Handle add_stock(GdiType type, GdiObject o) {
    o.stock = true;
    Handle h = add_gdi_object(type, std::move(o));
    ++gdi().stock_count;
    return h;
}

// Styles outside 0..6 are pulled to the nearer end, negative widths become 0, and the colour's top
// byte is cleared, so 0x01FF0000 is stored as 0x00FF0000.
GdiObject make_pen(int style, int width, ColorRef color) {
    GdiObject o;
    o.type = GdiType::Pen;
    o.data = PenObj{gfx::Pen{static_cast<gfx::PenStyle>(std::clamp(style, 0, 6)),
                             std::max(0, width), color & 0x00FFFFFF}};
    return o;
}

// A solid brush is BrushObj style 0, with the colour's top byte cleared as in make_pen.
GdiObject make_solid(ColorRef color) {
    GdiObject o;
    o.type = GdiType::Brush;
    o.data = BrushObj{gfx::Brush::solid(color & 0x00FFFFFF), 0, 0};
    return o;
}

// Face names longer than gfx::kMaxFaceNameLength are cut to that length; the engine font stays
// null until engine_font makes it.
GdiObject make_font(LogFont f) {
    if (f.face_name.size() > gfx::kMaxFaceNameLength) f.face_name.resize(gfx::kMaxFaceNameLength);
    GdiObject o;
    o.type = GdiType::Font;
    o.data = FontObj{std::move(f), nullptr};
    return o;
}

// Runs its body once: a nonzero first stock slot is taken to mean every stock object exists.
// init_state and dc_font call it before they read the stock slots.
void ensure_stock() {
    Gdi& g = gdi();
    if (g.stock[0]) return;
    g.stock[stock::white_brush] = add_stock(GdiType::Brush, make_solid(0x00FFFFFF));
    g.stock[stock::ltgray_brush] = add_stock(GdiType::Brush, make_solid(0x00C0C0C0));
    g.stock[stock::gray_brush] = add_stock(GdiType::Brush, make_solid(0x00808080));
    g.stock[stock::dkgray_brush] = add_stock(GdiType::Brush, make_solid(0x00404040));
    g.stock[stock::black_brush] = add_stock(GdiType::Brush, make_solid(0));
    {
        GdiObject o;
        o.type = GdiType::Brush;
        o.data = BrushObj{gfx::Brush::null_brush(), 1, 0};
        g.stock[stock::null_brush] = add_stock(GdiType::Brush, std::move(o));
    }
    g.stock[stock::white_pen] = add_stock(GdiType::Pen, make_pen(0, 0, 0x00FFFFFF));
    g.stock[stock::black_pen] = add_stock(GdiType::Pen, make_pen(0, 0, 0));
    g.stock[stock::null_pen] = add_stock(GdiType::Pen, make_pen(5, 0, 0));
    auto font = [](const char* face, int height, int weight, int pitch) {
        LogFont f;
        f.face_name = face;
        f.height = height;
        f.weight = weight;
        f.pitch_and_family = pitch;
        return add_stock(GdiType::Font, make_font(f));
    };
    // The fixed fonts and the two system fonts are separate objects with equal settings, each with
    // its own handle.
    g.stock[stock::oem_fixed_font] = font("Courier New", -13, 400, 0x31);
    g.stock[stock::ansi_fixed_font] = font("Courier New", -13, 400, 0x31);
    g.stock[stock::ansi_var_font] = font("MS Sans Serif", -11, 400, 0x22);
    g.stock[stock::system_font] = font("System", 16, 700, 0x22);
    g.stock[stock::device_default_font] = font("System", 16, 700, 0x22);
    g.stock[stock::system_fixed_font] = font("Courier New", -13, 400, 0x31);
    g.stock[stock::default_gui_font] = font("Tahoma", -11, 400, 0x22);
    {
        GdiObject o;
        o.type = GdiType::Palette;
        // Twenty colours, one per entry.
        o.data = PaletteObj{{0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
                             0xC0C0C0, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF,
                             0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF}};
        g.stock[stock::default_palette] = add_stock(GdiType::Palette, std::move(o));
    }
    {
        // A 1 x 1 mono bitmap held in default_bitmap rather than in the stock array; every memory
        // DC starts with it selected.
        GdiObject o;
        o.type = GdiType::Bitmap;
        o.data = BitmapObj{
            std::make_shared<gfx::Surface>(gfx::Surface::create(1, 1, gfx::PixelFormat::Mono)), 1,
            0, nullptr};
        g.default_bitmap = add_stock(GdiType::Bitmap, std::move(o));
    }
}

// The state is reset to its defaults before the stock objects are chosen; only a memory DC gets a
// bitmap, every other kind keeps bitmap 0.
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

// Adds `delta` to the selection count of all five objects the state holds; new_dc passes +1.
void select_all(const DcState& s, int delta) {
    add_selection(s.pen, delta);
    add_selection(s.brush, delta);
    add_selection(s.font, delta);
    add_selection(s.bitmap, delta);
    add_selection(s.palette, delta);
}

// The default bitmap's selected_in is set back to 0 because that one bitmap serves every memory
// DC, so no single DC owns it.
Handle new_dc(DcKind kind, Handle window, bool whole) {
    auto dc = std::make_shared<DeviceContext>();
    dc->kind = kind;
    dc->window = window;
    dc->whole_window = whole;
    init_state(dc->state, kind == DcKind::Memory);
    select_all(dc->state, +1);
    if (kind == DcKind::Memory)
        if (BitmapObj* b = bitmap_object(dc->state.bitmap))
            b->selected_in = 0; // the shared default
    return gdi().dcs.add(std::move(dc));
}

// Memory DCs draw into their bitmap with no clip beyond its bounds and fail without a bitmap or
// with an empty surface; window and paint DCs draw into the top-level window's backing, clipped to
// the visible area and the paint clip; the screen DC gives no target, which with_target treats as
// success with nothing drawn.
std::optional<Target> resolve(DeviceContext& dc) {
    Target t;
    switch (dc.kind) {
    case DcKind::Memory: {
        BitmapObj* b = bitmap_object(dc.state.bitmap);
        if (!b || !b->surface || b->surface->empty()) return std::nullopt;
        t.surface = b->surface.get();
        t.whole_surface = true;
        break;
    }
    case DcKind::Window:
    case DcKind::Paint: {
        Window* w = window(dc.window);
        if (!w) return std::nullopt;
        Window* top = top_level_of(dc.window);
        if (!top || top->backing.empty()) return std::nullopt;
        // The backend may still be reading the surface it shows.
        if (detail::System* s = detail::sys_if_running(); s && s->backend)
            s->backend->before_drawing(top->handle);
        t.surface = &top->backing;
        t.top = top;
        Point o = backing_origin(*w);
        // A client-area DC moves the origin by the client rectangle's offset: a backing origin of
        // (10, 20) with client.left 4 and client.top 30 becomes (14, 50).
        if (!dc.whole_window) o = {o.x + w->client.left, o.y + w->client.top};
        t.origin = o;
        t.clip = visible_region(*w, dc.whole_window ? DrawArea::Whole : DrawArea::Client,
                                (w->style & style::clip_children) != 0);
        if (dc.paint_clip) t.clip.intersect(*dc.paint_clip);
        break;
    }
    case DcKind::Screen:
        return std::nullopt;
    }
    // The DC's own clip is relative to the DC origin, so it is moved into surface coordinates
    // first: (0, 0, 5, 5) with origin (14, 50) becomes (14, 50, 19, 55). For a memory DC it
    // replaces the whole-surface case, so clip_of then returns it; for windows it narrows the
    // visible clip.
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

// Only window targets have a top window to mark; memory targets change nothing here. Only the
// drawn bounds that fall inside the clip are marked dirty.
void touched(Target& t, const Rect& device_bounds) {
    if (!t.top) return;
    gfx::Region r = t.clip;
    r.intersect(device_bounds);
    mark_dirty(*t.top, r);
}

void touched_all(Target& t) {
    if (t.top) mark_dirty(*t.top, t.clip);
}

// Any handle that is not a brush yields a null brush, so fills with it draw nothing.
gfx::Brush brush_of(Handle h) {
    if (BrushObj* b = object_as<BrushObj>(h, GdiType::Brush)) return b->brush;
    return gfx::Brush::null_brush();
}

// The pen keeps the default of PaintAttributes when the handle is not a pen; the brush origin is
// moved by the target origin, rop2 is held to 1..16, and a fill mode of 2 means winding, any other
// value alternate.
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
    a.poly_fill_mode =
        s.poly_fill_mode == 2 ? gfx::PolyFillMode::Winding : gfx::PolyFillMode::Alternate;
    return a;
}

// The region results of the public calls: 1 for empty, 2 for a single rectangle, 3 for more than
// one.
int complexity(const gfx::Region& r) {
    if (r.empty()) return 1;
    return r.rects().size() == 1 ? 2 : 3;
}

gfx::TextStyle text_style(const DeviceContext& dc) {
    const DcState& s = dc.state;
    gfx::TextStyle st;
    st.color = s.text_color;
    st.background_color = s.bk_color;
    st.background_mode = s.bk_mode == transparent_mode ? gfx::BackgroundMode::Transparent
                                                       : gfx::BackgroundMode::Opaque;
    // Bits 6 hold the horizontal alignment and bits 24 the vertical one; values matching neither
    // case fall back to left and top.
    const std::uint32_t h = s.text_align & 6;
    st.align_h = h == text_align::center  ? gfx::TextAlignH::Center
                 : h == text_align::right ? gfx::TextAlignH::Right
                                          : gfx::TextAlignH::Left;
    const std::uint32_t v = s.text_align & 24;
    st.align_v = v == text_align::baseline ? gfx::TextAlignV::Baseline
                 : v == text_align::bottom ? gfx::TextAlignV::Bottom
                                           : gfx::TextAlignV::Top;
    return st;
}

// A DC whose font slot holds no font object uses the stock system font instead; null only when
// that is missing too.
std::shared_ptr<gfx::Font> dc_font(const DeviceContext& dc) {
    if (FontObj* f = object_as<FontObj>(dc.state.font, GdiType::Font)) return engine_font(*f);
    ensure_stock();
    if (FontObj* f = object_as<FontObj>(gdi().stock[stock::system_font], GdiType::Font))
        return engine_font(*f);
    return nullptr;
}

gfx::BlitParams blit_params(const DeviceContext& dst, const Target& t, const DeviceContext* src) {
    gfx::BlitParams p;
    p.clip = clip_of(t);
    p.brush = brush_of(dst.state.brush);
    p.brush_origin = {t.origin.x + dst.state.brush_org.x, t.origin.y + dst.state.brush_org.y};
    p.text_color = dst.state.text_color;
    p.background_color = dst.state.bk_color;
    // With no source DC, the source background is white.
    p.source_background = src ? src->state.bk_color : 0x00FFFFFF;
    // Stretch modes outside 1..4 are pulled to the nearer end.
    p.stretch_mode = static_cast<gfx::StretchMode>(std::clamp(dst.state.stretch_mode, 1, 4));
    return p;
}

} // namespace korvel::platform::gdi_detail
