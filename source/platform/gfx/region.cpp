/*
 * Wraps a pixman 32-bit region in a value type. Every constructor initialises the pixman structure
 * and the destructor finalises it, so each Region owns one live pixman region. Set operations run
 * in place through pixman, and the Rect overloads go through a temporary Region. from_rects builds
 * a region from many rectangles in one pixman call. translate falls back to rebuilding through
 * from_rects when a shift would push coordinates past the int range.
 */
#include "platform/gfx/region.h"

#include <utility>

namespace korvel::platform::gfx {

namespace {

// pixman keeps coordinates in 32-bit integers; empty or inverted rectangles become empty regions.
// The rectangle goes in by its edges, never by a width, which would not fit an int for a
// rectangle spanning the whole coordinate range.
void init_rect(pixman_region32_t* region, const Rect& r) {
    if (r.empty()) {
        pixman_region32_init(region);
    } else {
        const pixman_box32_t box{r.left, r.top, r.right, r.bottom};
        pixman_region32_init_with_extents(region, &box);
    }
}

Rect rect_of(const pixman_box32_t& b) {
    return {b.x1, b.y1, b.x2, b.y2};
}

} // namespace

Region::Region() {
    pixman_region32_init(&region_);
}

Region::Region(const Rect& r) {
    init_rect(&region_, r);
}

// The region is initialised before copying, because pixman_region32_copy writes into an already
// initialised region.
Region::Region(const Region& other) {
    pixman_region32_init(&region_);
    pixman_region32_copy(&region_, &other.region_);
}

// The moved-from object receives a freshly initialised empty region, so its destructor still has a
// valid region to finalise.
Region::Region(Region&& other) noexcept {
    pixman_region32_init(&region_);
    std::swap(region_, other.region_);
}

Region& Region::operator=(const Region& other) {
    // Self-assignment is skipped; otherwise pixman copies into the existing, initialised region.
    if (this != &other) pixman_region32_copy(&region_, &other.region_);
    return *this;
}

Region& Region::operator=(Region&& other) noexcept {
    // The old contents go to `other`, which releases them when it is destroyed.
    if (this != &other) std::swap(region_, other.region_);
    return *this;
}

Region::~Region() {
    pixman_region32_fini(&region_);
}

Region Region::from_rects(const std::vector<Rect>& rects) {
    // One call that sorts and merges them all: uniting one by one costs the square of the count.
    std::vector<pixman_box32_t> boxes;
    boxes.reserve(rects.size());
    for (const Rect& r : rects)
        if (!r.empty()) boxes.push_back({r.left, r.top, r.right, r.bottom});
    Region result;
    // With no non-empty rectangles the result is the empty region; a single rectangle uses the
    // plain rectangle constructor.
    if (boxes.empty()) return result;
    if (boxes.size() == 1) return Region(rect_of(boxes[0]));
    // The default-initialised region is finalised before pixman_region32_init_rects initialises it
    // again. If that call fails, the region is re-initialised empty so the destructor still finds
    // a valid one.
    pixman_region32_fini(&result.region_);
    if (!pixman_region32_init_rects(&result.region_, boxes.data(), static_cast<int>(boxes.size())))
        pixman_region32_init(&result.region_);
    return result;
}

bool Region::empty() const {
    // The const_cast is needed because pixman's query functions take non-const pointers.
    return !pixman_region32_not_empty(const_cast<pixman_region32_t*>(&region_));
}

Rect Region::bounds() const {
    // Checked first so an empty region yields the empty Rect{}, whatever extents pixman keeps.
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
    // pixman reports IN, OUT or PART, and anything but OUT means at least one shared pixel.
    return pixman_region32_contains_rectangle(const_cast<pixman_region32_t*>(&region_), &box) !=
           PIXMAN_REGION_OUT;
}

std::vector<Rect> Region::rects() const {
    int n = 0;
    const pixman_box32_t* boxes =
        pixman_region32_rectangles(const_cast<pixman_region32_t*>(&region_), &n);
    std::vector<Rect> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        out.push_back({boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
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

void Region::translate(int dx, int dy) {
    // pixman wraps coordinates pushed past the int range; the edges stop at its ends instead,
    // and what is pushed out of it altogether is gone.
    const Rect b = bounds();
    // fits holds when adding d to v gives the exact 64-bit sum, that is, when saturated_sum did
    // not clamp.
    const auto fits = [](int v, int d) { return saturated_sum(v, d) == std::int64_t{v} + d; };
    if (fits(b.left, dx) && fits(b.right, dx) && fits(b.top, dy) && fits(b.bottom, dy)) {
        pixman_region32_translate(&region_, dx, dy);
        return;
    }
    // Otherwise each rectangle is shifted on its own with Rect::translated and the set is rebuilt;
    // from_rects drops any rectangle that comes out empty.
    std::vector<Rect> moved;
    for (const Rect& r : rects())
        moved.push_back(r.translated(dx, dy));
    *this = from_rects(moved);
}

void Region::unite(const Region& other) {
    pixman_region32_union(&region_, &region_, const_cast<pixman_region32_t*>(&other.region_));
}

void Region::unite(const Rect& r) {
    // An empty rectangle adds nothing, so no temporary region is built.
    if (r.empty()) return;
    unite(Region(r));
}

void Region::intersect(const Region& other) {
    pixman_region32_intersect(&region_, &region_, const_cast<pixman_region32_t*>(&other.region_));
}

void Region::intersect(const Rect& r) {
    // Intersecting with an empty rectangle leaves an empty region.
    if (r.empty()) {
        clear();
        return;
    }
    intersect(Region(r));
}

void Region::subtract(const Region& other) {
    pixman_region32_subtract(&region_, &region_, const_cast<pixman_region32_t*>(&other.region_));
}

void Region::subtract(const Rect& r) {
    subtract(Region(r));
}

void Region::exclusive_or(const Region& other) {
    // XOR is computed as the union minus the intersection, with the intersection taken from a copy
    // before this region changes.
    Region both(*this);
    both.intersect(other);
    unite(other);
    subtract(both);
}

void Region::combine(const Region& a, const Region& b, RegionOp op) {
    // The result is built in a copy and moved in at the end, so a or b may be this region itself.
    Region result(a);
    switch (op) {
    case RegionOp::And:
        result.intersect(b);
        break;
    case RegionOp::Or:
        result.unite(b);
        break;
    case RegionOp::Xor:
        result.exclusive_or(b);
        break;
    case RegionOp::Diff:
        result.subtract(b);
        break;
    case RegionOp::Copy:
        break;
    }
    *this = std::move(result);
}

bool operator==(const Region& a, const Region& b) {
    // Compares the rectangle lists in order, element by element.
    return a.rects() == b.rects();
}

} // namespace korvel::platform::gfx
