// TBitmap, the picture control: its sizes, scrolling by lines, pages, the thumb and the ends
// (with the child controls following the picture), zoomed pictures drawn opaque and keyed on a
// colour (pixels checked), and loads that fail leaving the picture as it was.
#include "classes/bitmap.h"
#include "classes/dialog.h"
#include "classes/say.h"
#include "classes/scrollbar.h"
#include "classes/window.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/gfx/png_file.h"
#include "platform/gfx/surface.h"
#include "platform/scroll_bar.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "support/bmp_file.h"
#include "support/error_recording.h"
#include "support/headless.h"
#include "support/script.h"
#include "winapi/app.h"
#include "winapi/bitmaps.h"
#include "winapi/wndfunc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace korvel;
namespace pf = korvel::platform;
using korvel_test::Bytes;

namespace {

// A 24-bit BMP file image of w x h pixels; `color` gives 0x00RRGGBB at (x, y) from the top.
Bytes bmp24(int w, int h, const std::function<std::uint32_t(int, int)>& color) {
    korvel_test::Header hd;
    hd.width = w;
    hd.height = h;
    Bytes pixels;
    const int stride = (w * 3 + 3) / 4 * 4;
    for (int y = h - 1; y >= 0; --y) {
        Bytes row;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = color(x, y);
            korvel_test::u8(row, c);
            korvel_test::u8(row, c >> 8);
            korvel_test::u8(row, c >> 16);
        }
        row.resize(static_cast<std::size_t>(stride), 0);
        korvel_test::append(pixels, row);
    }
    return korvel_test::bmp_file(korvel_test::header_bytes(hd), pixels);
}

// A 32-bit BMP file image; `argb` gives 0xAARRGGBB at (x, y) from the top.
Bytes bmp32(int w, int h, const std::function<std::uint32_t(int, int)>& argb) {
    korvel_test::Header hd;
    hd.width = w;
    hd.height = h;
    hd.bpp = 32;
    Bytes pixels;
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x)
            korvel_test::u32(pixels, argb(x, y));
    return korvel_test::bmp_file(korvel_test::header_bytes(hd), pixels);
}

// A 32-bit BMP file image whose pixels all carry the alpha `alpha`.
Bytes bmp32(int w, int h, const std::function<std::uint32_t(int, int)>& color, unsigned alpha) {
    return bmp32(w, h, [&](int x, int y) { return color(x, y) | (alpha << 24); });
}

// Pixel (x, y) of a picture of at most 256 x 256 is (x, y, 0x40): a pixel on the screen names
// the pixel of the picture shown there.
Bytes coordinates(int w, int h) {
    return bmp24(w, h,
                 [](int x, int y) { return static_cast<std::uint32_t>(x << 16 | y << 8 | 0x40); });
}

