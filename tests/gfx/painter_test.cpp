// Pixel tests of the painter's primitives on small surfaces.
#include "gfx_test_util.h"

#include "platform/gfx/painter.h"
#include "platform/gfx/pixel_ops.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <map>
#include <vector>

namespace korvel::platform::gfx {
namespace {

using namespace testing;

// The surface as text: one character per pixel from the legend, '?' for other colours.
std::string art(const Surface& s, const std::map<ColorRef, char>& legend) {
    std::string out;
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            auto it = legend.find(color_at(s, x, y));
            out += it == legend.end() ? '?' : it->second;
        }
        out += '\n';
    }
    return out;
}
// Blue and the other colours are absent from the legend, so they show as '?' in a picture.
const std::map<ColorRef, char> kLegend{{kWhite, '.'}, {kBlack, '#'}, {kRed, 'r'}, {kGreen, 'g'}};

// Grows from the empty Rect by uniting the 1x1 cell of each pixel that differs from the
// background. The result keeps the exclusive right and bottom of Rect.
Rect painted_bounds(const Surface& s, ColorRef background) {
    Rect r{};
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (color_at(s, x, y) != background) r = r.united({x, y, x + 1, y + 1});
    return r;
}

PaintAttributes pen_and_brush(Pen pen, Brush brush) {
    PaintAttributes a;
    a.pen = pen;
    a.brush = std::move(brush);
    return a;
}

// {1, 1, 4, 3} covers columns 1 to 3 and rows 1 to 2. Painted pixels get alpha 0, while untouched
// ones keep the 255 they were filled with.
TEST(Painter, FillRectExcludesRightAndBottomAndClearsAlpha) {
    Surface s = filled(6, 4, kWhite, 255);
    Painter(s).fill_rect({1, 1, 4, 3}, Brush::solid(kRed));
    EXPECT_EQ(art(s, kLegend), "......\n"
                               ".rrr..\n"
                               ".rrr..\n"
                               "......\n");
    EXPECT_EQ(alpha_at(s, 1, 1), 0);
    EXPECT_EQ(alpha_at(s, 0, 0), 255);
}

TEST(Painter, InvertedOrEmptyRectsDrawNothing) {
    // The cases are: right before left, bottom above top, zero width, and a zero-height box at
    // INT_MIN.
    const std::array<Rect, 4> rects{Rect{4, 1, 1, 3}, Rect{1, 3, 4, 1}, Rect{2, 2, 2, 4},
                                    Rect{INT_MIN, INT_MIN, INT_MIN + 1, INT_MIN}};
    for (const Rect& r : rects) {
        Surface s = filled(6, 6, kWhite);
        Painter p(s);
        p.fill_rect(r, Brush::solid(kRed));
        p.frame_rect(r, Brush::solid(kRed));
        p.attributes().brush = Brush::solid(kRed);
        p.rectangle(r);
        p.ellipse(r);
        p.round_rect(r, {3, 3});
        // Only red is counted, so this checks the fills. A black outline from the default pen
        // would not fail it.
        EXPECT_EQ(count_pixels(s, s.bounds(), kRed), 0) << r.left << "," << r.top;
    }
}

TEST(Painter, DrawingStaysInsideTheClipRegion) {
    Surface s = filled(8, 4, kWhite);
    // Two clip boxes: columns 0 to 1 on every row, and columns 5 to 6 on rows 1 to 2. Row 3 of the
    // line therefore survives only in columns 0 and 1.
    const Region clip = Region::from_rects({{0, 0, 2, 4}, {5, 1, 7, 3}});
    Painter p(s, &clip);
    p.fill_rect({0, 0, 8, 4}, Brush::solid(kRed));
    p.line({0, 3}, {8, 3});
    EXPECT_EQ(art(s, kLegend), "rr......\n"
                               "rr...rr.\n"
                               "rr...rr.\n"
                               "##......\n");
    // Outside the clip, reading or writing a pixel gives no value. Inside it, set_pixel reports
    // the colour it stored.
    EXPECT_FALSE(p.pixel({3, 1}).has_value());
    EXPECT_FALSE(p.set_pixel({3, 1}, kGreen).has_value());
    EXPECT_EQ(p.set_pixel({5, 1}, kGreen), kGreen);
    EXPECT_EQ(p.pixel({5, 1}), kGreen);
}

