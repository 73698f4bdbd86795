// DIB pixels: decoding every stored layout into 32-bit surfaces, and encoding surfaces back.
#include "platform/gfx/bmp.h"

#include "platform/gfx/bmp_internal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace korvel::platform::gfx {

using namespace bmp_detail;

namespace {

// Low 24 bits of a 0xAARRGGBB word: clears the alpha byte of palette entries and of 32-bpp pixels
// stored without alpha.
constexpr std::uint32_t kColorBits = 0x00FFFFFF;

bool has_bitfields(DibCompression c) {
    return c == DibCompression::Bitfields || c == DibCompression::AlphaBitfields;
}

// The masks pixels of `info` are really decoded or encoded with.
DibMasks effective_masks(const DibInfo& info) {
    // Only the two bit-field compressions carry their own masks; every other layout falls back to
    // the defaults for its depth.
    return has_bitfields(info.compression) ? info.masks : default_rgb_masks(info.bpp);
}

// Colour table as a 256-entry lookup; indexes past the table take entry 0.
std::array<std::uint32_t, 256> palette_lookup(const std::vector<std::uint32_t>& colors) {
    // An empty table leaves every entry zero. A table longer than 256 has its tail ignored. With
    // two colours, lut[5] is colors[0] with alpha cleared.
    std::array<std::uint32_t, 256> lut{};
    const std::uint32_t first = colors.empty() ? 0 : colors[0] & kColorBits;
    for (std::size_t i = 0; i < lut.size(); ++i)
        lut[i] = i < colors.size() ? colors[i] & kColorBits : first;
    return lut;
}

// One colour channel of a bit-field layout, widened to 8 bits with rounding.
class ChannelReader {
public:
    // A zero mask leaves every member zero, so the channel always reads as 0. A missing alpha mask
    // therefore yields alpha 0.
    explicit ChannelReader(std::uint32_t mask) : mask_(mask) {
        if (mask == 0) return;
        shift_ = std::countr_zero(mask);
        bits_ = std::popcount(mask);
        // max_ equals 2^bits-1 only because check_masks has already required one contiguous run.
        // That keeps max_ within 255 whenever the table is used. For mask 0x7C00 the shift is 10,
        // bits is 5, max_ is 31, and v=16 becomes (4080+15)/31 = 132.
        max_ = mask >> shift_;
        if (bits_ <= 8)
            for (std::uint32_t v = 0; v <= max_; ++v)
                table_[v] = static_cast<std::uint8_t>((v * 255 + max_ / 2) / max_);
    }
    std::uint32_t operator()(std::uint32_t pixel) const {
        const std::uint32_t v = (pixel & mask_) >> shift_;
        if (bits_ <= 8) return table_[v];
        // Channels wider than 8 bits are scaled per pixel in 64-bit arithmetic, because v*255 can
        // exceed 32 bits.
        return static_cast<std::uint32_t>((std::uint64_t{v} * 255 + max_ / 2) / max_);
    }

private:
    std::uint32_t mask_ = 0;
    int shift_ = 0;
    int bits_ = 0;
    std::uint32_t max_ = 0;
    std::array<std::uint8_t, 256> table_{};
};

class BitfieldReader {
public:
    // Combines the four channels into 0xAARRGGBB.
    explicit BitfieldReader(const DibMasks& m) : r_(m.red), g_(m.green), b_(m.blue), a_(m.alpha) {}
    std::uint32_t operator()(std::uint32_t v) const {
        return a_(v) << 24 | r_(v) << 16 | g_(v) << 8 | b_(v);
    }

private:
    ChannelReader r_, g_, b_, a_;
};

void decode_row_1(const std::uint8_t* s, std::uint32_t* d, int w,
                  const std::array<std::uint32_t, 256>& lut) {
    // Pixels are stored most significant bit first. Whole bytes go eight at a time, then any
    // remainder comes from the top bits of the last partial byte. For w=10 that is byte 0 for x
    // 0..7, then bits 7 and 6 of byte 1.
    int x = 0;
    for (; x + 8 <= w; x += 8, ++s)
        for (int k = 0; k < 8; ++k)
            d[x + k] = lut[(*s >> (7 - k)) & 1];
    for (int k = 0; x < w; ++x, ++k)
        d[x] = lut[(*s >> (7 - k)) & 1];
}

void decode_row_4(const std::uint8_t* s, std::uint32_t* d, int w,
                  const std::array<std::uint32_t, 256>& lut) {
    int x = 0;
    for (; x + 2 <= w; x += 2, ++s) {
        d[x] = lut[*s >> 4];
        d[x + 1] = lut[*s & 0x0F];
    }
    // An odd width takes the high nibble of the final byte.
    if (x < w) d[x] = lut[*s >> 4];
}

void decode_row_8(const std::uint8_t* s, std::uint32_t* d, int w,
                  const std::array<std::uint32_t, 256>& lut) {
    for (int x = 0; x < w; ++x)
        d[x] = lut[s[x]];
}

void decode_row_24(const std::uint8_t* s, std::uint32_t* d, int w) {
    int x = 0;
    // Four pixels from three little-endian words: B0 G0 R0 B1 | G1 R1 B2 G2 | R2 B3 G3 R3.
    for (; x + 4 <= w; x += 4, s += 12) {
        std::uint32_t a, b, c;
        // memcpy keeps the loads unaligned-safe. Every output word has alpha 0.
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + 4, 4);
        std::memcpy(&c, s + 8, 4);
        d[x] = a & kColorBits;
        d[x + 1] = (a >> 24) | ((b & 0xFFFF) << 8);
        d[x + 2] = (b >> 16) | ((c & 0xFF) << 16);
        d[x + 3] = c >> 8;
    }
    for (; x < w; ++x, s += 3)
        d[x] = std::uint32_t{s[0]} | std::uint32_t{s[1]} << 8 | std::uint32_t{s[2]} << 16;
}

