/*
 * Converts between surfaces and PNG files through libpng's simplified png_image interface. Writing
 * packs every pixel into a tightly packed BGR or BGRA buffer and writes it in one call. Reading
 * checks the header and the size, then lets libpng convert the picture into BGRA directly inside a
 * new surface.
 */
#include "platform/gfx/png_file.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace korvel::platform::gfx {

bool write_png(const Surface& surface, const std::string& path, PngChannels channels) {
    if (surface.empty()) return false;
    png_image image;
    // The simplified API needs a zeroed structure with only the version set before use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(surface.width());
    image.height = static_cast<png_uint_32>(surface.height());
    const bool alpha = channels == PngChannels::Rgba;
    image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    const int bpp = alpha ? 4 : 3;
    std::vector<png_byte> buffer(static_cast<std::size_t>(surface.width()) * bpp *
                                 static_cast<std::size_t>(surface.height()));
    png_byte* out = buffer.data();
    for (int y = 0; y < surface.height(); ++y) {
        const std::uint32_t* row = surface.row(y);
        for (int x = 0; x < surface.width(); ++x) {
            // Bytes go out lowest first (blue, green, red, then the fourth byte), the order
            // PNG_FORMAT_BGR and PNG_FORMAT_BGRA expect.
            const std::uint32_t p = row[x];
            *out++ = static_cast<png_byte>(p & 0xFF);
            *out++ = static_cast<png_byte>((p >> 8) & 0xFF);
            *out++ = static_cast<png_byte>((p >> 16) & 0xFF);
            if (alpha) *out++ = static_cast<png_byte>(p >> 24);
        }
    }
    const int ok = png_image_write_to_file(&image, path.c_str(), 0, buffer.data(),
                                           surface.width() * bpp, nullptr);
    png_image_free(&image);
    return ok != 0;
}

Surface read_png(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        png_image_free(&image);
        return {};
    }
    // The size comes from the header, so oversized pictures are turned away before any pixel
    // memory is allocated.
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
        png_image_free(&image);
        return {};
    }
    // Setting the format before finishing the read makes libpng convert any colour type and bit
    // depth to 8-bit BGRA.
    image.format = PNG_FORMAT_BGRA;
    Surface s = Surface::create(static_cast<int>(image.width), static_cast<int>(image.height));
    if (s.empty()) {
        png_image_free(&image);
        return {};
    }
    // Surfaces made by create() have rows of exactly width * 4 bytes.
    if (!png_image_finish_read(&image, nullptr, s.data(), static_cast<png_int_32>(s.stride()),
                               nullptr)) {
        png_image_free(&image);
        return {};
    }
    png_image_free(&image);
    return s;
}

} // namespace korvel::platform::gfx
