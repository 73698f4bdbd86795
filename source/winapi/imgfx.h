// Image effects and shaped fills: linear gradients (one pair of colours, bands of them, and
// brushes holding them), the radial gradient, the bright copy of a picture, resizing, the box
// blur, captures of what a window shows, rounded boxes and rounded regions.
//
// The arithmetic (gradient bands, brightness, nearest-pixel resizing, blur, radial colours) is
// in `korvel::imgfx` on plain values, so it can be used and tested without windows; the upper-
// case functions put it on device contexts and bitmaps.
//
// Handles are numbers (0 = none); every bitmap or brush returned is the caller's (DELETEOBJECT).
// Rectangle lists are {top, left, bottom, right}; colours are 0x00BBGGRR. Sizes above 65535
// pixels are refused (0).
#pragma once

#include "base/types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvel {

// A rectangle list {top, left, bottom, right}.
using RectList = std::array<int, 4>;

// One band of a gradient description: the share of the whole extent it covers and its two
// colours. The last band always runs to the end of the extent.
struct GradientBand {
    double nFraction = 1.0;
    Color nFrom = 0;
    Color nTo = 0;
};
using GradientDesc = std::vector<GradientBand>;

namespace imgfx {

inline constexpr int kMaxSide = 65535;

// ---- gradients -------------------------------------------------------------------------------

// One solid fill of a linear gradient: the rectangle (exclusive right and bottom) and colour.
struct Fill {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    Color color = 0;
    friend bool operator==(const Fill&, const Fill&) = default;
};

// The fills that paint a linear gradient over the native rectangle (left, top, right, bottom),
// in painting order. One band per pixel of the extent (bottom - top when vertical, right - left
// otherwise); the colour runs in 8.8 fixed point from `from` by (to - from) x 256 / n per band.
// A vertical gradient paints rows top..bottom inclusive and columns left..right - 1 (each band
// two rows high, overlapping the next); a horizontal one the transpose. An extent of 0 or less,
// or above kMaxSide, paints nothing.
std::vector<Fill> gradient_fills(int left, int top, int right, int bottom, Color from, Color to,
                                 bool vertical);

// One linear gradient of a banded fill: its rectangle list and colours.
struct Piece {
    RectList rect{}; // {top, left, bottom, right}, the band limits truncated toward zero
    Color from = 0;
    Color to = 0;
    friend bool operator==(const Piece&, const Piece&) = default;
};
// The gradients a banded fill paints over rows (vertical) or columns top/left .. bottom/right
// inclusive. Band limits are computed in real arithmetic; a band that comes out empty (a
// fraction of 0, say) paints nothing and the next band starts where it would have.
std::vector<Piece> gradient_pieces(int top, int left, int bottom, int right,
                                   const GradientDesc& bands, bool vertical);

// ---- pictures --------------------------------------------------------------------------------

// Pixels 0xAARRGGBB (bytes blue, green, red, alpha), row 0 at the top; `stride` counts pixels
// from one row to the next (negative for bottom-up memory).
struct ConstView {
    const std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
    const std::uint32_t* row(int y) const { return pixels + y * stride; }
    bool empty() const { return !pixels || width <= 0 || height <= 0; }
};
struct View {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
    std::uint32_t* row(int y) const { return pixels + y * stride; }
    bool empty() const { return !pixels || width <= 0 || height <= 0; }
    operator ConstView() const { return {pixels, width, height, stride}; }
};
// A picture that owns its pixels.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    static Image create(int width, int height, std::uint32_t fill = 0);
    View view() { return {pixels.data(), width, height, width}; }
    ConstView view() const { return {pixels.data(), width, height, width}; }
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// Adds `level` to blue, green and red of every pixel, limited to 0..255; the alpha byte gets
// the same treatment when `with_alpha`, else becomes 0. Source and result have the same size.
void brighten(ConstView src, View dst, int level, bool with_alpha);

// The size RESIZEIMG gives: with `height` 0 or absent `n` is a percentage of both sides,
// otherwise the size is n x height. Nothing for a negative n, a size below 1 or above kMaxSide.
struct Scale {
    int width = 0;
    int height = 0;
    double px = 100; // horizontal scale percentage used for sampling
    double py = 100; // vertical scale percentage
};
std::optional<Scale> resize_scale(int old_width, int old_height, double n,
                                  std::optional<double> height);
// Nearest-pixel sampling: result row r takes source row (r x 100) / py (integer division),
// column q source column trunc(q x 100 / px); all four bytes are copied.
void resize_nearest(ConstView src, View dst, const Scale& scale);

// The width and height RESIZEBITMAP hands to RESIZEIMG: mode 0 the old size, 1 the given size,
// 3 fit inside keeping the aspect, 2 cover keeping the aspect, any other the given height with
// the aspect kept. Without a width and a height (absent or 0) the mode is 0; otherwise an absent
// mode is 1. Nothing when the old size is empty.
std::optional<std::array<double, 2>> resize_bitmap_size(int old_width, int old_height,
                                                        std::optional<double> width,
                                                        std::optional<double> height,
                                                        std::optional<int> mode);

// Box blur of radius r: every channel becomes the truncated average over the pixels x - r ..
// x + r of its row that exist, then the same over the rows; running sums make the cost the same
// for every radius. The alpha bytes of the result are 0. Source and result have the same size
// and must not overlap. Radii of 0 or less copy the colours.
void box_blur(ConstView src, View dst, int radius);

// The radial gradient image: the distance from the centre (offset by ox, oy) as a percentage of
// the half-diagonal picks a colour between `centre` and `corner`. Pixels have alpha 0. A
// picture too small to have a half-diagonal is all `centre`.
void radial_gradient(View dst, Color centre, Color corner, int ox, int oy);

} // namespace imgfx

