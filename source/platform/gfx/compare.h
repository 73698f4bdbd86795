// Checks on pictures for tests: comparing two surfaces and counting pixels of a colour.
#pragma once

#include "platform/gfx/surface.h"

namespace korvel::platform::gfx {

struct SurfaceDifference {
    bool same_size = false;
    long long differing_pixels = 0; // pixels with some channel further apart than the tolerance
    int max_channel_delta = 0;
    Point first{}; // first differing pixel (row by row)
    bool matches() const { return same_size && differing_pixels == 0; }
};

enum class CompareChannels { Color, ColorAndAlpha };

// Compares two surfaces pixel by pixel; a channel differs when its values are more than
// `tolerance` apart.
SurfaceDifference compare_surfaces(const Surface& a, const Surface& b, int tolerance = 0,
                                   CompareChannels channels = CompareChannels::Color);

// Pixels inside `area` (cut to the surface) whose colour bits equal `color` (0x00BBGGRR).
long long count_pixels(const Surface& surface, const Rect& area, ColorRef color);

} // namespace korvel::platform::gfx
