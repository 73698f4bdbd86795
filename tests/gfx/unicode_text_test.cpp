// Text beyond Latin-1: UTF-8 decoding, shaping, fallback faces and right-to-left lines, under
// the pinned test fonts (DejaVu, and a CJK face reached only as a fallback).
#include "gfx_test_util.h"

#include "platform/gfx/text.h"
#include "platform/gfx/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace korvel::platform::gfx {
namespace {

using namespace testing;

std::shared_ptr<Font> sans(int height = 20) {
    LogicalFont lf;
    lf.face_name = "Arial";
    lf.height = height;
    return Font::create(lf);
}

TextStyle black_on_white() {
    TextStyle s;
    s.color = kBlack;
    s.background_mode = BackgroundMode::Transparent;
    return s;
}

Rect ink_bounds(const Surface& s) {
    Rect r{};
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (color_at(s, x, y) != kWhite) r = r.united({x, y, x + 1, y + 1});
    return r;
}

TEST(Utf8, BadBytesReadAsOneReplacementCharacterEach) {
    struct Case {
        const char* what;
        std::string_view text;
        std::size_t chars;
        std::size_t replacements;
    };
    const Case cases[] = {
        {"ascii", "abc", 3, 0},
        {"two-byte", "caf\xC3\xA9", 4, 0},
        {"three-byte", "\xE6\x97\xA5\xE6\x9C\xAC", 2, 0},
        {"four-byte", "\xF0\x9F\x98\x80", 1, 0},
        {"stray continuation", "a\x80" "b", 3, 1},
        {"cut sequence", "\xE2\x82", 2, 2},
        {"overlong slash", "\xC0\xAF", 2, 2},
        {"surrogate", "\xED\xA0\x80", 3, 3},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 4, 4},
        {"Windows-1252 e acute", "caf\xE9", 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(count_chars(c.text), c.chars);
        std::size_t replacements = 0;
        for (std::size_t pos = 0; pos < c.text.size();) {
            const DecodedChar d = decode_utf8(c.text, pos);
            ASSERT_GE(d.length, 1u);
            if (d.code == kReplacementCharacter) ++replacements;
            EXPECT_EQ(previous_char_start(c.text, pos + d.length), pos);
            pos += d.length;
        }
        EXPECT_EQ(replacements, c.replacements);
        const std::string clean = sanitize_utf8(c.text);
        EXPECT_TRUE(is_valid_utf8(clean));
        EXPECT_EQ(count_chars(clean), c.chars);
        EXPECT_EQ(is_valid_utf8(c.text), c.replacements == 0);
    }
    EXPECT_EQ(latin1_to_utf8("caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(utf8_to_latin1("caf\xC3\xA9 \xE6\x97\xA5"), "caf\xE9 ?");
}

// A line in each script, drawn: every glyph comes from a face that has it (none is the missing
// glyph box), and the ink lies within the width measured.
TEST(UnicodeText, EveryScriptDrawsWithinItsMeasuredWidth) {
    struct Case {
        const char* what;
        const char* text;
    };
    const Case cases[] = {
        {"latin accents", "Caf\xC3\xA9 \xC3\x84rger \xC5\x93uvre"},
        {"cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80"},
        {"greek", "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1"},
        {"cjk", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE4\xB8\xAD\xE6\x96\x87"},
        {"hebrew", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D"},
        {"arabic", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85"},
        {"combining marks", "e\xCC\x81 a\xCC\x88\xCC\xA3 n\xCC\x83"},
        {"invalid bytes", "ok\xFF\xFE ok"},
    };
    const auto f = sans();
    ASSERT_TRUE(f->usable());
    // The missing-glyph box: what a character no installed face has shows.
    const TextLayout missing = f->layout("\xF3\xB0\x80\x80"); // U+F0000, private use
    ASSERT_EQ(missing.glyphs.size(), 1u);
    ASSERT_NE(missing.glyphs[0].glyph, nullptr);
    const std::vector<std::uint8_t>& box = missing.glyphs[0].glyph->coverage;

    const int line = f->metrics().height + 4;
    Surface all = filled(420, line * static_cast<int>(std::size(cases)), kWhite);
    int y = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TextLayout laid = f->layout(c.text);
        ASSERT_FALSE(laid.glyphs.empty());
        for (const PlacedGlyph& g : laid.glyphs) {
            if (g.glyph) {
                EXPECT_NE(g.glyph->coverage, box) << "at byte " << g.cluster;
            }
        }
        const int width = text_extent(*f, c.text).width;
        EXPECT_EQ(width, laid.width);
        EXPECT_GT(width, 0);

        Surface s = filled(420, line, kWhite);
        EXPECT_EQ(text_out(s, nullptr, *f, black_on_white(), {10, 2}, c.text), width);
        const Rect ink = ink_bounds(s);
        ASSERT_FALSE(ink.empty());
        EXPECT_GE(ink.left, 10 - 2);
        EXPECT_LE(ink.right, 10 + width + 2);
        EXPECT_GE(ink.right, 10 + width - f->metrics().average_char_width);
        text_out(all, nullptr, *f, black_on_white(), {10, y + 2}, c.text);
        y += line;
    }
    write_png(all, output_path("unicode_scripts.png"));
}

// A shaped glyph is drawn as FreeType renders it from the same face: its pixels are the glyph's
// coverage blended black on white.
TEST(UnicodeText, ShapedGlyphsAreTheFacesOwnRendering) {
    const auto f = sans();
    for (char32_t c : {U'\u0416', U'\u03A9', U'\u05D0'}) { // Zhe, Omega, Alef
        std::string text;
        append_utf8(text, c);
        const Glyph* g = f->glyph(c);
        ASSERT_NE(g, nullptr);
        Surface s = filled(60, 40, kWhite);
        text_out(s, nullptr, *f, black_on_white(), {20, 5}, text);
        const TextLayout laid = f->layout(text);
        ASSERT_EQ(laid.glyphs.size(), 1u);
        const int x0 = 20 + laid.glyphs[0].x + g->left;
        const int y0 = 5 + f->metrics().ascent - g->top;
        for (int y = 0; y < g->height; ++y)
            for (int x = 0; x < g->width; ++x) {
                const int cov = g->coverage[static_cast<std::size_t>(y * g->width + x)];
                ASSERT_EQ(color_at(s, x0 + x, y0 + y) & 0xFF, static_cast<ColorRef>(255 - cov))
                    << "U+" << std::hex << static_cast<unsigned>(c) << " at " << x << "," << y;
            }
    }
}

// A bold or italic font whose fallback face has neither (the CJK face has one regular style)
// draws that face's glyphs emboldened and slanted too, as it does its own face's when that lacks
// the style.
TEST(UnicodeText, FallbackGlyphsFollowTheFontsBoldAndItalic) {
    const auto styled = [](bool bold, bool italic) {
        LogicalFont lf;
        lf.face_name = "Arial";
        lf.height = 24;
        lf.weight = bold ? 700 : 400;
        lf.italic = italic;
        return Font::create(lf);
    };
    struct Look {
        int advance;
        long ink;
        std::vector<std::uint8_t> coverage;
    };
    const auto look = [](const Font& f, const char* text) {
        const TextLayout laid = f.layout(text);
        EXPECT_EQ(laid.glyphs.size(), 1u) << text;
        Look l{laid.width, 0, {}};
        if (!laid.glyphs.empty() && laid.glyphs[0].glyph) {
            l.coverage = laid.glyphs[0].glyph->coverage;
            for (std::uint8_t c : l.coverage)
                l.ink += c;
        }
        return l;
    };
    const auto regular = styled(false, false), bold = styled(true, false),
               italic = styled(false, true);
    ASSERT_TRUE(regular->usable() && bold->usable() && italic->usable());
    const char* cjk = "\xE6\x97\xA5"; // U+65E5, only in the fallback face
    const Look r = look(*regular, cjk), b = look(*bold, cjk), i = look(*italic, cjk);
    ASSERT_GT(r.ink, 0);
    EXPECT_GT(b.ink, r.ink * 11 / 10) << "the fallback glyph is not emboldened";
    EXPECT_GT(b.advance, r.advance);
    EXPECT_NE(i.coverage, r.coverage) << "the fallback glyph is not slanted";
}

// Where each character lands on a line mixing directions.
int x_of(const TextLayout& laid, std::size_t byte) {
    for (const PlacedGlyph& g : laid.glyphs)
        if (g.cluster == byte) return g.x;
    ADD_FAILURE() << "no glyph for byte " << byte;
    return -1;
}

TEST(UnicodeText, RightToLeftRunsAreReorderedForDisplay) {
    const auto f = sans();
    // "abc ALEF BET GIMEL 123": a left-to-right paragraph; the Hebrew word reads right to left,
    // and the number that follows it joins its run (it shows left of it) but keeps its digits
    // in order.
    const std::string ltr = "abc \xD7\x90\xD7\x91\xD7\x92 123";
    const TextLayout l = f->layout(ltr);
    EXPECT_LT(x_of(l, 0), x_of(l, 1));
    EXPECT_LT(x_of(l, 2), x_of(l, 8));  // Latin left of the Hebrew
    EXPECT_GT(x_of(l, 4), x_of(l, 6));  // alef right of bet
    EXPECT_GT(x_of(l, 6), x_of(l, 8));  // bet right of gimel
    EXPECT_LT(x_of(l, 11), x_of(l, 8)); // the number left of the Hebrew
    EXPECT_LT(x_of(l, 2), x_of(l, 11)); // and right of the Latin
    EXPECT_LT(x_of(l, 11), x_of(l, 12));
    EXPECT_LT(x_of(l, 12), x_of(l, 13));

    // "ALEF BET abc 42": the first strong character makes the paragraph right to left; the
    // Latin word and the number after it (a number after Latin counts as Latin) keep their
    // order, left of the Hebrew word.
    const std::string rtl = "\xD7\x90\xD7\x91 abc 42";
    const TextLayout r = f->layout(rtl);
    EXPECT_GT(x_of(r, 0), x_of(r, 2));
    EXPECT_GT(x_of(r, 2), x_of(r, 5));
    EXPECT_LT(x_of(r, 5), x_of(r, 6));
    EXPECT_LT(x_of(r, 6), x_of(r, 7));
    EXPECT_LT(x_of(r, 9), x_of(r, 10));
    EXPECT_LT(x_of(r, 7), x_of(r, 9)); // "abc" then "42"
    EXPECT_LT(x_of(r, 10), x_of(r, 2)); // all of it left of the Hebrew

    // Right alignment still puts the line's right end at the reference point.
    Surface s = filled(200, 30, kWhite);
    TextStyle style = black_on_white();
    style.align_h = TextAlignH::Right;
    text_out(s, nullptr, *f, style, {190, 2}, rtl);
    const Rect ink = ink_bounds(s);
    EXPECT_LE(ink.right, 192);
    EXPECT_GE(ink.right, 186);
    EXPECT_NEAR(ink.left, 190 - r.width, 3);
}

// draw_text's ellipsis and "&" prefixes work on whole characters.
TEST(UnicodeText, EllipsisAndPrefixKeepCharactersWhole) {
    const auto f = sans();
    const std::string word = "\xD0\x96\xD0\xB0\xD0\xBD\xD1\x80\xE6\x97\xA5\xE6\x9C\xAC\xD0\xB6\xD0\xB6";
    Rect rect{0, 0, f->text_width(word) * 2 / 3, 30};
    // The longest prefix of whole characters that fits with "...".
    std::string expected;
    for (std::size_t end = 0; end < word.size();) {
        const std::size_t next = next_char_start(word, end);
        if (f->text_width(word.substr(0, next) + "...") > rect.width()) break;
        end = next;
        expected = word.substr(0, end);
    }
    ASSERT_FALSE(expected.empty());
    Surface a = filled(200, 30, kWhite), b = filled(200, 30, kWhite);
    Rect r = rect;
    draw_text(a, nullptr, *f, black_on_white(), r,
              word, draw_text_flags::SingleLine | draw_text_flags::EndEllipsis | draw_text_flags::NoClip);
    text_out(b, nullptr, *f, black_on_white(), {0, 0}, expected + "...");
    EXPECT_EQ(ascii_art(a, kBlack), ascii_art(b, kBlack));
    Rect measured = rect;
    measure_text(*f, measured, word, draw_text_flags::SingleLine | draw_text_flags::EndEllipsis);
    EXPECT_EQ(measured.right, f->text_width(expected + "..."));

    // "&Zhe..." underlines the whole first character, and only it.
    Surface u = filled(200, 30, kWhite);
    Rect ur{0, 0, 200, 30};
    const std::string prompt = "&\xD0\x96\xD0\xB0\xD0\xBD\xD1\x80";
    draw_text(u, nullptr, *f, black_on_white(), ur, prompt, draw_text_flags::SingleLine);
    Surface plain = filled(200, 30, kWhite);
    text_out(plain, nullptr, *f, black_on_white(), {0, 0}, prompt.substr(1));
    int from = 200, to = -1;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x)
            if (color_at(u, x, y) != color_at(plain, x, y)) {
                from = std::min(from, x);
                to = std::max(to, x + 1);
            }
    const std::pair<int, int> zhe = f->layout(prompt.substr(1)).extent_of(0);
    EXPECT_EQ(from, zhe.first);
    EXPECT_EQ(to, zhe.second);
    EXPECT_GT(zhe.second - zhe.first, 5);
}

// Whether a library whose file name holds `name` is mapped into this process.
bool mapped(const char* name) {
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps) return false;
    char line[4096];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, maps))
        found = std::strstr(line, name) != nullptr;
    std::fclose(maps);
    return found;
}

// Draws text of the simple layout (and an ellipsis), then a Hebrew word; ends with 0 when the
// shaping libraries were mapped only for the Hebrew.
[[noreturn]] void open_shaping_libraries_late() {
    const auto f = sans();
    Surface s = filled(200, 30, kWhite);
    text_out(s, nullptr, *f, black_on_white(), {0, 0}, "Caf\xC3\xA9 & \xD0\x96");
    Rect r{0, 0, 40, 30};
    draw_text(s, nullptr, *f, black_on_white(), r, "Hello world, ellipsis",
              draw_text_flags::SingleLine | draw_text_flags::EndEllipsis);
    const bool early = mapped("libharfbuzz") || mapped("libfribidi");
    f->layout("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
    const bool later = mapped("libharfbuzz") && mapped("libfribidi");
    std::_Exit(!early && later ? 0 : 1);
}

// HarfBuzz and FriBidi (and what they bring along) are opened by the first text that needs
// them: a program whose texts take the simple layout never maps them. Run in a process of its
// own, in which no earlier test has shaped text.
TEST(UnicodeTextDeathTest, ShapingLibrariesAreOpenedByTheFirstTextThatNeedsThem) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(open_shaping_libraries_late(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace korvel::platform::gfx