TEST(Painter, RectangleWithPenAndBrush) {
    Surface s = filled(6, 5, kWhite);
    Painter p(s, nullptr, pen_and_brush(Pen::solid(kBlack), Brush::solid(kRed)));
    // The one-pixel pen draws on the box's own edges: columns 0 and 4, rows 0 and 3. Column 5 and
    // row 4 stay white.
    p.rectangle({0, 0, 5, 4});
    EXPECT_EQ(art(s, kLegend), "#####.\n"
                               "#rrr#.\n"
                               "#rrr#.\n"
                               "#####.\n"
                               "......\n");
    // The null pen fills one pixel narrower and lower.
    Surface t = filled(6, 5, kWhite);
    Painter(t, nullptr, pen_and_brush(Pen::null_pen(), Brush::solid(kRed))).rectangle({0, 0, 5, 4});
    EXPECT_EQ(painted_bounds(t, kWhite), (Rect{0, 0, 4, 3}));
}

TEST(Painter, WidePensGrowTheShapeUnlessInsideFrame) {
    struct Case {
        PenStyle style;
        int width;
        Rect expected;
    };
    // Width 0 draws like width 1. A wide pen grows the box by w/2 on the left and top and by
    // (w-1)/2 on the right and bottom: width 4 gives 2 and 1, so {2, 2, 10, 10} becomes {0, 0, 11,
    // 11}. InsideFrame keeps the box.
    const std::array<Case, 4> cases{
        Case{PenStyle::Solid, 0, {2, 2, 10, 10}}, Case{PenStyle::Solid, 3, {1, 1, 11, 11}},
        Case{PenStyle::Solid, 4, {0, 0, 11, 11}}, Case{PenStyle::InsideFrame, 3, {2, 2, 10, 10}}};
    for (const Case& c : cases) {
        Surface s = filled(14, 14, kWhite);
        Painter(s, nullptr, pen_and_brush({c.style, c.width, kBlack}, Brush::null_brush()))
            .rectangle({2, 2, 10, 10});
        EXPECT_EQ(painted_bounds(s, kWhite), c.expected) << c.width;
        // Width 0 still draws one pixel, so the thickness check uses at least 1.
        const int w = std::max(1, c.width);
        // The outline is `w` pixels thick on the left: the pixel after it is untouched.
        EXPECT_EQ(color_at(s, c.expected.left + w, 6), kWhite) << c.width;
        EXPECT_EQ(color_at(s, c.expected.left + w - 1, 6), kBlack) << c.width;
    }
    // A wide pen keeps an ellipse elliptic: the grown box's corners stay empty.
    Surface s = filled(16, 16, kWhite);
    Painter(s, nullptr, pen_and_brush(Pen::solid(kBlack, 3), Brush::solid(kRed)))
        .ellipse({3, 3, 13, 13});
    // The box {3, 3, 13, 13} grows by 1 on each side with width 3. Its corner (2, 2) stays white
    // while the left middle (2, 8) is outline.
    EXPECT_EQ(painted_bounds(s, kWhite), (Rect{2, 2, 14, 14}));
    EXPECT_EQ(color_at(s, 2, 2), kWhite);
    EXPECT_EQ(color_at(s, 2, 8), kBlack);
    EXPECT_EQ(color_at(s, 8, 8), kRed);
}

