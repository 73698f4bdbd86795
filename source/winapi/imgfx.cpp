// Gradients, effects, captures and rounded shapes.
#include "winapi/imgfx.h"

#include "function/resources.h"
#include "platform/dib.h"
#include "platform/gdi.h"
#include "platform/window_system.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace korvel {

namespace pf = platform;

namespace imgfx {

namespace {

int red(Color c) {
    return static_cast<int>(c & 0xFF);
}
int green(Color c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
int blue(Color c) {
    return static_cast<int>((c >> 16) & 0xFF);
}
Color rgb(int r, int g, int b) {
    return static_cast<Color>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
// Converts a colour, which keeps red in the low byte, into the 0x00RRGGBB pixel layout. Red and
// blue swap places: colour 0x0000FF becomes pixel 0xFF0000.
std::uint32_t pixel(Color c) {
    return static_cast<std::uint32_t>(red(c)) << 16 | static_cast<std::uint32_t>(green(c)) << 8 |
           static_cast<std::uint32_t>(blue(c));
}

// A band limit as GRADIENT takes it: truncated toward zero, kept where an int can hold it.
int limit(double v) {
    return static_cast<int>(std::clamp(v, -2.0e9, 2.0e9));
}

} // namespace

// Produces one band per pixel of extent along the gradient's direction. Colours step in 1/256
// fixed point, and each integer step is truncated toward zero. Example: 10 rows from red 0 to 255
// give step 255*256/10 = 6528, so the bands get red 0, 25, 51 and so on up to 229. The `to` colour
// itself is not reached.
std::vector<Fill> gradient_fills(int left, int top, int right, int bottom, Color from, Color to,
                                 bool vertical) {
    const long long extent =
        vertical ? static_cast<long long>(bottom) - top : static_cast<long long>(right) - left;
    // An empty or inverted extent has no bands (it used to be read as 65535 of them).
    if (extent <= 0 || extent > kMaxSide) return {};
    const int n = static_cast<int>(extent);
    const int step_r = (red(to) - red(from)) * 256 / n;
    const int step_g = (green(to) - green(from)) * 256 / n;
    const int step_b = (blue(to) - blue(from)) * 256 / n;
    const int step_x = static_cast<int>((static_cast<long long>(right) - left) / n);
    const int step_y = static_cast<int>((static_cast<long long>(bottom) - top) / n);
    int r = red(from) * 256, g = green(from) * 256, b = blue(from) * 256;
    int x = static_cast<std::uint16_t>(left), y = static_cast<std::uint16_t>(top);
    std::vector<Fill> out;
    out.reserve(static_cast<std::size_t>(n));
    // Each band reaches one pixel past its far edge, so neighbouring bands overlap by one row or
    // column. The last band ends at the requested edge plus one, whatever the accumulated steps
    // come to.
    for (int i = 0; i < n; ++i) {
        const bool last = i == n - 1;
        const int far_x = last ? right : x + step_x;
        const int far_y = last ? bottom : y + step_y;
        const Color c = rgb(r / 256, g / 256, b / 256);
        if (vertical)
            out.push_back({left, y, right, far_y + 1, c});
        else
            out.push_back({x, top, far_x + 1, bottom, c});
        x = static_cast<std::uint16_t>(far_x);
        y = static_cast<std::uint16_t>(far_y);
        r += step_r;
        g += step_g;
        b += step_b;
    }
    return out;
}

// Splits top..bottom or left..right, both inclusive, into consecutive bands by fraction of the
// whole length. Example: left 0, right 99, fractions 0.3 and 0.7 give columns 0..29 and then
// 30..99. The last band always runs to the end, whatever its fraction says.
std::vector<Piece> gradient_pieces(int top, int left, int bottom, int right,
                                   const GradientDesc& bands, bool vertical) {
    std::vector<Piece> out;
    const double first = vertical ? top : left;
    const double end_all = vertical ? bottom : right;
    const double total = end_all - first + 1;
    double start = first;
    for (std::size_t k = 0; k < bands.size() && start <= end_all; ++k) {
        const GradientBand& band = bands[k];
        // A non-finite fraction counts as 0. Clamping end to start - 1 makes a zero or negative
        // fraction an empty band that uses up no space.
        const double fraction = std::isfinite(band.nFraction) ? band.nFraction : 0.0;
        double end =
            k + 1 == bands.size() ? end_all : std::min(end_all, start + total * fraction - 1);
        end = std::max(end, start - 1);
        const int a = limit(start), b = limit(end);
        // Bands that collapse to a single column or row, or to nothing, are dropped. Their span is
        // still skipped, because start moves past end anyway.
        if (b > a) {
            Piece p;
            // Rectangles are written in RectList order {top, left, bottom, right}, the order
            // GRADIENT reads.
            p.rect = vertical ? RectList{a, left, b, right} : RectList{top, a, bottom, b};
            p.from = band.nFrom;
            p.to = band.nTo;
            out.push_back(p);
        }
        start = end + 1;
    }
    return out;
}

Image Image::create(int width, int height, std::uint32_t fill) {
    Image img;
    // A non-positive side gives an empty image. The pixel count is computed in size_t, so large
    // sides cannot overflow int.
    if (width <= 0 || height <= 0) return img;
    img.width = width;
    img.height = height;
    img.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
    return img;
}

void brighten(ConstView src, View dst, int level, bool with_alpha) {
    if (src.empty() || dst.empty()) return;
    // Four bytes at a time: a per-byte saturating add (or subtract) of |level|, the bytes kept
    // apart by handling their top bits separately.
    const std::uint32_t amount = static_cast<std::uint32_t>(std::min(std::abs(level), 255));
    // The level's magnitude, capped at 255, is copied into each colour byte, and into the top byte
    // only with_alpha. Without alpha, keep clears the top byte of every result.
    const std::uint32_t add = amount * (with_alpha ? 0x01010101u : 0x00010101u);
    const std::uint32_t keep = with_alpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
    constexpr std::uint32_t kHigh = 0x80808080u, kLow = 0x7F7F7F7Fu;
    // Only the area common to both views is written.
    const int w = std::min(src.width, dst.width), h = std::min(src.height, dst.height);
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* s = src.row(y);
        std::uint32_t* d = dst.row(y);
        if (level >= 0) {
            for (int x = 0; x < w; ++x) {
                const std::uint32_t a = s[x];
                // Adding only the low seven bits of each byte keeps carries from crossing into the
                // next byte, and the XOR then restores the true top bit. Bytes that overflowed are
                // flagged in `carry` and forced to 0xFF. Example: 0xF0 + 0x20 gives sum 0x10 with
                // carry set, so the byte becomes 0xFF.
                const std::uint32_t sum = ((a & kLow) + (add & kLow)) ^ ((a ^ add) & kHigh);
                const std::uint32_t carry = ((a & add) | ((a | add) & ~sum)) & kHigh;
                d[x] = (sum | ((carry >> 7) * 0xFF)) & keep;
            }
        } else {
            for (int x = 0; x < w; ++x) {
                const std::uint32_t a = s[x];
                // Setting each byte's top bit before subtracting means no borrow crosses bytes.
                // Bytes that went below zero are flagged in `borrow` and cleared. Example: 0x10 -
                // 0x20 leaves 0xF0 with borrow set, so the byte becomes 0.
                const std::uint32_t diff = ((a | kHigh) - (add & kLow)) ^ ((a ^ ~add) & kHigh);
                const std::uint32_t borrow = ((~a & add) | ((~a | add) & diff)) & kHigh;
                d[x] = (diff & ~((borrow >> 7) * 0xFF)) & keep;
            }
        }
    }
}

// With no height, or a height of 0, n is a percentage: 200x100 at 50 gives 100x50 with both scales
// 50. Otherwise n and height are the new pixel size. Example for that case: 200 wide to 100 gives
// scale trunc(50 + 1) = 51.
std::optional<Scale> resize_scale(int old_width, int old_height, double n,
                                  std::optional<double> height) {
    if (old_width <= 0 || old_height <= 0 || !std::isfinite(n) || n < 0) return std::nullopt;
    double w = 0, h = 0;
    Scale s;
    if (!height || *height == 0) {
        w = std::trunc(old_width * n * 0.01);
        h = std::trunc(old_height * n * 0.01);
        s.px = s.py = n;
    } else {
        if (!std::isfinite(*height)) return std::nullopt;
        w = std::trunc(n);
        h = std::trunc(*height);
        // The + 1 makes each scale a little larger than the exact ratio, so every position the
        // resampler maps back from the new picture falls inside the source, never one past its
        // last row or column.
        s.px = std::trunc(n / old_width * 100 + 1);
        s.py = std::trunc(*height / old_height * 100 + 1);
    }
    // A percentage of 0, or a size that truncates below 1 or exceeds kMaxSide, is rejected.
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || s.px <= 0 || s.py <= 0)
        return std::nullopt;
    s.width = static_cast<int>(w);
    s.height = static_cast<int>(h);
    return s;
}

// Nearest-neighbour sampling: the source column is q*100/px, truncated and clamped to the source.
// Example: px 51, q 99 gives 194 of 200. Column indices are worked out once and reused for every
// row.
void resize_nearest(ConstView src, View dst, const Scale& scale) {
    if (src.empty() || dst.empty() || scale.px <= 0 || scale.py <= 0) return;
    std::vector<int> columns(static_cast<std::size_t>(dst.width));
    for (int q = 0; q < dst.width; ++q)
        columns[static_cast<std::size_t>(q)] =
            std::clamp(static_cast<int>(std::min(q * 100.0 / scale.px, 1.0e9)), 0, src.width - 1);
    for (int r = 0; r < dst.height; ++r) {
        const int sy = std::clamp(
            static_cast<int>(std::min(std::floor(r * 100.0 / scale.py), 1.0e9)), 0, src.height - 1);
        const std::uint32_t* s = src.row(sy);
        std::uint32_t* d = dst.row(r);
        for (int q = 0; q < dst.width; ++q)
            d[q] = s[columns[static_cast<std::size_t>(q)]];
    }
}

// When both width and height are empty, the bitmap keeps its own size and the mode is ignored.
// Otherwise the mode defaults to 1, which uses the given sizes as they are, with a missing one
// taken as 0.
std::optional<std::array<double, 2>> resize_bitmap_size(int old_width, int old_height,
                                                        std::optional<double> width,
                                                        std::optional<double> height,
                                                        std::optional<int> mode) {
    if (old_width <= 0 || old_height <= 0) return std::nullopt;
    // Empty means absent or 0: a size of 0 x 0 keeps the bitmap's own.
    const auto empty = [](const std::optional<double>& v) { return !v || *v == 0; };
    const int m = empty(width) && empty(height) ? 0 : mode.value_or(1);
    const double w = width.value_or(0), h = height.value_or(0);
    const double ow = old_width, oh = old_height;
    switch (m) {
    case 0:
        return std::array<double, 2>{ow, oh};
    case 1:
        return std::array<double, 2>{w, h};
    case 2:
    case 3: {
        // Modes 2 and 3 keep the aspect ratio, following the larger or the smaller ratio
        // respectively. Example: 200x100 asked for 100x100 gives rw 0.5 and rh 1. Mode 2 answers
        // 200x100 and mode 3 answers 100x50.
        const double rw = w / ow, rh = h / oh;
        const bool width_chosen = m == 3 ? rw <= rh : rw >= rh;
        if (width_chosen) return std::array<double, 2>{w, oh * w / ow};
        return std::array<double, 2>{ow * h / oh, h};
    }
    default:
        // Any other mode follows the height and derives the width from it.
        return std::array<double, 2>{ow * h / oh, h};
    }
}

void box_blur(ConstView src, View dst, int radius) {
    if (src.empty() || dst.empty()) return;
    const int w = std::min(src.width, dst.width), h = std::min(src.height, dst.height);
    // The radius is clamped to 0..max(w, h), so extreme values cannot push the window arithmetic
    // out of range.
    const int r = std::clamp(radius, 0, std::max(w, h));
    const std::size_t uw = static_cast<std::size_t>(w);
    std::vector<std::uint32_t> mid(uw * static_cast<std::size_t>(h));

    // Horizontal pass: a running sum over the columns x - r .. x + r of each row.
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* s = src.row(y);
        std::uint32_t* d = mid.data() + static_cast<std::size_t>(y) * uw;
        unsigned sb = 0, sg = 0, sr = 0;
        // The first window covers columns 0..r, cut to the row. Each later step removes column
        // x-r-1 and adds column x+r where they exist.
        for (int x = 0; x <= std::min(r, w - 1); ++x) {
            sb += s[x] & 0xFF;
            sg += (s[x] >> 8) & 0xFF;
            sr += (s[x] >> 16) & 0xFF;
        }
        for (int x = 0; x < w; ++x) {
            if (x > 0) {
                if (const int out = x - r - 1; out >= 0) {
                    sb -= s[out] & 0xFF;
                    sg -= (s[out] >> 8) & 0xFF;
                    sr -= (s[out] >> 16) & 0xFF;
                }
                if (const int in = x + r; in < w) {
                    sb += s[in] & 0xFF;
                    sg += (s[in] >> 8) & 0xFF;
                    sr += (s[in] >> 16) & 0xFF;
                }
            }
            // The divisor counts only the pixels actually inside the window, so edges average
            // fewer pixels. Example: w 5, r 1, x 0 gives count 2. The top byte of every output
            // pixel is 0.
            const unsigned count =
                static_cast<unsigned>(std::min(x + r, w - 1) - std::max(x - r, 0) + 1);
            d[x] = (sb / count) | (sg / count) << 8 | (sr / count) << 16;
        }
    }

