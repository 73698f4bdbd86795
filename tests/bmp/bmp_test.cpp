// The BMP / DIB codec: valid files of every layout against their pixels, malformed files,
// write -> read round trips, and the inputs the fuzzer found.
#include "platform/gfx/bmp.h"
#include "support/bmp_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

using namespace korvel::platform::gfx;

namespace {

using korvel_test::append;
using korvel_test::bmp_file;
using korvel_test::Bytes;
using korvel_test::Header;
using korvel_test::header_bytes;
using korvel_test::u32;
using korvel_test::u8;

// --- Building test files -------------------------------------------------------------------------

// Colour table entries: 4 bytes each (3 after a core header). The reserved byte is 0xEE because it
// is not part of the colour.
Bytes table_bytes(const std::vector<std::uint32_t>& colors, int entry_size = 4) {
    // Delegates to the shared builder with 0xEE as the fourth byte of each entry, so a reader that
    // took that byte into the colour would show EE in a pixel and fail the comparison; with
    // entry_size 3 (core headers) there is no fourth byte.
    return korvel_test::table_bytes(colors, entry_size, 0xEE);
}

// Emits each mask through u32 in the order given; callers list red, green, blue, then alpha when
// the compression carries one, the order the reader takes after a 40-byte header.
Bytes masks_bytes(std::initializer_list<std::uint32_t> masks) {
    Bytes b;
    for (std::uint32_t m : masks)
        u32(b, m);
    return b;
}

// Distinct non-zero colours for palette entries.
std::uint32_t pal(unsigned i) {
    // Each channel is a different linear function of i cut to a byte: pal(0) is 0x0A141E and
    // pal(1) is 0x11151F. Green alone, (i + 20) mod 256, differs for every i below 256, so a full
    // 8-bit table repeats no entry, and the one such i with green 0 (236) has red 126, so no entry
    // is 0 and cannot be confused with a pixel left at 0.
    return ((i * 7 + 10) & 0xFF) << 16 | ((i + 20) & 0xFF) << 8 | ((i * 3 + 30) & 0xFF);
}
// The same list serves as the table written into a file and as the colours the reader is expected
// to report back.
std::vector<std::uint32_t> palette(unsigned n) {
    std::vector<std::uint32_t> t;
    for (unsigned i = 0; i < n; ++i)
        t.push_back(pal(i));
    return t;
}

// Walks rows from y = 0, the top row, so the order matches ValidCase::expected.
std::vector<std::uint32_t> pixels_of(const Surface& s) {
    std::vector<std::uint32_t> v;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            v.push_back(s.pixel(x, y));
    return v;
}

// Joins the pixels into 8-digit hex words so a failed comparison prints readable colours, alpha
// byte included, instead of two vectors of decimal numbers.
std::string hex(const std::vector<std::uint32_t>& v) {
    std::string s;
    char buf[16];
    for (std::uint32_t p : v) {
        std::snprintf(buf, sizeof buf, "%08X ", p);
        s += buf;
    }
    return s;
}

// --- Valid files -----------------------------------------------------------------------------

struct ValidCase {
    std::string name;
    Bytes file;
    // When non-zero, the test repacks the file before reading it as a packed DIB, since the raw
    // bytes after the file header would not line up.
    std::size_t gap; // bytes between the colour table and the pixels
    int width, height;
    std::vector<std::uint32_t> expected; // top row first
};

std::vector<ValidCase> valid_cases() {
    std::vector<ValidCase> cases;
    // Collects one case; the alpha-bitfields and cut-short cases push directly with the same field
    // order.
    auto add = [&](std::string name, Bytes file, std::size_t gap, int w, int h,
                   std::vector<std::uint32_t> expected) {
        cases.push_back({std::move(name), std::move(file), gap, w, h, std::move(expected)});
    };
    {
        // 1 bpp, 10 x 2, bottom-up: rows are 2 bytes of bits padded to 4.
        Bytes dib = header_bytes({.width = 10, .height = 2, .bpp = 1});
        append(dib, table_bytes({0x112233, 0xAABBCC}));
        // The leftmost pixel is the most significant bit, so 0b10110000 0b01000000 gives
        // b,a,b,b,a,a,a,a,a,b; bits past the tenth pixel and the two padding bytes are ignored.
        // The bottom row appears second in expected because it is listed top row first.
        const Bytes px = {0b10110000, 0b01000000, 0, 0,  // bottom row
                          0b01000000, 0b10000000, 0, 0}; // top row
        const std::uint32_t a = 0x112233, b = 0xAABBCC;
        add("1bpp", bmp_file(dib, px), 0, 10, 2, {a, b, a, a, a, a, a, a, b, a, //
                                                  b, a, b, b, a, a, a, a, a, b});
    }
    {
        // 4 bpp, 3 colours used; index 5 lies outside the table and takes entry 0.
        Bytes dib = header_bytes({.width = 3, .height = 2, .bpp = 4, .colors_used = 3});
        append(dib, table_bytes(palette(3)));
        // Three 4-bit pixels take 12 bits, stored as 2 bytes plus 2 padding. Bottom row 0x12 0x50
        // holds indexes 1, 2, 5, and 5 is past the three entries, giving pal(1), pal(2), pal(0);
        // top row 0x21 0x00 gives pal(2), pal(1), pal(0).
        const Bytes px = {0x12, 0x50, 0, 0, 0x21, 0x00, 0, 0};
        add("4bpp short table", bmp_file(dib, px), 0, 3, 2,
            {pal(2), pal(1), pal(0), pal(1), pal(2), pal(0)});
    }
    {
        // 8 bpp top-down, 2 colours; index 200 is outside the table.
        Bytes dib = header_bytes({.width = 3, .height = -2, .bpp = 8, .colors_used = 2});
        append(dib, table_bytes(palette(2)));
        // With a negative height the first stored row is the top: {1, 0, 200} then {0, 1, 1}, each
        // padded to 4 bytes; 200 falls back to pal(0), and the reported height is 2.
        const Bytes px = {1, 0, 200, 0, 0, 1, 1, 0};
        add("8bpp top-down", bmp_file(dib, px), 0, 3, 2,
            {pal(1), pal(0), pal(0), pal(0), pal(1), pal(1)});
    }
    {
        // 16 bpp without compression: 5-5-5, the top bit ignored.
        Bytes dib = header_bytes({.width = 2, .height = 1, .bpp = 16});
        // Red 31 must widen to 0xFF and a 5-bit 1 to 0x08, pinning both ends of the widening; the
        // result carries no alpha byte.
        const Bytes px = {0x00, 0xFC, 0x21, 0x04}; // 0xFC00: red 31, top bit; 0x0421: 1,1,1
        add("16bpp 555", bmp_file(dib, px), 0, 2, 1, {0x00FF0000, 0x00080808});
    }
    {
        // 16 bpp bit fields 5-6-5, masks after a 40-byte header.
        Bytes dib = header_bytes({.width = 2, .height = 1, .bpp = 16, .compression = 3});
        append(dib, masks_bytes({0xF800, 0x07E0, 0x001F}));
        // 0x07E0 fills only the green mask and 0xF81F fills red and blue, each widened to 0xFF.
        const Bytes px = {0xE0, 0x07, 0x1F, 0xF8}; // pure green; red + blue
        add("16bpp 565", bmp_file(dib, px), 0, 2, 1, {0x0000FF00, 0x00FF00FF});
    }
    {
        // 16 bpp bit fields with alpha (1-5-5-5) after a 40-byte header.
        Bytes dib = header_bytes({.width = 2, .height = 1, .bpp = 16, .compression = 6});
        append(dib, masks_bytes({0x7C00, 0x03E0, 0x001F, 0x8000}));
        // 0x801F sets the single alpha bit and all of blue, giving alpha 0xFF; 0x001F leaves the
        // alpha bit clear, so alpha is 0 while blue stays 0xFF.
        const Bytes px = {0x1F, 0x80, 0x1F, 0x00};
        cases.push_back(
            {"16bpp alpha bitfields", bmp_file(dib, px), 0, 2, 1, {0xFF0000FF, 0x000000FF}});
    }
    {
        // 16 bpp, 56-byte header holding 4-4-4-4 masks.
        Bytes dib = header_bytes({.size = 56,
                                  .width = 1,
                                  .height = 1,
                                  .bpp = 16,
                                  .compression = 3,
                                  .masks = {0x0F00, 0x00F0, 0x000F, 0xF000}});
        // Here the masks sit inside the 56-byte header rather than after it; the expected value
        // repeats each nibble, so 8, A, 5, F become 0x88, 0xAA, 0x55, 0xFF.
        const Bytes px = {0x5F, 0x8A, 0, 0}; // a 8, r A, g 5, b F
        add("56-byte header 4444", bmp_file(dib, px), 0, 1, 1, {0x88AA55FF});
    }
    {
        // 24 bpp, 5 x 2 (one group of four pixels and one left over), rows padded to 16 bytes.
        Bytes dib = header_bytes({.width = 5, .height = 2, .bpp = 24});
        Bytes px;
        std::vector<std::uint32_t> bottom, top;
        for (int i = 0; i < 5; ++i) {
            // Bytes go in blue, green, red order, so bottom pixel 0 is 0x410203; five pixels make
            // 15 bytes and the zero pushed after each loop pads the row to 16.
            const std::uint32_t c = 0x010203u * static_cast<std::uint32_t>(i + 1) + 0x400000u;
            u8(px, c);
            u8(px, c >> 8);
            u8(px, c >> 16);
            bottom.push_back(c);
        }
        px.push_back(0);
        for (int i = 0; i < 5; ++i) {
            const std::uint32_t c = 0x302010u + static_cast<std::uint32_t>(i);
            u8(px, c);
            u8(px, c >> 8);
            u8(px, c >> 16);
            top.push_back(c);
        }
        px.push_back(0);
        // Expected lists the top row and then the bottom row, while the file stores the bottom row
        // first.
        top.insert(top.end(), bottom.begin(), bottom.end());
        add("24bpp", bmp_file(dib, px), 0, 5, 2, top);
    }
    {
        // 32 bpp without compression keeps the fourth byte as stored.
        Bytes dib = header_bytes({.width = 2, .height = 1, .bpp = 32});
        // Without bit fields the fourth byte lands in the alpha position unchanged, 0x00 included.
        const Bytes px = {0x10, 0x20, 0x30, 0x80, 0x01, 0x02, 0x03, 0x00};
        add("32bpp alpha kept", bmp_file(dib, px), 0, 2, 1, {0x80302010, 0x00030201});
    }
    {
        // 32 bpp bit fields after a 40-byte header: no alpha mask, the fourth byte is 0.
        Bytes dib = header_bytes({.width = 1, .height = 1, .bpp = 32, .compression = 3});
        append(dib, masks_bytes({0x00FF0000, 0x0000FF00, 0x000000FF}));
        const Bytes px = {0x10, 0x20, 0x30, 0x80};
        // Same bytes as the plain 32-bit case, but with bit fields and no alpha mask the 0x80 byte
        // is dropped.
        add("32bpp bitfields", bmp_file(dib, px), 0, 1, 1, {0x00302010});
    }
    {
        // V5 header, 32 bpp bit fields in R, G, B, A byte order, top-down.
        Bytes dib = header_bytes({.size = 124,
                                  .width = 2,
                                  .height = -1,
                                  .bpp = 32,
                                  .compression = 3,
                                  .masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}});
        // The red mask takes the lowest byte, so 11 22 33 44 reads as red 0x11, green 0x22, blue
        // 0x33, alpha 0x44, that is 0x44112233.
        const Bytes px = {0x11, 0x22, 0x33, 0x44, 0xFF, 0x00, 0x00, 0x80};
        add("V5 bitfields", bmp_file(dib, px), 0, 2, 1, {0x44112233, 0x80FF0000});
    }
    {
        // V4 header, 24 bpp: the masks in the header do not apply without bit fields.
        Bytes dib = header_bytes({.size = 108,
                                  .width = 1,
                                  .height = 1,
                                  .bpp = 24,
                                  .masks = {0xFF, 0xFF00, 0xFF0000, 0}});
        const Bytes px = {0x01, 0x02, 0x03, 0};
        // Had the header's masks been applied, red would come from the first byte and give
        // 0x010203; the expected 0x030201 is the plain blue-green-red reading.
        add("V4 24bpp", bmp_file(dib, px), 0, 1, 1, {0x00030201});
    }
    {
        // Core header, 4 bpp: 16 three-byte colour entries.
        Bytes dib = header_bytes({.size = 12, .width = 3, .height = 2, .bpp = 4});
        append(dib, table_bytes(palette(16), 3));
        // A 4-bit core header carries all 16 entries of 3 bytes. The bottom row F0 10 is indexes
        // 15, 0, 1 and the top row 23 40 is 2, 3, 4.
        const Bytes px = {0xF0, 0x10, 0, 0, 0x23, 0x40, 0, 0};
        add("core 4bpp", bmp_file(dib, px), 0, 3, 2,
            {pal(2), pal(3), pal(4), pal(15), pal(0), pal(1)});
    }
    {
        // Core header, 24 bpp.
        Bytes dib = header_bytes({.size = 12, .width = 1, .height = 2, .bpp = 24});
        const Bytes px = {1, 2, 3, 0, 4, 5, 6, 0};
        add("core 24bpp", bmp_file(dib, px), 0, 1, 2, {0x060504, 0x030201});
    }
    {
        // RLE8 4 x 3: an odd absolute run with its padding byte, a run longer than the row
        // (clipped), end of line, a delta, a run, end of bitmap. Pixels never reached stay 0.
        Bytes dib =
            header_bytes({.width = 4, .height = 3, .bpp = 8, .compression = 1, .colors_used = 4});
        append(dib, table_bytes(palette(4)));
        // Trace from the bottom-left: 0 3 is an absolute run of 2, 3, 2 plus one pad byte; 6 1
        // asks for six pixels of index 1 but only x = 3 remains; 0 0 ends the line; 0 2 1 1 moves
        // right 1 and up 1 to the top row; 2 3 paints x = 1 and 2; 0 1 ends the bitmap, leaving
        // the middle row untouched.
        const Bytes px = {0, 3, 2, 3, 2, 0, 6, 1, 0, 0, 0, 2, 1, 1, 2, 3, 0, 1};
        add("RLE8", bmp_file(dib, px), 0, 4, 3,
            {0, pal(3), pal(3), 0, //
             0, 0, 0, 0,           //
             pal(2), pal(3), pal(2), pal(1)});
    }
    {
        // RLE4 4 x 2: an alternating run, an absolute run clipped at the row's end, end of line,
        // a delta within the row, a run, end of bitmap.
        Bytes dib = header_bytes({.width = 4, .height = 2, .bpp = 4, .compression = 2});
        append(dib, table_bytes(palette(16)));
        // Trace: 3 0x12 gives 1, 2, 1 at the bottom; 0 3 0x34 0x50 is an absolute run of nibbles
        // 3, 4, 5 of which only 3 fits at x = 3; 0 0 ends the line; 0 2 2 0 moves two right; 2
        // 0xF0 gives 15 then 0 at x = 2 and 3; 0 1 ends.
        const Bytes px = {3, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 2, 2, 0, 2, 0xF0, 0, 1};
        add("RLE4", bmp_file(dib, px), 0, 4, 2,
            {0, 0, pal(15), pal(0), //
             pal(1), pal(2), pal(1), pal(3)});
    }
    {
        // RLE8 whose data stops inside an absolute run without an end marker: what was decoded
        // before stays; a delta past the top ends decoding before the following run.
        Bytes dib =
            header_bytes({.width = 2, .height = 2, .bpp = 8, .compression = 1, .colors_used = 3});
        append(dib, table_bytes(palette(3)));
        // 2 1 fills the bottom row, 0 0 moves up, 1 2 paints the top-left, and 0 5 announces five
        // absolute bytes of which one remains; that partial run leaves the top-right at 0 and the
        // read still succeeds.
        const Bytes cut = {2, 1, 0, 0, 1, 2, 0, 5, 1};
        cases.push_back(
            {"RLE8 cut short", bmp_file(dib, cut), 0, 2, 2, {pal(2), 0, pal(1), pal(1)}});
        // 1 2 paints the bottom-left; the delta 0 9 moves nine rows up, past a 2-row bitmap, so
        // the run 2 1 is never drawn.
        const Bytes past = {1, 2, 0, 2, 0, 9, 2, 1};
        add("RLE8 delta out", bmp_file(dib, past), 0, 2, 2, {0, 0, pal(2), 0});
    }
    {
        // A gap between the colour table and the pixels, given by the file's pixel offset.
        Bytes dib = header_bytes({.width = 2, .height = 1, .bpp = 8});
        append(dib, table_bytes(palette(256)));
        const Bytes px = {7, 255, 0, 0};
        // 37 bytes sit between the 256-entry table and the pixels; the reader must follow the
        // file's offset, and the same 37 is recorded as gap so the packed check repacks first.
        add("gap before pixels", bmp_file(dib, px, 37), 37, 2, 1, {pal(7), pal(255)});
    }
    return cases;
}

