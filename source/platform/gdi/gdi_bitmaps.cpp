// Bitmaps and raster copies: creating bitmaps, their bits, and copying pixels between DCs.
#include "platform/gdi/gdi_state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

namespace korvel::platform {

using namespace detail;
using namespace gdi_detail;

// ---- bitmaps -------------------------------------------------------------------------------

Handle create_bitmap(int width, int height, int planes, int bits_pixel, const void* bits) {
    if (width <= 0 || height <= 0 || width > 32768 || height > 32768 || planes != 1) {
        set_error(error::invalid_parameter);
        return 0;
    }
    // Only a depth of exactly 1 produces a mono surface. Every other depth, including 24, is
    // stored as Bgra32 and later reported as 32 bits per pixel.
    const bool mono = bits_pixel == 1;
    auto surface = std::make_shared<gfx::Surface>(gfx::Surface::create(
        width, height, mono ? gfx::PixelFormat::Mono : gfx::PixelFormat::Bgra32));
    // Surface::create reports an allocation failure as an empty surface, and that case is mapped
    // to not_enough_memory.
    if (surface->empty()) {
        set_error(error::not_enough_memory);
        return 0;
    }
    // Without initial bits the surface keeps whatever Surface::create put in it. When bits are
    // given at a depth other than 1, 24 or 32, they are ignored.
    if (bits) {
        const auto* src = static_cast<const std::uint8_t*>(bits);
        if (mono) {
            // Mono source rows are padded to whole 16-bit words. For example, width 20 gives
            // (20+15)/16 = 2 words, so each row takes 4 bytes.
            const int stride = ((width + 15) / 16) * 2;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // Bits are read most significant first. Pixel x=9 is bit 6 of byte 1. A set
                    // bit becomes 0x00FFFFFF and a clear bit becomes 0.
                    const bool on = (src[y * stride + x / 8] >> (7 - x % 8)) & 1;
                    surface->row(y)[x] = on ? 0x00FFFFFFu : 0u;
                }
        } else if (bits_pixel == 32) {
            // 32-bit input rows are tightly packed, width*4 bytes apart, with no row padding.
            for (int y = 0; y < height; ++y)
                std::memcpy(surface->row(y), src + static_cast<std::size_t>(y) * width * 4,
                            static_cast<std::size_t>(width) * 4);
        } else if (bits_pixel == 24) {
            // 24-bit rows are padded to a multiple of 4 bytes. For example, width 5 needs 15
            // bytes, which is rounded up to a 16-byte stride.
            const int stride = ((width * 3 + 3) / 4) * 4;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const std::uint8_t* p = src + y * stride + x * 3;
                    // The three bytes are taken in blue, green, red order into the low three bytes
                    // of the pixel, and the top byte stays zero.
                    surface->row(y)[x] = p[0] | (p[1] << 8) | (p[2] << 16);
                }
        }
    }
    // The recorded depth matches the surface format. bitmap_info later reports this value and
    // derives width_bytes from it.
    return make_bitmap_object(std::move(surface), mono ? 1 : 32);
}

Handle create_compatible_bitmap(Handle dc, int width, int height) {
    DeviceContext* d = dc_of(dc);
    // A zero DC handle is allowed and means "no DC". Only a non-zero handle that does not resolve
    // is an error.
    if (dc != 0 && !d) {
        set_error(error::invalid_handle);
        return 0;
    }
    // A mono bitmap is created only for a memory DC that still holds the default bitmap. A null
    // DC, or any other DC, gets a 32-bit bitmap.
    const bool mono = d && d->kind == DcKind::Memory && d->state.bitmap == gdi().default_bitmap;
    return create_bitmap(width, height, 1, mono ? 1 : 32, nullptr);
}

std::optional<BitmapInfo> bitmap_info(Handle bitmap) {
    BitmapObj* b = bitmap_object(bitmap);
    if (!b || !b->surface) return std::nullopt;
    BitmapInfo i;
    i.width = b->surface->width();
    i.height = b->surface->height();
    i.bits_pixel = b->bits_pixel;
    // Mono rows are given the same 16-bit-word stride that create_bitmap reads. All other depths
    // use 4 bytes per pixel with no padding.
    i.width_bytes = b->bits_pixel == 1 ? ((i.width + 15) / 16) * 2 : i.width * 4;
    i.bits = b->dib_bits;
    return i;
}

bool get_bitmap_pixels(Handle bitmap, std::span<std::uint32_t> pixels) {
    BitmapObj* b = bitmap_object(bitmap);
    if (!b || !b->surface) return false;
    const gfx::Surface& s = *b->surface;
    // The span must hold at least width*height values. A longer span is accepted, and only its
    // leading part is written.
    if (pixels.size() < static_cast<std::size_t>(s.width()) * static_cast<std::size_t>(s.height()))
        return false;
    // The stored surface values are copied raw, so a mono surface yields its internal mono pixel
    // values rather than converted colours.
    for (int y = 0; y < s.height(); ++y)
        std::memcpy(pixels.data() +
                        static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width()),
                    s.row(y), static_cast<std::size_t>(s.width()) * 4);
    return true;
}

bool set_bitmap_pixels(Handle bitmap, std::span<const std::uint32_t> pixels) {
    BitmapObj* b = bitmap_object(bitmap);
    if (!b || !b->surface) return false;
    gfx::Surface& s = *b->surface;
    if (pixels.size() < static_cast<std::size_t>(s.width()) * static_cast<std::size_t>(s.height()))
        return false;
    for (int y = 0; y < s.height(); ++y) {
        std::uint32_t* row = s.row(y);
        const std::uint32_t* src =
            pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width());
        for (int x = 0; x < s.width(); ++x)
            row[x] =
                s.is_mono() ? gfx::mono_pixel_from_color(gfx::color_from_pixel(src[x])) : src[x];
    }
    return true;
}

