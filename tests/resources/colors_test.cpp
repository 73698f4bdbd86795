// Colour helpers, colour attribute texts and value-to-text conversion.
#include "classes/brush.h"
#include "function/resources.h"
#include "winapi/gdiobj.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace korvel;

TEST(Colors, BuildAndTakeApart) {
    struct Case {
        int r, g, b;
        Color expected;
    };
    // NRGB keeps the low byte of each part and puts red lowest, then green, then blue. So {0x12,
    // 0x34, 0x56} gives 0x563412, 300 keeps 300 & 0xFF = 44, 256 drops to 0, -1 becomes 0xFF, and
    // 519 in blue becomes 7, giving 0x0700FF.
    const Case cases[] = {
        {0, 0, 0, 0x000000},
        {255, 255, 255, 0xFFFFFF},
        {0x12, 0x34, 0x56, 0x563412},
        {300, 0, 0, 44},
        {0, 256, 0, 0},
        {-1, 0, 0, 0x0000FF},
        {255, 0, 512 + 7, 0x0700FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b));
        EXPECT_EQ(NRGB(c.r, c.g, c.b), c.expected);
        // The parts are compared with the masked inputs because only the low byte of each argument
        // survives NRGB.
        EXPECT_EQ(NRGBRED(c.expected), c.r & 0xFF);
        EXPECT_EQ(NRGBGREEN(c.expected), c.g & 0xFF);
        EXPECT_EQ(NRGBBLUE(c.expected), c.b & 0xFF);
    }
    // Bits above the colour are ignored by the parts.
    EXPECT_EQ(NRGBBLUE(0xAB123456u), 0x12);
}

TEST(Colors, AttributeTexts) {
    struct Case {
        const char* text;
        Color fore, back;
    };
    // Each text is foreground, slash, background. Blue lands in the high byte, so B is 0x800000
    // and W is 0xC0C0C0, and + lifts white to 0xFFFFFF. Empty or unknown text gives 0 for both
    // sides.
    const Case cases[] = {
        {"W+/B", 0xFFFFFF, 0x800000},
        {"N/W", 0x000000, 0xC0C0C0},
        {"w+/b", 0xFFFFFF, 0x800000}, // letters in either case
        {"BG/GR", 0x808000, 0x008080},
        {"RB+/R", 0xFF00FF, 0x000080},
        {"G/BG", 0x008000, 0x808000},
        {"N+/N*", 0x808080, 0x808080}, // intensity alone: grey
        {"/W+", 0x808080, 0xC0C0C0},   // "+" always marks the foreground
        {"R", 0x000080, 0x000000},
        {"", 0, 0},
        {"xyz?", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NGETFORERGB(c.text), c.fore);
        EXPECT_EQ(NGETBACKRGB(c.text), c.back);
    }
}

TEST(ValueText, Conversions) {
    struct Case {
        Value value;
        const char* text;
    };
    // Numbers drop trailing zeros, dates come out as two-digit month/day/four-digit year, lists
    // and code blocks give fixed placeholders, and an object gives its class name in capitals.
    const Case cases[] = {
        {Value("abc"), "abc"},
        {Value(12), "12"},
        {Value(-3), "-3"},
        {Value(1.5), "1.5"},
        {Value(0.1), "0.1"},
        {Value(65536.25), "65536.25"},
        {Value(4294967295.0), "4294967295"},
        {Value(true), ".T."},
        {Value(false), ".F."},
        {Value(), ""},
        {Value(Date{2024, 3, 7}), "03/07/2024"},
        {Value(ValueList{Value(1)}), "{ ... }"},
        {Value(ValueFn([](const ValueList&) { return Value(); })), "{|| ... }"},
        {Value(std::make_shared<TBrush>()), "TBRUSH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CVALTOCHAR(c.value), c.text);
    }
}
