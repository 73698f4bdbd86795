// The extended folder on a headless screen: construction, selection and visibility through the
// real window, painting checked on pixels in all four layouts, the mouse, and a long random run.
// One file because its tests share the folder fixture and the pixel checks of the four layouts.
#include "classes/folderex.h"
#include "classes/font.h"
#include "classes/window.h"
#include "function/errsys.h"
#include "platform/gdi.h"
#include "platform/gfx/bmp.h"
#include "platform/gfx/png_file.h"
#include "platform/gfx/surface.h"
#include "platform/handles.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "support/headless.h"
#include "support/pixel_compare.h"
#include "winapi/app.h"
#include "winapi/native.h"
#include "winapi/wndfunc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

using namespace korvel;
namespace pf = korvel::platform;
namespace gfx = korvel::platform::gfx;

namespace {

constexpr Color kOutline = 0x7B6D63;

std::string temp_dir() {
    static const std::string dir = [] {
        auto p = std::filesystem::temp_directory_path() /
                 ("korvel_folder_" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p.string();
    }();
    return dir;
}

// A 16 x 16 premultiplied-alpha bitmap: an opaque green disc on a transparent surround.
std::string write_alpha_bitmap(const std::string& name, std::uint32_t rgb) {
    gfx::Surface s = gfx::Surface::create(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if ((x - 7.5) * (x - 7.5) + (y - 7.5) * (y - 7.5) <= 36)
                s.row(y)[x] = 0xFF000000u | rgb;
    gfx::DibInfo request;
    request.bpp = 32;
    auto bytes = gfx::write_bmp(s, request);
    const std::string path = temp_dir() + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes->data()),
              static_cast<std::streamsize>(bytes->size()));
    return path;
}

class Folder : public korvel_test::HeadlessTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        bitmap = write_alpha_bitmap("tab.bmp", 0x00C000);
        hover = write_alpha_bitmap("hover.bmp", 0x0000FF);
    }
    void TearDown() override {
        korvel_test::destroy_framework_windows();
        pump();
        HeadlessTest::TearDown();
        korvel_test::forget_framework_windows();
    }

    static void pump() {
        pf::Message m;
        while (pf::peek_message(&m, 0, 0, 0, pf::PeekMode::Remove)) {
            if (m.message == WM_QUIT) break;
            if (pf::is_dialog_message(m.window, m)) continue;
            pf::translate_message(m);
            pf::dispatch_message(m);
        }
    }

    std::shared_ptr<TWindow> make_window(int width, int height) {
        auto w = std::make_shared<TWindow>();
        w->New(0, 0, height - 1, width - 1, "Folder", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
               nullptr, nullptr, nullptr, nullptr, std::nullopt, std::nullopt, 0, 0x00FFFFFF,
               nullptr, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
        return w;
    }

    std::shared_ptr<TFolderEx> make_folder(const std::shared_ptr<TWindow>& parent,
                                           const char* layout, int tabs = 6,
                                           bool with_bitmaps = true, int width = 500,
                                           int height = 300) {
        ValueList prompts, bitmaps;
        const char* names[] = {"Opction 1", "Option 2", "Option 3", "Option 4",
                               "Option 5",  "Option 6", "Seven",    "Eight"};
        for (int i = 0; i < tabs; ++i) {
            prompts.push_back(Value(names[i % 8]));
            if (with_bitmaps) bitmaps.push_back(Value(bitmap));
        }
        auto f = std::make_shared<TFolderEx>();
        f->New(0, 0, width, height, parent, Value(bitmaps), true, false, Value(prompts),
               std::nullopt, {}, std::nullopt, {}, {}, {}, Value(ValueList(8, Value(1))), false,
               std::nullopt, std::nullopt, {}, false, layout,
               [](TFolderEx& fo, int n, int) { fo.HideTab(n); });
        for (int i = 1; i <= tabs; ++i)
            f->SetBrightBmp(Value(hover), i);
        pump();
        return f;
    }

    static gfx::Surface pixels(const TFolderEx& f) { return pf::snapshot_window(f.hWnd); }
    static Color at(const gfx::Surface& s, int x, int y) {
        return gfx::color_from_pixel(s.pixel(x, y));
    }

    std::string bitmap, hover;
};

TEST_F(Folder, ConstructionMakesOneHiddenPagePerTabAndShowsTheSelectedOne) {
    auto w = make_window(900, 400);
    auto f = make_folder(w, "TOP", 6, true, 800);
    ASSERT_EQ(f->aDialogs.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(f->aDialogs[static_cast<std::size_t>(i)]);
        EXPECT_EQ(f->aDialogs[static_cast<std::size_t>(i)]->cVarName,
                  "Page" + std::to_string(i + 1));
        EXPECT_EQ(pf::is_visible(f->aDialogs[static_cast<std::size_t>(i)]->hWnd), i == 0);
    }
    EXPECT_EQ(pf::class_name_of(f->hWnd), "TFOLDEREX");
    // The default parent is the folder's parent again, not its last page.
    EXPECT_EQ(GETWNDDEFAULT(), w);
    EXPECT_TRUE(f->oGeometry.has_rows());
    EXPECT_EQ(f->aPos()[0].x, 3);
    EXPECT_EQ(f->aPos()[0].y, 1);
}

