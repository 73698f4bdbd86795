// BMP / DIB headers: parsing and validation, the file wrapper, and writing.
#include "platform/gfx/bmp.h"

#include "platform/gfx/bmp_internal.h"

#include <bit>
#include <cstring>
#include <limits>

namespace korvel::platform::gfx {

// get_u16, get_u32 and set_u32 copy bytes in host order, so they match the stored little-endian
// fields only on a little-endian host; elsewhere the build stops instead of misreading headers.
static_assert(std::endian::native == std::endian::little,
              "the DIB codec reads and writes little-endian words in place");

namespace {

// Values of the colour-space type field at byte 56 of a 108- or 124-byte header; the writers only
// ever store the sRGB one.
constexpr std::uint32_t kCsTypeSrgb = 0x73524742;     // 'sRGB'
constexpr std::uint32_t kCsTypeEmbedded = 0x4D424544; // 'MBED'
constexpr std::uint32_t kCsTypeLinked = 0x4C494E4B;   // 'LINK'

// Unaligned reads with no bounds check: the caller must already know that at + 2 (or at + 4) bytes
// lie inside b.
std::uint16_t get_u16(std::span<const std::uint8_t> b, std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}
std::uint32_t get_u32(std::span<const std::uint8_t> b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
std::int32_t get_i32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::int32_t>(get_u32(b, at));
}

// Shifts out bytes low first, so the output is little-endian whatever the host order.
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Overwrites four bytes already in out, so out must be at least at + 4 long before the call.
void set_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    std::memcpy(out.data() + at, &v, 4);
}

// 52 and 56 are info headers that carry three or four masks inside the header, as the mask branch
// of parse_dib_header reads them.
bool known_header_size(std::uint32_t size) {
    switch (size) {
    case kDibCoreHeaderSize:
    case kDibInfoHeaderSize:
    case 52:
    case 56:
    case kDibV4HeaderSize:
    case kDibV5HeaderSize:
        return true;
    default:
        return false;
    }
}

// Casting first lets the switch use the enumerators; any other raw value, such as 4 or 5, falls
// out of the switch and is refused.
bool known_compression(std::uint32_t c) {
    switch (static_cast<DibCompression>(c)) {
    case DibCompression::Rgb:
    case DibCompression::Rle8:
    case DibCompression::Rle4:
    case DibCompression::Bitfields:
    case DibCompression::AlphaBitfields:
        return true;
    }
    return false;
}

bool has_bitfields(DibCompression c) {
    return c == DibCompression::Bitfields || c == DibCompression::AlphaBitfields;
}

// Taken in 64 bits so that stride x height cannot wrap before the caller narrows it.
std::uint64_t uncompressed_size(const DibInfo& info) {
    return static_cast<std::uint64_t>(info.stride()) * static_cast<std::uint64_t>(info.height);
}

// Checks that the pixel data of `info` (at info.pixel_offset) lies inside `total` bytes and sets
// its size; a compressed size of 0 means "to the end".
DibError place_pixels(DibInfo& info, std::size_t total) {
    // The offset is checked first so the subtraction below cannot wrap. Uncompressed data keeps
    // the stride x height that parse_dib_header set and only has to fit. RLE takes size_image, or
    // everything left when it is 0: total 1000 with offset 118 and size_image 0 gives pixel_size
    // 882.
    if (info.pixel_offset > total) return DibError::BadPixelOffset;
    const std::uint64_t available = total - info.pixel_offset;
    if (info.compressed()) {
        if (info.size_image == 0) {
            info.pixel_size = static_cast<std::size_t>(available);
            return DibError::None;
        }
        if (info.size_image > available) return DibError::PixelsTruncated;
        info.pixel_size = info.size_image;
        return DibError::None;
    }
    if (info.pixel_size > available) return DibError::PixelsTruncated;
    return DibError::None;
}

// Exactly 14 bytes, matching kBmpFileHeaderSize, which as_file relies on both for the reserve and
// for shifting the pixel offset.
void put_file_header(std::vector<std::uint8_t>& out, std::uint32_t file_size,
                     std::uint32_t pixel_offset) {
    out.push_back('B');
    out.push_back('M');
    put_u32(out, file_size);
    put_u16(out, 0);
    put_u16(out, 0);
    put_u32(out, pixel_offset);
}

DibResult<std::vector<std::uint8_t>> as_file(std::vector<std::uint8_t> packed,
                                             std::size_t pixel_offset) {
    // The file-size field is 32 bits, so a larger file is refused rather than stored truncated.
    // pixel_offset counts from the start of the packed DIB, so the file header's size is added to
    // it.
    const std::uint64_t file_size = std::uint64_t{kBmpFileHeaderSize} + packed.size();
    if (file_size > std::numeric_limits<std::uint32_t>::max()) return DibError::TooLarge;
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(file_size));
    put_file_header(out, static_cast<std::uint32_t>(file_size),
                    static_cast<std::uint32_t>(kBmpFileHeaderSize + pixel_offset));
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

} // namespace