    // Vertical pass: running sums per column, moved down one row at a time.
    std::vector<unsigned> sums(uw * 3, 0);
    auto add_row = [&](int y, bool remove) {
        const std::uint32_t* m = mid.data() + static_cast<std::size_t>(y) * uw;
        for (std::size_t x = 0; x < uw; ++x) {
            const std::uint32_t p = m[x];
            if (remove) {
                sums[3 * x] -= p & 0xFF;
                sums[3 * x + 1] -= (p >> 8) & 0xFF;
                sums[3 * x + 2] -= (p >> 16) & 0xFF;
            } else {
                sums[3 * x] += p & 0xFF;
                sums[3 * x + 1] += (p >> 8) & 0xFF;
                sums[3 * x + 2] += (p >> 16) & 0xFF;
            }
        }
    };
    for (int y = 0; y <= std::min(r, h - 1); ++y)
        add_row(y, false);
    for (int y = 0; y < h; ++y) {
        if (y > 0) {
            if (const int out = y - r - 1; out >= 0) add_row(out, true);
            if (const int in = y + r; in < h) add_row(in, false);
        }
        const unsigned count =
            static_cast<unsigned>(std::min(y + r, h - 1) - std::max(y - r, 0) + 1);
        std::uint32_t* d = dst.row(y);
        for (std::size_t x = 0; x < uw; ++x)
            d[x] = (sums[3 * x] / count) | (sums[3 * x + 1] / count) << 8 |
                   (sums[3 * x + 2] / count) << 16;
    }
}