TEST(Painter, EllipseIsSymmetricAndFitsItsBox) {
    for (const Rect& box : {Rect{1, 1, 9, 7}, Rect{0, 0, 11, 11}, Rect{2, 1, 4, 9}}) {
        Surface s = filled(12, 12, kWhite);
        Painter(s, nullptr, pen_and_brush(Pen::solid(kBlack), Brush::solid(kRed))).ellipse(box);
        EXPECT_EQ(painted_bounds(s, kWhite), box);
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x) {
                // Mirrors a pixel across the box. In {1, 1, 9, 7}, column 1 pairs with column 8
                // and row 1 with row 6.
                const int mx = box.left + box.right - 1 - x, my = box.top + box.bottom - 1 - y;
                EXPECT_EQ(color_at(s, x, y), color_at(s, mx, y)) << x << "," << y;
                EXPECT_EQ(color_at(s, x, y), color_at(s, x, my)) << x << "," << y;
            }
        // Small boxes can fill their corner pixel, so the corner and centre checks are made only
        // on boxes wider and taller than 4.
        if (box.width() > 4 && box.height() > 4) {
            EXPECT_EQ(color_at(s, box.left, box.top), kWhite);
            EXPECT_EQ(color_at(s, (box.left + box.right) / 2, (box.top + box.bottom) / 2), kRed);
        }
    }
    Surface s = filled(10, 8, kWhite);
    Painter(s, nullptr, pen_and_brush(Pen::solid(kBlack), Brush::solid(kRed)))
        .ellipse({0, 0, 10, 8});
    EXPECT_EQ(art(s, kLegend), "....##....\n"
                               ".###rr###.\n"
                               "#rrrrrrrr#\n"
                               "#rrrrrrrr#\n"
                               "#rrrrrrrr#\n"
                               "#rrrrrrrr#\n"
                               ".###rr###.\n"
                               "....##....\n");
}

TEST(Painter, RoundRectCorners) {
    Surface s = filled(10, 7, kWhite);
    Painter(s, nullptr, pen_and_brush(Pen::solid(kBlack), Brush::solid(kRed)))
        .round_rect({0, 0, 10, 7}, {4, 4});
    EXPECT_EQ(art(s, kLegend), "..######..\n"
                               "##rrrrrr##\n"
                               "#rrrrrrrr#\n"
                               "#rrrrrrrr#\n"
                               "#rrrrrrrr#\n"
                               "##rrrrrr##\n"
                               "..######..\n");
    Surface t = filled(12, 8, kWhite);
    Painter(t, nullptr, pen_and_brush(Pen::solid(kBlack), Brush::null_brush()))
        .round_rect({0, 0, 12, 8}, {6, 6});
    EXPECT_EQ(art(t, kLegend), "...######...\n"
                               ".##......##.\n"
                               "#..........#\n"
                               "#..........#\n"
                               "#..........#\n"
                               "#..........#\n"
                               ".##......##.\n"
                               "...######...\n");
}

TEST(Painter, LinesLeaveTheirEndPointOut) {
    struct Case {
        Point from, to;
        std::vector<Point> pixels;
    };
    // Each case lists every pixel expected to be drawn. The end point is never among them,
    // whatever the direction. The shallow diagonal from (4, 0) to (0, 2) takes one pixel per
    // column, so four pixels, and equal end points draw nothing.
    const std::vector<Case> cases{
        {{1, 1}, {4, 1}, {{1, 1}, {2, 1}, {3, 1}}},
        {{4, 1}, {1, 1}, {{4, 1}, {3, 1}, {2, 1}}},
        {{2, 0}, {2, 3}, {{2, 0}, {2, 1}, {2, 2}}},
        {{2, 4}, {2, 1}, {{2, 4}, {2, 3}, {2, 2}}},
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        {{4, 0}, {0, 2}, {{4, 0}, {3, 0}, {2, 1}, {1, 1}}},
        {{3, 3}, {3, 3}, {}},
    };
    for (const Case& c : cases) {
        Surface s = filled(6, 6, kWhite);
        Painter(s).line(c.from, c.to);
        Surface want = filled(6, 6, kWhite);
        for (Point p : c.pixels)
            want.set_pixel(p.x, p.y, 0);
        EXPECT_EQ(art(s, kLegend), art(want, kLegend)) << c.from.x << "," << c.from.y;
    }
}

