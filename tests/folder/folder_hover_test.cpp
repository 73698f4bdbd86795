// Hover repaints of the extended folder: a pointer move that changes neither the tab nor the
// bitmap under the pointer paints nothing, one that does paints only the tabs whose look changed,
// and what those partial paints leave on the screen is what a full repaint draws.
#include "classes/folderex.h"
#include "classes/window.h"
#include "platform/gfx/bmp.h"
#include "platform/gfx/png_file.h"
#include "platform/gfx/surface.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "support/headless.h"
#include "support/pixel_compare.h"
#include "winapi/native.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

using namespace korvel;
namespace pf = korvel::platform;
namespace gfx = korvel::platform::gfx;

namespace {

std::string write_disc(const std::string& name, std::uint32_t rgb, int size) {
    gfx::Surface s = gfx::Surface::create(size, size);
    const double c = (size - 1) / 2.0, r = size / 2.0 - 1;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if ((x - c) * (x - c) + (y - c) * (y - c) <= r * r) s.row(y)[x] = 0xFF000000u | rgb;
    gfx::DibInfo request;
    request.bpp = 32;
    auto bytes = gfx::write_bmp(s, request);
    const auto dir = std::filesystem::temp_directory_path() /
                     ("korvel_folder_hover_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes->data()),
              static_cast<std::streamsize>(bytes->size()));
    return path;
}

struct Layout {
    const char* name;
    int width, height;
    bool bitmaps;
    int disabled; // a disabled tab, 0 none
};

void PrintTo(const Layout& l, std::ostream* os) {
    *os << l.name << " " << l.width << "x" << l.height << (l.bitmaps ? " with bitmaps" : "")
        << (l.disabled ? ", tab " + std::to_string(l.disabled) + " disabled" : "");
}

class FolderHover : public korvel_test::HeadlessTest, public testing::WithParamInterface<Layout> {
protected:
    void TearDown() override {
        korvel_test::destroy_framework_windows();
        pump();
        HeadlessTest::TearDown();
        korvel_test::forget_framework_windows();
    }

    // Handles everything waiting; answers how many paints reached the folder and, in `update`,
    // the bounds of what the folder had to paint (the union over those paints).
    int pump(pf::Rect* update = nullptr) {
        int paints = 0;
        pf::Message m;
        while (pf::peek_message(&m, 0, 0, 0, pf::PeekMode::Remove)) {
            if (m.message == WM_QUIT) break;
            if (folder && m.message == WM_PAINT && m.window == folder->hWnd) {
                ++paints;
                pf::Rect r;
                if (update && pf::get_update_rect(m.window, &r))
                    *update = update->empty() ? r
                                              : pf::Rect{std::min(update->left, r.left),
                                                         std::min(update->top, r.top),
                                                         std::max(update->right, r.right),
                                                         std::max(update->bottom, r.bottom)};
            }
            if (pf::is_dialog_message(m.window, m)) continue;
            pf::translate_message(m);
            pf::dispatch_message(m);
        }
        return paints;
    }

    void make(const Layout& l) {
        window = std::make_shared<TWindow>();
        window->New(0, 0, l.height + 59, l.width + 59, "Hover",
                    WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr, nullptr, nullptr, nullptr,
                    std::nullopt, std::nullopt, 0, 0x00D8E9EC, nullptr, std::nullopt, std::nullopt,
                    std::nullopt, std::nullopt, std::nullopt, true);
        const std::string bitmap = write_disc("tab.bmp", 0x00C000, 16);
        // The hover bitmap is larger than the tab's: its pixels reach further.
        const std::string hover = write_disc("hover.bmp", 0x0000FF, 18);
        ValueList prompts, bitmaps;
        const char* names[] = {"Opction 1", "Two", "Option three", "&Four", "Option 5", "Six"};
        for (const char* n : names) {
            prompts.push_back(Value(n));
            if (l.bitmaps) bitmaps.push_back(Value(bitmap));
        }
        folder = std::make_shared<TFolderEx>();
        folder->New(20, 20, l.width, l.height, window, Value(bitmaps), true, false, Value(prompts),
                    std::nullopt, {}, std::nullopt, {}, {}, {},
                    Value(ValueList{Value(0), Value(1), Value(2), Value(0), Value(1), Value(2)}),
                    false, std::nullopt, std::nullopt, {}, false, l.name,
                    [](TFolderEx& f, int n, int) { f.HideTab(n); });
        if (l.bitmaps)
            for (int i = 1; i <= 6; ++i)
                folder->SetBrightBmp(Value(hover), i);
        if (l.disabled) folder->DisableTab(l.disabled);
        pump();
    }

    pf::Point on_screen(int x, int y) const { return pf::client_to_screen(folder->hWnd, {x, y}); }

    // The folder as the screen shows it now, and as a full repaint draws it.
    gfx::Surface shown() const { return pf::snapshot_window(folder->hWnd); }
    gfx::Surface repainted() {
        pf::invalidate_rect(folder->hWnd, nullptr, true);
        pump();
        return shown();
    }