void radial_gradient(View dst, Color centre, Color corner, int ox, int oy) {
    if (dst.empty()) return;
    // The centre is half the size, truncated, moved by the offset. Distance is measured as a
    // percentage of the half-diagonal. Example: 100x100 gives centre (50, 50) and radius about
    // 70.7, so a pixel 35 away is about 50% of the way to the corner colour.
    const int cx = static_cast<int>(dst.width * 0.5), cy = static_cast<int>(dst.height * 0.5);
    const double radius = std::sqrt(static_cast<double>(cx) * cx + static_cast<double>(cy) * cy);
    const int cr = red(centre), cg = green(centre), cb = blue(centre);
    const int kr = red(corner), kg = green(corner), kb = blue(corner);
    for (int y = 0; y < dst.height; ++y) {
        std::uint32_t* d = dst.row(y);
        for (int x = 0; x < dst.width; ++x) {
            if (radius == 0) {
                // No half-diagonal to measure against: the picture is its centre.
                d[x] = pixel(centre);
                continue;
            }
            const double dx = static_cast<double>(x) - cx - ox,
                         dy = static_cast<double>(y) - cy - oy;
            const double p = std::sqrt(dx * dx + dy * dy) / radius * 100;
            if (p == 0) {
                d[x] = pixel(centre);
            } else if (p > 100) {
                d[x] = pixel(corner);
            } else {
                const int r = static_cast<int>(cr + (kr - cr) * p * 0.01);
                const int g = static_cast<int>(cg + (kg - cg) * p * 0.01);
                const int b = static_cast<int>(cb + (kb - cb) * p * 0.01);
                d[x] = pixel(rgb(r, g, b));
            }
        }
    }
}

} // namespace imgfx