namespace bmp_detail {

// Shared by the reader and complete_dib_info, so both accept the same sizes, depths and
// compressions. The pixel product is taken in 64 bits because 32768 x 32768 overflows int. 32768 x
// 2048 equals kDibMaxPixels and passes, while 32768 x 2049 is TooLarge.
DibError check_format(const DibInfo& info) {
    if (info.width <= 0) return DibError::BadWidth;
    if (info.height <= 0) return DibError::BadHeight;
    if (info.width > kDibMaxSide || info.height > kDibMaxSide ||
        std::int64_t{info.width} * info.height > kDibMaxPixels)
        return DibError::TooLarge;
    switch (info.bpp) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return DibError::BadBitCount;
    }
    switch (info.compression) {
    case DibCompression::Rgb:
        return DibError::None;
    case DibCompression::Rle8:
    case DibCompression::Rle4:
        // RLE needs its matching depth (8 for RLE8, 4 for RLE4) and bottom-up rows. A 12-byte
        // header has no compression field, so only a request passed to complete_dib_info can bring
        // one here with a compression set.
        if (info.bpp != (info.compression == DibCompression::Rle8 ? 8 : 4) ||
            info.rows == RowOrder::TopDown || info.header_size == kDibCoreHeaderSize)
            return DibError::BadCompression;
        return DibError::None;
    case DibCompression::Bitfields:
    case DibCompression::AlphaBitfields:
        if ((info.bpp != 16 && info.bpp != 32) || info.header_size == kDibCoreHeaderSize)
            return DibError::BadCompression;
        return DibError::None;
    }
    // Reached only for a value outside the enumerators, such as one produced by a cast.
    return DibError::BadCompression;
}

// Used only for 16 and 32 bpp. Below 32 the limit is 2^bpp - 1, so 16 bpp allows 0xFFFF. At 32 bpp
// the limit is written out directly, because shifting a 32-bit value by 32 is undefined.
DibError check_masks(const DibMasks& masks, int bpp) {
    const std::uint32_t limit = bpp >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << bpp) - 1;
    std::uint32_t seen = 0;
    for (std::uint32_t m : {masks.red, masks.green, masks.blue, masks.alpha}) {
        if (m == 0) continue;
        // A zero mask means the channel is absent and is skipped. seen gathers the earlier masks,
        // so two channels sharing a bit are refused.
        if ((m & ~limit) != 0 || (m & seen) != 0) return DibError::BadMasks;
        // Once the trailing zeros are shifted out, one contiguous run of ones is left exactly when
        // run + 1 is a power of two. For 0x07E0 this gives 0x3F, and 0x3F & 0x40 is 0. For 0x0500
        // it gives 0x5, and 0x5 & 0x6 is 0x4, which is refused.
        const std::uint32_t run = m >> std::countr_zero(m);
        if ((run & (run + 1)) != 0) return DibError::BadMasks; // not one run of bits
        seen |= m;
    }
    return DibError::None;
}

// 16 bpp gets 5-5-5 with no alpha. 32 bpp takes its alpha from the top byte. Every other depth
// gets all-zero masks.
DibMasks default_rgb_masks(int bpp) {
    if (bpp == 16) return {0x7C00, 0x03E0, 0x001F, 0};
    if (bpp == 32) return {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    return {};
}

} // namespace bmp_detail

