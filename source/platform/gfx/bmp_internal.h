// Checks shared by the BMP reader, the pixel decoder and the writer.
#pragma once

#include "platform/gfx/bmp.h"

namespace korvel::platform::gfx::bmp_detail {

// Width, height, size limits, depth, and the compression's fit to depth and row order.
DibError check_format(const DibInfo& info);
// Masks of bit-field layouts: each one a single run of bits, no two sharing a bit, none
// beyond the pixel's size.
DibError check_masks(const DibMasks& masks, int bpp);
// The masks used for uncompressed 16- and 32-bpp pixels.
DibMasks default_rgb_masks(int bpp);

} // namespace korvel::platform::gfx::bmp_detail