std::string write_file(const std::string& name, const Bytes& bytes) {
    std::ofstream f(name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    return name;
}

std::string as_text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

Bytes plain(int w, int h, std::uint32_t rgb = 0x00336699) {
    return bmp24(w, h, [rgb](int, int) { return rgb; });
}

class BitmapControl : public korvel_test::ErrorRecordingTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        record_errors();
    }
    void TearDown() override {
        korvel_test::destroy_framework_windows();
        pump();
        HeadlessTest::TearDown();
        korvel_test::forget_framework_windows();
        restore_error_handler();
        EXPECT_TRUE(errors.empty());
    }

    // A white popup window at (50, 50) with the outer size asked for, in pixels.
    static std::shared_ptr<TWindow> make_window(int width = 400, int height = 300) {
        auto w = std::make_shared<TWindow>();
        w->New(50, 50, 50 + height - 1, 50 + width - 1, "Pictures",
               WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr, nullptr, nullptr, nullptr,
               std::nullopt, std::nullopt, 0, 0x00FFFFFF, nullptr, std::nullopt, std::nullopt,
               std::nullopt, std::nullopt, std::nullopt, true);
        return w;
    }

    // A borderless control at (10, 10) of the parent, in pixels.
    static std::shared_ptr<TBitmap> make_bitmap(const std::shared_ptr<TWindow>& parent,
                                                const std::string& file, int width, int height,
                                                bool lScroll) {
        auto b = std::make_shared<TBitmap>();
        b->New(10, 10, width, height, std::nullopt, file, true, parent, {}, {}, lScroll, false,
               nullptr, false, {}, true);
        return b;
    }

    static void pump() {
        pf::Message m;
        while (pf::peek_message(&m, 0, 0, 0, pf::PeekMode::Remove)) {
            if (m.message == WM_QUIT) break;
            pf::translate_message(m);
            pf::dispatch_message(m);
        }
    }

    // The colour 0x00BBGGRR of the control's client pixel (x, y) on the screen.
    static Color pixel(const TBitmap& b, const pf::gfx::Surface& screen, int x, int y) {
        const pf::Point o = pf::client_to_screen(b.hWnd, {0, 0});
        return pf::gfx::color_from_pixel(screen.pixel(o.x + x, o.y + y) & 0x00FFFFFF);
    }

    // Takes the thumb of the control's own bar at the start of its track with the mouse and
    // drags it `distance` pixels along the bar, far past its end when that is large.
    static void drag_thumb(const TBitmap& b, bool lVertical, int distance) {
        constexpr int kArrow = 16;
        const pf::Rect c = pf::client_rect(b.hWnd);
        const pf::Point o = pf::client_to_screen(b.hWnd, {0, 0});
        const pf::Point grab = lVertical ? pf::Point{o.x + c.width() + 8, o.y + kArrow + 3}
                                         : pf::Point{o.x + kArrow + 3, o.y + c.height() + 8};
        const pf::Point to =
            lVertical ? pf::Point{grab.x, grab.y + distance} : pf::Point{grab.x + distance, grab.y};
        // The pointer goes past the windows once the bar holds it.
        bool moved = false;
        pf::set_idle_handler([&] {
            if (moved) return false;
            moved = true;
            pf::inject_pointer_move(to);
            pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, to);
            return true;
        });
        pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, grab);
        pump();
        pf::set_idle_handler(nullptr);
    }
};

// ---- sizes ---------------------------------------------------------------------------------

TEST_F(BitmapControl, SizesFollowThePictureTheParentAndTheZoom) {
    const std::string big = write_file("bmpctl_300x200.bmp", plain(300, 200));
    auto parent = make_window(200, 150);
    // No size: the picture's, at most the parent's.
    auto b = std::make_shared<TBitmap>();
    b->New(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, big, false,
           parent);
    EXPECT_EQ(b->TWindow::nWidth(), 200);
    EXPECT_EQ(b->TWindow::nHeight(), 150);
    // The derived sizes are the picture's, times the zoom.
    EXPECT_EQ(b->nWidth(), 300);
    EXPECT_EQ(b->nHeight(), 200);
    EXPECT_EQ(b->nXExtra(), 200 - 150 + 1);
    EXPECT_EQ(b->nYExtra(), 300 - 200 + 1);
    EXPECT_EQ(b->Zoom(2), 2);
    EXPECT_EQ(b->nWidth(), 600);
    EXPECT_EQ(b->nHeight(), 400);
    // Nothing is drawn, and nothing measured, at a zoom of 0 or less.
    b->Zoom(-1);
    EXPECT_EQ(b->nWidth(), 0);
    // Without a picture: 100 x 100, and derived sizes 0. Rows and columns are cells of 14 x 8.
    auto none = std::make_shared<TBitmap>();
    none->New(2, 3, std::nullopt, std::nullopt, std::nullopt, "bmpctl_missing.bmp", false, parent);
    EXPECT_EQ(none->TWindow::nWidth(), 100);
    EXPECT_EQ(none->TWindow::nHeight(), 100);
    EXPECT_EQ(none->nWidth(), 0);
    EXPECT_EQ(none->nTop, 28);
    EXPECT_EQ(none->nLeft, 24);
    EXPECT_EQ(none->hBitmap, 0u);
    // In design mode the sizes are the control's own.
    none->lDrag = true;
    EXPECT_EQ(none->nWidth(), 100);
}

TEST_F(BitmapControl, CenterPlacesThePictureInTheParentsClientArea) {
    const std::string file = write_file("bmpctl_40x20.bmp", plain(40, 20));
    auto parent = make_window(300, 200);
    auto b = make_bitmap(parent, file, 100, 100, false);
    b->Center();
    const RectList client = GETCLIENTRECT(parent->hWnd);
    const RectList r = GETCOORS(b->hWnd);
    EXPECT_EQ(r[0], (client[2] - 20) / 2);
    EXPECT_EQ(r[1], (client[3] - 40) / 2);
    EXPECT_EQ(b->TWindow::nWidth(), 40);
    EXPECT_EQ(b->TWindow::nHeight(), 20);
}