using namespace bmp_detail;

std::string_view dib_error_message(DibError error) {
    switch (error) {
    case DibError::None:
        return "no error";
    case DibError::Truncated:
        return "the data ends inside the bitmap headers";
    case DibError::UnknownHeader:
        return "the bitmap header size is not 12, 40, 52, 56, 108 or 124";
    case DibError::BadWidth:
        return "the bitmap width is not positive";
    case DibError::BadHeight:
        return "the bitmap height is 0 or out of range";
    // The figures in these messages repeat kDibMaxSide, kDibMaxPixels, the accepted header sizes
    // and the accepted depths, so they must change together with those.
    case DibError::TooLarge:
        return "the bitmap is larger than 32768 pixels a side or 67108864 pixels in all";
    case DibError::BadPlanes:
        return "the bitmap plane count is not 1";
    case DibError::BadBitCount:
        return "the bitmap bits per pixel are not 1, 4, 8, 16, 24 or 32";
    case DibError::BadCompression:
        return "the bitmap compression is unknown or does not suit its depth or row order";
    case DibError::BadMasks:
        return "the bitmap colour masks overlap, have gaps or exceed the pixel size";
    case DibError::BadColorTable:
        return "the bitmap colour table is larger than its depth allows or runs past the data";
    case DibError::BadPixelOffset:
        return "the bitmap pixel offset lies inside the headers or past the end of the data";
    case DibError::PixelsTruncated:
        return "the bitmap pixel data runs past the end of the data";
    case DibError::EmptyPicture:
        return "the picture to write is empty";
    case DibError::OutOfMemory:
        return "there is no memory for the bitmap pixels";
    }
    return "unknown bitmap error";
}

