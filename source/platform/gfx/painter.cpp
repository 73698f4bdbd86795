/*
 * Rasterizes fills, frames, outlines, lines, polygons, single pixels and flood fills onto a
 * Surface. Most shapes become horizontal half-open spans (a row y and pixels [x0, x1)), which
 * fill_spans_with_brush or fill_spans_with_color cut against the clip, span by span through
 * for_each_span, and write with a raster op. The pen, brush, raster op, background mode and colour
 * and polygon fill mode come from the PaintAttributes given at construction. Shapes are checked
 * against kMaxCoordinate and limited to the clip's rows, or to one pixel beyond its bounds, before
 * rasterizing, so the work per call grows with the visible area and not with the shape's size.
 */
#include "platform/gfx/painter.h"

#include "platform/gfx/pixel_ops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace korvel::platform::gfx {

namespace {

// Nudges half-pixel rounding, so that a value a rounding error away from an exact half still lands
// on the same side.
constexpr double kEpsilon = 1e-7;
// Coordinates beyond this are treated as bad geometry: shapes this large draw nothing.
constexpr long long kMaxCoordinate = 1 << 20;

bool sane(const Rect& r) {
    return std::llabs(r.left) <= kMaxCoordinate && std::llabs(r.right) <= kMaxCoordinate &&
           std::llabs(r.top) <= kMaxCoordinate && std::llabs(r.bottom) <= kMaxCoordinate;
}
bool sane(Point p) {
    return std::llabs(p.x) <= kMaxCoordinate && std::llabs(p.y) <= kMaxCoordinate;
}

// The pixels [x0, x1) of row y inside a box with elliptic corners (ew x eh pixels); an ellipse
// when the corners are as large as the box. Each corner's curve runs through the centres of
// the box's edge pixels (for a corner ellipse of ew pixels the radius is (ew - 1) / 2, measured
// between pixel centres); a row takes the pixels from the curve's left crossing to its right
// one, rounding ties toward the middle, and at least the middle pixel (or two).
bool rounded_row(const Rect& box, int ew, int eh, int y, int& x0, int& x1) {
    // Example: box {0,0,5,5} with 5x5 corners (a circle) has rx = ry = 2 and gives the rows [2,3),
    // [0,5), [0,5), [0,5), [2,3).
    if (y < box.top || y >= box.bottom || box.empty()) return false;
    x0 = box.left;
    x1 = box.right;
    ew = std::min(ew, box.width());
    eh = std::min(eh, box.height());
    // Corners of 0 or 1 pixels leave a plain rectangle row.
    if (ew <= 1 || eh <= 1) return true;
    const double rx = (ew - 1) / 2.0, ry = (eh - 1) / 2.0;
    const double top_c = box.top + ry, bottom_c = box.bottom - 1 - ry;
    double dy;
    if (y < top_c)
        dy = top_c - y;
    else if (y > bottom_c)
        dy = y - bottom_c;
    else
        return true;
    // The clamp keeps sqrt's argument non-negative against rounding when dy reaches ry.
    const double t = std::max(0.0, 1.0 - (dy / ry) * (dy / ry));
    const double half = rx * std::sqrt(t);
    const double left_c = box.left + rx, right_c = box.right - 1 - rx;
    long long a = static_cast<long long>(std::floor(left_c - half + 0.5 + kEpsilon));
    long long b = static_cast<long long>(std::ceil(right_c + half - 0.5 - kEpsilon));
    // With an even corner width the two centres meet at a half pixel. Example: box width 4 and ew
    // 4 give left_c = right_c = 1.5, and the top row gives a = 2 > b = 1; the middle then yields
    // pixels [1, 3).
    if (a > b) {
        const double mid = (left_c + right_c) / 2;
        a = static_cast<long long>(std::floor(mid));
        b = static_cast<long long>(std::ceil(mid));
    }
    x0 = static_cast<int>(std::max<long long>(a, box.left));
    // b is the last pixel taken, so the exclusive end is b + 1.
    x1 = static_cast<int>(std::min<long long>(b + 1, box.right));
    return x0 < x1;
}

// Dash patterns of styled pens: alternating runs, starting with a drawn one.
std::span<const int> dash_pattern(PenStyle style) {
    // Run lengths in pixels along the line.
    static constexpr std::array<int, 2> dash{18, 6};
    static constexpr std::array<int, 2> dot{3, 3};
    static constexpr std::array<int, 4> dash_dot{9, 6, 3, 6};
    static constexpr std::array<int, 6> dash_dot_dot{9, 3, 3, 3, 3, 3};
    switch (style) {
    case PenStyle::Dash:
        return dash;
    case PenStyle::Dot:
        return dot;
    case PenStyle::DashDot:
        return dash_dot;
    case PenStyle::DashDotDot:
        return dash_dot_dot;
    default:
        return {};
    }
}

// Whether position `phase` of a dash pattern is drawn.
bool dash_on(std::span<const int> pattern, int phase) {
    int total = 0;
    for (int v : pattern)
        total += v;
    // Example: dash_dot has total 24; phase 26 becomes 2, inside the first run, so it is drawn.
    // Phase 11 falls 2 into the second run, so it is a gap.
    phase %= total;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (phase < pattern[i]) return i % 2 == 0;
        phase -= pattern[i];
    }
    return true;
}