TEST_F(Folder, AFolderWithoutTabsIsRefused) {
    auto w = make_window(300, 200);
    std::vector<ErrorRecord> errors;
    ErrorCallback old = SetErrorBlock([&](const ErrorRecord& e) {
        errors.push_back(e);
        return Value(false);
    });
    auto f = std::make_shared<TFolderEx>();
    f->New(0, 0, 200, 100, w, {}, true, false, Value(ValueList{}));
    SetErrorBlock(old);
    EXPECT_EQ(f->hWnd, 0u);
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(Folder, SelectedTabOpensIntoItsPageAndUnselectedTabsSitOnTheFrameLine) {
    auto w = make_window(600, 400);
    auto f = make_folder(w, "TOP");
    const gfx::Surface s = pixels(*f);
    const int H = f->nFolderHeight;
    const TabPos sel = f->aPos()[0], other = f->aPos()[1];
    const int e = sel.y + H;
    // Under an unselected tab, the page frame's top line in the outline colour.
    EXPECT_EQ(at(s, other.x + f->aSizes()[1] / 2, e - 1), kOutline);
    // Under the selected tab, the opening in the page colour.
    EXPECT_EQ(at(s, sel.x + f->aSizes()[0] / 2, e - 1), 0xFFFFFFu);
    // The selected tab's gold band near its top.
    const Color band = at(s, sel.x + 6, sel.y + 2);
    EXPECT_GT(pf::red_of(band), 190);
    EXPECT_GT(pf::green_of(band), 160);
    EXPECT_LT(pf::blue_of(band), 60);
    gfx::write_png(s, temp_dir() + "/top.png");
}

TEST_F(Folder, TheTabBitmapIsDrawnWithAlphaAndTheHoverBitmapReplacesIt) {
    auto w = make_window(600, 400);
    auto f = make_folder(w, "TOP");
    const std::optional<BmpPos> p = f->GetBmpPos(2);
    ASSERT_TRUE(p);
    const int cx = static_cast<int>(p->col) + 8, cy = static_cast<int>(p->row) + 8;
    EXPECT_EQ(at(pixels(*f), cx, cy), 0x0000C000u); // the green disc, opaque
    // Its transparent corner lets the tab's gradient through.
    EXPECT_NE(at(pixels(*f), static_cast<int>(p->col), static_cast<int>(p->row)), 0u);
    // Over the bitmap: the hover bitmap (red in 0x00BBGGRR terms, from the blue pixel bytes).
    const pf::Point screen = pf::client_to_screen(f->hWnd, {cx, cy});
    pf::inject_pointer_move(screen);
    pump();
    EXPECT_EQ(f->nOverBmp, 2);
    EXPECT_EQ(at(pixels(*f), cx, cy), gfx::color_from_pixel(0x000000FF));
}

TEST_F(Folder, AClickOnABitmapHidesItsTabAndTheOthersCloseUp) {
    // A second press without moving, later than a double-click, hits what slid under the
    // pointer: in a folder of two rows the five tabs left close up into one row and the page
    // lies under the pointer (nothing more is hidden); in a folder of one row tab 4, as wide as
    // tab 3, takes its place and its bitmap is under the pointer (tab 4 is hidden too).
    struct Case {
        int width;
        std::size_t rows_after;
        std::vector<bool> visible_after_second;
    } cases[] = {
        {500, 1, {true, true, false, true, true, true}},
        {800, 1, {true, true, false, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        auto w = make_window(900, 400);
        auto f = make_folder(w, "TOP", 6, true, c.width);
        const int x4 = f->aPos()[3].x;
        const std::optional<BmpPos> p = f->GetBmpPos(3);
        ASSERT_TRUE(p);
        const pf::Point local{static_cast<int>(p->col) + 8, static_cast<int>(p->row) + 8};
        const pf::Point screen = pf::client_to_screen(f->hWnd, local);
        pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, screen);
        pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, screen);
        pump();
        EXPECT_FALSE(f->aVisible[2]);
        EXPECT_EQ(f->nOption, 1);
        EXPECT_LT(f->aPos()[3].x, x4);
        EXPECT_EQ(f->aOrder().size(), c.rows_after);
        pf::advance_clock(1000);
        pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, screen);
        pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, screen);
        pump();
        EXPECT_EQ(f->aVisible, c.visible_after_second);
        EXPECT_EQ(f->nOption, 1);
        pf::destroy_window(w->hWnd);
        pump();
    }
}

TEST_F(Folder, ClickingATabSelectsItAndShowsItsPage) {
    auto w = make_window(800, 400);
    auto f = make_folder(w, "TOP");
    int from = 0, to = 0;
    f->bAction = [&](int n, int old, TFolderEx&) {
        to = n;
        from = old;
    };
    const TabPos p = f->aPos()[4];
    const pf::Point screen = pf::client_to_screen(f->hWnd, {p.x + 10, p.y + 12});
    pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, screen);
    pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, screen);
    pump();
    EXPECT_EQ(f->nOption, 5);
    EXPECT_EQ(to, 5);
    EXPECT_EQ(from, 1);
    EXPECT_TRUE(pf::is_visible(f->aDialogs[4]->hWnd));
    EXPECT_FALSE(pf::is_visible(f->aDialogs[0]->hWnd));
}

TEST_F(Folder, HidingStopsAtTheLastVisibleTabAndShowingBringsTabsBack) {
    auto w = make_window(800, 400);
    auto f = make_folder(w, "TOP");
    for (int i = 1; i <= 6; ++i)
        f->HideTab(i);
    EXPECT_EQ(std::count(f->aVisible.begin(), f->aVisible.end(), true), 1);
    EXPECT_TRUE(f->aVisible[5]);
    EXPECT_EQ(f->nOption, 6);
    f->ShowTab(3);
    EXPECT_TRUE(f->aVisible[2]);
    EXPECT_EQ(f->aPos()[2].x, 3); // back in its former place, first in the row
}

