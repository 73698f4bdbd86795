#include "platform/gfx/region.h"

#include <utility>

namespace korvel::platform::gfx {

namespace {

// pixman keeps coordinates in 32-bit integers; empty or inverted rectangles become empty regions.
void init_rect(pixman_region32_t* region, const Rect& r) {
    if (r.empty()) {
        pixman_region32_init(region);
    } else {
        pixman_region32_init_rect(region, r.left, r.top, static_cast<unsigned>(r.width()),
                                  static_cast<unsigned>(r.height()));
    }
}

} // namespace

Region::Region() { pixman_region32_init(&region_); }

Region::Region(const Rect& r) { init_rect(&region_, r); }

Region::Region(const Region& other) {
    pixman_region32_init(&region_);
    pixman_region32_copy(&region_, &other.region_);
}

Region::Region(Region&& other) noexcept {
    pixman_region32_init(&region_);
    std::swap(region_, other.region_);
}

Region& Region::operator=(const Region& other) {
    if (this != &other) pixman_region32_copy(&region_, &other.region_);
    return *this;
}

Region& Region::operator=(Region&& other) noexcept {
    if (this != &other) std::swap(region_, other.region_);
    return *this;
}

Region::~Region() { pixman_region32_fini(&region_); }

Region Region::from_rects(const std::vector<Rect>& rects) {
    Region result;
    for (const Rect& r : rects) result.unite(r);
    return result;
}

bool Region::empty() const {
    return !pixman_region32_not_empty(const_cast<pixman_region32_t*>(&region_));
}

Rect Region::bounds() const {
    if (empty()) return {};
    const pixman_box32_t* b = pixman_region32_extents(const_cast<pixman_region32_t*>(&region_));
    return {b->x1, b->y1, b->x2, b->y2};
}

bool Region::contains(Point p) const {
    return pixman_region32_contains_point(const_cast<pixman_region32_t*>(&region_), p.x, p.y,
                                          nullptr) != 0;
}

bool Region::intersects(const Rect& r) const {
    if (r.empty()) return false;
    pixman_box32_t box{r.left, r.top, r.right, r.bottom};
    return pixman_region32_contains_rectangle(const_cast<pixman_region32_t*>(&region_), &box) !=
           PIXMAN_REGION_OUT;
}

std::vector<Rect> Region::rects() const {
    int n = 0;
    const pixman_box32_t* boxes =
        pixman_region32_rectangles(const_cast<pixman_region32_t*>(&region_), &n);
    std::vector<Rect> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out.push_back({boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
    return out;
}

void Region::clear() {
    pixman_region32_fini(&region_);
    pixman_region32_init(&region_);
}

void Region::set_rect(const Rect& r) {
    pixman_region32_fini(&region_);
    init_rect(&region_, r);
}

void Region::translate(int dx, int dy) { pixman_region32_translate(&region_, dx, dy); }

void Region::unite(const Region& other) {
    pixman_region32_union(&region_, &region_, const_cast<pixman_region32_t*>(&other.region_));
}

void Region::unite(const Rect& r) {
    if (r.empty()) return;
    pixman_region32_union_rect(&region_, &region_, r.left, r.top,
                               static_cast<unsigned>(r.width()),
                               static_cast<unsigned>(r.height()));
}

void Region::intersect(const Region& other) {
    pixman_region32_intersect(&region_, &region_, const_cast<pixman_region32_t*>(&other.region_));
}

void Region::intersect(const Rect& r) {
    if (r.empty()) {
        clear();
        return;
    }
    pixman_region32_intersect_rect(&region_, &region_, r.left, r.top,
                                   static_cast<unsigned>(r.width()),
                                   static_cast<unsigned>(r.height()));
}

void Region::subtract(const Region& other) {
    pixman_region32_subtract(&region_, &region_, const_cast<pixman_region32_t*>(&other.region_));
}

void Region::subtract(const Rect& r) { subtract(Region(r)); }

void Region::exclusive_or(const Region& other) {
    Region both(*this);
    both.intersect(other);
    unite(other);
    subtract(both);
}

void Region::combine(const Region& a, const Region& b, RegionOp op) {
    Region result(a);
    switch (op) {
    case RegionOp::And: result.intersect(b); break;
    case RegionOp::Or: result.unite(b); break;
    case RegionOp::Xor: result.exclusive_or(b); break;
    case RegionOp::Diff: result.subtract(b); break;
    case RegionOp::Copy: break;
    }
    *this = std::move(result);
}

bool operator==(const Region& a, const Region& b) {
    return a.rects() == b.rects();
}

} // namespace korvel::platform::gfx