// Each case is read twice, as a full file and as a packed DIB, and both must give the same pixels.
TEST(BmpRead, ValidFilesGiveTheirPixels) {
    for (const ValidCase& c : valid_cases()) {
        SCOPED_TRACE(c.name);
        auto file = read_bmp(c.file);
        ASSERT_TRUE(file) << dib_error_message(file.error());
        EXPECT_EQ(file->pixels.width(), c.width);
        EXPECT_EQ(file->pixels.height(), c.height);
        EXPECT_EQ(hex(pixels_of(file->pixels)), hex(c.expected));

        // The same bytes without the file header are a packed DIB when the pixels follow the
        // colour table; with a gap, the repacked DIB must decode the same.
        Bytes packed(c.file.begin() + 14, c.file.end());
        if (c.gap > 0) {
            // Repacking removes both the file header and the gap, which the size check confirms.
            auto repacked = packed_dib_from_bmp(c.file);
            ASSERT_TRUE(repacked);
            EXPECT_EQ(repacked->size(), c.file.size() - 14 - c.gap);
            packed = *repacked;
        }
        auto dib = read_dib(packed);
        ASSERT_TRUE(dib) << dib_error_message(dib.error());
        EXPECT_EQ(hex(pixels_of(dib->pixels)), hex(c.expected));
    }
}

