// BMP files and packed device-independent bitmaps (DIBs): reading, validating, decoding into
// 32-bit surfaces, and writing surfaces or raw DIB bits back out.
//
// The codec works on bytes in memory only. The graphics-object layer builds bitmaps, DIB
// sections and the get-DIB-bits answers on top of it.
//
// Layouts understood:
//   * a BMP file: a 14-byte file header ("BM", file size, two reserved words, the offset of the
//     pixels from the start of the file) followed by a packed DIB; the pixel offset is honoured,
//     so a gap between the colour table and the pixels is allowed;
//   * a packed DIB: an information header, the bit-field masks (after a 40-byte header only),
//     the colour table, then the pixel rows directly after the table.
// Header sizes: 12 (core: 16-bit width and height, 3-byte colour entries), 40, 52, 56,
// 108 and 124 (the longer ones keep the masks inside the header). Depths 1, 4, 8, 16, 24, 32.
// Compressions: none, RLE8 (8 bpp), RLE4 (4 bpp), bit fields and bit fields with alpha
// (16 and 32 bpp). Rows run bottom-up for a positive height, top-down for a negative one
// (never for RLE).
//
// Reading validates everything before a pixel is touched; any violation gives a DibError and
// no pixels. Limits: width and height at most `kDibMaxSide`, width x height at most
// `kDibMaxPixels`.
//
// RLE decoding: runs and absolute runs are clipped to the row, a delta or end of line that
// leaves the picture ends decoding, end of bitmap ends it, and data that runs out (even inside
// an escape) ends it cleanly; whatever was decoded by then is kept. Pixels that the stream
// never reaches stay 0 (black, fourth byte 0).
//
// Decoded pixels are 32-bit BGRA, top row first. The fourth byte is kept as stored for 32-bpp
// uncompressed pixels, comes from the alpha mask for bit fields, and is 0 otherwise. Colour
// indexes outside the colour table take entry 0.
#pragma once

#include "platform/gfx/surface.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::platform::gfx {

inline constexpr int kDibMaxSide = 32768;
inline constexpr std::int64_t kDibMaxPixels = std::int64_t{1} << 26;

inline constexpr std::uint32_t kBmpFileHeaderSize = 14;
inline constexpr std::uint32_t kDibCoreHeaderSize = 12;
inline constexpr std::uint32_t kDibInfoHeaderSize = 40;
inline constexpr std::uint32_t kDibV4HeaderSize = 108;
inline constexpr std::uint32_t kDibV5HeaderSize = 124;

// The compression field's values.
enum class DibCompression : std::uint32_t {
    Rgb = 0,
    Rle8 = 1,
    Rle4 = 2,
    Bitfields = 3,
    AlphaBitfields = 6,
};

enum class RowOrder { BottomUp, TopDown };

struct DibMasks {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    std::uint32_t alpha = 0;
    friend bool operator==(const DibMasks&, const DibMasks&) = default;
};

enum class DibError {
    None,
    Truncated,
    UnknownHeader,
    BadWidth,
    BadHeight,
    TooLarge,
    BadPlanes,
    BadBitCount,
    BadCompression,
    BadMasks,
    BadColorTable,
    BadPixelOffset,
    PixelsTruncated,
    EmptyPicture,
    OutOfMemory,
};

// A sentence saying what was wrong, for logs and messages.
std::string_view dib_error_message(DibError error);

// A value or the reason there is none.
template <class T> class DibResult {
public:
    DibResult(T value) : value_(std::move(value)) {}
    DibResult(DibError error) : error_(error) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    DibError error() const { return error_; }

    T& value() & { return *value_; }
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    T& operator*() & { return *value_; }
    const T& operator*() const& { return *value_; }

private:
    std::optional<T> value_;
    DibError error_ = DibError::None;
};

// Everything the headers say about a DIB, with the derived positions and sizes.
struct DibInfo {
    std::uint32_t header_size = kDibInfoHeaderSize;
    int width = 0;  // pixels, > 0
    int height = 0; // rows, > 0; the sign the header stores is `rows`
    RowOrder rows = RowOrder::BottomUp;
    int bpp = 32;
    DibCompression compression = DibCompression::Rgb;
    std::uint32_t size_image = 0; // the header's field as read (or as completed)
    std::int32_t x_pels_per_meter = 0;
    std::int32_t y_pels_per_meter = 0;
    std::uint32_t colors_used = 0;
    std::uint32_t colors_important = 0;
    // The masks 16- and 32-bpp pixels are decoded with. Uncompressed 16 bpp uses 5-5-5;
    // uncompressed 32 bpp uses 8-8-8 with the fourth byte as alpha.
    DibMasks masks;
    // The colour table, each entry a pixel value 0x00RRGGBB (the bytes blue, green, red, 0).
    std::vector<std::uint32_t> colors;

    // Derived by the reader (or by complete_dib_info):
    std::size_t masks_size = 0;   // bytes of masks stored after a 40-byte header (0, 12 or 16)
    std::size_t pixel_offset = 0; // first pixel byte, from the start of the bytes parsed
    std::size_t pixel_size = 0;   // bytes of pixels: stride x height, or the compressed size

