// TBrush and TPen: sharing, stock and pattern brushes, pattern pixels, failures.
#include "classes/brush.h"
#include "function/resources.h"
#include "platform/gdi.h"
#include "platform/gfx/bmp.h"
#include "platform/gfx/png_file.h"
#include "platform/gfx/surface.h"
#include "winapi/gdiobj.h"

#include "resources/resources_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

using namespace korvel;
using korvel::testing::ResourceTest;

// Every test below runs on the ResourceTest fixture and adds nothing of its own to it.
class Brushes : public ResourceTest {};
namespace pf = korvel::platform;

namespace {

using Pattern = std::array<const char*, 8>;
// L light grey, W white, D grey.
const std::array<Pattern, 4> kPatterns = {{
    {"LLLLLLLL", "LWLWLWLW", "LLLLLLLL", "LWLWLWLW", "LLLLLLLL", "LWLWLWLW", "LLLLLLLL",
     "LWLWLWLW"},
    {"LDDDLDDD", "WWWWWWWL", "WLLLLLLD", "WLLLLLLD", "LDDDDDDD", "WWWLWWWW", "LLLDWLLL",
     "LLLDWLLL"},
    {"WWWWWWWL", "WLLLLLLD", "WLLLLLLD", "WLLLLLLD", "WLLLLLLD", "WLLLLLLD", "WLLLLLLD",
     "LDDDDDDD"},
    {"WLWLWLWL", "LWLWLWLW", "WLWLWLWL", "LWLWLWLW", "WLWLWLWL", "LWLWLWLW", "WLWLWLWL",
     "LWLWLWLW"},
}};

// Maps a letter of kPatterns to its colour: 'W' gives 0xFFFFFF, 'D' gives 0x808080, and any other
// letter, 'L' included, gives 0xC0C0C0.
Color letter_color(char c) {
    return c == 'W' ? 0xFFFFFF : c == 'D' ? 0x808080 : 0xC0C0C0;
}

// Compares shared pointers rather than handles, so two cache entries that hold the same handle
// (both 0, or the same stock brush) are still told apart.
bool cached(const std::shared_ptr<TBrush>& b) {
    const auto& c = TBrush::aBrushes();
    return std::find(c.begin(), c.end(), b) != c.end();
}

// What a brush paints over a w x h memory bitmap, with the brush origin at `org`.
pf::gfx::Surface painted(Handle brush, int w, int h, pf::Point org = {}) {
    // Paints into a fresh 32-bit memory bitmap, so each result shows only what the brush drew, at
    // the given origin.
    const Handle dc = pf::create_compatible_dc(0);
    const Handle bmp = pf::create_bitmap(w, h, 1, 32, nullptr);
    const Handle old = pf::select_object(dc, bmp);
    EXPECT_TRUE(SETBRUSHORGEX(dc, org.x, org.y));
    EXPECT_TRUE(pf::fill_rect(dc, pf::Rect{0, 0, w, h}, brush));
    // The old object goes back into the DC before the pixels are read, so the bitmap is no longer
    // selected when get_bitmap_pixels reads it.
    pf::select_object(dc, old);
    pf::gfx::Surface s = pf::gfx::Surface::create(w, h);
    // Pixels come back in one flat buffer, w per row; pixel (x, y) sits at index y * w + x.
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w * h));
    EXPECT_TRUE(pf::get_bitmap_pixels(bmp, px));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.row(y)[x] = px[static_cast<std::size_t>(y * w + x)];
    // Only the bitmap and the DC made here are freed; the brush stays with its caller.
    pf::delete_object(bmp);
    pf::delete_dc(dc);
    return s;
}

Color color_at(const pf::gfx::Surface& s, int x, int y) {
    // The top byte of the pixel is masked off, so results compare equal to plain 0xRRGGBB-style
    // constants whatever that byte holds.
    return pf::gfx::color_from_pixel(s.pixel(x, y) & 0x00FFFFFF);
}