TEST(BmpRead, InfoDescribesTheHeaders) {
    // A negative height makes this a top-down file.
    Bytes dib = header_bytes({.width = 2, .height = -1, .bpp = 4, .colors_used = 3});
    append(dib, table_bytes(palette(3)));
    // The table holds 3 entries of 4 bytes, and a 6-byte gap precedes the single padded row.
    auto info = read_bmp_info(bmp_file(dib, {0x12, 0, 0, 0}, 6));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 2);
    // Height is reported as a positive count, with the row order kept separately.
    EXPECT_EQ(info->height, 1);
    EXPECT_EQ(info->rows, RowOrder::TopDown);
    EXPECT_EQ(info->bpp, 4);
    EXPECT_EQ(info->colors, palette(3));
    // 14 file header + 40 DIB header + 12 table + 6 gap = 72.
    EXPECT_EQ(info->pixel_offset, 14u + 40 + 12 + 6);
    // Two 4-bit pixels fill one byte, padded to a 4-byte row.
    EXPECT_EQ(info->pixel_size, 4u);

    Bytes core = header_bytes({.size = 12, .width = 1, .height = 1, .bpp = 1});
    append(core, table_bytes({0, 0xFFFFFF}, 3));
    append(core, {0x80, 0, 0, 0});
    auto core_info = read_dib_info(core);
    ASSERT_TRUE(core_info);
    // Without a file header the offset counts from the DIB start: the 12-byte core header plus two
    // 3-byte entries.
    EXPECT_EQ(core_info->pixel_offset, 12u + 6);
    EXPECT_EQ(core_info->colors, (std::vector<std::uint32_t>{0, 0xFFFFFF}));
}