DibResult<DibInfo> parse_dib_header(std::span<const std::uint8_t> bytes) {
    // Four bytes are enough to read the size field. The full header length is only checked once
    // that size is known to be an accepted one.
    if (bytes.size() < 4) return DibError::Truncated;
    DibInfo info;
    info.header_size = get_u32(bytes, 0);
    if (!known_header_size(info.header_size)) return DibError::UnknownHeader;
    if (bytes.size() < info.header_size) return DibError::Truncated;

    int planes = 0;
    // A core header stores unsigned 16-bit sizes with no sign, so its rows stay bottom-up. A zero
    // width or height is caught later by check_format.
    if (info.header_size == kDibCoreHeaderSize) {
        info.width = get_u16(bytes, 4);
        info.height = get_u16(bytes, 6);
        planes = get_u16(bytes, 8);
        info.bpp = get_u16(bytes, 10);
    } else {
        const std::int32_t width = get_i32(bytes, 4);
        const std::int32_t height = get_i32(bytes, 8);
        if (width <= 0) return DibError::BadWidth;
        // The minimum int32 is refused because negating it overflows.
        if (height == 0 || height == std::numeric_limits<std::int32_t>::min())
            return DibError::BadHeight;
        info.width = width;
        info.height = height < 0 ? -height : height;
        info.rows = height < 0 ? RowOrder::TopDown : RowOrder::BottomUp;
        planes = get_u16(bytes, 12);
        info.bpp = get_u16(bytes, 14);
        const std::uint32_t compression = get_u32(bytes, 16);
        if (!known_compression(compression)) return DibError::BadCompression;
        info.compression = static_cast<DibCompression>(compression);
        info.size_image = get_u32(bytes, 20);
        info.x_pels_per_meter = get_i32(bytes, 24);
        info.y_pels_per_meter = get_i32(bytes, 28);
        info.colors_used = get_u32(bytes, 32);
        info.colors_important = get_u32(bytes, 36);
    }
    if (planes != 1) return DibError::BadPlanes;
    if (DibError e = check_format(info); e != DibError::None) return e;

    // After a 40-byte header the masks follow it as 12 or 16 bytes, chosen by the compression, and
    // masks_size moves the colour table past them. Longer headers keep the masks at the same
    // offset 40, and there the header size, not the compression, decides the count. A 52-byte
    // header therefore has no alpha mask even with alpha bit fields.
    if (has_bitfields(info.compression)) {
        std::size_t at = kDibInfoHeaderSize;
        int count = info.compression == DibCompression::AlphaBitfields ? 4 : 3;
        if (info.header_size == kDibInfoHeaderSize) {
            info.masks_size = 4u * static_cast<std::size_t>(count);
            if (bytes.size() < kDibInfoHeaderSize + info.masks_size) return DibError::Truncated;
        } else {
            // Masks inside the header: red, green, blue from 52 bytes on, alpha from 56.
            count = info.header_size >= 56 ? 4 : 3;
        }
        info.masks.red = get_u32(bytes, at);
        info.masks.green = get_u32(bytes, at + 4);
        info.masks.blue = get_u32(bytes, at + 8);
        if (count == 4) info.masks.alpha = get_u32(bytes, at + 12);
        if (DibError e = check_masks(info.masks, info.bpp); e != DibError::None) return e;
    } else {
        // Without bit fields, any masks in a longer header are ignored and the defaults for the
        // depth apply.
        info.masks = default_rgb_masks(info.bpp);
    }

    // With a core header or a colors_used of 0, depths up to 8 bpp get a full table of 2^bpp
    // entries and deeper ones get none. Otherwise colors_used is taken as given. For example, 4
    // bpp with 0 gives 16 entries, while 24 bpp with 5 gives an optional table of 5 entries that
    // still has to fit.
    std::uint64_t entries = 0;
    if (info.header_size == kDibCoreHeaderSize || info.colors_used == 0)
        entries = info.bpp <= 8 ? (std::uint64_t{1} << info.bpp) : 0;
    else
        entries = info.colors_used;
    // A table larger than the index range is refused: at 8 bpp a colors_used of 300 fails here.
    if (info.bpp <= 8 && entries > (std::uint64_t{1} << info.bpp)) return DibError::BadColorTable;
    const std::size_t table_offset = info.header_size + info.masks_size;
    const std::size_t entry_size = info.color_entry_size();
    // Dividing rather than multiplying keeps a huge colors_used from overflowing. table_offset is
    // within bytes because the header and mask lengths were both checked above.
    if (entries > (bytes.size() - table_offset) / entry_size) return DibError::BadColorTable;
    info.colors.resize(static_cast<std::size_t>(entries));
    const std::uint8_t* p = bytes.data() + table_offset;
    for (auto& c : info.colors) {
        // Only blue, green and red are read. The fourth byte of a 4-byte entry is dropped, so
        // every entry comes out as 0x00RRGGBB.
        c = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
        p += entry_size;
    }

    // These are packed-DIB positions. read_dib_info then checks them against the data, and
    // read_bmp_info replaces the offset with the file header's.
    info.pixel_offset = info.header_and_table_size();
    info.pixel_size =
        info.compressed() ? info.size_image : static_cast<std::size_t>(uncompressed_size(info));
    return info;
}

DibResult<DibInfo> read_dib_info(std::span<const std::uint8_t> packed) {
    auto info = parse_dib_header(packed);
    if (!info) return info;
    if (DibError e = place_pixels(*info, packed.size()); e != DibError::None) return e;
    return info;
}

DibResult<DibInfo> read_bmp_info(std::span<const std::uint8_t> file) {
    if (file.size() < kBmpFileHeaderSize) return DibError::Truncated;
    auto info = parse_dib_header(file.subspan(kBmpFileHeaderSize));
    if (!info) return info;
    // The headers were parsed from 14 bytes in, so their end is shifted by that much. The stored
    // offset may leave a gap after the colour table but may not point into it.
    const std::uint64_t table_end = kBmpFileHeaderSize + info->header_and_table_size();
    const std::uint32_t offset = get_u32(file, 10);
    if (offset < table_end || offset > file.size()) return DibError::BadPixelOffset;
    info->pixel_offset = offset;
    if (DibError e = place_pixels(*info, file.size()); e != DibError::None) return e;
    return info;
}

