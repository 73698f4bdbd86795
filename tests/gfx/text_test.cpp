// Fonts and text under the pinned test fonts (DejaVu behind the framework's face names).
#include "gfx_test_util.h"

#include "platform/gfx/text.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <fstream>

namespace korvel::platform::gfx {
namespace {

using namespace testing;

// Builds a LogicalFont with only these four fields set and the rest left at their defaults.
std::shared_ptr<Font> font(const char* face, int height, int weight = 0, int escapement = 0) {
    LogicalFont lf;
    lf.face_name = face;
    lf.height = height;
    lf.weight = weight;
    lf.escapement = escapement;
    return Font::create(lf);
}

// The smallest rectangle holding every pixel that is not `background`.
Rect ink_bounds(const Surface& s, ColorRef background) {
    // Because the result starts as an empty rectangle, it stays empty when every pixel equals the
    // background.
    Rect r{};
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (color_at(s, x, y) != background) r = r.united({x, y, x + 1, y + 1});
    return r;
}

bool inside(const Rect& inner, const Rect& outer) {
    // An empty inner rectangle counts as inside anything.
    return inner.empty() || inner.intersected(outer) == inner;
}

// The colour is left at its default, which the other checks count as black ink.
TextStyle transparent_black() {
    TextStyle style;
    style.background_mode = BackgroundMode::Transparent;
    return style;
}

TEST(Fonts, MetricsUnderThePinnedFonts) {
    struct Case {
        const char* face;
        int height, weight;
        const char* family;
        int cell, ascent, descent, internal, average, result_weight;
        std::uint8_t pitch_family;
    };
    // Each row holds the expected cell height, ascent, descent, internal leading, average width,
    // resulting weight and pitch-and-family byte; ascent plus descent equals the cell in every
    // row, e.g. 11 + 3 = 14. Height -12 asks for 12-pixel characters, so the cell is 12 + 2
    // internal leading = 14, while height 13 gives a cell of 13 directly.
    const std::array<Case, 5> cases{
        Case{"Ms Sans Serif", -12, 0, "DejaVu Sans", 14, 11, 3, 2, 6, 400, 0x27},
        Case{"Ms Sans Serif", 13, 0, "DejaVu Sans", 13, 10, 3, 2, 6, 400, 0x27},
        Case{"Tahoma", -11, 700, "DejaVu Sans", 13, 10, 3, 2, 6, 700, 0x27},
        Case{"Courier New", -12, 0, "DejaVu Sans Mono", 14, 11, 3, 2, 7, 400, 0x36},
        Case{"Times New Roman", -14, 0, "DejaVu Serif", 16, 13, 3, 2, 7, 400, 0x17},
    };
    for (const Case& c : cases) {
        const auto f = font(c.face, c.height, c.weight);
        ASSERT_TRUE(f->usable()) << c.face;
        const TextMetrics& m = f->metrics();
        EXPECT_EQ(f->family(), c.family);
        EXPECT_EQ(f->face_name(), c.face);
        EXPECT_EQ(m.height, c.cell) << c.face;
        EXPECT_EQ(m.ascent, c.ascent) << c.face;
        EXPECT_EQ(m.descent, c.descent) << c.face;
        EXPECT_EQ(m.internal_leading, c.internal) << c.face;
        EXPECT_EQ(m.external_leading, 0) << c.face;
        EXPECT_EQ(m.average_char_width, c.average) << c.face;
        EXPECT_EQ(m.weight, c.result_weight) << c.face;
        EXPECT_EQ(m.pitch_and_family, c.pitch_family) << c.face;
        EXPECT_EQ(m.overhang, 0);
        EXPECT_GE(m.max_char_width, m.average_char_width);
    }
    // A positive height is the cell height; a negative one the character height.
    for (int h = 8; h <= 40; h += 4) {
        EXPECT_EQ(font("Arial", h)->metrics().height, h);
        const TextMetrics m = font("Arial", -h)->metrics();
        EXPECT_EQ(m.height - m.internal_leading, h);
    }
    // Height 0 selects the default cell height.
    EXPECT_EQ(font("Arial", 0)->metrics().height, kDefaultCellHeight);
    EXPECT_EQ(font("Courier New", -12)->metrics().max_char_width, 7);
}

TEST(Fonts, WidthsFaceNamesAndStyles) {
    const auto f = font("Arial", -12);
    int sum = 0;
    // Advances are looked up per byte, so text_width must equal their sum.
    for (char c : std::string("Hello, World"))
        sum += f->advance(static_cast<unsigned char>(c));
    EXPECT_EQ(f->text_width("Hello, World"), sum);
    EXPECT_EQ(text_extent(*f, "Hello, World"), (Size{sum, f->metrics().height}));
    // A tab and a newline add no width.
    EXPECT_EQ(f->text_width("a\tb\n"), f->text_width("ab"));
    EXPECT_GT(f->advance(U'\u20AC'), 0); // the euro sign has a glyph

    LogicalFont wide;
    wide.face_name = "Arial";
    wide.height = -12;
    wide.width = 10;
    const auto w = Font::create(wide);
    // Width 10 forces the average character width, widening "Hello" by more than half.
    EXPECT_EQ(w->metrics().average_char_width, 10);
    EXPECT_GT(w->text_width("Hello"), f->text_width("Hello") * 3 / 2);

    LogicalFont long_name;
    long_name.face_name = std::string(40, 'x');
    const auto l = Font::create(long_name);
    // The 40-character name is cut when stored, and the font still works by falling back to the
    // default face.
    EXPECT_EQ(l->logical().face_name.size(), kMaxFaceNameLength);
    EXPECT_EQ(l->face_name(), std::string(31, 'x'));
    EXPECT_TRUE(l->usable()); // falls back to the default face

    LogicalFont styled;
    styled.face_name = "Arial";
    styled.height = -12;
    styled.italic = styled.underline = styled.strike_out = true;
    const TextMetrics m = Font::create(styled)->metrics();
    EXPECT_TRUE(m.italic && m.underlined && m.struck_out);
    // An empty LogicalFont resolves to DejaVu Sans.
    EXPECT_EQ(Font::create({})->face_name(), "DejaVu Sans");
}

TEST(Text, DrawsInsideItsBoxAndClearsTheFourthByte) {
    const auto f = font("Ms Sans Serif", -12);
    const Size extent = text_extent(*f, "Hello");
    Surface s = filled(80, 40, kWhite, 255);
    // text_out returns the advance of what it drew, which here is the extent width.
    EXPECT_EQ(text_out(s, nullptr, *f, transparent_black(), {10, 10}, "Hello"), extent.width);
    const Rect ink = ink_bounds(s, kWhite);
    EXPECT_FALSE(ink.empty());
    EXPECT_TRUE(inside(ink, {10, 10, 10 + extent.width, 10 + extent.height}));
    // The ink may stop up to 3 pixels short of the extent width.
    EXPECT_GE(ink.width(), extent.width - 3);
    // Pixels left white keep alpha 255, and every pixel the text touched gets alpha 0.
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            ASSERT_EQ(alpha_at(s, x, y), color_at(s, x, y) == kWhite ? 255 : 0) << x << "," << y;

    // Opaque mode fills exactly the text box with the background colour.
    Surface o = filled(80, 40, kWhite);
    TextStyle opaque;
    opaque.background_color = kGreen;
    text_out(o, nullptr, *f, opaque, {10, 10}, "Hello");
    EXPECT_EQ(ink_bounds(o, kWhite), (Rect{10, 10, 10 + extent.width, 10 + extent.height}));
    // Equality means the text box is fully covered by green background or black ink, and nothing
    // outside it changed.
    EXPECT_EQ(count_pixels(o, o.bounds(), kWhite), 80 * 40 - extent.width * extent.height);
}

TEST(Text, AlignmentPlacesTheBoxAroundTheReferencePoint) {
    const auto f = font("Arial", -16);
    const Size e = text_extent(*f, "Align");
    const int asc = f->metrics().ascent;
    struct Case {
        TextAlignH h;
        TextAlignV v;
        Rect box; // relative to the reference point (60, 40)
    };
    // Center splits the width with the odd pixel on the right, so a width of 35 spans -17..18;
    // Baseline puts the ascent above the reference point.
    const std::array<Case, 4> cases{
        Case{TextAlignH::Left, TextAlignV::Top, {0, 0, e.width, e.height}},
        Case{TextAlignH::Right, TextAlignV::Bottom, {-e.width, -e.height, 0, 0}},
        Case{TextAlignH::Center,
             TextAlignV::Baseline,
             {-e.width / 2, -asc, e.width - e.width / 2, e.height - asc}},
        Case{TextAlignH::Left, TextAlignV::Baseline, {0, -asc, e.width, e.height - asc}},
    };
    for (const Case& c : cases) {
        Surface s = filled(120, 80, kWhite);
        TextStyle style;
        style.background_color = kGreen;
        style.align_h = c.h;
        style.align_v = c.v;
        text_out(s, nullptr, *f, style, {60, 40}, "Align");
        EXPECT_EQ(ink_bounds(s, kWhite), c.box.translated(60, 40)) << static_cast<int>(c.h);
    }
}

TEST(Text, RotatedTextRunsAlongTheTurnedBaseline) {
    const auto plain = font("Arial", -16);
    const int w = plain->text_width("Rotate"), h = plain->metrics().height;
    const Point ref{60, 60};
    struct Case {
        int escapement;
        Rect box; // where the text box lands, relative to the reference point
    };
    // Escapement is in tenths of a degree and turns counter-clockwise, so 900 reads upwards.
    const std::array<Case, 4> cases{
        Case{0, {0, 0, w, h}},      // left to right, below the point
        Case{900, {0, -w, h, 0}},   // upwards, to the right of the point
        Case{1800, {-w, -h, 0, 0}}, // upside down, left of and above the point
        Case{2700, {-h, 0, 0, w}},  // downwards, to the left of the point
    };
    for (const Case& c : cases) {
        const auto f = font("Arial", -16, 0, c.escapement);
        Surface s = filled(120, 120, kWhite);
        text_out(s, nullptr, *f, transparent_black(), ref, "Rotate");
        const Rect expected = c.box.translated(ref.x, ref.y);
        const Rect ink = ink_bounds(s, kWhite);
        // The ink may exceed the expected box by one pixel on each side.
        EXPECT_TRUE(inside(
            ink, {expected.left - 1, expected.top - 1, expected.right + 1, expected.bottom + 1}))
            << c.escapement;
        // The ink covers most of the run along the baseline.
        const int run = c.escapement % 1800 == 0 ? ink.width() : ink.height();
        EXPECT_GE(run, w - 4) << c.escapement;
        Surface o = filled(120, 120, kWhite);
        TextStyle opaque;
        opaque.background_color = kGreen;
        text_out(o, nullptr, *f, opaque, ref, "Rotate");
        const Rect box = ink_bounds(o, kWhite);
        // The opaque box's four edges may be off by 4 pixels in total.
        EXPECT_LE(std::abs(box.left - expected.left) + std::abs(box.right - expected.right) +
                      std::abs(box.top - expected.top) + std::abs(box.bottom - expected.bottom),
                  4)
            << c.escapement;
    }
}

TEST(Text, ExtendedOutputFillsAndClipsToItsRectangle) {
    const auto f = font("Arial", -16);
    Surface s = filled(100, 40, kWhite);
    TextOutOptions options;
    options.opaque = options.clipped = true;
    options.rect = {5, 5, 30, 25};
    TextStyle style = transparent_black();
    style.background_color = kGreen;
    // The opaque fill and the clipping both use options.rect, so the background covers exactly
    // that rectangle, and "Clipped text", starting at (8, 6), is cut at x 30.
    text_out(s, nullptr, *f, style, {8, 6}, "Clipped text", options);
    EXPECT_EQ(ink_bounds(s, kWhite), options.rect);
    EXPECT_GT(count_pixels(s, options.rect, kGreen), 0);
    // Fewer green pixels than the full area show that glyphs were drawn inside it.
    EXPECT_LT(count_pixels(s, options.rect, kGreen), options.rect.width() * options.rect.height());
}

TEST(DrawText, LayoutFlags) {
    namespace f = draw_text_flags;
    const auto fnt = font("Ms Sans Serif", -12);
    const int lh = fnt->metrics().height;
    struct Case {
        const char* text;
        unsigned flags;
        Rect rect;
        Rect expected;
        int height;
    };
    const int w_hello = fnt->text_width("Hello");
    const int w_file = fnt->text_width("File");
    const int w_amp = fnt->text_width("A&B");
    const int w_tab = 8 * fnt->metrics().average_char_width + fnt->text_width("x");
    // With CalcRect, measure_text returns the height and narrows the rectangle to the text:
    // "&File" measures as "File" and "A&&B" as "A&B"; "\r\n" and "\n" each start a line; a width
    // of w_hello + 5 fits one "Hello" per line; a tab expands to 8 average character widths. Under
    // VCenter the returned height adds the offset (40 - lh) / 2 while the rectangle shows only the
    // text, so lh 14 gives 13 + 14 = 27.
    const std::array<Case, 7> cases{
        Case{"Hello", f::SingleLine | f::CalcRect, {0, 0, 200, 100}, {0, 0, w_hello, lh}, lh},
        Case{"&File", f::SingleLine | f::CalcRect, {3, 4, 50, 50}, {3, 4, 3 + w_file, 4 + lh}, lh},
        Case{"A&&B", f::CalcRect, {0, 0, 50, 50}, {0, 0, w_amp, lh}, lh},
        Case{"Hello\r\nHello\nHello", f::CalcRect, {0, 0, 200, 0}, {0, 0, w_hello, 3 * lh}, 3 * lh},
        Case{"Hello Hello Hello",
             f::WordBreak | f::CalcRect,
             {0, 0, w_hello + 5, 0},
             {0, 0, w_hello, 3 * lh},
             3 * lh},
        Case{"\tx",
             f::ExpandTabs | f::SingleLine | f::CalcRect,
             {0, 0, 200, 0},
             {0, 0, w_tab, lh},
             lh},
        Case{"Hello",
             f::SingleLine | f::VCenter | f::CalcRect,
             {0, 0, 200, 40},
             {0, 0, w_hello, lh},
             (40 - lh) / 2 + lh},
    };
    for (const Case& c : cases) {
        Rect r = c.rect;
        EXPECT_EQ(measure_text(*fnt, r, c.text, c.flags), c.height) << c.text;
        EXPECT_EQ(r, c.expected) << c.text;
    }
    // A line too wide ends with "..." inside the rectangle.
    Rect cut{0, 0, w_hello, 0};
    // The cut line keeps some text before the "..." and still fits within w_hello.
    measure_text(*fnt, cut, "Hello Hello", f::SingleLine | f::EndEllipsis);
    EXPECT_LE(cut.right, w_hello);
    EXPECT_GT(cut.right, fnt->text_width("..."));
    // Bad geometry measures nothing and draws nothing.
    Rect huge{INT_MIN, 0, INT_MAX, 10};
    EXPECT_EQ(measure_text(*fnt, huge, "Hello", 0), 0);
    Surface s = filled(10, 10, kWhite);
    EXPECT_EQ(draw_text(s, nullptr, *fnt, TextStyle{}, huge, "Hello", f::WordBreak), 0);
    TextOutOptions opaque;
    opaque.opaque = true;
    opaque.rect = huge;
    text_out(s, nullptr, *fnt, TextStyle{}, {0, 0}, "Hello", opaque);
    EXPECT_EQ(count_pixels(s, s.bounds(), kWhite), 100);
    // A word wider than the rectangle keeps a line of its own.
    Rect narrow{0, 0, 4, 0};
    // The rectangle grows to the width of the word, and each "Hello" takes a line of its own.
    EXPECT_EQ(measure_text(*fnt, narrow, "Hello Hello", f::WordBreak), 2 * lh);
    EXPECT_EQ(narrow.right, w_hello);
}

TEST(DrawText, CentresPrefixesAndClips) {
    namespace f = draw_text_flags;
    const auto fnt = font("Ms Sans Serif", -12);
    const TextMetrics& m = fnt->metrics();
    const int w = fnt->text_width("File");
    Surface s = filled(100, 40, kWhite);
    Rect r{0, 0, 100, 40};
    draw_text(s, nullptr, *fnt, transparent_black(), r, "&File",
              f::SingleLine | f::Center | f::VCenter);
    const Rect ink = ink_bounds(s, kWhite);
    // This is where a centred single line lands: (100 - w) / 2 across and (40 - height) / 2 down.
    const Rect box{(100 - w) / 2, (40 - m.height) / 2, (100 - w) / 2 + w,
                   (40 - m.height) / 2 + m.height};
    EXPECT_TRUE(inside(ink, box));
    // The underline of "F" lies below the baseline, under the first letter only.
    const int underline_y = box.top + m.ascent + fnt->underline_offset();
    const int f_width = fnt->advance('F');
    // The underline row must hold exactly f_width black pixels under "F" and none under "ile".
    EXPECT_EQ(count_pixels(s, {box.left, underline_y, box.left + f_width, underline_y + 1}, kBlack),
              f_width);
    EXPECT_EQ(
        count_pixels(s, {box.left + f_width, underline_y, box.right, underline_y + 1}, kBlack), 0);

    // Without NoPrefix "&&" shows one "&"; with it, both; text is clipped to the rectangle.
    Surface t = filled(100, 40, kWhite);
    Rect small{10, 10, 20, 20};
    // NoPrefix draws all ten ampersands, and the ink must still stay within the 10×10 rectangle.
    draw_text(t, nullptr, *fnt, transparent_black(), small, "&&&&&&&&&&", f::NoPrefix);
    EXPECT_TRUE(inside(ink_bounds(t, kWhite), small));
    Surface u = filled(200, 40, kWhite);
    Rect wide{0, 0, 200, 40};
    draw_text(u, nullptr, *fnt, transparent_black(), wide, "A&&B", f::NoClip);
    // Without NoPrefix, "A&&B" draws as "A&B", so the ink ends within one pixel of that width even
    // with NoClip.
    EXPECT_LE(ink_bounds(u, kWhite).right, fnt->text_width("A&B") + 1);
}

// Without any font the text machinery measures zero and draws nothing. Runs in a fresh process
// whose font configuration has no fonts.
void measure_and_draw_without_fonts(const std::string& conf) {
    // This must run before the process creates its first font, so that the empty configuration is
    // the one loaded.
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    const auto f = font("Arial", -12);
    Surface s = filled(20, 20, kWhite);
    Rect r{0, 0, 20, 20};
    // The child cannot report EXPECT failures to the parent, so every check is folded into the
    // exit code.
    const bool ok = !f->usable() && f->text_width("Hello") == 0 &&
                    text_out(s, nullptr, *f, TextStyle{}, {0, 0}, "Hello") == 0 &&
                    draw_text(s, nullptr, *f, TextStyle{}, r, "Hello", 0) == 0 &&
                    count_pixels(s, s.bounds(), kWhite) == 400 && f->metrics().height == 0;
    std::exit(ok ? 0 : 1);
}

TEST(TextDeathTest, NoFontsMeasureZeroAndDrawNothing) {
    // The threadsafe style runs the test binary again for the child, so font state from earlier
    // tests does not carry over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string conf = output_path("no-fonts.conf");
    // The configuration names a cache directory but no font directories, so no fonts are found.
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>/tmp/korvel-no-fonts"
                           "</cachedir></fontconfig>\n";
    EXPECT_EXIT(measure_and_draw_without_fonts(conf), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace korvel::platform::gfx
