/*
 * Converts text between the single-byte code page cp1252 and Unicode. A byte maps to a code point
 * through the 32-entry kHigh table when it lies in 0x80..0x9F, and to the same number otherwise;
 * the reverse takes the identity ranges directly and searches kHigh for the rest. utf8_to_cp1252
 * decodes UTF-8 itself and writes '?' for malformed sequences and for characters the page cannot
 * hold. stored_text_to_utf8 uses is_valid_utf8 to choose between keeping the text and converting
 * it byte by byte.
 */
#include "platform/gfx/codepage.h"

#include "platform/gfx/utf8.h"

#include <array>
#include <cstdint>

namespace korvel::platform::gfx {

namespace {

// 0x80..0x9F; the rest of the page equals Latin-1.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98..9F
};

} // namespace

// Bytes outside 0x80..0x9F give the code point with the same number.
char32_t cp1252_to_unicode(unsigned char c) {
    if (c >= 0x80 && c <= 0x9F) return kHigh[c - 0x80];
    return c;
}

std::optional<unsigned char> unicode_to_cp1252(char32_t c) {
    // Code points in 0x80..0x9F map only when kHigh contains them. The linear search returns the
    // first match, and anything else yields nothing.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c) return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

std::string cp1252_to_utf8(std::string_view text) {
    std::string out;
    // Each byte becomes one code point, so the reserved size is only a lower bound.
    out.reserve(text.size());
    for (char ch : text)
        append_utf8(out, cp1252_to_unicode(static_cast<unsigned char>(ch)));
    return out;
}

std::string utf8_to_cp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte decides how many continuation bytes follow and which of its own bits carry
        // payload.
        int extra = 0;
        char32_t c = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            c = b & 0x07;
        } else {
            // A stray continuation byte, or a lead byte from 0xF8 up, becomes a single '?'.
            out += '?';
            ++i;
            continue;
        }
        // All continuation bytes must lie inside the text: a lone 0xC3 at the end fails here.
        bool ok = i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto cb = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((cb & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (cb & 0x3F);
        }
        // Only the lead byte is consumed, so the following bytes are examined again, each on its
        // own.
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        // 0xC3 0xA9 decodes to 0xE9 and becomes that byte. Characters outside the page become '?'.
        const auto mapped = unicode_to_cp1252(c);
        out += mapped ? static_cast<char>(*mapped) : '?';
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string stored_text_to_utf8(std::string_view text) {
    // One invalid byte anywhere makes the whole text be read as cp1252.
    if (is_valid_utf8(text)) return std::string(text);
    return cp1252_to_utf8(text);
}

} // namespace korvel::platform::gfx
