// Raster copies: the ternary operations, format conversions, stretching and alpha blending.
#include "gfx_test_util.h"

#include "platform/gfx/raster.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <span>

namespace korvel::platform::gfx {
namespace {

using namespace testing;

// Fills every pixel from an mt19937 seeded with `seed`, so one seed gives the same surface on
// every run; Mono surfaces get only 0 or 0x00FFFFFF, other formats a full 32-bit value, fourth
// byte included.
Surface random_surface(int w, int h, unsigned seed, PixelFormat format = PixelFormat::Bgra32) {
    std::mt19937 rng(seed);
    Surface s = Surface::create(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.row(y)[x] = format == PixelFormat::Mono ? ((rng() & 1) ? 0x00FFFFFFu : 0u)
                                                      : static_cast<std::uint32_t>(rng());
    return s;
}

TEST(RasterOps, TruthTableOfEveryCode) {
    // The operation index sits in bits 16..23 of the code; with pattern 0xF0, source 0xCC and
    // destination 0xAA, each result bit sees a different operand combination, so the low byte must
    // reproduce the index: bit 7 sees all three operands set, bit 0 sees all three clear.
    for (std::uint32_t t = 0; t < 256; ++t)
        EXPECT_EQ(apply_rop3(t << 16, 0xF0, 0xCC, 0xAA) & 0xFF, t) << t;
    struct Case {
        std::uint32_t code;
        bool source, pattern;
    };
    // DstInvert and Blackness are listed as reading neither operand, MergeCopy as reading both.
    const std::array<Case, 6> cases{
        Case{rop::SrcCopy, true, false},    Case{rop::PatCopy, false, true},
        Case{rop::DstInvert, false, false}, Case{rop::MergeCopy, true, true},
        Case{rop::Blackness, false, false}, Case{rop::DstAndNotSrc, true, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(rop3_uses_source(c.code), c.source) << std::hex << c.code;
        EXPECT_EQ(rop3_uses_pattern(c.code), c.pattern) << std::hex << c.code;
    }
}

// Every fast path and a few generic codes give what the truth table says, bit for bit; an
// operation without a source clears the fourth byte.
TEST(RasterOps, BlitMatchesTheTruthTable) {
    const std::array<std::uint32_t, 22> codes{
        rop::SrcCopy,      rop::SrcPaint,    rop::SrcAnd,    rop::SrcInvert,  rop::SrcErase,
        rop::NotSrcCopy,   rop::NotSrcErase, rop::MergeCopy, rop::MergePaint, rop::PatCopy,
        rop::PatPaint,     rop::PatInvert,   rop::DstInvert, rop::Blackness,  rop::Whiteness,
        rop::DstAndNotSrc, 0x00B8074A,       0x00E20746,     0x00010289,      0x00960000,
        0x006A0000,        0x00AA0029};
    // The 15-pixel span covers the whole 5×3 pattern, and only its colour bytes are kept.
    auto pattern = std::make_shared<Surface>(random_surface(5, 3, 7));
    for (std::uint32_t& p : std::span(pattern->data(), 15))
        p &= 0x00FFFFFF;
    const Surface src = random_surface(9, 4, 1);
    for (std::uint32_t code : codes) {
        // Each code gets a fresh destination, and a copy is kept because bit_blt overwrites it in
        // place.
        Surface dst = random_surface(9, 4, 2);
        const Surface before = dst.clone();
        BlitParams params;
        params.brush = Brush::with_pattern(pattern);
        params.brush_origin = {2, 1};
        ASSERT_TRUE(bit_blt(dst, {0, 0, 9, 4}, &src, {0, 0}, code, params));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 9; ++x) {
                // With the brush origin at (2, 1), pixel (x, y) takes pattern cell ((x - 2) mod 5,
                // (y - 1) mod 3); adding the period before the second % keeps the result
                // non-negative, so x = 0 gives (-2 % 5 + 5) % 5 = 3.
                const std::uint32_t p =
                    pattern->pixel(((x - 2) % 5 + 5) % 5, ((y - 1) % 3 + 3) % 3);
                std::uint32_t want = apply_rop3(code, p, src.pixel(x, y), before.pixel(x, y));
                // 0x00AA0029 has index 0xAA, which the truth table maps to the destination
                // unchanged, so its fourth byte is expected to survive even though it reads no
                // source.
                if (!rop3_uses_source(code) && code != 0x00AA0029) want &= 0x00FFFFFF;
                ASSERT_EQ(dst.pixel(x, y), want) << std::hex << code << " at " << x << "," << y;
            }
    }
}

TEST(RasterOps, CopiesKeepTheFourthByteAndFillsClearIt) {
    const Surface src = filled(4, 4, kRed, 200);
    Surface dst = filled(4, 4, kWhite, 255);
    // The source carries 200 (0xC8) in its fourth byte, which SrcCopy keeps; the solid PatCopy
    // fill on the right half leaves zero there.
    bit_blt(dst, {0, 0, 2, 4}, &src, {0, 0}, rop::SrcCopy, {});
    BlitParams params;
    params.brush = Brush::solid(kGreen);
    pat_blt(dst, {2, 0, 2, 4}, rop::PatCopy, params);
    EXPECT_EQ(dst.pixel(1, 1), 0xC8FF0000u);
    EXPECT_EQ(dst.pixel(2, 1), 0x0000FF00u);
}

TEST(RasterOps, ClippingSourceBoundsAndOverlap) {
    const Surface src = filled(3, 3, kRed);
    Surface dst = filled(8, 4, kWhite);
    const Region clip = Region::from_rects({{0, 0, 8, 2}});
    BlitParams params;
    params.clip = &clip;
    // The source is 3 wide: only x 2..4 receive pixels; the clip keeps rows 0..1.
    EXPECT_TRUE(bit_blt(dst, {2, 0, 6, 4}, &src, {0, 0}, rop::SrcCopy, params));
    // 3 source columns by 2 clipped rows give 6 red pixels, all of them inside x 2..4, y 0..1.
    EXPECT_EQ(count_pixels(dst, dst.bounds(), kRed), 6);
    EXPECT_EQ(count_pixels(dst, {2, 0, 5, 2}, kRed), 6);

    // Scrolling inside one surface reads the source before writing.
    Surface s = Surface::create(1, 5);
    for (int y = 0; y < 5; ++y)
        s.set_pixel(0, y, static_cast<std::uint32_t>(y + 1));
    // Rows hold 1..5 and rows 0..3 move down by one; a top-down copy in place would smear 1 into
    // every row, whereas reading first leaves row y holding y.
    bit_blt(s, {0, 1, 1, 4}, &s, {0, 0}, rop::SrcCopy, {});
    for (int y = 1; y < 5; ++y)
        EXPECT_EQ(s.pixel(0, y), static_cast<std::uint32_t>(y));

    // A code that reads the source is refused without one, and so is a negative width.
    EXPECT_FALSE(bit_blt(dst, {0, 0, 2, 2}, nullptr, {0, 0}, rop::SrcCopy, {}));
    EXPECT_FALSE(bit_blt(dst, {0, 0, -2, 2}, &src, {0, 0}, rop::SrcCopy, {}));
    // Far-away or oversized areas are cut to what exists.
    bit_blt(dst, {0, 0, 2000000, 2000000}, &src, {-1000000, 5}, rop::SrcCopy, {});
    bit_blt(dst, {-2000000000, 0, 2000000000, 4}, &src, {0, 0}, rop::SrcCopy, {});
}

TEST(RasterOps, MonochromeAndColourConversions) {
    Surface mono = Surface::create(4, 1, PixelFormat::Mono);
    mono.set_pixel(1, 0, 0x00FFFFFF);
    mono.set_pixel(3, 0, 0x00FFFFFF);
    Surface colour = filled(4, 1, kWhite);
    BlitParams to_colour;
    to_colour.text_color = kRed;        // 0 bits
    to_colour.background_color = kBlue; // 1 bits
    // Pixel 0 is a 0 bit and becomes red; pixel 1 was set and becomes blue.
    bit_blt(colour, {0, 0, 4, 1}, &mono, {0, 0}, rop::SrcCopy, to_colour);
    EXPECT_EQ(color_at(colour, 0, 0), kRed);
    EXPECT_EQ(color_at(colour, 1, 0), kBlue);

    Surface picture = filled(4, 1, kGreen);
    picture.set_pixel(2, 0, pixel_from_color(0x00FF00FF) | 0xFF000000u); // magenta, any alpha
    Surface mask = Surface::create(4, 1, PixelFormat::Mono);
    BlitParams to_mono;
    to_mono.source_background = 0x00FF00FF;
    // Pixels whose colour equals source_background become 1 bits and all others 0 bits; the
    // magenta pixel's 0xFF fourth byte does not stop the match.
    bit_blt(mask, {0, 0, 4, 1}, &picture, {0, 0}, rop::SrcCopy, to_mono);
    EXPECT_EQ(mask.pixel(2, 0), 0x00FFFFFFu);
    EXPECT_EQ(mask.pixel(0, 0), 0u);
    EXPECT_EQ(mask.pixel(3, 0), 0u);
}

// The transparent-copy recipe: a monochrome mask from the key colour, then source XOR, mask AND,
// source XOR, all stretched with the same geometry, leaves the destination where the key was.
TEST(RasterOps, StretchedMaskPassesLineUp) {
    constexpr ColorRef kKey = 0x00FF00FF;
    Surface picture = filled(5, 4, kKey);
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 4; ++x)
            picture.set_pixel(x, y, pixel_from_color(kRed));
    Surface mask = Surface::create(5, 4, PixelFormat::Mono);
    BlitParams key;
    key.source_background = kKey;
    // The mask holds 1 bits over the key-coloured border and 0 bits over the 3×2 red block at x
    // 1..3, y 1..2.
    bit_blt(mask, {0, 0, 5, 4}, &picture, {0, 0}, rop::SrcCopy, key);

    for (StretchMode mode : {StretchMode::ColorOnColor, StretchMode::Halftone}) {
        Surface dst = filled(13, 9, kGreen);
        BlitParams params; // text black, background white
        params.stretch_mode = mode;
        const Area to{1, 1, 11, 7}, from{0, 0, 5, 4};
        // Where the mask is white (1 bits take the white background) the two XORs cancel and green
        // returns; where it is black (0 bits take the black text colour), AND leaves zero and the
        // second XOR leaves red. This holds only if every pass samples the same source pixel for
        // each destination pixel, here at ratios of 11:5 and 7:4.
        stretch_blt(dst, to, &picture, from, rop::SrcInvert, params);
        stretch_blt(dst, to, &mask, from, rop::SrcAnd, params);
        stretch_blt(dst, to, &picture, from, rop::SrcInvert, params);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 13; ++x) {
                const ColorRef c = color_at(dst, x, y);
                EXPECT_TRUE(c == kGreen || c == kRed) << x << "," << y;
            }
        EXPECT_EQ(color_at(dst, 6, 4), kRed);
        // (1, 1) is the target's top-left corner, which lies over a key pixel.
        EXPECT_EQ(color_at(dst, 1, 1), kGreen);
        // Equal counts mean no red lands outside the 11×7 target.
        EXPECT_EQ(count_pixels(dst, dst.bounds(), kRed), count_pixels(dst, {1, 1, 12, 8}, kRed));
    }
}

TEST(RasterOps, StretchSamplingAndMirroring) {
    Surface src = Surface::create(3, 1);
    for (int x = 0; x < 3; ++x)
        src.set_pixel(x, 0, static_cast<std::uint32_t>(x + 1));
    struct Case {
        Area to, from;
        std::array<std::uint32_t, 6> row;
    };
    // Case 1 doubles each pixel; case 2 uses a negative destination width from left 5, covering x
    // 5 down to 0; case 3 uses a negative source width from left 2, reading 2, 1, 0; both mirrored
    // cases give 3,3,2,2,1,1.
    const std::array<Case, 3> cases{
        Case{{0, 0, 6, 1}, {0, 0, 3, 1}, {1, 1, 2, 2, 3, 3}},
        Case{{5, 0, -6, 1}, {0, 0, 3, 1}, {3, 3, 2, 2, 1, 1}},
        Case{{0, 0, 6, 1}, {2, 0, -3, 1}, {3, 3, 2, 2, 1, 1}},
    };
    for (const Case& c : cases) {
        Surface dst = Surface::create(6, 1);
        BlitParams params;
        params.stretch_mode = StretchMode::ColorOnColor;
        ASSERT_TRUE(stretch_blt(dst, c.to, &src, c.from, rop::SrcCopy, params));
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(dst.pixel(x, 0), c.row[static_cast<std::size_t>(x)]) << x;
    }

    // Shrinking 4:1: halftone averages, black-on-white keeps the black pixel.
    Surface stripes = filled(4, 1, kWhite);
    stripes.set_pixel(1, 0, 0);
    Surface out = filled(2, 1, kRed);
    BlitParams halftone;
    halftone.stretch_mode = StretchMode::Halftone;
    stretch_blt(out, {0, 0, 1, 1}, &stripes, {0, 0, 4, 1}, rop::SrcCopy, halftone);
    // Three white pixels and one black average to 255 × 3 / 4 = 191.25, rounded to 0xBF per
    // channel.
    EXPECT_EQ(color_at(out, 0, 0), 0x00BFBFBFu);
    BlitParams and_mode;
    and_mode.stretch_mode = StretchMode::BlackOnWhite;
    stretch_blt(out, {1, 0, 1, 1}, &stripes, {0, 0, 4, 1}, rop::SrcCopy, and_mode);
    // BlackOnWhite combines the four pixels so that a single black one wins.
    EXPECT_EQ(color_at(out, 1, 0), kBlack);

    // A zero destination width and a null source are both refused.
    EXPECT_FALSE(stretch_blt(out, {0, 0, 0, 1}, &stripes, {0, 0, 4, 1}, rop::SrcCopy, {}));
    EXPECT_FALSE(stretch_blt(out, {0, 0, 2, 1}, nullptr, {0, 0, 4, 1}, rop::SrcCopy, {}));
}

// dst = src * k + dst * (1 - srcA * k) per channel, rounded; saturating.
std::uint32_t expected_blend(std::uint32_t s, std::uint32_t d, int k, AlphaMode mode) {
    const double kk = k / 255.0;
    const double sa = mode == AlphaMode::PerPixel ? (s >> 24) / 255.0 : 1.0;
    std::uint32_t out = 0;
    for (int c = 0; c < 32; c += 8) {
        const double v = ((s >> c) & 0xFF) * kk + ((d >> c) & 0xFF) * (1 - sa * kk);
        out |= static_cast<std::uint32_t>(std::min(255.0, std::round(v))) << c;
    }
    return out;
}

TEST(AlphaBlend, FormulaOnAllFourChannels) {
    struct Case {
        std::uint32_t src, dst;
        int k;
        AlphaMode mode;
        std::uint32_t expected;
    };
    // In the last case (ConstantOnly, k 128) kk ≈ 0.502 and sa = 1, so red becomes 255 × 0.502 →
    // 0x80 while blue and the fourth byte become 255 × 0.498 → 0x7F, giving 0x7F80007F.
    const std::array<Case, 7> cases{
        Case{0xFF102030, 0x80405060, 0, AlphaMode::PerPixel, 0x80405060},   // nothing
        Case{0xFF102030, 0x80405060, 255, AlphaMode::PerPixel, 0xFF102030}, // opaque copy
        Case{0x00000000, 0x80405060, 255, AlphaMode::PerPixel, 0x80405060}, // transparent
        Case{0x80404040, 0x00C8C8C8, 255, AlphaMode::PerPixel, 0x80A4A4A4}, // half, premultiplied
        Case{0xFF000000, 0xFFFFFFFF, 128, AlphaMode::PerPixel, 0xFF7F7F7F}, // constant 128
        Case{0x00FFFFFF, 0x00C8C8C8, 255, AlphaMode::PerPixel, 0x00FFFFFF}, // saturates
        Case{0x00FF0000, 0xFF0000FF, 128, AlphaMode::ConstantOnly, 0x7F80007F},
    };
    for (const Case& c : cases) {
        Surface src = Surface::create(2, 2), dst = Surface::create(2, 2);
        for (int i = 0; i < 4; ++i) {
            src.data()[i] = c.src;
            dst.data()[i] = c.dst;
        }
        ASSERT_TRUE(alpha_blend(dst, {0, 0, 2, 2}, src, {0, 0, 2, 2},
                                static_cast<std::uint8_t>(c.k), c.mode));
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t got = dst.data()[i];
            // Each channel may differ by one to allow for rounding in the blend.
            for (int ch = 0; ch < 32; ch += 8)
                EXPECT_NEAR(static_cast<int>((got >> ch) & 0xFF),
                            static_cast<int>((c.expected >> ch) & 0xFF), 1)
                    << std::hex << c.src << " over " << c.dst << " k " << std::dec << c.k;
        }
    }
    // Random premultiplied pixels agree with the formula within rounding.
    std::mt19937 rng(5);
    Surface src = Surface::create(16, 16), dst = random_surface(16, 16, 9);
    for (std::uint32_t& p : std::span(src.data(), 256)) {
        // Each colour channel is drawn from 0..a, so every pixel is a valid premultiplied value;
        // alpha 0 forces all channels to 0.
        const std::uint32_t a = rng() & 0xFF;
        p = a << 24;
        for (int ch = 0; ch < 24; ch += 8)
            p |= (rng() % (a + 1)) << ch;
    }
    for (AlphaMode mode : {AlphaMode::PerPixel, AlphaMode::ConstantOnly}) {
        Surface d = dst.clone();
        // Constant alpha 77 runs under both modes and is checked against the double-precision
        // formula applied to the untouched `dst`.
        alpha_blend(d, {0, 0, 16, 16}, src, {0, 0, 16, 16}, 77, mode);
        for (int i = 0; i < 256; ++i) {
            const std::uint32_t want = expected_blend(src.data()[i], dst.data()[i], 77, mode);
            for (int ch = 0; ch < 32; ch += 8)
                ASSERT_NEAR(static_cast<int>((d.data()[i] >> ch) & 0xFF),
                            static_cast<int>((want >> ch) & 0xFF), 1)
                    << i;
        }
    }
}

