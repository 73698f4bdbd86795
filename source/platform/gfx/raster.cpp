/*
 * Performs block transfers, pattern fills, stretches and alpha blends on 32-bit surface rows.
 * bit_blt and stretch_blt follow one path: check the areas, clip the target with ClipRects, build
 * a BrushSource for the pattern, and copy the source first when it shares the destination's
 * pixels. They then feed source, pattern and destination rows to rop3_row. stretch_blt and
 * alpha_blend map destination coordinates to source spans through axis_range and source_span.
 * pat_blt is bit_blt without a source, and stretch_blt hands operations that read no source to
 * pat_blt.
 */
#include "platform/gfx/raster.h"

#include "platform/gfx/clip.h"
#include "platform/gfx/pixel_ops.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace korvel::platform::gfx {

namespace {

// Limit of 2^20 on every coordinate and extent, so sums such as x + width stay well inside int and
// the 64-bit products in source_span cannot overflow.
constexpr long long kMaxExtent = 1 << 20;

// True when every field lies within plus or minus kMaxExtent; bit_blt, stretch_blt and alpha_blend
// reject an area that fails it.
bool sane_area(const Area& a) {
    return std::llabs(a.x) <= kMaxExtent && std::llabs(a.y) <= kMaxExtent &&
           std::llabs(a.width) <= kMaxExtent && std::llabs(a.height) <= kMaxExtent;
}

// Applies a ternary operation to a row: d[i] = f(p[i], s[i], d[i]) & keep.
template <class F>
void run_row(std::uint32_t* d, const std::uint32_t* s, const std::uint32_t* p, int n,
             std::uint32_t keep, F f) {
    for (int i = 0; i < n; ++i)
        d[i] = f(p[i], s[i], d[i]) & keep;
}

// Writes n destination pixels for the raster operation `code`. Common truth tables get their own
// loops, and any other table goes through apply_rop3. Each result is ANDed with keep, except in
// the 0x00 case, whose zero already lies inside any mask.
void rop3_row(std::uint32_t code, std::uint32_t* d, const std::uint32_t* s, const std::uint32_t* p,
              int n, std::uint32_t keep) {
    using U = std::uint32_t;
    switch (rop3_index(code)) {
    case 0xCC: // source copy
        // With keep all ones the mask changes nothing, so the row is copied as bytes; otherwise
        // each pixel is masked.
        if (keep == ~0u)
            std::memcpy(d, s, static_cast<std::size_t>(n) * 4);
        else
            run_row(d, s, p, n, keep, [](U, U S, U) { return S; });
        return;
    case 0xEE:
        run_row(d, s, p, n, keep, [](U, U S, U D) { return S | D; });
        return;
    case 0x88:
        run_row(d, s, p, n, keep, [](U, U S, U D) { return S & D; });
        return;
    case 0x66:
        run_row(d, s, p, n, keep, [](U, U S, U D) { return S ^ D; });
        return;
    case 0x44:
        run_row(d, s, p, n, keep, [](U, U S, U D) { return S & ~D; });
        return;
    case 0x33:
        run_row(d, s, p, n, keep, [](U, U S, U) { return ~S; });
        return;
    case 0x11:
        run_row(d, s, p, n, keep, [](U, U S, U D) { return ~(S | D); });
        return;
    case 0x22:
        run_row(d, s, p, n, keep, [](U, U S, U D) { return D & ~S; });
        return;
    case 0xC0:
        run_row(d, s, p, n, keep, [](U P, U S, U) { return P & S; });
        return;
    case 0xBB:
        run_row(d, s, p, n, keep, [](U, U S, U D) { return ~S | D; });
        return;
    case 0xF0:
        run_row(d, s, p, n, keep, [](U P, U, U) { return P; });
        return;
    case 0xFB:
        run_row(d, s, p, n, keep, [](U P, U S, U D) { return P | ~S | D; });
        return;
    case 0x5A:
        run_row(d, s, p, n, keep, [](U P, U, U D) { return P ^ D; });
        return;
    case 0x55:
        run_row(d, s, p, n, keep, [](U, U, U D) { return ~D; });
        return;
    case 0x00:
        std::fill_n(d, n, 0u);
        return;
    case 0xFF:
        // The all-ones result still passes through keep, so a fill leaves the bits outside keep at
        // 0.
        std::fill_n(d, n, ~0u & keep);
        return;
    case 0xAA:
        run_row(d, s, p, n, keep, [](U, U, U D) { return D; });
        return;
    // Where S is 1 take D, else P / where S is 1 take P, else D.
    case 0xB8:
        run_row(d, s, p, n, keep, [](U P, U S, U D) { return (S & D) | (~S & P); });
        return;
    case 0xE2:
        run_row(d, s, p, n, keep, [](U P, U S, U D) { return (S & P) | (~S & D); });
        return;
    default:
        run_row(d, s, p, n, keep, [code](U P, U S, U D) { return apply_rop3(code, P, S, D); });
        return;
    }
}

// One source pixel brought to the destination's format.
std::uint32_t convert_pixel(std::uint32_t v, PixelFormat from, PixelFormat to,
                            const BlitParams& params) {
    // Identical formats pass through unchanged, including the fourth byte.
    if (from == to) return v;
    if (from == PixelFormat::Mono) // monochrome into colour
        return (v & kColorBits) ? pixel_from_color(params.background_color)
                                : pixel_from_color(params.text_color);
    // colour into monochrome: the source's background colour becomes white
    return (v & kColorBits) == pixel_from_color(params.source_background) ? kColorBits : 0u;
}

// A sub-rectangle copy of a surface, for copies whose source and destination overlap.
Surface copy_part(const Surface& s, const Rect& r) {
    // The rectangle is cut to the surface first, so the new surface has the clipped size and its
    // pixel (0,0) is the clipped rectangle's top-left corner; callers offset by that corner.
    const Rect c = r.intersected(s.bounds());
    Surface out = Surface::create(c.width(), c.height(), s.format());
    for (int y = 0; y < out.height(); ++y)
        std::memcpy(out.row(y), s.row(c.top + y) + c.left, static_cast<std::size_t>(c.width()) * 4);
    return out;
}

// The destination's pixels along one axis and the source pixels each one takes.
struct AxisRange {
    int first = 0; // first covered destination coordinate
    int size = 0;  // number of covered destination coordinates
    int source_first = 0;
    int source_size = 0;
    bool mirror = false;
};

// Normalises one axis of a signed area. For d0 = 10 and dlen = -4 the covered pixels are 7..10, so
// first = 7 and size = 4. mirror is set when exactly one of the two extents is negative.
AxisRange axis_range(int d0, int dlen, int s0, int slen) {
    AxisRange a;
    a.size = std::abs(dlen);
    a.first = dlen > 0 ? d0 : d0 + dlen + 1;
    a.source_size = std::abs(slen);
    a.source_first = slen > 0 ? s0 : s0 + slen + 1;
    a.mirror = (dlen < 0) != (slen < 0);
    return a;
}

// The source range [begin, end) for destination coordinate `d`, cut to [0, limit).
void source_span(const AxisRange& a, int d, bool combine, int limit, int& begin, int& end) {
    // 64-bit arithmetic, because products such as (2j + 1) * S go past int for extents near
    // kMaxExtent.
    const long long D = a.size, S = a.source_size;
    long long j = d - a.first;
    // Mirroring counts from the far end, so destination index 0 takes the last source span.
    if (a.mirror) j = D - 1 - j;
    long long lo, hi;
    // When a combining mode shrinks, destination j covers source [j*S/D, (j+1)*S/D). With D = 2
    // and S = 5 that is [0,2) then [2,5), so the spans tile the source without gaps.
    if (combine && S > D) {
        lo = j * S / D;
        hi = (j + 1) * S / D;
    } else {
        // Otherwise this picks the source pixel under the centre of destination j, floor((2j+1)S /
        // 2D). With D = 4 and S = 2, j = 0..3 gives 0, 0, 1, 1.
        lo = ((2 * j + 1) * S) / (2 * D);
        hi = lo + 1;
    }
    // Cutting to [0, limit) may leave begin >= end, which callers treat as a destination pixel
    // with no source.
    begin = static_cast<int>(std::max<long long>(a.source_first + lo, 0));
    end = static_cast<int>(std::min<long long>(a.source_first + hi, limit));
}

} // namespace