namespace {

// Records the handle under the given label with the caller's chain and passes it through, so each
// maker can record and return in one step.
Handle record(Handle h, const char* label, KvCallLine nCalledFrom) {
    KVADDRESOURCE(h, label, nCalledFrom);
    return h;
}

// Each side must be between 1 and kMaxSide.
bool size_ok(int w, int h) {
    return w > 0 && h > 0 && w <= imgfx::kMaxSide && h <= imgfx::kMaxSide;
}

imgfx::View view_of(pf::gfx::Surface& s) {
    // The stride is in bytes, so dividing by 4 gives it in 32-bit pixels.
    return {s.row(0), s.width(), s.height(), s.stride() / 4};
}

// A new 32-bit DIB section (bottom row first in memory) and a view of its pixels.
Handle new_section(int w, int h, imgfx::View* view) {
    if (!size_ok(w, h)) return 0;
    void* bits = nullptr;
    const Handle bmp = pf::create_dib_section(w, h, pf::gfx::RowOrder::BottomUp, &bits);
    pf::gfx::Surface* s = pf::bitmap_pixels(bmp);
    if (!s) return 0;
    *view = view_of(*s);
    return bmp;
}

// Holds a memory DC with a bitmap selected into it. The destructor selects the previous object
// back before deleting the DC, so the bitmap is free to be used or deleted afterwards. get()
// answers 0 when the selection failed, which lets callers skip drawing.
class MemDc {
public:
    explicit MemDc(Handle bitmap) {
        dc_ = pf::create_compatible_dc(0);
        if (dc_ && bitmap) old_ = pf::select_object(dc_, bitmap);
    }
    ~MemDc() {
        if (!dc_) return;
        if (old_) pf::select_object(dc_, old_);
        pf::delete_dc(dc_);
    }
    MemDc(const MemDc&) = delete;
    MemDc& operator=(const MemDc&) = delete;
    Handle get() const { return old_ ? dc_ : 0; }

private:
    Handle dc_ = 0;
    Handle old_ = 0;
};

// A colour bitmap holding the w x h pixels of `dc` from (x, y).
Handle copy_of_dc(Handle dc, int x, int y, int w, int h) {
    if (!dc || !size_ok(w, h)) return 0;
    const Handle bmp = pf::create_bitmap(w, h, 1, 32, nullptr);
    if (!bmp) return 0;
    {
        MemDc mem(bmp);
        if (mem.get()) pf::bit_blt(mem.get(), 0, 0, w, h, dc, x, y, pf::rop::src_copy);
    }
    return bmp;
}

} // namespace

