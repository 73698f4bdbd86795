#include "platform/gfx/case_fold.h"

#include "platform/gfx/utf8.h"

#include <cwctype>
#include <locale.h>

namespace korvel::platform::gfx {

namespace {

// The C library's Unicode character classes, independent of the user's locale: C.UTF-8 is
// built into the C library and always there.
locale_t unicode_locale() {
    static const locale_t l = [] {
        locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (!made) made = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
        return made;
    }();
    return l;
}

char32_t ascii_fold(char32_t c) {
    return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
}

} // namespace

char32_t fold_case(char32_t c) {
    if (c < 0x80) return ascii_fold(c);
    // The Turkish dotted capital I and dotless small i fold to nothing else in simple folding.
    if (c == 0x0130 || c == 0x0131 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return c;
    const locale_t l = unicode_locale();
    if (!l) return c;
    const auto w = static_cast<wint_t>(c);
    // Through the capital first, so that every form of a letter meets in one: final sigma and
    // sigma, the long s and s, the Kelvin sign and k.
    const wint_t upper = towupper_l(w, l);
    const wint_t lower = towlower_l(upper, l);
    // Cherokee folds to its capitals: they came first in the standard.
    if (upper >= 0x13A0 && upper <= 0x13F5) return static_cast<char32_t>(upper);
    return static_cast<char32_t>(lower);
}

std::optional<char32_t> hot_key_of(std::string_view text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i; // "&&" shows one ampersand
            continue;
        }
        const DecodedChar d = decode_utf8(text, i + 1);
        if (d.code < 0x20 || d.code == 0x7F) return std::nullopt;
        return d.code;
    }
    return std::nullopt;
}

bool has_hot_key(std::string_view text, char32_t c) {
    const std::optional<char32_t> k = hot_key_of(text);
    return k && same_folded(*k, c);
}

int compare_folded(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const DecodedChar x = decode_utf8(a, i), y = decode_utf8(b, j);
        const char32_t fx = fold_case(x.code), fy = fold_case(y.code);
        if (fx != fy) return fx < fy ? -1 : 1;
        i += x.length;
        j += y.length;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

} // namespace korvel::platform::gfx