// Evaluates the truth table as a sum of minterms. Each set bit i contributes P, S and D ANDed
// together, each taken as is or complemented according to bits 2, 1 and 0 of i, and this works
// bitwise over all 32 bits. A table with only bit 7 set gives P & S & D.
std::uint32_t apply_rop3(std::uint32_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    const unsigned t = rop3_index(code);
    std::uint32_t r = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!((t >> i) & 1u)) continue;
        r |= ((i & 4u) ? p : ~p) & ((i & 2u) ? s : ~s) & ((i & 1u) ? d : ~d);
    }
    return r;
}

bool bit_blt(Surface& dst, const Area& area, const Surface* src, Point source_origin,
             std::uint32_t rop, const BlitParams& params) {
    // Negative or oversized extents fail first. Zero extents succeed below, but only after the
    // source check, so a missing source still fails for an empty area.
    if (area.width < 0 || area.height < 0 || !sane_area(area)) return false;
    const bool uses_source = rop3_uses_source(rop);
    if (uses_source && (!src || src->empty())) return false;
    if (area.width == 0 || area.height == 0 || dst.empty()) return true;
    // Table 0xAA returns D unchanged, so the call has no effect.
    if (rop3_index(rop) == 0xAA) return true;

    // dx and dy map a destination pixel to its source pixel. Cutting the target to the source
    // bounds, moved into destination space, leaves pixels whose source is outside the source
    // surface untouched.
    Rect target{area.x, area.y, area.x + area.width, area.y + area.height};
    int dx = source_origin.x - area.x, dy = source_origin.y - area.y;
    if (uses_source) target = target.intersected(src->bounds().translated(-dx, -dy));
    const ClipRects clip(dst, params.clip, target);
    // Only the pixels covered by the clip's rectangles are written, so an empty clip ends the call
    // successfully.
    if (clip.empty()) return true;

    const bool uses_pattern = rop3_uses_pattern(rop);
    const BrushSource pattern(params.brush, params.brush_origin, params.text_color,
                              params.background_color, BackgroundMode::Opaque, dst.format());
    // A pattern operation with an invisible brush writes nothing and still succeeds.
    if (uses_pattern && !pattern.visible()) return true;

    Surface overlap;
    // When both share one pixel buffer, rows written early could later be read as source, so the
    // needed part of the source is copied first. The copy starts at needed.left and needed.top, so
    // the offsets shrink by that corner.
    if (uses_source && src->data() == dst.data()) {
        const Rect needed = clip.bounds().translated(dx, dy);
        overlap = copy_part(*src, needed);
        src = &overlap;
        dx -= needed.left;
        dy -= needed.top;
    }
    // Without a source, or on a monochrome destination, results are limited to kColorBits. A
    // colour source copied to a colour destination keeps all 32 bits.
    const std::uint32_t keep = (!uses_source || dst.is_mono()) ? kColorBits : ~0u;
    const bool convert = uses_source && src->format() != dst.format();

    std::vector<std::uint32_t> srow, prow;
    for (const Rect& r : clip.rects()) {
        const int n = r.width();
        // Zero-filled buffers give rop3_row valid pointers even when the table ignores S or P.
        srow.assign(static_cast<std::size_t>(n), 0u);
        prow.assign(static_cast<std::size_t>(n), 0u);
        for (int y = r.top; y < r.bottom; ++y) {
            const std::uint32_t* s = srow.data();
            if (uses_source) {
                const std::uint32_t* in = src->row(y + dy) + r.left + dx;
                if (convert) {
                    for (int i = 0; i < n; ++i)
                        srow[static_cast<std::size_t>(i)] =
                            convert_pixel(in[i], src->format(), dst.format(), params);
                } else {
                    // For the same format, the code reads straight from the source row without
                    // copying.
                    s = in;
                }
            }
            if (uses_pattern) pattern.row(r.left, y, n, prow.data(), nullptr);
            rop3_row(rop, dst.row(y) + r.left, s, prow.data(), n, keep);
        }
    }
    return true;
}

