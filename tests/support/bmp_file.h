// BMP files built byte by byte for the tests that read them: little-endian fields, an info or core
// header, a colour table and the file around them. Nothing here checks what it writes, so the
// tests can build malformed files as easily as sound ones.
#pragma once

#include "platform/gfx/bmp.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvel_test {

using Bytes = std::vector<std::uint8_t>;

inline void u8(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
}
inline void u16(Bytes& b, unsigned v) {
    u8(b, v);
    u8(b, v >> 8);
}
inline void u32(Bytes& b, std::uint32_t v) {
    u16(b, v & 0xFFFF);
    u16(b, v >> 16);
}
inline void append(Bytes& b, const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
}
inline Bytes cat(Bytes a, const Bytes& b) {
    append(a, b);
    return a;
}

// The fields of a bitmap header; `size` 12 makes a core header, 40 an info header, and larger
// sizes carry the masks inside the header (alpha from 56 bytes on), padded with zeros to `size`.
struct Header {
    std::uint32_t size = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;
    unsigned planes = 1;
    unsigned bpp = 24;
    std::uint32_t compression = 0;
    std::uint32_t size_image = 0;
    std::uint32_t colors_used = 0;
    korvel::platform::gfx::DibMasks masks{};
};

inline Bytes header_bytes(const Header& h) {
    Bytes b;
    u32(b, h.size);
    if (h.size == 12) {
        u16(b, static_cast<unsigned>(h.width));
        u16(b, static_cast<unsigned>(h.height));
        u16(b, h.planes);
        u16(b, h.bpp);
        return b;
    }
    u32(b, static_cast<std::uint32_t>(h.width));
    u32(b, static_cast<std::uint32_t>(h.height));
    u16(b, h.planes);
    u16(b, h.bpp);
    u32(b, h.compression);
    u32(b, h.size_image);
    u32(b, 2835);
    u32(b, 2835);
    u32(b, h.colors_used);
    u32(b, 0);
    if (h.size > 40) {
        u32(b, h.masks.red);
        u32(b, h.masks.green);
        u32(b, h.masks.blue);
        if (h.size >= 56) u32(b, h.masks.alpha);
        b.resize(h.size, 0);
    }
    return b;
}

// Colour table entries from 0x00RRGGBB values: blue, green, red, then `reserved` unless the
// entries are 3 bytes (after a core header).
inline Bytes table_bytes(const std::vector<std::uint32_t>& colors, int entry_size = 4,
                         std::uint8_t reserved = 0) {
    Bytes b;
    for (std::uint32_t c : colors) {
        u8(b, c);
        u8(b, c >> 8);
        u8(b, c >> 16);
        if (entry_size == 4) u8(b, reserved);
    }
    return b;
}

// A BMP file: file header, then `dib` (header, masks, table), `gap` junk bytes, then `pixels`.
inline Bytes bmp_file(const Bytes& dib, const Bytes& pixels, std::size_t gap = 0) {
    Bytes b;
    const auto offset = static_cast<std::uint32_t>(14 + dib.size() + gap);
    u8(b, 'B');
    u8(b, 'M');
    u32(b, static_cast<std::uint32_t>(offset + pixels.size()));
    u32(b, 0);
    u32(b, offset);
    append(b, dib);
    b.insert(b.end(), gap, 0xA5);
    append(b, pixels);
    return b;
}

} // namespace korvel_test