// Writes a 32-bit BMP file of the given pixels (colours, top row first).
void write_bmp_file(const std::string& name, int w, int h, const std::vector<Color>& colors) {
    pf::gfx::Surface s = pf::gfx::Surface::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.row(y)[x] = pf::gfx::pixel_from_color(colors[static_cast<std::size_t>(y * w + x)]);
    pf::gfx::DibInfo layout;
    layout.bpp = 24;
    auto bytes = pf::gfx::write_bmp(s, layout);
    // An ASSERT inside a void helper returns only from the helper, so a failed write_bmp leaves
    // the file unwritten and lets the test go on.
    ASSERT_TRUE(bytes.ok());
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes->data()),
               static_cast<std::streamsize>(bytes->size()));
}

} // namespace

TEST_F(Brushes, StockColoursAreSharedAndNeverDeleted) {
    // Each colour is paired with the stock-object index whose brush it must reuse instead of
    // creating a new one.
    const std::pair<Color, int> cases[] = {{0xFFFFFF, WHITE_BRUSH},
                                           {0x000000, BLACK_BRUSH},
                                           {0xC0C0C0, LTGRAY_BRUSH},
                                           {0x808080, GRAY_BRUSH},
                                           {0x404040, DKGRAY_BRUSH}};
    for (auto [color, index] : cases) {
        SCOPED_TRACE(color);
        auto a = TBrush::New(std::nullopt, color);
        auto b = TBrush::New(std::nullopt, color);
        EXPECT_EQ(a, b);
        // Both requests share one object, so its count is 2 after two News.
        EXPECT_EQ(a->nCount, 2);
        EXPECT_TRUE(a->lSystem);
        EXPECT_EQ(a->hBrush, GETSTOCKOBJECT(index));
        a->End();
        b->End();
        // After the last End the entry leaves the cache, but the next line shows the stock brush
        // itself is still a live brush.
        EXPECT_FALSE(cached(a));
        EXPECT_EQ(pf::object_type(GETSTOCKOBJECT(index)), pf::GdiType::Brush);
    }
    // The style keyword "NULL" gives the stock hollow brush, which is also never deleted.
    auto hollow = TBrush::New("NULL");
    EXPECT_EQ(hollow->hBrush, GETSTOCKOBJECT(NULL_BRUSH));
    EXPECT_TRUE(hollow->lSystem);
    hollow->End();
    EXPECT_EQ(pf::object_type(GETSTOCKOBJECT(NULL_BRUSH)), pf::GdiType::Brush);
}

TEST_F(Brushes, EveryNewIsMatchedByOneEnd) {
    // Baseline count of live GDI objects, so that the three requests below can be shown to create
    // exactly one brush.
    const std::size_t live = pf::live_gdi_objects();
    constexpr int n = 3;
    std::shared_ptr<TBrush> first = TBrush::New(std::nullopt, 0x123457);
    for (int i = 1; i < n; ++i)
        EXPECT_EQ(TBrush::New(std::nullopt, 0x123457), first);
    EXPECT_EQ(first->nCount, n);
    EXPECT_FALSE(first->lSystem);
    const Handle h = first->hBrush;
    EXPECT_EQ(pf::brush_info(h)->color, 0x123457u);
    EXPECT_EQ(pf::live_gdi_objects(), live + 1);
    for (int i = 1; i < n; ++i) {
        first->End();
        // Each End before the last only lowers the count; the handle must still be a brush.
        EXPECT_EQ(pf::object_type(h), pf::GdiType::Brush) << "deleted early at End " << i;
    }
    first->End();
    EXPECT_EQ(pf::object_type(h), pf::GdiType::None);
    // The last End deletes the handle, sets hBrush to 0 and drops the cache entry.
    EXPECT_EQ(first->hBrush, 0u);
    EXPECT_FALSE(cached(first));
    // A new request after the last End makes a new brush.
    auto again = TBrush::New(std::nullopt, 0x123457);
    EXPECT_NE(again, first);
    again->End();
}

