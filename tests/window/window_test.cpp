// The window object: construction, activation, closing, counted shares, handlers and their
// callbacks, keys and focus, tooltips, drops, geometry and painting helpers.
// One file because every test here drives the same object through one fixture; the sections
// follow the window's own life (construction to painting).
#include "classes/brush.h"
#include "classes/control.h"
#include "classes/font.h"
#include "classes/icon.h"
#include "classes/menu.h"
#include "classes/window.h"
#include "function/errsys.h"
#include "platform/dib.h"
#include "platform/gdi.h"
#include "platform/gfx/bmp.h"
#include "platform/gfx/surface.h"
#include "platform/handles.h"
#include "platform/icon.h"
#include "platform/session.h"
#include "platform/tooltip.h"
#include "platform/window_system.h"
#include "support/headless.h"
#include "winapi/app.h"
#include "winapi/bitmaps.h"
#include "winapi/gdiobj.h"
#include "winapi/native.h"
#include "winapi/wndfunc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

using namespace korvel;
namespace pf = korvel::platform;

namespace {

// Each test starts from the live count of native windows and graphics objects taken in SetUp, and
// TearDown requires both counts to be back there. A test that creates a brush, bitmap, font or
// window must therefore release it, or hand it to a window that is destroyed, before it ends.
class Window : public korvel_test::HeadlessTest {
protected:
    // The counts are taken after the base SetUp, so whatever the headless platform creates for
    // itself is already part of the baseline.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        windows_before = pf::live_handle_count(pf::ObjectKind::Window);
        gdi_before = pf::live_gdi_objects();
    }
    // Framework windows are destroyed first and the queue is pumped so their destruction messages
    // run before the counts are compared. Hot keys are cleared last, so a SETKEY binding from one
    // test cannot fire in the next.
    void TearDown() override {
        korvel_test::destroy_framework_windows();
        pump();
        EXPECT_EQ(pf::live_handle_count(pf::ObjectKind::Window), windows_before);
        EXPECT_EQ(pf::live_gdi_objects(), gdi_before) << "graphics objects left over";
        HeadlessTest::TearDown();
        korvel_test::forget_framework_windows();
        KvClearHotKeys();
    }

    // Every position argument is absent, which gives the default rectangle that the first
    // construction test checks: top 32, left 16, bottom 320, right 560.
    static std::shared_ptr<TWindow> make_main(const char* title = "Main") {
        auto w = std::make_shared<TWindow>();
        w->New(std::nullopt, std::nullopt, std::nullopt, std::nullopt, title);
        return w;
    }