DibResult<DecodedDib> read_dib(std::span<const std::uint8_t> packed) {
    auto info = read_dib_info(packed);
    if (!info) return info.error();
    // In range because place_pixels checked offset + size against packed.size().
    auto pixels = decode_dib_pixels(*info, packed.subspan(info->pixel_offset, info->pixel_size));
    if (!pixels) return pixels.error();
    return DecodedDib{std::move(*info), std::move(*pixels)};
}

DibResult<DecodedDib> read_bmp(std::span<const std::uint8_t> file) {
    auto info = read_bmp_info(file);
    if (!info) return info.error();
    auto pixels = decode_dib_pixels(*info, file.subspan(info->pixel_offset, info->pixel_size));
    if (!pixels) return pixels.error();
    return DecodedDib{std::move(*info), std::move(*pixels)};
}

DibResult<std::vector<std::uint8_t>> packed_dib_from_bmp(std::span<const std::uint8_t> file) {
    auto info = read_bmp_info(file);
    if (!info) return info.error();
    // The headers are copied exactly as stored. The pixels are then copied from the file's offset,
    // so any gap before them disappears. For RLE with a size field of 0, pixel_size runs to the
    // end of the file.
    const std::size_t head = info->header_and_table_size();
    std::vector<std::uint8_t> out;
    out.reserve(head + info->pixel_size);
    const auto* dib = file.data() + kBmpFileHeaderSize;
    out.insert(out.end(), dib, dib + head);
    const auto* bits = file.data() + info->pixel_offset;
    out.insert(out.end(), bits, bits + info->pixel_size);
    if (info->header_size == kDibV5HeaderSize) {
        // The profile is not carried over: its offset pointed into the dropped part.
        const std::uint32_t cs_type = get_u32(out, 56);
        if (cs_type == kCsTypeEmbedded || cs_type == kCsTypeLinked) set_u32(out, 56, kCsTypeSrgb);
        set_u32(out, 112, 0);
        set_u32(out, 116, 0);
    }
    return out;
}

DibResult<DibInfo> complete_dib_info(DibInfo info) {
    // Only 12- and 40-byte headers can be written, and only uncompressed or bit-field layouts; RLE
    // is refused here.
    if (info.header_size != kDibCoreHeaderSize && info.header_size != kDibInfoHeaderSize)
        return DibError::UnknownHeader;
    if (info.compressed()) return DibError::BadCompression;
    if (DibError e = check_format(info); e != DibError::None) return e;
    const bool core = info.header_size == kDibCoreHeaderSize;
    if (core) {
        // Writing keeps core headers bottom-up at 1, 4, 8 or 24 bpp, although parse_dib_header
        // reads 16- and 32-bpp core headers with the default masks.
        if (info.rows == RowOrder::TopDown) return DibError::BadHeight;
        if (info.bpp == 16 || info.bpp == 32) return DibError::BadBitCount;
    }

    info.masks_size = 0;
    if (info.compression == DibCompression::Rgb) {
        info.masks = default_rgb_masks(info.bpp);
    } else {
        // All-zero masks pick defaults. At 16 bpp that is 1-5-5-5 with alpha bit fields and 5-6-5
        // without. At 32 bpp it is 8-8-8, with the top byte as alpha only for alpha bit fields.
        if (info.masks == DibMasks{}) {
            const bool alpha = info.compression == DibCompression::AlphaBitfields;
            if (info.bpp == 16)
                info.masks = alpha ? DibMasks{0x7C00, 0x03E0, 0x001F, 0x8000}
                                   : DibMasks{0xF800, 0x07E0, 0x001F, 0};
            else
                info.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, alpha ? 0xFF000000 : 0};
        }
        // Plain bit fields store three masks, so a caller's alpha mask is cleared rather than
        // written. masks_size then reserves 12 or 16 bytes after the 40-byte header.
        if (info.compression == DibCompression::Bitfields) info.masks.alpha = 0;
        if (DibError e = check_masks(info.masks, info.bpp); e != DibError::None) return e;
        info.masks_size = info.compression == DibCompression::Bitfields ? 12 : 16;
    }

    // Up to 8 bpp a palette is always written. An empty one becomes the default table and each
    // entry is masked to 0x00RRGGBB. A core header has no colors_used field, so its table is
    // padded with black to 2^bpp entries. For example, 4 bpp with 3 colours gives colors_used 3
    // with a 40-byte header, but 16 stored entries with a core one.
    if (info.bpp <= 8) {
        const std::size_t limit = std::size_t{1} << info.bpp;
        if (info.colors.empty()) info.colors = default_color_table(info.bpp);
        if (info.colors.size() > limit) return DibError::BadColorTable;
        for (auto& c : info.colors)
            c &= 0x00FFFFFF;
        if (core) info.colors.resize(limit, 0);
        info.colors_used = core ? 0 : static_cast<std::uint32_t>(info.colors.size());
    } else {
        // Above 8 bpp any supplied table is dropped and not written.
        info.colors.clear();
        info.colors_used = 0;
    }
    info.colors_important = 0;
    // size_image stays 0 for a core header, which has no such field. pixel_offset assumes the
    // pixels follow the table directly, as in a packed DIB.
    info.pixel_size = static_cast<std::size_t>(uncompressed_size(info));
    info.size_image = core ? 0 : static_cast<std::uint32_t>(info.pixel_size);
    info.pixel_offset = info.header_and_table_size();
    return info;
}