void decode_row_16(const std::uint8_t* s, std::uint32_t* d, int w, const BitfieldReader& read) {
    for (int x = 0; x < w; ++x, s += 2)
        d[x] = read(std::uint32_t{s[0]} | std::uint32_t{s[1]} << 8);
}

void decode_row_32(const std::uint8_t* s, std::uint32_t* d, int w, const DibMasks& masks,
                   const BitfieldReader& read) {
    // Fast paths for the common layouts: the stored words are copied whole, and alpha is cleared
    // when the layout has none. Anything else goes through the bit-field reader.
    if (masks == DibMasks{0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}) {
        std::memcpy(d, s, static_cast<std::size_t>(w) * 4);
    } else if (masks == DibMasks{0x00FF0000, 0x0000FF00, 0x000000FF, 0}) {
        std::memcpy(d, s, static_cast<std::size_t>(w) * 4);
        for (int x = 0; x < w; ++x)
            d[x] &= kColorBits;
    } else {
        for (int x = 0; x < w; ++x, s += 4) {
            std::uint32_t v;
            std::memcpy(&v, s, 4);
            d[x] = read(v);
        }
    }
}

// Run-length decoding of bottom-up 8- or 4-bpp data; see the header for the rules at the edges.
void decode_rle(const DibInfo& info, std::span<const std::uint8_t> data, Surface& out,
                const std::array<std::uint32_t, 256>& lut) {
    const bool four = info.compression == DibCompression::Rle4;
    const int w = info.width;
    const int h = info.height;
    const std::uint8_t* d = data.data();
    const std::size_t n = data.size();
    std::size_t p = 0;
    int x = 0;
    int y = 0; // rows counted from the bottom
    // Writes past the width are dropped. Rows are flipped because y counts from the bottom.
    auto put = [&](int at, std::uint32_t index) {
        if (at < w) out.row(h - 1 - y)[at] = lut[index];
    };
    // The loop stops once fewer than two bytes remain. Running out of data ends decoding without
    // an error, leaving later pixels as the surface was created.
    while (p + 2 <= n) {
        const int count = d[p];
        const std::uint8_t value = d[p + 1];
        p += 2;
        if (count > 0) { // a run of one index, or of two alternating nibbles
            for (int i = 0; i < count && x + i < w; ++i)
                put(x + i, four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
            // The column is clamped so that later runs on this row write nothing.
            x = std::min(x + count, w);
        } else if (value == 0) { // end of line
            x = 0;
            if (++y >= h) return;
        } else if (value == 1) { // end of bitmap
            return;
        } else if (value == 2) { // delta: right and up
            // A delta cut short by the end of data ends decoding.
            if (p + 2 > n) return;
            x = std::min(x + d[p], w);
            y += d[p + 1];
            p += 2;
            if (y >= h) return;
        } else { // absolute run of `value` indexes, padded to a 16-bit boundary
            // RLE4 packs two indexes per byte, so 5 indexes take 3 bytes. The pad then makes that
            // 4 bytes, keeping the next escape on a 16-bit boundary.
            const std::size_t bytes = four ? (value + 1u) / 2 : value;
            if (bytes > n - p) return;
            for (int i = 0; i < value && x + i < w; ++i) {
                const std::uint8_t b = d[p + (four ? i / 2 : i)];
                put(x + i, four ? ((i & 1) ? b & 0x0F : b >> 4) : b);
            }
            x = std::min(x + value, w);
            p += bytes + (bytes & 1);
        }
    }
}

} // namespace

