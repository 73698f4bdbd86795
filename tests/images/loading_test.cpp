// Loading bitmaps: BMP files of every layout against their pixels, malformed files, packed DIBs
// read, written and read back, HASALPHA, FNADDBITMAP, resource modules, DIB sections and
// reading bitmaps back as DIB bits.
#include "images_test_util.h"

#include "winapi/bitmaps.h"
#include "winapi/gdiobj.h"

#include <algorithm>
#include <climits>
#include <cstring>

using namespace images_test;
using namespace korvel;

namespace {

// The 3 x 2 picture most files below hold, as 0x00RRGGBB pixels, top row first.
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kGrey = 0x808080;

// Rows given top first, each padded to 4 bytes, stored bottom row first.
Bytes bottom_up(std::vector<Bytes> rows_top_first) {
    Bytes out;
    for (auto it = rows_top_first.rbegin(); it != rows_top_first.rend(); ++it) {
        Bytes row = *it;
        // Each row is zero-padded up to a multiple of 4 bytes: a 3-byte row becomes 4 and a 6-byte
        // row becomes 8, since (6 + 3) / 4 * 4 = 8.
        row.resize((row.size() + 3) / 4 * 4, 0);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}
Bytes top_down(std::vector<Bytes> rows_top_first) {
    // Reversing here cancels the reversal inside bottom_up, so the rows come out in the order
    // given, top first, still padded per row.
    std::reverse(rows_top_first.begin(), rows_top_first.end());
    return bottom_up(rows_top_first);
}

// Emits each 0x00RRGGBB pixel blue byte first, then green, then red, the order BMP pixels use.
// With four set, the same alpha byte follows every pixel.
Bytes bgr(std::initializer_list<std::uint32_t> pixels, bool four = false, unsigned alpha = 0) {
    Bytes b;
    for (std::uint32_t p : pixels) {
        u8(b, p);
        u8(b, p >> 8);
        u8(b, p >> 16);
        if (four) u8(b, alpha);
    }
    return b;
}

// One 16-bit word per pixel, for the 16 bpp cases.
Bytes words16(std::initializer_list<unsigned> values) {
    Bytes b;
    for (unsigned v : values)
        u16(b, v);
    return b;
}

// A palette of distinct colours.
std::vector<std::uint32_t> palette(unsigned n) {
    std::vector<std::uint32_t> t;
    // Each channel multiplies i by an odd number, so it takes a different value for every i below
    // 256 and no two entries match. For example, i = 0 gives 0x0B1705 and i = 1 gives 0x305258.
    for (unsigned i = 0; i < n; ++i)
        t.push_back(((i * 37 + 11) & 0xFF) << 16 | ((i * 59 + 23) & 0xFF) << 8 |
                    ((i * 83 + 5) & 0xFF));
    return t;
}

// One well-formed file together with the pixels it must decode to. Tests read both from a file and
// from memory.
struct ValidCase {
    const char* name;
    Bytes file;
    std::vector<std::uint32_t> expected; // 6 pixels 0x00RRGGBB, top row first
    // Stays 0 for every layout without a fourth byte. The 32 bpp cases set it to the byte written
    // into each pixel.
    int alpha = 0;                       // expected fourth byte of every pixel
};

std::vector<ValidCase> valid_cases() {
    // Order matters: other tests take entry 6 (the gap case) and entry 7 (the 32 bpp case) by
    // position.
    std::vector<ValidCase> v;
    const auto pal16 = palette(16);
    const auto pal256 = palette(256);
    const std::vector<std::uint32_t> six = {kRed, kGreen, kBlue, kWhite, kBlack, kGrey};
    {
        // With the table {black, white}, bit 1 is white. 0xA0 is bits 1,0,1 (white, black, white)
        // for the top row. 0x60 is bits 0,1,1 (black, white, white) for the bottom row.
        Header h{.width = 3, .height = 2, .bpp = 1};
        // Top row white, black, white; bottom row black, white, white.
        v.push_back({"1 bpp",
                     bmp_file(cat(header_bytes(h), table_bytes({kBlack, kWhite})),
                              bottom_up({{0xA0}, {0x60}})),
                     {kWhite, kBlack, kWhite, kBlack, kWhite, kWhite}});
    }
    {
        // The high nibble is the left pixel: 0x12, 0x30 give indexes 1, 2, 3 (the last nibble is
        // padding), and 0x45, 0x60 give 4, 5, 6.
        Header h{.width = 3, .height = 2, .bpp = 4};
        v.push_back({"4 bpp",
                     bmp_file(cat(header_bytes(h), table_bytes(pal16)),
                              bottom_up({{0x12, 0x30}, {0x45, 0x60}})),
                     {pal16[1], pal16[2], pal16[3], pal16[4], pal16[5], pal16[6]}});
    }
    {
        // The negative height marks top-down rows, so the data goes through top_down and the first
        // stored row is the top one.
        Header h{.width = 3, .height = -2, .bpp = 8, .colors_used = 256};
        v.push_back({"8 bpp top-down",
                     bmp_file(cat(header_bytes(h), table_bytes(pal256)),
                              top_down({{10, 200, 255}, {0, 1, 128}})),
                     {pal256[10], pal256[200], pal256[255], pal256[0], pal256[1], pal256[128]}});
    }
    {
        // Indexes past a 2-entry table take entry 0.
        Header h{.width = 3, .height = 2, .bpp = 8, .colors_used = 2};
        // Index 7 and index 255 both fall outside the two entries, so they read as entry 0 (blue).
        // Top 0, 1, 7 becomes blue, green, blue; bottom 255, 1, 0 becomes blue, green, blue.
        v.push_back({"8 bpp index outside the table",
                     bmp_file(cat(header_bytes(h), table_bytes({kBlue, kGreen})),
                              bottom_up({{0, 1, 7}, {255, 1, 0}})),
                     {kBlue, kGreen, kBlue, kBlue, kGreen, kBlue}});
    }
    {
        // With no compression, 16 bpp is read as 5-5-5. 0x7C00 is full red, 0x03E0 full green and
        // 0x001F full blue. 0x7FFF is white and 0x7C1F is red plus blue, 0xFF00FF. So a full 5-bit
        // field must read as 0xFF.
        Header h{.width = 3, .height = 2, .bpp = 16};
        v.push_back({"16 bpp 5-5-5",
                     bmp_file(header_bytes(h), bottom_up({words16({0x7C00, 0x03E0, 0x001F}),
                                                          words16({0x7FFF, 0, 0x7C1F})})),
                     {kRed, kGreen, kBlue, kWhite, kBlack, 0xFF00FF}});
    }
    {
        // Compression 3 is the bit-fields layout, with three 4-byte masks following the 40-byte
        // header. Here they are 5-6-5, so 0xFFE0 is red plus green, 0xFFFF00.
        Header h{.width = 3, .height = 2, .bpp = 16, .compression = 3};
        Bytes masks;
        u32(masks, 0xF800);
        u32(masks, 0x07E0);
        u32(masks, 0x001F);
        v.push_back(
            {"16 bpp 5-6-5 bit fields",
             bmp_file(cat(header_bytes(h), masks),
                      bottom_up({words16({0xF800, 0x07E0, 0x001F}), words16({0xFFFF, 0, 0xFFE0})})),
             {kRed, kGreen, kBlue, kWhite, kBlack, 0xFFFF00}});
    }
    {
        // The last argument to bmp_file adds bytes between the header and the pixels. A reader
        // must then find the rows through the file's pixel offset.
        Header h{.width = 3, .height = 2, .bpp = 24};
        v.push_back(
            {"24 bpp with a gap before the pixels",
             bmp_file(header_bytes(h),
                      bottom_up({bgr({kRed, kGreen, kBlue}), bgr({kWhite, kBlack, kGrey})}), 10),
             six});
    }
    {
        // The fourth byte 0x80 has to survive as the alpha of every pixel.
        Header h{.width = 3, .height = 2, .bpp = 32};
        v.push_back(
            {"32 bpp keeps the fourth byte",
             bmp_file(header_bytes(h), bottom_up({bgr({kRed, kGreen, kBlue}, true, 0x80),
                                                  bgr({kWhite, kBlack, kGrey}, true, 0x80)})),
             six, 0x80});
    }
    {
        // A 12-byte header is the core layout, with 16-bit width and height fields.
        Header h{.size = 12, .width = 3, .height = 2, .bpp = 24};
        v.push_back({"core header 24 bpp",
                     bmp_file(header_bytes(h), bottom_up({bgr({kRed, kGreen, kBlue}),
                                                          bgr({kWhite, kBlack, kGrey})})),
                     six});
    }
    {
        // A core header pairs with 3-byte colour table entries, hence table_bytes(pal256, 3).
        Header h{.size = 12, .width = 3, .height = 2, .bpp = 8};
        v.push_back({"core header 8 bpp (3-byte colours)",
                     bmp_file(cat(header_bytes(h), table_bytes(pal256, 3)),
                              bottom_up({{1, 2, 3}, {4, 5, 6}})),
                     {pal256[1], pal256[2], pal256[3], pal256[4], pal256[5], pal256[6]}});
    }
    {
        // The escapes work like this: 0, 0 ends a line, 0, 3 starts an absolute run of three bytes
        // (padded with one zero to an even length) and 0, 1 ends the bitmap. The first line
        // decoded is the bottom one, so it reads 4, 5, 5.
        Header h{.width = 3, .height = 2, .bpp = 8, .compression = 1, .colors_used = 16};
        // Bottom row: a run of one 4 and two 5s; top row: an absolute run 1, 2, 3 (padded).
        const Bytes rle = {1, 4, 2, 5, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1};
        v.push_back({"RLE8",
                     bmp_file(cat(header_bytes(h), table_bytes(pal16)), rle),
                     {pal16[1], pal16[2], pal16[3], pal16[4], pal16[5], pal16[5]}});
    }
    {
        // The same picture in RLE4. A count of 1 on 0x45 gives one pixel of index 4, and 2 on 0x55
        // gives 5, 5. The absolute run of three nibbles in 0x12, 0x30 gives 1, 2, 3 and needs no
        // padding, being two bytes.
        Header h{.width = 3, .height = 2, .bpp = 4, .compression = 2};
        const Bytes rle = {1, 0x45, 2, 0x55, 0, 0, 0, 3, 0x12, 0x30, 0, 1};
        v.push_back({"RLE4",
                     bmp_file(cat(header_bytes(h), table_bytes(pal16)), rle),
                     {pal16[1], pal16[2], pal16[3], pal16[4], pal16[5], pal16[5]}});
    }
    {
        // A 124-byte header carries its masks inside itself. The mask 0xFF000000 picks the fourth
        // byte as alpha, so every pixel should report 0x40.
        Header h{.size = 124,
                 .width = 3,
                 .height = 2,
                 .bpp = 32,
                 .compression = 6,
                 .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}};
        v.push_back(
            {"V5 header with an alpha mask",
             bmp_file(header_bytes(h), bottom_up({bgr({kRed, kGreen, kBlue}, true, 0x40),
                                                  bgr({kWhite, kBlack, kGrey}, true, 0x40)})),
             six, 0x40});
    }
    return v;
}

// 0x00RRGGBB as the 0x00BBGGRR colour the bitmap functions answer.
pf::ColorRef colour(std::uint32_t rrggbb) {
    return pf::gfx::color_from_pixel(rrggbb);
}

// The ASSERTs return only from this helper, so a failed size check still lets the calling loop go
// on. Pixel i sits at x = i % 3, y = i / 3: expected[3] is the left pixel of the bottom row.
void expect_picture(Handle bmp, const std::vector<std::uint32_t>& expected, int alpha,
                    const std::string& what) {
    ASSERT_NE(bmp, 0u) << what;
    ASSERT_EQ(NBMPWIDTH(bmp), 3) << what;
    ASSERT_EQ(NBMPHEIGHT(bmp), 2) << what;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(color_of(bmp, i % 3, i / 3), colour(expected[static_cast<std::size_t>(i)]))
            << what << ", pixel " << i;
        EXPECT_EQ(alpha_of(bmp, i % 3, i / 3), alpha) << what << ", pixel " << i;
    }
}

