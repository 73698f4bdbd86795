// Draws the demonstration's two close-button bitmaps: a close mark in a round button, 16 x 16,
// 32 bits per pixel with premultiplied alpha and a transparent surround; exit2 is the brighter
// variant shown while the pointer rests on the button.
//   make_demo_bitmaps DIRECTORY      writes DIRECTORY/exit.bmp and DIRECTORY/exit2.bmp
#include "platform/gfx/bmp.h"
#include "platform/gfx/surface.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace gfx = korvel::platform::gfx;

namespace {

constexpr int kSize = 16;
constexpr int kSamples = 4; // per axis, for smooth edges

struct Rgb {
    double r, g, b;
};

// Coverage of the disc and of the two bars of the cross at a sample point.
double disc(double x, double y) {
    const double c = kSize / 2.0, radius = 7.3;
    return std::hypot(x - c, y - c) <= radius ? 1.0 : 0.0;
}

double cross(double x, double y) {
    const double c = kSize / 2.0, half_length = 3.6, half_width = 1.05;
    const double u = ((x - c) + (y - c)) / std::sqrt(2.0), v = ((x - c) - (y - c)) / std::sqrt(2.0);
    const bool bar1 = std::abs(u) <= half_length && std::abs(v) <= half_width;
    const bool bar2 = std::abs(v) <= half_length && std::abs(u) <= half_width;
    return bar1 || bar2 ? 1.0 : 0.0;
}

gfx::Surface draw(Rgb rim, Rgb centre, Rgb mark) {
    gfx::Surface s = gfx::Surface::create(kSize, kSize);
    for (int py = 0; py < kSize; ++py) {
        for (int px = 0; px < kSize; ++px) {
            double a = 0, r = 0, g = 0, b = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double x = px + (sx + 0.5) / kSamples, y = py + (sy + 0.5) / kSamples;
                    if (disc(x, y) == 0) continue;
                    // The button's face shades from its rim to a lighter centre, top-left lit.
                    const double d = std::hypot(x - kSize / 2.0 + 1.5, y - kSize / 2.0 + 1.5) / 9.0;
                    const double t = std::clamp(d, 0.0, 1.0);
                    Rgb c{centre.r + (rim.r - centre.r) * t, centre.g + (rim.g - centre.g) * t,
                          centre.b + (rim.b - centre.b) * t};
                    if (cross(x, y) != 0) c = mark;
                    a += 1;
                    r += c.r;
                    g += c.g;
                    b += c.b;
                }
            }
            const double n = kSamples * kSamples;
            // Premultiplied: colour channels already carry the coverage.
            const auto byte = [](double v) {
                return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 255.0)));
            };
            s.row(py)[px] =
                (byte(a / n * 255) << 24) | (byte(r / n) << 16) | (byte(g / n) << 8) | byte(b / n);
        }
    }
    return s;
}

bool write(const gfx::Surface& s, const std::string& path) {
    gfx::DibInfo request;
    request.bpp = 32;
    auto bytes = gfx::write_bmp(s, request);
    if (!bytes) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes->data()),
              static_cast<std::streamsize>(bytes->size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : ".";
    const gfx::Surface normal = draw({150, 40, 30}, {215, 85, 70}, {255, 255, 255});
    const gfx::Surface bright = draw({205, 70, 55}, {250, 140, 120}, {255, 255, 255});
    if (!write(normal, dir + "/exit.bmp") || !write(bright, dir + "/exit2.bmp")) {
        std::fprintf(stderr, "make_demo_bitmaps: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
