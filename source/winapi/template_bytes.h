// The byte writer for in-memory dialog templates as the framework builds them (TDialog's header,
// CCTRL2CHR's items): little-endian 16- and 32-bit fields, texts as zero-terminated 16-bit
// characters, and the 4-byte alignment between parts. The values are written as given, cut to
// the field's width; the dialog manager reads them back (platform::parse_dialog_template).
#pragma once

#include <cstdint>
#include <string>

namespace korvel::template_bytes {

inline void put16(std::string& s, std::uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}

inline void put32(std::string& s, std::uint32_t v) {
    put16(s, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(s, static_cast<std::uint16_t>(v >> 16));
}

// 8-bit text as zero-terminated 16-bit characters, one per byte (the code page's first 256
// characters map one to one except 0x80..0x9F, which the dialog manager maps back the same way).
inline void put_wide(std::string& s, const std::string& text) {
    for (unsigned char c : text)
        put16(s, c);
    put16(s, 0);
}

// Zero bytes up to the next multiple of 4.
inline void pad4(std::string& s) {
    while (s.size() % 4)
        s.push_back('\0');
}

} // namespace korvel::template_bytes