TEST(Painter, StyledPensDashAndFillGapsInOpaqueMode) {
    struct Case {
        PenStyle style;
        BackgroundMode mode;
        const char* row;
    };
    // The line from 0 to 16 leaves out its end point, so column 16 stays white: that is the "."
    // appended to each row. Dot runs 3 on and 3 off. Opaque mode paints the gaps green, and a
    // solid pen has no gaps for the mode to affect.
    const std::array<Case, 4> cases{
        Case{PenStyle::Dot, BackgroundMode::Opaque, "###ggg###ggg###g"},
        Case{PenStyle::Dot, BackgroundMode::Transparent, "###...###...###."},
        Case{PenStyle::DashDot, BackgroundMode::Transparent, "#########......#"},
        Case{PenStyle::Solid, BackgroundMode::Opaque, "################"}};
    for (const Case& c : cases) {
        Surface s = filled(17, 1, kWhite);
        PaintAttributes a;
        a.pen = {c.style, 1, kBlack};
        a.background_mode = c.mode;
        a.background_color = kGreen;
        Painter(s, nullptr, a).line({0, 0}, {16, 0});
        EXPECT_EQ(art(s, kLegend), std::string(c.row) + ".\n");
    }
    // The pattern runs on around a polyline's corner.
    Surface s = filled(6, 3, kWhite);
    PaintAttributes a;
    a.pen = {PenStyle::Dot, 1, kBlack};
    a.background_mode = BackgroundMode::Transparent;
    const std::array<Point, 3> pts{Point{0, 0}, Point{4, 0}, Point{4, 3}};
    Painter(s, nullptr, a).polyline(pts);
    // The pattern counts on across the corner. The first segment covers places 0 to 3 (on, on, on,
    // off). The second starts at (4, 0) with places 4 to 6 (off, off, on), so only (4, 2) is
    // drawn.
    EXPECT_EQ(art(s, kLegend), "###...\n"
                               "......\n"
                               "....#.\n");
}

TEST(Painter, BinaryRasterOperations) {
    struct Case {
        Rop2 op;
        std::uint32_t dst, pen, expected;
    };
    // These are worked bit operations. XOR of 0x0F0F0F with 0xFF00FF gives 0xF00FF0, and the mask
    // (AND) gives 0x0F000F. Not ignores the pen, and White ignores both the pen and the
    // destination.
    const std::array<Case, 6> cases{Case{Rop2::CopyPen, 0x123456, 0xABCDEF, 0xABCDEF},
                                    Case{Rop2::XorPen, 0x0F0F0F, 0xFF00FF, 0xF00FF0},
                                    Case{Rop2::Not, 0x0F0F0F, 0xFF00FF, 0xF0F0F0},
                                    Case{Rop2::Nop, 0x0F0F0F, 0xFF00FF, 0x0F0F0F},
                                    Case{Rop2::MaskPen, 0x0F0F0F, 0xFF00FF, 0x0F000F},
                                    Case{Rop2::White, 0x0F0F0F, 0, 0xFFFFFF}};
    for (const Case& c : cases) {
        Surface s = Surface::create(4, 1);
        for (int x = 0; x < 4; ++x)
            s.set_pixel(x, 0, c.dst);
        PaintAttributes a;
        // The pen colour is built from the raw pixel value, so the expected values compare
        // directly with s.pixel.
        a.pen = Pen::solid(color_from_pixel(c.pen));
        a.rop2 = c.op;
        Painter(s, nullptr, a).line({0, 0}, {3, 0});
        EXPECT_EQ(s.pixel(1, 0), c.expected) << static_cast<int>(c.op);
        // The line's end point at column 3 keeps the destination under every operation.
        EXPECT_EQ(s.pixel(3, 0), c.dst) << "end point";
    }
    // An XOR line drawn twice leaves the picture as it was.
    Surface s = filled(8, 8, 0x00336699);
    PaintAttributes a;
    a.pen = Pen::solid(kWhite, 3);
    a.rop2 = Rop2::XorPen;
    Painter p(s, nullptr, a);
    p.line({1, 1}, {6, 5});
    // The surface holds 64 pixels. After one XOR pass fewer of them keep the fill, and after the
    // second pass all 64 do again.
    EXPECT_LT(count_pixels(s, s.bounds(), 0x00336699), 64);
    p.line({1, 1}, {6, 5});
    EXPECT_EQ(count_pixels(s, s.bounds(), 0x00336699), 64);
}

