// Case folding of single characters and the hot key of a text, as mnemonics and type-ahead
// match them.
#include "platform/gfx/case_fold.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

namespace {

using korvel::platform::gfx::compare_folded;
using korvel::platform::gfx::fold_case;
using korvel::platform::gfx::has_hot_key;
using korvel::platform::gfx::hot_key_of;
using korvel::platform::gfx::same_folded;

TEST(CaseFold, LettersOfEveryScriptMeetTheirOtherCase) {
    const struct {
        char32_t a, b;
        bool same;
    } cases[] = {
        {U'a', U'A', true},
        {U'z', U'Z', true},
        {U'1', U'1', true},
        {U'a', U'b', false},
        {U'@', U'`', false}, // ASCII neighbours of the letters
        {U'[', U'{', false},
        {U'ä', U'Ä', true},
        {U'é', U'É', true},
        {U'ÿ', U'Ÿ', true},
        {U'×', U'÷', false},
        {U'œ', U'Œ', true},
        {U'š', U'Š', true},
        {U'ж', U'Ж', true},
        {U'ё', U'Ё', true},
        {U'σ', U'Σ', true},
        {U'ς', U'Σ', true},
        {U'ς', U'σ', true},
        {U'ſ', U's', true},
        {U'\u212A', U'k', true}, // Kelvin sign
        {U'ß', U'\u1E9E', true},
        {U'ǅ', U'ǆ', true},
        {U'ǅ', U'Ǆ', true},
        {U'ա', U'Ա', true},                   // Armenian
        {U'\U00010428', U'\U00010400', true}, // Deseret, beyond the first plane
        {U'\uAB70', U'\u13A0', true},         // Cherokee
        {U'日', U'本', false},
        {U'ı', U'i', false},
        {U'İ', U'i', false},
    };
    // Each pair is checked in both orders, so same_folded must be symmetric. Pairs such as '@' and
    // '`' differ only by bit 0x20, so a bare bit flip would fail them; dotless ı and dotted İ must
    // not match i.
    for (const auto& c : cases) {
        EXPECT_EQ(same_folded(c.a, c.b), c.same)
            << std::hex << static_cast<unsigned>(c.a) << " " << static_cast<unsigned>(c.b);
        EXPECT_EQ(same_folded(c.b, c.a), c.same);
    }
    EXPECT_EQ(fold_case(U'A'), U'a');
    EXPECT_EQ(fold_case(U'Ж'), U'ж');
    EXPECT_EQ(fold_case(U'日'), U'日');
    // A value beyond the Unicode range and a lone surrogate come back unchanged.
    EXPECT_EQ(fold_case(0x110000), char32_t{0x110000});
    EXPECT_EQ(fold_case(0xD800), char32_t{0xD800});
}

// The user's locale has no say: a program running in the C locale folds the same.
TEST(CaseFold, DoesNotDependOnTheLocale) {
    // The locale name is copied first, because the string setlocale returns may be overwritten by
    // the next call.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(fold_case(U'Ä'), U'ä');
    EXPECT_EQ(fold_case(U'Σ'), U'σ');
    // Restores the locale so later tests run under the original setting.
    std::setlocale(LC_ALL, before.c_str());
}

TEST(CaseFold, TheHotKeyIsTheCharacterAfterTheFirstSingleAmpersand) {
    const struct {
        const char* text;
        std::optional<char32_t> key;
    } cases[] =
        {
            {"&File", U'F'},      {"Sa&ve", U'v'}, {"&Ärger", U'Ä'},  {"&Жанр", U'Ж'},
            {"&日本", U'日'},     {"A && B", {}},  {"A && &B", U'B'}, {"&&&X", U'X'},
            {"End&", {}},         {"", {}},        {"none", {}},      {"&\tF1", {}},
            {"&\xFF", U'\uFFFD'}, // a bad byte is a character of its own
        };
    // hot_key_of returns the character as written (F, v, Ä), not folded. "&&" is a literal
    // ampersand, a trailing & or & followed by a tab gives no key, and a bad byte yields U+FFFD.
    for (const auto& c : cases)
        EXPECT_EQ(hot_key_of(c.text), c.key) << c.text;
    // has_hot_key compares folded characters, so ä finds Ä and ς finds Σ. Plain a does not match
    // Ä.
    EXPECT_TRUE(has_hot_key("&Ärger", U'ä'));
    EXPECT_TRUE(has_hot_key("&Жанр", U'ж'));
    EXPECT_TRUE(has_hot_key("&Σχήμα", U'ς'));
    EXPECT_TRUE(has_hot_key("&σ", U'Σ'));
    EXPECT_TRUE(has_hot_key("&Open", U'o'));
    EXPECT_FALSE(has_hot_key("A && B", U'&'));
    EXPECT_FALSE(has_hot_key("A && B", U'b'));
    EXPECT_FALSE(has_hot_key("&Ärger", U'a'));
}

// Texts sort by their folded characters, a text before every longer one it begins.
TEST(CaseFold, TextsCompareCharacterByCharacterIgnoringCase) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"apple", "APPLE", 0},    {"Ärger", "ärger", 0}, {"Жанр", "жанр", 0},
        {"ab", "abc", -1},        {"abc", "AB", 1},      {"", "", 0},
        {"", "a", -1},            {"b", "A", 1},         {"Zebra", "ärger", -1},
        {"ΣΟΦΙΑ", "σοφια", 0},
    };
    // Only the sign is checked, and swapping the texts must flip it. "Zebra" sorts before "ärger"
    // because z (0x7A) is below ä (0xE4), and a text sorts before any longer text it begins.
    for (const Case& c : cases) {
        const int got = compare_folded(c.a, c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " / " << c.b;
        const int back = compare_folded(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " / " << c.a;
    }
}

} // namespace