TEST(AlphaBlend, ClipStretchAndRefusals) {
    const Surface src = filled(2, 2, kRed, 255);
    Surface dst = filled(6, 6, kWhite, 0);
    const Region clip(Rect{0, 0, 6, 3});
    // The 2×2 source stretches over x 1..4, y 1..4, and the clip keeps only y below 3; rows 1 and
    // 2 remain, giving 4 × 2 = 8 opaque red pixels.
    EXPECT_TRUE(alpha_blend(dst, {1, 1, 4, 4}, src, {0, 0, 2, 2}, 255, AlphaMode::PerPixel, &clip));
    EXPECT_EQ(count_pixels(dst, dst.bounds(), kRed), 8);
    EXPECT_EQ(count_pixels(dst, {1, 1, 5, 3}, kRed), 8);

    EXPECT_FALSE(alpha_blend(dst, {0, 0, -1, 2}, src, {0, 0, 2, 2}, 255, AlphaMode::PerPixel));
    // A source area reaching past the 2×2 source is refused, as are a negative width and a Mono
    // destination.
    EXPECT_FALSE(alpha_blend(dst, {0, 0, 2, 2}, src, {1, 1, 2, 2}, 255, AlphaMode::PerPixel));
    Surface mono = Surface::create(2, 2, PixelFormat::Mono);
    EXPECT_FALSE(alpha_blend(mono, {0, 0, 2, 2}, src, {0, 0, 2, 2}, 255, AlphaMode::PerPixel));
}

} // namespace
} // namespace korvel::platform::gfx
