/*
 * Handles UTF-8 for the text layer. decode_utf8 is the single reader: validation, sanitising,
 * cursor stepping, counting and Latin-1 conversion all walk the text through it, so they agree
 * that a bad byte is one character one byte long. append_utf8 is the matching writer.
 * is_combining_mark answers code points below U+0590 from fixed ranges and asks HarfBuzz about the
 * rest, which opens that library on the first such call.
 */
#include "platform/gfx/utf8.h"

#include "platform/gfx/text_libraries.h"

#include <algorithm>

namespace korvel::platform::gfx {

DecodedChar decode_utf8(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return {0, 0};
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) return {b0, 1};
    std::size_t length = 0;
    char32_t code = 0, minimum = 0;
    // Leads C0 and C1 could only start overlong two-byte forms, and F5 to FF would exceed
    // U+10FFFF. For example, C3 A9 gives code 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        code = b0 & 0x1F;
        minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        code = b0 & 0x0F;
        minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        code = b0 & 0x07;
        minimum = 0x10000;
    } else {
        return {kReplacementCharacter, 1};
    }
    // A sequence cut off by the end of the text yields one replacement for its lead byte; its
    // remaining continuation bytes are then read one at a time as bad bytes.
    if (text.size() - pos < length) return {kReplacementCharacter, 1};
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return {kReplacementCharacter, 1};
        code = (code << 6) | (b & 0x3F);
    }
    // Overlong three- and four-byte forms fail the minimum check here; for example, E0 80 80
    // decodes to 0, below 0x800. The whole sequence then counts as a single bad lead byte.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {kReplacementCharacter, 1};
    return {code, length};
}

void append_utf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementCharacter;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool is_valid_utf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const DecodedChar d = decode_utf8(text, pos);
        // A real U+FFFD in the text decodes with length 3, so only a bad byte matches this test.
        if (d.code == kReplacementCharacter && d.length == 1) return false;
        pos += d.length;
    }
    return true;
}

std::string sanitize_utf8(std::string_view text) {
    if (is_valid_utf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t pos = 0; pos < text.size();) {
        const DecodedChar d = decode_utf8(text, pos);
        if (d.code == kReplacementCharacter && d.length == 1)
            append_utf8(out, kReplacementCharacter);
        else
            out.append(text.substr(pos, d.length));
        pos += d.length;
    }
    return out;
}

std::size_t previous_char_start(std::string_view text, std::size_t pos) {
    if (pos == 0) return 0;
    pos = std::min(pos, text.size());
    // A well-formed character ends here when one of the three bytes before starts it.
    for (std::size_t back = 2; back <= 4 && back <= pos; ++back) {
        // A character ending at pos is found by trying the nearest lengths first; for "é" in bytes
        // 0 and 1 with pos 2, back = 2 decodes length 2 and answers 0. A byte with no such start
        // steps back one.
        const DecodedChar d = decode_utf8(text, pos - back);
        if (d.length == back) return pos - back;
    }
    return pos - 1;
}

std::size_t next_char_start(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return text.size();
    return pos + decode_utf8(text, pos).length;
}

std::size_t count_chars(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += decode_utf8(text, pos).length)
        ++n;
    return n;
}

bool is_combining_mark(char32_t c) {
    if (c < 0x300) return false;
    // The marks below Hebrew (the simple layout's range) without asking HarfBuzz, which is
    // opened only for text that needs it.
    if (c < 0x590) return c <= 0x36F || (c >= 0x483 && c <= 0x489);
    const HarfBuzz* hb = harfbuzz();
    // Without HarfBuzz, code points from U+0590 up are reported as not combining.
    if (!hb) return false;
    const hb_unicode_general_category_t cat =
        hb->unicode_general_category(hb->unicode_funcs_get_default(), c);
    return cat == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           cat == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           cat == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

std::string latin1_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text)
        append_utf8(out, static_cast<unsigned char>(ch));
    return out;
}

std::string utf8_to_latin1(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const DecodedChar d = decode_utf8(text, pos);
        // A bad byte and any code point above U+00FF each give one '?'; for example, C3 A9 gives
        // the single byte E9.
        out += d.code <= 0xFF && !(d.code == kReplacementCharacter) ? static_cast<char>(d.code)
                                                                    : '?';
        pos += d.length;
    }
    return out;
}

} // namespace korvel::platform::gfx