// The x range [lo, hi] where a*X + b lies in [lo_v, hi_v]; false when empty.
bool solve_linear(double a, double b, double lo_v, double hi_v, double& lo, double& hi) {
    // A flat a makes the value constant b, so it is inside either for every X or for none.
    if (std::fabs(a) < 1e-12) {
        if (b < lo_v - kEpsilon || b > hi_v + kEpsilon) return false;
        lo = -1e300;
        hi = 1e300;
        return true;
    }
    double p = (lo_v - b) / a, q = (hi_v - b) / a;
    // Dividing by a negative a reverses the bounds.
    if (p > q) std::swap(p, q);
    lo = p;
    hi = q;
    return true;
}

} // namespace

Painter::Painter(Surface& target, const Region* clip, PaintAttributes attributes)
    : target_(target), clip_(target, clip), attributes_(std::move(attributes)) {}

// --- spans -------------------------------------------------------------------------------------

void Painter::fill_spans_with_brush(std::span<const Span> spans, const Brush& brush, Rop2 op) {
    // Nop leaves every pixel unchanged, so no work is done.
    if (clip_.empty() || op == Rop2::Nop) return;
    const BrushSource source(brush, attributes_.brush_origin, attributes_.text_color,
                             attributes_.background_color, attributes_.background_mode,
                             target_.format());
    if (!source.visible()) return;
    std::vector<std::uint32_t> row;
    std::vector<std::uint8_t> mask;
    for (const Span& s : spans) {
        clip_.for_each_span(s.y, s.x0, s.x1, [&](int a, int b) {
            std::uint32_t* dst = target_.row(s.y) + a;
            // A solid source writes one pixel value. Otherwise the source makes the row's pixels
            // for [a, b) at row s.y, and a mask when it has holes, which write_span applies
            // together.
            if (source.solid()) {
                write_solid_span(dst, source.solid_pixel(), b - a, op);
                return;
            }
            // row and mask are reused across spans, so they are allocated only when a span is
            // longer than before.
            row.resize(static_cast<std::size_t>(b - a));
            if (source.has_holes()) mask.resize(row.size());
            source.row(a, s.y, b - a, row.data(), source.has_holes() ? mask.data() : nullptr);
            write_span(dst, row.data(), source.has_holes() ? mask.data() : nullptr, b - a, op);
        });
    }
}

void Painter::fill_spans_with_color(std::span<const Span> spans, ColorRef color, Rop2 op) {
    if (clip_.empty() || op == Rop2::Nop) return;
    const std::uint32_t pixel = device_pixel(color, target_.format());
    for (const Span& s : spans)
        clip_.for_each_span(s.y, s.x0, s.x1, [&](int a, int b) {
            write_solid_span(target_.row(s.y) + a, pixel, b - a, op);
        });
}

void Painter::fill_region_with(const Region& region, const Brush& brush, Rop2 op) {
    std::vector<Span> spans;
    for (const Rect& r : region.rects()) {
        // Only the rows inside the clip's bounds become spans; the exact clip shape is applied per
        // span later.
        const Rect c = r.intersected(clip_.bounds());
        for (int y = c.top; y < c.bottom; ++y)
            spans.push_back({y, c.left, c.right});
    }
    fill_spans_with_brush(spans, brush, op);
}

// --- rectangles and regions ----------------------------------------------------------------------

