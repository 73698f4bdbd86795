/*
 * Owns or borrows a block of 32-bit pixels and keeps a pixman image over the same memory. create
 * allocates zeroed memory that the surface frees itself, while wrap and wrap_kept borrow memory,
 * wrap_kept also holding a shared keeper alive. Every release goes through reset, which the
 * destructor and move assignment call, and a moved-from surface is left empty.
 */
#include "platform/gfx/surface.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace korvel::platform::gfx {

// Members start at their defaults, so the reset inside the assignment has nothing to release.
Surface::Surface(Surface&& other) noexcept { *this = std::move(other); }

Surface& Surface::operator=(Surface&& other) noexcept {
    if (this != &other) {
        // Drops this surface's own image, memory and keeper before taking the other's; the
        // exchanges leave the source empty so its destructor frees nothing.
        reset();
        pixels_ = std::exchange(other.pixels_, nullptr);
        owns_ = std::exchange(other.owns_, false);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        stride_ = std::exchange(other.stride_, 0);
        format_ = std::exchange(other.format_, PixelFormat::Bgra32);
        image_ = std::exchange(other.image_, nullptr);
        keeper_ = std::move(other.keeper_);
    }
    return *this;
}

Surface::~Surface() { reset(); }

void Surface::reset() {
    if (image_) pixman_image_unref(image_);
    if (owns_) std::free(pixels_);
    keeper_.reset();
    pixels_ = nullptr;
    image_ = nullptr;
    owns_ = false;
    width_ = height_ = stride_ = 0;
}

Surface Surface::create(int width, int height, PixelFormat format) {
    Surface s;
    if (width <= 0 || height <= 0) return s;
    // Keep every surface addressable with 32-bit strides and sizes.
    const std::uint64_t bytes = static_cast<std::uint64_t>(width) * 4u * static_cast<std::uint64_t>(height);
    // Width 65536 by height 8192 gives exactly 2^31 bytes and is allowed, but one more row is
    // refused. The stride width * 4 is then at most 2^18, far inside an int.
    if (width > (1 << 16) || height > (1 << 16) || bytes > (std::uint64_t{1} << 31)) return s;
    auto* mem = static_cast<std::uint32_t*>(std::calloc(static_cast<std::size_t>(bytes), 1));
    if (!mem) return s;
    s.pixels_ = mem;
    s.owns_ = true;
    s.width_ = width;
    s.height_ = height;
    s.stride_ = width * 4;
    s.format_ = format;
    s.image_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, mem, s.stride_);
    return s;
}

Surface Surface::wrap(std::uint32_t* pixels, int width, int height, int stride,
                      PixelFormat format) {
    Surface s;
    if (!pixels || width <= 0 || height <= 0 || stride % 4 != 0) return s;
    // The absolute stride must cover a full row of width * 4 bytes; the 64-bit arithmetic keeps
    // both the negation and the product from overflowing an int.
    if ((stride < 0 ? -static_cast<std::int64_t>(stride) : stride) < std::int64_t{width} * 4)
        return s;
    s.pixels_ = pixels;
    s.owns_ = false;
    s.width_ = width;
    s.height_ = height;
    s.stride_ = stride;
    s.format_ = format;
    s.image_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, pixels, stride);
    return s;
}

Surface Surface::wrap_kept(std::uint32_t* pixels, int width, int height, int stride,
                           std::shared_ptr<void> keeper) {
    // The format is always the Bgra32 default here, and the keeper is stored only when wrap
    // succeeds.
    Surface s = wrap(pixels, width, height, stride);
    if (!s.empty()) s.keeper_ = std::move(keeper);
    return s;
}

Surface Surface::clone() const {
    Surface s = create(width_, height_, format_);
    // Copies width * 4 bytes per row, so the copy has a tight top-down stride whatever the
    // source's; an empty source gives an empty clone and the loop never runs.
    for (int y = 0; y < s.height_; ++y)
        std::memcpy(s.row(y), row(y), static_cast<std::size_t>(width_) * 4);
    return s;
}

std::uint32_t Surface::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return row(y)[x];
}

void Surface::set_pixel(int x, int y, std::uint32_t value) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    row(y)[x] = value;
}

} // namespace korvel::platform::gfx
