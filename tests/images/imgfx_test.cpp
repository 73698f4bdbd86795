// Gradients, effects, captures and rounded shapes: the arithmetic on plain values and the same
// through device contexts and bitmaps, checked on pixels.
#include "images_test_util.h"

#include "winapi/bitmaps.h"
#include "winapi/gdiobj.h"
#include "winapi/imgfx.h"

#include <algorithm>

using namespace images_test;
using namespace korvel;

namespace {

// Colours in the 0x00BBGGRR form that Canvas::at and color_of answer, so pixel checks compare them
// directly.
constexpr pf::ColorRef kRedC = pf::rgb(255, 0, 0);
constexpr pf::ColorRef kWhiteC = pf::rgb(255, 255, 255);
constexpr pf::ColorRef kGreenC = pf::rgb(0, 160, 0);

// True when the resource list holds an entry for handle h whose type text equals label exactly,
// such as "BMP -> BrightImg". The tests use it to see whether an object a call returns was
// recorded.
bool recorded(Handle h, const std::string& label) {
    const auto& r = KvResources();
    return std::any_of(r.begin(), r.end(),
                       [&](const ResourceEntry& e) { return e.hHandle == h && e.cType == label; });
}

// Each Effects test runs headless, and its TearDown fails the test if any graphics object, DC or
// memory block outlives it.
class Effects : public ImagesTest {};

// ---- gradients -------------------------------------------------------------------------------

TEST_F(Effects, VerticalGradientRowsFollowTheFixedPointSteps) {
    Canvas canvas(52, 12, kWhiteC);
    // The rectangle reads {top, left, bottom, right}. Vertically this paints rows 0 to 10 with the
    // bottom included and columns 0 to 49 with the right edge left out.
    GRADIENT(canvas.dc(), {0, 0, 10, 50}, 0, 0xFF, true);
    // Row y gets y * (255 * 256 / 10) / 256, truncated. For row 3 that is 3 * 6528 / 256 = 76.5,
    // so 76. Row 10 repeats 229 because the last band is two rows tall.
    const int expected[] = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229, 229};
    for (int y = 0; y <= 10; ++y) {
        EXPECT_EQ(canvas.at(0, y), pf::rgb(expected[y], 0, 0)) << "row " << y;
        EXPECT_EQ(canvas.at(49, y), pf::rgb(expected[y], 0, 0)) << "row " << y;
        EXPECT_EQ(canvas.at(50, y), kWhiteC) << "the right edge is exclusive";
    }
    EXPECT_EQ(canvas.at(0, 11), kWhiteC);
    // Ten bands for a height of 10. Each band spans its own row and the next (top y, bottom y +
    // 2), so the next band paints over the overlap and band 9 reaches row 10.
    const auto fills = imgfx::gradient_fills(0, 0, 50, 10, 0, 0xFF, true);
    ASSERT_EQ(fills.size(), 10u);
    EXPECT_EQ(fills[0], (imgfx::Fill{0, 0, 50, 2, 0}));
    EXPECT_EQ(fills[9], (imgfx::Fill{0, 9, 50, 11, 229}));
}

TEST_F(Effects, HorizontalGradientPaintsColumnsInclusive) {
    Canvas canvas(12, 6, kWhiteC);
    // Horizontally the inclusion flips: columns 0 to 10 are painted with the right included, and
    // rows 0 to 4 with the bottom left out.
    GRADIENT(canvas.dc(), {0, 0, 5, 10}, pf::rgb(0, 0, 0), pf::rgb(0, 200, 0), false);
    for (int x = 0; x <= 10; ++x) {
        // The step is 200 * 256 / 10 = 5120, so column 3 gets 3 * 5120 / 256 = 60. Column 10
        // repeats column 9 (180) through the same two-wide last band.
        const int g = std::min(x, 9) * (200 * 256 / 10) / 256;
        EXPECT_EQ(canvas.at(x, 0), pf::rgb(0, g, 0)) << "column " << x;
        EXPECT_EQ(canvas.at(x, 4), pf::rgb(0, g, 0)) << "column " << x;
        EXPECT_EQ(canvas.at(x, 5), kWhiteC) << "the bottom edge is exclusive";
    }
    EXPECT_EQ(canvas.at(11, 0), kWhiteC);
}