// A tab too long for the strip is cut to fit on every computation, so hiding, showing and
// resizing still move the tabs around it, and it ends inside the folder.
TEST_F(Folder, AnOverLongTabDoesNotFreezeTheLayout) {
    auto w = make_window(600, 300);
    auto f = std::make_shared<TFolderEx>();
    f->New(0, 0, 300, 200, w, {}, true, false,
           Value(ValueList{"a", std::string(60, 'W'), "bb", "cc"}));
    pump();
    const int width = pf::client_rect(f->hWnd).right;
    ASSERT_EQ(width, 300);
    ASSERT_EQ(f->aLines(), (std::vector<std::vector<int>>{{1}, {2}, {3, 4}}));
    EXPECT_LT(f->aPos()[1].x + f->aSizes()[1], width);
    const TabPos third = f->aPos()[2];

    f->HideTab(3);
    EXPECT_EQ(f->aPos()[3], third); // tab 4 takes the place of tab 3, no hole
    f->ShowTab(3);
    EXPECT_EQ(f->aPos()[2], third);

    pf::move_window(f->hWnd, 0, 0, 450, 200, true);
    pump();
    EXPECT_EQ(f->aPos()[1].x + f->aSizes()[1], 450 - f->nSeparator);
}

// Alt + a letter on a page asks the folder for the tab whose prompt marks it: letters compare
// case-folded, and a character wider than a byte is not taken by its low byte.
TEST_F(Folder, GetHotPosComparesWholeCharactersLowerCased) {
    auto w = make_window(600, 300);
    auto f = std::make_shared<TFolderEx>();
    f->New(0, 0, 500, 200, w, {}, true, false,
           Value(ValueList{"One", "&Abc", "É&Été", "&Œuvre", "&Ärger", "&Жанр", "&Σχήμα"}));
    pump();
    EXPECT_EQ(f->GetHotPos('a'), 2u);
    EXPECT_EQ(f->GetHotPos(0x141), 0u); // L with stroke, low byte 0x41 "A"
    EXPECT_EQ(f->GetHotPos(0xE9), 3u);  // é finds É
    EXPECT_EQ(f->GetHotPos(0x153), 4u); // œ finds Œ
    EXPECT_EQ(f->GetHotPos(0xE4), 5u);  // ä finds Ä
    EXPECT_EQ(f->GetHotPos(0x436), 6u); // ж finds Ж
    EXPECT_EQ(f->GetHotPos(0x3C2), 7u); // ς finds Σ
    EXPECT_EQ(f->GetHotPos(-1), 0u);
}

// When the tabs move under a pointer that stays still, the hover follows what is under the
// pointer now: the tab that slid there is lit (with its bright bitmap when the pointer is on
// it), and a selected tab no longer under the pointer gets its gold band back.
TEST_F(Folder, AfterTheTabsMoveTheHoverFollowsTheStillPointer) {
    auto w = make_window(800, 400);
    auto f = make_folder(w, "TOP", 6, true, 780);
    ASSERT_EQ(f->aLines().size(), 1u);
    const auto press = [&](pf::Point screen) {
        pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, screen);
        pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, screen);
        pump();
    };
    const auto client = [&](pf::Point screen) { return pf::screen_to_client(f->hWnd, screen); };
    // Tabs 3 and 4 have equal sizes: after tab 3 goes, tab 4's bitmap lies where tab 3's was.
    ASSERT_EQ(f->aSizes()[2], f->aSizes()[3]);
    const std::optional<BmpPos> p = f->GetBmpPos(3);
    ASSERT_TRUE(p);
    const pf::Point on_bitmap =
        pf::client_to_screen(f->hWnd, {static_cast<int>(p->col) + 8, static_cast<int>(p->row) + 8});
    pf::inject_pointer_move(on_bitmap);
    pump();
    ASSERT_EQ(f->nOverBmp, 3);
    press(on_bitmap);
    ASSERT_FALSE(f->aVisible[2]);
    EXPECT_EQ(f->nOver, 4);
    EXPECT_EQ(f->nOverBmp, 4);
    const pf::Point c = client(on_bitmap);
    EXPECT_EQ(at(pixels(*f), c.x, c.y), gfx::color_from_pixel(0x000000FF)); // the hover bitmap

    // Shown again by a program, tab 3 slides back under the pointer.
    f->ShowTab(3);
    pump();
    EXPECT_EQ(f->nOver, 3);
    EXPECT_EQ(f->nOverBmp, 3);

    // Over a page there is no tab, whatever was under the pointer before the tabs moved.
    const pf::Point on_page = pf::client_to_screen(f->hWnd, {200, 200});
    pf::inject_pointer_move(on_page);
    pump();
    f->HideTab(5);
    EXPECT_EQ(f->nOver, 0);
    EXPECT_EQ(f->nOverBmp, 0);
}

TEST_F(Folder, ASelectionThatChangesRowsLeavesTheHoverOnTheTabUnderThePointer) {
    auto w = make_window(600, 400);
    auto f = make_folder(w, "TOP", 6, true, 420); // two rows: 1 to 4 and 5, 6
    ASSERT_EQ(f->aLines().size(), 2u);
    const int H = f->nFolderHeight;
    const TabPos five = f->aPos()[4];
    ASSERT_EQ(five.y, 1); // the outer row
    const pf::Point screen = pf::client_to_screen(f->hWnd, {five.x + 10, five.y + 12});
    pf::inject_pointer_move(screen);
    pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, screen);
    pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, screen);
    pump();
    ASSERT_EQ(f->nOption, 5);
    ASSERT_EQ(f->aPos()[4].y, H); // the rows swapped: tab 5 went down next to the pages
    EXPECT_EQ(f->nOver, f->MouseHover(five.y + 12, five.x + 10));
    EXPECT_NE(f->nOver, 5);
    // The selected tab, not under the pointer, shows its gold band.
    const Color band = at(pixels(*f), f->aPos()[4].x + 6, f->aPos()[4].y + 2);
    EXPECT_GT(pf::red_of(band), 190);
    EXPECT_LT(pf::blue_of(band), 60);
}

