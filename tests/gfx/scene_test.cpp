// A small scene compared with a checked-in reference picture, and PNG files.
#include "gfx_test_util.h"

#include "platform/gfx/painter.h"
#include "platform/gfx/raster.h"
#include "platform/gfx/system_colors.h"
#include "platform/gfx/text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>

namespace korvel::platform::gfx {
namespace {

using namespace testing;

// Draws onto a 240×160 button-face surface through one Painter whose attributes persist between
// calls, so each shape uses the pen and brush set most recently before it; both scene tests render
// afresh and must get the same picture.
Surface render_scene() {
    Surface s = filled(240, 160, system_color(SystemColor::ButtonFace));
    Painter p(s);

    // Rectangles: a framed white panel, a sunken box, a hatched block.
    p.attributes().pen = Pen::solid(kBlack);
    p.attributes().brush = Brush::solid(kWhite);
    // The right and bottom edges are excluded: the black frame ends at column 111, as SpotChecks
    // confirms.
    p.rectangle({8, 8, 112, 72});
    p.attributes().pen = Pen::solid(system_color(SystemColor::ButtonShadow));
    p.line({120, 72}, {120, 8});
    p.line({120, 8}, {200, 8});
    p.attributes().pen = Pen::solid(kWhite);
    p.line({120, 72}, {200, 72});
    p.line({200, 72}, {200, 7});
    // This takes effect for the hatched fill that follows and stays in force for all later Painter
    // calls.
    p.attributes().background_color = 0x00E0E0FF;
    p.fill_rect({124, 12, 196, 40}, Brush::hatched(HatchStyle::DiagonalCross, 0x00800000));

    // Rounded rectangles with a gradient-free fill and a wide outline; an ellipse.
    p.attributes().pen = Pen::solid(0x007B6D63);
    p.attributes().brush = Brush::solid(0x0000D7FF);
    p.round_rect({124, 44, 196, 68}, {10, 10});
    // A pen 3 pixels wide for the second rounded rectangle's outline.
    p.attributes().pen = Pen::solid(0x00004000, 3);
    p.attributes().brush = Brush::solid(0x0080FF80);
    p.round_rect({12, 84, 100, 148}, {24, 24});
    p.attributes().pen = Pen::solid(kBlack);
    p.attributes().brush = Brush::solid(0x00FF8000);
    p.ellipse({30, 96, 82, 136});

    // A dotted polyline and a polygon.
    p.attributes().pen = {PenStyle::Dot, 1, kBlack};
    // This stays in force for the rest of the Painter's drawing, the polygon included.
    p.attributes().background_mode = BackgroundMode::Transparent;
    const std::array<Point, 3> zigzag{Point{110, 150}, Point{140, 90}, Point{170, 150}};
    p.polyline(zigzag);
    p.attributes().pen = Pen::solid(kBlue);
    p.attributes().brush = Brush::solid(0x0000FFFF);
    // The five points trace a self-intersecting star; under Winding its central pentagon is filled
    // as well.
    const std::array<Point, 5> star{Point{205, 80}, Point{217, 116}, Point{186, 94}, Point{224, 94},
                                    Point{193, 116}};
    p.polygon(star, PolyFillMode::Winding);

    // Text in two fonts, a prefixed label and a rotated caption.
    LogicalFont small;
    small.face_name = "Ms Sans Serif";
    // A negative height asks for the character height, so the cell comes out taller than 12 (14
    // under the pinned fonts).
    small.height = -12;
    LogicalFont large;
    large.face_name = "Times New Roman";
    large.height = -18;
    large.weight = 700;
    large.italic = true;
    large.underline = true;
    LogicalFont turned = small;
    turned.face_name = "Tahoma";
    // 900 turns the baseline upwards, so "Rotated" rises from its reference point near the bottom
    // edge.
    turned.escapement = 900;
    const auto f_small = Font::create(small), f_large = Font::create(large),
               f_turned = Font::create(turned);
    TextStyle style;
    style.background_mode = BackgroundMode::Transparent;
    text_out(s, nullptr, *f_large, style, {14, 12}, "Korvel");
    style.color = 0x00800000;
    text_out(s, nullptr, *f_small, style, {14, 40}, "Hello, world");
    TextStyle opaque;
    opaque.background_color = system_color(SystemColor::Highlight);
    opaque.color = system_color(SystemColor::HighlightText);
    text_out(s, nullptr, *f_small, opaque, {14, 54}, "Selected");
    Rect label{124, 44, 196, 68};
    // The label rectangle matches the first rounded rectangle's bounds; the ampersand marks a
    // prefix and is not drawn.
    draw_text(s, nullptr, *f_small, style, label, "&Open file",
              draw_text_flags::SingleLine | draw_text_flags::Center | draw_text_flags::VCenter);
    style.color = kBlack;
    text_out(s, nullptr, *f_turned, style, {226, 150}, "Rotated");

    // A half-transparent red square, premultiplied, blended over the panel's corner.
    Surface square = filled(40, 40, 0x00000080, 128);
    alpha_blend(s, {80, 50, 40, 40}, square, {0, 0, 40, 40}, 255, AlphaMode::PerPixel);

    // A focus rectangle around the label.
    p.focus_rect({122, 42, 198, 70});
    return s;
}

TEST(Scene, MatchesTheReferencePicture) {
    const Surface scene = render_scene();
    // Writing the output first leaves a picture to inspect when the comparison fails.
    ASSERT_TRUE(write_png(scene, output_path("scene.png")));
    const std::string reference = KORVEL_TEST_DATA "/gfx/scene.png";
    // With KORVEL_UPDATE_REFERENCE set, the reference is overwritten and the test skips instead of
    // comparing the picture with itself.
    if (std::getenv("KORVEL_UPDATE_REFERENCE")) {
        ASSERT_TRUE(write_png(scene, reference));
        GTEST_SKIP() << "reference picture rewritten: " << reference;
    }
    const Surface expected = read_png(reference);
    ASSERT_FALSE(expected.empty()) << "missing reference picture " << reference;
    // Glyph edges may move by a shade between FreeType versions; shapes must not.
    const SurfaceDifference diff = compare_surfaces(scene, expected, 24);
    EXPECT_TRUE(diff.same_size);
    // At most 40 pixels may differ beyond the tolerance of 24 handed to compare_surfaces.
    EXPECT_LE(diff.differing_pixels, 40) << "first difference at " << diff.first.x << ","
                                         << diff.first.y << "; see " << output_path("scene.png");
}

TEST(Scene, SpotChecks) {
    const Surface s = render_scene();
    EXPECT_EQ(color_at(s, 8, 8), kBlack);    // panel corner
    EXPECT_EQ(color_at(s, 111, 20), kBlack); // panel's last column: right edge excluded
    EXPECT_EQ(color_at(s, 112, 20), system_color(SystemColor::ButtonFace));
    EXPECT_EQ(color_at(s, 56, 116), 0x00FF8000u); // ellipse centre
    // Premultiplied red 128 at alpha 128: over white -> (255, 127, 127), over the face
    // (192, 192, 192) -> (224, 96, 96).
    EXPECT_EQ(color_at(s, 100, 60), 0x007F7FFFu);
    EXPECT_EQ(color_at(s, 115, 80), 0x006060E0u);
}

TEST(Png, RoundTripAndBadFiles) {
    Surface s = Surface::create(5, 3);
    for (int i = 0; i < 15; ++i)
        s.data()[i] = 0x01020304u * static_cast<std::uint32_t>(i + 1);
    const std::string rgba = output_path("roundtrip-rgba.png"),
                      rgb = output_path("roundtrip-rgb.png");
    ASSERT_TRUE(write_png(s, rgba, PngChannels::Rgba));
    ASSERT_TRUE(write_png(s, rgb, PngChannels::Rgb));
    const Surface a = read_png(rgba), b = read_png(rgb);
    EXPECT_TRUE(compare_surfaces(s, a, 0, CompareChannels::ColorAndAlpha).matches());
    EXPECT_TRUE(compare_surfaces(s, b, 0, CompareChannels::Color).matches());
    // The Rgb file stores no alpha, so only colour is compared and alpha reads back as 255.
    EXPECT_EQ(alpha_at(b, 2, 2), 255);

    EXPECT_TRUE(read_png(output_path("does-not-exist.png")).empty());
    const std::string junk = output_path("junk.png");
    // A valid signature followed by junk must still read as an empty surface.
    std::ofstream(junk) << "\x89PNG\r\n\x1a\nnot really";
    EXPECT_TRUE(read_png(junk).empty());
    EXPECT_FALSE(write_png(Surface{}, output_path("empty.png")));
    EXPECT_FALSE(write_png(s, "/nonexistent-dir/x.png"));

    const Surface other = filled(5, 3, kRed);
    EXPECT_FALSE(compare_surfaces(s, filled(4, 3, kRed)).same_size);
    EXPECT_EQ(compare_surfaces(other, filled(5, 3, kRed)).differing_pixels, 0);
    // The area is cut to the surface: rows 0 and 1 by 5 columns give 10.
    EXPECT_EQ(count_pixels(other, {-10, -10, 100, 2}, kRed), 10);
}

} // namespace
} // namespace korvel::platform::gfx