// True when any entry in the shared resource list has this handle and this type label.
bool recorded(Handle h, const std::string& label) {
    const auto& r = KvResources();
    return std::any_of(r.begin(), r.end(),
                       [&](const ResourceEntry& e) { return e.hHandle == h && e.cType == label; });
}

class Loading : public ImagesTest {};

// Each case is decoded twice: from a file under valid/ and from the same bytes in memory. Only the
// file read is checked for a "BMP" resource entry.
TEST_F(Loading, EveryValidLayoutReadsToItsPixels) {
    for (const ValidCase& c : valid_cases()) {
        const std::string file = write_file(std::string("valid/") + c.name + ".bmp", c.file);
        const Handle bmp = READBITMAP(0, file);
        expect_picture(bmp, c.expected, c.alpha, c.name);
        EXPECT_TRUE(recorded(bmp, "BMP")) << c.name;
        // The same image from memory.
        const Handle mem = CREATEMEMBITMAP(0, as_text(c.file));
        expect_picture(mem, c.expected, c.alpha, std::string(c.name) + " (memory)");
        // Both handles are deleted inside the loop, so one case's objects do not outlive it.
        DELETEOBJECT(bmp);
        DELETEOBJECT(mem);
    }
}

TEST_F(Loading, MalformedFilesAreRefused) {
    // 2 x 2 at 24 bpp makes each 6-byte row pad to 8, which is why 16 bytes of pixels make a
    // complete image.
    Header ok{.width = 2, .height = 2, .bpp = 24};
    const Bytes pixels(16, 0x11);
    // An empty px means "use the default pixels", so no case can pass a truly empty pixel block
    // through this lambda.
    auto with = [&](Header h, Bytes extra = {}, Bytes px = {}) {
        return bmp_file(cat(header_bytes(h), extra), px.empty() ? pixels : px);
    };
    std::vector<std::pair<const char*, Bytes>> cases;
    cases.push_back({"empty file", {}});
    cases.push_back({"file header only", bmp_file({}, {})});
    {
        Bytes f = with(ok);
        // 30 bytes keep the 14-byte file header and only 16 of the 40 header bytes.
        f.resize(30);
        cases.push_back({"header cut short", f});
    }
    {
        Header h = ok;
        // 41 matches no header size, even though the bytes that follow are a normal 40-byte
        // header.
        h.size = 41;
        cases.push_back({"unknown header size", with(h)});
    }
    for (std::int32_t w : {0, -3, 40000}) {
        Header h = ok;
        h.width = w;
        cases.push_back({"bad width", with(h)});
    }
    // INT_MIN has no positive counterpart, so a top-down height of INT_MIN cannot be turned into a
    // row count.
    for (std::int32_t hh : {0, INT_MIN, 40000}) {
        Header h = ok;
        h.height = hh;
        cases.push_back({"bad height", with(h)});
    }
    {
        Header h = ok;
        h.planes = 2;
        cases.push_back({"two planes", with(h)});
    }
    // 2 and 7 are not BMP depths. 0 and 64 test the ends of the range.
    for (unsigned bpp : {0u, 2u, 7u, 64u}) {
        Header h = ok;
        h.bpp = bpp;
        cases.push_back({"bad depth", with(h)});
    }
    {
        Header h = ok;
        h.compression = 1; // RLE8 at 24 bpp
        cases.push_back({"RLE at 24 bpp", with(h)});
    }
    {
        Header h = ok;
        h.compression = 3; // bit fields at 24 bpp
        // The 12 bytes of masks are present, so only the depth makes this file wrong.
        cases.push_back({"bit fields at 24 bpp", with(h, Bytes(12, 0xFF))});
    }
    {
        Header h = ok;
        h.bpp = 16;
        h.compression = 3;
        Bytes masks;
        u32(masks, 0xF800);
        // 0xF800 covers bits 11-15 and 0x0FE0 covers bits 5-11, so they share bit 11 (0x0800).
        u32(masks, 0x0FE0); // overlaps red
        u32(masks, 0x001F);
        cases.push_back({"overlapping masks", with(h, masks)});
    }
    {
        Header h = ok;
        h.bpp = 8;
        // 8 bpp allows at most 2^8 = 256 entries, and 300 is more than that.
        h.colors_used = 300;
        cases.push_back({"table larger than the depth allows", with(h, table_bytes(palette(256)))});
    }
    {
        Header h = ok;
        h.bpp = 8;
        h.colors_used = 200;
        // The header asks for 200 table entries, but the file ends right after the header.
        cases.push_back({"table past the end of the data", bmp_file(header_bytes(h), {})});
    }
    {
        Header h = ok;
        h.bpp = 8;
        h.compression = 1;
        h.height = -2;
        // A negative height with RLE is refused. The two bytes 0, 1 are only an end-of-bitmap
        // mark, so the pixel data is not what fails.
        cases.push_back({"top-down RLE", with(h, table_bytes(palette(256)), {0, 1})});
    }
    {
        Bytes f = with(ok);
        // Bytes 10-13 of the file header hold the pixel offset. 20 points inside the 14 + 40
        // header bytes.
        f[10] = 20; // pixel offset inside the header
        cases.push_back({"pixel offset inside the header", f});
    }
    {
        Bytes f = with(ok);
        // Setting the two low bytes to 0xFF makes the offset at least 65535, past the end of this
        // short file.
        f[10] = 0xFF;
        f[11] = 0xFF;
        cases.push_back({"pixel offset past the end", f});
    }
    {
        Bytes f = with(ok);
        // Dropping one byte leaves 15 of the 16 pixel bytes.
        f.resize(f.size() - 1);
        cases.push_back({"pixels cut short", f});
    }
    {
        Header h = ok;
        h.width = 32768;
        // 32768 * 32768 is 1,073,741,824 pixels.
        h.height = 32768; // both sides allowed, the product is not
        cases.push_back({"too many pixels", with(h)});
    }
    // Every bad file must be refused by all four entry points: file, memory, packed DIB and
    // bitmap-plus-palette.
    for (const auto& [name, bytes] : cases) {
        const std::string file = write_file(std::string("bad/") + name + ".bmp", bytes);
        EXPECT_EQ(READBITMAP(0, file), 0u) << name;
        EXPECT_EQ(CREATEMEMBITMAP(0, as_text(bytes)), 0u) << name;
        const Handle dib = DIBREAD(file);
        EXPECT_EQ(dib, 0u) << name;
        // A wrongly accepted block is freed so the failure does not leak into later checks.
        if (dib) GLOBALFREE(dib);
        EXPECT_EQ(PALBMPREAD(0, file), (BmpPal{0, 0})) << name;
    }
    EXPECT_EQ(READBITMAP(0, (work_dir() / "no such file.bmp").string()), 0u);
    EXPECT_EQ(READBITMAP(0, work_dir().string()), 0u) << "a directory";
    // The file is valid, so only the device context handle, which names no live object, can cause
    // the refusal.
    EXPECT_EQ(READBITMAP(0x12345, write_file("dc.bmp", valid_cases()[0].file)), 0u)
        << "a dead device context";
}