TEST(BmpRead, RepackingDropsAnEmbeddedProfile) {
    // A V5 file whose colour profile sits in the gap before the pixels: the packed DIB keeps
    // header and pixels and no longer points at a profile.
    Bytes dib = header_bytes({.size = 124, .width = 1, .height = 1, .bpp = 24});
    const Bytes mbed = {'D', 'E', 'B', 'M'};
    // Sets the colour-space type field at byte 56 of the V5 header.
    std::copy(mbed.begin(), mbed.end(), dib.begin() + 56);
    // In the standard V5 layout bytes 112 and 116 hold the profile's offset from the header start
    // and its size; here 124 and 16, the 16-byte gap passed to bmp_file.
    dib[112] = 124; // profile right after the header
    dib[116] = 16;
    auto packed = packed_dib_from_bmp(bmp_file(dib, {1, 2, 3, 0}, 16));
    ASSERT_TRUE(packed);
    // The packed form is the header plus the 4-byte row; the 16-byte profile is gone.
    ASSERT_EQ(packed->size(), 124u + 4);
    // The colour-space type is replaced and both profile fields are zeroed, so nothing in the
    // header points past its end.
    EXPECT_EQ(Bytes(packed->begin() + 56, packed->begin() + 60), (Bytes{'B', 'G', 'R', 's'}));
    EXPECT_EQ(Bytes(packed->begin() + 112, packed->begin() + 120), Bytes(8, 0));
    EXPECT_EQ(Bytes(packed->begin() + 124, packed->end()), (Bytes{1, 2, 3, 0}));
}

// --- Malformed files -----------------------------------------------------------------------------

struct BadCase {
    std::string name;
    Bytes file;
    DibError error;
};