TEST_F(Brushes, StyleKeywords) {
    struct Case {
        const char* style;
        int pattern; // 1..4, or 0
        int hatch;   // 0..5, or -1
    };
    // Keywords match by abbreviation: "BR" is BRICKS, "" and "S" are STIPPLE, "T" is TILED, "TA"
    // is TABS. Longer words that are not keywords, such as "horizontal", "STIPPLES" and "Bricks",
    // give no brush at all.
    const Case cases[] = {
        {"BR", 2, -1},   {"", 1, -1}, {"S", 1, -1},          {"T", 3, -1},        {"TA", 4, -1},
        {"TABS", 4, -1}, {"H", 0, 0}, {"VERT", 0, 1},        {"F", 0, 2},         {"BD", 0, 3},
        {"CROSS", 0, 4}, {"D", 0, 5}, {"horizontal", 0, -1}, {"STIPPLES", 0, -1}, {"Bricks", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        auto b = TBrush::New(c.style, 0x0000FF);
        if (c.pattern > 0) {
            ASSERT_NE(b->hBrush, 0u);
            // Pattern brushes report style 3 and hatch brushes report style 2.
            EXPECT_EQ(pf::brush_info(b->hBrush)->style, 3);
            ASSERT_NE(b->hBitmap, 0u);
            // pattern runs from 1 to 4 and indexes kPatterns from 0; for example, "T" has pattern
            // 3 and so uses kPatterns[2], the TILED rows.
            const auto& rows = kPatterns[static_cast<std::size_t>(c.pattern - 1)];
            pf::gfx::Surface s = painted(b->hBrush, 8, 8);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    ASSERT_EQ(color_at(s, x, y), letter_color(rows[static_cast<std::size_t>(y)][x]))
                        << x << "," << y;
        } else if (c.hatch >= 0) {
            ASSERT_NE(b->hBrush, 0u);
            const auto info = pf::brush_info(b->hBrush);
            EXPECT_EQ(info->style, 2);
            EXPECT_EQ(info->hatch, c.hatch);
            EXPECT_EQ(info->color, 0x0000FFu);
        } else {
            EXPECT_EQ(b->hBrush, 0u); // no keyword and no pattern file
        }
        EXPECT_FALSE(b->lSystem);
        b->End();
    }
    // A hatch without colour is black.
    auto black = TBrush::New("CROSS");
    EXPECT_EQ(pf::brush_info(black->hBrush)->color, 0u);
    black->End();
}

TEST_F(Brushes, PatternPixelsFollowTheBrushOrigin) {
    constexpr int w = 20, h = 12, scale = 6;
    // Each of the 4 styles gets a column and each of the 2 origins a row; every cell is the w x h
    // painting plus a 1-pixel margin, all enlarged by scale. That gives 4 * 22 * 6 = 528 by 2 * 14
    // * 6 = 168 pixels.
    pf::gfx::Surface sheet = pf::gfx::Surface::create(4 * (w + 2) * scale, 2 * (h + 2) * scale);
    std::fill(sheet.row(0), sheet.row(0) + sheet.width() * sheet.height(), 0x00000080u);
    const char* styles[] = {"STIPPLE", "BRICKS", "TILED", "TABS"};
    for (int n = 0; n < 4; ++n) {
        auto b = TBrush::New(styles[n]);
        const auto& rows = kPatterns[static_cast<std::size_t>(n)];
        int row = 0;
        for (pf::Point org : {pf::Point{0, 0}, pf::Point{3, 2}}) {
            SCOPED_TRACE(std::string(styles[n]) + " origin " + std::to_string(org.x));
            pf::gfx::Surface s = painted(b->hBrush, w, h, org);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // In C++, % of a negative number is negative, so 8 is added and % taken again
                    // to land in 0..7. With origin (3, 2) and pixel (1, 0), the row is ((0 - 2) %
                    // 8 + 8) % 8 = 6 and the column is ((1 - 3) % 8 + 8) % 8 = 6.
                    const char letter = rows[static_cast<std::size_t>(((y - org.y) % 8 + 8) % 8)]
                                            [((x - org.x) % 8 + 8) % 8];
                    ASSERT_EQ(color_at(s, x, y), letter_color(letter)) << x << "," << y;
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx)
                            sheet.row((row * (h + 2) + 1 + y) * scale +
                                      dy)[(n * (w + 2) + 1 + x) * scale + dx] = s.pixel(x, y);
                }
            ++row;
        }
        b->End();
    }
    // The sheet is written out for a person to look at; the checks above are what decide the test.
    pf::gfx::write_png(sheet, korvel::testing::picture_path("patterns.png"));
}

