/*
 * Keeps icons as pictures with straight alpha in a handle table, made from a surface, BMP file
 * bytes, icon-file bytes or a bitmap resource, and draws them on a DC. Icon files are read by
 * hand: the directory entries are ranked by how near each image is to 32 x 32, and the first DIB
 * image that decodes is used, with its mask turned into clear pixels unless the colour bits carry
 * alpha. Drawing premultiplies the picture into a temporary bitmap, selects it into a memory DC
 * and alpha-blends from there. The application icon is made on first request, cannot be destroyed
 * and is not counted by live_icons.
 */
#include "platform/icon.h"

#include "platform/dib.h"
#include "platform/gdi.h"
#include "platform/gfx/bmp.h"
#include "platform/handles.h"
#include "platform/read_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace korvel::platform {

namespace {

struct Icon {
    gfx::Surface picture; // straight (not premultiplied) alpha in the fourth byte
};

// Never destroyed: windows, window classes and icon objects of the program that outlive it
// (statics of their own) may still give their icons back at exit.
HandleTable<Icon>& icons() {
    static auto* t = new HandleTable<Icon>{ObjectKind::Icon};
    return *t;
}

// 0 until application_icon first makes the icon.
Handle g_application_icon = 0;

// The fourth byte at its full value, ORed in so that colours stay as they are.
constexpr std::uint32_t opaque = 0xFF000000u;

// Pictures whose fourth bytes are all 0 carry no transparency: they become opaque.
void make_opaque_unless_alpha(gfx::Surface& s) {
    if (gfx::surface_has_alpha(s)) return;
    for (int y = 0; y < s.height(); ++y) {
        std::uint32_t* row = s.row(y);
        for (int x = 0; x < s.width(); ++x)
            row[x] |= opaque;
    }
}

// An empty picture gets no handle, so any failed decode reaches the callers as 0.
Handle add_icon(gfx::Surface picture) {
    if (picture.empty()) return 0;
    auto icon = std::make_shared<Icon>();
    icon->picture = std::move(picture);
    return icons().add(std::move(icon));
}

// Little-endian reads; the caller keeps `at` in range, for example bytes 0x34 0x12 give 0x1234.
std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(u16(b, at)) |
           (static_cast<std::uint32_t>(u16(b, at + 2)) << 16);
}

// One image of an icon file stored as a DIB: the header counts the colour rows and the mask rows
// together, so its height is twice the picture's. The mask (1 bit a pixel, rows bottom-up, each
// padded to 4 bytes) marks the transparent pixels unless the colour bits carry alpha of their own.
gfx::Surface decode_icon_dib(std::span<const std::uint8_t> image) {
    if (image.size() < gfx::kDibInfoHeaderSize) return {};
    const std::uint32_t header = u32(image, 0);
    if (header < gfx::kDibInfoHeaderSize || header > image.size()) return {};
    // A copy is made because the height field is rewritten before parsing.
    std::vector<std::uint8_t> bytes(image.begin(), image.end());
    const auto stored = static_cast<std::int32_t>(u32(image, 8));
    // A stored height of 64 becomes 32; zero, negative or odd heights are refused.
    if (stored <= 0 || stored % 2 != 0) return {};
    const std::int32_t half = stored / 2;
    std::memcpy(bytes.data() + 8, &half, 4);
    gfx::DibResult<gfx::DibInfo> info = gfx::parse_dib_header(bytes);
    if (!info || info->compressed()) return {};
    // The mask starts right after the colour bits.
    const std::size_t colour_end = info->pixel_offset + info->pixel_size;
    if (colour_end > bytes.size()) return {};
    gfx::DibResult<gfx::Surface> colours = gfx::decode_dib_pixels(
        *info, std::span<const std::uint8_t>(bytes).subspan(info->pixel_offset, info->pixel_size));
    if (!colours) return {};
    gfx::Surface s = std::move(*colours);
    // Alpha in the colour bits wins and the mask is not read.
    if (gfx::surface_has_alpha(s)) return s;
    const int w = s.width(), h = s.height();
    // Each mask row is padded to 4 bytes: a width of 32 gives 4 bytes, a width of 33 gives 8.
    const std::size_t mask_stride = (static_cast<std::size_t>(w) + 31) / 32 * 4;
    // A file too short for the whole mask makes every pixel opaque.
    const bool has_mask = colour_end + mask_stride * static_cast<std::size_t>(h) <= bytes.size();
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = s.row(y);
        // Mask rows run bottom-up, so picture row y reads mask row h - 1 - y.
        const std::size_t mask_row = colour_end + mask_stride * static_cast<std::size_t>(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            // Bit 7 is the leftmost pixel of each byte: x 9 reads byte 1 with the mask 0x40.
            const bool clear = has_mask && (bytes[mask_row + static_cast<std::size_t>(x / 8)] &
                                            (0x80 >> (x % 8))) != 0;
            // Masked pixels become 0 in all four bytes; the others become opaque.
            row[x] = clear ? 0u : (row[x] | opaque);
        }
    }
    return s;
}

