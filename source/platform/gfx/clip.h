// The visible part of a surface: the clip region cut to the surface's bounds, as y-banded
// rectangles, with fast lookups of the visible pieces of a row.
#pragma once

#include "platform/gfx/region.h"
#include "platform/gfx/surface.h"

#include <algorithm>
#include <vector>

namespace korvel::platform::gfx {

class ClipRects {
public:
    // `clip` is in device coordinates; nullptr means the whole surface.
    ClipRects(const Surface& target, const Region* clip);
    // The clip cut further to a rectangle.
    ClipRects(const Surface& target, const Region* clip, const Rect& limit);

    bool empty() const { return rects_.empty(); }
    const Rect& bounds() const { return bounds_; }
    const std::vector<Rect>& rects() const { return rects_; }
    bool contains(int x, int y) const;

    // Calls fn(x0, x1) for every visible piece [x0, x1) of the span [x0, x1) on row y, left to
    // right.
    template <class Fn> void for_each_span(int y, int x0, int x1, Fn&& fn) const {
        if (x0 >= x1 || y < bounds_.top || y >= bounds_.bottom) return;
        if (single_) {
            const int a = std::max(x0, bounds_.left), b = std::min(x1, bounds_.right);
            if (a < b) fn(a, b);
            return;
        }
        auto it = std::partition_point(rects_.begin(), rects_.end(),
                                       [y](const Rect& r) { return r.bottom <= y; });
        for (; it != rects_.end() && it->top <= y; ++it) {
            if (it->bottom <= y) continue;
            const int a = std::max(x0, it->left), b = std::min(x1, it->right);
            if (a < b) fn(a, b);
        }
    }

private:
    void build(const Surface& target, const Region* clip, const Rect& limit);

    std::vector<Rect> rects_;
    Rect bounds_{};
    bool single_ = false;
};

} // namespace korvel::platform::gfx
