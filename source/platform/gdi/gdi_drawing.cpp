// Drawing on a DC: pixels, lines, shapes, fills and 3-D edges.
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

// ---- drawing -------------------------------------------------------------------------------

bool fill_rect(Handle dc, const Rect& rect, Handle brush) {
    // The brush is checked before the DC is resolved, so an invalid brush fails even on a valid
    // DC.
    if (!gdi_object(brush)) return false;
    return with_target(dc, [&](DeviceContext& d, Target& t) {
        Rect r = rect_to_device(d, t, rect);
        // An empty device rectangle counts as success, with nothing drawn or marked touched.
        if (r.empty()) return true;
        gfx::PaintAttributes a = attributes(d, t);
        gfx::Painter p(*t.surface, clip_of(t), a);
        p.fill_rect(r, brush_of(brush));
        touched(t, r);
        return true;
    });
}

bool frame_rect(Handle dc, const Rect& rect, Handle brush) {
    if (!gdi_object(brush)) return false;
    return with_target(dc, [&](DeviceContext& d, Target& t) {
        // Unlike fill_rect there is no early empty check, so the Painter handles empty rectangles
        // itself.
        Rect r = rect_to_device(d, t, rect);
        gfx::Painter p(*t.surface, clip_of(t), attributes(d, t));
        p.frame_rect(r, brush_of(brush));
        touched(t, r);
        return true;
    });
}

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
// This is shared by rectangle, round_rect and ellipse. The touched area is grown past the device
// rectangle by the pen width plus one, so a 3-pixel pen grows it by 4 on every side.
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

bool rectangle(Handle dc, int left, int top, int right, int bottom) {
    return shape(dc, ordered(left, top, right, bottom),
                 [](gfx::Painter& p, const Rect& r, DeviceContext&) { p.rectangle(r); });
}

bool round_rect(Handle dc, int left, int top, int right, int bottom, int width, int height) {
    return shape(
        dc, ordered(left, top, right, bottom),
        [&](gfx::Painter& p, const Rect& r, DeviceContext& d) {
            // The corner width and height are converted separately, with the horizontal flag for
            // width and the vertical flag for height.
            p.round_rect(r, {to_device_length(d, width, true), to_device_length(d, height, false)});
        });
}

bool ellipse(Handle dc, int left, int top, int right, int bottom) {
    return shape(dc, ordered(left, top, right, bottom),
                 [](gfx::Painter& p, const Rect& r, DeviceContext&) { p.ellipse(r); });
}

bool move_to(Handle dc, int x, int y, Point* previous) {
    // This only records the current position; nothing is drawn or marked touched.
    return set_pair(dc, &DcState::current, Point{x, y}, previous);
}

bool line_to(Handle dc, int x, int y) {
    DeviceContext* d0 = dc_of(dc);
    if (!d0) return false;
    // The start point is the stored current position, read before drawing, in logical units.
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
    // The current position advances even when drawing failed, as long as the handle still
    // resolves. dc_of is called again instead of reusing d0.
    if (DeviceContext* d = dc_of(dc)) d->state.current = {x, y};
    return ok;
}