// A control of a dialog waits for the dialog's window, then scrolls with its own bars.
TEST_F(BitmapControl, ARedefinedControlIsCompletedByItsDialog) {
    auto w = make_window(600, 400);
    auto dlg = std::make_shared<TDialog>();
    dlg->New(0, 0, 0, 0, "Picture", Value{}, std::nullopt, false, std::nullopt, std::nullopt,
             std::nullopt, nullptr, w, true, nullptr, nullptr, std::nullopt, 420, 320);
    auto b = std::make_shared<TBitmap>();
    b->ReDefine(300, std::nullopt, "  " + write_file("bmpctl_dialog.bmp", plain(100, 250)) + " ",
                dlg, {}, {}, true);
    EXPECT_EQ(b->hWnd, 0u);
    ASSERT_NE(b->hBitmap, 0u); // the name is trimmed
    b->nTop = 10;
    b->nLeft = 10;
    b->nBottom = 209;
    b->nRight = 159;
    dlg->Activate({}, {}, {}, false, {}, false);
    pump();
    ASSERT_NE(b->hWnd, 0u);
    EXPECT_EQ(pf::get_parent(b->hWnd), dlg->hWnd);
    auto vbar = std::dynamic_pointer_cast<TScrollBar>(b->oVScroll);
    ASSERT_TRUE(vbar);
    // 250 rows in a client area of 200 less the horizontal bar.
    EXPECT_EQ(vbar->GetRange(), (std::array<int, 2>{0, 250 - 184}));
    pf::send_message(b->hWnd, WM_KEYDOWN, 34, 0); // page down
    EXPECT_EQ(b->nX, -66);
    EXPECT_EQ(vbar->GetPos(), 66);
}

// ---- scrolling -----------------------------------------------------------------------------

// A picture 100 wide and 250 tall in a scrolling control of 150 x 200, whose client area inside
// the two bars is 134 x 184: it overhangs by 66 rows and fits horizontally.
class Scrolling : public BitmapControl {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(BitmapControl::SetUp());
        parent = make_window();
        b = make_bitmap(parent, write_file("bmpctl_tall.bmp", plain(100, 250)), 150, 200, true);
        ASSERT_TRUE(b->hWnd);
        vbar = std::dynamic_pointer_cast<TScrollBar>(b->oVScroll);
        hbar = std::dynamic_pointer_cast<TScrollBar>(b->oHScroll);
        ASSERT_TRUE(vbar && hbar);
    }
    std::shared_ptr<TWindow> parent;
    std::shared_ptr<TBitmap> b;
    std::shared_ptr<TScrollBar> vbar, hbar;
};

TEST_F(Scrolling, RangesFollowTheOverhang) {
    ASSERT_EQ(pf::client_rect(b->hWnd), (pf::Rect{0, 0, 134, 184}));
    EXPECT_EQ(vbar->GetRange(), (std::array<int, 2>{0, 66}));
    EXPECT_EQ(hbar->GetRange(), (std::array<int, 2>{0, 0}));
    // Zoomed twice, it overhangs both ways, each by what lies beyond the client area.
    b->Zoom(2);
    EXPECT_EQ(vbar->GetRange(), (std::array<int, 2>{0, 500 - 184}));
    EXPECT_EQ(hbar->GetRange(), (std::array<int, 2>{0, 200 - 134}));
    // Stretched, nothing overhangs.
    b->lStretch = true;
    b->ScrollAdjust();
    EXPECT_EQ(vbar->GetRange()[1], 0);
    EXPECT_EQ(hbar->GetRange()[1], 0);
}

TEST_F(Scrolling, TheDownKeyStopsWhenTheBottomEdgeIsReached) {
    for (int i = 0; i < 3; ++i)
        pf::send_message(b->hWnd, WM_KEYDOWN, 40, 0);
    EXPECT_EQ(b->nX, -3);
    for (int i = 0; i < 80; ++i)
        pf::send_message(b->hWnd, WM_KEYDOWN, 40, 0);
    EXPECT_EQ(b->nX, -66); // 250 + nX = 184: the picture's bottom at the client area's bottom
    pf::send_message(b->hWnd, WM_KEYDOWN, 38, 0); // up
    EXPECT_EQ(b->nX, -65);
    for (int i = 0; i < 80; ++i)
        pf::send_message(b->hWnd, WM_KEYDOWN, 38, 0);
    EXPECT_EQ(b->nX, 0);
    // Without scrolling the keys do nothing to the picture.
    b->lScroll = false;
    pf::send_message(b->hWnd, WM_KEYDOWN, 40, 0);
    EXPECT_EQ(b->nX, 0);
}