TEST_F(Effects, EmptyOrInvertedExtentsPaintNothing) {
    // Arguments are (top, left, bottom, right). Equal edges give no bands, and an inverted extent
    // must give none rather than a huge count.
    EXPECT_TRUE(imgfx::gradient_fills(0, 5, 10, 5, 0, 0xFF, true).empty());
    EXPECT_TRUE(imgfx::gradient_fills(0, 5, 10, 4, 0, 0xFF, true).empty()) << "not 65535 bands";
    EXPECT_TRUE(imgfx::gradient_fills(3, 0, 2, 10, 0, 0xFF, false).empty());
    // An extent of 70000 rows is refused outright.
    EXPECT_TRUE(imgfx::gradient_fills(0, 0, 10, 70000, 0, 0xFF, true).empty());
    Canvas canvas(4, 4, kWhiteC);
    // Top 3 and bottom 2 are inverted, so the canvas must stay white.
    GRADIENT(canvas.dc(), {3, 0, 2, 4}, 0, 0xFF, true);
    EXPECT_EQ(canvas.at(0, 2), kWhiteC);
}

TEST_F(Effects, GradientFillSplitsTheExtentIntoBands) {
    const Color a = pf::rgb(200, 200, 200), b = pf::rgb(240, 240, 240), c = pf::rgb(255, 255, 255);
    using P = imgfx::Piece;
    struct Case {
        const char* name;
        GradientDesc bands;
        std::vector<P> pieces;
    };
    // Pieces are {top, left, bottom, right} split along rows. Each band takes its fraction of the
    // extent, and the last piece always runs to the far edge, which is why a single 0.3 band
    // covers rows 0 to 99.
    const Case cases[] = {
        {"two halves",
         {{0.5, a, b}, {0.5, b, c}},
         {{{0, 0, 49, 30}, a, b}, {{50, 0, 99, 30}, b, c}}},
        {"one band of 0.3 covers everything", {{0.3, a, b}}, {{{0, 0, 99, 30}, a, b}}},
        {"a band of 0 is skipped",
         {{0.5, a, b}, {0.0, 1, 2}, {0.5, b, c}},
         {{{0, 0, 49, 30}, a, b}, {{50, 0, 99, 30}, b, c}}},
        {"a band ending where it starts paints nothing; the next starts a row further",
         {{0.5, a, b}, {0.01, 1, 2}, {0.49, b, c}},
         {{{0, 0, 49, 30}, a, b}, {{51, 0, 99, 30}, b, c}}},
        {"thirds fall on truncated edges",
         {{1 / 3.0, a, b}, {1 / 3.0, b, c}, {1 / 3.0, c, a}},
         {{{0, 0, 32, 30}, a, b}, {{33, 0, 65, 30}, b, c}, {{66, 0, 99, 30}, c, a}}},
        {"no bands", {}, {}},
    };
    // Thirds of 100 rows end at 32 and 65 by truncation, and the third piece is stretched to 99. A
    // 0.01 band starts and ends on row 50, so it is dropped, but the next piece still starts at
    // 51.
    for (const Case& k : cases)
        EXPECT_EQ(imgfx::gradient_pieces(0, 0, 99, 30, k.bands, true), k.pieces) << k.name;
    // Horizontally the split runs over columns 10 to 29: two halves of ten columns each, 10 to 19
    // and 20 to 29.
    EXPECT_EQ(imgfx::gradient_pieces(0, 10, 20, 29, {{0.5, a, b}, {0.5, b, c}}, false),
              (std::vector<P>{{{0, 10, 20, 19}, a, b}, {{0, 20, 20, 29}, b, c}}));

    // Painted: the folder's two halves, light grey to near white to white.
    Canvas canvas(30, 101, pf::rgb(0, 0, 255));
    // Painted on a blue canvas 30 wide and 101 high, so any row or column the pieces miss stays
    // visibly blue.
    GRADIENTFILL(canvas.dc(), 0, 0, 99, 30, {{0.5, a, b}, {0.5, b, c}});
    canvas.save("gradientfill-two-bands.png");
    EXPECT_EQ(canvas.at(5, 0), a);
    // The first band never quite reaches its end colour: its last row is 239, not b's 240.
    EXPECT_EQ(canvas.at(5, 49), pf::rgb(239, 239, 239));
    EXPECT_EQ(canvas.at(5, 50), b);
    EXPECT_EQ(canvas.at(29, 99), pf::rgb(254, 254, 254));
    // Row 100 lies past the bottom edge of 99, so it keeps the blue background.
    EXPECT_EQ(canvas.at(5, 100), pf::rgb(0, 0, 255));

    Canvas skipped(4, 101, pf::rgb(0, 0, 255));
    GRADIENTFILL(skipped.dc(), 0, 0, 99, 4, {{0.5, a, b}, {0.01, 1, 2}, {0.49, b, c}});
    // The row used up by the empty band keeps the background colour, and the next band starts one
    // row lower.
    EXPECT_EQ(skipped.at(0, 50), pf::rgb(0, 0, 255)) << "the row of the empty band";
    EXPECT_EQ(skipped.at(0, 51), b);
}

