// The painter: lines, shapes, fills, regions and pixels on a surface, clipped to a region.
//
// Conventions (those of the windowing system's drawing calls):
//   * Coordinates are device pixels; a rectangle's right and bottom edges are excluded.
//   * A line does not draw its end point; a polyline draws every point but the last.
//   * Filled shapes (rectangle, rounded rectangle, ellipse) with a pen fit inside their
//     bounding box [left, right) x [top, bottom) for one-pixel and inside-frame pens; a wider
//     centred pen grows the shape by (width - 1) / 2 pixels on each side. With the null pen the
//     filled area is one pixel narrower and lower: [left, right - 1) x [top, bottom - 1).
//   * A polygon's interior is the set of pixels whose centres lie inside it (so its right and
//     bottom edges are excluded); its outline is drawn over every edge with the pen.
//   * fill_rect, frame_rect, fill_region, frame_region and flood_fill copy the brush (the mix
//     mode does not apply); pen and brush drawing of lines and shapes use the binary raster
//     operation of the attributes.
//   * Styled (dashed, dotted) pens dash lines, polylines, polygons and rectangles; rounded
//     rectangles and ellipses get a solid outline in the pen's colour.
//   * Wide pens draw lines with round ends; the pixels of a wide polyline are mixed once even
//     where its segments overlap.
//   * Drawing writes 0 into the fourth byte of every pixel it touches.
//   * Bad geometry (inverted rectangles, empty point lists, zero-sized shapes) draws nothing.
#pragma once

#include "platform/gfx/clip.h"
#include "platform/gfx/region.h"
#include "platform/gfx/style.h"
#include "platform/gfx/surface.h"

#include <optional>
#include <span>

namespace korvel::platform::gfx {

class Painter {
public:
    // `clip` in device coordinates; nullptr draws on the whole surface. The painter keeps a
    // copy of the visible rectangles, not the region.
    explicit Painter(Surface& target, const Region* clip = nullptr,
                     PaintAttributes attributes = {});

    PaintAttributes& attributes() { return attributes_; }
    const PaintAttributes& attributes() const { return attributes_; }
    Surface& target() { return target_; }

    // Fills the rectangle with the brush. An empty or inverted rectangle draws nothing.
    void fill_rect(const Rect& r, const Brush& brush);
    // A one-pixel frame just inside the rectangle, painted with the brush.
    void frame_rect(const Rect& r, const Brush& brush);
    // Inverts the colour bits inside the rectangle.
    void invert_rect(const Rect& r);

    // Outline with the pen, interior with the brush.
    void rectangle(const Rect& r);
    // Corners are quarters of an ellipse `corner.width` wide and `corner.height` high.
    void round_rect(const Rect& r, Size corner);
    void ellipse(const Rect& r);

    // A line from `from` to `to`, not drawing `to`.
    void line(Point from, Point to);
    // Lines through the points; the last point is not drawn. The pen's dash pattern runs on
    // from one segment to the next.
    void polyline(std::span<const Point> points);
    // A closed polygon filled with the brush under the given fill rule and outlined with the pen.
    void polygon(std::span<const Point> points);
    void polygon(std::span<const Point> points, PolyFillMode mode);

    // The colour actually set, or nothing when the point is clipped away.
    std::optional<ColorRef> set_pixel(Point p, ColorRef color);
    // The colour at the point, or nothing when it lies outside the clip or the surface.
    std::optional<ColorRef> pixel(Point p) const;

    // Fills the area around `start` with the current brush. Border mode fills up to pixels of
    // `color`; surface mode fills the connected pixels of `color`. Returns false when nothing
    // could be filled (the start point is clipped away, or on the border colour, or not of the
    // surface colour).
    bool flood_fill(Point start, ColorRef color, FloodFillMode mode);

    void fill_region(const Region& region, const Brush& brush);
    // A frame `width` pixels wide at the left and right and `height` pixels high at the top and
    // bottom of every part of the region, inside the region.
    void frame_region(const Region& region, const Brush& brush, int width, int height);
    void invert_region(const Region& region);

    // The focus rectangle: every other pixel of a one-pixel frame inside the rectangle
    // inverted (the pixels where x + y is even). Drawing it twice restores the picture.
    void focus_rect(const Rect& r);

private:
    struct Span {
        int y, x0, x1;
    };

    void fill_spans_with_brush(std::span<const Span> spans, const Brush& brush, Rop2 op);
    void fill_spans_with_color(std::span<const Span> spans, ColorRef color, Rop2 op);
    void fill_region_with(const Region& region, const Brush& brush, Rop2 op);
    Rect near_visible(const Rect& r) const;
    void draw_closed_shape(const Rect& r, Size corner, bool ellipse);
    void draw_thin_line(Point from, Point to, int& dash_phase);
    void draw_wide_segment(Point from, Point to, Region& into);
    void stroke_polyline(std::span<const Point> points, bool closed);

    Surface& target_;
    ClipRects clip_;
    PaintAttributes attributes_;
};

} // namespace korvel::platform::gfx