void Painter::fill_rect(const Rect& r, const Brush& brush) {
    if (r.empty() || !brush.visible()) return;
    const Rect c = r.intersected(clip_.bounds());
    std::vector<Span> spans;
    spans.reserve(static_cast<std::size_t>(std::max(0, c.height())));
    for (int y = c.top; y < c.bottom; ++y)
        spans.push_back({y, c.left, c.right});
    fill_spans_with_brush(spans, brush, Rop2::CopyPen);
}

// The rectangle cut to one pixel beyond the visible area: edges moved there stay invisible, and
// the sizes stay small enough for 32-bit arithmetic.
Rect Painter::near_visible(const Rect& r) const {
    const Rect b = clip_.bounds();
    // Example: with clip bounds from 0 to 100, a rectangle from -5000 to 5000 becomes -1 to 101;
    // its edges at -1 and 100 fall outside the clip and draw nothing.
    return r.intersected({b.left - 1, b.top - 1, b.right + 1, b.bottom + 1});
}

void Painter::frame_rect(const Rect& rect, const Brush& brush) {
    const Rect r = near_visible(rect);
    if (r.empty() || !brush.visible()) return;
    Region frame(r);
    // The frame is the box minus its inset by one pixel; a box one or two pixels wide has an empty
    // inset and is filled whole.
    frame.subtract(Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1});
    fill_region_with(frame, brush, Rop2::CopyPen);
}

void Painter::invert_rect(const Rect& r) {
    const Rect c = near_visible(r);
    if (c.empty()) return;
    invert_region(Region(c));
}

void Painter::fill_region(const Region& region, const Brush& brush) {
    fill_region_with(region, brush, Rop2::CopyPen);
}

void Painter::frame_region(const Region& region, const Brush& brush, int width, int height) {
    if (width < 1 || height < 1 || region.empty() || !brush.visible()) return;
    const Rect b = region.bounds();
    // A reach wider than the region's bounds would only erode it to nothing in more steps.
    width = std::min(width, b.width());
    height = std::min(height, b.height());
    // The interior keeps the pixels whose neighbours up to `width` columns and `height` rows
    // away all belong to the region; the frame is the rest. A region already eroded by c
    // pixels, intersected with itself moved by +-d (d <= 2c + 1), is eroded by c + d: the reach
    // roughly doubles at every step.
    auto erode = [](Region cur, int reach, bool horizontal) {
        for (int c = 0; c < reach;) {
            // Example for width 5: d = 1 (reach 1), then d = 3 (reach 4), then d = 1 (reach 5):
            // three steps instead of five.
            const int d = std::min(2 * c + 1, reach - c);
            Region ahead(cur), behind(cur);
            ahead.translate(horizontal ? d : 0, horizontal ? 0 : d);
            behind.translate(horizontal ? -d : 0, horizontal ? 0 : -d);
            cur.intersect(ahead);
            cur.intersect(behind);
            c += d;
        }
        return cur;
    };
    const Region eroded = erode(erode(region, width, true), height, false);
    Region frame(region);
    frame.subtract(eroded);
    fill_region_with(frame, brush, Rop2::CopyPen);
}

void Painter::invert_region(const Region& region) {
    // Rop2::Not works on the destination alone, so the solid brush's colour plays no part.
    fill_region_with(region, Brush::solid(0), Rop2::Not);
}

void Painter::focus_rect(const Rect& rect) {
    const Rect r = near_visible(rect);
    if (r.empty()) return;
    Region frame(r);
    frame.subtract(Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1});
    for (const Rect& part : frame.rects()) {
        const Rect c = part.intersected(clip_.bounds());
        for (int y = c.top; y < c.bottom; ++y)
            clip_.for_each_span(y, c.left, c.right, [&](int a, int b) {
                std::uint32_t* row = target_.row(y);
                // A checkerboard dot pattern: only pixels whose x + y is even are inverted. Bits
                // outside kColorBits become zero.
                for (int x = a + ((a + y) & 1); x < b; x += 2)
                    row[x] = ~row[x] & kColorBits;
            });
    }
}

// --- closed shapes -------------------------------------------------------------------------------

void Painter::rectangle(const Rect& r) {
    draw_closed_shape(r, {0, 0}, false);
}

void Painter::round_rect(const Rect& r, Size corner) {
    draw_closed_shape(r, {std::max(0, corner.width), std::max(0, corner.height)}, false);
}