// ---- painting --------------------------------------------------------------------------------

void KvGradientPaint(Handle hDC, int nLeft, int nTop, int nRight, int nBottom, Color nClrFrom,
                     Color nClrTo, bool lVertical) {
    // Colours are masked to 24 bits. Each band gets its own solid brush, which is deleted as soon
    // as the band is filled.
    if (!hDC) return;
    for (const imgfx::Fill& f : imgfx::gradient_fills(
             nLeft, nTop, nRight, nBottom, nClrFrom & 0xFFFFFF, nClrTo & 0xFFFFFF, lVertical)) {
        const Handle brush = pf::create_solid_brush(f.color);
        pf::fill_rect(hDC, pf::Rect{f.left, f.top, f.right, f.bottom}, brush);
        pf::delete_object(brush);
    }
}

void GRADIENT(Handle hDC, const RectList& aRect, Color nClrFrom, Color nClrTo, bool lVertical) {
    // Reorders RectList {top, left, bottom, right} into the left, top, right, bottom order of
    // KvGradientPaint.
    KvGradientPaint(hDC, aRect[1], aRect[0], aRect[3], aRect[2], nClrFrom, nClrTo, lVertical);
}

void GRADIENTFILL(Handle hDC, int nTop, int nLeft, int nBottom, int nRight,
                  const GradientDesc& aGrad, bool lVertical) {
    // Each piece is painted as its own two-colour gradient between that band's colours.
    for (const imgfx::Piece& p :
         imgfx::gradient_pieces(nTop, nLeft, nBottom, nRight, aGrad, lVertical))
        GRADIENT(hDC, p.rect, p.from, p.to, lVertical);
}