    std::shared_ptr<TWindow> window;
    std::shared_ptr<TFolderEx> folder;
};

TEST_P(FolderHover, PartialRepaintsAfterRandomPointerMovesMatchAFullRepaint) {
    make(GetParam());
    ASSERT_TRUE(folder->hWnd);
    // The strip's bounds, where most moves go.
    pf::Rect strip{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
    const bool across_x = folder->nLayOut == 2 || folder->nLayOut == 4;
    for (std::size_t i = 0; i < folder->aPos().size(); ++i) {
        const TabPos p = folder->aPos()[i];
        const int s = folder->aSizes()[i], H = folder->nFolderHeight;
        strip = {std::min(strip.left, p.x), std::min(strip.top, p.y),
                 std::max(strip.right, p.x + (across_x ? H : s) + 1),
                 std::max(strip.bottom, p.y + (across_x ? s : H) + 1)};
    }
    const pf::Rect client = pf::client_rect(folder->hWnd);
    std::mt19937 rng(1234);
    const auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution(lo, hi)(rng); };
    int hover_changes = 0, checks = 0;
    for (int batch = 0; batch < 30; ++batch) {
        for (int step = 0; step < 12; ++step) {
            const int kind = pick(0, 99);
            pf::Point p;
            if (kind < 75)
                p = {pick(strip.left - 2, strip.right + 2), pick(strip.top - 2, strip.bottom + 2)};
            else
                p = {pick(-15, client.right + 15), pick(-15, client.bottom + 15)};
            const int over = folder->nOver, over_bmp = folder->nOverBmp;
            pf::inject_pointer_move(on_screen(p.x, p.y));
            pump();
            if (folder->nOver != over || folder->nOverBmp != over_bmp) ++hover_changes;
            if (kind >= 97) { // now and then a click, which selects a tab or hides one
                pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press,
                                  on_screen(p.x, p.y));
                pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release,
                                  on_screen(p.x, p.y));
                pump();
            }
        }
        const gfx::Surface partial = shown();
        const gfx::Surface full = repainted();
        const gfx::SurfaceDifference d = gfx::compare_surfaces(partial, full);
        ++checks;
        ASSERT_TRUE(d.matches()) << "after batch " << batch << ": " << d.differing_pixels
                                 << " pixels differ, the first at " << d.first.x << "," << d.first.y
                                 << " (nOver " << folder->nOver << ", nOverBmp " << folder->nOverBmp
                                 << ")";
        // Hidden tabs come back before too few are left to move over.
        if (std::count(folder->aVisible.begin(), folder->aVisible.end(), true) < 4) {
            for (int n = 1; n <= 6; ++n)
                folder->ShowTab(n);
            pump();
        }
    }
    EXPECT_EQ(checks, 30);
    // The sequence really moved the hover about.
    EXPECT_GT(hover_changes, 40);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, FolderHover,
    testing::Values(Layout{"TOP", 500, 260, true, 0}, Layout{"TOP", 330, 260, true, 3},
                    Layout{"BOTTOM", 500, 260, true, 0}, Layout{"BOTTOM", 330, 260, false, 2},
                    Layout{"LEFT", 420, 560, true, 0}, Layout{"LEFT", 420, 300, false, 4},
                    Layout{"RIGHT", 420, 560, true, 5}, Layout{"RIGHT", 420, 300, false, 0},
                    Layout{"TOP", 500, 260, false, 0}),
    [](const testing::TestParamInfo<Layout>& i) {
        return std::string(i.param.name) + std::to_string(i.param.width) + "x" +
               std::to_string(i.param.height) + (i.param.bitmaps ? "Bitmaps" : "Bare") +
               (i.param.disabled ? "Disabled" : "");
    });

class FolderHoverPaints : public FolderHover {};