// A folder defined in a dialog that does not exist yet waits in the dialog's controls with its
// pages built but not created; the dialog makes its window and completes it.
TEST_F(Folder, ARedefinedFolderIsCompletedByItsDialog) {
    auto w = make_window(600, 400);
    auto dlg = std::make_shared<TDialog>();
    dlg->New(0, 0, 0, 0, "Pages", Value{}, std::nullopt, false, std::nullopt, std::nullopt,
             std::nullopt, nullptr, w, true, nullptr, nullptr, std::nullopt, 420, 320);
    auto f = std::make_shared<TFolderEx>();
    f->Redefine(200, dlg, Value(ValueList{Value{}, Value{}, Value{}}), {},
                Value(ValueList{"One", "Two", "Three"}), 22, {}, std::nullopt, {}, {}, {}, {},
                false, std::nullopt, 2, {}, false, "LEFT");
    EXPECT_EQ(f->hWnd, 0u);
    EXPECT_EQ(f->nId, std::optional<std::uint64_t>(200));
    ASSERT_EQ(dlg->aControls.size(), 1u);
    EXPECT_EQ(dlg->aControls[0], f);
    EXPECT_EQ(GETWNDDEFAULT(), dlg); // not the folder's last page
    EXPECT_EQ(f->nLayOut, 2);
    EXPECT_EQ(f->nFolderHeight, 22);
    EXPECT_EQ(f->nOption, 2);
    ASSERT_TRUE(f->oFont);
    EXPECT_EQ(f->oFont->nEscapement.value_or(0), 900); // the prompts read upwards
    ASSERT_EQ(f->aDialogs.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(f->aDialogs[i]);
        EXPECT_EQ(f->aDialogs[i]->hWnd, 0u);
        EXPECT_EQ(f->aDialogs[i]->cVarName, "Page" + std::to_string(i + 1));
        EXPECT_TRUE(f->aDialogs[i]->lTransparent);
        EXPECT_EQ(f->aDialogs[i]->oWnd, f);
    }

    // The program places it in the dialog, which is built here.
    f->nTop = 10;
    f->nLeft = 10;
    f->nBottom = 269;
    f->nRight = 369;
    dlg->Activate({}, {}, {}, false, {}, false);
    pump();
    ASSERT_NE(f->hWnd, 0u);
    EXPECT_EQ(pf::class_name_of(f->hWnd), "TFOLDEREX");
    EXPECT_EQ(pf::get_parent(f->hWnd), dlg->hWnd);
    EXPECT_EQ(pf::get_window_long(f->hWnd, GWL_ID), 200);
    const pf::Rect c = pf::client_rect(f->hWnd);
    EXPECT_EQ(c.width(), 360);
    EXPECT_EQ(c.height(), 260);
    ASSERT_TRUE(f->oGeometry.has_rows());
    EXPECT_EQ(f->aPos()[0], (TabPos{1, f->nSeparator}));
    for (int i = 0; i < 3; ++i) {
        const auto& page = f->aDialogs[static_cast<std::size_t>(i)];
        ASSERT_NE(page->hWnd, 0u);
        EXPECT_EQ(pf::get_parent(page->hWnd), f->hWnd);
        EXPECT_EQ(pf::is_visible(page->hWnd), i == 1) << "page " << i + 1;
    }
    // The selected page lies right of the strip.
    const pf::Rect page = pf::window_rect(f->aDialogs[1]->hWnd);
    EXPECT_EQ(pf::screen_to_client(f->hWnd, {page.left, page.top}).x, 1 + 22 + 1);

    // Pages named by resources keep their names; a tab beyond the names has no page.
    auto g = std::make_shared<TFolderEx>();
    g->Redefine(201, dlg, Value(ValueList{"PAGE1", "PAGE2"}), {}, Value(ValueList{"A", "B", "C"}));
    ASSERT_EQ(g->aDialogs.size(), 3u);
    EXPECT_EQ(g->aDialogs[0]->cResName.AsText(), "PAGE1");
    EXPECT_EQ(g->aDialogs[1]->cResName.AsText(), "PAGE2");
    EXPECT_FALSE(g->aDialogs[2]);
}

// ---- the pictures of the four layouts, pixel by pixel --------------------------------------

struct Band {
    double fraction;
    Color from, to;
};
using Bands = std::vector<Band>;

// The default gradients: the coloured band of the selected tab lies on the outer side, at the
// start of the thickness for TOP and LEFT and at its end for BOTTOM and RIGHT.
const Bands kSelectedTopLeft{{0.25, 0x00D7FF, 0x00ADCD}, {0.75, 0xFFFFFF, 0xFFFFFF}};
const Bands kSelectedBottomRight{{0.75, 0xFFFFFF, 0xFFFFFF}, {0.25, 0x00D7FF, 0x00ADCD}};
const Bands kUnselected{{0.5, 0xFFFFFF, 0xF0F0F0}, {0.5, 0xF0F0F0, 0xC8C8C8}};
constexpr Color kPage = 0xFFFFFF;      // the folder's own brush, under the pages
constexpr Color kText = 0x8B4215;      // an enabled tab's prompt
constexpr Color kTabBitmap = 0x00C000; // the opaque disc of the test's tab bitmap