TEST_F(Scrolling, EveryScrollCodeMovesThePictureAndTheBar) {
    struct Case {
        int code;
        int pos; // thumb position, in the high word
        int start;
        int want_x;
        int want_bar;
    };
    const Case cases[] = {
        {1, 0, 0, -1, 1},      // line down
        {0, 0, -5, -4, 4},     // line up
        {0, 0, 0, 0, 0},       // line up at the top stays
        {3, 0, 0, -66, 66},    // page down: a page of 183, 66 hidden below it
        {2, 0, -50, 0, 0},     // page up
        {7, 0, 0, -66, 66},    // bottom: the last rows at the client area's bottom
        {6, 0, -30, 0, 0},     // top
        {4, 20, 0, -20, 20},   // thumb released
        {5, 33, -20, -33, 33}, // thumb dragged
        {4, 100, 0, -66, 66},  // a thumb beyond the range stops at the bottom edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        b->nX = c.start;
        vbar->SetPos(-c.start);
        const LResult r =
            pf::send_message(b->hWnd, WM_VSCROLL, static_cast<WParam>(c.code | (c.pos << 16)), 0);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(b->nX, c.want_x);
        EXPECT_EQ(vbar->GetPos(), c.want_bar);
    }
    // Codes without a meaning go on to the default handling.
    EXPECT_FALSE(b->VScroll(8, 0));
}

TEST_F(Scrolling, PageDownOnAPictureThatFitsLeavesIt) {
    ASSERT_TRUE(b->LoadFromString(as_text(plain(100, 150))));
    EXPECT_EQ(vbar->GetRange()[1], 0);
    b->PageDown();
    EXPECT_EQ(b->nX, 0);
    b->ScrollUp();
    EXPECT_EQ(b->nX, 0);
    b->VScroll(7, 0); // the bottom of a picture that fits is its top
    EXPECT_EQ(b->nX, 0);
}

TEST_F(Scrolling, AResizeKeepsThePictureWithinItsOverhang) {
    b->VScroll(7, 0);
    ASSERT_EQ(b->nX, -66);
    MOVEWINDOW(b->hWnd, 10, 10, 150, 230, true); // 36 rows left hidden below 214
    EXPECT_EQ(b->nX, -36);
    EXPECT_EQ(vbar->GetRange(), (std::array<int, 2>{0, 36}));
    EXPECT_EQ(vbar->GetPos(), 36);
    MOVEWINDOW(b->hWnd, 10, 10, 150, 300, true); // all of it in sight
    EXPECT_EQ(b->nX, 0);
    EXPECT_EQ(vbar->GetRange()[1], 0);
}

TEST_F(Scrolling, TheThumbOffsetStaysWithinThePicture) {
    // Steps so large that position times step passes the int range.
    b->nVStep = 1 << 20;
    b->ScrollAdjust();
    EXPECT_EQ(vbar->GetRange(), (std::array<int, 2>{0, 1})); // one step, a partial one
    for (const int pos : {1, 3000, 70000, -5, -3000}) {
        SCOPED_TRACE(pos);
        b->VScroll(pf::scroll_wparam(4, pos), 0);
        EXPECT_EQ(b->nX, pos > 0 ? -66 : 0);
    }
}

