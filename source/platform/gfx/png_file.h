// Reading and writing surfaces as PNG files.
#pragma once

#include "platform/gfx/surface.h"

#include <string>

namespace korvel::platform::gfx {

enum class PngChannels {
    Rgb,  // the fourth byte is dropped (drawing leaves it 0, which would read as transparent)
    Rgba, // the fourth byte is written as alpha
};

// Writes the surface; false when it is empty or the file cannot be written. A monochrome
// surface is written as black and white.
bool write_png(const Surface& surface, const std::string& path,
               PngChannels channels = PngChannels::Rgb);

// Reads a PNG file of any colour type into a 32-bit surface (the alpha channel, or 255 for
// pictures without one, goes into the fourth byte). An empty surface when the file is missing,
// not a PNG, or larger than 16384 pixels on a side.
Surface read_png(const std::string& path);

} // namespace korvel::platform::gfx
