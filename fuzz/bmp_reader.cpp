// Arbitrary bytes through the BMP file reader and the packed-DIB reader, and what they accept
// through the writer and back.
#include "platform/gfx/bmp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

using namespace korvel::platform::gfx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);

    if (auto file = read_bmp(bytes)) {
        // Whatever decodes must survive repacking and re-encoding in its own layout.
        auto packed = packed_dib_from_bmp(bytes);
        if (!packed) std::abort();
        auto again = read_dib(*packed);
        if (!again || again->pixels.width() != file->pixels.width() ||
            again->pixels.height() != file->pixels.height())
            std::abort();
        if (!bmp_from_packed_dib(*packed)) std::abort();
        DibInfo layout;
        layout.bpp = file->info.compressed() ? 32 : file->info.bpp;
        if (layout.bpp <= 8) layout.colors = file->info.colors;
        if (!write_bmp(file->pixels, layout)) std::abort();
    }
    if (size >= 14) (void)read_dib(bytes.subspan(14));
    (void)read_dib(bytes);
    if (auto info = parse_dib_header(bytes)) (void)decode_dib_pixels(*info, bytes);
    return 0;
}