// The picture's origin comes back to the control's corner after a reload and when stretching
// is switched on: the child controls come back with it.
TEST_F(Scrolling, ChildControlsGoBackWhenTheOffsetsAreReset) {
    auto say = std::make_shared<TSay>();
    say->New(
        40, 30, [] { return std::string("child"); }, b, std::nullopt, nullptr, false, false, false,
        true);
    ASSERT_TRUE(say->hWnd);
    const auto at = [&] {
        const RectList r = GETCOORS(say->hWnd);
        return std::array<int, 2>{r[0], r[1]};
    };
    struct Reset {
        const char* what;
        std::function<void()> reset;
    };
    const Reset resets[] = {
        {"reload", [&] { EXPECT_TRUE(b->ReLoad()); }},
        {"picture from a text", [&] { EXPECT_TRUE(b->LoadFromString(as_text(plain(100, 250)))); }},
        {"stretch switched on",
         [&] {
             b->lStretch = true;
             b->ScrollAdjust();
         }},
    };
    for (const Reset& r : resets) {
        SCOPED_TRACE(r.what);
        b->lStretch = false;
        b->Zoom(1);
        b->Zoom(2); // 200 x 500: both ways
        b->PageDown();
        b->PageRight();
        ASSERT_LT(b->nX, 0);
        ASSERT_LT(b->nY, 0);
        ASSERT_EQ(at(), (std::array<int, 2>{40 + b->nX, 30 + b->nY}));
        r.reset();
        EXPECT_EQ(b->nX, 0);
        EXPECT_EQ(b->nY, 0);
        EXPECT_EQ(at(), (std::array<int, 2>{40, 30}));
        EXPECT_EQ(vbar->GetPos(), 0);
        EXPECT_EQ(hbar->GetPos(), 0);
    }
}

TEST_F(Scrolling, ChildControlsMoveByWhatThePictureMoved) {
    b->Zoom(2); // 200 x 500 in 150 x 200: both ways
    auto say = std::make_shared<TSay>();
    say->New(
        40, 30, [] { return std::string("child"); }, b, std::nullopt, nullptr, false, false, false,
        true);
    ASSERT_TRUE(say->hWnd);
    const auto at = [&] {
        const RectList r = GETCOORS(say->hWnd);
        return std::array<int, 2>{r[0], r[1]};
    };
    ASSERT_EQ(at(), (std::array<int, 2>{40, 30}));
    // Right at the left edge scrolls nothing: the child stays.
    b->HScroll(0, 0);
    EXPECT_EQ(b->nY, 0);
    EXPECT_EQ(at(), (std::array<int, 2>{40, 30}));
    b->HScroll(1, 0); // one column to the left
    EXPECT_EQ(b->nY, -1);
    EXPECT_EQ(at(), (std::array<int, 2>{40, 29}));
    b->HScroll(3, 0); // a page to the left
    EXPECT_EQ(at(), (std::array<int, 2>{40, 30 + b->nY}));
    b->HScroll(6, 0);
    EXPECT_EQ(at(), (std::array<int, 2>{40, 30}));
    b->VScroll(3, 0); // a page down
    EXPECT_LT(b->nX, 0);
    EXPECT_EQ(at(), (std::array<int, 2>{40 + b->nX, 30}));
    b->VScroll(6, 0);
    EXPECT_EQ(at(), (std::array<int, 2>{40, 30}));
}

// ---- what is on screen at the ends ----------------------------------------------------------

// However the picture is taken to its end, the client area inside the bars shows its last rows
// and columns at its bottom and right edges, no background past them, and the bars stand at
// their ends. A 145 x 195 picture overhangs the 134 x 184 client area of a 150 x 200 control by
// 11 both ways; a 100 x 250 one by 66 rows only.
TEST_F(BitmapControl, EveryWayToTheEndShowsThePicturesLastRowsAndColumns) {
    auto parent = make_window();
    constexpr Color white = 0x00FFFFFF;
    struct Way {
        const char* what;
        std::function<void(TBitmap&)> go;
    };
    const Way ways[] = {
        {"bottom and right codes",
         [](TBitmap& b) {
             b.VScroll(7, 0);
             b.HScroll(7, 0);
         }},
        {"pages",
         [](TBitmap& b) {
             for (int i = 0; i < 3; ++i) {
                 b.PageDown();
                 b.PageRight();
             }
         }},
        {"lines",
         [](TBitmap& b) {
             for (int i = 0; i < 100; ++i) {
                 b.ScrollUp();
                 b.ScrollLeft();
             }
         }},
        {"keys",
         [](TBitmap& b) {
             pf::send_message(b.hWnd, WM_KEYDOWN, 34, 0); // page down
             for (int i = 0; i < 100; ++i)
                 pf::send_message(b.hWnd, WM_KEYDOWN, 40, 0);
             b.PageRight();
         }},
        {"thumbs dragged past the end",
         [](TBitmap& b) {
             drag_thumb(b, true, 400);
             drag_thumb(b, false, 400);
         }},
    };
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{145, 195}, {100, 250}}) {
        const std::string file = write_file(
            "bmpctl_" + std::to_string(w) + "x" + std::to_string(h) + ".bmp", coordinates(w, h));
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(way.what) + ", " + file);
            auto b = make_bitmap(parent, file, 150, 200, true);
            const pf::Rect c = pf::client_rect(b->hWnd);
            ASSERT_EQ(c, (pf::Rect{0, 0, 134, 184}));
            way.go(*b);
            pump();
            const pf::gfx::Surface screen = pf::snapshot_screen();
            if (way.what == ways[0].what && w == 145)
                pf::gfx::write_png(screen, "bitmapctrl_end_145x195.png");
            // The picture's pixel (x0 + x, y0 + y) at client pixel (x, y).
            const int x0 = std::max(0, w - c.width()), y0 = std::max(0, h - c.height());
            for (int y = 0; y < c.height(); ++y)
                for (int x = 0; x < c.width(); ++x) {
                    const bool inside = x0 + x < w && y0 + y < h;
                    ASSERT_EQ(pixel(*b, screen, x, y),
                              inside ? pf::rgb(x0 + x, y0 + y, 0x40) : white)
                        << x << "," << y;
                }
            for (const auto& bar : {b->oVScroll, b->oHScroll}) {
                const auto sb = std::dynamic_pointer_cast<TScrollBar>(bar);
                EXPECT_EQ(sb->GetPos(), sb->GetRange()[1]);
            }
            b->End();
        }
    }
}

