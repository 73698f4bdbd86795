// The demonstration's close bitmaps for the benchmark programs: a 16 x 16 premultiplied-alpha
// disc written as a 32-bit BMP file in the temporary directory.
#pragma once

#include "platform/gfx/bmp.h"
#include "platform/gfx/surface.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace korvel_bench {

// Writes the disc in colour `rgb` as the file `name` in the temporary directory; its path.
inline std::string write_disc(const std::string& name, std::uint32_t rgb) {
    namespace gfx = korvel::platform::gfx;
    gfx::Surface s = gfx::Surface::create(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if ((x - 7.5) * (x - 7.5) + (y - 7.5) * (y - 7.5) <= 49)
                s.row(y)[x] = 0xFF000000u | rgb;
    gfx::DibInfo request;
    request.bpp = 32;
    auto bytes = gfx::write_bmp(s, request);
    const auto path = std::filesystem::temp_directory_path() / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes->data()),
              static_cast<std::streamsize>(bytes->size()));
    return path.string();
}

} // namespace korvel_bench