// The colours of a gradient pattern `h` pixels thick: the bands split h + 1 rows, each band ends
// at its share of them minus one (the last at the end), and within a band each of its n rows
// steps the channels by (difference * 256) / n from the first colour, in 8.8 fixed point.
std::vector<Color> gradient_line(int h, const Bands& bands) {
    std::vector<Color> line(static_cast<std::size_t>(h) + 1, 0);
    const double total = h + 1;
    double start = 0;
    for (std::size_t b = 0; b < bands.size() && start <= h; ++b) {
        const double end =
            b + 1 == bands.size() ? h : std::min<double>(h, start + total * bands[b].fraction - 1);
        const int top = static_cast<int>(start), bottom = static_cast<int>(end), n = bottom - top;
        if (n > 0) {
            int run[3], step[3];
            for (int c = 0; c < 3; ++c) {
                const int from = static_cast<int>((bands[b].from >> (8 * c)) & 0xFF);
                const int to = static_cast<int>((bands[b].to >> (8 * c)) & 0xFF);
                run[c] = from * 256;
                step[c] = (to - from) * 256 / n;
            }
            for (int i = 0; i < n; ++i) {
                const Color colour = pf::rgb(run[0] / 256, run[1] / 256, run[2] / 256);
                const int last = i == n - 1 ? bottom : top + i + 1;
                for (int r = top + i; r <= last; ++r)
                    line[static_cast<std::size_t>(r)] = colour;
                for (int c = 0; c < 3; ++c)
                    run[c] += step[c];
            }
        }
        start = end + 1;
    }
    line.resize(static_cast<std::size_t>(h));
    return line;
}

// Whether `p` is the colour `over` laid on `under` at one coverage (a glyph's edge), both ends
// included.
bool laid_over(Color p, Color over, Color under) {
    double coverage = -1;
    for (int shift : {0, 8, 16}) {
        const int pc = static_cast<int>((p >> shift) & 0xFF),
                  oc = static_cast<int>((over >> shift) & 0xFF),
                  uc = static_cast<int>((under >> shift) & 0xFF);
        if (oc == uc) {
            if (std::abs(pc - uc) > 1) return false;
            continue;
        }
        const double k = static_cast<double>(pc - uc) / (oc - uc);
        if (k < -0.02 || k > 1.02) return false;
        if (coverage < 0)
            coverage = k;
        else if (std::abs(k - coverage) > 0.04)
            return false;
    }
    return true;
}

// Mismatches of a picture against expected colours, reported once with the first of them.
struct Mismatches {
    std::string what;
    long long count = 0, checked = 0;
    pf::Point first{};
    Color seen = 0, wanted = 0;
    void check(const gfx::Surface& s, int x, int y, Color want) {
        ++checked;
        const Color c = gfx::color_from_pixel(s.pixel(x, y));
        if (c == want) return;
        if (count++ == 0) {
            first = {x, y};
            seen = c;
            wanted = want;
        }
    }
};

::testing::AssertionResult none(const Mismatches& m) {
    if (m.checked == 0) return ::testing::AssertionFailure() << m.what << ": nothing checked";
    if (m.count == 0) return ::testing::AssertionSuccess();
    char colours[40];
    std::snprintf(colours, sizeof colours, "0x%06X for 0x%06X", m.seen, m.wanted);
    return ::testing::AssertionFailure()
           << m.what << ": " << m.count << " of " << m.checked << " pixels differ, first at "
           << m.first.x << "," << m.first.y << ": " << colours;
}

