// Device contexts and graphics objects: the objects and their tables, the state of a DC and
// its clipping, and what the window system asks of this layer. Drawing, text, regions and
// bitmaps have files of their own (gdi_*.cpp); their shared state is in gdi_state.h.
#include "platform/gdi/gdi_state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

namespace korvel::platform {

using namespace detail;
using namespace gdi_detail;

// ---- internal helpers shared with the image functions ---------------------------------------

namespace detail {

// Searches only the object table; DC handles live in gdi().dcs and give null here.
GdiObject* gdi_object(Handle h) {
    auto& objects = gdi().objects;
    auto it = objects.find(h);
    return it == objects.end() ? nullptr : it->second.get();
}

Handle add_gdi_object(GdiType type, GdiObject object) {
    object.type = type;
    // The object's type is set before storing, and the handle kind follows it; when no handle is
    // free, the object is dropped and 0 returned.
    Handle h = allocate_handle(kind_of(type));
    if (h == 0) return 0;
    gdi().objects.emplace(h, std::make_shared<GdiObject>(std::move(object)));
    return h;
}

std::shared_ptr<gfx::Font> engine_font(const FontObj& f) {
    // A font object keeps its engine font once resolved, so the description is turned into an
    // engine font only once per object.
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
    auto& cache = gdi().fonts;
    // The cache holds weak references; an engine font no font object still uses has expired and is
    // created again, overwriting the stale entry.
    if (auto it = cache.find(key); it != cache.end())
        if (auto existing = it->second.lock()) {
            f.font = existing;
            return existing;
        }
    f.font = gfx::Font::create(wanted);
    cache[key] = f.font;
    return f.font;
}

BitmapObj* bitmap_object(Handle h) {
    return object_as<BitmapObj>(h, GdiType::Bitmap);
}

Handle make_bitmap_object(std::shared_ptr<gfx::Surface> surface, int bits_pixel, void* dib_bits) {
    if (!surface || surface->empty()) return 0;
    GdiObject o;
    // Any depth other than 1 is stored as 32; a new bitmap is not selected into any DC.
    o.data = BitmapObj{std::move(surface), bits_pixel == 1 ? 1 : 32, 0, dib_bits};
    return add_gdi_object(GdiType::Bitmap, std::move(o));
}

// ---- what the window system asks of this layer ----------------------------------------------

Handle create_paint_dc(Handle window, const gfx::Region& clip) {
    Handle h = new_dc(DcKind::Paint, window, false);
    // The paint clip is kept on the DC so that release_paint_dc can mark the same area for
    // presenting.
    if (DeviceContext* dc = dc_of(h)) dc->paint_clip = clip;
    // The window's font, if it has one, is selected at once so text drawn in WM_PAINT uses it.
    if (Window* w = detail::window(window); w && w->font) select_object(h, w->font);
    return h;
}

void release_paint_dc(Handle dc) {
    DeviceContext* d = dc_of(dc);
    if (!d) return;
    // The painted area is marked dirty on the top-level window before the DC, and its clip, are
    // gone.
    if (d->paint_clip)
        if (Window* top = top_level_of(d->window)) mark_dirty(*top, *d->paint_clip);
    delete_dc(dc);
}

bool erase_background(Handle window, Handle dc) {
    Window* w = detail::window(window);
    if (!w || !w->cls) return false;
    Handle bg = w->cls->info.background;
    if (bg == 0) return false;
    // Background values from 1 to kSystemColorCount are system colour indexes plus one, so 6 gives
    // sys_color_brush(5); larger values are brush handles.
    Handle brush = bg <= static_cast<Handle>(gfx::kSystemColorCount)
                       ? sys_color_brush(static_cast<int>(bg) - 1)
                       : bg;
    if (!gdi_object(brush)) return false;
    // Fills the whole client area in client coordinates, starting at 0,0.
    return fill_rect(dc, Rect{0, 0, w->client.width(), w->client.height()}, brush);
}

std::optional<gfx::Region> region_of(Handle region_object) {
    // The region is returned as a copy; null when the handle is not a region.
    if (RegionObj* r = object_as<RegionObj>(region_object, GdiType::Region)) return r->region;
    return std::nullopt;
}

Handle make_region_object(const gfx::Region& region) {
    GdiObject o;
    o.data = RegionObj{region};
    return add_gdi_object(GdiType::Region, std::move(o));
}

bool delete_region_object(Handle region_object) {
    return delete_object(region_object);
}

} // namespace detail

// ---- objects -------------------------------------------------------------------------------

GdiType object_type(Handle h) {
    // Graphics objects are checked first, then DCs; a memory DC reports MemoryDC.
    if (GdiObject* o = gdi_object(h)) return o->type;
    if (DeviceContext* dc = dc_of(h))
        return dc->kind == DcKind::Memory ? GdiType::MemoryDC : GdiType::DC;
    return GdiType::None;
}

Handle stock_object(int index) {
    // Stock objects are created on first request, so any call can be the one that builds them.
    ensure_stock();
    if (index < 0 || index >= static_cast<int>(gdi().stock.size())) return 0;
    return gdi().stock[static_cast<std::size_t>(index)];
}

Handle create_pen(int style, int width, ColorRef color) {
    // Styles outside 0 to 6 set invalid_parameter and create nothing.
    if (style < 0 || style > 6) {
        set_error(error::invalid_parameter);
        return 0;
    }
    return add_gdi_object(GdiType::Pen, make_pen(style, width, color));
}

Handle create_solid_brush(ColorRef color) {
    return add_gdi_object(GdiType::Brush, make_solid(color));
}

Handle create_hatch_brush(int hatch, ColorRef color) {
    if (hatch < 0 || hatch > 5) {
        set_error(error::invalid_parameter);
        return 0;
    }
    GdiObject o;
    // The top byte of the colour is dropped, so only the 24-bit RGB part reaches the brush.
    o.data = BrushObj{gfx::Brush::hatched(static_cast<gfx::HatchStyle>(hatch), color & 0x00FFFFFF),
                      2, hatch};
    return add_gdi_object(GdiType::Brush, std::move(o));
}

Handle create_pattern_brush(Handle bitmap) {
    BitmapObj* b = bitmap_object(bitmap);
    if (!b || !b->surface || b->surface->empty()) {
        set_error(error::invalid_handle);
        return 0;
    }
    // The brush gets its own copy of the pixels, so later drawing into the bitmap, or deleting it,
    // leaves the brush as it was.
    auto copy = std::make_shared<gfx::Surface>(b->surface->clone());
    GdiObject o;
    o.data = BrushObj{gfx::Brush::with_pattern(std::move(copy)), 3, 0};
    return add_gdi_object(GdiType::Brush, std::move(o));
}

Handle sys_color_brush(int index) {
    if (index < 0 || index >= gfx::kSystemColorCount) return 0;
    Gdi& g = gdi();
    Handle& h = g.sys_brushes[static_cast<std::size_t>(index)];
    // Each system colour's brush is made once as a stock object and then reused; delete_object
    // leaves it alone.
    if (!h) h = add_stock(GdiType::Brush, make_solid(gfx::system_color(index)));
    return h;
}

ColorRef sys_color(int index) {
    return gfx::system_color(index);
}

Handle create_font(const LogFont& font) {
    return add_gdi_object(GdiType::Font, make_font(font));
}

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

bool delete_object(Handle h) {
    auto& objects = gdi().objects;
    auto it = objects.find(h);
    if (it == objects.end()) {
        set_error(error::invalid_handle);
        return false;
    }
    GdiObject& o = *it->second;
    // A stock object is reported as deleted but stays in the table.
    if (o.stock) return true; // stock objects are never deleted; asking is harmless
    // Refused while any DC state, current or saved, still selects the object; those counts come
    // from select_object, save_dc and restore_dc.
    if (o.selections > 0) {
        set_error(error::invalid_parameter);
        return false;
    }
    // A bitmap selected into a memory DC cannot be deleted until it is deselected or the DC is
    // deleted.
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
    // Window 0 means the whole screen, given as a display DC.
    if (window == 0) return create_dc("DISPLAY");
    if (!detail::window(window)) {
        set_error(error::invalid_window_handle);
        return 0;
    }
    Handle h = new_dc(DcKind::Window, window, false);
    // Only client DCs get the window's font; get_window_dc leaves the DC's initial font.
    if (Window* w = detail::window(window); w && w->font) select_object(h, w->font);
    return h;
}

Handle get_window_dc(Handle window) {
    if (!detail::window(window)) {
        set_error(error::invalid_window_handle);
        return 0;
    }
    return new_dc(DcKind::Window, window, true);
}

bool release_dc(Handle window, Handle dc) {
    DeviceContext* d = dc_of(dc);
    // Memory DCs are refused here and must go through delete_dc.
    if (!d || d->kind == DcKind::Memory) return false;
    // Every drawing call has marked the pixels it changed for presenting; a DC taken only to
    // measure adds nothing to what the display is sent.
    return delete_dc(dc);
}

Handle create_compatible_dc(Handle dc) {
    // The given DC is only checked; the new memory DC is not tied to it and has no window.
    if (dc != 0 && !dc_of(dc)) {
        set_error(error::invalid_handle);
        return 0;
    }
    return new_dc(DcKind::Memory, 0, false);
}

Handle create_dc(std::string_view driver) {
    std::string d(driver);
    for (char& c : d)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The driver name is compared upper-cased, so "display" is accepted; every other name fails.
    if (d != "DISPLAY") {
        set_error(error::invalid_parameter);
        return 0;
    }
    return new_dc(DcKind::Screen, 0, false);
}

bool delete_dc(Handle dc) {
    DeviceContext* d = dc_of(dc);
    if (!d) return false;
    // Selection counts are dropped for the current state and for every saved state, so their
    // objects can be deleted afterwards.
    select_all(d->state, -1);
    for (const DcState& s : d->saved)
        select_all(s, -1);
    // The bitmap's link is cleared only if it still points at this DC.
    if (BitmapObj* b = bitmap_object(d->state.bitmap); b && b->selected_in == dc)
        b->selected_in = 0;
    return gdi().dcs.remove(dc);
}

int save_dc(Handle dc) {
    DeviceContext* d = dc_of(dc);
    if (!d) return 0;
    // The saved copy refers to the same objects as the current state, so each of them gains one
    // more selection.
    d->saved.push_back(d->state);
    select_all(d->state, +1);
    // Returns the new depth: the first save returns 1.
    return static_cast<int>(d->saved.size());
}

bool restore_dc(Handle dc, int level) {
    DeviceContext* d = dc_of(dc);
    if (!d) return false;
    const int n = static_cast<int>(d->saved.size());
    // Negative levels count back from the newest save: with 3 saves, -1 means 3 and -2 means 2;
    // the result must lie between 1 and n.
    const int target = level < 0 ? n + level + 1 : level;
    if (target < 1 || target > n) return false;
    // The bitmap of a memory DC moves with the state.
    if (d->kind == DcKind::Memory) {
        const Handle restored = d->saved[static_cast<std::size_t>(target - 1)].bitmap;
        if (restored != d->state.bitmap) {
            BitmapObj* rb = bitmap_object(restored);
            // Refused before anything changes if the restored bitmap is now selected into another
            // DC.
            if (rb && rb->selected_in && rb->selected_in != dc) return false;
            if (BitmapObj* cur = bitmap_object(d->state.bitmap); cur && cur->selected_in == dc)
                cur->selected_in = 0;
            // The default bitmap is never bound to one DC, so any number of memory DCs can hold
            // it.
            if (rb && restored != gdi().default_bitmap) rb->selected_in = dc;
        }
    }
    // The current state's counts are dropped; the target's counts pass to the current state along
    // with its contents.
    select_all(d->state, -1);
    d->state = d->saved[static_cast<std::size_t>(target - 1)];
    // Saved states above the target are dropped together with their selection counts.
    for (int i = n; i > target; --i)
        select_all(d->saved[static_cast<std::size_t>(i - 1)], -1);
    d->saved.resize(static_cast<std::size_t>(target - 1));
    return true;
}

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
    // A region is copied into the clip rather than selected: it gets no selection count, and the
    // result is its complexity, not a handle.
    case GdiType::Region: {
        RegionObj* r = std::get_if<RegionObj>(&o->data);
        s.clip = r->region;
        return static_cast<Handle>(complexity(r->region));
    }
    case GdiType::Bitmap: {
        // Bitmaps can be selected only into memory DCs, and only into one DC at a time.
        if (d->kind != DcKind::Memory) {
            set_error(error::invalid_parameter);
            return 0;
        }
        BitmapObj* b = std::get_if<BitmapObj>(&o->data);
        if (b->selected_in && b->selected_in != dc) {
            set_error(error::invalid_parameter);
            return 0;
        }
        // The outgoing bitmap is released before the new one is bound to this DC.
        if (BitmapObj* cur = bitmap_object(s.bitmap); cur && cur->selected_in == dc)
            cur->selected_in = 0;
        if (object != gdi().default_bitmap) b->selected_in = dc;
        slot = &s.bitmap;
        break;
    }
    default:
        set_error(error::invalid_parameter);
        return 0;
    }
    Handle old = *slot;
    // Selecting the object already in the slot changes no counts.
    if (old == object) return old;
    add_selection(old, -1);
    add_selection(object, +1);
    *slot = object;
    return old;
}

