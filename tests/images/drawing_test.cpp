// Drawing bitmaps on pixels: alpha blending at several levels, colour-keyed, masked and grey
// drawing, opaque and stretched copies, palette drawing, DIB drawing, resizing, transparent
// text, and the palette registry.
#include "images_test_util.h"

#include "winapi/bitmaps.h"
#include "winapi/gdiobj.h"

#include <algorithm>
#include <cmath>

using namespace images_test;
using namespace korvel;

namespace {

// Tests the bitmap-drawing helpers by drawing small bitmaps onto a Canvas filled with one
// background colour and reading single pixels back with Canvas::at or color_of. Bitmaps are built
// from pixel vectors made with px, and keyed_picture with expect_keyed cover the colour-keyed
// helpers, where the top-left pixel's colour (magenta here) is left undrawn. Several tests save
// their canvas as a PNG for inspection. Each test deletes the handles, device contexts, windows
// and class it created, so later tests start from the same state.
constexpr pf::ColorRef kMagenta = pf::rgb(255, 0, 255);
constexpr pf::ColorRef kGreenC = pf::rgb(0, 160, 0);
constexpr pf::ColorRef kBlueC = pf::rgb(0, 0, 255);
constexpr pf::ColorRef kRedC = pf::rgb(255, 0, 0);
constexpr pf::ColorRef kWhiteC = pf::rgb(255, 255, 255);

// The alpha is OR-ed into bits 24 to 31, so px(kBlueC, 0x80) is the blue pixel with 0x80 in its
// top byte; the default 0 leaves that byte as pixel_from_color gave it.
std::uint32_t px(pf::ColorRef c, unsigned alpha = 0) {
    return pf::gfx::pixel_from_color(c) | alpha << 24;
}

// A 4 x 4 magenta picture with a blue 2 x 2 centre.
Handle keyed_picture() {
    // Every pixel starts magenta, so the top-left pixel, which the keyed helpers take as the key,
    // is magenta and the whole ring around the centre is keyed out.
    std::vector<std::uint32_t> p(16, px(kMagenta));
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 3; ++x)
            p[static_cast<std::size_t>(y * 4 + x)] = px(kBlueC);
    return bitmap_of(4, 4, p);
}

// Checks a canvas against the keyed picture drawn at (col, row) on `background`.
void expect_keyed(const Canvas& c, int col, int row, pf::ColorRef background) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The centre is columns col+1 and col+2 and rows row+1 and row+2; for col 2, row 3
            // that is x 3..4 and y 4..5. Every other pixel of the 8 x 8 canvas must still be the
            // background, which proves the magenta ring was skipped.
            const bool centre = x >= col + 1 && x < col + 3 && y >= row + 1 && y < row + 3;
            EXPECT_EQ(c.at(x, y), centre ? kBlueC : background) << "at " << x << "," << y;
        }
}

class Drawing : public ImagesTest {};

TEST_F(Drawing, AbPaintBlendsWithPerPixelAlphaAndTheLevel) {
    // Premultiplied sources, and one that is not (250 over an alpha of 10), which saturates.
    struct Case {
        std::optional<int> level;
        std::uint32_t source;
        double k; // the constant alpha the level stands for
    };
    // Premultiplied: red 100 and green 50 do not exceed the alpha of 128.
    const std::uint32_t half = 0x80643200; // alpha 128, red 100, green 50, blue 0
    const Case cases[] = {
        {255, half, 1.0},       {128, half, 128 / 255.0},
        {0, half, 220 / 255.0}, {std::nullopt, half, 220 / 255.0},
        {256, half, 0.0},       {255, 0xFF102030, 1.0},
        {255, 0x00000000, 1.0}, {255, 0x0AFA0000, 1.0},
    };
    for (const Case& c : cases) {
        Canvas canvas(4, 2, kWhiteC);
        const Handle bmp = solid_bitmap(2, 1, c.source);
        ASSERT_TRUE(ABPAINT(canvas.dc(), 1, 1, bmp, c.level));
        // The expectation per channel is s*k + dst*(1 - sa*k), capped at 255. For level 128 and
        // `half`, red is 100*0.502 + 255*(1 - 0.502*0.502), about 50.2 + 190.7 = 241; for
        // 0x0AFA0000 red is 250 + 255*(1 - 10/255) = 495, capped to 255.
        const double sa = (c.source >> 24) / 255.0;
        auto expect = [&](int shift, double dst) {
            const double s = (c.source >> shift) & 0xFF;
            return std::min(255.0, s * c.k + dst * (1 - sa * c.k));
        };
        const std::uint32_t got = canvas.surface().pixel(1, 1);
        const std::string what = "level " + (c.level ? std::to_string(*c.level) : "absent") +
                                 " source " + std::to_string(c.source);
        EXPECT_NEAR((got >> 16) & 0xFF, expect(16, 255), 1.0) << what;
        EXPECT_NEAR((got >> 8) & 0xFF, expect(8, 255), 1.0) << what;
        EXPECT_NEAR(got & 0xFF, expect(0, 255), 1.0) << what;
        // The alpha channel is checked against a destination alpha of 0, so with `half` at level
        // 255 the result's top byte is 128.
        EXPECT_NEAR(got >> 24, expect(24, 0), 1.0) << what;
        EXPECT_EQ(canvas.at(0, 1), kWhiteC) << "outside the bitmap";
        EXPECT_EQ(canvas.at(3, 1), kWhiteC) << "outside the bitmap";
        pf::delete_object(bmp);
    }
    Canvas canvas(2, 2);
    // A null device context or a handle that is no bitmap makes ABPAINT return false.
    EXPECT_FALSE(ABPAINT(0, 0, 0, 0x12345, 255));
    EXPECT_FALSE(ABPAINT(canvas.dc(), 0, 0, 0, 255));
}