// Writes the layout without checking it. The output is header_and_table_size() bytes long when
// masks_size matches the compression, which complete_dib_info ensures.
std::vector<std::uint8_t> dib_header_bytes(const DibInfo& info) {
    std::vector<std::uint8_t> out;
    out.reserve(info.header_and_table_size());
    put_u32(out, info.header_size);
    if (info.header_size == kDibCoreHeaderSize) {
        // Narrowed to 16 bits; check_format's limit of 32768 still fits.
        put_u16(out, static_cast<std::uint16_t>(info.width));
        put_u16(out, static_cast<std::uint16_t>(info.height));
        put_u16(out, 1);
        put_u16(out, static_cast<std::uint16_t>(info.bpp));
        for (std::uint32_t c : info.colors) {
            out.push_back(static_cast<std::uint8_t>(c));
            out.push_back(static_cast<std::uint8_t>(c >> 8));
            out.push_back(static_cast<std::uint8_t>(c >> 16));
        }
        return out;
    }
    put_u32(out, static_cast<std::uint32_t>(info.width));
    // The sign carries the row order, so 10 top-down rows are stored as -10.
    put_u32(out, static_cast<std::uint32_t>(info.rows == RowOrder::TopDown ? -info.height
                                                                           : info.height));
    put_u16(out, 1);
    put_u16(out, static_cast<std::uint16_t>(info.bpp));
    put_u32(out, static_cast<std::uint32_t>(info.compression));
    put_u32(out, info.size_image);
    put_u32(out, static_cast<std::uint32_t>(info.x_pels_per_meter));
    put_u32(out, static_cast<std::uint32_t>(info.y_pels_per_meter));
    put_u32(out, info.colors_used);
    put_u32(out, info.colors_important);
    // Masks follow a 40-byte header; longer headers hold them at the same place.
    const bool masks = info.masks_size > 0 || info.header_size > kDibInfoHeaderSize;
    if (masks) {
        put_u32(out, info.masks.red);
        put_u32(out, info.masks.green);
        put_u32(out, info.masks.blue);
        if (info.masks_size == 16 || info.header_size >= 56) put_u32(out, info.masks.alpha);
    }
    // Padding comes before the colour-space write, since set_u32 needs byte 56 to exist already.
    if (info.header_size > kDibInfoHeaderSize) out.resize(info.header_size, 0);
    if (info.header_size >= kDibV4HeaderSize) set_u32(out, 56, kCsTypeSrgb);
    for (std::uint32_t c : info.colors)
        put_u32(out, c & 0x00FFFFFF);
    return out;
}