TEST_F(Effects, GradientBrushHoldsTheGradientOverItsRows) {
    const GradientDesc bands = {{1.0, pf::rgb(0, 0, 0), pf::rgb(200, 0, 0)}};
    // An extent of 30 by 20. The brush's bitmap repeats every 20 rows, so canvas row 20 shows row
    // 0 again.
    const Handle brush = GRADIENTBRUSH(0, 0, 0, 30, 20, bands, true);
    ASSERT_NE(brush, 0u);
    EXPECT_TRUE(recorded(brush, "BRUSH"));
    Canvas canvas(30, 40, kWhiteC);
    pf::fill_rect(canvas.dc(), pf::Rect{0, 0, 30, 40}, brush);
    // The gradient is computed over rows 0 to 20 (21 rows, 20 bands); row 20 is cut off.
    const auto fills = imgfx::gradient_fills(0, 0, 30, 20, 0, pf::rgb(200, 0, 0), true);
    // The brush rows should match the first 20 fills of a plain gradient over the same extent;
    // fill 20's row is cut off.
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(canvas.at(7, y), fills[static_cast<std::size_t>(y)].color) << "row " << y;
    EXPECT_EQ(canvas.at(7, 20), canvas.at(7, 0)) << "the pattern repeats";
    // A zero extent or one of 70000 produces no brush.
    EXPECT_EQ(GRADIENTBRUSH(0, 0, 0, 0, 20, bands, true), 0u);
    EXPECT_EQ(GRADIENTBRUSH(0, 0, 0, 70000, 20, bands, true), 0u);
    DELETEOBJECT(brush);
}

TEST_F(Effects, GradientBrushHoldsWhatGradientFillDraws) {
    const Color a = pf::rgb(255, 215, 0), b = pf::rgb(205, 173, 0), c = pf::rgb(100, 149, 237);
    // The middle band's start colour has its top byte set. Both paths below must still agree pixel
    // for pixel.
    const GradientDesc bands = {{0.25, a, b}, {0.5, b | 0xFF000000u, c}, {0.25, c, a}};
    for (const bool vertical : {true, false}) {
        // Wide, tall and tiny extents, with odd sizes so that truncation at band edges shows up.
        for (const auto& [w, h] : {std::pair{131, 25}, std::pair{25, 97}, std::pair{3, 2}}) {
            const Handle brush = GRADIENTBRUSH(0, 0, 0, w, h, bands, vertical);
            ASSERT_NE(brush, 0u);
            // Drawn on black, as the brush's fresh bitmap is where no band reaches.
            Canvas from_brush(w, h, kWhiteC), drawn(w, h, 0);
            pf::fill_rect(from_brush.dc(), pf::Rect{0, 0, w, h}, brush);
            // GRADIENTFILL takes (top, left, bottom, right), hence 0, 0, h, w against the brush's
            // width and height.
            GRADIENTFILL(drawn.dc(), 0, 0, h, w, bands, vertical);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(from_brush.at(x, y), drawn.at(x, y))
                        << x << "," << y << " of " << w << "x" << h
                        << (vertical ? " vertical" : " horizontal");
            DELETEOBJECT(brush);
        }
    }
}