bool pat_blt(Surface& dst, const Area& area, std::uint32_t rop, const BlitParams& params) {
    // A table that reads the source fails here, because there is none.
    if (rop3_uses_source(rop)) return false;
    return bit_blt(dst, area, nullptr, {}, rop, params);
}

bool stretch_blt(Surface& dst, const Area& da, const Surface* src, const Area& sa,
                 std::uint32_t rop, const BlitParams& params) {
    if (!sane_area(da) || !sane_area(sa)) return false;
    const bool uses_source = rop3_uses_source(rop);
    // Without a source only the destination geometry matters. axis_range with a dummy source of
    // size 1 turns signed extents into a positive rectangle for pat_blt, so a negative width or
    // height still fills.
    if (!uses_source) {
        const AxisRange h = axis_range(da.x, da.width, 0, 1), v = axis_range(da.y, da.height, 0, 1);
        return pat_blt(dst, {h.first, v.first, h.size, v.size}, rop, params);
    }
    if (!src || src->empty()) return false;
    // With a source, any zero extent fails, unlike bit_blt, where it succeeds.
    if (da.width == 0 || da.height == 0 || sa.width == 0 || sa.height == 0) return false;
    if (dst.empty() || rop3_index(rop) == 0xAA) return true;

    const AxisRange h = axis_range(da.x, da.width, sa.x, sa.width);
    const AxisRange v = axis_range(da.y, da.height, sa.y, sa.height);
    const ClipRects clip(dst, params.clip,
                         Rect{h.first, v.first, h.first + h.size, v.first + v.size});
    if (clip.empty()) return true;

    const bool uses_pattern = rop3_uses_pattern(rop);
    const BrushSource pattern(params.brush, params.brush_origin, params.text_color,
                              params.background_color, BackgroundMode::Opaque, dst.format());
    if (uses_pattern && !pattern.visible()) return true;

    Surface overlap;
    // For a shared pixel buffer the whole source is cloned, so reads never see pixels already
    // written.
    if (src->data() == dst.data()) {
        overlap = src->clone();
        src = &overlap;
    }
    const StretchMode mode = params.stretch_mode;
    // Only ColorOnColor forces nearest sampling in every case; the other modes combine pixels when
    // source_span sees a shrink.
    const bool combine = mode != StretchMode::ColorOnColor;
    // A monochrome destination keeps only kColorBits; otherwise all 32 bits of each result are
    // stored.
    const std::uint32_t keep = dst.is_mono() ? kColorBits : ~0u;
    auto fetch = [&](int x, int y) {
        return convert_pixel(src->row(y)[x], src->format(), dst.format(), params);
    };

    // Source columns of every visible destination column, computed once.
    const Rect b = clip.bounds();
    // Column spans depend only on x, so they are computed once across the clip's bounding box and
    // looked up for every row.
    std::vector<int> col_begin(static_cast<std::size_t>(b.width())),
        col_end(static_cast<std::size_t>(b.width()));
    for (int x = b.left; x < b.right; ++x)
        source_span(h, x, combine, src->width(), col_begin[static_cast<std::size_t>(x - b.left)],
                    col_end[static_cast<std::size_t>(x - b.left)]);

    std::vector<std::uint32_t> srow, prow, drow;
    std::vector<std::uint8_t> valid;
    for (int y = b.top; y < b.bottom; ++y) {
        int r0, r1;
        source_span(v, y, combine, src->height(), r0, r1);
        // A row whose source span was cut away entirely writes nothing.
        if (r0 >= r1) continue;
        clip.for_each_span(y, b.left, b.right, [&](int x0, int x1) {
            const int n = x1 - x0;
            srow.assign(static_cast<std::size_t>(n), 0u);
            prow.assign(static_cast<std::size_t>(n), 0u);
            // valid marks the destination pixels that have a source span; only those are written
            // back.
            valid.assign(static_cast<std::size_t>(n), 0);
            for (int i = 0; i < n; ++i) {
                const int c0 = col_begin[static_cast<std::size_t>(x0 + i - b.left)];
                const int c1 = col_end[static_cast<std::size_t>(x0 + i - b.left)];
                if (c0 >= c1) continue;
                valid[static_cast<std::size_t>(i)] = 1;
                std::uint32_t value;
                // A one-pixel span, which nearest sampling and enlargement always give, is a plain
                // fetch.
                if (r1 - r0 == 1 && c1 - c0 == 1) {
                    value = fetch(c0, r0);
                } else if (mode == StretchMode::Halftone) {
                    // Halftone averages each byte lane separately with rounding. Four pixels whose
                    // low bytes are 0, 0, 255 and 255 give (510 + 2) / 4 = 128.
                    std::uint64_t sum[4] = {0, 0, 0, 0};
                    for (int sy = r0; sy < r1; ++sy)
                        for (int sx = c0; sx < c1; ++sx) {
                            const std::uint32_t p = fetch(sx, sy);
                            for (int k = 0; k < 4; ++k)
                                sum[k] += (p >> (8 * k)) & 0xFF;
                        }
                    const std::uint64_t count =
                        static_cast<std::uint64_t>(r1 - r0) * static_cast<std::uint64_t>(c1 - c0);
                    value = 0;
                    for (int k = 0; k < 4; ++k)
                        value |= static_cast<std::uint32_t>((sum[k] + count / 2) / count)
                                 << (8 * k);
                    // On a monochrome destination the averaged low byte is thresholded at 128 to
                    // black or white.
                    if (dst.is_mono()) value = (value & 0xFF) >= 128 ? kColorBits : 0u;
                } else {
                    // BlackOnWhite ANDs the pixels, so any black wins, and WhiteOnBlack ORs them,
                    // so any white wins. The start values ~0 and 0 are the identities of AND and
                    // OR.
                    const bool use_and = mode != StretchMode::WhiteOnBlack;
                    value = use_and ? ~0u : 0u;
                    for (int sy = r0; sy < r1; ++sy)
                        for (int sx = c0; sx < c1; ++sx)
                            value = use_and ? (value & fetch(sx, sy)) : (value | fetch(sx, sy));
                }
                srow[static_cast<std::size_t>(i)] = value;
            }
            if (uses_pattern) pattern.row(x0, y, n, prow.data(), nullptr);
            std::uint32_t* d = dst.row(y) + x0;
            // rop3_row writes every pixel, so it works on a copy of the destination row. Copying
            // back only the valid pixels leaves those without a source unchanged.
            drow.assign(d, d + n);
            rop3_row(rop, drow.data(), srow.data(), prow.data(), n, keep);
            for (int i = 0; i < n; ++i)
                if (valid[static_cast<std::size_t>(i)]) d[i] = drow[static_cast<std::size_t>(i)];
        });
    }
    return true;
}

