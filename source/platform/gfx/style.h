// Drawing attributes handed to the drawing engine: pens, brushes, mixing and fill modes.
//
// The engine keeps no state of its own. The device-context layer holds the current pen, brush,
// colours, modes and origins and passes them in with every call; everything the engine receives
// is already in device (surface) coordinates.
#pragma once

#include "platform/gfx/surface.h"
#include "platform/types.h"

#include <cstdint>
#include <memory>

namespace korvel::platform::gfx {

// Pen styles, numbered as the framework numbers them.
enum class PenStyle : int {
    Solid = 0,
    Dash = 1,       // 18 pixels on, 6 off
    Dot = 2,        // 3 on, 3 off
    DashDot = 3,    // 9 on, 6 off, 3 on, 6 off
    DashDotDot = 4, // 9 on, 3 off, 3 on, 3 off, 3 on, 3 off
    Null = 5,
    InsideFrame = 6, // solid; the outline of a closed shape stays inside its bounding box
};

// A pen. Width 0 and 1 both draw one pixel wide. Styled (dashed or dotted) pens are one pixel
// wide; a wider styled pen draws solid. The gaps of a styled pen are painted with the background
// colour in opaque background mode and left alone in transparent mode.
struct Pen {
    PenStyle style = PenStyle::Solid;
    int width = 1;
    ColorRef color = 0;

    static Pen solid(ColorRef color, int width = 1) { return {PenStyle::Solid, width, color}; }
    static Pen null_pen() { return {PenStyle::Null, 1, 0}; }
    bool visible() const { return style != PenStyle::Null; }
    int pixel_width() const { return width < 1 ? 1 : width; }
    bool styled() const {
        return pixel_width() == 1 && style >= PenStyle::Dash && style <= PenStyle::DashDotDot;
    }
};

// The six 8x8 hatches (numbered as the framework numbers them). Hatch lines are drawn in the
// brush colour; the other pixels take the background colour in opaque background mode and are
// left alone in transparent mode. The pattern is anchored at the brush origin:
//   Horizontal        row 4 of every 8
//   Vertical          column 4 of every 8
//   ForwardDiagonal   x == y (mod 8): lines falling from left to right
//   BackwardDiagonal  x + y == 7 (mod 8): lines rising from left to right
//   Cross             Horizontal and Vertical
//   DiagonalCross     ForwardDiagonal and BackwardDiagonal
enum class HatchStyle : int {
    Horizontal = 0,
    Vertical = 1,
    ForwardDiagonal = 2,
    BackwardDiagonal = 3,
    Cross = 4,
    DiagonalCross = 5,
};

enum class BrushStyle { Null, Solid, Hatched, Pattern };

// A brush. A pattern brush tiles its surface (of any size) from the brush origin; a monochrome
// pattern paints its 0 pixels in the text colour and its 1 pixels in the background colour.
struct Brush {
    BrushStyle style = BrushStyle::Solid;
    ColorRef color = 0;
    HatchStyle hatch = HatchStyle::Horizontal;
    std::shared_ptr<const Surface> pattern;

    static Brush null_brush() { return {BrushStyle::Null, 0, HatchStyle::Horizontal, nullptr}; }
    static Brush solid(ColorRef color) {
        return {BrushStyle::Solid, color, HatchStyle::Horizontal, nullptr};
    }
    static Brush hatched(HatchStyle hatch, ColorRef color) {
        return {BrushStyle::Hatched, color, hatch, nullptr};
    }
    static Brush with_pattern(std::shared_ptr<const Surface> pattern) {
        return {BrushStyle::Pattern, 0, HatchStyle::Horizontal, std::move(pattern)};
    }
    // False for the null brush and for a pattern brush without pixels.
    bool visible() const {
        if (style == BrushStyle::Null) return false;
        if (style == BrushStyle::Pattern) return pattern && !pattern->empty();
        return true;
    }
};

// Binary raster operations (pen or brush P mixed with destination D), numbered 1..16 as the
// framework numbers them. Code - 1 is the truth table: bit ((P << 1) | D).
enum class Rop2 : int {
    Black = 1,
    NotMergePen = 2,
    MaskNotPen = 3,
    NotCopyPen = 4,
    MaskPenNot = 5,
    Not = 6,
    XorPen = 7,
    NotMaskPen = 8,
    MaskPen = 9,
    NotXorPen = 10,
    Nop = 11,
    MergeNotPen = 12,
    CopyPen = 13,
    MergePenNot = 14,
    MergePen = 15,
    White = 16,
};

enum class BackgroundMode : int { Transparent = 1, Opaque = 2 };
enum class PolyFillMode : int { Alternate = 1, Winding = 2 };
// Border: fill outward from the point up to pixels of the colour.
// Surface: fill the connected pixels that have the colour.
enum class FloodFillMode : int { Border = 0, Surface = 1 };
// How stretching combines or picks source pixels.
enum class StretchMode : int { BlackOnWhite = 1, WhiteOnBlack = 2, ColorOnColor = 3, Halftone = 4 };

// The state of a device context that shape and line drawing reads.
struct PaintAttributes {
    Pen pen;
    Brush brush = Brush::solid(0x00FFFFFF);
    ColorRef text_color = 0;
    ColorRef background_color = 0x00FFFFFF;
    BackgroundMode background_mode = BackgroundMode::Opaque;
    Point brush_origin{};
    Rop2 rop2 = Rop2::CopyPen;
    PolyFillMode poly_fill_mode = PolyFillMode::Alternate;
};

// The pixel a colour becomes on a surface of the given format. On a monochrome surface a colour
// becomes white (bit 1) when its intensity (30% red, 59% green, 11% blue) is at least half,
// black (bit 0) otherwise.
constexpr std::uint32_t mono_pixel_from_color(ColorRef c) {
    const int level = red_of(c) * 30 + green_of(c) * 59 + blue_of(c) * 11;
    return level >= 128 * 100 ? 0x00FFFFFFu : 0u;
}
constexpr std::uint32_t device_pixel(ColorRef c, PixelFormat format) {
    return format == PixelFormat::Mono ? mono_pixel_from_color(c) : pixel_from_color(c);
}

} // namespace korvel::platform::gfx