// Checks the page frame, the opening under the selected tab and the fill of every visible tab
// against the drawing rules of the folder, whatever the text looks like and wherever it sits.
// All rectangles here include both ends.
void expect_layout_pixels(const gfx::Surface& s, TFolderEx& f) {
    const int H = f.nFolderHeight, W = f.nWidth(), Hf = f.nHeight(),
              R = static_cast<int>(f.aOrder().size());
    const int layout = f.nLayOut;
    const bool horizontal = layout == 1 || layout == 3;
    const auto pos = [&](int n) { return f.aPos()[static_cast<std::size_t>(n - 1)]; };
    const auto size = [&](int n) { return f.aSizes()[static_cast<std::size_t>(n - 1)]; };
    // The first tab of the row (column) at an order position, 1 being next to the pages.
    const auto first_of = [&](int order_position) {
        const int line = f.aOrder()[static_cast<std::size_t>(order_position - 1)];
        return f.aLines()[static_cast<std::size_t>(line - 1)].front();
    };
    const int sel = f.nOption, xs = pos(sel).x, ys = pos(sel).y, ss = size(sel);

    // The frame's outline, its side facing the tabs, and the openings filled with the page
    // brush after it: the page's first line along the strip, and the frame line (with the tab's
    // last rows in TOP) beside the selected tab, from one pixel past its start to one pixel
    // before its end.
    pf::Rect frame; // left, top, right, bottom lines
    std::vector<pf::Rect> openings;
    switch (layout) {
    case 1: { // TOP
        const int e = pos(first_of(1)).y + H;
        frame = {0, e - 1, W - 2, Hf - 1};
        openings = {{3, e, W - 4, e}, {xs + 1, e - 2, xs + ss - 1, e}};
        break;
    }
    case 3: { // BOTTOM
        const int t = Hf - H * R;
        frame = {0, 0, W - 2, t - 1};
        openings = {{3, t - 2, W - 4, t - 2}, {xs + 1, t - 1, xs + ss - 1, t - 1}};
        break;
    }
    case 2: { // LEFT
        const int e = pos(first_of(1)).x + H;
        frame = {e - 1, 0, W - 2, Hf - 1};
        openings = {{e, 3, e, Hf - 4}, {e - 1, ys + 1, e - 1, ys + ss - 1}};
        break;
    }
    default: { // RIGHT
        const int t = W - H * R;
        frame = {0, 0, t - 1, Hf - 1};
        openings = {{t - 2, 3, t - 2, Hf - 4}, {t - 1, ys + 1, t - 1, ys + ss - 1}};
        break;
    }
    }
    const auto opened = [&](int x, int y) {
        for (const pf::Rect& o : openings)
            if (x >= o.left && x <= o.right && y >= o.top && y <= o.bottom) return true;
        return false;
    };

    Mismatches open{"opening"};
    for (const pf::Rect& o : openings)
        for (int y = o.top; y <= o.bottom; ++y)
            for (int x = o.left; x <= o.right; ++x)
                open.check(s, x, y, kPage);
    EXPECT_TRUE(none(open));

    // The frame's four lines away from its rounded corners, and the page just inside them and
    // past its right edge; the line facing the tabs is open beside the selected tab only.
    Mismatches lines{"frame lines"}, inside{"inside the frame"};
    for (int x = frame.left + 3; x <= frame.right - 3; ++x) {
        for (int y : {frame.top, frame.bottom})
            lines.check(s, x, y, opened(x, y) ? kPage : kOutline);
        for (int y : {frame.top + 1, frame.bottom - 1})
            inside.check(s, x, y, kPage);
    }
    for (int y = frame.top + 3; y <= frame.bottom - 3; ++y) {
        for (int x : {frame.left, frame.right})
            lines.check(s, x, y, opened(x, y) ? kPage : kOutline);
        for (int x : {frame.left + 1, frame.right - 1})
            inside.check(s, x, y, kPage);
        if (layout != 4) inside.check(s, W - 1, y, kPage);
    }
    EXPECT_TRUE(none(lines));
    EXPECT_TRUE(none(inside));
    // Every visible tab between its outline and its inner highlight: the gradient of its state
    // (the selected tab's or the unselected one's, for the layout) across its thickness, measured
    // from the tab's own position, with only the prompt's ink and the bitmap's disc over it.
    const Bands& selected = layout <= 2 ? kSelectedTopLeft : kSelectedBottomRight;
    const int o = layout <= 2 ? 1 : -1;
    const int q = layout == 4 ? pos(first_of(R)).x : 1; // where the outermost column sits
    for (int n = 1; n <= static_cast<int>(f.aVisible.size()); ++n) {
        if (!f.aVisible[static_cast<std::size_t>(n - 1)]) continue;
        const std::vector<Color> line = gradient_line(H, n == sel ? selected : kUnselected);
        const int x = pos(n).x, y = pos(n).y, len = size(n);
        // Across the thickness the outline and the highlight each draw a line on either side;
        // the fill shows between the innermost of them (a0 and a1 excluded).
        int a0, a1;
        if (horizontal) {
            const int d = y == 1 ? o : 0;
            a0 = std::max(y - d, y + (y != 1 ? o : 0));
            a1 = std::min(y + H - 1, y + H + o - 1);
        } else {
            const int outer = x == q ? 1 : 0;
            a0 = std::max(x - outer, x + o - outer * o);
            a1 = std::min(x + H - 1, x + H + o - 1);
        }
        Mismatches fill{"tab " + std::to_string(n)};
        long long ink = 0;
        for (int along = 3; along <= len - 3; ++along)
            for (int across = a0 + 1; across < a1; ++across) {
                const int px = horizontal ? x + along : across,
                          py = horizontal ? across : y + along;
                if (opened(px, py)) continue;
                const Color want = line[static_cast<std::size_t>(across - (horizontal ? y : x))];
                const Color c = gfx::color_from_pixel(s.pixel(px, py));
                if (c != want && (c == kTabBitmap || laid_over(c, kText, want))) {
                    ++ink;
                    continue;
                }
                fill.check(s, px, py, want);
            }
        EXPECT_TRUE(none(fill));
        EXPECT_GT(fill.checked, 2 * ink) << "tab " << n << ": too little of the fill is bare";
    }
}

struct LayoutCase {
    const char* name;
    int code;
};

class FolderLayouts : public Folder, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(FolderLayouts, EachLayoutDrawsItsStripFrameAndOpening) {
    auto w = make_window(620, 420);
    auto f = make_folder(w, GetParam().name, 6, true, 560, 360);
    EXPECT_EQ(f->nLayOut, GetParam().code);
    const gfx::Surface s = pixels(*f);
    const std::string file = temp_dir() + "/layout_" + GetParam().name + ".png";
    gfx::write_png(s, file);
    // Every visible tab shows its prompt: pixels of the text colour inside its rectangle.
    const int H = f->nFolderHeight;
    const bool horizontal = f->nLayOut == 1 || f->nLayOut == 3;
    for (int n = 1; n <= 6; ++n) {
        const TabPos p = f->aPos()[static_cast<std::size_t>(n - 1)];
        const int sz = f->aSizes()[static_cast<std::size_t>(n - 1)];
        const pf::Rect r = horizontal ? pf::Rect{p.x, p.y, p.x + sz, p.y + H}
                                      : pf::Rect{p.x, p.y, p.x + H, p.y + sz};
        long long text = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const Color c = at(s, x, y);
                if (pf::blue_of(c) < 120 && pf::red_of(c) < 60) ++text; // dark blue text
            }
        EXPECT_GT(text, 10) << GetParam().name << " tab " << n;
    }
    // The page frame in the outline colour somewhere along the page side.
    EXPECT_GT(gfx::count_pixels(s, s.bounds(), kOutline), 100);
    // The frame, the opening under the selected tab and the tabs' gradients, on their pixels.
    expect_layout_pixels(s, *f);
    // The checked-in reference picture of this layout.
    const std::string reference =
        std::string(KORVEL_TEST_DATA) + "/folder/layout_" + GetParam().name + ".png";
    if (std::getenv("KORVEL_UPDATE_REFERENCE")) gfx::write_png(s, reference);
    const gfx::Surface ref = gfx::read_png(reference);
    ASSERT_FALSE(ref.empty()) << "missing " << reference;
    const gfx::SurfaceDifference d = gfx::compare_surfaces(s, ref, 0);
    EXPECT_TRUE(d.matches()) << GetParam().name << ": " << d.differing_pixels
                             << " pixels differ, first at " << d.first.x << "," << d.first.y;
}