Handle GRADIENTBRUSH(Handle, int nTop, int nLeft, int nWidth, int nHeight,
                     const GradientDesc& aGrad, bool lVertical, KvCallLine nCalledFrom) {
    if (!size_ok(nWidth, nHeight)) return 0;
    const Handle bmp = pf::create_bitmap(nWidth, nHeight, 1, 32, nullptr);
    if (!bmp) return 0;
    if (pf::gfx::Surface* s = pf::bitmap_pixels(bmp)) {
        // What GRADIENTFILL draws through a device context, written straight into the fresh
        // bitmap: the same bands, each a solid rectangle cut to the bitmap.
        for (const imgfx::Piece& p :
             imgfx::gradient_pieces(nTop, nLeft, nHeight, nWidth, aGrad, lVertical))
            for (const imgfx::Fill& f :
                 imgfx::gradient_fills(p.rect[1], p.rect[0], p.rect[3], p.rect[2],
                                       p.from & 0xFFFFFF, p.to & 0xFFFFFF, lVertical)) {
                // Each band is clipped to the bitmap before filling, and its top byte is cleared.
                const pf::Rect r =
                    pf::Rect{f.left, f.top, f.right, f.bottom}.intersected(s->bounds());
                const std::uint32_t pixel = pf::gfx::pixel_from_color(f.color) & 0x00FFFFFFu;
                for (int y = r.top; y < r.bottom; ++y)
                    std::fill_n(s->row(y) + r.left, r.width(), pixel);
            }
    }
    // Once the pattern brush exists the bitmap is deleted. Only the brush is recorded.
    const Handle brush = pf::create_pattern_brush(bmp);
    pf::delete_object(bmp);
    return record(brush, "BRUSH", nCalledFrom);
}

Handle RADIALGRADIENT(Handle hDC, const RectList& aRect, Color nClrCentre, Color nClrCorner,
                      int nOffX, int nOffY, int nKind) {
    // The sides are computed in long long, so extreme rectangle values cannot overflow before the
    // range check.
    const long long w = static_cast<long long>(aRect[3]) - aRect[1];
    const long long h = static_cast<long long>(aRect[2]) - aRect[0];
    if (w <= 0 || h <= 0 || w > imgfx::kMaxSide || h > imgfx::kMaxSide) return 0;
    imgfx::View view;
    const Handle bmp = new_section(static_cast<int>(w), static_cast<int>(h), &view);
    if (!bmp) return 0;
    imgfx::radial_gradient(view, nClrCentre & 0xFFFFFF, nClrCorner & 0xFFFFFF, nOffX, nOffY);
    // Kind 2 returns the section itself, unrecorded. Kind 1 returns the pattern brush. Any other
    // kind fills aRect with the brush, deletes it and returns 0.
    if (nKind == 2) return bmp;
    const Handle brush = pf::create_pattern_brush(bmp);
    pf::delete_object(bmp);
    if (nKind == 1) return brush;
    if (hDC && brush) pf::fill_rect(hDC, pf::Rect{aRect[1], aRect[0], aRect[3], aRect[2]}, brush);
    if (brush) pf::delete_object(brush);
    return 0;
}

// ---- effects ---------------------------------------------------------------------------------