gfx::Surface decode_icon_file(std::span<const std::uint8_t> b) {
    // A 6-byte header of reserved 0, type 1 and image count, followed by 16-byte directory
    // entries.
    if (b.size() < 6 || u16(b, 0) != 0 || u16(b, 2) != 1) return {};
    const std::size_t count = u16(b, 4);
    if (b.size() < 6 + count * 16) return {};
    // The images nearest to 32 x 32 first; among equals, the first in the directory.
    std::vector<std::pair<int, std::size_t>> order;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t e = 6 + i * 16;
        // A size byte of 0 means 256.
        const int w = b[e] ? b[e] : 256, h = b[e + 1] ? b[e + 1] : 256;
        // Both 16 x 16 and 48 x 48 score 32; stable_sort keeps such ties in directory order.
        order.emplace_back(std::abs(w - 32) + std::abs(h - 32), i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& c) { return a.first < c.first; });
    static constexpr std::uint8_t png_signature[] = {0x89, 'P', 'N', 'G'};
    for (const auto& [distance, i] : order) {
        const std::size_t e = 6 + i * 16;
        const std::size_t size = u32(b, e + 8), offset = u32(b, e + 12);
        // The size is checked against what remains after the offset, so the sum cannot overflow;
        // at least 4 bytes are needed for the signature test.
        if (offset > b.size() || size > b.size() - offset || size < 4) continue;
        const std::span<const std::uint8_t> image = b.subspan(offset, size);
        // PNG images are skipped and the next candidate is tried.
        if (std::equal(std::begin(png_signature), std::end(png_signature), image.begin())) continue;
        gfx::Surface s = decode_icon_dib(image);
        if (!s.empty()) return s;
    }
    return {};
}

// The system's application icon: a small window with a blue caption on a clear background.
gfx::Surface application_picture() {
    // A frame from rows 4 to 27 and columns 2 to 29, caption rows 5 to 9, white below; pixels
    // outside the frame stay as the new surface has them.
    gfx::Surface s = gfx::Surface::create(32, 32);
    const std::uint32_t frame = opaque | gfx::pixel_from_color(rgb(64, 64, 64));
    const std::uint32_t caption = opaque | gfx::pixel_from_color(rgb(0, 0, 128));
    const std::uint32_t client = opaque | gfx::pixel_from_color(rgb(255, 255, 255));
    for (int y = 4; y < 28; ++y)
        for (int x = 2; x < 30; ++x) {
            const bool edge = y == 4 || y == 27 || x == 2 || x == 29;
            s.set_pixel(x, y, edge ? frame : y < 10 ? caption : client);
        }
    return s;
}

} // namespace

Handle create_icon(const gfx::Surface& picture) {
    // Mono pictures are refused; the picture is cloned, so the caller keeps its own.
    if (picture.empty() || picture.is_mono()) return 0;
    return add_icon(picture.clone());
}