TEST_F(Loading, DibReadTakesThePixelsFromTheFileOffset) {
    // The name check makes a reordering of valid_cases fail here instead of testing the wrong
    // file.
    const ValidCase gap = valid_cases()[6];
    ASSERT_STREQ(gap.name, "24 bpp with a gap before the pixels");
    const Handle dib = DIBREAD(write_file("gap.bmp", gap.file));
    ASSERT_NE(dib, 0u);
    // DIBREAD has to register the block in the list of live global blocks.
    EXPECT_NE(std::find(KvGlobalBlocks().begin(), KvGlobalBlocks().end(), dib),
              KvGlobalBlocks().end());
    const std::string block = GLOBALBYTES(dib);
    // The block is parsed as a packed DIB, with pixels straight after the header and table. The
    // picture comes out right only if DIBREAD dropped the gap that the file had.
    const Handle bmp = pf::create_bitmap_from_packed_dib(
        0, {reinterpret_cast<const std::uint8_t*>(block.data()), block.size()});
    expect_picture(bmp, gap.expected, 0, "packed from a file with a gap");
    pf::delete_object(bmp);
    // A second free of the same block must report false.
    EXPECT_TRUE(GLOBALFREE(dib));
    EXPECT_FALSE(GLOBALFREE(dib));
}