TEST_F(FolderHoverPaints, MovesThatChangeNoHoverStatePaintNothingAndAChangePaintsOnlyTwoTabs) {
    make({"TOP", 500, 260, true, 0});
    const TabPos two = folder->aPos()[1], three = folder->aPos()[2];
    const int H = folder->nFolderHeight;
    // On tab 2's text, away from its bitmap (aligned right).
    pf::inject_pointer_move(on_screen(two.x + 4, two.y + H / 2));
    pump();
    ASSERT_EQ(folder->nOver, 2);
    ASSERT_EQ(folder->nOverBmp, 0);
    const gfx::Surface before = shown();
    for (int dx = 5; dx < 9; ++dx) {
        pf::inject_pointer_move(on_screen(two.x + dx, two.y + H / 2 + (dx & 1)));
        EXPECT_EQ(pump(), 0) << "a move " << dx << " pixels into the tab painted";
        EXPECT_EQ(folder->nOver, 2);
    }
    EXPECT_TRUE(gfx::compare_surfaces(before, shown()).matches());

    // Over tab 3: tabs 2 and 3 change, nothing beyond them is painted.
    pf::Rect update;
    pf::inject_pointer_move(on_screen(three.x + 4, three.y + H / 2));
    EXPECT_EQ(pump(&update), 1);
    ASSERT_EQ(folder->nOver, 3);
    EXPECT_GE(update.left, two.x - 3);
    EXPECT_LE(update.right, three.x + folder->aSizes()[2] + 5);
    EXPECT_LE(update.bottom, three.y + H + 4);
    // Onto tab 3's bitmap and off it again: one tab each time.
    const std::optional<BmpPos> b = folder->GetBmpPos(3);
    ASSERT_TRUE(b);
    for (const bool on : {true, false}) {
        update = {};
        const pf::Point at =
            on ? pf::Point{static_cast<int>(b->col) + 8, static_cast<int>(b->row) + 8}
               : pf::Point{three.x + 4, three.y + H / 2};
        pf::inject_pointer_move(on_screen(at.x, at.y));
        EXPECT_EQ(pump(&update), 1);
        EXPECT_EQ(folder->nOverBmp, on ? 3 : 0);
        EXPECT_GE(update.left, three.x - 3);
        EXPECT_LE(update.right, three.x + folder->aSizes()[2] + 5);
    }
    // Leaving the folder for its window: tab 3 goes back to its plain look, and a full repaint
    // draws the same.
    pf::inject_pointer_move(on_screen(-10, -10));
    EXPECT_EQ(pump(), 1);
    EXPECT_EQ(folder->nOver, 0);
    const gfx::Surface left = shown();
    EXPECT_TRUE(gfx::compare_surfaces(left, repainted()).matches());
    // Moving about outside the folder paints it no more.
    for (int i = 0; i < 3; ++i) {
        pf::inject_pointer_move(on_screen(-5 - i, -12));
        EXPECT_EQ(pump(), 0);
    }
}

// The demonstration's folder: a hover change sends the display only the tabs that changed, not
// the rest of the folder around its page.
TEST_F(FolderHoverPaints, AHoverChangeSendsTheDisplayOnlyTheTabsThatChanged) {
    window = std::make_shared<TWindow>();
    window->New(std::nullopt, std::nullopt, std::nullopt, std::nullopt, "TFolderex - Testing -");
    pf::show_window(window->hWnd, SW_SHOWNORMAL);
    const std::string bitmap = write_disc("tab.bmp", 0x00C000, 16);
    const std::string hover = write_disc("hover.bmp", 0x0000FF, 16);
    folder = std::make_shared<TFolderEx>();
    folder->New(
        3, 3, std::nullopt, std::nullopt, window,
        Value(ValueList{Value(ValueList(6, Value(bitmap)))}), true, false,
        Value(ValueList{"Opction 1", "Option 2", "Option 3", "Option 4", "Option 5", "Option 6"}),
        std::nullopt, {}, std::nullopt, {}, {}, {}, Value(ValueList(8, Value(1))), true,
        std::nullopt, std::nullopt, {}, false, "TOP",
        [](TFolderEx& f, int n, int) { f.HideTab(n); });
    for (int i = 1; i <= 6; ++i)
        folder->SetBrightBmp(Value(hover), i);
    window->ReSize();
    pump();
    pf::flush_display();

    std::vector<pf::Rect> presented;
    pf::set_present_observer([&](Handle w, const std::vector<pf::Rect>& rects) {
        EXPECT_EQ(w, window->hWnd);
        presented.insert(presented.end(), rects.begin(), rects.end());
    });
    // The folder's client corner in its window's picture.
    const pf::Point corner = on_screen(0, 0);
    const pf::Rect outer = pf::window_rect(window->hWnd);
    const TabPos two = folder->aPos()[1], three = folder->aPos()[2];
    const int H = folder->nFolderHeight;
    for (int move = 0; move < 6; ++move) {
        SCOPED_TRACE("move " + std::to_string(move));
        presented.clear();
        const TabPos to = move % 2 ? two : three;
        pf::Rect update;
        pf::inject_pointer_move(on_screen(to.x + 4, to.y + H / 2));
        ASSERT_EQ(pump(&update), 1);
        ASSERT_EQ(folder->nOver, move % 2 ? 2 : 3);
        pf::flush_display();
        // What was sent lies within what the folder repainted: tabs 2 and 3.
        const pf::Rect repainted = update.translated(corner.x - outer.left, corner.y - outer.top);
        ASSERT_FALSE(presented.empty());
        EXPECT_LE(presented.size(), 2u);
        for (const pf::Rect& r : presented)
            EXPECT_EQ(r.intersected(repainted), r)
                << r.width() << "x" << r.height() << " at " << r.left << "," << r.top
                << " lies outside the repainted " << repainted.width() << "x" << repainted.height()
                << " at " << repainted.left << "," << repainted.top;
    }
    pf::set_present_observer({});
    // And the screen shows what a full repaint draws.
    const gfx::Surface partial = shown();
    EXPECT_TRUE(gfx::compare_surfaces(partial, repainted()).matches());
}

} // namespace