void Painter::ellipse(const Rect& r) {
    draw_closed_shape(r, {}, true);
}

void Painter::draw_closed_shape(const Rect& r, Size corner, bool ellipse) {
    if (r.empty() || !sane(r)) return;
    const Pen& pen = attributes_.pen;
    const Rop2 op = attributes_.rop2;
    // Corners as large as the box make the whole outline elliptic.
    if (ellipse) corner = {r.width(), r.height()};
    const bool ellipse_like = corner.width > 0 && corner.height > 0;

    // Rows outside the clip would only make spans that are cut away.
    const int clip_top = clip_.bounds().top, clip_bottom = clip_.bounds().bottom;
    if (!pen.visible()) {
        // Without a pen the fill loses the box's last column and row: rectangle {0,0,10,10} fills
        // x and y from 0 to 8.
        const Rect box{r.left, r.top, r.right - 1, r.bottom - 1};
        std::vector<Span> fill;
        int x0, x1;
        for (int y = std::max(box.top, clip_top); y < std::min(box.bottom, clip_bottom); ++y)
            if (rounded_row(box, corner.width, corner.height, y, x0, x1))
                fill.push_back({y, x0, x1});
        fill_spans_with_brush(fill, attributes_.brush, op);
        return;
    }

    const int w = pen.pixel_width();
    Rect outer = r;
    if (pen.style != PenStyle::InsideFrame && w > 1) {
        // A pen wider than one pixel straddles the edges: w / 2 pixels go outside on the left and
        // top, (w - 1) - w / 2 on the right and bottom. Example: w = 4 on {0,0,10,10} gives outer
        // {-2,-2,11,11}. InsideFrame keeps the pen inside r.
        outer = {r.left - w / 2, r.top - w / 2, r.right + (w - 1) - w / 2,
                 r.bottom + (w - 1) - w / 2};
    }
    // The core is outer shrunk by w - 1 on every side, with corners shrunk by twice that, so the
    // band between outer and core is w pixels thick.
    const Rect core{outer.left + (w - 1), outer.top + (w - 1), outer.right - (w - 1),
                    outer.bottom - (w - 1)};
    if (ellipse) corner = {outer.width(), outer.height()};
    const int core_w = corner.width > 0 ? std::max(0, corner.width - 2 * (w - 1)) : 0;
    const int core_h = corner.height > 0 ? std::max(0, corner.height - 2 * (w - 1)) : 0;

    std::vector<Span> outline, interior;
    auto core_row = [&](int y, int& a, int& b) {
        return !core.empty() && rounded_row(core, core_w, core_h, y, a, b);
    };
    for (int y = std::max(outer.top, clip_top); y < std::min(outer.bottom, clip_bottom); ++y) {
        int ox0, ox1;
        if (!rounded_row(outer, corner.width, corner.height, y, ox0, ox1)) continue;
        int c0a, c0b, cma, cmb, cpa, cpb;
        // Both ends start at ox1, so a row with no interior becomes a single outline span.
        int ix0 = ox1, ix1 = ox1; // empty interior
        // A pixel is interior only when the core covers it, its neighbours one row up and down,
        // and it lies one pixel inside the core's own row ends. This keeps a one-pixel outline
        // along the curved and flat parts alike.
        if (core_row(y, c0a, c0b) && core_row(y - 1, cma, cmb) && core_row(y + 1, cpa, cpb)) {
            ix0 = std::max({c0a + 1, cma, cpa, ox0});
            ix1 = std::min({c0b - 1, cmb, cpb, ox1});
        }
        if (ix0 < ix1) {
            interior.push_back({y, ix0, ix1});
            if (ox0 < ix0) outline.push_back({y, ox0, ix0});
            if (ix1 < ox1) outline.push_back({y, ix1, ox1});
        } else {
            outline.push_back({y, ox0, ox1});
        }
    }
    fill_spans_with_brush(interior, attributes_.brush, op);
    // A styled rectangle's outline is stroked along the original rectangle's corners; the spans
    // computed for it are dropped. Styled round rectangles and ellipses take the solid outline
    // below.
    if (pen.styled() && !ellipse_like) {
        // A styled rectangle outline runs its dash pattern around the four sides.
        const std::array<Point, 5> corners{Point{r.left, r.top}, Point{r.right - 1, r.top},
                                           Point{r.right - 1, r.bottom - 1},
                                           Point{r.left, r.bottom - 1}, Point{r.left, r.top}};
        stroke_polyline(corners, false);
        return;
    }
    fill_spans_with_color(outline, pen.color, op);
}

