// Raster copies: block transfers with ternary raster operations, stretching, colour/monochrome
// conversion and alpha blending.
//
// Ternary raster operations mix source S, pattern P (the brush) and destination D bit by bit.
// The byte (code >> 16) & 0xFF is the truth table: bit ((P << 2) | (S << 1) | D) holds the
// result. The operation is evaluated on all 32 bits of a pixel, so a copy between 32-bit
// surfaces keeps the fourth byte; pattern pixels and converted monochrome pixels carry 0 there.
// An operation that does not read the source (a pattern fill such as PATCOPY, PATINVERT,
// DSTINVERT, BLACKNESS or WHITENESS) writes 0 into the fourth byte, as all fills do.
//
// Formats: when a monochrome source goes to a colour destination, its 0 pixels become the
// destination's text colour and its 1 pixels the destination's background colour. When a colour
// source goes to a monochrome destination, the pixels equal to the source's background colour
// become 1 (white) and all others 0 (black). Results on a monochrome surface are black or white.
#pragma once

#include "platform/gfx/region.h"
#include "platform/gfx/style.h"
#include "platform/gfx/surface.h"

#include <cstdint>

namespace korvel::platform::gfx {

namespace rop {
inline constexpr std::uint32_t SrcCopy = 0x00CC0020;
inline constexpr std::uint32_t SrcPaint = 0x00EE0086;
inline constexpr std::uint32_t SrcAnd = 0x008800C6;
inline constexpr std::uint32_t SrcInvert = 0x00660046;
inline constexpr std::uint32_t SrcErase = 0x00440328;
inline constexpr std::uint32_t NotSrcCopy = 0x00330008;
inline constexpr std::uint32_t NotSrcErase = 0x001100A6;
inline constexpr std::uint32_t MergeCopy = 0x00C000CA;
inline constexpr std::uint32_t MergePaint = 0x00BB0226;
inline constexpr std::uint32_t PatCopy = 0x00F00021;
inline constexpr std::uint32_t PatPaint = 0x00FB0A09;
inline constexpr std::uint32_t PatInvert = 0x005A0049;
inline constexpr std::uint32_t DstInvert = 0x00550009;
inline constexpr std::uint32_t Blackness = 0x00000042;
inline constexpr std::uint32_t Whiteness = 0x00FF0062;
// D AND NOT S: blackens the destination where the source is white (mask passes).
inline constexpr std::uint32_t DstAndNotSrc = 0x00220326;
} // namespace rop

constexpr std::uint8_t rop3_index(std::uint32_t code) {
    return static_cast<std::uint8_t>((code >> 16) & 0xFF);
}
constexpr bool rop3_uses_source(std::uint32_t code) {
    const unsigned t = rop3_index(code);
    return (((t >> 2) ^ t) & 0x33u) != 0;
}
constexpr bool rop3_uses_pattern(std::uint32_t code) {
    const unsigned t = rop3_index(code);
    return (((t >> 4) ^ t) & 0x0Fu) != 0;
}
// The result of a ternary operation on three 32-bit values (no format handling).
std::uint32_t apply_rop3(std::uint32_t code, std::uint32_t pattern, std::uint32_t source,
                         std::uint32_t destination);

// A rectangle given by its corner and signed extents: a negative width or height runs from the
// corner to the left or upwards and mirrors the picture when the other side's extent has the
// opposite sign. The pixels covered by x, width < 0 are x + width + 1 .. x.
struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// What a raster copy takes from the destination's and the source's device contexts.
struct BlitParams {
    const Region* clip = nullptr;           // destination clip, device coordinates
    Brush brush = Brush::solid(0x00FFFFFF); // the pattern
    Point brush_origin{};
    ColorRef text_color = 0;                 // destination: monochrome 0 becomes this
    ColorRef background_color = 0x00FFFFFF;  // destination: monochrome 1, hatch background
    ColorRef source_background = 0x00FFFFFF; // source: this colour becomes monochrome 1
    StretchMode stretch_mode = StretchMode::BlackOnWhite;
};

// Copies `area` (positive extents) of the destination from the source at `source_origin`.
// Pixels whose source lies outside the source surface are left alone. Returns false when the
// operation needs a source and none (or an empty one) is given, or the extents are negative.
bool bit_blt(Surface& destination, const Area& area, const Surface* source, Point source_origin,
             std::uint32_t rop, const BlitParams& params);
// A pattern fill: bit_blt without a source.
bool pat_blt(Surface& destination, const Area& area, std::uint32_t rop, const BlitParams& params);

// Stretches the source area onto the destination area. Colour on colour (and any enlargement)
// picks the nearest source pixel; shrinking in black-on-white mode ANDs the source pixels that
// fall on one destination pixel, white-on-black ORs them, halftone averages them. The sampling
// depends only on the two areas, so passes with the same geometry line up pixel for pixel.
bool stretch_blt(Surface& destination, const Area& destination_area, const Surface* source,
                 const Area& source_area, std::uint32_t rop, const BlitParams& params);

enum class AlphaMode {
    PerPixel,     // dst = src * k + dst * (1 - srcA * k) on all four channels, saturating
    ConstantOnly, // dst = src * k + dst * (1 - k) on all four channels
};

// Blends the source area onto the destination area (stretched with nearest sampling when the
// sizes differ), k = constant_alpha / 255. Sources are taken as premultiplied; a source that is
// not premultiplied saturates at 255 rather than wrapping. Fails (false) for non-positive
// extents, a source area outside the source surface, or a monochrome surface.
bool alpha_blend(Surface& destination, const Area& destination_area, const Surface& source,
                 const Area& source_area, std::uint8_t constant_alpha, AlphaMode mode,
                 const Region* clip = nullptr);

} // namespace korvel::platform::gfx