INSTANTIATE_TEST_SUITE_P(All, FolderLayouts,
                         ::testing::Values(LayoutCase{"TOP", 1}, LayoutCase{"LEFT", 2},
                                           LayoutCase{"BOTTOM", 3}, LayoutCase{"RIGHT", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// The prompts of vertical tabs are drawn in a rectangle made for turned text: the part of the
// tab left to the prompt, made longer and wider by the prompt's width less 8 (w8) and the text
// height (th). Drawing centres the unturned prompt in it and turns it about its start (upwards
// for LEFT, downwards for RIGHT), so every text pixel lies in the box worked out here.
class VerticalFolder : public Folder, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(VerticalFolder, PromptsLieWhereTheirTurnedTextRectanglesPutThem) {
    auto w = make_window(500, 460);
    auto f = std::make_shared<TFolderEx>();
    // Bitmaps at the top (0), at the bottom (1), centred (2), and none.
    f->New(0, 0, 420, 440, w,
           Value(ValueList{Value(bitmap), Value(bitmap), Value(bitmap), Value{}}), true, false,
           Value(ValueList{"Opction 1", "Option &2", "Option 3", "Four"}), std::nullopt, {},
           std::nullopt, {}, {}, {}, Value(ValueList{0, 1, 2, 0}), false, std::nullopt,
           std::nullopt, {}, false, GetParam().name);
    pump();
    const gfx::Surface s = pixels(*f);
    const bool left = f->nLayOut == 2;
    const int H = f->nFolderHeight;
    const int th = GETTEXTHEIGHT();
    const Handle dc = pf::create_compatible_dc(0);
    pf::select_object(dc, f->oFont->hFont);
    pf::TextMetricsInfo tm;
    pf::get_text_metrics(dc, &tm);
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE("tab " + std::to_string(n));
        const auto i = static_cast<std::size_t>(n - 1);
        const TabPos p = f->aPos()[i];
        const int sz = f->aSizes()[i];
        const std::string& prompt = f->aPrompts[i];
        std::string shown = prompt;
        shown.erase(std::remove(shown.begin(), shown.end(), '&'), shown.end());
        pf::Size ext;
        pf::get_text_extent(dc, shown, &ext);
        // The part left to the prompt: a bitmap takes its height and 4 pixels at its end.
        int top = p.y, bottom = p.y + sz;
        if (n == 1) top += 16 + 4;
        if (n == 2) bottom -= 16 + 4;
        const int w8 = GETTEXTWIDTH(0, prompt, f->oFont->hFont) - 8;
        const pf::Rect r = left ? pf::Rect{p.x, top, p.x + H + w8 - th, bottom + w8 + th}
                                : pf::Rect{p.x, top - w8 + th, p.x + H + w8 + th, bottom};
        // The unturned prompt centred in r; turned about its top-left corner.
        const int x0 = r.left + (r.width() - ext.width) / 2;
        const int y0 = r.top + (r.height() - tm.height) / 2;
        pf::Rect box = left ? pf::Rect{x0, y0 - ext.width, x0 + tm.height, y0}
                            : pf::Rect{x0 - tm.height, y0, x0, y0 + ext.width};
        box = box.intersected(r);
        // The whole prompt lies inside its tab.
        EXPECT_GE(box.left, p.x);
        EXPECT_LE(box.right, p.x + H);
        EXPECT_GE(box.top, p.y);
        EXPECT_LE(box.bottom, p.y + sz);
        long long inside = 0, outside = 0;
        for (int y = p.y + 1; y < p.y + sz; ++y)
            for (int x = p.x + 1; x < p.x + H; ++x) {
                const Color c = at(s, x, y);
                if (pf::blue_of(c) < pf::red_of(c) + 60 || pf::red_of(c) >= 100) continue;
                const bool in =
                    x >= box.left - 1 && x <= box.right && y >= box.top - 1 && y <= box.bottom;
                (in ? inside : outside) += 1;
            }
        EXPECT_GT(inside, 40);
        EXPECT_EQ(outside, 0);
    }
    pf::delete_dc(dc);
}

INSTANTIATE_TEST_SUITE_P(LeftAndRight, VerticalFolder,
                         ::testing::Values(LayoutCase{"LEFT", 2}, LayoutCase{"RIGHT", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Folder, ManyPaintsLeaveNoGraphicsObjectBehind) {
    auto w = make_window(600, 400);
    auto f = make_folder(w, "TOP");
    const std::size_t before = pf::live_gdi_objects();
    for (int i = 0; i < 1000; ++i) {
        f->nOver = 1 + i % 6;
        pf::invalidate_rect(f->hWnd, nullptr, false);
        pf::update_window(f->hWnd);
    }
    EXPECT_EQ(pf::live_gdi_objects(), before);
}

// Visibility, enabling and the selection of n tabs as the folder's rules make them: SetOption
// refuses a missing, disabled or already selected tab (a hidden one may be selected); HideTab
// refuses a missing or hidden tab and the last visible one, and moves the selection away from a
// hidden selected tab to the nearest visible and enabled tab after it, else before it.
struct TabModel {
    explicit TabModel(int n)
        : visible(static_cast<std::size_t>(n), true), enabled(static_cast<std::size_t>(n), true) {}
    bool in(int n) const { return n >= 1 && n <= static_cast<int>(visible.size()); }
    bool usable(int n) const {
        return in(n) && visible[static_cast<std::size_t>(n - 1)] &&
               enabled[static_cast<std::size_t>(n - 1)];
    }
    void select(int n) {
        if (in(n) && enabled[static_cast<std::size_t>(n - 1)]) option = n;
    }
    void hide(int n) {
        if (!in(n) || !visible[static_cast<std::size_t>(n - 1)] ||
            std::count(visible.begin(), visible.end(), true) == 1)
            return;
        visible[static_cast<std::size_t>(n - 1)] = false;
        if (n != option) return;
        for (int j = n + 1; in(j); ++j)
            if (usable(j)) return select(j);
        for (int j = n - 1; in(j); --j)
            if (usable(j)) return select(j);
    }
    void show(int n) {
        if (in(n)) visible[static_cast<std::size_t>(n - 1)] = true;
    }
    void enable(int n, bool on) {
        if (in(n)) enabled[static_cast<std::size_t>(n - 1)] = on;
    }
    std::vector<bool> visible, enabled;
    int option = 1;
};

TEST_F(Folder, ARandomRunKeepsTheInvariants) {
    auto w = make_window(600, 400);
    auto f = make_folder(w, "TOP", 7);
    std::mt19937 rng(12345);
    const std::size_t objects = pf::live_gdi_objects();
    TabModel model(7);
    ASSERT_EQ(f->nOption, model.option);
    ASSERT_EQ(f->aVisible, model.visible);
    ASSERT_EQ(f->aEnable, model.enabled);
    int selection_moved_by_hiding = 0;
    for (int step = 0; step < 3000; ++step) {
        const int n = static_cast<int>(rng() % 9); // includes out-of-range tabs 0 and 8
        const int option_before = model.option;
        switch (rng() % 8) {
        case 0:
            f->HideTab(n);
            model.hide(n);
            selection_moved_by_hiding += model.option != option_before;
            break;
        case 1:
            f->ShowTab(n);
            model.show(n);
            break;
        case 2:
            f->SetOption(n);
            model.select(n);
            break;
        case 3:
            f->DisableTab(n);
            model.enable(n, false);
            break;
        case 4:
            f->EnableTab(n);
            model.enable(n, true);
            break;
        case 5:
            f->SetLayOut(static_cast<int>(rng() % 4) + 1);
            break;
        case 6: {
            const int wdt = 120 + static_cast<int>(rng() % 500),
                      hgt = 80 + static_cast<int>(rng() % 300);
            pf::move_window(f->hWnd, 0, 0, wdt, hgt, true);
            break;
        }
        default: {
            const TabPos p =
                f->aPos().empty() ? TabPos{} : f->aPos()[static_cast<std::size_t>(rng() % 7)];
            // A press on a tab's bitmap is the bitmap action (this folder's hides the tab), a
            // press elsewhere on a tab selects it.
            const int row = p.y + 5, col = p.x + 5;
            const int hit = f->MouseHover(row, col);
            if (hit > 0) {
                const std::optional<BmpPos> b = f->GetBmpPos(hit);
                if (b && b->row < row && row < b->row + 16 && b->col < col && col < b->col + 16)
                    model.hide(hit);
                else
                    model.select(hit);
            }
            f->LButtonDown(row, col, 0);
            break;
        }
        }
        if (step % 50 == 0) pump();
        // Visibility, enabling and the selection are what the folder's rules make of the calls:
        // at least one tab stays visible, and hiding the selected tab moves the selection to the
        // nearest visible and enabled tab after it, else before it, when there is one.
        ASSERT_EQ(f->nOption, model.option) << "step " << step;
        ASSERT_EQ(f->aVisible, model.visible) << "step " << step;
        ASSERT_EQ(f->aEnable, model.enabled) << "step " << step;
        ASSERT_GE(std::count(f->aVisible.begin(), f->aVisible.end(), true), 1);
        ASSERT_GE(f->nOption, 1);
        ASSERT_LE(f->nOption, 7);
        // Every visible tab lies inside the folder (when its rows fit in it at all).
        const int rows = static_cast<int>(f->aOrder().size());
        const pf::Rect fc = pf::client_rect(f->hWnd);
        const int across = f->nLayOut == 1 || f->nLayOut == 3 ? fc.bottom : fc.right;
        if (f->oGeometry.has_rows() && rows * f->nFolderHeight <= across) {
            const pf::Rect c = pf::client_rect(f->hWnd);
            for (int i = 0; i < 7; ++i) {
                if (!f->aVisible[static_cast<std::size_t>(i)]) continue;
                const TabPos p = f->aPos()[static_cast<std::size_t>(i)];
                ASSERT_GE(p.x, 0);
                ASSERT_GE(p.y, 0);
                ASSERT_LE(p.x, c.right);
                ASSERT_LE(p.y, c.bottom)
                    << "layout " << f->nLayOut << ", tab " << i + 1 << ", step " << step;
            }
        }
    }
    pump();
    EXPECT_EQ(pf::live_gdi_objects(), objects);
    EXPECT_GT(selection_moved_by_hiding, 10) << "the run hardly ever hid the selected tab";
}

} // namespace