// --- lines ---------------------------------------------------------------------------------------

void Painter::draw_thin_line(Point from, Point to, int& dash_phase) {
    const Pen& pen = attributes_.pen;
    const Rop2 op = attributes_.rop2;
    const std::uint32_t ink = device_pixel(pen.color, target_.format());
    const bool styled = pen.styled();
    const std::span<const int> pattern = dash_pattern(pen.style);
    const bool opaque_gaps = attributes_.background_mode == BackgroundMode::Opaque;
    const std::uint32_t gap = device_pixel(attributes_.background_color, target_.format());

    const int dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y);
    // from == to draws nothing: the end point is always left out.
    if (dx == 0 && dy == 0) return;

    if (!styled && (dx == 0 || dy == 0) && !clip_.empty()) {
        // Horizontal and vertical solid lines become spans.
        std::vector<Span> spans;
        if (dy == 0) {
            // Both directions leave out the end point: 2 to 5 gives [2,5), and 5 to 2 gives [3,6).
            const int a = from.x < to.x ? from.x : to.x + 1;
            const int b = from.x < to.x ? to.x : from.x + 1;
            spans.push_back({from.y, a, b});
        } else {
            const int a = from.y < to.y ? from.y : to.y + 1;
            const int b = from.y < to.y ? to.y : from.y + 1;
            // Vertical runs are limited to the clip's rows here; a horizontal span is cut later by
            // fill_spans_with_color.
            const int top = std::max(a, clip_.bounds().top);
            const int bottom = std::min(b, clip_.bounds().bottom);
            for (int y = top; y < bottom; ++y)
                spans.push_back({y, from.x, from.x + 1});
        }
        fill_spans_with_color(spans, pen.color, op);
        return;
    }

    // Bresenham, end point excluded.
    const int sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
    const int steps = std::max(dx, dy);
    // Example: dx 4, dy 2 starts err at 2 and visits (0,0), (1,0), (2,1), (3,1); the end (4,2) is
    // left out.
    long long err = (dx > dy ? dx : -dy) / 2;
    int x = from.x, y = from.y;
    const Rect bounds = clip_.bounds();
    for (int i = 0; i < steps; ++i) {
        bool draw = true;
        std::uint32_t value = ink;
        if (styled) {
            if (!dash_on(pattern, dash_phase)) {
                draw = opaque_gaps;
                value = gap;
            }
            // The phase advances at every step, clipped or not, and is shared by reference, so
            // dashes continue from one segment of a polyline to the next.
            ++dash_phase;
        }
        if (draw && bounds.contains({x, y}) && clip_.contains(x, y)) {
            std::uint32_t& px = target_.row(y)[x];
            px = apply_rop2(op, value, px);
        }
        const long long e = err;
        if (e > -dx) {
            err -= dy;
            x += sx;
        }
        if (e < dy) {
            err += dx;
            y += sy;
        }
    }
}