// ---- painting --------------------------------------------------------------------------------

// Paints a linear gradient into the rectangle list.
void GRADIENT(Handle hDC, const RectList& aRect, Color nClrFrom, Color nClrTo, bool lVertical);
// The same on a native rectangle (left, top, right, bottom).
void KvGradientPaint(Handle hDC, int nLeft, int nTop, int nRight, int nBottom, Color nClrFrom,
                     Color nClrTo, bool lVertical);
void GRADIENTFILL(Handle hDC, int nTop, int nLeft, int nBottom, int nRight,
                  const GradientDesc& aGrad, bool lVertical = true);
// A pattern brush holding the gradient over width x height, recorded "BRUSH".
Handle GRADIENTBRUSH(Handle hDC, int nTop, int nLeft, int nWidth, int nHeight,
                     const GradientDesc& aGrad, bool lVertical = true, KvCallLine nCalledFrom = {});
// nKind 1: a pattern brush; 2: a 32-bit bitmap; any other: paints the rectangle, answers 0.
Handle RADIALGRADIENT(Handle hDC, const RectList& aRect, Color nClrCentre, Color nClrCorner,
                      int nOffX = 0, int nOffY = 0, int nKind = 3);

// ---- effects ---------------------------------------------------------------------------------

// A brighter (negative level: darker) 32-bit copy, recorded "BMP -> BrightImg"; 0 when the
// handle is not a bitmap.
Handle BRIGHTIMG(Handle hDC, Handle hBitmap, int nLevel, bool lAlpha = false,
                 KvCallLine nCalledFrom = {});
// A resized 32-bit copy, recorded "BMP -> ResizeImg" (see imgfx::resize_scale).
Handle RESIZEIMG(Handle hBitmap, double nWidthOrPercent, std::optional<double> nHeight = {},
                 KvCallLine nCalledFrom = {});
// RESIZEIMG of the size the mode gives (see imgfx::resize_bitmap_size).
Handle RESIZEBITMAP(Handle hBitmap, std::optional<double> nWidth = {},
                    std::optional<double> nHeight = {}, std::optional<int> nMode = {},
                    KvCallLine nCalledFrom = {});
// A blurred 32-bit copy, recorded "BMP -> Blur"; 0 for a radius of 0 or less or a bitmap that
// is not a colour one.
Handle BLUR(Handle hBitmap, int nRadius, KvCallLine nCalledFrom = {});

// ---- captures --------------------------------------------------------------------------------

// The window's client size of hDC's pixels from its origin, recorded "BMP -> MakeBkBmp".
Handle MAKEBKBMP(Handle hWnd, Handle hDC, KvCallLine nCalledFrom = {});
// What the parent shows under the window, recorded "BMP -> ParentCapture". The parent is asked
// to draw its background and client area into a bitmap (the erase-background and print-client
// messages); a parent that answers neither leaves the picture black.
Handle PARENTCAPTURE(Handle hWnd, Handle hDC, KvCallLine nCalledFrom = {});
// The rectangle of the window's client area as a pattern brush ("BRUSH -> MakeBkBrush") or as a
// bitmap ("BMP -> MakeBkBmpEx").
Handle MAKEBKBRUSH(Handle hWnd, int nTop, int nLeft, int nWidth, int nHeight,
                   KvCallLine nCalledFrom = {});
Handle MAKEBKBMPEX(Handle hWnd, int nTop, int nLeft, int nWidth, int nHeight,
                   KvCallLine nCalledFrom = {});

// ---- rounded shapes and regions ---------------------------------------------------------------

void FILLRGN(Handle hDC, Handle hRgn, Handle hBrush);
// The outline of a rounded rectangle in a solid pen of the colour and width (0: one pixel).
bool ROUNDBOX(Handle hDC, int nLeft, int nTop, int nRight, int nBottom, int nWidth, int nHeight,
              Color nColor, int nPenWidth = 1);
// A rounded rectangle filled with the current brush, outlined with the pen (or the current one).
bool ROUNDRECT(Handle hDC, int nLeft, int nTop, int nRight, int nBottom, int nWidth, int nHeight,
               Handle hPen = 0);
// The rounded region with the corners (left, top) and (right - left, bottom - top + 1).
Handle CREATEROUNDRECTRGN(const RectList& aRect, int nWidth, int nHeight);
bool SETWINDOWRGN(Handle hWnd, Handle hRgn);

} // namespace korvel