TEST_F(Loading, DibWriteThenReadBitmapReproducesThePicture) {
    // Files whose headers the old offset arithmetic got wrong: a core header (3-byte colours),
    // bit fields (masks before the table), a table shorter than the depth allows.
    const std::vector<ValidCase> all = valid_cases();
    for (const char* name : {"core header 8 bpp (3-byte colours)", "16 bpp 5-6-5 bit fields",
                             "8 bpp index outside the table", "32 bpp keeps the fourth byte",
                             "RLE4", "24 bpp with a gap before the pixels"}) {
        // Cases are looked up by name, so this list does not depend on the order inside
        // valid_cases.
        const auto c = std::find_if(all.begin(), all.end(), [&](const ValidCase& v) {
            return std::string(v.name) == name;
        });
        ASSERT_NE(c, all.end());
        // Every iteration overwrites the same input and output files.
        const Handle dib = DIBREAD(write_file("rt-in.bmp", c->file));
        ASSERT_NE(dib, 0u) << name;
        const std::string out = (work_dir() / "rt-out.bmp").string();
        ASSERT_TRUE(DIBWRITE(out, dib)) << name;
        const Handle bmp = READBITMAP(0, out);
        expect_picture(bmp, c->expected, c->alpha, name);
        // The offset points just past the header, masks and colour table.
        auto info = pf::gfx::read_dib_info(
            {reinterpret_cast<const std::uint8_t*>(GLOBALBYTES(dib).data()), GLOBALSIZE(dib)});
        // The block's own header, masks and table size give the offset the written file should
        // carry.
        ASSERT_TRUE(info);
        std::ifstream in(out, std::ios::binary);
        std::string head(14, '\0');
        in.read(head.data(), 14);
        std::uint32_t offset = 0, size = 0;
        // In the file header, the total size sits at byte 2 and the pixel offset at byte 10.
        std::memcpy(&size, head.data() + 2, 4);
        std::memcpy(&offset, head.data() + 10, 4);
        EXPECT_EQ(head.substr(0, 2), "BM");
        // For example, a 40-byte header with three 4-byte masks and no table would need 14 + 52 =
        // 66.
        EXPECT_EQ(offset, 14 + info->header_and_table_size()) << name;
        // The file is the 14-byte file header followed by the whole block.
        EXPECT_EQ(size, 14 + GLOBALSIZE(dib)) << name;
        DELETEOBJECT(bmp);
        GLOBALFREE(dib);
    }
}