TEST_F(Effects, RadialGradientCentreAndCorners) {
    const Color centre = pf::rgb(255, 255, 255), corner = pf::rgb(0, 0, 128);
    // Kind 2 answers a bitmap over the rectangle. The centre colour sits at the middle pixel (50,
    // 50) and the corner colour at all four corners.
    const Handle bmp = RADIALGRADIENT(0, {0, 0, 101, 101}, centre, corner, 0, 0, 2);
    ASSERT_NE(bmp, 0u);
    EXPECT_EQ(color_of(bmp, 50, 50), centre);
    for (auto [x, y] : {std::pair{0, 0}, {100, 0}, {0, 100}, {100, 100}})
        EXPECT_EQ(color_of(bmp, x, y), corner) << x << "," << y;
    // The fourth byte of the result is 0.
    EXPECT_EQ(alpha_of(bmp, 10, 10), 0);
    // The bitmap is not recorded as "BMP", so it is released with pf::delete_object instead of
    // DELETEOBJECT.
    EXPECT_FALSE(recorded(bmp, "BMP"));
    pf::gfx::write_png(*pf::bitmap_pixels(bmp), picture_path("radialgradient.png"));
    pf::delete_object(bmp);

    // Offsets move the centre.
    const Handle moved = RADIALGRADIENT(0, {0, 0, 101, 101}, centre, corner, 20, -10, 2);
    // Offsets of x + 20 and y - 10 move the centre from (50, 50) to (70, 40).
    EXPECT_EQ(color_of(moved, 70, 40), centre);
    pf::delete_object(moved);

    // Kind 1 is a brush; any other kind paints the rectangle and answers 0.
    const Handle brush = RADIALGRADIENT(0, {0, 0, 10, 10}, centre, corner, 0, 0, 1);
    EXPECT_EQ(pf::object_type(brush), pf::GdiType::Brush);
    pf::delete_object(brush);
    Canvas canvas(12, 12, kRedC);
    // With the default kind the call paints into the DC and answers 0. The rectangle {1, 1, 11,
    // 11} leaves pixel (0, 0) red.
    EXPECT_EQ(RADIALGRADIENT(canvas.dc(), {1, 1, 11, 11}, centre, corner), 0u);
    EXPECT_EQ(canvas.at(5, 5), centre) << "the pattern starts at the brush origin";
    EXPECT_EQ(canvas.at(0, 0), kRedC);

    // Too small to have a radius: the centre colour, no division by zero.
    const Handle dot = RADIALGRADIENT(0, {0, 0, 1, 1}, centre, corner, 3, 3, 2);
    EXPECT_EQ(color_of(dot, 0, 0), centre);
    pf::delete_object(dot);
    // A zero-height rectangle yields no bitmap.
    EXPECT_EQ(RADIALGRADIENT(0, {0, 0, 0, 10}, centre, corner, 0, 0, 2), 0u);
}

// ---- effects ---------------------------------------------------------------------------------

TEST_F(Effects, BrightImgAddsTheLevelWithinTheByte) {
    const Handle src = bitmap_of(2, 1, {0x00FAC80Au /* r 250 g 200 b 10 */, 0x00000000u});
    struct Case {
        int level;
        bool alpha;
        std::uint32_t first, second;
    };
    // Each channel gains the level and is clamped to 0..255. With level 40, red 0xFA becomes 0xFF,
    // green 0xC8 becomes 0xF0 and blue 0x0A becomes 0x32. With level -40, blue drops to 0. The
    // fourth byte moves only when alpha is asked for: 0 + 40 = 0x28.
    for (const Case& c :
         {Case{40, false, 0x00FFF032, 0x00282828}, Case{-40, false, 0x00D2A000, 0x00000000},
          Case{40, true, 0x28FFF032, 0x28282828}}) {
        const Handle out = BRIGHTIMG(0, src, c.level, c.alpha);
        ASSERT_NE(out, 0u);
        EXPECT_TRUE(recorded(out, "BMP -> BrightImg"));
        // The result must be a DIB section, so its bits pointer is not null.
        EXPECT_NE(pf::bitmap_info(out)->bits, nullptr) << "a DIB section";
        EXPECT_EQ(pf::bitmap_pixels(out)->pixel(0, 0), c.first) << c.level;
        EXPECT_EQ(pf::bitmap_pixels(out)->pixel(1, 0), c.second) << c.level;
        DELETEOBJECT(out);
    }
    EXPECT_EQ(pf::bitmap_pixels(src)->pixel(0, 0), 0x00FAC80Au) << "the source is unchanged";
    const Handle brush = pf::create_solid_brush(0);
    // A brush handle and an unknown handle are both refused with 0.
    EXPECT_EQ(BRIGHTIMG(0, brush, 40), 0u);
    EXPECT_EQ(BRIGHTIMG(0, 0x12345, 40), 0u);
    pf::delete_object(brush);
    pf::delete_object(src);
}

TEST(BrightenArithmetic, EveryByteIsTheClampedSum) {
    imgfx::Image src = imgfx::Image::create(256, 1);
    for (std::uint32_t v = 0; v < 256; ++v)
        src.pixels[v] = v * 0x01010101u;
    for (int level : {-300, -255, -128, -40, -1, 0, 1, 40, 127, 128, 255, 300})
        for (bool alpha : {false, true}) {
            imgfx::Image out = imgfx::Image::create(256, 1);
            imgfx::brighten(src.view(), out.view(), level, alpha);
            for (int v = 0; v < 256; ++v) {
                const std::uint32_t c = static_cast<std::uint32_t>(std::clamp(v + level, 0, 255));
                // The expected pixel repeats clamp(v + level) in the three colour bytes. The
                // fourth byte holds it only when alpha is set and is 0 otherwise, even though the
                // source's fourth byte is v. For example, v = 250 at level 40 gives 255.
                const std::uint32_t want = c * 0x010101u | (alpha ? c << 24 : 0);
                ASSERT_EQ(out.at(v, 0), want) << "byte " << v << " level " << level;
            }
        }
}

