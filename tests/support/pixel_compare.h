// Checks on pictures for the tests: comparing two surfaces and counting pixels of a colour.
// Only the tests use them, so they live with the tests and not in the library.
#pragma once

#include "platform/gfx/surface.h"

#include <algorithm>
#include <cstdlib>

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
inline SurfaceDifference compare_surfaces(const Surface& a, const Surface& b, int tolerance = 0,
                                          CompareChannels channels = CompareChannels::Color) {
    SurfaceDifference diff;
    diff.same_size = a.width() == b.width() && a.height() == b.height();
    if (!diff.same_size) return diff;
    const int planes = channels == CompareChannels::ColorAndAlpha ? 4 : 3;
    bool found = false;
    for (int y = 0; y < a.height(); ++y) {
        const std::uint32_t* ra = a.row(y);
        const std::uint32_t* rb = b.row(y);
        for (int x = 0; x < a.width(); ++x) {
            int worst = 0;
            for (int k = 0; k < planes; ++k) {
                const int va = static_cast<int>((ra[x] >> (8 * k)) & 0xFF);
                const int vb = static_cast<int>((rb[x] >> (8 * k)) & 0xFF);
                worst = std::max(worst, std::abs(va - vb));
            }
            diff.max_channel_delta = std::max(diff.max_channel_delta, worst);
            if (worst > tolerance) {
                ++diff.differing_pixels;
                if (!found) diff.first = {x, y};
                found = true;
            }
        }
    }
    return diff;
}

// Pixels inside `area` (cut to the surface) whose colour bits equal `color` (0x00BBGGRR).
inline long long count_pixels(const Surface& surface, const Rect& area, ColorRef color) {
    const Rect r = area.intersected(surface.bounds());
    const std::uint32_t want = pixel_from_color(color);
    long long n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        const std::uint32_t* row = surface.row(y);
        for (int x = r.left; x < r.right; ++x)
            if ((row[x] & 0x00FFFFFFu) == want) ++n;
    }
    return n;
}

} // namespace korvel::platform::gfx