TEST_F(Loading, DibFromBitmapRoundTripsThroughAFile) {
    std::vector<std::uint32_t> px;
    for (int i = 0; i < 20; ++i)
        px.push_back(static_cast<std::uint32_t>(i * 0x0A0B0C) | (i % 3 ? 0x7F000000u : 0));
    const Handle src = bitmap_of(5, 4, px);
    const Handle dib = DIBFROMBITMAP(src);
    ASSERT_NE(dib, 0u);
    const std::string out = (work_dir() / "fromdib.bmp").string();
    ASSERT_TRUE(DIBWRITE(out, dib));
    const Handle back = READBITMAP(0, out);
    ASSERT_NE(back, 0u);
    std::vector<std::uint32_t> got(20);
    pf::get_bitmap_pixels(back, got);
    EXPECT_EQ(got, px);
    EXPECT_EQ(DIBPALETTE(dib), 0u) << "a 32-bit DIB has no colour table";
    // The second argument must be a palette, so passing a bitmap there is refused.
    EXPECT_EQ(DIBFROMBITMAP(src, src), 0u) << "a bitmap is not a palette";
    EXPECT_EQ(DIBFROMBITMAP(0x12345), 0u);
    EXPECT_FALSE(DIBWRITE(out, 0x12345));
    // Writing into a directory that does not exist must fail instead of creating it.
    EXPECT_FALSE(DIBWRITE((work_dir() / "no-dir" / "x" / "y.bmp").string(), dib));
    DELETEOBJECT(back);
    GLOBALFREE(dib);
    pf::delete_object(src);
}

TEST_F(Loading, DibPaletteAndPalBmpRead) {
    const auto pal256 = palette(256);
    Header h{.width = 2, .height = 1, .bpp = 8};
    const std::string file =
        write_file("pal8.bmp", bmp_file(cat(header_bytes(h), table_bytes(pal256)), {7, 9, 0, 0}));
    const Handle dib = DIBREAD(file);
    const Handle pal = DIBPALETTE(dib);
    ASSERT_NE(pal, 0u);
    EXPECT_TRUE(recorded(pal, "PAL"));
    std::vector<pf::ColorRef> entries(256);
    EXPECT_EQ(pf::palette_entries(pal, entries), 256);
    EXPECT_EQ(entries[7], colour(pal256[7]));
    DELETEOBJECT(pal);
    GLOBALFREE(dib);

    // Returns the bitmap and its palette as a pair; a refusal gives {0, 0}.
    const BmpPal both = PALBMPREAD(0, file);
    ASSERT_NE(both[0], 0u);
    EXPECT_NE(both[1], 0u) << "more than 16 colours get a palette";
    // Pixel (1, 0) holds index 9 in the file.
    EXPECT_EQ(color_of(both[0], 1, 0), colour(pal256[9]));
    DELETEOBJECT(both[0]);
    DELETEOBJECT(both[1]);

    Header h4{.width = 2, .height = 1, .bpp = 4};
    const BmpPal few = PALBMPREAD(
        0, write_file("pal4.bmp",
                      bmp_file(cat(header_bytes(h4), table_bytes(palette(16))), {0x12, 0, 0, 0})));
    ASSERT_NE(few[0], 0u);
    EXPECT_EQ(few[1], 0u) << "16 colours or fewer get no palette";
    DELETEOBJECT(few[0]);
}