TEST_F(Effects, ResizeImgSamplesNearestPixels) {
    std::vector<std::uint32_t> row;
    for (std::uint32_t i = 0; i < 10; ++i)
        row.push_back(i | 0x11000000u);
    const Handle ten = bitmap_of(10, 1, row);
    // Resizing to the same size is not an identity. Column 0 keeps pixel 0 and every other column
    // x reads source x - 1, while the 0x11 top byte is kept.
    const Handle same = RESIZEIMG(ten, 10, 1);
    ASSERT_NE(same, 0u);
    EXPECT_TRUE(recorded(same, "BMP -> ResizeImg"));
    const std::uint32_t expected[] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(pf::bitmap_pixels(same)->pixel(x, 0), expected[x] | 0x11000000u) << x;

    const Handle three = bitmap_of(3, 4, std::vector<std::uint32_t>(12, 0x00123456));
    // A 50 percent resize truncates 3 x 4 to 1 x 2.
    const Handle half = RESIZEIMG(three, 50);
    EXPECT_EQ(NBMPWIDTH(half), 1);
    EXPECT_EQ(NBMPHEIGHT(half), 2);
    std::vector<std::uint32_t> sq(16);
    for (std::uint32_t i = 0; i < 16; ++i)
        sq[i] = i;
    const Handle four = bitmap_of(4, 4, sq);
    const Handle two = RESIZEIMG(four, 50);
    // Halving a 4 x 4 picture samples every second pixel. Result (1, 1) reads source (2, 2), which
    // is 2 * 4 + 2 = 10.
    EXPECT_EQ(pf::bitmap_pixels(two)->pixel(1, 1), 10u) << "every second pixel";
    const Handle twice = RESIZEIMG(four, 200);
    EXPECT_EQ(NBMPWIDTH(twice), 8);
    // Doubling gives 8 x 8, and the last pixel (7, 7) maps back to source (3, 3), which is 15.
    EXPECT_EQ(pf::bitmap_pixels(twice)->pixel(7, 7), 15u);

    // A negative or zero percentage, a dimension above 65535, an unknown handle or a null handle
    // all answer 0.
    EXPECT_EQ(RESIZEIMG(ten, -5), 0u);
    EXPECT_EQ(RESIZEIMG(ten, 0), 0u);
    EXPECT_EQ(RESIZEIMG(ten, 70000, 2), 0u) << "sizes above 65535 are refused";
    EXPECT_EQ(RESIZEIMG(0x12345, 50), 0u);
    EXPECT_EQ(RESIZEIMG(0, 50), 0u);
    for (Handle h : {same, half, two, twice})
        DELETEOBJECT(h);
    for (Handle h : {ten, three, four})
        pf::delete_object(h);
}

TEST_F(Effects, ResizeBitmapModes) {
    using S = std::array<double, 2>;
    // Mode 3 fits inside 40 x 40 and keeps the aspect ratio: 100 x 50 becomes 40 x 20. Mode 2
    // takes the height and scales the width to 80. Mode 1 takes the target as given.
    EXPECT_EQ(imgfx::resize_bitmap_size(100, 50, 40, 40, 3), (S{40, 20}));
    EXPECT_EQ(imgfx::resize_bitmap_size(100, 50, 40, 40, 2), (S{80, 40}));
    EXPECT_EQ(imgfx::resize_bitmap_size(100, 50, 40, 40, 1), (S{40, 40}));
    // No mode acts like mode 1, and mode 7 acts like mode 2.
    EXPECT_EQ(imgfx::resize_bitmap_size(100, 50, 40, 40, std::nullopt), (S{40, 40}));
    EXPECT_EQ(imgfx::resize_bitmap_size(100, 50, std::nullopt, std::nullopt, 1), (S{100, 50}));
    // When both targets are absent or 0 the source size is kept. A single 0 target passes through
    // as 0.
    EXPECT_EQ(imgfx::resize_bitmap_size(100, 50, 0, 0, 1), (S{100, 50})); // 0 is empty too
    EXPECT_EQ(imgfx::resize_bitmap_size(100, 50, 0, 20, 1), (S{0, 20}));
    EXPECT_EQ(imgfx::resize_bitmap_size(100, 50, 40, 40, 7), (S{80, 40}));
    // A zero source width answers an empty result instead of dividing by zero.
    EXPECT_FALSE(imgfx::resize_bitmap_size(0, 50, 40, 40, 3)) << "no division by zero";

    // The pixel 0xAARRGGBB value 0x00FF0000 is pure red, which color_of reads back as kRedC.
    const Handle bmp = solid_bitmap(100, 50, 0x00FF0000);
    const Handle fit = RESIZEBITMAP(bmp, 40, 40, 3);
    EXPECT_EQ(NBMPWIDTH(fit), 40);
    EXPECT_EQ(NBMPHEIGHT(fit), 20);
    EXPECT_EQ(color_of(fit, 39, 19), kRedC);
    EXPECT_EQ(RESIZEBITMAP(0x12345, 40, 40, 3), 0u);
    DELETEOBJECT(fit);
    pf::delete_object(bmp);
}

