/*
 * Implements the span writers and brush sampling of the drawing engine. write_solid_span and
 * write_span put one colour or a row of source pixels through a binary raster operation, leaving
 * the fourth byte 0 in every pixel they write. BrushSource resolves a brush once into a solid
 * pixel, an 8x8 hatch tile with an optional paint mask, a converted pattern tile, or a colour
 * pattern read in place. row() then hands out any run of those pixels, wrapped around the tile
 * from the brush origin, for the writers to consume.
 */
#include "platform/gfx/pixel_ops.h"

#include <algorithm>

namespace korvel::platform::gfx {

void write_solid_span(std::uint32_t* dst, std::uint32_t pixel, int n, Rop2 op) {
    // Dropping the fourth byte here lets the fast cases below store the pixel as it is and still
    // leave that byte 0.
    pixel &= kColorBits;
    switch (op) {
    case Rop2::CopyPen:
        std::fill_n(dst, n, pixel);
        return;
    case Rop2::Nop:
        return;
    case Rop2::Black:
        std::fill_n(dst, n, 0u);
        return;
    case Rop2::White:
        std::fill_n(dst, n, kColorBits);
        return;
    case Rop2::XorPen:
        for (int i = 0; i < n; ++i)
            dst[i] = (dst[i] ^ pixel) & kColorBits;
        return;
    case Rop2::Not:
        for (int i = 0; i < n; ++i)
            dst[i] = ~dst[i] & kColorBits;
        return;
    default:
        for (int i = 0; i < n; ++i)
            dst[i] = apply_rop2(op, pixel, dst[i]);
        return;
    }
}

void write_span(std::uint32_t* dst, const std::uint32_t* src, const std::uint8_t* mask, int n,
                Rop2 op) {
    if (op == Rop2::Nop) return;
    // With no mask, copying is a plain store of the colour bits; every other case must read the
    // destination or check the mask pixel by pixel.
    if (!mask && op == Rop2::CopyPen) {
        for (int i = 0; i < n; ++i)
            dst[i] = src[i] & kColorBits;
        return;
    }
    for (int i = 0; i < n; ++i) {
        // A zero mask byte leaves the destination pixel untouched, fourth byte included.
        if (mask && !mask[i]) continue;
        dst[i] = apply_rop2(op, src[i], dst[i]);
    }
}

std::uint8_t hatch_row_bits(HatchStyle style, int y) {
    // Rows repeat every 8; the mask also maps negative rows into 0..7, so -1 becomes 7.
    y &= 7;
    const std::uint8_t horizontal = y == 4 ? 0xFF : 0x00;
    const std::uint8_t vertical = 0x08; // column 4
    // Bit (7 - x) marks column x, so 0x80 >> y sets column y in row y, a line running down to the
    // right, and 0x01 << y sets column 7 - y.
    const auto forward = static_cast<std::uint8_t>(0x80u >> y);
    const auto backward = static_cast<std::uint8_t>(0x01u << y);
    switch (style) {
    case HatchStyle::Horizontal:
        return horizontal;
    case HatchStyle::Vertical:
        return vertical;
    case HatchStyle::ForwardDiagonal:
        return forward;
    case HatchStyle::BackwardDiagonal:
        return backward;
    case HatchStyle::Cross:
        return static_cast<std::uint8_t>(horizontal | vertical);
    case HatchStyle::DiagonalCross:
        return static_cast<std::uint8_t>(forward | backward);
    }
    return 0;
}

BrushSource::BrushSource(const Brush& brush, Point origin, ColorRef text_color,
                         ColorRef background_color, BackgroundMode mode, PixelFormat target)
    : origin_(origin) {
    // An invisible brush leaves kind_ as None, so row() reports no painted pixels.
    if (!brush.visible()) return;
    switch (brush.style) {
    case BrushStyle::Null:
        return;
    case BrushStyle::Solid:
        kind_ = Kind::Solid;
        solid_pixel_ = device_pixel(brush.color, target);
        return;
    case BrushStyle::Hatched: {
        kind_ = Kind::Tile;
        tile_w_ = tile_h_ = 8;
        tile_.resize(64);
        const std::uint32_t line = device_pixel(brush.color, target);
        const std::uint32_t back = device_pixel(background_color, target);
        // In transparent mode the mask marks only hatch-line pixels, so the background colour
        // stored in the tile is never written.
        const bool transparent = mode == BackgroundMode::Transparent;
        if (transparent) mask_.resize(64);
        for (int y = 0; y < 8; ++y) {
            const std::uint8_t bits = hatch_row_bits(brush.hatch, y);
            for (int x = 0; x < 8; ++x) {
                const bool on = (bits >> (7 - x)) & 1u;
                tile_[static_cast<std::size_t>(y * 8 + x)] = on ? line : back;
                if (transparent) mask_[static_cast<std::size_t>(y * 8 + x)] = on ? 1 : 0;
            }
        }
        return;
    }
    case BrushStyle::Pattern: {
        const Surface& p = *brush.pattern;
        kind_ = Kind::Tile;
        tile_w_ = p.width();
        tile_h_ = p.height();
        // A colour pattern drawn on a colour surface needs no conversion; a mono pattern, or any
        // pattern drawn on a mono surface, is copied into a converted tile.
        if (!p.is_mono() && target != PixelFormat::Mono) {
            direct_ = &p; // read in place; the caller's brush keeps it alive
            return;
        }
        tile_.resize(static_cast<std::size_t>(tile_w_) * static_cast<std::size_t>(tile_h_));
        const std::uint32_t zero = device_pixel(text_color, target);
        const std::uint32_t one = device_pixel(background_color, target);
        for (int y = 0; y < tile_h_; ++y) {
            const std::uint32_t* src = p.row(y);
            std::uint32_t* out = tile_.data() + static_cast<std::size_t>(y) * tile_w_;
            for (int x = 0; x < tile_w_; ++x) {
                const std::uint32_t v = src[x] & kColorBits;
                // Set bits of a mono pattern take the background colour and clear bits take the
                // text colour; colour pixels are reduced to a mono pixel.
                if (p.is_mono())
                    out[x] = v ? one : zero;
                else
                    out[x] = mono_pixel_from_color(color_from_pixel(v));
            }
        }
        return;
    }
    }
}

void BrushSource::row(int x, int y, int n, std::uint32_t* out, std::uint8_t* mask) const {
    if (n <= 0) return;
    if (kind_ == Kind::Solid) {
        std::fill_n(out, n, solid_pixel_);
        if (mask) std::fill_n(mask, n, std::uint8_t{1});
        return;
    }
    if (kind_ == Kind::None) {
        std::fill_n(out, n, 0u);
        if (mask) std::fill_n(mask, n, std::uint8_t{0});
        return;
    }
    // Positions relative to the origin, wrapped into the tile (64-bit to avoid overflow).
    auto wrap = [](long long v, int m) { return static_cast<int>(((v % m) + m) % m); };
    // Example: x = -3 with origin x 0 and an 8-wide tile gives -3 % 8 = -3, then (-3 + 8) % 8 = 5,
    // so the run starts at tile column 5.
    const int ty = wrap(static_cast<long long>(y) - origin_.y, tile_h_);
    int tx = wrap(static_cast<long long>(x) - origin_.x, tile_w_);
    const std::size_t base = static_cast<std::size_t>(ty) * static_cast<std::size_t>(tile_w_);
    if (direct_) {
        const std::uint32_t* prow = direct_->row(ty);
        for (int i = 0; i < n; ++i) {
            out[i] = prow[tx] & kColorBits;
            if (mask) mask[i] = 1;
            if (++tx == tile_w_) tx = 0;
        }
        return;
    }
    const std::uint32_t* trow = tile_.data() + base;
    const std::uint8_t* mrow = mask_.empty() ? nullptr : mask_.data() + base;
    for (int i = 0; i < n; ++i) {
        out[i] = trow[tx];
        if (mask) mask[i] = mrow ? mrow[tx] : 1;
        if (++tx == tile_w_) tx = 0;
    }
}

} // namespace korvel::platform::gfx