    // The bottom and right are inclusive last pixels, so a child at top 10, left 10 covers rows 10
    // to 29 and columns 10 to 59. The trailing true is the same flag the pixel-coordinate test
    // passes. AddControl makes the child one of the parent's controls, which the Tab, GotFocus and
    // first/last active control tests walk.
    static std::shared_ptr<TWindow> make_child(const std::shared_ptr<TWindow>& parent, int top,
                                               int left,
                                               std::uint32_t style = WS_VISIBLE | WS_TABSTOP) {
        auto c = std::make_shared<TWindow>();
        c->New(top, left, top + 19, left + 49, std::nullopt, WS_CHILD | style, nullptr, nullptr,
               nullptr, parent, std::nullopt, std::nullopt, std::nullopt, std::nullopt, nullptr,
               std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
        parent->AddControl(c);
        return c;
    }

    // Drains the queue without blocking. It stops at WM_QUIT, so a quit posted by a closing main
    // window is not dispatched. Translation comes before dispatch, so key messages also produce
    // their character messages.
    static void pump() {
        pf::Message m;
        while (pf::peek_message(&m, 0, 0, 0, pf::PeekMode::Remove)) {
            if (m.message == WM_QUIT) break;
            pf::translate_message(m);
            pf::dispatch_message(m);
        }
    }

    // The display is flushed first so drawing still pending reaches the screen before the
    // snapshot. The pixel is converted to a Color so it compares directly with NRGB values.
    static Color screen_pixel(int x, int y) {
        pf::flush_display();
        pf::gfx::Surface s = pf::snapshot_screen();
        return pf::gfx::color_from_pixel(s.pixel(x, y));
    }

    // The baselines compared in TearDown, set in SetUp.
    std::size_t windows_before = 0;
    std::size_t gdi_before = 0;
};

// ---- construction ------------------------------------------------------------------------------

TEST_F(Window, DefaultConstructionGivesTheDefaultRectangleStyleAndColours) {
    // With an empty title the window text reads back as an empty string. The sizes are inclusive:
    // 560 - 16 + 1 = 545 wide and 320 - 32 + 1 = 289 tall.
    auto w = make_main("");
    EXPECT_EQ(w->nTop, 32);
    EXPECT_EQ(w->nLeft, 16);
    EXPECT_EQ(w->nBottom, 320);
    EXPECT_EQ(w->nRight, 560);
    EXPECT_EQ(w->nWidth(), 545);
    EXPECT_EQ(w->nHeight(), 289);
    EXPECT_EQ(*w->nStyle, WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(*w->nClrPane, GETSYSCOLOR(5));
    EXPECT_EQ(*w->nClrText, GETSYSCOLOR(8));
    EXPECT_EQ(w->GetText(), "");
    // The window just constructed becomes the default window that GETWNDDEFAULT answers.
    EXPECT_EQ(GETWNDDEFAULT(), w);
    ASSERT_TRUE(w->oFont);
    EXPECT_NE(w->oFont->hFont, 0u);
}

// One row of the style table: BuildStyle's arguments and the style word it must produce.
struct StyleCase {
    std::string border;
    bool sysmenu, caption, min, max, vscroll, hscroll;
    std::uint32_t style;
};

TEST_F(Window, TheStyleBuilderFollowsItsArguments) {
    // Uppercase "SINGLE" gives the full overlapped window, while lowercase "single" gives the same
    // bits without WS_THICKFRAME, so the border word is compared case-sensitively. "NONE" gives a
    // popup without a thick frame. With the caption off, the system menu and the minimise and
    // maximise boxes go with it, and only the thick frame stays. The last row turns both scroll
    // bars on and shows that the thick frame stays whenever the border word is uppercase "SINGLE".
    const StyleCase cases[] = {
        {"SINGLE", true, true, true, true, false, false, WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW},
        {"NONE", true, true, true, true, false, false,
         WS_POPUP | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX},
        {"single", true, true, true, true, false, false,
         WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX},
        {"SINGLE", true, false, true, true, false, false, WS_CLIPCHILDREN | WS_THICKFRAME},
        {"SINGLE", false, true, false, false, true, true,
         WS_CLIPCHILDREN | WS_THICKFRAME | WS_CAPTION | WS_VSCROLL | WS_HSCROLL},
    };
    // The border word is streamed so that a failure names its row.
    for (const StyleCase& c : cases)
        EXPECT_EQ(
            TWindow::BuildStyle(c.vscroll, c.hscroll, c.border, c.sysmenu, c.caption, c.min, c.max),
            c.style)
            << c.border;
}

TEST_F(Window, PixelCoordinatesAndBounds) {
    auto w = std::make_shared<TWindow>();
    // The trailing true makes the numbers pixels, given as top 10, left 20, bottom 110, right 220,
    // all inclusive. RectList keeps top, left, bottom, right, with the last two exclusive. Width
    // is 220 - 20 + 1 = 201 and height is 110 - 10 + 1 = 101.
    w->New(10, 20, 110, 220, "px", std::nullopt, nullptr, nullptr, nullptr, nullptr, std::nullopt,
           std::nullopt, std::nullopt, std::nullopt, nullptr, std::nullopt, std::nullopt,
           std::nullopt, std::nullopt, std::nullopt, true);
    const RectList r = GETWNDRECT(w->hWnd);
    EXPECT_EQ(r[1], 20);
    EXPECT_EQ(r[0], 10);
    EXPECT_EQ(r[3] - r[1], 201);
    EXPECT_EQ(r[2] - r[0], 101);
    // SetBounds takes x, y, last column, last row, which is a different order from New. Here x 10,
    // y 20, and last pixels 109 and 219 become the exclusive rectangle top 20, left 10, bottom
    // 220, right 110.
    w->SetBounds(10, 20, 109, 219);
    const RectList b = GETWNDRECT(w->hWnd);
    EXPECT_EQ((RectList{20, 10, 220, 110}), b); // x 10, y 20, 100 x 200
}

// The class is registered by the first window only. The second construction must leave the class,
// and the background brush it owns, as they were.
TEST_F(Window, ASecondWindowOfTheClassRegistersNothing) {
    auto a = make_main("a");
    EXPECT_TRUE(a->lRegistered());
    // The class information is captured after the first registration, so the comparison covers
    // only what the second window might change.
    const auto classes_before = pf::class_info("TWINDOW");
    auto b = make_main("b");
    EXPECT_TRUE(pf::class_info("TWINDOW"));
    EXPECT_EQ(classes_before->background, pf::class_info("TWINDOW")->background);
}

// ---- activation and closing ----------------------------------------------------------------

TEST_F(Window, ActivateShowsRunsTheLoopAndEndsWhenTheMainWindowCloses) {
    // Activate runs the message loop and returns only once the main window has closed. Every check
    // after Activate therefore describes the state after the loop has ended.
    auto w = make_main();
    std::vector<std::string> order;
    w->bInit = [&](TWindow&) { order.push_back("init"); };
    // A call with a row is the resize from showing maximised. The call without arguments comes
    // after init, when the loop is running, and that is where the close is posted.
    w->bResized = [&](Opt<int> t, Opt<int>, Opt<int>) {
        order.push_back(t ? "resized" : "resized()");
        // The window is shown and runs the loop: close it.
        if (!t) pf::post_message(w->hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    };
    // The resize callback is passed into Activate as well as being set on the window.
    w->Activate("MAXIMIZED", {}, {}, {}, w->bResized);
    // Showing maximised resizes the window first; then the init callback, then the call of
    // ReSize without arguments.
    auto init = std::find(order.begin(), order.end(), "init");
    // Only the first entry and the entry right after init are pinned, so extra resize calls
    // elsewhere in the order do not fail the test.
    ASSERT_NE(init, order.end());
    EXPECT_EQ(order.front(), "resized");
    EXPECT_EQ(*(init + 1), "resized()");
    // Closing resets the handle to 0 and clears the visible flag. The running flag reads false
    // once the main window's loop has ended.
    EXPECT_EQ(w->hWnd, 0u);
    EXPECT_FALSE(w->lVisible);
    EXPECT_FALSE(LWRUNNING());
}

TEST_F(Window, ShowModes) {
    // Each mode is paired with whether the window must be visible afterwards.
    const std::pair<const char*, bool> cases[] = {{"NORMAL", true}, {"HIDDEN", false}};
    for (auto [mode, visible] : cases) {
        auto w = make_main();
        // Both flags are reset inside every pass, so the next pass and TearDown start without a
        // pretended loop.
        KvSetAppWindow(1); // pretend a loop runs, so Activate returns at once
        KvSetLoopRunning(true);
        w->Activate(mode);
        EXPECT_EQ(ISWINDOWVISIBLE(w->hWnd), visible) << mode;
        KvSetLoopRunning(false);
        KvSetAppWindow(0);
    }
    // With only the running flag set, the same window goes through maximised and then iconised.
    auto m = make_main();
    KvSetLoopRunning(true);
    m->Activate("MAXIMIZED");
    EXPECT_TRUE(ISZOOMED(m->hWnd));
    m->Activate("ICONIZED");
    EXPECT_TRUE(ISICONIC(m->hWnd));
    m->Activate("SIDEWAYS"); // unknown: nothing shown, nothing breaks
    KvSetLoopRunning(false);
}

// End asks bValid first and answers the validation's result. When the answer is false the window
// survives even after the queue is pumped.
TEST_F(Window, EndAsksTheValidationFirst) {
    auto w = make_main();
    bool allow = false;
    w->bValid = [&](TWindow&) { return allow; };
    EXPECT_FALSE(w->End());
    pump();
    EXPECT_NE(w->hWnd, 0u);
    // Alt+F4 answers the system command with 0 and leaves the window open.
    EXPECT_EQ(pf::send_message(w->hWnd, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
    pump();
    EXPECT_NE(w->hWnd, 0u);
    // The handle is checked only after pump, so the close may still be finishing through queued
    // messages when End returns.
    allow = true;
    EXPECT_TRUE(w->End());
    pump();
    EXPECT_EQ(w->hWnd, 0u);
}

TEST_F(Window, ClosingAWindowThatIsNotTheApplicationWindowLeavesTheLoopRunning) {
    // Both windows are top-level and main is the one activated. Ending second must not end the
    // loop, which is what lets the second move reach main at all.
    auto main = make_main("main");
    auto second = make_main("second");
    int moves = 0;
    // On the first move, second is ended and another move is posted. On the second move, second
    // must already be gone, and main is ended, which returns from Activate.
    main->bMoved = [&](int, int) {
        if (++moves == 1) {
            second->End();
            pf::post_message(main->hWnd, WM_MOVE, 0, 0);
        } else {
            EXPECT_EQ(second->hWnd, 0u);
            main->End();
        }
    };
    // The move is posted before Activate, so it waits in the queue and is the first thing the loop
    // dispatches.
    pf::post_message(main->hWnd, WM_MOVE, 0, 0);
    main->Activate(std::nullopt, {}, {}, main->bMoved);
    // Exactly two moves prove that the loop was still dispatching after second closed.
    EXPECT_EQ(moves, 2);
}

// ---- counted shares ------------------------------------------------------------------------

TEST_F(Window, ColourChangesKeepTheShareCountsBalanced) {
    // The brush starts with one share, the test's own. Handing it to the window adds one, for a
    // count of 2.
    auto w = make_main();
    std::shared_ptr<TBrush> brush = TBrush::New(std::nullopt, NRGB(10, 20, 30));
    EXPECT_EQ(*brush->nCount, 1);
    w->SetColor(0, NRGB(10, 20, 30), brush);
    EXPECT_EQ(*brush->nCount, 2);
    // Passing the current brush again keeps it alive.
    w->SetColor(0, NRGB(10, 20, 30), w->oBrush);
    EXPECT_EQ(*brush->nCount, 2);
    EXPECT_EQ(pf::object_type(brush->hBrush), pf::GdiType::Brush);
    // SetBrush with the same brush also leaves the count at 2.
    w->SetBrush(brush);
    EXPECT_EQ(*brush->nCount, 2);
    // End drops the test's share, leaving the window's share as the only one. The native handle is
    // saved so it can still be checked after the window is gone.
    brush->End();
    const Handle native = brush->hBrush;
    pf::destroy_window(w->hWnd);
    EXPECT_EQ(pf::object_type(native), pf::GdiType::None); // the last share deleted it
}

TEST_F(Window, TheDefaultFontOutlivesTheFirstWindowThatUsedIt) {
    // Both windows receive the same default font object, so they hold shares of one native font.
    auto a = make_main("a");
    auto b = make_main("b");
    ASSERT_TRUE(a->oFont && b->oFont);
    EXPECT_EQ(a->oFont, b->oFont);
    const Handle font = a->oFont->hFont;
    // Destroying the first window releases only its share, and the font stays a live font object.
    // Destroying the second releases the last share and deletes it.
    pf::destroy_window(a->hWnd);
    EXPECT_EQ(pf::object_type(font), pf::GdiType::Font);
    pf::destroy_window(b->hWnd);
    EXPECT_EQ(pf::object_type(font), pf::GdiType::None);
}

TEST_F(Window, SetFontWithTheCurrentFontDoesNotLeakAShare) {
    auto w = make_main();
    // The test keeps its own share until End, and the window's share is released when TearDown
    // destroys the window.
    std::shared_ptr<TFont> f = TFont::New("Arial", 0, -14);
    w->SetFont(f);
    // The count is read after the first SetFont, so the comparison isolates the second call.
    const int count = *f->nCount;
    w->SetFont(f);
    EXPECT_EQ(*f->nCount, count);
    f->End();
}

TEST_F(Window, TheClassKeepsItsBackgroundBrush) {
    auto w = make_main();
    // The class brush handle is read before the colour changes, so it can be checked after they
    // have replaced the window's own brush twice.
    const Handle class_brush = static_cast<Handle>(pf::class_info("TWINDOW")->background);
    // The first argument of SetColor is the text colour and the second the pane colour. Only the
    // pane changes between the two calls.
    w->SetColor(0, NRGB(1, 2, 3));
    w->SetColor(0, NRGB(4, 5, 6));
    EXPECT_EQ(pf::object_type(class_brush), pf::GdiType::Brush);
}

// ---- handlers and callbacks ----------------------------------------------------------------

TEST_F(Window, ClickCallbacksAndOnClickPrecedence) {
    // The right-click callback receives row, column, key state and the window itself, and its
    // return of 5 is discarded.
    auto w = make_main();
    std::vector<std::string> seen;
    w->bRClicked = [&](int r, int c, int k, TWindow& self) {
        seen.push_back("r" + std::to_string(r) + "," + std::to_string(c) + "," + std::to_string(k));
        EXPECT_EQ(&self, w.get());
        return 5;
    };
    // Right clicks are answered absent whatever the callback returned.
    EXPECT_FALSE(w->RButtonDown(3, 4, 2).has_value());
    // With both bLButtonUp and OnClick set, only OnClick runs. That is why "up" is missing from
    // the expected list. OnClick receives row 1 and column 2 as "12".
    w->bLButtonUp = [&](int, int, int, TWindow&) { seen.push_back("up"); };
    w->OnClick = [&](int r, int c, int) {
        seen.push_back("onclick" + std::to_string(r) + std::to_string(c));
    };
    w->LButtonUp(1, 2, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"r3,4,2", "onclick12"}));
}

TEST_F(Window, KeysTabF1HotKeysAndEscape) {
    auto w = make_main();
    // The bit is set on the parent, not on the children.
    w->nStyle = *w->nStyle | WS_TABSTOP; // the bit that lets Tab move among controls
    auto a = make_child(w, 10, 10);
    auto b = make_child(w, 40, 10);
    // Starting from a, Tab moves to b, and from the last control it wraps back to the first.
    pf::set_focus(a->hWnd);
    a->KeyDown(VK_TAB, 0);
    EXPECT_EQ(pf::get_focus(), b->hWnd);
    b->KeyDown(VK_TAB, 0); // wraps round
    EXPECT_EQ(pf::get_focus(), a->hWnd);
    // Without the bit, Tab moves nothing among the controls.
    w->nStyle = *w->nStyle & ~WS_TABSTOP;
    a->KeyDown(VK_TAB, 0);
    EXPECT_EQ(pf::get_focus(), a->hWnd);

    // F1 never reaches bKeyDown. Without a hot key it is answered with 0, and with one the hot key
    // callback runs instead. An ordinary key such as 'A' does reach bKeyDown.
    int keydowns = 0, hot = 0;
    w->bKeyDown = [&](int, std::int64_t) { ++keydowns; };
    EXPECT_EQ(w->KeyDown(VK_F1, 0), LResult{0});
    EXPECT_EQ(keydowns, 0);
    SETKEY(VK_F1, [&](const std::string&, int, TWindow&) { ++hot; });
    w->KeyDown(VK_F1, 0);
    EXPECT_EQ(hot, 1);
    EXPECT_EQ(keydowns, 0);
    w->KeyDown('A', 0);
    EXPECT_EQ(keydowns, 1);
    // Esc in a child without its own callback goes to the parent.
    int escapes = 0;
    // Only the parent has a character callback. Esc typed in child a, which has none of its own,
    // must be counted here.
    w->bKeyChar = [&](int k, std::int64_t) {
        if (k == VK_ESCAPE) ++escapes;
    };
    a->KeyChar(VK_ESCAPE, 0);
    EXPECT_EQ(escapes, 1);
}

TEST_F(Window, CommandsReachControlsAsPrivateMessages) {
    // Spy records only the private messages from UM_CLICK to UM_TASKBAR. It then passes every
    // message on to the base handler, so the child's normal handling still runs.
    struct Spy : TWindow {
        std::vector<Msg> got;
        HResult HandleEvent(Msg m, WParam wp, LParam lp) override {
            if (m >= UM_CLICK && m <= UM_TASKBAR) got.push_back(m);
            return TWindow::HandleEvent(m, wp, lp);
        }
    };
    auto w = make_main();
    auto spy = std::make_shared<Spy>();
    spy->New(10, 10, 29, 59, std::nullopt, WS_CHILD | WS_VISIBLE, nullptr, nullptr, nullptr, w,
             std::nullopt, std::nullopt, std::nullopt, std::nullopt, nullptr, std::nullopt,
             std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
    // The high word holds the notification code and the low word the id 7. Codes 0, 1 and 8 become
    // UM_CLICK, UM_CHANGE and UM_CLOSEUP, sent to the control whose handle comes with the command.
    w->Command((0u << 16) | 7, spy->hWnd);
    w->Command((1u << 16) | 7, spy->hWnd);
    w->Command((8u << 16) | 7, spy->hWnd);
    w->Command((5u << 16) | 7, spy->hWnd); // other notifications are ignored
    EXPECT_EQ(spy->got, (std::vector<Msg>{UM_CLICK, UM_CHANGE, UM_CLOSEUP}));
    // Scroll requests from a scroll-bar control become the scroll-bar messages.
    spy->got.clear();
    // The scroll request is read from the low word: 0 becomes UM_SCROLLUP, and 4, with position 7
    // in the high word, becomes UM_THUMBPOS.
    w->VScroll(0, spy->hWnd);
    w->VScroll((7u << 16) | 4, spy->hWnd);
    EXPECT_EQ(spy->got, (std::vector<Msg>{UM_SCROLLUP, UM_THUMBPOS}));
}

TEST_F(Window, FocusNavigationFindsTheFirstAndLastActiveControls) {
    auto w = make_main();
    // A window with no controls answers nullptr for both ends.
    EXPECT_EQ(w->FirstActiveCtrl(), nullptr);
    EXPECT_EQ(w->LastActiveCtrl(), nullptr);
    // Child a is visible but has no tab stop, so it is skipped. A control counts only if it has a
    // tab stop and is enabled.
    auto a = make_child(w, 10, 10, WS_VISIBLE); // no tab stop
    auto b = make_child(w, 40, 10);
    auto c = make_child(w, 70, 10);
    EXPECT_EQ(w->FirstActiveCtrl(), b);
    EXPECT_EQ(w->LastActiveCtrl(), c);
    c->Disable();
    EXPECT_EQ(w->LastActiveCtrl(), b);
    (void)a;
}

// GotFocus hands the focus to the control saved in hCtlFocus. Without one it falls back to the
// first control that can take focus, here a.
TEST_F(Window, GotFocusGivesItToTheRememberedControl) {
    auto w = make_main();
    auto a = make_child(w, 10, 10);
    auto b = make_child(w, 40, 10);
    w->hCtlFocus = b->hWnd;
    w->GotFocus(0);
    EXPECT_EQ(pf::get_focus(), b->hWnd);
    w->hCtlFocus.reset();
    w->GotFocus(0);
    EXPECT_EQ(pf::get_focus(), a->hWnd);
}

TEST_F(Window, TooltipsAppearOnEnteringAndEndOnLeaving) {
    auto w = make_main();
    w->Activate("NORMAL");
    auto a = make_child(w, 10, 10);
    auto b = make_child(w, 60, 10);
    // The list gives the text, title, icon 2, text colour 255 and background colour 65535, in that
    // order. The maximum width of 300 checked below does not come from the list.
    a->cToolTip = ValueList{Value("Tip text"), Value("Title"), Value(2), Value(255), Value(65535)};
    // CheckToolTip creates the tooltip window for the control under it, and KvCurrentToolTip holds
    // that window until it ends.
    a->CheckToolTip();
    std::shared_ptr<TWindow> tip = KvCurrentToolTip();
    ASSERT_TRUE(tip);
    std::optional<pf::TooltipInfo> info = pf::tooltip_info(tip->hWnd);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->text, "Tip text");
    EXPECT_EQ(info->title, "Title");
    EXPECT_EQ(info->icon, 2);
    EXPECT_EQ(info->text_color, 255u);
    EXPECT_EQ(info->bk_color, 65535u);
    EXPECT_EQ(info->max_width, 300);
    // The tooltip leaves no default parent behind.
    EXPECT_EQ(GETWNDDEFAULT(), nullptr);
    // Moving within the same window keeps the tooltip.
    a->CheckToolTip();
    EXPECT_EQ(KvCurrentToolTip(), tip);
    // Moving to a window without one ends it; back again makes a new one.
    const Handle native = tip->hWnd;
    b->CheckToolTip();
    pump();
    EXPECT_FALSE(KvCurrentToolTip());
    EXPECT_FALSE(pf::is_window(native));
    // Returning to a builds a new native tooltip window.
    a->CheckToolTip();
    ASSERT_TRUE(KvCurrentToolTip());
    EXPECT_NE(KvCurrentToolTip()->hWnd, native);
    // The tooltip is destroyed and the queue pumped so that no tooltip window remains when
    // TearDown compares the window count.
    a->DestroyToolTip();
    pump();
}

TEST_F(Window, TheTooltipShowsItselfNearThePointerAfterAPause) {
    auto w = make_main();
    w->Activate("NORMAL");
    auto a = make_child(w, 10, 10);
    pump();
    a->cToolTip = Value("Hello tip");
    // Client point (5, 5) of the child is turned into screen coordinates, because the injected
    // pointer move is in screen space.
    const pf::Point p = pf::client_to_screen(a->hWnd, {5, 5});
    pf::inject_pointer_move(p);
    // Dispatching the move creates the tooltip but leaves it hidden. Only after the clock advances
    // 600 and the queue is pumped again does it become visible.
    pump();
    ASSERT_TRUE(KvCurrentToolTip());
    const Handle tip = KvCurrentToolTip()->hWnd;
    EXPECT_FALSE(pf::is_visible(tip));
    pf::advance_clock(600);
    pump();
    EXPECT_TRUE(pf::is_visible(tip));
    const pf::Rect r = pf::window_rect(tip);
    // The tooltip's top must lie between the pointer's row and 30 pixels below it.
    EXPECT_GE(r.top, p.y);
    EXPECT_LE(r.top, p.y + 30);
    // Its text is drawn on the tooltip colour.
    EXPECT_EQ(screen_pixel(r.left + 1, r.top + 1), GETSYSCOLOR(24));
}

TEST_F(Window, DroppedFilesReachTheCallbackWithRowFirst) {
    auto w = make_main();
    std::vector<std::string> names;
    int row = -1, col = -1, calls = 0;
    // The callback receives the row first and then the column, so a drop at client x 40, y 30
    // arrives as row 30, column 40.
    w->bDropFiles = [&](int r, int c, const std::vector<std::string>& f) {
        ++calls;
        row = r;
        col = c;
        names = f;
    };
    // As in ShowModes, the running flag makes Activate return at once instead of entering its own
    // loop.
    KvSetLoopRunning(true);
    // The drop callback is Activate's eighteenth argument, and every argument before it is left
    // empty.
    w->Activate("NORMAL", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                w->bDropFiles);
    KvSetLoopRunning(false);
    const std::string long_name(300, 'x');
    const pf::Point at = pf::client_to_screen(w->hWnd, {40, 30});
    pf::inject_drop(at, {"/tmp/a.txt", long_name});
    pump();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(row, 30);
    EXPECT_EQ(col, 40);
    ASSERT_EQ(names.size(), 2u);
    // A name of 300 characters must arrive whole.
    EXPECT_EQ(names[1].size(), 300u); // not cut at 248
    // After the callback no drop handle is left alive, so handling the drop releases it.
    EXPECT_EQ(pf::live_handle_count(pf::ObjectKind::Drop), 0u);
}

TEST_F(Window, SizeLimitsKeepTheWindowLargeEnough) {
    auto w = make_main();
    // Only the fifth and sixth entries are given, and they become the minimum tracking width 300
    // and height 200. The absent entries leave the system's own limits in place.
    w->aMinMaxInfo = {std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                      300,          200,          std::nullopt, std::nullopt};
    std::optional<pf::MinMaxInfo> limits = pf::window_size_limits(w->hWnd);
    ASSERT_TRUE(limits);
    EXPECT_EQ(limits->min_track.x, 300);
    EXPECT_EQ(limits->min_track.y, 200);
    // The other limits stay the system's.
    EXPECT_GT(limits->max_track.x, 1000);
}

// ---- geometry and painting helpers -----------------------------------------------------------

TEST_F(Window, CentringAndDocking) {
    auto ref = std::make_shared<TWindow>();
    // Ref spans rows 20 to 320 and columns 10 to 410, which is 301 tall by 401 wide. Small is 50
    // tall by 100 wide.
    ref->New(20, 10, 320, 410, "ref", WS_POPUP, nullptr, nullptr, nullptr, nullptr, std::nullopt,
             std::nullopt, std::nullopt, std::nullopt, nullptr, std::nullopt, std::nullopt,
             std::nullopt, std::nullopt, std::nullopt, true);
    auto small = std::make_shared<TWindow>();
    small->New(0, 0, 49, 99, "small", WS_POPUP, nullptr, nullptr, nullptr, nullptr, std::nullopt,
               std::nullopt, std::nullopt, std::nullopt, nullptr, std::nullopt, std::nullopt,
               std::nullopt, std::nullopt, std::nullopt, true);
    WNDCENTER(small->hWnd, ref->hWnd);
    // The expected top and left agree with 20 + (301 - 50) / 2 = 145 and 10 + (401 - 100) / 2 =
    // 160 in integer division. The bottom and right follow from small's size.
    EXPECT_EQ(GETWNDRECT(small->hWnd), (RectList{145, 160, 195, 260}));

    // A top-level window with a 500 x 400 client area, a 30-pixel top bar, a 20-pixel bar below.
    auto top = std::make_shared<TWindow>();
    // A popup has no frame, so its client area equals its window: the exclusive rectangle 0, 0,
    // 400, 500.
    top->New(0, 0, 399, 499, "dock", WS_POPUP | WS_VISIBLE, nullptr, nullptr, nullptr, nullptr,
             std::nullopt, std::nullopt, std::nullopt, std::nullopt, nullptr, std::nullopt,
             std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
    ASSERT_EQ(GETCLIENTRECT(top->hWnd), (RectList{0, 0, 400, 500}));
    auto bar = make_child(top, 0, 0);
    auto msg = make_child(top, 0, 0);
    auto client = make_child(top, 0, 0);
    // move_window takes x, y, width, height, so bar is 10 wide by 30 tall and msg is 10 wide by 20
    // tall.
    pf::move_window(bar->hWnd, 0, 0, 10, 30, false);
    pf::move_window(msg->hWnd, 0, 0, 10, 20, false);
    // WNDADJBOTTOM stretches msg across the parent and puts it on the bottom edge, one pixel past
    // each side. Its top is 400 - 20 + 1 = 381 and it spans -1 to 501.
    WNDADJBOTTOM(msg->hWnd);
    EXPECT_EQ(GETCOORS(msg->hWnd), (RectList{381, -1, 401, 501}));
    // The client fills the space from just above bar's bottom (28, two pixels over bar's 30) down
    // to msg's top at 381. Its sides overhang by one pixel, as msg's do.
    WNDADJCLIENT(client->hWnd, bar->hWnd, msg->hWnd);
    EXPECT_EQ(GETCOORS(client->hWnd), (RectList{28, -1, 28 + 353, -1 + 502}));
    // With the last argument 4 the client sits inside: left 4, right 496, top 30 + 4 = 34, bottom
    // 376.
    WNDADJCLIENT(client->hWnd, bar->hWnd, msg->hWnd, 0, 0, false, 4);
    EXPECT_EQ(GETCOORS(client->hWnd), (RectList{34, 4, 34 + 342, 4 + 492}));
    // With a width WNDWIDTH sets it and answers nothing. Without one it reads the width back.
    EXPECT_FALSE(WNDWIDTH(client->hWnd, 100).has_value());
    EXPECT_EQ(WNDWIDTH(client->hWnd), 100);
}

TEST_F(Window, FocusEllipseDotsStartAtTheBottom) {
    // Four dots: bottom, right, top, left. The centre is computed in real arithmetic, so an odd
    // client size puts it between pixels (49.5) and moves the far dots one pixel out.
    struct Case {
        // The window spans 0 to nSize inclusive, so the client is nSize + 1 pixels square.
        int nSize; // the window's last pixel row and column
        // aDots lists the x, y pixels that must turn black, and aBlank the nearby pixels that must
        // stay white.
        std::vector<std::pair<int, int>> aDots;
        std::vector<std::pair<int, int>> aBlank;
    };
    const std::vector<Case> cases = {
        // Client 100 x 100: centre (49, 49), radii 45. The left dot's cos(3 pi / 2) is a hair
        // below 0, so its row truncates to 48.
        {99, {{49, 94}, {94, 49}, {49, 4}, {4, 48}}, {{49, 49}, {49, 95}, {95, 49}}},
        // Client 101 x 101: centre (49.5, 49.5), radii 45.5.
        {100, {{49, 95}, {95, 49}, {49, 4}, {4, 49}}, {{49, 94}, {94, 49}, {49, 3}, {3, 49}}},
    };
    for (const Case& c : cases) {
        auto w = std::make_shared<TWindow>();
        // The pane is white (0x00FFFFFF), so untouched pixels read back white and the dots read
        // back as 0.
        w->New(0, 0, c.nSize, c.nSize, "e", WS_POPUP | WS_VISIBLE, nullptr, nullptr, nullptr,
               nullptr, std::nullopt, std::nullopt, 0, 0x00FFFFFF, nullptr, std::nullopt,
               std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
        pump();
        // A popup client of the same size shows that no border shifts the coordinates the dots are
        // checked at.
        ASSERT_EQ(GETCLIENTRECT(w->hWnd), (RectList{0, 0, c.nSize + 1, c.nSize + 1}));
        Handle dc = GETDC(w->hWnd);
        DRAWFOCUSELLIPSE(w->hWnd, dc, 10, 4);
        RELEASEDC(w->hWnd, dc);
        for (const auto& [x, y] : c.aDots)
            EXPECT_EQ(screen_pixel(x, y), 0u) << "size " << c.nSize << " dot " << x << "," << y;
        for (const auto& [x, y] : c.aBlank)
            EXPECT_EQ(screen_pixel(x, y), 0x00FFFFFFu)
                << "size " << c.nSize << " blank " << x << "," << y;
    }
}

// A memory device context with a 20 x 20 bitmap stands in for a window. It is filled white so that
// every pixel the drawing leaves alone reads 0x00FFFFFF.
TEST_F(Window, BoxesDrawTheirEdgesWithoutEndPoints) {
    Handle dc = pf::create_compatible_dc(0);
    Handle bmp = pf::create_bitmap(20, 20, 1, 32, nullptr);
    Handle old = pf::select_object(dc, bmp);
    pf::fill_rect(dc, {0, 0, 20, 20}, pf::stock_object(pf::stock::white_brush));
    // The arguments are top 2, left 2, bottom 10, right 12. The left and top edges take the shadow
    // colour and the bottom and right edges the highlight, which gives the box a sunken look.
    WNDBOXIN(dc, 2, 2, 10, 12);
    EXPECT_EQ(pf::get_pixel(dc, 2, 5), GETSYSCOLOR(16));  // left edge: shadow
    EXPECT_EQ(pf::get_pixel(dc, 6, 2), GETSYSCOLOR(16));  // top edge: shadow
    EXPECT_EQ(pf::get_pixel(dc, 6, 10), GETSYSCOLOR(20)); // bottom: highlight (white)
    EXPECT_EQ(pf::get_pixel(dc, 12, 5), GETSYSCOLOR(20));
    WNDBOX2007(dc, 2, 2, 10, 12, NRGB(255, 0, 0));
    EXPECT_EQ(pf::get_pixel(dc, 12, 5), NRGB(255, 0, 0));
    // The right edge stops at the top row 2 and reaches no further up, to row 1.
    EXPECT_EQ(pf::get_pixel(dc, 12, 1), 0x00FFFFFFu); // the end point above the top is not drawn
    // The old bitmap is selected back before the bitmap is deleted, so no object is deleted while
    // it is still selected, and the GDI count returns to the baseline.
    pf::select_object(dc, old);
    pf::delete_object(bmp);
    pf::delete_dc(dc);
}

TEST_F(Window, SayPlacesTextInCharacterCells) {
    auto w = std::make_shared<TWindow>();
    w->New(0, 0, 199, 299, "s", WS_POPUP | WS_VISIBLE, nullptr, nullptr, nullptr, nullptr,
           std::nullopt, std::nullopt, 0, 0x00FFFFFF, nullptr, std::nullopt, std::nullopt,
           std::nullopt, std::nullopt, std::nullopt, true);
    pump();
    Handle dc = GETDC(w->hWnd);
    pf::TextMetricsInfo tm;
    pf::get_text_metrics(dc, &tm);
    // The text is placed in character cells at row 2, column 3 of the default font, with an opaque
    // background.
    WSAY(w->hWnd, dc, 2, 3, "X", Color{0x000000FF}, Color{0x0000FF00});
    RELEASEDC(w->hWnd, dc);
    // The opaque cell starts at column 3, row 2 of the default font.
    EXPECT_EQ(screen_pixel(3 * tm.ave_char_width, 2 * tm.height), 0x0000FF00u);
    EXPECT_EQ(screen_pixel(3 * tm.ave_char_width - 1, 2 * tm.height), 0x00FFFFFFu);
}

TEST_F(Window, DoubleBufferingPaintsTheSamePixelsAsDirectPainting) {
    // The brush is created and deleted on each call, so the drawing leaves no graphics object
    // behind.
    auto draw = [](Handle dc) {
        Handle b = pf::create_solid_brush(NRGB(200, 30, 30));
        pf::fill_rect(dc, {5, 5, 60, 40}, b);
        pf::delete_object(b);
        pf::text_out(dc, 10, 50, "Buffered");
    };
    auto a = std::make_shared<TWindow>();
    a->New(0, 0, 99, 149, "a", WS_POPUP | WS_VISIBLE, nullptr, nullptr, nullptr, nullptr,
           std::nullopt, std::nullopt, 0, 0x00FFFFFF, nullptr, std::nullopt, std::nullopt,
           std::nullopt, std::nullopt, std::nullopt, true);
    // The paint callback draws during the window's own paint, which the pump below triggers. Its
    // result is the buffered picture.
    a->bPainted = [&](Handle dc, const std::string&, TWindow&) { draw(dc); };
    pump();
    pf::gfx::Surface buffered = pf::snapshot_window(a->hWnd);
    // The same drawing straight onto the window.
    Handle dc = GETDC(a->hWnd);
    // The client is first filled with the window's own brush, reproducing the background the paint
    // path starts from, so the two pictures can match pixel for pixel.
    pf::fill_rect(dc, {0, 0, 150, 100}, a->oBrush->hBrush);
    draw(dc);
    RELEASEDC(a->hWnd, dc);
    pf::gfx::Surface direct = pf::snapshot_window(a->hWnd);
    ASSERT_EQ(buffered.width(), direct.width());
    // Only the low 24 bits are compared, so a differing top byte does not count as a difference.
    // The check stops at the first mismatch.
    for (int y = 0; y < direct.height(); ++y)
        for (int x = 0; x < direct.width(); ++x)
            ASSERT_EQ(buffered.pixel(x, y) & 0xFFFFFF, direct.pixel(x, y) & 0xFFFFFF)
                << x << "," << y;
}

TEST_F(Window, APaintCallbackThatThrowsStillClosesThePaint) {
    auto w = make_main();
    std::vector<ErrorRecord> errors;
    // The error block records each error and answers false. The old block is saved so it can be
    // restored before any expectation runs.
    ErrorCallback old = SetErrorBlock([&](const ErrorRecord& e) {
        errors.push_back(e);
        return Value(false);
    });
    // The callback throws on every paint, including the first paint caused by Activate.
    w->bPainted = [](Handle, const std::string&, TWindow&) -> Value {
        throw std::runtime_error("boom");
    };
    KvSetLoopRunning(true);
    w->Activate("NORMAL");
    KvSetLoopRunning(false);
    pump();
    SetErrorBlock(old);
    EXPECT_EQ(errors.size(), 1u);
    // After the throw the paint is still closed: the paint structure and device context are
    // cleared and the paint count is back at 0.
    EXPECT_FALSE(w->cPS.has_value());
    EXPECT_FALSE(w->hDC.has_value());
    EXPECT_EQ(w->nPaintCount.value_or(0), 0);
}

TEST_F(Window, SaveToBmpAnswersWhetherTheWriteSucceeded) {
    auto w = make_main();
    const std::string path =
        (std::filesystem::temp_directory_path() / "korvel_window.bmp").string();
    EXPECT_TRUE(w->SaveToBmp(path));
    // The lower bound is the pixel data of the default 545 x 289 window at 3 bytes a pixel. A file
    // larger than that holds a full-size picture.
    EXPECT_GT(std::filesystem::file_size(path), 545u * 289u * 3u);
    // A failed write answers false even when an old file is there.
    EXPECT_FALSE(w->SaveToBmp("/nonexistent-dir/x.bmp"));
    std::filesystem::remove(path);
}

TEST_F(Window, PostedTextOutlivesTheSender) {
    auto w = make_main();
    std::string seen;
    struct Catcher : TWindow {
        // Points to the test's string. It is set before New, so it is valid before any message can
        // arrive.
        std::string* out = nullptr;
        HResult HandleEvent(Msg m, WParam wp, LParam lp) override {
            // Only the private message WM_USER + 1 is read, with lParam taken as a C string. Every
            // message still goes on to the base handler.
            if (m == WM_USER + 1) *out = reinterpret_cast<const char*>(lp);
            return TWindow::HandleEvent(m, wp, lp);
        }
    };
    auto c = std::make_shared<Catcher>();
    c->out = &seen;
    c->New(0, 0, 9, 9, "c", WS_POPUP, nullptr, nullptr, nullptr, nullptr, std::nullopt,
           std::nullopt, std::nullopt, std::nullopt, nullptr, std::nullopt, std::nullopt,
           std::nullopt, std::nullopt, std::nullopt, true);
    {
        std::string text = "posted text";
        // The text is overwritten and goes out of scope before the pump delivers the message. The
        // test expects the original words anyway, so the message carries text that no longer
        // depends on the sender's string.
        POSTMESSAGE(c->hWnd, WM_USER + 1, 0, text);
        text.assign(50, '#');
    }
    pump();
    EXPECT_EQ(seen, "posted text");
}

TEST_F(Window, NoNativeObjectIsLeftAfterDestroy) {
    // This test uses its own baseline, so it can allow one extra object that the fixture's exact
    // check in TearDown would not.
    const std::size_t gdi = pf::live_gdi_objects();
    for (int i = 0; i < 3; ++i) {
        auto w = make_main("x");
        auto c = make_child(w, 10, 10);
        // The red component changes on every pass, so each window creates a different pane brush.
        w->SetColor(0, NRGB(i, 50, 60));
        pf::destroy_window(w->hWnd);
    }
    pump();
    EXPECT_LE(pf::live_gdi_objects(), gdi + 1); // at most the class's own brush of a new class
}

} // namespace

// ---- system menu close, cursor, help ------------------------------------------------------------

TEST_F(Window, TheCloseFromTheSystemMenuIsAnsweredZeroEitherWay) {
    // The validation decides the close. The tests around it check what the system command is
    // answered and whether the window survives.
    auto w = make_main();
    bool allow = false;
    w->bValid = [&](TWindow&) { return allow; };
    // Refused: the window stays, and the system's own close is skipped all the same.
    EXPECT_EQ(pf::send_message(w->hWnd, WM_SYSCOMMAND, 0xF060, 0), 0);
    pump();
    EXPECT_TRUE(pf::is_window(w->hWnd));
    // Allowed: a logical answer reaches the system as 0 too; the posted close ends the window.
    allow = true;
    const Handle h = w->hWnd;
    EXPECT_EQ(pf::send_message(h, WM_SYSCOMMAND, 0xF060, 0), 0);
    pump();
    EXPECT_FALSE(pf::is_window(h));
}

TEST_F(Window, MovingThePointerShowsTheWindowsCursorOrTheArrow) {
    auto w = make_main();
    w->oCursor = TCursor::New("IBEAM");
    // The shape is set to Wait first, so the arrow or I-beam that follows can only come from
    // handling the mouse move.
    pf::set_cursor_shape(static_cast<int>(pf::CursorShape::Wait));
    pf::send_message(w->hWnd, WM_MOUSEMOVE, 0, MAKELONG(5, 5));
    EXPECT_EQ(pf::cursor_shape(), static_cast<int>(pf::CursorShape::IBeam));
    // With no cursor of its own the window shows the arrow.
    w->oCursor.reset();
    pf::set_cursor_shape(static_cast<int>(pf::CursorShape::Wait));
    pf::send_message(w->hWnd, WM_MOUSEMOVE, 0, MAKELONG(6, 5));
    EXPECT_EQ(pf::cursor_shape(), static_cast<int>(pf::CursorShape::Arrow));
}

TEST_F(Window, F1AsksTheHighlightedMenuItemFirst) {
    std::vector<std::pair<HelpRequest, int>> asked;
    // The service records each request with its topic. It is cleared after the last message,
    // because the lambda captures a local vector.
    KvSetHelpService([&](HelpRequest r, int topic, Handle) { asked.emplace_back(r, topic); });
    auto w = make_main();
    w->nHelpId = 5;
    // The last argument, 77, is the menu item's help topic. While this item is the highlighted
    // one, F1 asks for 77 in preference to the window's own 5.
    TWindow::oMItemSelect = TMenuItem::New("&Open", std::nullopt, false, true, {}, "", std::nullopt,
                                           std::nullopt, std::nullopt, false, 77);
    pf::send_message(w->hWnd, UM_HELPF1, 0, 0);
    // oMItemSelect is static, so it is reset here and no later window sees a highlighted item.
    TWindow::oMItemSelect.reset();
    pf::send_message(w->hWnd, UM_HELPF1, 0, 0);
    // A window without a topic of its own and no parent to ask opens the index.
    w->nHelpId.reset();
    pf::send_message(w->hWnd, UM_HELPF1, 0, 0);
    KvSetHelpService(nullptr);
    EXPECT_EQ(asked,
              (std::vector<std::pair<HelpRequest, int>>{
                  {HelpRequest::Topic, 77}, {HelpRequest::Topic, 5}, {HelpRequest::Index, 0}}));
}

// ---- colours, text and pictures
// ------------------------------------------------------------------

TEST_F(Window, SelColorAppliesTheChosenColourToTheTextOrTheBackground) {
    auto w = make_main();
    // The text is black and the pane white, so each request below can be told apart by its
    // starting colour.
    w->SetColor(NRGB(0, 0, 0), NRGB(255, 255, 255));
    // The reply stands in for the colour the user picks. Without an argument SelColor edits the
    // pane, and the pane's brush follows the new colour.
    KvSetChooseColorReply(NRGB(200, 10, 20));
    w->SelColor();
    EXPECT_EQ(KvLastChooseColorRequest(), NRGB(255, 255, 255)); // it starts from the background
    EXPECT_EQ(*w->nClrPane, NRGB(200, 10, 20));
    ASSERT_TRUE(w->oBrush);
    EXPECT_EQ(pf::brush_info(w->oBrush->hBrush)->color, NRGB(200, 10, 20));
    EXPECT_EQ(*w->nClrText, NRGB(0, 0, 0));
    KvSetChooseColorReply(NRGB(0, 0, 180));
    // With true it edits the text colour instead, starting from the current text colour, and
    // leaves the pane as it was.
    w->SelColor(true);
    EXPECT_EQ(KvLastChooseColorRequest(), NRGB(0, 0, 0));
    EXPECT_EQ(*w->nClrText, NRGB(0, 0, 180));
    EXPECT_EQ(*w->nClrPane, NRGB(200, 10, 20));
    // Nobody answers the dialog headless: without a reply nothing changes.
    KvSetChooseColorReply(std::nullopt);
    w->SelColor();
    EXPECT_EQ(*w->nClrPane, NRGB(200, 10, 20));
}

TEST_F(Window, SayTakesBothColoursFromAColourAttributeText) {
    auto w = std::make_shared<TWindow>();
    w->New(0, 0, 199, 299, "s", WS_POPUP | WS_VISIBLE, nullptr, nullptr, nullptr, nullptr,
           std::nullopt, std::nullopt, 0, 0x00FFFFFF, nullptr, std::nullopt, std::nullopt,
           std::nullopt, std::nullopt, std::nullopt, true);
    pump();
    // The text goes at row 10, column 20 in pixels, so its first cell pixel is screen x 20, y 10.
    w->Say(10, 20, "MMMM", "W+/B", nullptr, true);
    // The opaque text cell is the attribute's background; the letters its foreground.
    EXPECT_EQ(screen_pixel(20, 10), NGETBACKRGB("W+/B"));
    pf::gfx::Surface s = pf::snapshot_window(w->hWnd);
    bool fore = false;
    // A 40 x 20 region is scanned for at least one pixel in the foreground colour. The check after
    // the loop makes sure that pixel cannot just be the background.
    for (int y = 10; y < 30 && !fore; ++y)
        for (int x = 20; x < 60 && !fore; ++x)
            fore = pf::gfx::color_from_pixel(s.pixel(x, y)) == NGETFORERGB("W+/B");
    EXPECT_TRUE(fore);
    EXPECT_NE(NGETFORERGB("W+/B"), NGETBACKRGB("W+/B"));
}

namespace {
// A BMP file of one colour.
std::string write_bmp(const std::string& name, int width, int height, Color color) {
    // The file goes in the temporary directory and truncates any earlier file of the same name.
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    pf::gfx::Surface pixels = pf::gfx::Surface::create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.set_pixel(x, y, pf::gfx::pixel_from_color(color));
    pf::gfx::DibInfo request;
    // The request asks for 24 bits per pixel, and write_bmp returns the encoded bytes.
    request.bpp = 24;
    auto bytes = pf::gfx::write_bmp(pixels, request);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes->data()),
              static_cast<std::streamsize>(bytes->size()));
    return path;
}
} // namespace

TEST_F(Window, SayBitmapDrawsANamedBitmapAndLetsItGo) {
    auto w = std::make_shared<TWindow>();
    w->New(0, 0, 99, 99, "b", WS_POPUP | WS_VISIBLE, nullptr, nullptr, nullptr, nullptr,
           std::nullopt, std::nullopt, 0, 0x00FFFFFF, nullptr, std::nullopt, std::nullopt,
           std::nullopt, std::nullopt, std::nullopt, true);
    pump();
    const std::string path = write_bmp("korvel_saybitmap.bmp", 4, 4, NRGB(255, 0, 0));
    const std::size_t gdi = pf::live_gdi_objects();
    // A 4 x 4 picture at row 10, column 20 covers x 20 to 23 and y 10 to 13, so x 24 is still the
    // white pane.
    w->SayBitmap(10, 20, path);
    EXPECT_EQ(screen_pixel(20, 10), NRGB(255, 0, 0));
    EXPECT_EQ(screen_pixel(23, 13), NRGB(255, 0, 0));
    EXPECT_EQ(screen_pixel(24, 10), 0x00FFFFFFu);
    // Stretched, the same picture covers the size asked for.
    w->SayBitmap(40, 40, path, 10, 6);
    EXPECT_EQ(screen_pixel(49, 45), NRGB(255, 0, 0));
    EXPECT_EQ(screen_pixel(50, 45), 0x00FFFFFFu);
    // The bitmap read for the call is gone after it; a handle given is drawn and kept.
    EXPECT_EQ(pf::live_gdi_objects(), gdi);
    const Handle bmp = READBITMAP(0, path);
    // A bitmap handle passed as a number is drawn but not deleted, which is why DELETEOBJECT still
    // succeeds on it afterwards.
    w->SayBitmap(70, 70, Value(static_cast<double>(bmp)));
    EXPECT_EQ(screen_pixel(71, 71), NRGB(255, 0, 0));
    EXPECT_TRUE(DELETEOBJECT(bmp));
    std::filesystem::remove(path);
}

TEST_F(Window, PrintCopiesTheClientAreaScaledOntoThePage) {
    auto w = std::make_shared<TWindow>();
    // The client is 10 rows by 20 columns with a green pane.
    w->New(0, 0, 9, 19, "p", WS_POPUP | WS_VISIBLE, nullptr, nullptr, nullptr, nullptr,
           std::nullopt, std::nullopt, 0, NRGB(0, 128, 0), nullptr, std::nullopt, std::nullopt,
           std::nullopt, std::nullopt, std::nullopt, true);
    pump();
    auto page = std::make_shared<TPrinter>();
    // A 100 x 100 memory page filled white stands in for the printer's device context.
    page->hDC = pf::create_compatible_dc(0);
    const Handle bmp = pf::create_bitmap(100, 100, 1, 32, nullptr);
    const Handle old = pf::select_object(page->hDC, bmp);
    pf::fill_rect(page->hDC, {0, 0, 100, 100}, pf::stock_object(pf::stock::white_brush));
    // Arguments 5 and 7 are the page x and y and 2 the scale, so the copy covers x 5 to 44 and y 7
    // to 26. The checks probe both corners and the first white pixel on each side.
    w->Print(page, 5, 7, 2);
    // The 20 x 10 client area lands at (5, 7) as 40 x 20.
    EXPECT_EQ(pf::get_pixel(page->hDC, 5, 7), NRGB(0, 128, 0));
    EXPECT_EQ(pf::get_pixel(page->hDC, 44, 26), NRGB(0, 128, 0));
    EXPECT_EQ(pf::get_pixel(page->hDC, 45, 26), 0x00FFFFFFu);
    EXPECT_EQ(pf::get_pixel(page->hDC, 44, 27), 0x00FFFFFFu);
    EXPECT_EQ(pf::get_pixel(page->hDC, 4, 7), 0x00FFFFFFu);
    // A print callback does the printing instead.
    int printed = 0;
    // With a print callback set, Print calls it and copies nothing, so the page stays white.
    w->bPrint = [&](TWindow&) { ++printed; };
    pf::fill_rect(page->hDC, {0, 0, 100, 100}, pf::stock_object(pf::stock::white_brush));
    w->Print(page, 5, 7, 2);
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(pf::get_pixel(page->hDC, 5, 7), 0x00FFFFFFu);
    // The page is taken apart in reverse order: old bitmap back in, then the bitmap deleted, then
    // the context.
    pf::select_object(page->hDC, old);
    pf::delete_object(bmp);
    pf::delete_dc(page->hDC);
}

// ---- icons
// ---------------------------------------------------------------------------------------

namespace {
// An icon file with one 32 x 32 image of 24-bit colour and its mask: red, with the top-left
// 8 x 8 block masked out (transparent).
std::string write_ico(const std::string& name) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::vector<std::uint8_t> b;
    // Writes a 16-bit value little-endian, as the icon format stores it.
    auto u16 = [&](unsigned v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto u32 = [&](unsigned v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    // Each pixel is 3 bytes. Each 32-pixel mask row takes 4 bytes, for 128 bytes in all.
    const unsigned colour_bytes = 32 * 32 * 3, mask_bytes = 32 * 4;
    // The icon directory header: reserved 0, type 1 for an icon, and one image.
    u16(0), u16(1), u16(1); // directory: one icon
    // The directory entry: width 32 and height 32, then colour count 0 and reserved 0, as a 24-bit
    // image uses.
    b.push_back(32), b.push_back(32), b.push_back(0), b.push_back(0);
    // Planes 1 and 24 bits. The byte size is header plus pixels plus mask, and offset 22 is the
    // 6-byte header plus the 16-byte entry.
    u16(1), u16(24), u32(40 + colour_bytes + mask_bytes), u32(22);
    // The 40-byte bitmap header. Its height is 64 because the colour image and the mask are
    // stacked, followed by planes, bit count and six zero fields.
    u32(40), u32(32), u32(64), u16(1), u16(24), u32(0), u32(0), u32(0), u32(0), u32(0), u32(0);
    // The pixels are stored blue, green, red, so every pixel is pure red.
    for (unsigned i = 0; i < 32 * 32; ++i)
        b.push_back(0), b.push_back(0), b.push_back(255); // blue, green, red
    // Rows are stored bottom first, so the last 8 stored rows (24 to 31) are the picture's top 8.
    // Their first byte, 0xFF, masks the first 8 columns.
    for (int row = 0; row < 32; ++row) {                  // bottom row first
        const bool top_rows = row >= 24;
        b.push_back(top_rows ? 0xFF : 0), b.push_back(0), b.push_back(0), b.push_back(0);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return path;
}
} // namespace

TEST_F(Window, AWindowTakesANamedIconFromAFileOrAResource) {
    const std::string ico = write_ico("korvel_window.ico");
    auto w = std::make_shared<TWindow>();
    // The icon's file path is passed, and the window loads its icon from it.
    w->New(0, 0, 99, 99, "i", WS_POPUP, nullptr, nullptr, ico, nullptr, std::nullopt, std::nullopt,
           std::nullopt, std::nullopt, nullptr, std::nullopt, std::nullopt, std::nullopt,
           std::nullopt, std::nullopt, true);
    auto icon = std::dynamic_pointer_cast<TIcon>(w->oIcon);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->cIcoFile, ico);
    ASSERT_NE(icon->hIcon, 0u);
    EXPECT_EQ(pf::icon_size(icon->hIcon)->width, 32);
    const pf::gfx::Surface* picture = pf::icon_picture(icon->hIcon);
    // The top byte of the picture's pixel is alpha. The masked corner has alpha 0 and the rest is
    // opaque red.
    EXPECT_EQ(picture->pixel(0, 0) >> 24, 0u);      // masked out
    EXPECT_EQ(picture->pixel(20, 20), 0xFFFF0000u); // opaque red
    std::filesystem::remove(ico);

    // A name that is no file names a resource of the program.
    const std::string bmp = write_bmp("korvel_icon_res.bmp", 16, 16, NRGB(0, 0, 255));
    std::ifstream in(bmp, std::ios::binary);
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    auto packed = pf::gfx::packed_dib_from_bmp(file);
    ASSERT_TRUE(packed);
    ASSERT_TRUE(pf::add_bitmap_resource(pf::program_instance(), "APPICON", *packed));
    auto v = std::make_shared<TWindow>();
    // The window asks for "AppIcon", which is not a file, so it is looked up as a resource. The
    // name given in a different case still finds "APPICON", and cResName keeps the spelling given.
    v->New(0, 0, 99, 99, "r", WS_POPUP, nullptr, nullptr, "AppIcon", nullptr, std::nullopt,
           std::nullopt, std::nullopt, std::nullopt, nullptr, std::nullopt, std::nullopt,
           std::nullopt, std::nullopt, std::nullopt, true);
    auto res = std::dynamic_pointer_cast<TIcon>(v->oIcon);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->cResName, "AppIcon");
    ASSERT_NE(res->hIcon, 0u);
    EXPECT_EQ(pf::icon_picture(res->hIcon)->pixel(3, 3), 0xFF0000FFu);
    std::filesystem::remove(bmp);
}

TEST_F(Window, SetIconShowsItAndTheDragIconQueryAnswersIt) {
    auto w = make_main();
    // Without an icon of its own the window answers the system's application icon.
    EXPECT_EQ(pf::send_message(w->hWnd, WM_QUERYDRAGICON, 0, 0),
              static_cast<LResult>(pf::application_icon()));
    pf::gfx::Surface green = pf::gfx::Surface::create(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            green.set_pixel(x, y, 0xFF00FF00u);
    auto icon = TIcon::Wrap(pf::create_icon(green));
    // The icon count is taken after the first icon exists. A second icon created and the first one
    // released then leave the count unchanged.
    const std::size_t icons = pf::live_icons();
    w->SetIcon(icon);
    EXPECT_EQ(pf::send_message(w->hWnd, 0x007F /* get icon */, 0, 0),
              static_cast<LResult>(icon->hIcon));
    EXPECT_EQ(pf::send_message(w->hWnd, WM_QUERYDRAGICON, 0, 0), static_cast<LResult>(icon->hIcon));
    // Another icon replaces it; the window lets go of the first one.
    icon.reset();
    auto second = TIcon::Wrap(pf::create_icon(green));
    w->SetIcon(second);
    EXPECT_EQ(pf::live_icons(), icons);
    EXPECT_EQ(pf::send_message(w->hWnd, 0x007F, 0, 0), static_cast<LResult>(second->hIcon));
}

TEST_F(Window, AMinimisedWindowDrawsItsIcon) {
    auto w = make_main();
    pf::gfx::Surface blue = pf::gfx::Surface::create(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            blue.set_pixel(x, y, 0xFF0000FFu);
    // SetIcon must come before Minimize, since the minimised paint draws this icon.
    w->SetIcon(TIcon::Wrap(pf::create_icon(blue)));
    w->Minimize();
    ASSERT_TRUE(w->IsIconic());
    // Paint on a memory page stands in for the minimised window's own device context.
    const Handle dc = pf::create_compatible_dc(0);
    const Handle bmp = pf::create_bitmap(40, 40, 1, 32, nullptr);
    const Handle old = pf::select_object(dc, bmp);
    pf::fill_rect(dc, {0, 0, 40, 40}, pf::stock_object(pf::stock::white_brush));
    // hDC is set only for this one Paint and reset right after, so the window does not keep a
    // context that is deleted below.
    w->hDC = dc;
    w->Paint();
    w->hDC.reset();
    // The 32 x 32 icon is drawn from the corner, covering pixels 0 to 31, so (32, 32) stays white.
    EXPECT_EQ(pf::get_pixel(dc, 0, 0), NRGB(0, 0, 255));
    EXPECT_EQ(pf::get_pixel(dc, 31, 31), NRGB(0, 0, 255));
    EXPECT_EQ(pf::get_pixel(dc, 32, 32), 0x00FFFFFFu);
    pf::select_object(dc, old);
    pf::delete_object(bmp);
    pf::delete_dc(dc);
}