Handle BRIGHTIMG(Handle hDC, Handle hBitmap, int nLevel, bool lAlpha, KvCallLine nCalledFrom) {
    if (pf::object_type(hBitmap) != pf::GdiType::Bitmap) return 0;
    pf::gfx::Surface* src = pf::bitmap_pixels(hBitmap);
    if (!src) return 0;
    const Handle dc = hDC ? hDC : pf::get_dc(0);
    imgfx::View view;
    // The result is a new section of the same size as the source. With lAlpha false, its top byte
    // is 0.
    const Handle out = new_section(src->width(), src->height(), &view);
    if (out) imgfx::brighten(view_of(*src), view, nLevel, lAlpha);
    if (!hDC && dc) pf::release_dc(0, dc);
    return record(out, "BMP -> BrightImg", nCalledFrom);
}

Handle RESIZEIMG(Handle hBitmap, double nWidthOrPercent, std::optional<double> nHeight,
                 KvCallLine nCalledFrom) {
    pf::gfx::Surface* src = pf::bitmap_pixels(hBitmap);
    if (!src) return 0;
    std::optional<imgfx::Scale> scale =
        imgfx::resize_scale(src->width(), src->height(), nWidthOrPercent, nHeight);
    if (!scale) return 0;
    imgfx::View view;
    const Handle out = new_section(scale->width, scale->height, &view);
    // The new picture's size comes from resize_scale, and its pixels are filled by
    // nearest-neighbour sampling.
    if (out) imgfx::resize_nearest(view_of(*src), view, *scale);
    return record(out, "BMP -> ResizeImg", nCalledFrom);
}

Handle RESIZEBITMAP(Handle hBitmap, std::optional<double> nWidth, std::optional<double> nHeight,
                    std::optional<int> nMode, KvCallLine nCalledFrom) {
    pf::gfx::Surface* src = pf::bitmap_pixels(hBitmap);
    if (!src) return 0;
    auto size = imgfx::resize_bitmap_size(src->width(), src->height(), nWidth, nHeight, nMode);
    if (!size) return 0;
    // Resizing is delegated, so the result is recorded under the "BMP -> ResizeImg" label.
    return RESIZEIMG(hBitmap, (*size)[0], (*size)[1], nCalledFrom);
}

Handle BLUR(Handle hBitmap, int nRadius, KvCallLine nCalledFrom) {
    if (nRadius <= 0) return 0;
    std::optional<pf::BitmapInfo> info = pf::bitmap_info(hBitmap);
    // Bitmaps with fewer than 24 bits per pixel are rejected, as are radii of zero or less.
    if (!info || info->bits_pixel < 24) return 0;
    pf::gfx::Surface* src = pf::bitmap_pixels(hBitmap);
    if (!src) return 0;
    imgfx::View view;
    const Handle out = new_section(src->width(), src->height(), &view);
    if (out) imgfx::box_blur(view_of(*src), view, nRadius);
    return record(out, "BMP -> Blur", nCalledFrom);
}

// ---- captures --------------------------------------------------------------------------------

Handle MAKEBKBMP(Handle hWnd, Handle hDC, KvCallLine nCalledFrom) {
    if (!pf::is_window(hWnd)) return 0;
    const pf::Rect client = pf::client_rect(hWnd);
    // The copy is as large as the window's client area and starts at the origin of the given DC.
    return record(copy_of_dc(hDC, 0, 0, client.width(), client.height()), "BMP -> MakeBkBmp",
                  nCalledFrom);
}

Handle PARENTCAPTURE(Handle hWnd, Handle hDC, KvCallLine nCalledFrom) {
    const Handle parent = pf::get_parent(hWnd);
    if (!parent || !hDC) return 0;
    const pf::Rect whole = pf::window_rect(parent);
    const pf::Rect mine = pf::window_rect(hWnd);
    if (!size_ok(whole.width(), whole.height()) || !size_ok(mine.width(), mine.height())) return 0;
    const Handle picture = pf::create_bitmap(whole.width(), whole.height(), 1, 32, nullptr);
    if (!picture) return 0;
    Handle out = 0;
    {
        MemDc mem(picture);
        if (mem.get()) {
            constexpr Msg kPrintClient = 0x0318;
            constexpr LParam kClientAndBackground = 0x04 | 0x08;
            // The background is erased first and then the client area is printed on top, giving
            // the parent as it would appear on screen. The child's own rectangle, in parent
            // coordinates, is cut out of it.
            pf::send_message(parent, WM_ERASEBKGND, mem.get(), 0);
            pf::send_message(parent, kPrintClient, mem.get(), kClientAndBackground);
            const pf::Rect at = pf::window_rect_in_parent(hWnd);
            out = copy_of_dc(mem.get(), at.left, at.top, mine.width(), mine.height());
        }
    }
    // The whole-parent picture is deleted here, after the memory DC's scope has released it; only
    // the cut-out copy survives.
    pf::delete_object(picture);
    return record(out, "BMP -> ParentCapture", nCalledFrom);
}

