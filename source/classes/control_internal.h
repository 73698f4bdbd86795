// What control.cpp and control_design.cpp share: the design grid and drag state of all
// controls, and the packing of the design-mode drag point. Not for use outside the two files.
#pragma once

#include <cstdint>

namespace korvel::control_detail {

struct ControlState {
    int col_step = 8;
    int row_step = 8;
    int origin_row = 0;
    int origin_col = 0;
    bool dragging = false; // a drag and drop is running
    bool themed = false;
};

ControlState& state();

// A 16-bit coordinate that wrapped below zero.
inline int unwrap(int v) {
    return v > 32767 ? v - 65536 : v;
}

inline std::uint32_t pack_point(int row, int col) {
    return (static_cast<std::uint32_t>(row) & 0xFFFF) |
           ((static_cast<std::uint32_t>(col) & 0xFFFF) << 16);
}
inline int point_row(std::uint32_t p) {
    return static_cast<std::int16_t>(p & 0xFFFF);
}
inline int point_col(std::uint32_t p) {
    return static_cast<std::int16_t>(p >> 16);
}

} // namespace korvel::control_detail