TEST(Painter, PolygonFillRules) {
    // A five-pointed star drawn in one stroke: its centre is wound twice.
    const std::array<Point, 5> star{Point{10, 0}, Point{16, 20}, Point{0, 7}, Point{20, 7},
                                    Point{4, 20}};
    // The star's centre at (10, 11) is wound twice. Alternate leaves it empty, while Winding fills
    // it. The tip at (10, 3) is inside under both rules, and (0, 20) is outside the star.
    for (PolyFillMode mode : {PolyFillMode::Alternate, PolyFillMode::Winding}) {
        Surface s = filled(21, 21, kWhite);
        Painter(s, nullptr, pen_and_brush(Pen::null_pen(), Brush::solid(kRed))).polygon(star, mode);
        EXPECT_EQ(color_at(s, 10, 11), mode == PolyFillMode::Winding ? kRed : kWhite);
        EXPECT_EQ(color_at(s, 10, 3), kRed);
        EXPECT_EQ(color_at(s, 0, 20), kWhite);
    }
    // The interior excludes the right and bottom edges; the pen draws on them.
    Surface s = filled(12, 12, kWhite);
    const std::array<Point, 4> square{Point{0, 0}, Point{10, 0}, Point{10, 10}, Point{0, 10}};
    Painter(s, nullptr, pen_and_brush(Pen::null_pen(), Brush::solid(kRed))).polygon(square);
    // With the null pen the fill stops before column 10 and row 10.
    EXPECT_EQ(painted_bounds(s, kWhite), (Rect{0, 0, 10, 10}));
    Painter(s, nullptr, pen_and_brush(Pen::solid(kBlack), Brush::solid(kRed))).polygon(square);
    // The pen then draws the edges along column 10 and row 10, widening the bounds to 11.
    EXPECT_EQ(painted_bounds(s, kWhite), (Rect{0, 0, 11, 11}));
    EXPECT_EQ(color_at(s, 5, 5), kRed);
    EXPECT_EQ(color_at(s, 10, 10), kBlack);
}

TEST(Painter, HatchBrushes) {
    for (int style = 0; style <= 5; ++style) {
        const auto hatch = static_cast<HatchStyle>(style);
        for (BackgroundMode mode : {BackgroundMode::Opaque, BackgroundMode::Transparent}) {
            Surface s = filled(16, 16, kWhite);
            PaintAttributes a;
            a.background_color = kGreen;
            a.background_mode = mode;
            a.brush_origin = {3, 5};
            Painter(s, nullptr, a).fill_rect({0, 0, 16, 16}, Brush::hatched(hatch, kRed));
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    // Adding 16 keeps the dividend positive before % 8. For x = 0 this gives (0 -
                    // 3 + 16) % 8 = 5, so each 8x8 tile starts at the brush origin (3, 5).
                    const int px = (x - 3 + 16) % 8, py = (y - 5 + 16) % 8;
                    // Bit 7 - px is read, so the top bit of a row is the tile's leftmost column.
                    const bool on = (hatch_row_bits(hatch, py) >> (7 - px)) & 1;
                    const ColorRef want =
                        on ? kRed : (mode == BackgroundMode::Opaque ? kGreen : kWhite);
                    ASSERT_EQ(color_at(s, x, y), want) << style << " at " << x << "," << y;
                }
        }
    }
    EXPECT_EQ(hatch_row_bits(HatchStyle::Cross, 4), 0xFF);
    EXPECT_EQ(hatch_row_bits(HatchStyle::DiagonalCross, 0), 0x81);
}