Handle create_icon_from_file_bytes(std::span<const std::uint8_t> bytes) {
    // Bytes starting with "BM" are read as a BMP file; anything else as an icon file.
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        gfx::DibResult<gfx::DecodedDib> bmp = gfx::read_bmp(bytes);
        if (!bmp) return 0;
        make_opaque_unless_alpha(bmp->pixels);
        return add_icon(std::move(bmp->pixels));
    }
    return add_icon(decode_icon_file(bytes));
}

Handle load_icon_file(const std::string& path) {
    // Icon files are small; anything past a few megabytes is not one.
    constexpr std::size_t limit = 8u << 20;
    std::optional<std::vector<std::uint8_t>> bytes = read_file_bytes_bounded(path, limit);
    if (!bytes) return 0;
    return create_icon_from_file_bytes(*bytes);
}

Handle load_icon_resource(Handle module, std::string_view name) {
    std::optional<std::vector<std::uint8_t>> packed = find_bitmap_resource(module, name);
    if (!packed) return 0;
    gfx::DibResult<gfx::DecodedDib> dib = gfx::read_dib(*packed);
    if (!dib) return 0;
    make_opaque_unless_alpha(dib->pixels);
    return add_icon(std::move(dib->pixels));
}

bool destroy_icon(Handle icon) {
    // The application icon stays alive however often it is destroyed.
    if (icon != 0 && icon == g_application_icon) return false;
    return icons().remove(icon);
}

bool is_icon(Handle icon) {
    return icons().contains(icon);
}

std::optional<Size> icon_size(Handle icon) {
    const Icon* i = icons().get(icon);
    if (!i) return std::nullopt;
    return Size{i->picture.width(), i->picture.height()};
}

const gfx::Surface* icon_picture(Handle icon) {
    const Icon* i = icons().get(icon);
    return i ? &i->picture : nullptr;
}

bool draw_icon(Handle dc, int x, int y, Handle icon) {
    const Icon* i = icons().get(icon);
    if (!i) return false;
    const gfx::Surface& p = i->picture;
    const int w = p.width(), h = p.height();
    // Blending takes premultiplied pixels.
    std::vector<std::uint32_t> bits(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const std::uint32_t v = p.row(row)[col];
            const std::uint32_t a = v >> 24;
            // Rounded premultiplication: with alpha 128, a channel of 255 becomes (255 * 128 +
            // 127) / 255 = 128.
            auto scale = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            bits[static_cast<std::size_t>(row) * static_cast<std::size_t>(w) +
                 static_cast<std::size_t>(col)] = (a << 24) | (scale((v >> 16) & 0xFF) << 16) |
                                                  (scale((v >> 8) & 0xFF) << 8) | scale(v & 0xFF);
        }
    const Handle bitmap = create_bitmap(w, h, 1, 32, bits.data());
    const Handle memory = create_compatible_dc(dc);
    // Whichever of the two was made is freed when the other fails.
    if (!bitmap || !memory) {
        if (bitmap) delete_object(bitmap);
        if (memory) delete_dc(memory);
        return false;
    }
    // The old bitmap goes back in before the DC and the bitmap are deleted, so the bitmap is not
    // deleted while still selected.
    const Handle old = select_object(memory, bitmap);
    const bool ok = alpha_blend(dc, x, y, w, h, memory, 0, 0, w, h, 255, true);
    select_object(memory, old);
    delete_dc(memory);
    delete_object(bitmap);
    return ok;
}

Handle application_icon() {
    if (!g_application_icon) g_application_icon = add_icon(application_picture());
    return g_application_icon;
}

std::size_t live_icons() {
    // Calling application_icon makes sure the icon exists, so it is always left out of the count.
    const Handle app = application_icon();
    return icons().size() - (icons().contains(app) ? 1 : 0);
}

} // namespace korvel::platform