Handle MAKEBKBMPEX(Handle hWnd, int nTop, int nLeft, int nWidth, int nHeight,
                   KvCallLine nCalledFrom) {
    if (!pf::is_window(hWnd)) return 0;
    const Handle dc = pf::get_dc(hWnd);
    // Top and left arrive in that order but are passed to copy_of_dc as x = left and y = top.
    const Handle bmp = copy_of_dc(dc, nLeft, nTop, nWidth, nHeight);
    if (dc) pf::release_dc(hWnd, dc);
    return record(bmp, "BMP -> MakeBkBmpEx", nCalledFrom);
}

Handle MAKEBKBRUSH(Handle hWnd, int nTop, int nLeft, int nWidth, int nHeight,
                   KvCallLine nCalledFrom) {
    if (!pf::is_window(hWnd)) return 0;
    const Handle dc = pf::get_dc(hWnd);
    const Handle bmp = copy_of_dc(dc, nLeft, nTop, nWidth, nHeight);
    if (dc) pf::release_dc(hWnd, dc);
    if (!bmp) return 0;
    const Handle brush = pf::create_pattern_brush(bmp);
    // After the pattern brush is made from the copied bitmap, the bitmap is deleted.
    pf::delete_object(bmp);
    return record(brush, "BRUSH -> MakeBkBrush", nCalledFrom);
}

// ---- rounded shapes and regions ---------------------------------------------------------------

void FILLRGN(Handle hDC, Handle hRgn, Handle hBrush) {
    pf::fill_rgn(hDC, hRgn, hBrush);
}

bool ROUNDBOX(Handle hDC, int nLeft, int nTop, int nRight, int nBottom, int nWidth, int nHeight,
              Color nColor, int nPenWidth) {
    const Handle pen = pf::create_pen(0, nPenWidth, nColor);
    if (!pen) return false;
    // Selecting the null brush leaves the inside unfilled, so only the outline is drawn in the new
    // pen. The pen and brush are restored in reverse order before the pen is deleted.
    const Handle old_brush = pf::select_object(hDC, pf::stock_object(pf::stock::null_brush));
    const Handle old_pen = pf::select_object(hDC, pen);
    const bool ok =
        old_brush && old_pen && pf::round_rect(hDC, nLeft, nTop, nRight, nBottom, nWidth, nHeight);
    if (old_pen) pf::select_object(hDC, old_pen);
    if (old_brush) pf::select_object(hDC, old_brush);
    pf::delete_object(pen);
    return ok;
}

bool ROUNDRECT(Handle hDC, int nLeft, int nTop, int nRight, int nBottom, int nWidth, int nHeight,
               Handle hPen) {
    // The DC's current brush fills the shape. The pen is swapped in only when one is given.
    const Handle old_pen = hPen ? pf::select_object(hDC, hPen) : 0;
    const bool ok = pf::round_rect(hDC, nLeft, nTop, nRight, nBottom, nWidth, nHeight);
    if (old_pen) pf::select_object(hDC, old_pen);
    return ok;
}

Handle CREATEROUNDRECTRGN(const RectList& aRect, int nWidth, int nHeight) {
    // The third and fourth values are differences, which callers rely on.
    return pf::create_round_rect_rgn(aRect[1], aRect[0], aRect[3] - aRect[1],
                                     aRect[2] - aRect[0] + 1, nWidth, nHeight);
}

bool SETWINDOWRGN(Handle hWnd, Handle hRgn) {
    return pf::set_window_region(hWnd, hRgn, true);
}

} // namespace korvel