TEST_F(Loading, HasAlphaOnlyForThirtyTwoBitPicturesWithAFourthByte) {
    auto load = [&](const char* name, unsigned bpp, unsigned alpha) {
        Header h{.width = 3, .height = 1, .bpp = bpp};
        // A 24 bpp row of three pixels is 9 bytes, padded to 12 by bottom_up.
        Bytes row = bpp == 32 ? bgr({kRed, kGreen, kBlue}, true, 0) : bgr({kRed, kGreen, kBlue});
        // Pixel bytes run 4 per pixel, so bytes 4-7 are the second pixel and byte 7 is its fourth
        // byte. Only one pixel needs a non-zero fourth byte for HASALPHA.
        if (bpp == 32) row[7] = static_cast<std::uint8_t>(alpha); // the second pixel's fourth byte
        return READBITMAP(0, write_file(name, bmp_file(header_bytes(h), bottom_up({row}))));
    };
    const Handle with_alpha = load("a32.bmp", 32, 0x80);
    const Handle no_alpha = load("n32.bmp", 32, 0);
    const Handle rgb24 = load("n24.bmp", 24, 0);
    EXPECT_TRUE(HASALPHA(with_alpha));
    EXPECT_FALSE(HASALPHA(no_alpha));
    EXPECT_FALSE(HASALPHA(rgb24));
    const Handle mono = pf::create_bitmap(40, 3, 1, 1, nullptr);
    EXPECT_FALSE(HASALPHA(mono)) << "a monochrome bitmap has no fourth byte";
    EXPECT_FALSE(HASALPHA(0));
    EXPECT_FALSE(HASALPHA(0x12345));
    // The screen depth is set back to 32 right after this single check.
    pf::set_screen_bits_per_pixel(16);
    EXPECT_FALSE(HASALPHA(with_alpha)) << "a 16-bit display shows no alpha";
    pf::set_screen_bits_per_pixel(32);
    pf::delete_object(mono);
    for (Handle h : {with_alpha, no_alpha, rgb24})
        DELETEOBJECT(h);
}

TEST_F(Loading, FnAddBitmapAcceptsHandlesFilesAndResources) {
    // Entry 7 is the 32 bpp case, whose top-left pixel is red.
    const Bytes exit_bmp = valid_cases()[7].file; // 32 bpp
    const std::string file = write_file("bitmaps/alphabmp/exit.bmp", exit_bmp);
    // A relative path with "\" separators, as programs written for the other system give it.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::create_directories(work_dir() / "run");
    std::filesystem::current_path(work_dir() / "run");
    const Handle loaded = FNADDBITMAP("..\\bitmaps\\alphabmp\\exit.bmp");
    const Handle missing = FNADDBITMAP("..\\bitmaps\\alphabmp\\gone.bmp");
    write_file("bitmaps/alphabmp/EXIT2.BMP", exit_bmp);
    const Handle upper = FNADDBITMAP("..\\bitmaps\\alphabmp\\EXIT2.BMP");
    // The working directory is restored before the first ASSERT below, so a failing ASSERT cannot
    // leave the process inside run.
    std::filesystem::current_path(cwd);
    EXPECT_NE(loaded, 0u);
    EXPECT_EQ(missing, 0u);
    EXPECT_NE(upper, 0u) << "the extension is compared without regard to case";
    EXPECT_EQ(color_of(loaded, 0, 0), colour(kRed));

    // A number is taken as a handle. A live bitmap comes back as the same handle, without a new
    // load.
    EXPECT_EQ(FNADDBITMAP(Value(static_cast<double>(loaded))), loaded) << "a live bitmap";
    const Handle brush = pf::create_solid_brush(0);
    EXPECT_EQ(FNADDBITMAP(Value(static_cast<double>(brush))), 0u) << "a brush is no bitmap";
    pf::delete_object(brush);
    // The file exists and holds BMP bytes, so only its extension can be the reason for the
    // refusal.
    write_file("picture.png", exit_bmp); // exists, but other image files are not loaded here
    EXPECT_EQ(FNADDBITMAP((work_dir() / "picture.png").string()), 0u);
    EXPECT_EQ(FNADDBITMAP(Value()), 0u);
    EXPECT_EQ(FNADDBITMAP(Value(0)), 0u);
    EXPECT_EQ(FNADDBITMAP(Value(true)), 0u);

    // Resources of the program's own module, by name and by number.
    auto packed = pf::gfx::packed_dib_from_bmp(exit_bmp);
    ASSERT_TRUE(packed);
    ASSERT_TRUE(pf::add_bitmap_resource(pf::program_instance(), "Close", *packed));
    // A name of "#" followed by digits registers the resource under the number 7, which the
    // numeric argument below finds.
    ASSERT_TRUE(pf::add_bitmap_resource(pf::program_instance(), "#7", *packed));
    // "CLOSE" finds the resource registered as "Close", so names are matched without regard to
    // case.
    const Handle by_name = FNADDBITMAP("CLOSE");
    const Handle by_id = FNADDBITMAP(Value(7));
    EXPECT_NE(by_name, 0u);
    EXPECT_NE(by_id, 0u);
    // (2, 1) is the right pixel of the bottom row, grey in this picture.
    EXPECT_EQ(color_of(by_id, 2, 1), colour(kGrey));
    EXPECT_TRUE(recorded(by_name, "BMP"));
    EXPECT_EQ(FNADDBITMAP("NOSUCH"), 0u);
    EXPECT_EQ(FNADDBITMAP(Value(8)), 0u);
    for (Handle h : {loaded, upper, by_name, by_id})
        DELETEOBJECT(h);
    (void)file;
}