// Checks run in order: the format, then the masks, then, for uncompressed data only, the byte
// count. Run-length data is instead bounds-checked read by read inside decode_rle. The size
// product is taken in 64 bits so it cannot wrap.
DibResult<Surface> decode_dib_pixels(const DibInfo& info, std::span<const std::uint8_t> bits) {
    if (DibError e = check_format(info); e != DibError::None) return e;
    const DibMasks masks = effective_masks(info);
    if (DibError e = check_masks(masks, info.bpp); e != DibError::None) return e;
    const std::size_t stride = info.stride();
    if (!info.compressed() &&
        static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(info.height) > bits.size())
        return DibError::PixelsTruncated;

    Surface out = Surface::create(info.width, info.height);
    // An empty surface from create is reported as OutOfMemory.
    if (out.empty()) return DibError::OutOfMemory;
    const int w = info.width;
    const int h = info.height;

    std::array<std::uint32_t, 256> lut{};
    // The lookup table is filled only for palette depths.
    if (info.bpp <= 8) lut = palette_lookup(info.colors);
    if (info.compressed()) {
        decode_rle(info, bits, out, lut);
        return out;
    }

    const BitfieldReader read(masks);
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* s = bits.data() + static_cast<std::size_t>(r) * stride;
        // r counts stored rows, so a bottom-up image stores its last row first.
        std::uint32_t* d = out.row(info.rows == RowOrder::BottomUp ? h - 1 - r : r);
        switch (info.bpp) {
        case 1:
            decode_row_1(s, d, w, lut);
            break;
        case 4:
            decode_row_4(s, d, w, lut);
            break;
        case 8:
            decode_row_8(s, d, w, lut);
            break;
        case 16:
            decode_row_16(s, d, w, read);
            break;
        case 24:
            decode_row_24(s, d, w);
            break;
        // Depths not listed above go through the 32-bit path.
        default:
            decode_row_32(s, d, w, masks, read);
            break;
        }
    }
    return out;
}

// --- Encoding ----------------------------------------------------------------------------------

int nearest_color_index(std::span<const std::uint32_t> table, std::uint32_t pixel) {
    // Picks the colour with the least squared RGB distance, ignoring alpha. Ties keep the lowest
    // index because the comparison is strict, and an exact match stops the search early. An empty
    // table yields 0.
    const int r = static_cast<int>((pixel >> 16) & 0xFF);
    const int g = static_cast<int>((pixel >> 8) & 0xFF);
    const int b = static_cast<int>(pixel & 0xFF);
    int best = 0;
    // Larger than the greatest possible distance, 3*255^2 = 195075.
    int best_distance = 1 << 30;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const int dr = static_cast<int>((table[i] >> 16) & 0xFF) - r;
        const int dg = static_cast<int>((table[i] >> 8) & 0xFF) - g;
        const int db = static_cast<int>(table[i] & 0xFF) - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < best_distance) {
            best_distance = distance;
            best = static_cast<int>(i);
            if (distance == 0) break;
        }
    }
    return best;
}

namespace {

// Nearest-colour lookups remembered in a small direct-mapped cache.
class NearestColor {
public:
    explicit NearestColor(std::span<const std::uint32_t> table) : table_(table) {
        // No key equals 0xFFFFFFFF, because keys are masked to 24 bits, so every slot starts
        // empty.
        keys_.fill(0xFFFFFFFF);
    }
    std::uint32_t operator()(std::uint32_t pixel) {
        const std::uint32_t key = pixel & kColorBits;
        // The top 12 bits of the multiplicative hash choose one of 4096 slots. A colliding colour
        // simply replaces the slot's entry.
        const std::uint32_t slot = (key * 0x9E3779B1u) >> 20; // 12 bits
        if (keys_[slot] != key) {
            keys_[slot] = key;
            // The uint8 cast holds because encode_dib_pixels limits the table to 2^bpp entries.
            indexes_[slot] = static_cast<std::uint8_t>(nearest_color_index(table_, key));
        }
        return indexes_[slot];
    }

private:
    std::span<const std::uint32_t> table_;
    std::array<std::uint32_t, 4096> keys_;
    std::array<std::uint8_t, 4096> indexes_{};
};

// One 8-bit channel narrowed (with rounding) to a bit-field channel, already shifted in place.
std::array<std::uint32_t, 256> channel_writer(std::uint32_t mask) {
    // A zero mask yields all zeros, so the channel is left out of the packed value.
    std::array<std::uint32_t, 256> table{};
    if (mask == 0) return table;
    const int shift = std::countr_zero(mask);
    const std::uint64_t max = mask >> shift;
    for (std::uint32_t v = 0; v < 256; ++v)
        table[v] = static_cast<std::uint32_t>((v * max + 127) / 255) << shift;
    return table;
}

} // namespace