Handle current_object(Handle dc, GdiType type) {
    DeviceContext* d = dc_of(dc);
    if (!d) return 0;
    // Region clips are not objects in the state, so asking for a region gives 0.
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
// Stores `value` into the field chosen by `field` and returns the old value; an unknown DC returns
// `fail` and changes nothing.
template <class T, class F> T swap_state(Handle dc, T fail, F&& field, T value) {
    DeviceContext* d = dc_of(dc);
    if (!d) return fail;
    T& f = field(d->state);
    T old = f;
    f = value;
    return old;
}
template <class T, class F> T read_state(Handle dc, T fail, F&& field) {
    DeviceContext* d = dc_of(dc);
    return d ? field(d->state) : fail;
}
} // namespace

ColorRef set_text_color(Handle dc, ColorRef c) {
    // Colours are stored with the top byte cleared, so a value set here never equals the
    // 0xFFFFFFFF failure value.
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
int set_bk_mode(Handle dc, int mode) {
    // Modes other than transparent and opaque return 0 and leave the state as it was.
    if (mode != transparent_mode && mode != opaque_mode) return 0;
    return swap_state<int>(
        dc, 0, [](DcState& s) -> int& { return s.bk_mode; }, mode);
}
int bk_mode(Handle dc) {
    return read_state<int>(dc, 0, [](DcState& s) { return s.bk_mode; });
}
std::uint32_t set_text_align(Handle dc, std::uint32_t align) {
    return swap_state<std::uint32_t>(
        dc, 0xFFFFFFFF, [](DcState& s) -> std::uint32_t& { return s.text_align; }, align);
}
int set_rop2(Handle dc, int mode) {
    // Only modes 1 to 16 are accepted; others return 0.
    if (mode < 1 || mode > 16) return 0;
    return swap_state<int>(
        dc, 0, [](DcState& s) -> int& { return s.rop2; }, mode);
}
int set_stretch_blt_mode(Handle dc, int mode) {
    // Only modes 1 to 4 are accepted; others return 0.
    if (mode < 1 || mode > 4) return 0;
    return swap_state<int>(
        dc, 0, [](DcState& s) -> int& { return s.stretch_mode; }, mode);
}
int get_stretch_blt_mode(Handle dc) {
    return read_state<int>(dc, 0, [](DcState& s) { return s.stretch_mode; });
}

bool set_brush_org(Handle dc, int x, int y, Point* previous) {
    return set_pair(dc, &DcState::brush_org, Point{x, y}, previous);
}

Point brush_org(Handle dc) {
    DeviceContext* d = dc_of(dc);
    return d ? d->state.brush_org : Point{};
}

bool set_window_ext(Handle dc, int x, int y, Size* previous) {
    // Zero extents are refused, leaving the mapping as it was.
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
    // An app clip is already in device units and is used as it is.
    if (d.state.clip) return *d.state.clip;
    std::optional<Target> t = resolve(d);
    if (!t) return {};
    // With no app clip, the drawable area is the whole surface or the target's clip, shifted by
    // the target's origin into the DC's own units.
    gfx::Region r = t->whole_surface ? gfx::Region(t->surface->bounds()) : t->clip;
    r.translate(-t->origin.x, -t->origin.y);
    return r;
}

Rect logical_rect_to_dc_units(DeviceContext& d, const Rect& r) {
    Target none;
    // Converts with a default Target, so the rectangle is mapped without any target origin.
    return rect_to_device(d, none, r);
}
} // namespace

