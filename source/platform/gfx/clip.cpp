#include "platform/gfx/clip.h"

namespace korvel::platform::gfx {

ClipRects::ClipRects(const Surface& target, const Region* clip) {
    build(target, clip, target.bounds());
}

ClipRects::ClipRects(const Surface& target, const Region* clip, const Rect& limit) {
    build(target, clip, limit);
}

void ClipRects::build(const Surface& target, const Region* clip, const Rect& limit) {
    const Rect area = target.bounds().intersected(limit);
    if (area.empty()) return;
    if (!clip) {
        rects_.push_back(area);
    } else {
        // pixman keeps the rectangles sorted in bands (top to bottom, then left to right);
        // cutting every rectangle to one box keeps that order.
        for (const Rect& r : clip->rects()) {
            const Rect c = r.intersected(area);
            if (!c.empty()) rects_.push_back(c);
        }
    }
    for (const Rect& r : rects_)
        bounds_ = bounds_.united(r);
    single_ = rects_.size() == 1;
}

bool ClipRects::contains(int x, int y) const {
    bool hit = false;
    for_each_span(y, x, x + 1, [&](int, int) { hit = true; });
    return hit;
}

} // namespace korvel::platform::gfx