TEST_F(Effects, BlurAveragesOverTheRadius) {
    // Five columns reading 0, 0, 90, 0, 0 in the red channel on every row.
    auto picture = [] {
        std::vector<std::uint32_t> p;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                p.push_back(x == 2 ? 0x7F5A0000u : 0x7F000000u);
        return bitmap_of(5, 3, p);
    };
    const Handle bmp = picture();
    const Handle r1 = BLUR(bmp, 1);
    ASSERT_NE(r1, 0u);
    EXPECT_TRUE(recorded(r1, "BMP -> Blur"));
    // With radius 1, columns 1 to 3 each average 0, 0 and 90 into 30. Every row is alike, so
    // vertical averaging changes nothing, and the fourth byte comes out as 0.
    const int row1[] = {0, 30, 30, 30, 0};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(pf::red_of(color_of(r1, x, y)), row1[x]) << x << "," << y;
            EXPECT_EQ(alpha_of(r1, x, y), 0);
        }
    // With radius 10 each pixel averages the whole five-pixel row: 90 / 5 = 18.
    const Handle wide = BLUR(bmp, 10); // wider than the picture: the whole row, every row
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(pf::red_of(color_of(wide, x, 1)), 18) << x;
    // A radius of 0 or less, a 1-bit bitmap or an unknown handle gives no result.
    EXPECT_EQ(BLUR(bmp, 0), 0u);
    EXPECT_EQ(BLUR(bmp, -3), 0u);
    const Handle mono = pf::create_bitmap(4, 4, 1, 1, nullptr);
    EXPECT_EQ(BLUR(mono, 1), 0u);
    EXPECT_EQ(BLUR(0x12345, 1), 0u);

    // One bright pixel spreads into a 3 x 3 square: 90 / 3 / 3.
    imgfx::Image dot = imgfx::Image::create(5, 5);
    // Index 12 is pixel (2, 2) of a 5 x 5 image, with 90 in its low byte.
    dot.pixels[12] = 90;
    imgfx::Image out = imgfx::Image::create(5, 5);
    imgfx::box_blur(dot.view(), out.view(), 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(out.at(x, y), (x >= 1 && x <= 3 && y >= 1 && y <= 3) ? 10u : 0u) << x << y;
    for (Handle h : {r1, wide})
        DELETEOBJECT(h);
    pf::delete_object(bmp);
    pf::delete_object(mono);
}

TEST_F(Effects, PicturesOfTheEffects) {
    // A picture to look at: a gradient, its bright copy, a blur and a resize.
    const Handle base =
        RADIALGRADIENT(0, {0, 0, 64, 96}, pf::rgb(255, 220, 40), pf::rgb(20, 40, 160), 0, 0, 2);
    const Handle bright = BRIGHTIMG(0, base, 60);
    const Handle blurred = BLUR(base, 6);
    const Handle small = RESIZEIMG(base, 50);
    Canvas canvas(96 * 3 + 48, 64, kWhiteC);
    int x = 0;
    for (Handle h : {base, bright, blurred, small}) {
        // Each bitmap is drawn at row 0 and column x, and x advances by that bitmap's width.
        DRAWBITMAP(canvas.dc(), h, 0, x);
        x += NBMPWIDTH(h);
    }
    canvas.save("effects.png");
    // Column 106 falls inside the brightened copy, which must be redder than the same spot of the
    // base.
    EXPECT_GT(pf::red_of(canvas.at(96 + 10, 10)), pf::red_of(canvas.at(10, 10)));
    for (Handle h : {bright, blurred, small})
        DELETEOBJECT(h);
    pf::delete_object(base);
}

// ---- rounded shapes and regions ---------------------------------------------------------------