TEST_F(Drawing, DrawTransparentKeysOnTheTopLeftPixel) {
    Canvas canvas(8, 8, kGreenC);
    const Handle bmp = keyed_picture();
    // Passed 3 then 2 but checked as column 2, row 3: the first number is the row.
    DRAWTRANSPARENT(canvas.dc(), bmp, 3, 2);
    canvas.save("drawtransparent.png");
    expect_keyed(canvas, 2, 3, kGreenC);
    pf::delete_object(bmp);
}

TEST_F(Drawing, DrawMaskedKeysOnTheTopLeftPixelAndRestoresColours) {
    Canvas canvas(8, 8, kGreenC);
    pf::set_text_color(canvas.dc(), kRedC);
    pf::set_bk_color(canvas.dc(), kBlueC);
    const Handle bmp = keyed_picture();
    // As above, 1 then 3 means row 1, column 3.
    DRAWMASKED(canvas.dc(), bmp, 1, 3);
    canvas.save("drawmasked.png");
    expect_keyed(canvas, 3, 1, kGreenC);
    EXPECT_EQ(pf::text_color(canvas.dc()), kRedC);
    EXPECT_EQ(pf::bk_color(canvas.dc()), kBlueC);
    EXPECT_EQ(color_of(bmp, 0, 0), kMagenta) << "the bitmap itself is untouched";
    pf::delete_object(bmp);
}

TEST_F(Drawing, DrawGrayLightensGreysAndSkipsTheKey) {
    Canvas canvas(6, 2, kGreenC);
    const Handle bmp = bitmap_of(
        5, 1,
        {px(kMagenta), px(pf::rgb(30, 60, 90)), px(kWhiteC), px(0), px(pf::rgb(240, 240, 240))});
    DRAWGRAY(canvas.dc(), bmp, 1, 1);
    EXPECT_EQ(canvas.at(1, 1), kGreenC) << "key-coloured pixels leave the destination";
    EXPECT_EQ(canvas.at(2, 1), pf::rgb(80, 80, 80));
    EXPECT_EQ(canvas.at(3, 1), kWhiteC);
    EXPECT_EQ(canvas.at(4, 1), 0u) << "black stays black";
    EXPECT_EQ(canvas.at(5, 1), kWhiteC) << "a grey of 235 or more becomes white";
    EXPECT_EQ(canvas.at(2, 0), kGreenC);
    pf::delete_object(bmp);
}