// ---- painting ------------------------------------------------------------------------------

// A 4 x 4 picture: a magenta key colour around a 2 x 2 red block.
Bytes keyed_picture() {
    return bmp24(4, 4, [](int x, int y) {
        const bool inner = x >= 1 && x <= 2 && y >= 1 && y <= 2;
        return inner ? 0x00FF0000u : 0x00FF00FFu;
    });
}

TEST_F(BitmapControl, AZoomedPictureIsDrawnOpaqueOrKeyedOnItsCornerColour) {
    auto parent = make_window();
    auto b = make_bitmap(parent, write_file("bmpctl_keyed.bmp", keyed_picture()), 40, 40, false);
    constexpr Color red = 0x000000FF, magenta = 0x00FF00FF, white = 0x00FFFFFF;
    b->Zoom(3);
    pump();
    pf::gfx::Surface screen = pf::snapshot_screen();
    // Opaque: 12 x 12 pixels, the key colour shown, the parent's background beyond.
    EXPECT_EQ(pixel(*b, screen, 1, 1), magenta);
    EXPECT_EQ(pixel(*b, screen, 4, 4), red);
    EXPECT_EQ(pixel(*b, screen, 8, 8), red);
    EXPECT_EQ(pixel(*b, screen, 10, 10), magenta);
    EXPECT_EQ(pixel(*b, screen, 12, 12), white);

    b->lTransparent = true;
    b->Refresh();
    pump();
    screen = pf::snapshot_screen();
    pf::gfx::write_png(screen, "bitmapctrl_keyed_zoom3.png");
    // Keyed: the whole picture, three times as large, with the background where the key was.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool inner = x >= 3 && x < 9 && y >= 3 && y < 9;
            ASSERT_EQ(pixel(*b, screen, x, y), inner ? red : white) << x << "," << y;
        }
    EXPECT_EQ(pixel(*b, screen, 20, 20), white);
}

TEST_F(BitmapControl, AScrolledPictureIsDrawnAtItsOffsets) {
    auto parent = make_window();
    // Rows of colour: row y is (y, 0, 0) red steps; the first column marks the left edge.
    const Bytes rows = bmp24(60, 120, [](int x, int y) {
        return x == 0 ? 0x000000FFu : static_cast<std::uint32_t>(y) << 16;
    });
    auto b = make_bitmap(parent, write_file("bmpctl_rows.bmp", rows), 50, 80, true);
    b->VScroll(static_cast<WParam>(4 | (17 << 16)), 0);
    b->HScroll(1, 0);
    pump();
    const pf::gfx::Surface screen = pf::snapshot_screen();
    EXPECT_EQ(b->nX, -17);
    EXPECT_EQ(b->nY, -1);
    EXPECT_EQ(pixel(*b, screen, 0, 0), pf::rgb(17, 0, 0));
    EXPECT_EQ(pixel(*b, screen, 0, 5), pf::rgb(22, 0, 0));
}