TEST_F(Loading, ResourceLibrariesAreDirectoriesLoadedOnce) {
    const auto pal256 = palette(256);
    Header h{.width = 2, .height = 1, .bpp = 8};
    write_file("lib/Sunset.bmp", bmp_file(cat(header_bytes(h), table_bytes(pal256)), {3, 4, 0, 0}));
    const std::string lib = (work_dir() / "lib").string();
    // A directory of BMP files serves as the resource module. The handle is also the module that
    // GETRESOURCES answers.
    const Handle module = SETRESOURCES(lib);
    ASSERT_NE(module, 0u);
    EXPECT_EQ(GETRESOURCES(), module);
    EXPECT_EQ(SETRESOURCES(lib), module) << "a library loaded by name is reused";
    EXPECT_TRUE(FINDRESOURCE(module, "SUNSET", pf::kResourceTypeBitmap));
    // The name exists, but a different resource type does not find it.
    EXPECT_FALSE(FINDRESOURCE(module, "SUNSET", 6));
    EXPECT_FALSE(FINDRESOURCE(module, "DAWN", pf::kResourceTypeBitmap));

    // Lower case "sunset" finds Sunset.bmp. With 256 colours, a palette comes back as well.
    const BmpPal both = PALBMPLOAD("sunset");
    ASSERT_NE(both[0], 0u);
    EXPECT_NE(both[1], 0u);
    EXPECT_EQ(color_of(both[0], 0, 0), colour(pal256[3]));
    EXPECT_EQ(PALBMPLOAD("dawn"), (BmpPal{0, 0}));
    const Handle via_load = LOADBITMAP(module, "Sunset");
    EXPECT_NE(via_load, 0u);

    EXPECT_EQ(SETRESOURCES(Value(true)), module) << "other arguments only answer";
    // Freeing the library puts the program's own module back as the current one.
    FREERESOURCES();
    EXPECT_EQ(GETRESOURCES(), pf::program_instance());
    EXPECT_EQ(pf::resource_module_directory(module), "") << "the library is unloaded";
    EXPECT_EQ(SETRESOURCES((work_dir() / "nothing here").string()), 0u);
    // A second free, with no library loaded, must be harmless.
    FREERESOURCES();
    for (Handle x : {both[0], both[1], via_load})
        DELETEOBJECT(x);
}

TEST_F(Loading, KvBitmapIsTheBuiltInPicture) {
    const Handle bmp = KVBITMAP();
    ASSERT_NE(bmp, 0u);
    EXPECT_EQ(NBMPWIDTH(bmp), 32);
    EXPECT_EQ(NBMPHEIGHT(bmp), 32);
    EXPECT_TRUE(recorded(bmp, "BMP"));
    EXPECT_EQ(color_of(bmp, 0, 0), pf::rgb(192, 192, 192));
    EXPECT_EQ(color_of(bmp, 8, 16), pf::rgb(255, 0, 0));
    EXPECT_EQ(color_of(bmp, 15, 10), pf::rgb(255, 255, 255));
    pf::gfx::write_png(*pf::bitmap_pixels(bmp), picture_path("kvbitmap.png"));
    // Handles that name no live bitmap report a size of 0.
    EXPECT_EQ(NBMPWIDTH(0), 0);
    EXPECT_EQ(NBMPHEIGHT(0x12345), 0);
    DELETEOBJECT(bmp);
}

TEST_F(Loading, DibSectionsShareTheirMemoryInEitherRowOrder) {
    for (auto rows : {pf::gfx::RowOrder::BottomUp, pf::gfx::RowOrder::TopDown}) {
        const bool bottom_up_rows = rows == pf::gfx::RowOrder::BottomUp;
        // A negative height asks for top-down rows.
        Header h{.width = 2, .height = bottom_up_rows ? 2 : -2, .bpp = 32};
        const Bytes header = header_bytes(h);
        void* bits = nullptr;
        const Handle section = pf::create_dib_section(0, header, &bits);
        ASSERT_NE(section, 0u);
        ASSERT_NE(bits, nullptr);
        auto* mem = static_cast<std::uint32_t*>(bits);
        // The bitmap's recorded bits pointer is the very memory handed back to the caller.
        EXPECT_EQ(pf::bitmap_info(section)->bits, bits);
        // Memory row 0 is the bottom row of a bottom-up section, the top row otherwise.
        mem[0] = 0x00FF0000;
        const int first_row_y = bottom_up_rows ? 1 : 0;
        EXPECT_EQ(color_of(section, 0, first_row_y), pf::rgb(255, 0, 0));
        // Drawing on the bitmap lands in the memory.
        const Handle dc = pf::create_compatible_dc(0);
        const Handle old = pf::select_object(dc, section);
        const Handle blue = pf::create_solid_brush(pf::rgb(0, 0, 255));
        pf::fill_rect(dc, pf::Rect{0, 0, 2, 1}, blue); // the top row
        // In a 2 x 2 section at 32 bpp a row is 2 words. The top row is memory row 1 (offset 2)
        // when bottom-up, and row 0 when top-down.
        const std::uint32_t* top = mem + (bottom_up_rows ? 2 : 0);
        EXPECT_EQ(top[0] & 0xFFFFFF, 0x0000FFu);
        EXPECT_EQ(top[1] & 0xFFFFFF, 0x0000FFu);
        // And copying from it reads the memory, rows the right way up.
        Canvas canvas(2, 2);
        // Copying into the canvas must place rows by picture position, whichever order memory
        // holds them in.
        pf::bit_blt(canvas.dc(), 0, 0, 2, 2, dc, 0, 0, pf::rop::src_copy);
        EXPECT_EQ(canvas.at(1, 0), pf::rgb(0, 0, 255));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(canvas.at(x, y), color_of(section, x, y));
        pf::select_object(dc, old);
        pf::delete_dc(dc);
        pf::delete_object(blue);
        pf::delete_object(section);
    }
    // Set to non-null so the check below can see a failed call clear it.
    void* bits = reinterpret_cast<void*>(1);
    Header h24{.width = 2, .height = 2, .bpp = 24};
    EXPECT_EQ(pf::create_dib_section(0, header_bytes(h24), &bits), 0u);
    EXPECT_EQ(bits, nullptr);
    // Three bytes cannot hold a 40-byte header.
    EXPECT_EQ(pf::create_dib_section(0, Bytes{40, 0, 0}, &bits), 0u);
    EXPECT_EQ(pf::create_dib_section(0, 0, pf::gfx::RowOrder::TopDown, &bits), 0u);
}