namespace {
template <class F> bool poly(Handle dc, std::span<const Point> points, F&& draw) {
    // An empty point list fails without resolving the DC.
    if (points.empty()) return false;
    return with_target(dc, [&](DeviceContext& d, Target& t) {
        std::vector<Point> dev;
        dev.reserve(points.size());
        // The bounds start inverted, so the first point sets all four edges.
        Rect bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (Point p : points) {
            Point q = to_device(d, t, p);
            dev.push_back(q);
            bounds = {std::min(bounds.left, q.x), std::min(bounds.top, q.y),
                      std::max(bounds.right, q.x), std::max(bounds.bottom, q.y)};
        }
        // The touched area uses the bounds of the mapped points, grown by the pen width plus one
        // as in line_to.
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

bool polygon(Handle dc, std::span<const Point> points) {
    return poly(dc, points, [](gfx::Painter& p, const std::vector<Point>& pts) { p.polygon(pts); });
}

ColorRef set_pixel(Handle dc, int x, int y, ColorRef color) {
    // 0xFFFFFFFF is returned when the DC does not resolve or the Painter reports no previous
    // pixel. In those cases nothing is touched.
    ColorRef result = 0xFFFFFFFF;
    with_target(dc, [&](DeviceContext& d, Target& t) {
        Point p = to_device(d, t, {x, y});
        gfx::Painter painter(*t.surface, clip_of(t), attributes(d, t));
        // The top byte of the requested colour is cleared before painting.
        if (std::optional<ColorRef> c = painter.set_pixel(p, color & 0x00FFFFFF)) {
            result = *c;
            touched(t, Rect{p.x, p.y, p.x + 1, p.y + 1});
        }
        return true;
    });
    return result;
}

ColorRef get_pixel(Handle dc, int x, int y) {
    ColorRef result = 0xFFFFFFFF;
    // The lambda always returns true, and the colour travels back through result.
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
        // A type of 1 selects surface filling; every other value selects border filling.
        filled = painter.flood_fill(p, color & 0x00FFFFFF,
                                    type == 1 ? gfx::FloodFillMode::Surface
                                              : gfx::FloodFillMode::Border);
        // The filled extent is not reported back, so the whole target is marked touched.
        if (filled) touched_all(t);
        return true;
    });
    return filled;
}

namespace {
template <class F> bool region_op(Handle dc, Handle region, F&& draw) {
    RegionObj* r = region_obj(region);
    if (!r) return false;
    return with_target(dc, [&](DeviceContext& d, Target& t) {
        // The region is copied and offset by the device image of the logical origin. It is
        // translated only, never scaled.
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
    // The brush is resolved once, before the DC and region are looked up.
    gfx::Brush b = brush_of(brush);
    return region_op(dc, region,
                     [&](gfx::Painter& p, const gfx::Region& r) { p.fill_region(r, b); });
}

bool draw_focus_rect(Handle dc, const Rect& rect) {
    return with_target(dc, [&](DeviceContext& d, Target& t) {
        Rect r = rect_to_device(d, t, rect);
        gfx::Painter p(*t.surface, clip_of(t), attributes(d, t));
        p.focus_rect(r);
        touched(t, r);
        return true;
    });
}

bool draw_edge(Handle dc, Rect* rect, std::uint32_t edge, std::uint32_t flags) {
    // The rect and DC are checked up front. Each fill_rect below resolves the DC again, and their
    // results are not checked.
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
    // If both raised_outer and sunken_outer are set, raised wins. The inner bevel follows the same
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
    // The outer bevel is drawn first. Each present bevel shrinks r by one on the flagged sides, so
    // the inner bevel lands inside it.
    for (const Bevel& b : {outer, inner}) {
        if (!b.present || r.empty()) continue;
        // Two temporary solid brushes are created per bevel and deleted once its lines are drawn.
        Handle tl = create_solid_brush(b.top_left), br = create_solid_brush(b.bottom_right);
        if (flags & edge_side::left) fill_rect(dc, {r.left, r.top, r.left + 1, r.bottom}, tl);
        if (flags & edge_side::top) fill_rect(dc, {r.left, r.top, r.right, r.top + 1}, tl);
        // The sides are drawn left, top, right, bottom. The right line overwrites the top-right
        // pixel and the bottom line overwrites the bottom-left pixel with the bottom_right colour.
        if (flags & edge_side::right) fill_rect(dc, {r.right - 1, r.top, r.right, r.bottom}, br);
        if (flags & edge_side::bottom) fill_rect(dc, {r.left, r.bottom - 1, r.right, r.bottom}, br);
        delete_object(tl);
        delete_object(br);
        // For example, {0,0,10,10} with all four sides and both bevels ends as {2,2,8,8}.
        if (flags & edge_side::left) ++r.left;
        if (flags & edge_side::top) ++r.top;
        if (flags & edge_side::right) --r.right;
        if (flags & edge_side::bottom) --r.bottom;
    }
    // After the bevels, the middle flag fills what remains of r with the button face colour.
    if (flags & edge_side::middle) fill_rect(dc, r, sys_color_brush(gfx::SystemColor::ButtonFace));
    // With adjust, the caller's rect receives the shrunk interior.
    if (flags & edge_side::adjust) *rect = r;
    return true;
}

} // namespace korvel::platform
