// Small helpers shared by the drawing engine's tests.
#pragma once

#include "platform/gfx/png_file.h"
#include "platform/gfx/surface.h"
#include "support/pixel_compare.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace korvel::platform::gfx::testing {

inline constexpr ColorRef kWhite = 0x00FFFFFF;
inline constexpr ColorRef kBlack = 0x00000000;
inline constexpr ColorRef kRed = 0x000000FF;
inline constexpr ColorRef kGreen = 0x0000FF00;
inline constexpr ColorRef kBlue = 0x00FF0000;

// A surface of the given colour; `alpha` goes into every fourth byte.
inline Surface filled(int w, int h, ColorRef color, std::uint8_t alpha = 0,
                      PixelFormat format = PixelFormat::Bgra32) {
    Surface s = Surface::create(w, h, format);
    const std::uint32_t p = pixel_from_color(color) | (std::uint32_t{alpha} << 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.row(y)[x] = p;
    return s;
}

// The colour (without the fourth byte) at a pixel.
inline ColorRef color_at(const Surface& s, int x, int y) {
    return color_from_pixel(s.pixel(x, y) & 0x00FFFFFFu);
}
inline int alpha_at(const Surface& s, int x, int y) {
    return static_cast<int>(s.pixel(x, y) >> 24);
}

// Where tests leave the pictures they draw, for a person to look at.
inline std::string output_path(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(KORVEL_BINARY_DIR) / "gfx-pictures";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// A picture of the surface as text, one character per pixel: '#' for `ink`, '.' otherwise.
inline std::string ascii_art(const Surface& s, ColorRef ink) {
    std::string out;
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x)
            out += color_at(s, x, y) == ink ? '#' : '.';
        out += '\n';
    }
    return out;
}

} // namespace korvel::platform::gfx::testing
