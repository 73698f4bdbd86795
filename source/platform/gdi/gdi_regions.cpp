// Region objects: making them from rectangles, ellipses and polygons, combining and testing.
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

// ---- regions -------------------------------------------------------------------------------

namespace {
// The largest corner ellipse a rounded or elliptic region takes, as the engine's other geometry
// limits: one taller or wider is bad geometry and gives an empty region.
constexpr int kMaxCorner = 1 << 20;

// The pixels inside an ellipse-cornered rectangle: the corners are quarters of an ellipse
// `cw` wide and `ch` high. Only the rows of the corners are listed one by one; the straight
// part between them is one rectangle, whatever its height.
gfx::Region round_region(const Rect& r, int cw, int ch, bool full_ellipse) {
    gfx::Region out;
    if (r.empty()) return out;
    cw = full_ellipse ? r.width() : std::clamp(saturate(std::llabs(cw)), 0, r.width());
    ch = full_ellipse ? r.height() : std::clamp(saturate(std::llabs(ch)), 0, r.height());
    if (cw < 2 || ch < 2) return gfx::Region(r);
    if (cw > kMaxCorner || ch > kMaxCorner) return out;
    const double a = cw / 2.0, b = ch / 2.0;
    const double top_center = r.top + b, bottom_center = r.bottom - b;
    std::vector<Rect> rows;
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
    for (; y < r.bottom && y + 0.5 < top_center; ++y)
        corner_row(static_cast<int>(y));
    const std::int64_t below =
        std::max(y, static_cast<std::int64_t>(std::floor(bottom_center - 0.5)) + 1);
    const std::int64_t straight_end = std::min<std::int64_t>(below, r.bottom);
    if (straight_end > y)
        rows.push_back({r.left, static_cast<int>(y), r.right, static_cast<int>(straight_end)});
    for (y = straight_end; y < r.bottom; ++y)
        corner_row(static_cast<int>(y));
    return gfx::Region::from_rects(rows);
}

Handle make_region(gfx::Region r) {
    GdiObject o;
    o.data = RegionObj{std::move(r)};
    return add_gdi_object(GdiType::Region, std::move(o));
}
} // namespace

Handle create_rect_rgn(int left, int top, int right, int bottom) {
    return make_region(gfx::Region(ordered(left, top, right, bottom)));
}

Handle create_round_rect_rgn(int left, int top, int right, int bottom, int width, int height) {
    return make_region(round_region(ordered(left, top, right, bottom), width, height, false));
}

Handle create_elliptic_rgn(int left, int top, int right, int bottom) {
    return make_region(round_region(ordered(left, top, right, bottom), 0, 0, true));
}

int combine_rgn(Handle destination, Handle a, Handle b, int mode) {
    RegionObj* d = region_obj(destination);
    RegionObj* ra = region_obj(a);
    RegionObj* rb = region_obj(b);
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

bool rect_in_region(Handle region, const Rect& rect) {
    RegionObj* r = region_obj(region);
    return r && r->region.intersects(rect);
}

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

} // namespace korvel::platform
