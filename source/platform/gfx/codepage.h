// Windows-1252, the 8-bit text older files hold: Latin-1 plus typographic characters in
// 0x80..0x9F. These functions map it to and from Unicode.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvel::platform::gfx {

// The Unicode character of an 8-bit code. The five unassigned codes (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to the C1 control characters of the same value.
char32_t cp1252_to_unicode(unsigned char c);
// The 8-bit code of a Unicode character, or nothing when the code page lacks it.
std::optional<unsigned char> unicode_to_cp1252(char32_t c);

// Whole strings through UTF-8. Characters the code page lacks become '?'; malformed UTF-8
// bytes become '?' one by one.
std::string cp1252_to_utf8(std::string_view text);
std::string utf8_to_cp1252(std::string_view text);

// A text read from a file that older versions wrote in Windows-1252: kept as it is when it is
// well-formed UTF-8, else read as Windows-1252 and given as UTF-8.
std::string stored_text_to_utf8(std::string_view text);

} // namespace korvel::platform::gfx
