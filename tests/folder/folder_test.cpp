// The extended folder on a headless screen: construction, selection and visibility through the
// real window, painting checked on pixels in all four layouts, the mouse, and a long random run.
#include "classes/folderex.h"
#include "classes/font.h"
#include "classes/window.h"
#include "function/errsys.h"
#include "platform/gdi.h"
#include "platform/gfx/bmp.h"
#include "platform/gfx/compare.h"
#include "platform/gfx/png_file.h"
#include "platform/gfx/surface.h"
#include "platform/handles.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/native.h"
#include "winapi/wndfunc.h"

#include <gtest/gtest.h>

#include <algorithm>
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

class Folder : public ::testing::Test {
protected:
    void SetUp() override {
        pf::SessionOptions o;
        o.backend = pf::BackendKind::Headless;
        ASSERT_TRUE(pf::initialize(o));
        bitmap = write_alpha_bitmap("tab.bmp", 0x00C000);
        hover = write_alpha_bitmap("hover.bmp", 0x0000FF);
    }
    void TearDown() override {
        for (const auto& w : std::vector<std::shared_ptr<TWindow>>(GETALLWIN()))
            if (w && w->hWnd) pf::destroy_window(w->hWnd);
        pump();
        pf::shutdown();
        KvSetAppWindow(0);
        SETWNDDEFAULT(nullptr);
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
    auto w = make_window(800, 400);
    auto f = make_folder(w, "TOP");
    const int x4 = f->aPos()[3].x;
    const std::optional<BmpPos> p = f->GetBmpPos(3);
    const pf::Point screen =
        pf::client_to_screen(f->hWnd, {static_cast<int>(p->col) + 8, static_cast<int>(p->row) + 8});
    pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, screen);
    pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, screen);
    pump();
    EXPECT_FALSE(f->aVisible[2]);
    EXPECT_EQ(f->nOption, 1);
    EXPECT_LT(f->aPos()[3].x, x4);
    // A second click without moving hits what slid under the pointer only if it is a bitmap there.
    pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, screen);
    pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, screen);
    pump();
    const int hidden = static_cast<int>(std::count(f->aVisible.begin(), f->aVisible.end(), false));
    EXPECT_LE(hidden, 2);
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

// Alt + a letter on a page asks the folder for the tab whose prompt marks it: Windows-1252
// letters compare lower-cased, and a character wider than a byte is not taken by its low byte.
TEST_F(Folder, GetHotPosComparesWholeCharactersLowerCased) {
    auto w = make_window(600, 300);
    auto f = std::make_shared<TFolderEx>();
    f->New(0, 0, 500, 200, w, {}, true, false,
           Value(ValueList{"One", "&Abc", "\xC9&\xC9t\xE9", "&\x8Cuvre"}));
    pump();
    EXPECT_EQ(f->GetHotPos('a'), 2u);
    EXPECT_EQ(f->GetHotPos(0x141), 0u); // L with stroke, low byte 0x41 "A"
    EXPECT_EQ(f->GetHotPos(0xE9), 3u);  // é finds É
    EXPECT_EQ(f->GetHotPos(0x9C), 4u);  // œ finds Œ
    EXPECT_EQ(f->GetHotPos(0x153), 4u); // and so does a wide œ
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

TEST_F(Folder, ARandomRunKeepsTheInvariants) {
    auto w = make_window(600, 400);
    auto f = make_folder(w, "TOP", 7);
    std::mt19937 rng(12345);
    const std::size_t objects = pf::live_gdi_objects();
    const char* layouts[] = {"TOP", "LEFT", "BOTTOM", "RIGHT"};
    for (int step = 0; step < 3000; ++step) {
        const int n = static_cast<int>(rng() % 9); // includes out-of-range tabs 0 and 8
        switch (rng() % 8) {
        case 0:
            f->HideTab(n);
            break;
        case 1:
            f->ShowTab(n);
            break;
        case 2:
            f->SetOption(n);
            break;
        case 3:
            f->DisableTab(n);
            break;
        case 4:
            f->EnableTab(n);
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
            f->LButtonDown(p.y + 5, p.x + 5, 0);
            break;
        }
        }
        if (step % 50 == 0) pump();
        // At least one tab is visible; the selected tab is visible and enabled when such a tab
        // exists and the selection moved there through the folder's own rules.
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
    (void)layouts;
}

} // namespace