TEST(Painter, PatternBrushesTileFromTheBrushOrigin) {
    // A 3x2 colour pattern, anchored at (1, 1): pixel (x, y) shows pattern ((x-1) mod 3, (y-1) mod
    // 2).
    auto pattern = std::make_shared<Surface>(Surface::create(3, 2));
    const std::array<ColorRef, 6> colors{kRed, kGreen, kBlue, kBlack, kWhite, 0x00808080};
    for (int i = 0; i < 6; ++i)
        pattern->set_pixel(i % 3, i / 3, pixel_from_color(colors[i]));
    Surface s = filled(7, 5, kWhite);
    PaintAttributes a;
    a.brush_origin = {1, 1};
    Painter(s, nullptr, a).fill_rect({0, 0, 7, 5}, Brush::with_pattern(pattern));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            // In C++ the remainder of a negative number is negative, so the divisor is added and
            // the remainder taken again. For x = 0, -1 % 3 is -1, which becomes 2: column 0 shows
            // pattern column 2.
            const int px = ((x - 1) % 3 + 3) % 3, py = ((y - 1) % 2 + 2) % 2;
            EXPECT_EQ(color_at(s, x, y), colors[py * 3 + px]) << x << "," << y;
        }

    // A monochrome pattern paints 0 in the text colour and 1 in the background colour.
    auto mono = std::make_shared<Surface>(Surface::create(2, 1, PixelFormat::Mono));
    // Only pixel 1 of the mono pattern is set. Tiling it across 4 pixels gives text colour,
    // background, text colour, background.
    mono->set_pixel(1, 0, 0x00FFFFFF);
    Surface t = filled(4, 1, kWhite);
    PaintAttributes b;
    b.text_color = kRed;
    b.background_color = kGreen;
    Painter(t, nullptr, b).fill_rect({0, 0, 4, 1}, Brush::with_pattern(mono));
    EXPECT_EQ(art(t, kLegend), "rgrg\n");
}

TEST(Painter, FloodFill) {
    auto outlined = [] {
        Surface s = filled(9, 9, kWhite);
        Painter(s, nullptr, pen_and_brush(Pen::solid(kBlack), Brush::null_brush()))
            .rectangle({2, 2, 7, 7});
        return s;
    };
    {
        Surface s = outlined();
        Painter p(s, nullptr, pen_and_brush(Pen::solid(kBlack), Brush::solid(kRed)));
        // Border mode fills out to the black outline, which reaches exactly the 3x3 interior.
        // Starting on the outline itself fails.
        EXPECT_TRUE(p.flood_fill({4, 4}, kBlack, FloodFillMode::Border));
        EXPECT_EQ(count_pixels(s, s.bounds(), kRed), 9);
        EXPECT_EQ(count_pixels(s, {3, 3, 6, 6}, kRed), 9);
        EXPECT_FALSE(p.flood_fill({2, 2}, kBlack, FloodFillMode::Border));
    }
    {
        Surface s = outlined();
        Painter p(s, nullptr, pen_and_brush(Pen::solid(kBlack), Brush::solid(kRed)));
        EXPECT_TRUE(p.flood_fill({0, 0}, kWhite, FloodFillMode::Surface));
        // Surface mode fills the white connected to (0, 0). That is 81 pixels minus the 5x5
        // outlined box (16 outline pixels and 9 inside), so 56. The 9 inside are not reached, and
        // a start on black or off the surface fails.
        EXPECT_EQ(count_pixels(s, s.bounds(), kRed), 81 - 25);
        EXPECT_EQ(count_pixels(s, {3, 3, 6, 6}, kWhite), 9);
        EXPECT_FALSE(p.flood_fill({2, 2}, kWhite, FloodFillMode::Surface));
        EXPECT_FALSE(p.flood_fill({-1, 40}, kWhite, FloodFillMode::Surface));
    }
}