TEST_F(Drawing, DrawBitmapAppliesTheRasterOperationOnce) {
    const Handle bmp = bitmap_of(2, 2, {px(kRedC), px(kBlueC), px(kWhiteC), px(0)});
    {
        Canvas canvas(8, 8, kGreenC);
        // The bitmap's top-left red lands at x 2, y 1 and its black at x 3, y 2, so again the row
        // comes first; x 4 is just past the 2-pixel width.
        DRAWBITMAP(canvas.dc(), bmp, 1, 2);
        EXPECT_EQ(canvas.at(2, 1), kRedC);
        EXPECT_EQ(canvas.at(3, 2), 0u);
        EXPECT_EQ(canvas.at(4, 1), kGreenC);
    }
    {
        // Stretched with NOTSRCCOPY: applied twice it would give the picture back uninverted.
        Canvas canvas(8, 8, kGreenC);
        // Each source pixel covers 2 x 2 canvas pixels, inverted once: red gives cyan at (0,0),
        // blue gives yellow at (3,0), white gives black at (1,3) and black gives white at (3,3).
        // (4,4) lies outside the 4 x 4 area.
        DRAWBITMAP(canvas.dc(), bmp, 0, 0, 4, 4, NOTSRCCOPY);
        canvas.save("drawbitmap-stretched-notsrccopy.png");
        EXPECT_EQ(canvas.at(0, 0), pf::rgb(0, 255, 255));
        EXPECT_EQ(canvas.at(3, 0), pf::rgb(255, 255, 0));
        EXPECT_EQ(canvas.at(1, 3), 0u);
        EXPECT_EQ(canvas.at(3, 3), kWhiteC);
        EXPECT_EQ(canvas.at(4, 4), kGreenC);
    }
    {
        Canvas canvas(4, 4, kGreenC);
        // At its natural 2 x 2 size the bitmap does not reach column 2.
        DRAWBITMAP(canvas.dc(), bmp, 0, 0, 4, 0); // one extent 0: natural size
        EXPECT_EQ(canvas.at(2, 0), kGreenC);
        // No expectation follows: with a null device context or a null bitmap these calls need
        // only return.
        DRAWBITMAP(0, bmp, 0, 0);
        DRAWBITMAP(canvas.dc(), 0, 0, 0);
    }
    pf::delete_object(bmp);
}

TEST_F(Drawing, TransBmpStretchesAroundTheKey) {
    Canvas canvas(6, 6, kGreenC);
    const Handle bmp = bitmap_of(2, 2, {px(kMagenta), px(kRedC), px(kRedC), px(kRedC)});
    // Set to a non-default value so the check at the end shows TRANSBMP puts the mode back.
    pf::set_stretch_blt_mode(canvas.dc(), 1);
    // The 2 x 2 bitmap becomes 4 x 4 at (1,1), so its magenta corner covers x 1..2, y 1..2, which
    // must keep the green.
    TRANSBMP(bmp, 2, 2, kMagenta, canvas.dc(), 1, 1, 4, 4);
    canvas.save("transbmp.png");
    for (int y = 1; y < 5; ++y)
        for (int x = 1; x < 5; ++x)
            EXPECT_EQ(canvas.at(x, y), x < 3 && y < 3 ? kGreenC : kRedC) << x << "," << y;
    EXPECT_EQ(canvas.at(0, 0), kGreenC);
    EXPECT_EQ(canvas.at(5, 5), kGreenC);
    EXPECT_EQ(pf::get_stretch_blt_mode(canvas.dc()), 1) << "the stretch mode is put back";
    pf::delete_object(bmp);
}

TEST_F(Drawing, PalBmpDrawReplacesTheKeyInTheBitmapItself) {
    Canvas canvas(4, 4, kGreenC);
    const Handle bmp = bitmap_of(2, 2, {px(kMagenta), px(kRedC), px(kRedC), px(kMagenta)});
    // The final two arguments ask for the key to be replaced by blue in the bitmap, which is why
    // both magenta corners draw blue.
    PALBMPDRAW(canvas.dc(), 1, 1, bmp, 0, 0, 0, std::nullopt, true, kBlueC);
    EXPECT_EQ(canvas.at(1, 1), kBlueC);
    EXPECT_EQ(canvas.at(2, 1), kRedC);
    EXPECT_EQ(canvas.at(2, 2), kBlueC);
    // The change stays: no magenta is left in the bitmap.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_NE(color_of(bmp, x, y), kMagenta);
    // Stretched drawing copies plainly.
    Canvas big(4, 4, kGreenC);
    // (0,0) draws blue because the first call already changed the bitmap's magenta to blue.
    PALBMPDRAW(big.dc(), 0, 0, bmp, 0, 4, 4, NOTSRCCOPY);
    EXPECT_EQ(big.at(3, 0), kRedC) << "the raster operation does not apply to stretching";
    EXPECT_EQ(big.at(0, 0), kBlueC);
    pf::delete_object(bmp);
}