TEST_F(BitmapControl, AnAlphaPictureIsDrawnAtTheSameScrolledPositionAsAnOpaqueOne) {
    auto parent = make_window();
    auto b = make_bitmap(parent, "", 50, 80, true);
    const Bytes image = bmp32(
        60, 120, [](int x, int y) { return static_cast<std::uint32_t>(y << 16 | x << 8); }, 255);
    ASSERT_TRUE(b->LoadFromString(as_text(image)));
    ASSERT_TRUE(b->lHasAlpha);
    b->VScroll(static_cast<WParam>(4 | (17 << 16)), 0);
    b->HScroll(1, 0);
    const bool was = SETALPHA(false);
    b->Refresh();
    pump();
    const pf::gfx::Surface opaque = pf::snapshot_screen();
    SETALPHA(true);
    b->Refresh();
    pump();
    const pf::gfx::Surface blended = pf::snapshot_screen();
    SETALPHA(was);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {5, 9}, {20, 40}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        const Color want = pf::rgb(17 + y, 1 + x, 0);
        EXPECT_EQ(pixel(*b, opaque, x, y), want);
        EXPECT_EQ(pixel(*b, blended, x, y), want);
    }
}

// Only the part of an alpha picture in sight is blended, sampled as the whole would be: zoomed
// three times and scrolled by odd amounts, an opaque alpha picture looks exactly as it does drawn
// opaque, everywhere in the client area.
TEST_F(BitmapControl, ABlendedZoomedPictureLinesUpWithTheOpaqueOne) {
    auto parent = make_window();
    auto b = make_bitmap(parent, "", 90, 70, true);
    const Bytes image = bmp32(
        41, 37,
        [](int x, int y) { return static_cast<std::uint32_t>(y * 5 << 16 | x * 6 << 8 | 7); }, 255);
    ASSERT_TRUE(b->LoadFromString(as_text(image)));
    ASSERT_TRUE(b->lHasAlpha);
    b->Zoom(3);
    b->VScroll(pf::scroll_wparam(4, 13), 0);
    b->HScroll(pf::scroll_wparam(4, 29), 0);
    ASSERT_EQ(b->nX, -13);
    ASSERT_EQ(b->nY, -29);
    const bool was = SETALPHA(false);
    b->Refresh();
    pump();
    const pf::gfx::Surface opaque = pf::snapshot_screen();
    SETALPHA(true);
    b->Refresh();
    pump();
    const pf::gfx::Surface blended = pf::snapshot_screen();
    SETALPHA(was);
    const pf::Rect c = pf::client_rect(b->hWnd);
    ASSERT_EQ(pixel(*b, opaque, 0, 0), pf::rgb(4 * 5, 9 * 6, 7)); // picture pixel (9, 4)
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            ASSERT_EQ(pixel(*b, blended, x, y), pixel(*b, opaque, x, y)) << x << "," << y;
}

// A picture with alpha drawn larger than 4096 x 4096 is still blended: its transparent half lets
// the parent's white through, where an opaque drawing would show black.
TEST_F(BitmapControl, AnAlphaPictureDrawnVeryLargeIsStillBlended) {
    auto parent = make_window();
    auto b = make_bitmap(parent, "", 150, 200, true);
    // Two rows: opaque red over fully transparent.
    const Bytes image = bmp32(2, 2, [](int, int y) { return y == 0 ? 0xFFFF0000u : 0u; });
    ASSERT_TRUE(b->LoadFromString(as_text(image)));
    ASSERT_TRUE(b->lHasAlpha);
    b->Zoom(2100); // 4200 x 4200, the rows meeting at 2100
    b->VScroll(pf::scroll_wparam(4, 2050), 0);
    ASSERT_EQ(b->nX, -2050);
    const bool was = SETALPHA(true);
    b->Refresh();
    pump();
    const pf::gfx::Surface screen = pf::snapshot_screen();
    SETALPHA(was);
    constexpr Color red = 0x000000FF, white = 0x00FFFFFF;
    for (const int x : {0, 70, 133}) {
        EXPECT_EQ(pixel(*b, screen, x, 0), red);
        EXPECT_EQ(pixel(*b, screen, x, 49), red);
        EXPECT_EQ(pixel(*b, screen, x, 50), white);
        EXPECT_EQ(pixel(*b, screen, x, 183), white);
    }
}

