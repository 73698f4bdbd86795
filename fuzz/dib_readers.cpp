// Arbitrary bytes through the readers of the graphics-object and framework layers: BMP images in
// memory (the READBITMAP path), packed DIBs in memory blocks (DIBDRAW, DIBWRITE's repacking,
// DIBPALETTE), a header and bits given apart (create-DIB-bitmap), DIB-section headers and the
// get-DIB-bits header request.
#include "platform/dib.h"
#include "platform/gdi.h"
#include "platform/session.h"
#include "winapi/bitmaps.h"
#include "winapi/gdiobj.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

namespace pf = korvel::platform;
using korvel::Handle;

namespace {

struct Setup {
    Handle dc = 0;
    Handle canvas = 0;
    Handle sample = 0;
    Setup() {
        pf::SessionOptions o;
        o.backend = pf::BackendKind::Headless;
        pf::initialize(o);
        dc = pf::create_compatible_dc(0);
        canvas = pf::create_bitmap(16, 16, 1, 32, nullptr);
        pf::select_object(dc, canvas);
        sample = pf::create_bitmap(5, 3, 1, 32, nullptr);
    }
};

void check_bitmap(Handle bmp) {
    if (!bmp) return;
    const pf::gfx::Surface* s = pf::bitmap_pixels(bmp);
    if (!s || s->width() <= 0 || s->height() <= 0) std::abort();
    korvel::DELETEOBJECT(bmp);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    const std::span<const std::uint8_t> bytes(data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // A whole BMP file image, as READBITMAP and CREATEMEMBITMAP read it.
    check_bitmap(korvel::CREATEMEMBITMAP(0, text));

    // The same bytes as a packed DIB in a memory block.
    const Handle block = pf::global_alloc_copy(bytes);
    if (block) {
        korvel::DIBDRAW(setup.dc, block, 0, 1, 2);
        korvel::DIBDRAW(setup.dc, block, 0, 0, 0, 7, 5);
        const Handle pal = korvel::DIBPALETTE(block);
        if (pal) korvel::DELETEOBJECT(pal);
        pf::global_free(block);
    }
    check_bitmap(pf::create_bitmap_from_packed_dib(0, bytes));

    // A header and its bits given apart; the first byte says where the header ends.
    if (size > 1) {
        const std::size_t split = 1 + data[0] % (size - 1); // 1 .. size - 1
        const auto info = bytes.subspan(1, split);
        const auto pixels = bytes.subspan(1 + split);
        check_bitmap(pf::create_dib_bitmap(0, info, pixels));
        pf::set_dib_bits_to_device(setup.dc, 0, 0, 16, 16, 0, 0, info, pixels);
    }

    // A DIB-section header.
    void* bits = nullptr;
    const Handle section = pf::create_dib_section(0, bytes, &bits);
    if (section) {
        const auto info = pf::bitmap_info(section);
        if (!bits || !info || info->bits != bits) std::abort();
        // The memory covers the whole picture.
        static_cast<std::uint8_t*>(bits)[static_cast<std::size_t>(info->width) * 4 *
                                             static_cast<std::size_t>(info->height) -
                                         1] = 1;
        pf::delete_object(section);
    } else if (bits) {
        std::abort();
    }

    // A get-DIB-bits header request, completed in place, then the lines fetched.
    std::vector<std::uint8_t> header(bytes.begin(),
                                     bytes.begin() + std::min<std::size_t>(size, 64));
    std::vector<std::uint8_t> out(256);
    if (pf::get_dib_bits(setup.sample, 0, 3, {}, header) > 0) {
        if (!pf::gfx::parse_dib_header(header)) std::abort();
        pf::get_dib_bits(setup.sample, size % 4, 2, out, header);
    }
    return 0;
}