TEST_F(Loading, GetDibBitsCompletesTheHeaderAndReturnsAllFourBytes) {
    const Handle bmp = bitmap_of(3, 2, {0x11223344, 0x55667788, 0x99AABBCC, 1, 2, 3});
    // 40 header bytes plus 8 for a two-entry table, which the 1-bit request below relies on.
    Bytes header = header_bytes(Header{.width = 0, .height = 0, .bpp = 0});
    header.resize(40 + 8, 0);
    // With an empty buffer the call fills in the header and answers the number of scan lines, 2.
    EXPECT_EQ(pf::get_dib_bits(bmp, 0, 2, {}, header), 2) << "a null buffer answers the height";
    auto info = pf::gfx::parse_dib_header(header);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 3);
    EXPECT_EQ(info->height, 2);
    EXPECT_EQ(info->bpp, 32);
    // 3 pixels * 4 bytes * 2 rows = 24.
    EXPECT_EQ(info->size_image, 24u);
    Bytes bits(24);
    EXPECT_EQ(pf::get_dib_bits(bmp, 0, 2, bits, header), 2);
    // Bottom row first; every byte of the pixel, the fourth included.
    EXPECT_EQ(bits[0], 1);
    // Bytes 12-23 are the top row. Byte 3 of the first pixel, 0x11223344, is 0x11.
    EXPECT_EQ(bits[12 + 3], 0x11);
    EXPECT_EQ(bits[12 + 4 + 3], 0x55);
    // One scan line from the top (scan 1 of a bottom-up layout).
    Bytes line(12);
    // Asking for 5 lines from scan 1 yields only the one that exists. Scan 1 is the top row, and
    // line[8] is the low byte of 0x99AABBCC.
    EXPECT_EQ(pf::get_dib_bits(bmp, 1, 5, line, header), 1);
    EXPECT_EQ(line[8], 0xCC);
    Bytes small(11);
    // One scan line needs 12 bytes, so 11 gets nothing.
    EXPECT_EQ(pf::get_dib_bits(bmp, 1, 1, small, header), 0) << "buffer too short";
    // A 1-bit request gets its two-colour table written after the header.
    Bytes mono = header_bytes(Header{.width = 0, .height = 0, .bpp = 1});
    mono.resize(40 + 8);
    EXPECT_EQ(pf::get_dib_bits(bmp, 0, 2, {}, mono), 2);
    // The second table entry starts at byte 44, and its first byte is 0xFF.
    EXPECT_EQ(mono[40 + 4], 0xFF) << "the second entry is white";
    Bytes no_room = header_bytes(Header{.width = 0, .height = 0, .bpp = 8});
    // This header is only 40 bytes long, with no space after it for a 256-entry table.
    EXPECT_EQ(pf::get_dib_bits(bmp, 0, 2, {}, no_room), 0) << "no room for the colour table";
    EXPECT_EQ(pf::get_dib_bits(0x12345, 0, 2, {}, header), 0);
    pf::delete_object(bmp);
}

TEST_F(Loading, MemoryBlocksAndCreateDiBitmap) {
    const Handle block = GLOBALALLOC(0x42, 10);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(GLOBALSIZE(block), 10u);
    // A new block reads back as all zero bytes.
    EXPECT_EQ(GLOBALBYTES(block), std::string(10, '\0'));
    EXPECT_TRUE(GLOBALFREE(block));
    // A freed block reports a size of 0.
    EXPECT_EQ(GLOBALSIZE(block), 0u);
    // 2^40 bytes, about a terabyte, must be refused.
    EXPECT_EQ(GLOBALALLOC(0, std::size_t{1} << 40), 0u) << "absurd sizes are refused";

    Header h{.width = 2, .height = 1, .bpp = 24};
    // Two 3-byte pixels make a 6-byte row, padded to 8.
    const Bytes bits = bottom_up({bgr({kRed, kBlue})});
    const Handle bmp = CREATEDIBITMAP(0, as_text(header_bytes(h)), 4, as_text(bits));
    EXPECT_EQ(color_of(bmp, 1, 0), colour(kBlue));
    // With no bits, the bitmap is still created, and its pixels read as black.
    const Handle blank = CREATEDIBITMAP(0, as_text(header_bytes(h)), 0, "");
    EXPECT_EQ(color_of(blank, 1, 0), 0u);
    // A single byte is far short of the 8 bytes the 2 x 1 image needs.
    EXPECT_EQ(CREATEDIBITMAP(0, as_text(header_bytes(h)), 4, "\x01"), 0u) << "bits cut short";
    EXPECT_EQ(CREATEDIBITMAP(0, as_text(header_bytes(h)), 4, as_text(bits), 1), 0u);
    pf::delete_object(bmp);
    pf::delete_object(blank);
}

} // namespace
