// UTF-8, the text encoding of every string the platform takes or gives.
//
// Decoding never fails: a byte that does not start a well-formed sequence (a stray continuation
// byte, a cut sequence, an overlong form, a surrogate, a value past U+10FFFF) reads as U+FFFD and
// takes one byte, so every bad byte shows as one replacement character and nothing is dropped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvel::platform::gfx {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

struct DecodedChar {
    char32_t code = 0;
    std::size_t length = 0; // bytes taken, 1..4 (0 only at the end of the text)
};

// The character that starts at `pos` (U+FFFD for one bad byte); {0, 0} at or past the end.
DecodedChar decode_utf8(std::string_view text, std::size_t pos);

// Appends the character in UTF-8 (a surrogate or a value past U+10FFFF as U+FFFD).
void append_utf8(std::string& out, char32_t c);

// True when the text is well-formed UTF-8 throughout.
bool is_valid_utf8(std::string_view text);
// The text with every bad byte replaced by U+FFFD.
std::string sanitize_utf8(std::string_view text);

// Start of the character before `pos` (0 when pos is 0), and the end of the character that
// starts at `pos`: both step over one character as decode_utf8 reads it.
std::size_t previous_char_start(std::string_view text, std::size_t pos);
std::size_t next_char_start(std::string_view text, std::size_t pos);

// Number of characters (bad bytes count one each).
std::size_t count_chars(std::string_view text);

// True for a combining mark (general category Mn, Mc or Me).
bool is_combining_mark(char32_t c);

// ISO 8859-1 (the X11 STRING type) to and from UTF-8; characters Latin-1 lacks become '?'.
std::string latin1_to_utf8(std::string_view text);
std::string utf8_to_latin1(std::string_view text);

} // namespace korvel::platform::gfx