DibError encode_dib_pixels(const Surface& src, const DibInfo& info, std::span<std::uint8_t> out) {
    if (DibError e = check_format(info); e != DibError::None) return e;
    // Run-length output is refused; only uncompressed layouts are written.
    if (info.compressed()) return DibError::BadCompression;
    const DibMasks masks = effective_masks(info);
    if (DibError e = check_masks(masks, info.bpp); e != DibError::None) return e;
    // Palette indexes must fit in bpp bits.
    if (info.bpp <= 8 && info.colors.size() > (std::size_t{1} << info.bpp))
        return DibError::BadColorTable;
    const std::size_t stride = info.stride();
    const std::size_t size = stride * static_cast<std::size_t>(info.height);
    if (out.size() < size) return DibError::PixelsTruncated;
    // The whole image is zeroed first. This lets the 1- and 4-bpp cases OR bits in, and it leaves
    // row padding, skipped rows and columns beyond the source at zero.
    std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(size), std::uint8_t{0});

    const int h = info.height;
    // A source narrower than the format leaves the right-hand columns zero. Source rows past the
    // format's height are never read.
    const int w = std::min(info.width, src.width());
    NearestColor nearest(info.colors);
    const auto red = channel_writer(masks.red);
    const auto green = channel_writer(masks.green);
    const auto blue = channel_writer(masks.blue);
    const auto alpha = channel_writer(masks.alpha);
    auto pack = [&](std::uint32_t p) {
        return red[(p >> 16) & 0xFF] | green[(p >> 8) & 0xFF] | blue[p & 0xFF] | alpha[p >> 24];
    };
    // With the default 32-bpp masks the surface's words are copied as they stand.
    const bool plain32 = info.bpp == 32 && masks == default_rgb_masks(32);

    for (int r = 0; r < h; ++r) {
        const int y = info.rows == RowOrder::BottomUp ? h - 1 - r : r;
        if (y >= src.height()) continue;
        const std::uint32_t* s = src.row(y);
        std::uint8_t* d = out.data() + static_cast<std::size_t>(r) * stride;
        switch (info.bpp) {
        case 1:
            for (int x = 0; x < w; ++x)
                d[x >> 3] |= static_cast<std::uint8_t>((nearest(s[x]) & 1) << (7 - (x & 7)));
            break;
        case 4:
            for (int x = 0; x < w; ++x)
                d[x >> 1] |= static_cast<std::uint8_t>((nearest(s[x]) & 0x0F) << ((x & 1) ? 0 : 4));
            break;
        case 8:
            for (int x = 0; x < w; ++x)
                d[x] = static_cast<std::uint8_t>(nearest(s[x]));
            break;
        case 16:
            for (int x = 0; x < w; ++x) {
                const std::uint32_t v = pack(s[x]);
                // The low byte is written first.
                d[2 * x] = static_cast<std::uint8_t>(v);
                d[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
            }
            break;
        case 24:
            for (int x = 0; x < w; ++x) {
                // Alpha is dropped at 24 bpp.
                d[3 * x] = static_cast<std::uint8_t>(s[x]);
                d[3 * x + 1] = static_cast<std::uint8_t>(s[x] >> 8);
                d[3 * x + 2] = static_cast<std::uint8_t>(s[x] >> 16);
            }
            break;
        default:
            if (plain32) {
                std::memcpy(d, s, static_cast<std::size_t>(w) * 4);
            } else {
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t v = pack(s[x]);
                    std::memcpy(d + 4 * x, &v, 4);
                }
            }
            break;
        }
    }
    return DibError::None;
}

DibResult<std::vector<std::uint8_t>> encode_dib_pixels(const Surface& src, const DibInfo& info) {
    if (DibError e = check_format(info); e != DibError::None) return e;
    // The format is checked first so that stride and height are valid before the exact-size buffer
    // is allocated.
    std::vector<std::uint8_t> out(info.stride() * static_cast<std::size_t>(info.height));
    if (DibError e = encode_dib_pixels(src, info, out); e != DibError::None) return e;
    return out;
}

bool surface_has_alpha(const Surface& surface) {
    // Each row's pixels are ORed together so only one alpha test is needed per row. The scan
    // returns at the first row with any nonzero alpha, and an empty surface gives false.
    for (int y = 0; y < surface.height(); ++y) {
        const std::uint32_t* row = surface.row(y);
        std::uint32_t any = 0;
        for (int x = 0; x < surface.width(); ++x)
            any |= row[x];
        if (any >> 24) return true;
    }
    return false;
}

} // namespace korvel::platform::gfx