    std::size_t color_entry_size() const { return header_size == kDibCoreHeaderSize ? 3 : 4; }
    // Bytes of a packed DIB before its pixels: header, masks and colour table.
    std::size_t header_and_table_size() const {
        return header_size + masks_size + colors.size() * color_entry_size();
    }
    // Bytes per row of uncompressed pixels, padded to a multiple of 4.
    std::size_t stride() const {
        return static_cast<std::size_t>(
            (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bpp) + 31) / 32 * 4);
    }
    bool compressed() const {
        return compression == DibCompression::Rle8 || compression == DibCompression::Rle4;
    }
};

struct DecodedDib {
    DibInfo info;
    Surface pixels;
};

// --- Reading -----------------------------------------------------------------------------------

// Parses and validates the header, masks and colour table at the start of `bytes`. The pixels
// are not looked for: `pixel_offset` is the end of the colour table, and `pixel_size` is
// stride x height (the compressed size field, or 0 when it is 0, for RLE).
DibResult<DibInfo> parse_dib_header(std::span<const std::uint8_t> bytes);
// A packed DIB: the pixels follow the colour table and must be inside `packed`. For RLE with a
// size field of 0 the compressed data runs to the end of `packed`.
DibResult<DibInfo> read_dib_info(std::span<const std::uint8_t> packed);
// A BMP file: the pixels start at the file header's offset, which must lie between the end of
// the colour table and the end of `file`; they must be inside `file`.
DibResult<DibInfo> read_bmp_info(std::span<const std::uint8_t> file);

// Decodes pixel data laid out as `info` describes; `bits` starts at the first stored row.
// Uncompressed data must hold stride x height bytes; RLE data is read up to its end.
DibResult<Surface> decode_dib_pixels(const DibInfo& info, std::span<const std::uint8_t> bits);

DibResult<DecodedDib> read_dib(std::span<const std::uint8_t> packed);
DibResult<DecodedDib> read_bmp(std::span<const std::uint8_t> file);

// The packed DIB a BMP file holds, with the pixels moved up against the colour table (any gap
// before them dropped, an embedded colour profile dropped).
DibResult<std::vector<std::uint8_t>> packed_dib_from_bmp(std::span<const std::uint8_t> file);

// --- Writing -----------------------------------------------------------------------------------

// Checks a requested layout and fills in what a header needs: the size of the image, the
// colours used, the masks and the derived sizes. The request gives header_size (12 or 40),
// width, height, rows, bpp, compression (none, bit fields or bit fields with alpha), masks for
// bit fields (all 0: 5-6-5 or 1-5-5-5 at 16 bpp, 8-8-8 or 8-8-8-8 at 32 bpp; plain bit fields
// store no alpha mask) and, up to 8 bpp, the colour table (empty: `default_color_table`; a core
// header always stores 2^bpp entries).
DibResult<DibInfo> complete_dib_info(DibInfo request);

// Header, masks and colour table of a completed layout, as stored in a packed DIB.
std::vector<std::uint8_t> dib_header_bytes(const DibInfo& info);

// Converts `src` into the pixel layout of a completed `info`, nearest colour for palettes.
// Rows and columns beyond the surface are written as 0. `out` must hold info.pixel_size bytes.
DibError encode_dib_pixels(const Surface& src, const DibInfo& info, std::span<std::uint8_t> out);
DibResult<std::vector<std::uint8_t>> encode_dib_pixels(const Surface& src, const DibInfo& info);

// A surface as a packed DIB or a BMP file in the layout `request` asks for (its width and height
// are taken from the surface).
DibResult<std::vector<std::uint8_t>> write_dib(const Surface& src, const DibInfo& request);
DibResult<std::vector<std::uint8_t>> write_bmp(const Surface& src, const DibInfo& request);
// Raw DIB bits in the layout `request` describes (width and height included) as a packed DIB or
// a BMP file; `bits` must hold the whole image.
DibResult<std::vector<std::uint8_t>> write_dib(const DibInfo& request,
                                               std::span<const std::uint8_t> bits);
DibResult<std::vector<std::uint8_t>> write_bmp(const DibInfo& request,
                                               std::span<const std::uint8_t> bits);

// A BMP file holding the whole of a packed DIB: the pixel offset counts the header, the masks
// and the colour table at its real entry size.
DibResult<std::vector<std::uint8_t>> bmp_from_packed_dib(std::span<const std::uint8_t> packed);

// --- Helpers -----------------------------------------------------------------------------------

// The colour table used when none is given: black and white at 1 bpp; the 16 standard colours
// at 4 bpp; at 8 bpp the 16 standard colours, a 6x6x6 colour cube and a 24-step grey ramp.
std::vector<std::uint32_t> default_color_table(int bpp);

// The entry of `table` nearest to the colour of `pixel` (its fourth byte ignored; ties go to the
// lower index); 0 for an empty table.
int nearest_color_index(std::span<const std::uint32_t> table, std::uint32_t pixel);

// True when any pixel has a non-zero fourth byte.
bool surface_has_alpha(const Surface& surface);

} // namespace korvel::platform::gfx
