// Basic value types of the Korvel windowing system.
#pragma once

#include <algorithm>
#include <cstdint>

namespace korvel::platform {

// Every object of the windowing system (window, device context, graphics object, menu, timer,
// window procedure...) is named by a 32-bit handle. 0 means none.
using Handle = std::uint32_t;

// Message parameters and results. They are 64 bits wide so that an address fits.
using Msg = std::uint32_t;
using WParam = std::uint64_t;
using LParam = std::int64_t;
using LResult = std::int64_t;

// A colour 0x00BBGGRR: red in the low byte, green in the second, blue in the third.
using ColorRef = std::uint32_t;

constexpr ColorRef rgb(int r, int g, int b) {
    return static_cast<ColorRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int red_of(ColorRef c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int green_of(ColorRef c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int blue_of(ColorRef c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

constexpr std::uint16_t lo_word(std::uint64_t v) {
    return static_cast<std::uint16_t>(v & 0xFFFF);
}
constexpr std::uint16_t hi_word(std::uint64_t v) {
    return static_cast<std::uint16_t>((v >> 16) & 0xFFFF);
}
constexpr std::int64_t make_long(int lo, int hi) {
    return static_cast<std::int64_t>((static_cast<std::uint32_t>(lo) & 0xFFFF) |
                                     ((static_cast<std::uint32_t>(hi) & 0xFFFF) << 16));
}

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// The headless screen's size when nobody asks for another (KORVEL_SCREEN, session options).
constexpr Size default_screen_size{1024, 768};

// Coordinate arithmetic that cannot overflow: a result beyond what an int holds becomes the
// nearest int. Rectangles may span the whole int range (a region from INT_MIN to INT_MAX means
// "everything"), so their widths, heights and moves are computed here, in 64 bits, and saturated.
constexpr int saturate(std::int64_t v) {
    constexpr std::int64_t lo = INT32_MIN, hi = INT32_MAX;
    return static_cast<int>(v < lo ? lo : v > hi ? hi : v);
}
constexpr int saturated_sum(int a, int b) {
    return saturate(std::int64_t{a} + b);
}
constexpr int saturated_difference(int a, int b) {
    return saturate(std::int64_t{a} - b);
}

// A rectangle with exclusive right and bottom edges.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    // Saturated: a rectangle from INT_MIN to INT_MAX is INT_MAX wide.
    constexpr int width() const { return saturated_difference(right, left); }
    constexpr int height() const { return saturated_difference(bottom, top); }
    constexpr bool empty() const { return right <= left || bottom <= top; }
    constexpr bool contains(Point p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    // Edges pushed past the int range stay at its ends.
    constexpr Rect translated(int dx, int dy) const {
        return {saturated_sum(left, dx), saturated_sum(top, dy), saturated_sum(right, dx),
                saturated_sum(bottom, dy)};
    }
    constexpr Rect intersected(const Rect& o) const {
        Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
               std::min(bottom, o.bottom)};
        if (r.empty()) return {};
        return r;
    }
    constexpr Rect united(const Rect& o) const {
        if (empty()) return o;
        if (o.empty()) return *this;
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                std::max(bottom, o.bottom)};
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace korvel::platform