void Painter::draw_wide_segment(Point from, Point to, Region& into) {
    // Each row is sampled at pixel centres: the band is the union of discs of radius r at both
    // ends and the rectangle between them along the segment.
    const double r = attributes_.pen.pixel_width() / 2.0;
    const double ax = from.x + 0.5, ay = from.y + 0.5, bx = to.x + 0.5, by = to.y + 0.5;
    const double len = std::hypot(bx - ax, by - ay);
    const double ux = len > 0 ? (bx - ax) / len : 1.0, uy = len > 0 ? (by - ay) / len : 0.0;
    // Rows are padded by r + 1 beyond the end centres, so no row that the discs reach is missed.
    const int top = static_cast<int>(std::floor(std::min(ay, by) - r - 1));
    const int bottom = static_cast<int>(std::ceil(std::max(ay, by) + r + 1));
    const Rect limit = clip_.bounds();
    std::vector<Rect> rows;
    for (int y = std::max(top, limit.top); y < std::min(bottom, limit.bottom); ++y) {
        const double Y = y + 0.5;
        double lo = 1e300, hi = -1e300;
        auto disc = [&](double cx, double cy) {
            const double d = Y - cy;
            if (std::fabs(d) > r) return;
            const double h = std::sqrt(r * r - d * d);
            lo = std::min(lo, cx - h);
            hi = std::max(hi, cx + h);
        };
        disc(ax, ay);
        disc(bx, by);
        if (len > 0) {
            // Along: 0 <= (X - ax) * ux + (Y - ay) * uy <= len; across: |-(X - ax) uy + (Y - ay)
            // ux| <= r.
            double l1, h1, l2, h2;
            // Both conditions become ranges of X for this row; their intersection is the
            // rectangle's part of the row.
            if (solve_linear(ux, -ax * ux + (Y - ay) * uy, 0, len, l1, h1) &&
                solve_linear(-uy, ax * uy + (Y - ay) * ux, -r, r, l2, h2)) {
                const double l = std::max(l1, l2), h = std::min(h1, h2);
                if (l <= h) {
                    lo = std::min(lo, l);
                    hi = std::max(hi, h);
                }
            }
        }
        if (lo > hi) continue;
        // Limiting to one pixel beyond the clip keeps the values small before the conversion to
        // int.
        const double left = std::max(lo, static_cast<double>(limit.left) - 1);
        const double right = std::min(hi, static_cast<double>(limit.right) + 1);
        // Takes the pixels whose centres lie in [lo, hi]. Example: lo 2.3 and hi 5.4 give x0 = 2
        // and x1 = 5, so pixels 2 to 4.
        const int x0 = static_cast<int>(std::ceil(left - 0.5 - kEpsilon));
        const int x1 = static_cast<int>(std::floor(right - 0.5 + kEpsilon)) + 1;
        if (x0 < x1) rows.push_back({x0, y, x1, y + 1});
    }
    for (const Rect& row : rows)
        into.unite(row);
}

void Painter::stroke_polyline(std::span<const Point> points, bool closed) {
    const Pen& pen = attributes_.pen;
    if (!pen.visible() || points.size() < 2) return;
    for (const Point& p : points)
        if (!sane(p)) return;
    // A wide pen fills all segments as one region in the pen's colour; its dash style is not used.
    if (pen.pixel_width() > 1) {
        Region area;
        const std::size_t n = points.size();
        for (std::size_t i = 0; i + 1 < n; ++i)
            draw_wide_segment(points[i], points[i + 1], area);
        if (closed) draw_wide_segment(points[n - 1], points[0], area);
        fill_region_with(area, Brush::solid(pen.color), attributes_.rop2);
        return;
    }
    int phase = 0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        draw_thin_line(points[i], points[i + 1], phase);
    // Each segment leaves out its end point, so an open polyline leaves out its last point, and a
    // closed one draws every vertex once.
    if (closed) draw_thin_line(points.back(), points.front(), phase);
}

void Painter::line(Point from, Point to) {
    const std::array<Point, 2> pts{from, to};
    stroke_polyline(pts, false);
}

void Painter::polyline(std::span<const Point> points) {
    stroke_polyline(points, false);
}

void Painter::polygon(std::span<const Point> points) {
    polygon(points, attributes_.poly_fill_mode);
}