int select_clip_rgn(Handle dc, Handle region) {
    DeviceContext* d = dc_of(dc);
    if (!d) return 0;
    // Region 0 removes the app clip, and drawing falls back to the whole drawable area.
    if (region == 0) {
        d->state.clip.reset();
        return 2;
    }
    RegionObj* r = object_as<RegionObj>(region, GdiType::Region);
    if (!r) return 0;
    // The region is copied; later changes to the region object do not change the clip.
    d->state.clip = r->region;
    return complexity(r->region);
}

int intersect_clip_rect(Handle dc, int left, int top, int right, int bottom) {
    DeviceContext* d = dc_of(dc);
    if (!d) return 0;
    // Starts from the effective clip, so with no app clip the rectangle is intersected with the
    // drawable area; the result then becomes the app clip.
    gfx::Region r = effective_clip(*d);
    r.intersect(logical_rect_to_dc_units(*d, {left, top, right, bottom}));
    d->state.clip = r;
    return complexity(r);
}

// ---- palettes ------------------------------------------------------------------------------

Handle create_palette(std::span<const ColorRef> entries) {
    // A palette needs 1 to 256 entries, which are copied.
    if (entries.empty() || entries.size() > 256) return 0;
    GdiObject o;
    o.data = PaletteObj{std::vector<ColorRef>(entries.begin(), entries.end())};
    return add_gdi_object(GdiType::Palette, std::move(o));
}

Handle select_palette(Handle dc, Handle palette, bool) {
    // Only palette objects pass; the selection itself is a plain select_object.
    if (!object_as<PaletteObj>(palette, GdiType::Palette)) return 0;
    return select_object(dc, palette);
}

int realize_palette(Handle dc) {
    // 0 for any valid DC, -1 for an unknown handle.
    return dc_of(dc) ? 0 : -1;
}

int palette_entries(Handle palette, std::span<ColorRef> out) {
    PaletteObj* p = object_as<PaletteObj>(palette, GdiType::Palette);
    if (!p) return 0;
    const std::size_t n = std::min(out.size(), p->entries.size());
    std::copy_n(p->entries.begin(), n, out.begin());
    // An empty output asks for the palette's size; otherwise the result is the number of entries
    // copied, so 4 for a 16-entry palette read into 4 slots.
    return out.empty() ? static_cast<int>(p->entries.size()) : static_cast<int>(n);
}

} // namespace korvel::platform