bool alpha_blend(Surface& dst, const Area& da, const Surface& src, const Area& sa,
                 std::uint8_t constant_alpha, AlphaMode mode, const Region* clip_region) {
    if (dst.is_mono() || src.is_mono() || dst.empty() || src.empty()) return false;
    if (da.width <= 0 || da.height <= 0 || sa.width <= 0 || sa.height <= 0) return false;
    if (!sane_area(da) || !sane_area(sa)) return false;
    const Rect source_rect{sa.x, sa.y, sa.x + sa.width, sa.y + sa.height};
    // The source area must lie wholly inside the source surface; an area partly outside fails
    // rather than being clipped.
    if (source_rect.intersected(src.bounds()) != source_rect) return false;

    const Rect dest_rect{da.x, da.y, da.x + da.width, da.y + da.height};
    const ClipRects clip(dst, clip_region, dest_rect);
    // A constant alpha of zero leaves the destination as it is.
    if (clip.empty() || constant_alpha == 0) return true;

    // Source pixel for destination (x, y) is at (x + dx, y + dy) of `s`.
    const Surface* s = &src;
    int dx = sa.x - da.x, dy = sa.y - da.y;
    Surface staged;
    // Different sizes, or a source sharing the destination's pixels, go through a staged copy that
    // covers the clip bounds and is sampled nearest from the source. Pixels with no source get 0.
    if (sa.width != da.width || sa.height != da.height || src.data() == dst.data()) {
        const Rect b = clip.bounds();
        staged = Surface::create(b.width(), b.height());
        const AxisRange h = axis_range(da.x, da.width, sa.x, sa.width);
        const AxisRange v = axis_range(da.y, da.height, sa.y, sa.height);
        for (int y = b.top; y < b.bottom; ++y) {
            int r0, r1;
            source_span(v, y, false, src.height(), r0, r1);
            std::uint32_t* out = staged.row(y - b.top);
            for (int x = b.left; x < b.right; ++x) {
                int c0, c1;
                source_span(h, x, false, src.width(), c0, c1);
                // Nearest sampling gives spans of at most one pixel, so the span's first pixel is
                // the sample.
                out[x - b.left] = (r0 < r1 && c0 < c1) ? src.row(r0)[c0] : 0u;
            }
        }
        s = &staged;
        // The staged surface starts at the corner of the clip bounds, so destination (x, y) reads
        // staged (x - b.left, y - b.top).
        dx = -b.left;
        dy = -b.top;
    }

    if (mode == AlphaMode::PerPixel) {
        pixman_image_t* mask = nullptr;
        if (constant_alpha != 255) {
            // A solid mask whose alpha scales the 8-bit constant to pixman's 16-bit range, so 128
            // * 257 = 32896 of 65535. Full opacity needs no mask.
            const pixman_color_t c{0, 0, 0, static_cast<std::uint16_t>(constant_alpha * 257)};
            mask = pixman_image_create_solid_fill(&c);
        }
        // Each clip rectangle is composited with OVER, reading the source at the destination
        // position plus dx and dy.
        for (const Rect& r : clip.rects())
            pixman_image_composite32(PIXMAN_OP_OVER, s->image(), mask, dst.image(), r.left + dx,
                                     r.top + dy, 0, 0, r.left, r.top, r.width(), r.height());
        // The mask created above is released after the last composite.
        if (mask) pixman_image_unref(mask);
        return true;
    }

    const std::uint32_t k = constant_alpha, ik = 255 - k;
    for (const Rect& r : clip.rects())
        for (int y = r.top; y < r.bottom; ++y) {
            const std::uint32_t* in = s->row(y + dy) + r.left + dx;
            std::uint32_t* out = dst.row(y) + r.left;
            for (int i = 0; i < r.width(); ++i) {
                std::uint32_t result = 0;
                for (int c = 0; c < 32; c += 8) {
                    const std::uint32_t t =
                        ((in[i] >> c) & 0xFF) * k + ((out[i] >> c) & 0xFF) * ik + 128;
                    result |= (((t >> 8) + t) >> 8) << c;
                }
                out[i] = result;
            }
        }
    return true;
}

} // namespace korvel::platform::gfx