std::vector<BadCase> bad_cases() {
    std::vector<BadCase> cases;
    // Each malformed case starts from the default header and 64 zero pixel bytes, so only the
    // changed field decides the error.
    auto simple = [](Header h, const Bytes& pixels = Bytes(64, 0)) {
        return bmp_file(header_bytes(h), pixels);
    };
    cases.push_back({"empty", {}, DibError::Truncated});
    cases.push_back({"file header only", Bytes(14, 0), DibError::Truncated});
    {
        Bytes f = simple({});
        // Keeps 20 of the 40 header bytes.
        f.resize(14 + 20);
        cases.push_back({"header cut", f, DibError::Truncated});
    }
    // The valid cases use header sizes 12, 40, 56, 108 and 124; 41 and 64 are not accepted.
    cases.push_back({"header size 41", simple({.size = 41}), DibError::UnknownHeader});
    cases.push_back({"header size 64", simple({.size = 64}), DibError::UnknownHeader});
    cases.push_back({"width 0", simple({.width = 0}), DibError::BadWidth});
    cases.push_back({"width negative", simple({.width = -5}), DibError::BadWidth});
    cases.push_back({"core width 0", simple({.size = 12, .width = 0}), DibError::BadWidth});
    cases.push_back({"height 0", simple({.height = 0}), DibError::BadHeight});
    // The most negative 32-bit height has no positive counterpart, so it must be rejected rather
    // than negated.
    cases.push_back({"height most negative",
                     simple({.height = std::numeric_limits<std::int32_t>::min()}),
                     DibError::BadHeight});
    cases.push_back({"width over cap", simple({.width = kDibMaxSide + 1}), DibError::TooLarge});
    // The cap applies to the height's magnitude, so a top-down height beyond it is also too large.
    cases.push_back(
        {"height over cap", simple({.height = -(kDibMaxSide + 1)}), DibError::TooLarge});
    // 9000 × 9000 is 81 million pixels; the case is built so the product of the sides exceeds the
    // pixel cap.
    cases.push_back(
        {"pixels over cap", simple({.width = 9000, .height = 9000}), DibError::TooLarge});
    cases.push_back({"planes 2", simple({.planes = 2}), DibError::BadPlanes});
    cases.push_back({"bpp 7", simple({.bpp = 7}), DibError::BadBitCount});
    cases.push_back({"bpp 0", simple({.bpp = 0}), DibError::BadBitCount});
    cases.push_back({"jpeg", simple({.compression = 4}), DibError::BadCompression});
    // RLE8 paired with 4 bpp and RLE4 with 8 bpp are rejected, as is RLE with a negative height.
    cases.push_back(
        {"RLE8 at 4bpp", simple({.bpp = 4, .compression = 1}), DibError::BadCompression});
    cases.push_back(
        {"RLE4 at 8bpp", simple({.bpp = 8, .compression = 2}), DibError::BadCompression});
    cases.push_back({"RLE top-down", simple({.height = -1, .bpp = 8, .compression = 1}),
                     DibError::BadCompression});
    cases.push_back(
        {"bitfields at 24bpp", simple({.bpp = 24, .compression = 3}), DibError::BadCompression});
    {
        Bytes dib = header_bytes({.bpp = 16, .compression = 3});
        // 0xF800 and 0x0FE0 share bit 0x0800.
        append(dib, masks_bytes({0xF800, 0x0FE0, 0x001F}));
        cases.push_back({"masks overlap", bmp_file(dib, Bytes(4, 0)), DibError::BadMasks});
        dib = header_bytes({.bpp = 16, .compression = 3});
        // 0x0500 is binary 0101 0000 0000, two set bits with a clear one between them.
        append(dib, masks_bytes({0xF000, 0x0500, 0x001F}));
        cases.push_back({"mask with a gap", bmp_file(dib, Bytes(4, 0)), DibError::BadMasks});
        dib = header_bytes({.bpp = 16, .compression = 3});
        // 0xF0000 lies entirely above bit 15 of a 16-bit pixel.
        append(dib, masks_bytes({0xF0000, 0x07E0, 0x001F}));
        cases.push_back({"mask past 16 bits", bmp_file(dib, Bytes(4, 0)), DibError::BadMasks});
        dib = header_bytes({.bpp = 32, .compression = 3});
        // Eight bytes hold two of the three masks and no pixels follow, so the read runs out
        // inside the masks.
        dib.resize(dib.size() + 8);
        cases.push_back({"masks cut", bmp_file(dib, {}), DibError::Truncated});
    }
    // A 4-bit index reaches 16 entries, so 17 is rejected even though 200 pixel bytes follow.
    cases.push_back({"17 colours at 4bpp", simple({.bpp = 4, .colors_used = 17}, Bytes(200, 0)),
                     DibError::BadColorTable});
    cases.push_back({"huge colour count at 24bpp", simple({.bpp = 24, .colors_used = 0xFFFFFFFF}),
                     DibError::BadColorTable});
    {
        Bytes dib = header_bytes({.bpp = 8});
        // With no count given, 8 bpp expects a full table (the header query reports 256), so 255
        // entries with nothing after them end too soon.
        append(dib, table_bytes(palette(255)));
        Bytes f = bmp_file(dib, {});
        cases.push_back({"table past the end", f, DibError::BadColorTable});
    }
    {
        Bytes dib = header_bytes({.width = 1, .height = 1, .bpp = 1});
        append(dib, table_bytes({0, 0xFFFFFF}));
        Bytes f = bmp_file(dib, Bytes(4, 0));
        // Byte 10 is the low byte of the pixel offset; 58 points 4 bytes into the 8-byte table.
        f[10] = 14 + 40 + 4; // inside the colour table
        cases.push_back({"offset inside the table", f, DibError::BadPixelOffset});
        // 200 lies beyond the 66-byte file.
        f[10] = 200;
        cases.push_back({"offset past the end", f, DibError::BadPixelOffset});
    }
    // A 3 × 2 picture at the default depth needs 24 bytes of padded rows; 23 are given.
    cases.push_back({"pixels one byte short", simple({.width = 3, .height = 2}, Bytes(23, 0)),
                     DibError::PixelsTruncated});
    {
        // size_image claims 9 bytes of RLE data while only 4 follow the table.
        Bytes dib = header_bytes({.bpp = 8, .compression = 1, .size_image = 9, .colors_used = 1});
        append(dib, table_bytes(palette(1)));
        cases.push_back(
            {"RLE size past the end", bmp_file(dib, {1, 0, 0, 1}), DibError::PixelsTruncated});
    }
    return cases;
}