TEST_F(Brushes, RepeatedPatternRequestSharesTheBrush) {
    auto a = TBrush::New("TABS");
    const Handle brush = a->hBrush, bitmap = a->hBitmap;
    auto b = TBrush::New("TABS");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->nCount, 2);
    // Sharing leaves the first holder's handle unchanged.
    EXPECT_EQ(a->hBrush, brush); // the first holder keeps a working brush
    EXPECT_EQ(pf::object_type(brush), pf::GdiType::Brush);
    a->End();
    EXPECT_EQ(pf::object_type(brush), pf::GdiType::Brush);
    b->End();
    EXPECT_EQ(pf::object_type(brush), pf::GdiType::None);
    // The pattern's bitmap belongs to the brush and is deleted together with it at the last End.
    EXPECT_EQ(pf::object_type(bitmap), pf::GdiType::None);
}

TEST_F(Brushes, EndRemovesItsOwnCacheEntry) {
    // Two failed brushes share the handle 0.
    auto a = TBrush::New("no such style");
    auto b = TBrush::New("another one");
    ASSERT_EQ(a->hBrush, 0u);
    ASSERT_EQ(b->hBrush, 0u);
    b->End();
    EXPECT_TRUE(cached(a));
    EXPECT_FALSE(cached(b));
    // The second request returns a again, so a holds two counts, hence the two Ends below.
    EXPECT_EQ(TBrush::New("no such style"), a);
    a->End();
    a->End();
    EXPECT_FALSE(cached(a));

    // Two descriptions that end up with the same stock brush.
    auto white = TBrush::New(std::nullopt, 0xFFFFFF);
    auto alsoWhite = TBrush::New(std::nullopt, 0xFFFFFF, "unused.bmp");
    // A different description (here, a file name) gets its own entry, even though both entries end
    // up with the same stock handle.
    ASSERT_NE(white, alsoWhite);
    ASSERT_EQ(white->hBrush, alsoWhite->hBrush);
    alsoWhite->End();
    // Ending alsoWhite removes only its own entry; white stays findable and is requested once more
    // below, hence its two Ends.
    EXPECT_TRUE(cached(white));
    EXPECT_EQ(TBrush::New(std::nullopt, 0xFFFFFF), white);
    white->End();
    white->End();
}

TEST_F(Brushes, BrushFromABitmapOwnsIt) {
    const Handle bmp = KVBRUSHES(3);
    auto b = TBrush::New(std::nullopt, std::nullopt, std::nullopt, std::nullopt, bmp);
    // The brush's file name is the handle written in decimal, and a repeated request with the same
    // handle shares the brush.
    EXPECT_EQ(b->cBmpFile, std::to_string(bmp));
    EXPECT_EQ(b->hBitmap, bmp);
    ASSERT_NE(b->hBrush, 0u);
    EXPECT_EQ(TBrush::New(std::nullopt, std::nullopt, std::nullopt, std::nullopt, bmp), b);
    EXPECT_EQ(color_at(painted(b->hBrush, 8, 8), 7, 7), 0x808080u);
    b->End();
    // The first End only lowers the count, so the bitmap survives; the last End deletes it,
    // because the brush owns the bitmap it was given.
    EXPECT_EQ(pf::object_type(bmp), pf::GdiType::Bitmap);
    b->End();
    EXPECT_EQ(pf::object_type(bmp), pf::GdiType::None);
}