// ---- loading -------------------------------------------------------------------------------

TEST_F(BitmapControl, FailedLoadsKeepThePicture) {
    auto parent = make_window();
    auto b = make_bitmap(parent, write_file("bmpctl_keep.bmp", plain(30, 20)), 50, 50, true);
    const Handle first = b->hBitmap;
    ASSERT_NE(first, 0u);
    struct Case {
        const char* what;
        std::function<bool()> load;
    };
    const Case cases[] = {
        {"empty text", [&] { return b->LoadFromString(""); }},
        {"not a bitmap", [&] { return b->LoadFromString("BM this is no picture"); }},
        {"truncated", [&] { return b->LoadFromString(as_text(plain(8, 8)).substr(0, 40)); }},
        {"missing file", [&] { return b->LoadImage(std::string(), "bmpctl_nowhere.bmp"); }},
        {"missing resource", [&] { return b->ReLoad("NO_SUCH_PICTURE"); }},
        {"empty clipboard", [&] { return b->LoadFromClipboard(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.load());
        EXPECT_EQ(b->hBitmap, first);
        EXPECT_EQ(pf::object_type(first), pf::GdiType::Bitmap);
        EXPECT_EQ(b->cBmpFile, "bmpctl_keep.bmp");
    }
    // A good image replaces the picture and frees the old one.
    ASSERT_TRUE(b->LoadFromString(as_text(plain(70, 90))));
    EXPECT_NE(b->hBitmap, first);
    EXPECT_EQ(pf::object_type(first), pf::GdiType::None);
    EXPECT_EQ(b->nWidth(), 70);
    // Through the clipboard: a copy goes there, and another control takes it.
    ASSERT_TRUE(b->CopyToClipboard());
    auto other = make_bitmap(parent, "", 50, 50, false);
    ASSERT_TRUE(other->LoadFromClipboard());
    EXPECT_NE(other->hBitmap, b->hBitmap);
    EXPECT_EQ(other->nHeight(), 90);
}

TEST_F(BitmapControl, APictureObjectWithoutWindowLoadsAndEnds) {
    auto b = std::make_shared<TBitmap>();
    b->Define(std::nullopt, write_file("bmpctl_define.bmp", plain(12, 7)));
    EXPECT_EQ(b->hWnd, 0u);
    const Handle h = b->hBitmap;
    ASSERT_NE(h, 0u);
    EXPECT_EQ(b->nWidth(), 12);
    EXPECT_EQ(b->cBmpFile, "bmpctl_define.bmp");
    EXPECT_TRUE(b->End());
    EXPECT_EQ(b->hBitmap, 0u);
    EXPECT_EQ(pf::object_type(h), pf::GdiType::None);
}

// The property editor's button for "cBmpFile": a file chosen in the file dialog is loaded.
TEST_F(BitmapControl, InspectingTheFileAsksForABmpFileAndLoadsIt) {
    auto parent = make_window();
    auto b = make_bitmap(parent, write_file("bmpctl_before.bmp", plain(20, 20)), 50, 50, false);
    write_file("bmpctl_after.bmp", plain(33, 44));
    const Handle before = b->hBitmap;
    EXPECT_TRUE(b->Inspect("nTop").IsAbsent());
    const Value editor = b->Inspect("cBmpFile");
    ASSERT_TRUE(editor.IsCallback());
    std::string title;
    {
        korvel_test::Script s;
        s.key(VK_ESCAPE);
        EXPECT_TRUE((*editor.AsCallback())({}).IsAbsent());
        EXPECT_EQ(b->hBitmap, before);
        s.then([&] {
             title = pf::window_text(pf::get_active_window());
             // The name as the user would type it into the field.
             pf::set_window_text(pf::dialog_item(pf::get_active_window(), 1152),
                                 "bmpctl_after.bmp");
         }).key(VK_RETURN);
        const Value chosen = (*editor.AsCallback())({});
        ASSERT_TRUE(chosen.IsText());
        EXPECT_EQ(std::filesystem::path(chosen.AsText()).filename(), "bmpctl_after.bmp");
    }
    EXPECT_EQ(title, "Select a BMP file");
    EXPECT_NE(b->hBitmap, before);
    EXPECT_EQ(b->nWidth(), 33);
    EXPECT_EQ(b->nHeight(), 44);
}

} // namespace