// ---- raster copies -------------------------------------------------------------------------

namespace {
struct Source {
    DeviceContext* dc = nullptr;
    std::optional<Target> target;
};

// A zero or non-DC handle gives an empty Source rather than an error. blit decides whether the
// missing source matters for the raster operation.
Source source_of(Handle src) {
    Source s;
    s.dc = dc_of(src);
    if (s.dc) s.target = resolve(*s.dc);
    return s;
}

// What every blit shares: the destination area in device units, the blit parameters, the
// pattern-only raster operations, and the touched pixels afterwards. `copy` draws from the
// source (resolved and present whenever the operation reads it).
template <class Copy>
bool blit(Handle dst, int x, int y, int width, int height, Handle src, std::uint32_t rop,
          Copy&& copy) {
    // Raster operations that never read the source proceed without one. This is how pat_blt works
    // while passing source handle 0.
    const bool needs_source = gfx::rop3_uses_source(rop);
    Source s = source_of(src);
    // This fails before the destination is touched and without setting an error.
    if (needs_source && (!s.dc || !s.target)) return false;
    return with_target(dst, [&](DeviceContext& d, Target& t) {
        const Point at = to_device(d, t, {x, y});
        // The extents are converted as lengths and may come out negative. That is why the touched
        // rectangle below orders its edges with min and max.
        const gfx::Area area{at.x, at.y, to_device_length(d, width, true),
                             to_device_length(d, height, false)};
        const gfx::BlitParams params = blit_params(d, t, s.dc);
        const bool ok = needs_source ? copy(*t.surface, area, *s.dc, *s.target, params)
                                     : gfx::pat_blt(*t.surface, area, rop, params);
        // The touched rectangle is normalised. For example, area.x 10 with width -4 marks columns
        // 6 to 10. It is marked even when the copy reports failure.
        touched(
            t, Rect{std::min(area.x, area.x + area.width), std::min(area.y, area.y + area.height),
                    std::max(area.x, area.x + area.width), std::max(area.y, area.y + area.height)});
        return ok;
    });
}
} // namespace

bool bit_blt(Handle dst, int x, int y, int width, int height, Handle src, int src_x, int src_y,
             std::uint32_t rop) {
    return blit(dst, x, y, width, height, src, rop,
                [&](gfx::Surface& to, const gfx::Area& area, DeviceContext& sdc,
                    const Target& source, const gfx::BlitParams& params) {
                    // The source origin is mapped through the source DC's own transform, not
                    // through the destination's.
                    const Point so = to_device(sdc, source, {src_x, src_y});
                    return gfx::bit_blt(to, area, source.surface, so, rop, params);
                });
}

bool pat_blt(Handle dc, int x, int y, int width, int height, std::uint32_t rop) {
    // A ROP that reads the source makes blit return false here, because there is no source DC.
    return bit_blt(dc, x, y, width, height, 0, 0, 0, rop);
}

bool stretch_blt(Handle dst, int x, int y, int width, int height, Handle src, int src_x, int src_y,
                 int src_width, int src_height, std::uint32_t rop) {
    return blit(dst, x, y, width, height, src, rop,
                [&](gfx::Surface& to, const gfx::Area& area, DeviceContext& sdc,
                    const Target& source, const gfx::BlitParams& params) {
                    const Point so = to_device(sdc, source, {src_x, src_y});
                    // The source extents use the source DC's mapping, so the scale between the two
                    // areas depends on both DCs' mappings.
                    const gfx::Area sarea{so.x, so.y, to_device_length(sdc, src_width, true),
                                          to_device_length(sdc, src_height, false)};
                    return gfx::stretch_blt(to, area, source.surface, sarea, rop, params);
                });
}

bool alpha_blend(Handle dst, int x, int y, int width, int height, Handle src, int src_x, int src_y,
                 int src_width, int src_height, std::uint8_t constant_alpha, bool per_pixel) {
    // Blending always reads the source, so a missing source DC or target fails at once.
    Source s = source_of(src);
    if (!s.dc || !s.target) return false;
    return with_target(dst, [&](DeviceContext& d, Target& t) {
        Point at = to_device(d, t, {x, y});
        // Unlike the blits, width and height are passed on unconverted. Only the two origins are
        // mapped to device units.
        gfx::Area area{at.x, at.y, width, height};
        Point so = to_device(*s.dc, *s.target, {src_x, src_y});
        gfx::Area sarea{so.x, so.y, src_width, src_height};
        bool ok = gfx::alpha_blend(
            *t.surface, area, *s.target->surface, sarea, constant_alpha,
            per_pixel ? gfx::AlphaMode::PerPixel : gfx::AlphaMode::ConstantOnly, clip_of(t));
        // Negative extents are clamped to zero, so the touched rectangle is never inverted.
        touched(t, Rect{area.x, area.y, area.x + std::max(0, width), area.y + std::max(0, height)});
        return ok;
    });
}

std::size_t live_gdi_objects() {
    Gdi& g = gdi();
    // DCs live in their own table and are added on top of the non-stock entries in the object
    // table.
    return g.objects.size() - g.stock_count + g.dcs.size();
}

} // namespace korvel::platform