TEST_F(Brushes, PatternFilesAndResources) {
    const std::vector<Color> px = {0x0000FF, 0x00FF00, 0xFF0000, 0x000000, 0xFFFFFF, 0x808080};
    write_bmp_file("pat.BMP", 3, 2, px);
    std::filesystem::copy_file("pat.BMP", "pat.png");

    auto check_tiles = [&](const std::shared_ptr<TBrush>& b) {
        ASSERT_NE(b->hBrush, 0u);
        pf::gfx::Surface s = painted(b->hBrush, 7, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(color_at(s, x, y), px[static_cast<std::size_t>((y % 2) * 3 + x % 3)]);
    };
    auto plain = TBrush::New(std::nullopt, std::nullopt, "pat.BMP");
    check_tiles(plain);
    // A style that matches no keyword falls back to the file.
    auto styled = TBrush::New("no keyword", std::nullopt, "pat.BMP");
    check_tiles(styled);

    auto missing = TBrush::New(std::nullopt, std::nullopt, "missing.bmp");
    // Same bytes as pat.BMP under a .png name, and it gives no brush.
    auto otherFormat = TBrush::New(std::nullopt, std::nullopt, "pat.png");
    auto resource = TBrush::New(std::nullopt, std::nullopt, std::nullopt, "BRICKRES");
    for (const auto& b : {missing, otherFormat, resource}) {
        EXPECT_EQ(b->hBrush, 0u);
        EXPECT_EQ(b->hBitmap, 0u);
        // Failed requests still get a cache entry with a count of 1, so each needs its End.
        EXPECT_EQ(b->nCount, 1);
        EXPECT_TRUE(cached(b));
    }
    // Not a BMP at all.
    std::ofstream("junk.bmp") << "not a picture";
    auto junk = TBrush::New(std::nullopt, std::nullopt, "junk.bmp");
    EXPECT_EQ(junk->hBrush, 0u);

    for (const auto& b : {plain, styled, missing, otherFormat, resource, junk})
        b->End();
}

TEST_F(Brushes, ResizedBrushes) {
    const Handle bmp = pf::create_bitmap(100, 50, 1, 32, nullptr);
    auto b = TBrush::New(std::nullopt, std::nullopt, std::nullopt, std::nullopt, bmp);
    struct Case {
        int w, h;
        Opt<int> mode;
        int expectW, expectH;
    };
    // The sizes RESIZEBITMAP gives, its percentage (a width with a height of 0) included.
    const Case cases[] = {{40, 40, 3, 40, 20},  {40, 40, 2, 80, 40}, {40, 40, 1, 40, 40},
                          {40, 40, {}, 40, 40}, {0, 0, {}, 100, 50}, {30, 25, 9, 50, 25},
                          {50, 0, {}, 50, 25},  {0, 0, 1, 100, 50}};
    for (const Case& c : cases) {
        auto r = b->Resized(c.w, c.h, c.mode);
        // Resized always gives a new brush and never returns the original.
        ASSERT_NE(r, b);
        ASSERT_NE(r->hBrush, 0u) << c.w << "x" << c.h;
        const auto info = pf::bitmap_info(r->hBitmap);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->width, c.expectW) << c.w << "x" << c.h;
        EXPECT_EQ(info->height, c.expectH) << c.w << "x" << c.h;
        // The pattern is RESIZEBITMAP's picture, recorded as its own.
        const auto& r_entries = KvResources();
        const auto e =
            std::find_if(r_entries.begin(), r_entries.end(),
                         [&](const ResourceEntry& x) { return x.hHandle == r->hBitmap; });
        ASSERT_NE(e, r_entries.end());
        EXPECT_EQ(e->cType, "BMP -> ResizeImg");
        r->End();
    }
    // Without a size the bitmap keeps its own, and its pixels come through.
    std::vector<std::uint32_t> px(100 * 50);
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = i % 100 < 50 ? 0x00FF0000 : 0x000000FF;
    ASSERT_TRUE(pf::set_bitmap_pixels(bmp, px));
    auto same = b->Resized();
    std::vector<std::uint32_t> out(100 * 50);
    ASSERT_TRUE(pf::get_bitmap_pixels(same->hBitmap, out));
    EXPECT_EQ(out[10] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(out[4990] & 0xFFFFFF, 0x0000FFu);
    same->End();
    // Resizing leaves the source bitmap's size as it was.
    EXPECT_EQ(pf::bitmap_info(b->hBitmap)->width, 100);
    // A brush without a pattern gives a brush without handle.
    auto solid = TBrush::New(std::nullopt, 0x010101);
    // A solid brush has no pattern to resize, so the result carries handle 0 but still needs its
    // End.
    auto none = solid->Resized(10, 10);
    EXPECT_EQ(none->hBrush, 0u);
    none->End();
    solid->End();
    b->End();
}

TEST_F(Brushes, FailedDeleteIsLogged) {
    auto b = TBrush::New(std::nullopt, 0x654321);
    const Handle h = b->hBrush;
    const Handle dc = pf::create_compatible_dc(0);
    // While the brush is selected into a DC it cannot be deleted, so End's DeleteObject fails.
    const Handle old = pf::select_object(dc, h);
    b->End();
    EXPECT_EQ(pf::object_type(h), pf::GdiType::Brush);
    // regex_match must cover the whole file, so the log holds exactly one line: date and time, the
    // message, a tab, the handle, a tab and CRLF.
    EXPECT_TRUE(std::regex_match(
        read_file("resources.txt"),
        std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d: DeleteObject\( ::hBrush \) failed from )"
                   R"(TBrush:End\(\)\t)" +
                   std::to_string(h) + "\t\r\n")))
        << read_file("resources.txt");
    pf::select_object(dc, old);
    pf::delete_dc(dc);
    // Once deselected, the brush that End failed to delete can be deleted by hand.
    EXPECT_TRUE(DELETEOBJECT(h));
}

