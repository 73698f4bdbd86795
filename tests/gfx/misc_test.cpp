// System colours and the 8-bit code page.
#include "platform/gfx/codepage.h"
#include "platform/gfx/system_colors.h"

#include <gtest/gtest.h>

namespace korvel::platform::gfx {
namespace {

// Checks the fixed table of classic colours, then the integer overload at -1 and at 31, where 0 is
// expected.
TEST(SystemColors, ClassicLook) {
    struct Case {
        SystemColor index;
        ColorRef color;
    };
    const Case cases[] = {{SystemColor::Window, 0x00FFFFFF},
                          {SystemColor::WindowText, 0},
                          {SystemColor::ButtonFace, 0x00C0C0C0},
                          {SystemColor::ButtonShadow, 0x00808080},
                          {SystemColor::ButtonHighlight, 0x00FFFFFF},
                          {SystemColor::Highlight, 0x00800000},
                          {SystemColor::HighlightText, 0x00FFFFFF},
                          {SystemColor::GrayText, 0x00808080},
                          {SystemColor::Menu, 0x00C0C0C0},
                          {SystemColor::MenuText, 0},
                          {SystemColor::InfoBackground, 0x00E1FFFF}};
    for (const Case& c : cases)
        EXPECT_EQ(system_color(c.index), c.color) << static_cast<int>(c.index);
    EXPECT_EQ(system_color(-1), 0u);
    EXPECT_EQ(system_color(31), 0u);
}

TEST(CodePage, TypographicCharactersMapBothWays) {
    EXPECT_EQ(cp1252_to_unicode(0x80), U'\u20AC');
    EXPECT_EQ(cp1252_to_unicode(0x92), U'\u2019');
    EXPECT_EQ(cp1252_to_unicode(0x9F), U'\u0178');
    EXPECT_EQ(cp1252_to_unicode(0xE9), U'\u00E9');
    // All 256 bytes must survive the round trip. That includes those the code page leaves
    // unassigned, so each one has to map to its own code point that maps back.
    for (int c = 0; c < 256; ++c) {
        const auto back = unicode_to_cp1252(cp1252_to_unicode(static_cast<unsigned char>(c)));
        ASSERT_TRUE(back.has_value()) << c;
        EXPECT_EQ(*back, c);
    }
    // A character outside the code page gives no byte at all. The UTF-8 conversion below shows it
    // as '?' instead.
    EXPECT_FALSE(unicode_to_cp1252(U'\u4E2D').has_value());
    EXPECT_EQ(cp1252_to_utf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(utf8_to_cp1252("caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD"), "caf\xE9 \x80 ?");
    // Malformed input: a lone continuation byte and a truncated sequence.
    EXPECT_EQ(utf8_to_cp1252("a\x80"
                             "b\xE2\x82"),
              "a?b??");
}

} // namespace
} // namespace korvel::platform::gfx