TEST_F(Effects, CreateRoundRectRgnTakesDifferencesAsTheFarCorner) {
    // The input reads {top, left, bottom, right}. The far corner is taken as (right - left, bottom
    // - top + 1), so {0, 0, 19, 99} gives the box {0, 0, 99, 20}.
    const Handle rgn = CREATEROUNDRECTRGN({0, 0, 19, 99}, 0, 0);
    pf::Rect box;
    pf::get_rgn_box(rgn, &box);
    EXPECT_EQ(box, (pf::Rect{0, 0, 99, 20}));
    pf::delete_object(rgn);
    // The folder's call: corners (x, y) and (x + w, y + h + 1) from {y, x, 2y + h, 2x + w}.
    const int x = 7, y = 5, w = 40, h = 12;
    // With x 7, y 5, w 40 and h 12 the input is {5, 7, 22, 54}, and the box is {7, 5, 47, 18}.
    const Handle tab = CREATEROUNDRECTRGN({y, x, 2 * y + h, 2 * x + w}, 6, 6);
    pf::get_rgn_box(tab, &box);
    EXPECT_EQ(box, (pf::Rect{x, y, x + w, y + h + 1}));
    EXPECT_TRUE(pf::pt_in_region(tab, x + w / 2, y));
    EXPECT_TRUE(pf::pt_in_region(tab, x, y + h / 2));
    // The box corner lies outside the region because the 6 x 6 corner is rounded off. The right
    // edge and the bottom edge are left out as well.
    EXPECT_FALSE(pf::pt_in_region(tab, x, y)) << "the corner is rounded off";
    EXPECT_FALSE(pf::pt_in_region(tab, x + w, y + h / 2));
    EXPECT_FALSE(pf::pt_in_region(tab, x + w / 2, y + h + 1));
    // Filled through FILLRGN.
    Canvas canvas(60, 30, kWhiteC);
    const Handle brush = pf::create_solid_brush(kGreenC);
    FILLRGN(canvas.dc(), tab, brush);
    // Row y + h is the last row inside the region, so it is filled green.
    EXPECT_EQ(canvas.at(x + w / 2, y + h), kGreenC);
    EXPECT_EQ(canvas.at(x, y), kWhiteC);
    pf::delete_object(brush);
    pf::delete_object(tab);
}

TEST_F(Effects, RoundBoxDrawsOnlyTheOutline) {
    Canvas canvas(30, 30, kWhiteC);
    const Handle before_pen = pf::current_object(canvas.dc(), pf::GdiType::Pen);
    const Handle before_brush = pf::current_object(canvas.dc(), pf::GdiType::Brush);
    // A 2-pixel pen centred on the edge at row 2 covers rows 1 and 2. The inside stays white and
    // the rounded corner misses (1, 1).
    EXPECT_TRUE(ROUNDBOX(canvas.dc(), 2, 2, 22, 22, 6, 6, kRedC, 2));
    canvas.save("roundbox.png");
    EXPECT_EQ(canvas.at(12, 1), kRedC);
    EXPECT_EQ(canvas.at(12, 2), kRedC) << "two pixels wide";
    EXPECT_EQ(canvas.at(12, 3), kWhiteC);
    EXPECT_EQ(canvas.at(12, 12), kWhiteC) << "hollow";
    EXPECT_EQ(canvas.at(1, 1), kWhiteC) << "rounded corner";
    // ROUNDBOX must leave the DC's selected pen and brush as they were.
    EXPECT_EQ(pf::current_object(canvas.dc(), pf::GdiType::Pen), before_pen);
    EXPECT_EQ(pf::current_object(canvas.dc(), pf::GdiType::Brush), before_brush);

    const Handle brush = pf::create_solid_brush(kGreenC);
    const Handle old = pf::select_object(canvas.dc(), brush);
    const Handle pen = pf::create_pen(0, 1, kRedC);
    // ROUNDRECT outlines with the given pen, fills with whatever brush the DC holds (green here)
    // and restores the pen afterwards.
    EXPECT_TRUE(ROUNDRECT(canvas.dc(), 4, 4, 20, 20, 4, 4, pen));
    EXPECT_EQ(canvas.at(12, 12), kGreenC) << "filled with the current brush";
    EXPECT_EQ(canvas.at(12, 4), kRedC);
    EXPECT_EQ(pf::current_object(canvas.dc(), pf::GdiType::Pen), before_pen);
    pf::select_object(canvas.dc(), old);
    pf::delete_object(brush);
    pf::delete_object(pen);
    // An unknown DC makes ROUNDBOX answer false.
    EXPECT_FALSE(ROUNDBOX(0x12345, 0, 0, 5, 5, 2, 2, 0));
}

// ---- captures --------------------------------------------------------------------------------

pf::LResult plain_proc(pf::Handle w, pf::Msg m, pf::WParam wp, pf::LParam lp) {
    // Every message goes to the default procedure, so the class's green background brush does the
    // painting.
    return pf::def_window_proc(w, m, wp, lp);
}