TEST_F(Drawing, DibDrawAndStretchBltAndResizeBmp) {
    // A 24-bit BMP stores rows bottom first, each of 2 * 3 = 6 bytes padded to 8; the resize calls
    // add that padding. u8 writes the low byte first, so 0x0000FF gives bytes FF 00 00, which in
    // the blue-green-red order of BMP pixels is blue.
    Header h{.width = 2, .height = 2, .bpp = 24};
    Bytes rows;
    for (std::uint32_t p : {0x0000FFu, 0x00FF00u}) { // bottom row: blue, green
        u8(rows, p);
        u8(rows, p >> 8);
        u8(rows, p >> 16);
    }
    rows.resize(8, 0);
    for (std::uint32_t p : {0xFF0000u, 0xFFFFFFu}) { // top row: red, white
        u8(rows, p);
        u8(rows, p >> 8);
        u8(rows, p >> 16);
    }
    rows.resize(16, 0);
    const Handle dib = DIBREAD(write_file("dibdraw.bmp", bmp_file(header_bytes(h), rows)));
    ASSERT_NE(dib, 0u);
    Canvas canvas(8, 8, kGreenC);
    // Drawn at (1,1), the top row (red, white) is canvas row 1 and the bottom row (blue, green) is
    // row 2, so (2,2) is green.
    EXPECT_TRUE(DIBDRAW(canvas.dc(), dib, 0, 1, 1));
    EXPECT_EQ(canvas.at(1, 1), kRedC);
    EXPECT_EQ(canvas.at(2, 2), pf::rgb(0, 255, 0));
    // Stretched to 4 x 4 at (4,4), red covers x 4..5, y 4..5 and green the bottom-right corner at
    // (7,7).
    EXPECT_TRUE(DIBDRAW(canvas.dc(), dib, 0, 4, 4, 4, 4));
    EXPECT_EQ(canvas.at(5, 5), kRedC);
    EXPECT_EQ(canvas.at(7, 7), pf::rgb(0, 255, 0));
    EXPECT_FALSE(DIBDRAW(canvas.dc(), 0x12345, 0, 0, 0));
    EXPECT_FALSE(DIBDRAW(0, dib, 0, 0, 0));

    // The DIB made into a bitmap, resized both ways.
    const Handle bmp = pf::create_bitmap_from_packed_dib(
        0, {reinterpret_cast<const std::uint8_t*>(GLOBALBYTES(dib).data()), GLOBALSIZE(dib)});
    const Handle big = RESIZEBMP(bmp, 4, 4);
    ASSERT_NE(big, 0u);
    EXPECT_EQ(color_of(big, 1, 1), kRedC);
    EXPECT_EQ(color_of(big, 3, 0), kWhiteC);
    const Handle grey = RESIZEBMP(big, 1, 1, true);
    ASSERT_NE(grey, 0u);
    // Halftone averages red, white, blue and green.
    EXPECT_NEAR(pf::red_of(color_of(grey, 0, 0)), (255 + 255) / 4, 2);
    EXPECT_EQ(color_of(bmp, 0, 0), kRedC) << "the source is unchanged";
    // A zero extent, a width of 70000 and a handle that is no bitmap each give 0.
    EXPECT_EQ(RESIZEBMP(bmp, 0, 4), 0u);
    EXPECT_EQ(RESIZEBMP(bmp, 70000, 4), 0u);
    EXPECT_EQ(RESIZEBMP(0x12345, 4, 4), 0u);

    Canvas copy(4, 4, kGreenC);
    const Handle src = pf::create_compatible_dc(0);
    const Handle old = pf::select_object(src, bmp);
    // 2 x 2 to 4 x 2 doubles only the width: top-right white reaches (3,0), bottom-left blue is at
    // (0,1), and row 2 is never drawn.
    EXPECT_TRUE(STRETCHBLT(copy.dc(), 0, 0, 4, 2, src, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(copy.at(3, 0), kWhiteC);
    EXPECT_EQ(copy.at(0, 1), kBlueC);
    EXPECT_EQ(copy.at(0, 2), kGreenC);
    // The original bitmap goes back into the memory DC before it is deleted, so bmp is no longer
    // selected when it is deleted below.
    pf::select_object(src, old);
    pf::delete_dc(src);
    for (Handle x : {bmp, big, grey})
        pf::delete_object(x);
    GLOBALFREE(dib);
}

TEST_F(Drawing, DrawTextTransparentLeavesTheBackgroundAndRestoresTheMode) {
    Canvas canvas(60, 30, kGreenC);
    pf::set_bk_color(canvas.dc(), kRedC);
    pf::set_text_color(canvas.dc(), 0);
    DRAWTEXTTRANSPARENT(canvas.dc(), "HH", {0, 0, 30, 60}, 0x20);
    canvas.save("drawtexttransparent.png");
    int black = 0, red = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) {
            black += canvas.at(x, y) == 0;
            red += canvas.at(x, y) == kRedC;
        }
    EXPECT_GT(black, 10) << "the text is drawn";
    EXPECT_EQ(red, 0) << "no background behind it";
    // The mode reads opaque after the call, so the helper put back the mode it found rather than
    // leaving transparent.
    EXPECT_EQ(pf::bk_mode(canvas.dc()), pf::opaque_mode);
}

TEST_F(Drawing, PaletteRegistry) {
    // Two windows with a palette each: the registry realises the foreground palette in its
    // window and invalidates windows. The bitmaps are only the registry's keys.
    pf::WindowClassInfo c;
    c.name = "PalWindow";
    c.proc = pf::default_window_proc();
    ASSERT_NE(pf::register_class(c), 0u);
    pf::CreateWindowArgs a;
    a.class_name = "PalWindow";
    a.style = WS_POPUP | WS_VISIBLE;
    a.width = 40;
    a.height = 30;
    const Handle w1 = pf::create_window(a), w2 = pf::create_window(a);
    ASSERT_NE(w1, 0u);
    ASSERT_NE(w2, 0u);
    const std::vector<pf::ColorRef> colours{kRedC, kGreenC, kBlueC};
    const Handle p1 = pf::create_palette(colours), p2 = pf::create_palette(colours);
    ASSERT_NE(p1, 0u);
    ASSERT_NE(p2, 0u);
    // Nothing waits to be painted: every invalidation seen below comes from the registry.
    auto settle = [&] {
        for (Handle w : {w1, w2})
            pf::validate_rect(w, nullptr);
    };
    auto dirty = [](Handle w) {
        pf::Rect r;
        return pf::get_update_rect(w, &r);
    };

    // Entries from earlier tests may still be registered, so indices and counts are measured from
    // base.
    const std::size_t base = KvPalEntries().size();
    PALBMPNEW(w1, 11, p1);
    ASSERT_EQ(KvPalEntries().size(), base + 1);
    EXPECT_EQ(KvPalForeground(), base);
    // An entry for bitmap 12 with no window or palette is added, and the next call with 12
    // replaces it instead of adding one.
    PALBMPNEW(0, 12, 0);
    EXPECT_EQ(KvPalForeground(), base) << "no window and palette: not the foreground";
    PALBMPNEW(w2, 12, p2);
    EXPECT_EQ(KvPalEntries().size(), base + 2) << "the entry of the same bitmap is overwritten";
    EXPECT_EQ(KvPalForeground(), base + 1);

    // SETFOREBMP returns the foreground pair after the call; an unknown bitmap leaves it
    // unchanged.
    EXPECT_EQ(SETFOREBMP(12, p2), (BmpPal{12, p2})) << "already the foreground pair";
    EXPECT_EQ(SETFOREBMP(11, p1), (BmpPal{11, p1}));
    EXPECT_EQ(KvPalForeground(), base);
    EXPECT_EQ(SETFOREBMP(99, 0), (BmpPal{11, p1})) << "unknown bitmap: the foreground stays";

    // The query realises the foreground palette in its window's device context (the platform
    // answers 0 on a true-colour screen) and invalidates that window only.
    settle();
    EXPECT_EQ(QRYNEWPALEVENT(), 0);
    EXPECT_TRUE(KvPalOwned());
    EXPECT_TRUE(dirty(w1)) << "the foreground window is repainted with its palette";
    EXPECT_FALSE(dirty(w2));
    // Now owning the system palette, a change of the foreground makes its window repaint.
    settle();
    EXPECT_EQ(SETFOREBMP(12, p2), (BmpPal{12, p2}));
    EXPECT_TRUE(dirty(w2));
    EXPECT_EQ(SETFOREBMP(11, p1), (BmpPal{11, p1}));

    // One of ours changed the palette: every registered window but the foreground one repaints.
    settle();
    // w2 is registered, so the palette stays ours and only the non-foreground window w1's partner
    // w2 repaints.
    PALCHGEVENT(w2);
    EXPECT_TRUE(KvPalOwned()) << "one of ours changed the palette";
    EXPECT_FALSE(dirty(w1));
    EXPECT_TRUE(dirty(w2));
    // A foreign window took the system palette: all of them repaint.
    settle();
    // A handle no entry holds counts as a foreign window.
    PALCHGEVENT(0x7000099);
    EXPECT_FALSE(KvPalOwned()) << "a foreign window took the system palette";
    EXPECT_TRUE(dirty(w1));
    EXPECT_TRUE(dirty(w2));

    // Without a foreground window's device context nothing is realised or invalidated.
    pf::destroy_window(w1);
    settle();
    EXPECT_EQ(QRYNEWPALEVENT(), 0);
    EXPECT_FALSE(dirty(w2));

    pf::destroy_window(w2);
    pf::delete_object(p1);
    pf::delete_object(p2);
    pf::unregister_class("PalWindow");
}

} // namespace
