#include "platform/gfx/system_colors.h"

#include <array>

namespace korvel::platform::gfx {

namespace {

constexpr std::array<ColorRef, kSystemColorCount> kColors = {
    rgb(192, 192, 192), // 0  scroll bar
    rgb(0, 128, 128),   // 1  desktop
    rgb(0, 0, 128),     // 2  active caption
    rgb(128, 128, 128), // 3  inactive caption
    rgb(192, 192, 192), // 4  menu
    rgb(255, 255, 255), // 5  window
    rgb(0, 0, 0),       // 6  window frame
    rgb(0, 0, 0),       // 7  menu text
    rgb(0, 0, 0),       // 8  window text
    rgb(255, 255, 255), // 9  caption text
    rgb(192, 192, 192), // 10 active border
    rgb(192, 192, 192), // 11 inactive border
    rgb(128, 128, 128), // 12 application workspace
    rgb(0, 0, 128),     // 13 highlight
    rgb(255, 255, 255), // 14 highlight text
    rgb(192, 192, 192), // 15 button face
    rgb(128, 128, 128), // 16 button shadow
    rgb(128, 128, 128), // 17 grey text
    rgb(0, 0, 0),       // 18 button text
    rgb(192, 192, 192), // 19 inactive caption text
    rgb(255, 255, 255), // 20 button highlight
    rgb(0, 0, 0),       // 21 3-D dark shadow
    rgb(223, 223, 223), // 22 3-D light
    rgb(0, 0, 0),       // 23 tooltip text
    rgb(255, 255, 225), // 24 tooltip background
    rgb(192, 192, 192), // 25 unused
    rgb(0, 0, 255),     // 26 hot-tracked item
    rgb(16, 132, 208),  // 27 active caption gradient end
    rgb(181, 181, 181), // 28 inactive caption gradient end
    rgb(0, 0, 128),     // 29 menu highlight
    rgb(192, 192, 192), // 30 menu bar
};

} // namespace

ColorRef system_color(int index) {
    if (index < 0 || index >= kSystemColorCount) return 0;
    return kColors[static_cast<std::size_t>(index)];
}

} // namespace korvel::platform::gfx