TEST(Painter, RegionsFramesAndFocusRectangles) {
    Surface s = filled(9, 7, kWhite);
    Painter p(s);
    // A frame 2 wide and 1 high: columns 1 to 2 and 6 to 7 on the side, and rows 1 and 5 along the
    // top and bottom.
    p.frame_region(Region(Rect{1, 1, 8, 6}), Brush::solid(kRed), 2, 1);
    EXPECT_EQ(art(s, kLegend), ".........\n"
                               ".rrrrrrr.\n"
                               ".rr...rr.\n"
                               ".rr...rr.\n"
                               ".rr...rr.\n"
                               ".rrrrrrr.\n"
                               ".........\n");

    // Wide frames on a region with a hole: the hole gets its own frame.
    Region ring(Rect{0, 0, 9, 7});
    ring.subtract(Rect{4, 3, 5, 4});
    for (int w = 1; w <= 5; ++w) {
        Surface g = filled(9, 7, kWhite);
        Painter(g).frame_region(ring, Brush::solid(kRed), w, 1);
        for (int x = 0; x < 9; ++x) {
            // Row 1 lies outside the hole's rows: only the outer frame, w wide on each side.
            const bool outer = x < w || x >= 9 - w;
            EXPECT_EQ(color_at(g, x, 1), outer ? kRed : kWhite) << w << " at " << x;
            // Row 3 holds the hole: pixels within w columns of it are frame as well.
            const bool near_hole = std::abs(x - 4) <= w && x != 4;
            EXPECT_EQ(color_at(g, x, 3), x == 4 ? kWhite : (outer || near_hole ? kRed : kWhite))
                << w << " at " << x;
        }
    }

    Surface f = filled(6, 5, kWhite);
    Painter q(f);
    q.focus_rect({0, 0, 6, 5});
    // The focus rectangle sets every other pixel along the border.
    EXPECT_EQ(art(f, kLegend), "#.#.#.\n"
                               ".....#\n"
                               "#.....\n"
                               ".....#\n"
                               "#.#.#.\n");
    q.focus_rect({0, 0, 6, 5});
    // A second pass over the same rectangle restores all 6 x 5 = 30 white pixels, so the focus
    // rectangle inverts rather than paints.
    EXPECT_EQ(count_pixels(f, f.bounds(), kWhite), 30);
}

TEST(Painter, MonochromeSurfacesHoldOnlyBlackAndWhite) {
    Surface s = Surface::create(4, 2, PixelFormat::Mono);
    Painter p(s);
    // On a mono surface, light grey is stored as white and dark grey as black.
    p.fill_rect({0, 0, 2, 2}, Brush::solid(0x00C0C0C0));
    p.fill_rect({2, 0, 4, 2}, Brush::solid(0x00404040));
    EXPECT_EQ(s.pixel(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(s.pixel(3, 1), 0u);
    // set_pixel returns the colour actually stored, which is black for red on a mono surface.
    EXPECT_EQ(p.set_pixel({1, 1}, kRed), kBlack);
}

TEST(Painter, HugeOrDegenerateGeometryIsHarmless) {
    Surface s = filled(8, 8, kWhite);
    Painter p(s, nullptr, pen_and_brush(Pen::solid(kBlack, 5), Brush::solid(kRed)));
    // None of these calls may crash or draw outside the 8x8 surface: coordinates near the int
    // limits, a two-point polygon, empty point lists, a negative corner size and an empty region.
    p.line({-2000000000, -2000000000}, {2000000000, 2000000000});
    p.ellipse({-2000000000, 0, 2000000000, 8});
    const std::array<Point, 2> two{Point{1, 1}, Point{5, 5}};
    p.polygon(two);
    p.polygon(std::span<const Point>{});
    p.polyline(std::span<const Point>{});
    p.round_rect({1, 1, 6, 6}, {-5, 100});
    p.frame_region(Region(), Brush::solid(kRed), 3, 3);
    const Rect everything{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    p.frame_rect(everything, Brush::solid(kRed));
    p.invert_rect(everything);
    p.focus_rect(everything);
    p.focus_rect(everything);
    // A cross hatch over the 8x8 surface gives one 8-pixel row and one 8-pixel column that share a
    // pixel: 8 + 8 - 1 = 15.
    p.fill_rect(everything, Brush::hatched(HatchStyle::Cross, kRed));
    EXPECT_EQ(count_pixels(s, s.bounds(), kRed), 15); // one row and one column of the hatch
    EXPECT_FALSE(p.flood_fill({100, 100}, kWhite, FloodFillMode::Surface));
    // A default-constructed Surface is painted only to check that this is harmless. Nothing is
    // read back from it.
    Surface empty;
    Painter(empty).fill_rect({0, 0, 10, 10}, Brush::solid(kRed));
}

} // namespace
} // namespace korvel::platform::gfx
