// Regions: sets of pixels described as y-banded lists of rectangles (pixman regions).
#pragma once

#include "platform/types.h"

#include <pixman.h>

#include <vector>

namespace korvel::platform::gfx {

enum class RegionOp { And, Or, Xor, Diff, Copy };

class Region {
public:
    Region();
    explicit Region(const Rect& r);
    Region(const Region& other);
    Region(Region&& other) noexcept;
    Region& operator=(const Region& other);
    Region& operator=(Region&& other) noexcept;
    ~Region();

    static Region from_rects(const std::vector<Rect>& rects);

    bool empty() const;
    // The smallest rectangle holding the region; an empty rectangle for an empty region.
    Rect bounds() const;
    bool contains(Point p) const;
    // True when some pixel of `r` lies in the region.
    bool intersects(const Rect& r) const;
    std::vector<Rect> rects() const;

    void clear();
    void set_rect(const Rect& r);
    void translate(int dx, int dy);
    void unite(const Region& other);
    void unite(const Rect& r);
    void intersect(const Region& other);
    void intersect(const Rect& r);
    void subtract(const Region& other);
    void subtract(const Rect& r);
    void exclusive_or(const Region& other);
    // this := a op b (Copy: this := a).
    void combine(const Region& a, const Region& b, RegionOp op);

    friend bool operator==(const Region& a, const Region& b);

    pixman_region32_t* native() { return &region_; }
    const pixman_region32_t* native() const { return &region_; }

private:
    pixman_region32_t region_;
};

} // namespace korvel::platform::gfx