TEST(BmpRead, MalformedFilesFailCleanly) {
    for (const BadCase& c : bad_cases()) {
        SCOPED_TRACE(c.name);
        auto file = read_bmp(c.file);
        ASSERT_FALSE(file);
        EXPECT_EQ(file.error(), c.error) << dib_error_message(file.error());
        EXPECT_FALSE(dib_error_message(file.error()).empty());
        // Repacking must refuse the same files.
        EXPECT_FALSE(packed_dib_from_bmp(c.file));
        // Without the file header only the pixel offset rules differ.
        if (c.file.size() > 14 && c.error != DibError::BadPixelOffset) {
            // Reached for files longer than 14 bytes and errors other than BadPixelOffset, since a
            // packed DIB has no offset field.
            auto dib = read_dib(Bytes(c.file.begin() + 14, c.file.end()));
            ASSERT_FALSE(dib);
            EXPECT_EQ(dib.error(), c.error);
        }
    }
}

TEST(BmpRead, DecodingRechecksTheLayoutItIsGiven) {
    DibInfo info;
    info.width = 4;
    info.height = 4;
    info.bpp = 24;
    // 4 pixels × 3 bytes = 12 bytes per row, already a multiple of 4, so 4 rows need 48.
    const Bytes bits(47, 0); // one short of 4 rows of 12 bytes
    EXPECT_EQ(decode_dib_pixels(info, bits).error(), DibError::PixelsTruncated);
    info.bpp = 16;
    info.compression = DibCompression::Bitfields;
    // The red and green masks share 0x0F00.
    info.masks = {0xFF00, 0x0F00, 0, 0};
    EXPECT_EQ(decode_dib_pixels(info, bits).error(), DibError::BadMasks);
    // RLE8 with bpp still 16 is refused before any bits are read.
    info.compression = DibCompression::Rle8;
    EXPECT_EQ(decode_dib_pixels(info, bits).error(), DibError::BadCompression);
    info.bpp = 8;
    info.colors.clear(); // no colour table at all: indexes give black
    // 2 7 writes two pixels of index 7 and 0 1 ends the bitmap; with an empty table the index
    // gives no colour, so the pixel reads 0.
    auto s = decode_dib_pixels(info, Bytes{2, 7, 0, 1});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pixel(0, 3), 0u);
}

// --- Writing -------------------------------------------------------------------------------------

Surface make_surface(int w, int h, const std::vector<std::uint32_t>& colors) {
    // Colours repeat through the list in row-major order, (y * w + x) % size; at 7 columns and 8
    // colours row 1 starts at colour 7 and row 2 at colour 6. The list must not be empty.
    Surface s = Surface::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.set_pixel(x, y, colors[static_cast<std::size_t>(y * w + x) % colors.size()]);
    return s;
}

// Largest absolute difference over the four bytes, alpha included; 0x00F01010 against 0x00EF1010
// gives 1.
int channel_error(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                         static_cast<int>((b >> shift) & 0xFF)));
    return worst;
}

struct RoundTrip {
    std::string name;
    DibInfo layout;
    // Counted from the start of the file, as stored at byte 10.
    std::size_t pixel_offset; // in the file
    // Mask applied to the source before comparing; 0xFFFFFF for formats with nowhere to keep
    // alpha.
    std::uint32_t kept;       // the bits of each pixel that survive
    int tolerance;            // per channel, for narrowed channels
};

// Fills only the format part of a request; width and height keep DibInfo's defaults.
DibInfo layout(int bpp, DibCompression compression = DibCompression::Rgb,
               std::vector<std::uint32_t> colors = {}, std::uint32_t header = 40,
               RowOrder rows = RowOrder::BottomUp, DibMasks masks = {}) {
    DibInfo info;
    info.header_size = header;
    info.bpp = bpp;
    info.compression = compression;
    info.colors = std::move(colors);
    info.rows = rows;
    info.masks = masks;
    return info;
}

