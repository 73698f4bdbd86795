// Building blocks of the drawing engine: binary raster operations on pixel spans and the
// pixels a brush paints. Used by the painter, the raster copies and the text renderer.
#pragma once

#include "platform/gfx/style.h"
#include "platform/gfx/surface.h"

#include <cstdint>
#include <vector>

namespace korvel::platform::gfx {

inline constexpr std::uint32_t kColorBits = 0x00FFFFFFu;

// P op D on the colour bits; the result's fourth byte is 0 (drawing clears it).
inline std::uint32_t apply_rop2(Rop2 op, std::uint32_t p, std::uint32_t d) {
    const unsigned table = static_cast<unsigned>(static_cast<int>(op) - 1) & 15u;
    std::uint32_t r = 0;
    if (table & 1u) r |= ~p & ~d;
    if (table & 2u) r |= ~p & d;
    if (table & 4u) r |= p & ~d;
    if (table & 8u) r |= p & d;
    return r & kColorBits;
}

// Writes one colour over n pixels with a binary raster operation.
void write_solid_span(std::uint32_t* dst, std::uint32_t pixel, int n, Rop2 op);
// Writes n source pixels with a binary raster operation; where `mask` is given, only the pixels
// whose mask byte is non-zero are written.
void write_span(std::uint32_t* dst, const std::uint32_t* src, const std::uint8_t* mask, int n,
                Rop2 op);

// The pixels a brush paints on a surface of a given format, anchored at the brush origin. It
// may read the brush's pattern in place: keep the brush alive while the source is used.
class BrushSource {
public:
    BrushSource(const Brush& brush, Point origin, ColorRef text_color, ColorRef background_color,
                BackgroundMode mode, PixelFormat target);

    bool visible() const { return kind_ != Kind::None; }
    bool solid() const { return kind_ == Kind::Solid; }
    std::uint32_t solid_pixel() const { return solid_pixel_; }
    // True when some pixels of the brush leave the destination alone (a hatch in transparent
    // background mode).
    bool has_holes() const { return !mask_.empty(); }

    // n pixels of row y from column x. `mask` (needed when has_holes()) receives 1 for the
    // pixels the brush paints and 0 for those it leaves alone.
    void row(int x, int y, int n, std::uint32_t* out, std::uint8_t* mask) const;

private:
    enum class Kind { None, Solid, Tile };
    Kind kind_ = Kind::None;
    std::uint32_t solid_pixel_ = 0;
    int tile_w_ = 0, tile_h_ = 0;
    Point origin_{};
    const Surface* direct_ = nullptr; // a colour pattern read in place
    std::vector<std::uint32_t> tile_;
    std::vector<std::uint8_t> mask_;
};

// The 8x8 bit pattern of a hatch: bit (7 - x) of byte y is set where a hatch line passes.
std::uint8_t hatch_row_bits(HatchStyle style, int y);

} // namespace korvel::platform::gfx