TEST_F(Effects, CapturesOfWindows) {
    const Handle green = pf::create_solid_brush(kGreenC);
    pf::WindowClassInfo c;
    c.name = "ImgCapture";
    c.proc = pf::register_window_proc(&plain_proc);
    c.background = green;
    ASSERT_NE(pf::register_class(c), 0u);
    pf::CreateWindowArgs a;
    a.class_name = "ImgCapture";
    a.style = WS_POPUP | WS_VISIBLE;
    a.x = 50;
    a.y = 40;
    a.width = 100;
    a.height = 80;
    // A popup parent of 100 x 80, and below it a 30 x 15 child at (10, 20) inside it.
    const Handle parent = pf::create_window(a);
    ASSERT_NE(parent, 0u);
    a.style = WS_CHILD | WS_VISIBLE;
    a.x = 10;
    a.y = 20;
    a.width = 30;
    a.height = 15;
    a.parent = parent;
    const Handle child = pf::create_window(a);
    ASSERT_NE(child, 0u);

    const Handle dc = pf::get_dc(parent);
    const Handle red = pf::create_solid_brush(kRedC);
    // The whole parent is painted red, then a green square covering columns 60 to 69 and rows 50
    // to 59.
    pf::fill_rect(dc, pf::Rect{0, 0, 100, 80}, red);
    pf::fill_rect(dc, pf::Rect{60, 50, 70, 60}, green);

    const Handle whole = MAKEBKBMP(parent, dc);
    EXPECT_TRUE(recorded(whole, "BMP -> MakeBkBmp"));
    EXPECT_EQ(NBMPWIDTH(whole), 100);
    EXPECT_EQ(color_of(whole, 65, 55), kGreenC);
    EXPECT_EQ(color_of(whole, 5, 5), kRedC);

    // The arguments read (top, left, height, width). Rows 50 to 59 and columns 60 to 69 lie inside
    // the green square.
    const Handle part = MAKEBKBMPEX(parent, 50, 60, 10, 10);
    EXPECT_TRUE(recorded(part, "BMP -> MakeBkBmpEx"));
    EXPECT_EQ(color_of(part, 0, 0), kGreenC);
    EXPECT_EQ(color_of(part, 9, 9), kGreenC);

    // The brush covers rows 45 to 54 and columns 55 to 64. Its (0, 0) is red at (55, 45), and its
    // (9, 9) is green at (64, 54).
    const Handle brush = MAKEBKBRUSH(parent, 45, 55, 10, 10);
    EXPECT_TRUE(recorded(brush, "BRUSH -> MakeBkBrush"));
    Canvas canvas(10, 10, kWhiteC);
    pf::fill_rect(canvas.dc(), pf::Rect{0, 0, 10, 10}, brush);
    EXPECT_EQ(canvas.at(0, 0), kRedC);
    EXPECT_EQ(canvas.at(9, 9), kGreenC);

    // The parent draws its background into the capture; the child's own pixels are not in it.
    const Handle under = PARENTCAPTURE(child, dc);
    EXPECT_TRUE(recorded(under, "BMP -> ParentCapture"));
    EXPECT_EQ(NBMPWIDTH(under), 30);
    EXPECT_EQ(NBMPHEIGHT(under), 15);
    // Green at (0, 0) rather than red shows that the capture holds the parent's own background
    // painting, not the red drawn into the DC.
    EXPECT_EQ(color_of(under, 0, 0), kGreenC);
    EXPECT_EQ(PARENTCAPTURE(parent, dc), 0u) << "a top-level window has no parent";

    // A window shaped by a rounded region.
    EXPECT_TRUE(SETWINDOWRGN(parent, CREATEROUNDRECTRGN({0, 0, 79, 100}, 20, 20)));
    // The window answers its own region handle, which is released here after the check.
    const Handle shape = pf::window_region(parent);
    EXPECT_NE(shape, 0u);
    EXPECT_FALSE(pf::pt_in_region(shape, 0, 0));
    pf::delete_object(shape);

    // A zero extent yields no capture.
    EXPECT_EQ(MAKEBKBMPEX(parent, 0, 0, 0, 10), 0u);
    EXPECT_EQ(MAKEBKBMP(0x12345, dc), 0u);
    // The DC is released before the captures are deleted. The window is destroyed before its class
    // is unregistered, and the green brush is deleted last because the class uses it as its
    // background.
    pf::release_dc(parent, dc);
    for (Handle h : {whole, part, brush, under})
        DELETEOBJECT(h);
    pf::destroy_window(parent);
    pf::delete_object(red);
    pf::unregister_class("ImgCapture");
    pf::delete_object(green);
}

} // namespace