TEST_F(Brushes, SourceText) {
    auto bricks = TBrush::New("BRICKS");
    EXPECT_EQ(bricks->cGenPRG("oBr"), "DEFINE BRUSH oBr STYLE 'BRICKS'");
    auto red = TBrush::New(std::nullopt, 0x0000FF);
    // Without a name the variable is oBrush; the colour 0x0000FF is written as nRGB( 255, 0, 0 ),
    // so its low byte is red.
    EXPECT_EQ(red->cGenPRG(), "DEFINE BRUSH oBrush COLOR nRGB( 255, 0, 0 )");
    auto file = TBrush::New(std::nullopt, std::nullopt, "a.bmp", "RES");
    // When both a file and a resource are given, only the file is written.
    EXPECT_EQ(file->cGenPRG(), "DEFINE BRUSH oBrush FILE 'a.bmp'");
    for (const auto& b : {bricks, red, file})
        b->End();
}

TEST_F(Brushes, Pens) {
    // The default pen has style 0, width 1 and colour 0.
    auto def = TPen::New();
    auto info = pf::pen_info(def->hPen);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->style, 0);
    EXPECT_EQ(info->width, 1);
    EXPECT_EQ(info->color, 0u);
    auto red = TPen::New(2, 3, 0x0000FF);
    info = pf::pen_info(red->hPen);
    EXPECT_EQ(info->style, 2);
    EXPECT_EQ(info->width, 3);
    EXPECT_EQ(info->color, 0x0000FFu);
    const Handle h = red->hPen;
    red->End();
    EXPECT_EQ(red->hPen, 0u);
    EXPECT_EQ(pf::object_type(h), pf::GdiType::None);
    // End has already zeroed hPen, so this Release finds nothing to delete.
    red->Release(); // a second release does nothing
    def->End();

    // For a device the width is in points: width x (pixels per inch / 72), truncated.
    auto printer = std::make_shared<TDevice>();
    printer->nLogPixelY = 600;
    auto screen = std::make_shared<TDevice>(); // 96 pixels per inch
    struct Case {
        std::shared_ptr<TDevice> device;
        int width, expect;
    };
    // For example, 3 points at 600 dpi is 3 * 600 / 72 = 25, and 1 point is 600 / 72 = 8.33,
    // truncated to 8. At 96 dpi 3 points become 4 and 1 point becomes 1; with no device the width
    // stays as given.
    const Case cases[] = {{printer, 3, 25}, {printer, 1, 8}, {screen, 3, 4},
                          {screen, 1, 1},   {nullptr, 3, 3}, {printer, 0, 0}};
    for (const Case& c : cases) {
        auto p = TPen::New(0, c.width, 0, c.device);
        EXPECT_EQ(p->nWidth, c.expect) << c.width;
        EXPECT_EQ(pf::pen_info(p->hPen)->width, c.expect) << c.width;
        EXPECT_EQ(p->oDevice, c.device);
        p->End();
    }
}
