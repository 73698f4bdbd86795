// Surfaces: 2-D arrays of 32-bit pixels that everything is drawn into.
#pragma once

#include "platform/types.h"

#include <pixman.h>

#include <cstdint>
#include <memory>

namespace korvel::platform::gfx {

// Pixels are 32 bits, stored as the bytes B, G, R, A (a little-endian 0xAARRGGBB word).
// Monochrome surfaces keep the same layout and hold only 0x00000000 (bit 0, black) and
// 0x00FFFFFF (bit 1, white); the format tag tells the raster operations to convert colours
// when copying into them.
enum class PixelFormat { Bgra32, Mono };

class Surface {
public:
    Surface() = default;
    Surface(Surface&& other) noexcept;
    Surface& operator=(Surface&& other) noexcept;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    ~Surface();

    // A new surface with every pixel 0. Sizes below 1 give an empty surface.
    static Surface create(int width, int height, PixelFormat format = PixelFormat::Bgra32);
    // A surface over memory owned by someone else; `stride` is in bytes, a multiple of 4.
    // `pixels` is the top row; a negative stride runs the rows backwards through memory (a
    // bottom-up picture whose top row is the last one stored).
    static Surface wrap(std::uint32_t* pixels, int width, int height, int stride,
                        PixelFormat format = PixelFormat::Bgra32);
    // The same over memory that `keeper` keeps alive: the surface holds it until it ends.
    static Surface wrap_kept(std::uint32_t* pixels, int width, int height, int stride,
                             std::shared_ptr<void> keeper);
    Surface clone() const;

    bool empty() const { return width_ <= 0 || height_ <= 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return stride_; } // bytes from one row to the next (may be negative)
    PixelFormat format() const { return format_; }
    bool is_mono() const { return format_ == PixelFormat::Mono; }
    Rect bounds() const { return {0, 0, width_, height_}; }

    std::uint32_t* row(int y) {
        return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(pixels_) +
                                                static_cast<std::ptrdiff_t>(y) * stride_);
    }
    const std::uint32_t* row(int y) const {
        return reinterpret_cast<const std::uint32_t*>(
            reinterpret_cast<const std::uint8_t*>(pixels_) +
            static_cast<std::ptrdiff_t>(y) * stride_);
    }
    std::uint32_t* data() { return pixels_; }
    const std::uint32_t* data() const { return pixels_; }

    // Pixel access with bounds checks: outside reads give 0, outside writes do nothing.
    std::uint32_t pixel(int x, int y) const;
    void set_pixel(int x, int y, std::uint32_t value);

    // The pixman image over the same memory (x8r8g8b8 semantics are chosen by the callers
    // that composite; this image is a8r8g8b8).
    pixman_image_t* image() const { return image_; }

private:
    void reset();

    std::uint32_t* pixels_ = nullptr;
    bool owns_ = false;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    PixelFormat format_ = PixelFormat::Bgra32;
    pixman_image_t* image_ = nullptr;
    std::shared_ptr<void> keeper_; // what keeps wrapped memory alive, if anything
};

// Conversions between a 0x00BBGGRR colour and a 0xAARRGGBB pixel (alpha byte 0).
constexpr std::uint32_t pixel_from_color(ColorRef c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr ColorRef color_from_pixel(std::uint32_t p) {
    return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

} // namespace korvel::platform::gfx