namespace {

// A packed DIB of `src` in the layout `request` asks for, and the offset of its pixels.
DibResult<std::pair<std::vector<std::uint8_t>, std::size_t>> pack_surface(const Surface& src,
                                                                          const DibInfo& request) {
    // The surface's size replaces the request's, so the request only chooses the header, depth,
    // compression, masks and palette. The pixels are encoded straight into the space sized after
    // the header bytes.
    if (src.empty()) return DibError::EmptyPicture;
    DibInfo layout = request;
    layout.width = src.width();
    layout.height = src.height();
    auto info = complete_dib_info(std::move(layout));
    if (!info) return info.error();
    std::vector<std::uint8_t> out = dib_header_bytes(*info);
    const std::size_t head = out.size();
    out.resize(head + info->pixel_size);
    const DibError e =
        encode_dib_pixels(src, *info, std::span<std::uint8_t>(out).subspan(head, info->pixel_size));
    if (e != DibError::None) return e;
    // head is returned so as_file can turn it into the file's pixel offset.
    return std::pair{std::move(out), head};
}

DibResult<std::pair<std::vector<std::uint8_t>, std::size_t>>
pack_bits(const DibInfo& request, std::span<const std::uint8_t> bits) {
    auto info = complete_dib_info(request);
    if (!info) return info.error();
    // Exactly pixel_size bytes are copied: fewer are refused, and any extra are ignored.
    if (bits.size() < info->pixel_size) return DibError::PixelsTruncated;
    std::vector<std::uint8_t> out = dib_header_bytes(*info);
    const std::size_t head = out.size();
    out.insert(out.end(), bits.begin(),
               bits.begin() + static_cast<std::ptrdiff_t>(info->pixel_size));
    return std::pair{std::move(out), head};
}

} // namespace

DibResult<std::vector<std::uint8_t>> write_dib(const Surface& src, const DibInfo& request) {
    auto packed = pack_surface(src, request);
    if (!packed) return packed.error();
    // The header length is dropped, because a packed DIB has its pixels right after the table.
    return std::move(packed->first);
}

DibResult<std::vector<std::uint8_t>> write_bmp(const Surface& src, const DibInfo& request) {
    auto packed = pack_surface(src, request);
    if (!packed) return packed.error();
    // as_file puts the 14-byte file header in front and stores 14 + head as the pixel offset.
    return as_file(std::move(packed->first), packed->second);
}

DibResult<std::vector<std::uint8_t>> write_dib(const DibInfo& request,
                                               std::span<const std::uint8_t> bits) {
    auto packed = pack_bits(request, bits);
    if (!packed) return packed.error();
    return std::move(packed->first);
}

DibResult<std::vector<std::uint8_t>> write_bmp(const DibInfo& request,
                                               std::span<const std::uint8_t> bits) {
    auto packed = pack_bits(request, bits);
    if (!packed) return packed.error();
    return as_file(std::move(packed->first), packed->second);
}

// The whole input is copied, including any bytes after the pixels; parsing supplies only the
// offset and the validation.
DibResult<std::vector<std::uint8_t>> bmp_from_packed_dib(std::span<const std::uint8_t> packed) {
    auto info = read_dib_info(packed);
    if (!info) return info.error();
    return as_file(std::vector<std::uint8_t>(packed.begin(), packed.end()), info->pixel_offset);
}

// Entries use the 0x00RRGGBB form of the other colour tables. 8 bpp gets 16 + 216 + 24 = 256
// entries. The cube steps each channel by 51 (0, 51, up to 255). The grey ramp is i x 255 / 25 for
// i from 1 to 24, giving 10, 20, up to 244. Depths other than 1, 4 and 8 get an empty table.
std::vector<std::uint32_t> default_color_table(int bpp) {
    static constexpr std::uint32_t kStandard16[16] = {
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
        0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
    };
    std::vector<std::uint32_t> table;
    if (bpp == 1) return {0x000000, 0xFFFFFF};
    if (bpp != 4 && bpp != 8) return table;
    table.assign(std::begin(kStandard16), std::end(kStandard16));
    if (bpp == 4) return table;
    for (std::uint32_t r = 0; r < 6; ++r)
        for (std::uint32_t g = 0; g < 6; ++g)
            for (std::uint32_t b = 0; b < 6; ++b)
                table.push_back((r * 51) << 16 | (g * 51) << 8 | (b * 51));
    for (std::uint32_t i = 1; i <= 24; ++i) {
        const std::uint32_t v = i * 255 / 25;
        table.push_back(v << 16 | v << 8 | v);
    }
    return table;
}

} // namespace korvel::platform::gfx