TEST(BmpWrite, RoundTripsThroughTheReader) {
    // Picture colours: a table of 8 (for the palette formats) or arbitrary values with alpha.
    const std::vector<std::uint32_t> eight = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00,
                                              0x0000FF, 0x808080, 0x123456, 0xFEDCBA};
    const std::vector<std::uint32_t> free = {0x80FF0000, 0x4000FF00, 0x000000FF, 0xFF123456,
                                             0x01FEDCBA, 0x7F7F7F7F, 0x00000000, 0xFFFFFFFF};
    // Offsets are the 14-byte file header plus the DIB header plus table or masks. A 40-byte
    // header gets as many entries as colours given (8 × 4 = 32) or 2 for 1 bpp; a core header gets
    // 2^bpp entries of 3 bytes (256 × 3 = 768, 16 × 3 = 48). Bit fields add 12 mask bytes, alpha
    // bit fields 16. Tolerance 4 covers 5- and 6-bit channels, 8 covers 4-bit ones.
    const std::vector<RoundTrip> trips = {
        {"1bpp", layout(1), 14 + 40 + 8, 0xFFFFFF, 0},
        {"4bpp", layout(4, DibCompression::Rgb, eight), 14 + 40 + 32, 0xFFFFFF, 0},
        {"8bpp", layout(8, DibCompression::Rgb, eight), 14 + 40 + 32, 0xFFFFFF, 0},
        {"8bpp core", layout(8, DibCompression::Rgb, eight, 12), 14 + 12 + 768, 0xFFFFFF, 0},
        {"4bpp core", layout(4, DibCompression::Rgb, eight, 12), 14 + 12 + 48, 0xFFFFFF, 0},
        {"16bpp 555", layout(16), 14 + 40, 0xFFFFFF, 4},
        {"16bpp 565", layout(16, DibCompression::Bitfields), 14 + 40 + 12, 0xFFFFFF, 4},
        {"16bpp 4444",
         layout(16, DibCompression::AlphaBitfields, {}, 40, RowOrder::BottomUp,
                {0x0F00, 0x00F0, 0x000F, 0xF000}),
         14 + 40 + 16, 0xFFFFFFFF, 8},
        {"24bpp", layout(24), 14 + 40, 0xFFFFFF, 0},
        {"24bpp top-down", layout(24, DibCompression::Rgb, {}, 40, RowOrder::TopDown), 14 + 40,
         0xFFFFFF, 0},
        {"24bpp core", layout(24, DibCompression::Rgb, {}, 12), 14 + 12, 0xFFFFFF, 0},
        {"32bpp", layout(32), 14 + 40, 0xFFFFFFFF, 0},
        {"32bpp bitfields", layout(32, DibCompression::Bitfields), 14 + 40 + 12, 0xFFFFFF, 0},
        {"32bpp alpha bitfields", layout(32, DibCompression::AlphaBitfields), 14 + 40 + 16,
         0xFFFFFFFF, 0},
    };
    for (const RoundTrip& t : trips) {
        SCOPED_TRACE(t.name);
        // Palette formats draw only colours in their table (black and white at 1 bpp), so they
        // compare exactly; the others get the alpha-carrying list.
        const bool paletted = t.layout.bpp <= 8;
        const auto& colors = t.layout.bpp == 1 ? std::vector<std::uint32_t>{0, 0xFFFFFF}
                             : paletted        ? eight
                                               : free;
        const Surface src = make_surface(7, 3, colors);
        auto file = write_bmp(src, t.layout);
        ASSERT_TRUE(file) << dib_error_message(file.error());
        EXPECT_EQ((*file)[0], 'B');
        EXPECT_EQ((*file)[1], 'M');
        // Fields are little-endian; a 7 × 3 test file fits in the low three bytes of the size and
        // two bytes of the offset.
        const std::uint32_t size = (*file)[2] | (*file)[3] << 8 | (*file)[4] << 16;
        const std::uint32_t offset = (*file)[10] | (*file)[11] << 8;
        EXPECT_EQ(size, file->size());
        EXPECT_EQ(offset, t.pixel_offset);

        auto back = read_bmp(*file);
        ASSERT_TRUE(back) << dib_error_message(back.error());
        EXPECT_EQ(back->info.rows, t.layout.rows);
        // Each pixel is compared after masking off what the format can't keep, within the format's
        // tolerance.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_LE(channel_error(back->pixels.pixel(x, y), src.pixel(x, y) & t.kept),
                          t.tolerance)
                    << x << "," << y;

        // The packed form reads back the same, and re-encoding what was read is exact.
        auto packed = write_dib(src, t.layout);
        ASSERT_TRUE(packed);
        EXPECT_EQ(Bytes(file->begin() + 14, file->end()), *packed);
        // Encoding the decoded pixels must reproduce the packed bytes exactly, so narrowing a
        // channel a second time loses nothing more.
        auto again = write_dib(back->pixels, t.layout);
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *packed);
    }
}

TEST(BmpWrite, PackedDibBecomesAFileWithTheRightOffset) {
    // A core-header DIB (3-byte entries) and a bit-field DIB (masks before the pixels).
    Bytes core = header_bytes({.size = 12, .width = 2, .height = 1, .bpp = 4});
    append(core, table_bytes(palette(16), 3));
    append(core, {0x3F, 0, 0, 0});
    Bytes fields = header_bytes({.width = 1, .height = 1, .bpp = 16, .compression = 3});
    append(fields, masks_bytes({0xF800, 0x07E0, 0x001F}));
    append(fields, {0x1F, 0x00, 0, 0});
    // The core offset counts 16 three-byte entries; the bit-field offset must include the 12 mask
    // bytes after its 40-byte header.
    const std::vector<std::pair<Bytes, unsigned>> dibs = {{core, 14 + 12 + 48},
                                                          {fields, 14 + 40 + 12}};
    for (const auto& [packed, offset] : dibs) {
        auto file = bmp_from_packed_dib(packed);
        ASSERT_TRUE(file);
        EXPECT_EQ((*file)[10] | (*file)[11] << 8, static_cast<int>(offset));
        // The packed bytes follow the new 14-byte file header unchanged.
        EXPECT_EQ(Bytes(file->begin() + 14, file->end()), packed);
        auto a = read_dib(packed);
        auto b = read_bmp(*file);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(pixels_of(a->pixels), pixels_of(b->pixels));
    }
    // Three bytes can't hold even the four-byte header-size field.
    EXPECT_EQ(bmp_from_packed_dib(Bytes{12, 0, 0}).error(), DibError::Truncated);
}