void Painter::polygon(std::span<const Point> points, PolyFillMode mode) {
    // Two points make no area; only the outline is drawn.
    if (points.size() < 2) return;
    for (const Point& p : points)
        if (!sane(p)) return;
    if (attributes_.brush.visible() && points.size() >= 3 && !clip_.empty()) {
        int top = points[0].y, bottom = points[0].y;
        for (const Point& p : points) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        top = std::max(top, clip_.bounds().top);
        bottom = std::min(bottom, clip_.bounds().bottom);
        struct Crossing {
            double x;
            int dir;
        };
        std::vector<Crossing> crossings;
        std::vector<Span> spans;
        const std::size_t n = points.size();
        for (int y = top; y < bottom; ++y) {
            // Each edge counts on [y0, y1), so a vertex shared by two edges crosses a row once;
            // horizontal edges are skipped.
            const double Y = y + 0.5;
            crossings.clear();
            for (std::size_t i = 0; i < n; ++i) {
                const Point a = points[i], b = points[(i + 1) % n];
                if (a.y == b.y) continue;
                const bool down = a.y < b.y;
                const double y0 = down ? a.y : b.y, y1 = down ? b.y : a.y;
                if (Y < y0 || Y >= y1) continue;
                const double x = a.x + (Y - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
                crossings.push_back({x, down ? 1 : -1});
            }
            std::sort(crossings.begin(), crossings.end(),
                      [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
            auto emit = [&](double xa, double xb) {
                // Takes the pixels whose centres lie in [xa, xb). Example: xa 1.2 and xb 4.5 give
                // pixels 1 to 3; pixel 4's centre is 4.5, so it is left out.
                const int x0 = static_cast<int>(std::ceil(xa - 0.5));
                const int x1 = static_cast<int>(std::ceil(xb - 0.5));
                if (x0 < x1) spans.push_back({y, x0, x1});
            };
            if (mode == PolyFillMode::Alternate) {
                for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
                    emit(crossings[i].x, crossings[i + 1].x);
            } else {
                // Winding fill: the crossings' directions are summed from the left, and a stretch
                // between crossings is filled where the sum is non-zero.
                int winding = 0;
                for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
                    winding += crossings[i].dir;
                    if (winding != 0) emit(crossings[i].x, crossings[i + 1].x);
                }
            }
        }
        // Adjacent pieces of one row (winding fill) join without overlap: each is half-open.
        fill_spans_with_brush(spans, attributes_.brush, attributes_.rop2);
    }
    // The outline is drawn with the pen after the fill, on top of it.
    stroke_polyline(points, true);
}

// --- pixels --------------------------------------------------------------------------------------

std::optional<ColorRef> Painter::set_pixel(Point p, ColorRef color) {
    if (!clip_.contains(p.x, p.y)) return std::nullopt;
    const std::uint32_t v = device_pixel(color, target_.format());
    target_.row(p.y)[p.x] = v;
    // Returns the colour actually stored, after conversion to the surface's pixel format.
    return color_from_pixel(v);
}

std::optional<ColorRef> Painter::pixel(Point p) const {
    if (!clip_.contains(p.x, p.y)) return std::nullopt;
    return color_from_pixel(target_.row(p.y)[p.x] & kColorBits);
}

// Surface mode fills the connected area that has the colour; Border mode fills until it meets the
// colour. Connectivity is four-way, and the clip also bounds the fill.
bool Painter::flood_fill(Point start, ColorRef color, FloodFillMode mode) {
    if (!clip_.contains(start.x, start.y)) return false;
    const std::uint32_t key = device_pixel(color, target_.format());
    const int w = target_.width(), h = target_.height();
    auto fillable = [&](int x, int y) {
        const bool same = (target_.row(y)[x] & kColorBits) == key;
        return (mode == FloodFillMode::Border ? !same : same) && clip_.contains(x, y);
    };
    if (!fillable(start.x, start.y)) return false;

    // One byte per surface pixel records the pixels already spanned, so each is filled once.
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    auto mark = [&](int x, int y) -> std::uint8_t& {
        return seen[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                    static_cast<std::size_t>(x)];
    };
    std::vector<Span> spans;
    std::vector<Point> stack{start};
    while (!stack.empty()) {
        const Point p = stack.back();
        stack.pop_back();
        if (mark(p.x, p.y) || !fillable(p.x, p.y)) continue;
        int a = p.x, b = p.x + 1;
        // Grows the run left and right from the seed; b stays exclusive.
        while (a > 0 && !mark(a - 1, p.y) && fillable(a - 1, p.y))
            --a;
        while (b < w && !mark(b, p.y) && fillable(b, p.y))
            ++b;
        for (int x = a; x < b; ++x)
            mark(x, p.y) = 1;
        spans.push_back({p.y, a, b});
        // Pushes one seed for each run of fillable, unseen pixels in the rows above and below.
        for (int ny : {p.y - 1, p.y + 1}) {
            if (ny < 0 || ny >= h) continue;
            bool in_run = false;
            for (int x = a; x < b; ++x) {
                const bool ok = !mark(x, ny) && fillable(x, ny);
                if (ok && !in_run) stack.push_back({x, ny});
                in_run = ok;
            }
        }
    }
    // Fills with the current brush and CopyPen, whatever raster op is set; fill_spans_with_brush
    // clips the spans again.
    fill_spans_with_brush(spans, attributes_.brush, Rop2::CopyPen);
    return true;
}

} // namespace korvel::platform::gfx
