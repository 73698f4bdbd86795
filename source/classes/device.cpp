// TDevice.
#include "classes/device.h"

#include <algorithm>
#include <cmath>

namespace korvel {

int TDevice::Scaled(int nPoints) const {
    // Multiplied first, so that whole results stay whole (12 points at 96 dpi are 16 pixels,
    // where 12 x (96 / 72) would give 15.999...).
    const double v = static_cast<double>(nPoints) * nLogPixelY / 72.0;
    return static_cast<int>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

} // namespace korvel