TEST(BmpWrite, RawBitsAreWrappedUnchanged) {
    DibInfo request = layout(24);
    request.width = 2;
    request.height = 2;
    // Two 24-bit pixels take 6 bytes per row, padded to 8; the first row stored is the bottom one,
    // so 1 2 3 reads back as 0x030201 and appears third in top-first order.
    const Bytes bits = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    auto file = write_bmp(request, bits);
    ASSERT_TRUE(file);
    auto back = read_bmp(*file);
    ASSERT_TRUE(back);
    EXPECT_EQ(pixels_of(back->pixels),
              (std::vector<std::uint32_t>{0x090807, 0x0C0B0A, 0x030201, 0x060504}));
    // 15 bytes are one short of the 16 the layout needs.
    EXPECT_EQ(write_dib(request, Bytes(15, 0)).error(), DibError::PixelsTruncated);
}

TEST(BmpWrite, HeaderQueryCompletesTheLayout) {
    DibInfo request = layout(8);
    request.width = 5;
    request.height = 3;
    auto info = complete_dib_info(request);
    ASSERT_TRUE(info);
    // Five 8-bit pixels pad to 8 bytes per row, times 3 rows.
    EXPECT_EQ(info->size_image, 8u * 3);
    // With no colours given, an 8-bit layout gets the full default table of 256.
    EXPECT_EQ(info->colors_used, 256u);
    EXPECT_EQ(info->colors, default_color_table(8));
    // 40-byte header plus 256 entries of 4 bytes.
    EXPECT_EQ(dib_header_bytes(*info).size(), 40u + 1024);

    request = layout(16, DibCompression::Bitfields);
    request.width = 3;
    request.height = 2;
    info = complete_dib_info(request);
    ASSERT_TRUE(info);
    // Three 16-bit pixels take 6 bytes, padded to 8, times 2 rows; the default masks are 5-6-5.
    EXPECT_EQ(info->size_image, 8u * 2);
    EXPECT_EQ(info->masks, (DibMasks{0xF800, 0x07E0, 0x001F, 0}));
    // Counted from the DIB start: header plus 12 mask bytes.
    EXPECT_EQ(info->pixel_offset, 40u + 12);

    request = layout(32);
    request.width = 0;
    request.height = 1;
    EXPECT_EQ(complete_dib_info(request).error(), DibError::BadWidth);
    // RLE8 can't be requested for writing.
    request = layout(8, DibCompression::Rle8);
    request.width = request.height = 1;
    EXPECT_EQ(complete_dib_info(request).error(), DibError::BadCompression);
    request = layout(4, DibCompression::Rgb, palette(17));
    request.width = request.height = 1;
    EXPECT_EQ(complete_dib_info(request).error(), DibError::BadColorTable);
    // A core header with top-down rows is refused, whatever the error.
    request = layout(24, DibCompression::Rgb, {}, 12, RowOrder::TopDown);
    request.width = request.height = 1;
    EXPECT_FALSE(complete_dib_info(request));
    EXPECT_EQ(write_bmp(Surface{}, layout(24)).error(), DibError::EmptyPicture);
}

TEST(BmpWrite, PaletteFormatsTakeTheNearestColour) {
    // Near-red maps to the bright red of the standard 16; near-grey to the grey.
    const Surface src = make_surface(3, 1, {0x00F01010, 0x00888888, 0xFF0000F0});
    DibInfo request = layout(4);
    request.width = 3;
    request.height = 1;
    auto info = complete_dib_info(request);
    ASSERT_TRUE(info);
    auto bits = encode_dib_pixels(src, *info);
    ASSERT_TRUE(bits);
    // Two 4-bit indexes per byte, the first pixel in the high nibble.
    EXPECT_EQ((*bits)[0], 0x98); // red (9), grey (8)
    // The third pixel takes the high nibble of the second byte; the low nibble is padding.
    EXPECT_EQ((*bits)[1], 0xC0); // blue (12)
    const std::uint32_t two[] = {0x000000, 0x000002};
    // Both entries lie 1 away from 0x000001.
    EXPECT_EQ(nearest_color_index(two, 0x000001), 0); // a tie goes to the lower index

    // A DIB larger than the surface gets zero bytes outside it.
    request = layout(32);
    request.width = 4;
    request.height = 2;
    info = complete_dib_info(request);
    bits = encode_dib_pixels(src, *info);
    ASSERT_TRUE(bits);
    // Rows are bottom-first, so the first 16 bytes are row y = 1, outside the 1-row surface and
    // all zero. In the top row each pixel is stored blue, green, red, fourth byte: 0x00F01010
    // becomes 10 10 F0 00, the FF fourth byte of 0xFF0000F0 is kept, and x = 3, outside the 3-wide
    // surface, is zero.
    const Bytes expected = {
        0,    0,    0,    0, 0,    0,    0,    0, 0,    0, 0, 0,    0, 0, 0, 0, // bottom row
        0x10, 0x10, 0xF0, 0, 0x88, 0x88, 0x88, 0, 0xF0, 0, 0, 0xFF, 0, 0, 0, 0};
    EXPECT_EQ(*bits, expected);
}

TEST(BmpHelpers, AlphaIsAnyNonZeroFourthByte) {
    Surface s = Surface::create(3, 2);
    // Colour bits alone don't count as alpha.
    s.set_pixel(1, 1, 0x00FFFFFF);
    EXPECT_FALSE(surface_has_alpha(s));
    s.set_pixel(2, 1, 0x01000000);
    EXPECT_TRUE(surface_has_alpha(s));
    // An empty surface has no pixels, so it reports no alpha.
    EXPECT_FALSE(surface_has_alpha(Surface{}));
}

} // namespace
