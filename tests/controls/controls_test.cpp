// Controls and dialogs: identifiers, templates, the grid and the resize table, keys, validation,
// dialog commands, modal and modeless dialogs, static texts and buttons end to end.
#include "classes/bitmap.h"
#include "classes/brush.h"
#include "classes/button.h"
#include "classes/control.h"
#include "classes/dialog.h"
#include "classes/folderex.h"
#include "classes/icon.h"
#include "classes/say.h"
#include "classes/scrollbar.h"
#include "dialogs/dialog_test_util.h"
#include "function/errsys.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/gfx/surface.h"
#include "platform/handles.h"
#include "platform/icon.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "support/error_recording.h"
#include "support/headless.h"
#include "support/pixel_compare.h"
#include "winapi/app.h"
#include "winapi/gdiobj.h"
#include "winapi/native.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <tuple>

using namespace korvel;
namespace pf = korvel::platform;

namespace {

// Fixture shared by every test here: each test runs in a fresh headless session with framework
// errors captured into errors rather than reported, so a test can assert on the exact error it
// expects.
class Controls : public korvel_test::ErrorRecordingTest {
protected:
    // Errors are recorded only once the headless session is up; if that setup fails fatally, the
    // test stops before anything is recorded.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        record_errors();
    }
    // The order matters: framework windows are destroyed while the session still exists, the pump
    // lets their destruction messages run, and only then does the session go away. After that the
    // framework's window list is cleared and the error handler put back.
    void TearDown() override {
        korvel_test::destroy_framework_windows();
        pump();
        HeadlessTest::TearDown();
        korvel_test::forget_framework_windows();
        restore_error_handler();
    }

    // Builds a visible popup main window with a white background (0x00FFFFFF) and no frame. Bottom
    // 299 and right 399 are inclusive, as the dialog size test shows for nBottom and nRight, so it
    // is 300 pixels high and 400 wide.
    static std::shared_ptr<TWindow> make_main() {
        auto w = std::make_shared<TWindow>();
        w->New(0, 0, 299, 399, "Main", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr, nullptr,
               nullptr, nullptr, std::nullopt, std::nullopt, 0, 0x00FFFFFF, nullptr, std::nullopt,
               std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
        return w;
    }

    // Drains the queue without blocking and stops at WM_QUIT. Messages the dialog manager claims,
    // such as Tab and Enter navigation, are not translated or dispatched again.
    static void pump() {
        pf::Message m;
        while (pf::peek_message(&m, 0, 0, 0, pf::PeekMode::Remove)) {
            if (m.message == WM_QUIT) break;
            if (pf::is_dialog_message(m.window, m)) continue;
            pf::translate_message(m);
            pf::dispatch_message(m);
        }
    }

    // Presses and releases the left button at the centre of the window's screen rectangle, then
    // pumps so the click reaches the control's handlers before the caller checks the result.
    static void click(Handle h) {
        const pf::Rect r = pf::window_rect(h);
        const pf::Point p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, p);
        pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, p);
        pump();
    }
};

// nInitID is the last identifier handed out: from 100 the next ones are 101 and 102. Once it
// reaches 30000 the counter starts again, so the next id is 100.
TEST_F(Controls, IdentifiersCountUpAndWrap) {
    TControl::nInitID = 100;
    EXPECT_EQ(TControl::GetNewId(), 101);
    EXPECT_EQ(TControl::GetNewId(), 102);
    TControl::nInitID = 30000;
    EXPECT_EQ(TControl::GetNewId(), 100);
    EXPECT_EQ(TControl::GetNewId(), 101);
}

// CCTRL2CHR takes top 10, left 20, bottom 29, right 59 and writes x = 20, y = 10, cx = 59 - 20 + 1
// = 40, cy = 29 - 10 + 1 = 20. The record is style, extended style, then the four 16-bit
// coordinates, the id, the class name and the title in UTF-16, and a creation-data count.
TEST_F(Controls, ItemTemplateBytes) {
    const std::string t = CCTRL2CHR(10, 20, 29, 59, 101, 0x50010000, "STATIC", "Hi");
    ASSERT_EQ(t.size() % 4, 0u);
    // Reads a little-endian 16-bit value from the raw bytes. The cast to unsigned char comes first
    // so bytes of 0x80 and above do not sign-extend.
    auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(t[at]) |
                                     (static_cast<unsigned char>(t[at + 1]) << 8));
    };
    auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
    EXPECT_EQ(u32(0), 0x50010000u);
    EXPECT_EQ(u32(4), 0u);
    EXPECT_EQ(u16(8), 20u);  // x
    EXPECT_EQ(u16(10), 10u); // y
    EXPECT_EQ(u16(12), 40u); // cx
    EXPECT_EQ(u16(14), 20u); // cy
    EXPECT_EQ(u16(16), 101u);
    // The class name starts at offset 18. "STATIC" plus its terminator is 7 UTF-16 units, 14
    // bytes, so the terminator sits at 30 and the title starts at 32.
    EXPECT_EQ(u16(18), static_cast<unsigned>('S'));
    EXPECT_EQ(u16(18 + 12), 0u); // terminator of "STATIC"
    // "Hi" plus its terminator takes 32 to 37 and the count at 38 closes the record at 40 bytes, a
    // multiple of 4 as checked above.
    EXPECT_EQ(u16(32), static_cast<unsigned>('H'));
    EXPECT_EQ(u16(36), 0u);
    EXPECT_EQ(u16(38), 0u); // no creation data
}

// memcpy reads the header words at any offset without an unaligned access and in the host's byte
// order.
TEST_F(Controls, DialogHeaderBytesPaddingAndStyleRules) {
    const std::string plain = CDLG2CHR(2, 0, 0, 99, 199, "Abc", 0x10000000);
    auto u32 = [](const std::string& t, std::size_t at) {
        std::uint32_t v;
        std::memcpy(&v, t.data() + at, 4);
        return v;
    };
    EXPECT_EQ(u32(plain, 0), 0xC0000000u); // WS_VISIBLE alone becomes popup | child
    EXPECT_EQ(plain.size() % 4, 0u);
    EXPECT_EQ(plain.size(), 32u); // 22 + "Abc\0" in UTF-16 = 30, padded to 32
    // Empty caption and a style of 2: the header style gains 0x80000000, and the second word holds
    // 0x20.
    const std::string two = CDLG2CHR(0, 0, 0, 9, 9, "", 2);
    EXPECT_EQ(u32(two, 0), 0x80000002u);
    EXPECT_EQ(u32(two, 4), 0x20u);
    // The style is written as given: a font adds no bit of its own, the caller's DS_SETFONT
    // (0x40) is what makes the dialog manager read it.
    const std::string no_bit = CDLG2CHR(0, 0, 0, 9, 9, "A", 0x80C80080, 8, "Tahoma");
    EXPECT_EQ(u32(no_bit, 0), 0x80C80080u);
    const std::string font = CDLG2CHR(0, 0, 0, 9, 9, "A", 0x80C800C0, 8, "Tahoma");
    EXPECT_EQ(u32(font, 0), 0x80C800C0u);
    EXPECT_EQ(font.size() % 4, 0u);
    // A template built here reads back through the dialog manager.
    auto parsed = pf::parse_dialog_template(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(font.data()), font.size()));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->caption, "A");
    EXPECT_EQ(parsed->face_name, "Tahoma");
    EXPECT_EQ(parsed->point_size, 8);
    // A caption too long for the header is cut, never overflowing.
    const std::string long_caption = CDLG2CHR(0, 0, 0, 9, 9, std::string(300, 'x'), 0x80C80080);
    EXPECT_LE(long_caption.size(), 252u);
}

// Grid steps are global, so this test starts from 8 x 8 and puts 8 x 8 back before it ends.
TEST_F(Controls, GridSnappingAndTheResizeTable) {
    EXPECT_FALSE(SETGRIDSIZE(0, 5)); // refused: the old steps stay
    EXPECT_EQ(GETGRIDSIZE(), (std::array<int, 2>{8, 8}));
    EXPECT_TRUE(SETGRIDSIZE(10, 4));
    EXPECT_EQ(GETGRIDSIZE(), (std::array<int, 2>{10, 4}));
    // KvSnap rounds down to a multiple of the step and floors negatives as well: 37 becomes 30,
    // and -3 becomes -10 rather than 0.
    EXPECT_EQ(KvSnap(37, 10), 30);
    EXPECT_EQ(KvSnap(-3, 10), -10);
    SETGRIDSIZE(8, 8);
    // A control at (100, 50), 80 x 40; the handle dragged to (R, K) = (90, 40) or (160, 150).
    const struct {
        int n, R, K;
        ResizeResult want;
    } cases[] = {
        {1, 90, 40, {90, 40, 90, 50}},     {2, 90, 40, {90, 50, 80, 50}},
        {3, 90, 150, {90, 50, 100, 50}},   {4, 0, 150, {100, 50, 100, 40}},
        {5, 160, 150, {100, 50, 100, 60}}, {6, 160, 0, {100, 50, 80, 60}},
        {7, 160, 40, {100, 40, 90, 60}},   {8, 0, 40, {100, 40, 90, 40}},
    };
    // The handle number is streamed into the failure message so a wrong case names itself.
    for (const auto& c : cases)
        EXPECT_EQ(KvResizeFromHandle(c.n, c.R, c.K, 100, 50, 80, 40), c.want) << c.n;
}

TEST_F(Controls, SayAlignmentAndColoursOnPixels) {
    auto w = make_main();
    auto say = std::make_shared<TSay>();
    // Centred and right-aligned are both requested here, along with red text on a blue pane, 200 x
    // 20 pixels.
    say->New(
        10, 10, [] { return std::string("Centred"); }, w, std::nullopt, nullptr, true, true, false,
        true, NRGB(255, 0, 0), NRGB(0, 0, 255), 200, 20);
    EXPECT_EQ(*say->nStyle & 3u, 1u); // centred wins over right-aligned
    pump();
    pf::gfx::Surface s = pf::snapshot_window(say->hWnd);
    ASSERT_EQ(s.width(), 200);
    // The background is the control's colour; red text sits in the middle, not at the left.
    EXPECT_EQ(pf::gfx::color_from_pixel(s.pixel(2, 10)), NRGB(0, 0, 255));
    // Scans every pixel for red ones (strong red, little blue) to find the text's horizontal
    // extent. The midpoint of that extent must lie within 6 pixels of 100, the middle of the
    // 200-pixel control.
    int red_left = 200, red_right = -1;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            const Color c = pf::gfx::color_from_pixel(s.pixel(x, y));
            if (pf::red_of(c) > 150 && pf::blue_of(c) < 100) {
                red_left = std::min(red_left, x);
                red_right = std::max(red_right, x);
            }
        }
    ASSERT_LT(red_left, red_right);
    EXPECT_NEAR((red_left + red_right) / 2, 100, 6);
}

TEST_F(Controls, SayTextInRowsAndColumnsAndAdjust) {
    auto w = make_main();
    auto say = std::make_shared<TSay>();
    // Position given in rows and columns: row 1, column 2 lands at pixel top 17, left 12.
    say->New(
        1, 2, [] { return std::string("x"); }, w);
    EXPECT_EQ(say->nTop, 17);
    EXPECT_EQ(say->nLeft, 12);
    // With lAdjust on, SetText widens the control to fit the longer text.
    say->lAdjust = true;
    const int before = say->nWidth();
    say->SetText("A much longer text than before");
    EXPECT_GT(say->nWidth(), before);
    EXPECT_EQ(say->GetText(), "A much longer text than before");
    // After VarPut the text changes only with the next Refresh.
    say->VarPut(Value(42));
    EXPECT_EQ(say->GetText(), "A much longer text than before");
    say->Refresh();
    EXPECT_EQ(say->GetText(), "42");
}

// CTRLDRAWFOCUS draws by XOR, so a second call restores the original pixels. Each check takes a
// fresh snapshot so it sees the latest drawing.
TEST_F(Controls, TheDesignOutlineIsGreyMixedInWithXor) {
    auto w = make_main(); // white, no frame: window and client pixels coincide
    auto b = std::make_shared<TButton>();
    b->New(10, 10, "b", w, {}, 60, 24, std::nullopt, nullptr, false, true);
    pump();
    const auto at = [&](int x, int y) {
        return pf::gfx::color_from_pixel(pf::snapshot_window(w->hWnd).pixel(x, y));
    };
    // The GDI object count is taken before the first draw, so the final check proves the drawing
    // leaves no object behind.
    const std::size_t gdi = pf::live_gdi_objects();
    // The outline is 2 pixels wide, 2 pixels outside the control (the main window is at 0, 0).
    const pf::Rect r = pf::window_rect(b->hWnd);
    ASSERT_EQ(r.left, 10);
    ASSERT_EQ(r.top, 10);
    const int mid = (r.top + r.bottom) / 2;
    CTRLDRAWFOCUS(b->hWnd);
    // White 0xFFFFFF XOR 0x7F7F7F gives 0x808080: the two outline rows are top - 2 and top - 1,
    // and the row at top - 3 stays white.
    EXPECT_EQ(at(30, r.top - 2), 0x00808080u); // white XOR 0x7F7F7F
    EXPECT_EQ(at(30, r.top - 1), 0x00808080u);
    EXPECT_EQ(at(r.left - 2, mid), 0x00808080u);
    EXPECT_EQ(at(r.right + 1, mid), 0x00808080u);
    EXPECT_EQ(at(30, r.bottom + 1), 0x00808080u);
    EXPECT_EQ(at(30, r.top - 3), 0x00FFFFFFu);
    EXPECT_EQ(at(r.right + 2, mid), 0x00FFFFFFu);
    EXPECT_EQ(at(30, r.bottom + 2), 0x00FFFFFFu);
    // Drawn again it is gone, and the brush it used went with it.
    CTRLDRAWFOCUS(b->hWnd);
    EXPECT_EQ(at(30, r.top - 2), 0x00FFFFFFu);
    EXPECT_EQ(at(r.right + 1, mid), 0x00FFFFFFu);
    EXPECT_EQ(pf::live_gdi_objects(), gdi);
}

TEST_F(Controls, InspectOffersTheAlignmentNames) {
    auto w = make_main();
    auto b = std::make_shared<TButton>();
    b->New(10, 10, "b", w, {}, 60, 24);
    // Only nAlign offers a list of names, in that order. Another property, or nAlign asked of a
    // plain window, gives an absent value.
    EXPECT_EQ(b->Inspect("nAlign"),
              Value(ValueList{"None", "Top", "Left", "Bottom", "Right", "Client"}));
    EXPECT_TRUE(b->Inspect("nTop").IsAbsent());
    EXPECT_TRUE(w->Inspect("nAlign").IsAbsent());
}

TEST_F(Controls, AControlsHelpShowsItsPopUpAndEndsTheDialogsHelpMode) {
    std::vector<std::tuple<HelpRequest, int, Handle>> asked;
    // The service only records each request, so the test can see which topic and which window were
    // asked for.
    KvSetHelpService([&](HelpRequest r, int topic, Handle h) { asked.emplace_back(r, topic, h); });
    auto main = make_main();
    auto dlg = std::make_shared<TDialog>();
    dlg->New(0, 0, 0, 0, "Help", Value{}, std::nullopt, false, std::nullopt, std::nullopt,
             std::nullopt, nullptr, main, true, nullptr, nullptr, std::nullopt, 200, 100);
    auto with = std::make_shared<TButton>();
    with->New(10, 10, "With", dlg, {}, 60, 20, 42, nullptr, false, true);
    auto without = std::make_shared<TButton>();
    without->New(40, 10, "Without", dlg, {}, 60, 20, std::nullopt, nullptr, false, true);
    dlg->Activate({}, {}, {}, false, {}, false);
    ASSERT_NE(with->hWnd, 0u);
    // No topic: nothing is shown and the dialog stays in help mode.
    dlg->lHelpIcon = true;
    pf::send_message(without->hWnd, WM_HELP, 0, 0);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(dlg->lHelpIcon.value_or(false));
    pf::send_message(with->hWnd, WM_HELP, 0, 0);
    // The service is cleared before the ASSERT that may return early, so no service is left
    // capturing the local asked vector after the test ends.
    KvSetHelpService(nullptr);
    ASSERT_EQ(asked.size(), 1u);
    // The button with help id 42 gives one PopUp request for topic 42 about its own window, and
    // the dialog leaves help mode.
    EXPECT_EQ(asked[0], std::make_tuple(HelpRequest::PopUp, 42, with->hWnd));
    EXPECT_FALSE(dlg->lHelpIcon.value_or(true));
    dlg->End(1);
    pump();
}

TEST_F(Controls, DeletingAControlInDesignModeTakesItsSizingHandlesAway) {
    auto w = make_main();
    auto a = std::make_shared<TButton>();
    // The final true argument puts both buttons in design mode, where focus shows the eight sizing
    // handles shared through TControl::aDots.
    a->New(10, 10, "a", w, {}, 60, 24, std::nullopt, nullptr, false, true, true);
    auto b = std::make_shared<TButton>();
    b->New(10, 100, "b", w, {}, 60, 24, std::nullopt, nullptr, false, true, true);
    pump();
    const auto visible_dots = [] {
        int n = 0;
        for (const auto& d : TControl::aDots)
            n += d && d->hWnd && pf::is_visible(d->hWnd) ? 1 : 0;
        return n;
    };
    // Delete asks "Delete this control ?": the question is answered Yes (its default button).
    int questions = 0;
    // When idle, the handler looks for the active window titled "Select an option" and answers it
    // with a key press and release. It returns true only when it has handled such a box, and it
    // counts each answer.
    pf::set_idle_handler([&questions] {
        const pf::Handle box = pf::get_active_window();
        if (!box || pf::window_text(box) != "Select an option") return false;
        ++questions;
        pf::inject_key(0x0D, pf::KeyAction::Press);
        pf::inject_key(0x0D, pf::KeyAction::Release);
        return true;
    });
    const auto press_delete = [] {
        pf::inject_key(0x2E, pf::KeyAction::Press);
        pf::inject_key(0x2E, pf::KeyAction::Release);
        pump();
    };
    a->SetFocus();
    pump();
    // aDots keeps its eight handle windows for all design-mode controls. Only their visibility
    // shows which control, if any, owns them.
    ASSERT_EQ(TControl::aDots.size(), 8u);
    EXPECT_EQ(visible_dots(), 8);
    // Deleting a: nothing has the focus afterwards, and no handle is left behind.
    press_delete();
    // After the delete, the window's control list holds only b, and the deleted control no longer
    // counts as the focused one.
    ASSERT_EQ(w->aControls.size(), 1u);
    EXPECT_EQ(w->aControls[0], b);
    EXPECT_FALSE(w->oCtlFocus);
    EXPECT_EQ(visible_dots(), 0);
    // b takes the focus and the handles; deleting it as well leaves none.
    b->SetFocus();
    pump();
    EXPECT_EQ(w->oCtlFocus, b);
    EXPECT_EQ(visible_dots(), 8);
    press_delete();
    EXPECT_TRUE(w->aControls.empty());
    EXPECT_FALSE(w->oCtlFocus);
    EXPECT_EQ(visible_dots(), 0);
    // One question was answered for each delete, so both deletes went through the confirmation.
    EXPECT_EQ(questions, 2);
    // A handle clicked all the same (say, by a program) belongs to no control and does nothing.
    TControl::aDots[0]->bLClicked(1, 1, 0, *TControl::aDots[0]);
    EXPECT_EQ(visible_dots(), 0);
}

TEST_F(Controls, AButtonClickReachesItsActionThroughTheCommandMessage) {
    auto w = make_main();
    int actions = 0;
    auto b = std::make_shared<TButton>();
    b->New(2, 3, "&Ok", w, [&](TButton&) { ++actions; });
    // Row 2 and column 3 without lPixel become pixel top 36 and left 18.
    EXPECT_EQ(b->nTop, 36);
    EXPECT_EQ(b->nLeft, 18);
    EXPECT_EQ(b->nRight - b->nLeft, 30);
    // Without a width a button is six pixels a character of its caption, in any script.
    const std::pair<const char*, int> widths[] = {
        {"&Save as", 48}, {"&Сохранить как", 84}, {"日本語の表示", 36}, {"&Ok", 30}};
    for (const auto& [caption, width] : widths) {
        auto sized = std::make_shared<TButton>();
        sized->New(5, 3, caption, w, [](TButton&) {});
        EXPECT_EQ(sized->nRight - sized->nLeft, width) << caption;
    }
    pump();
    click(b->hWnd);
    EXPECT_EQ(actions, 1);
    // A press that leaves the button before the release clicks nothing.
    const pf::Rect r = pf::window_rect(b->hWnd);
    // The press lands inside the button and the release 20 pixels past its lower-right corner,
    // after a pointer move that takes it outside.
    pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, {r.left + 3, r.top + 3});
    pf::inject_pointer_move({r.right + 20, r.bottom + 20});
    pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release,
                      {r.right + 20, r.bottom + 20});
    pump();
    EXPECT_EQ(actions, 1);
    // A refusing bWhen runs nothing and leaves the button usable.
    bool allow = false;
    // bWhen is checked on each click; switching allow back to true shows the refusal left the
    // button working.
    b->bWhen = [&] { return allow; };
    click(b->hWnd);
    EXPECT_EQ(actions, 1);
    allow = true;
    click(b->hWnd);
    EXPECT_EQ(actions, 2);
}

TEST_F(Controls, ModalDialogRunsNavigatesByKeyboardAndReturnsItsResult) {
    auto main = make_main();
    auto dlg = std::make_shared<TDialog>();
    dlg->New(0, 0, 0, 0, "Question", Value{}, std::nullopt, false, std::nullopt, std::nullopt,
             std::nullopt, nullptr, main, true, nullptr, nullptr, std::nullopt, 240, 120);
    auto label = std::make_shared<TSay>();
    label->New(
        10, 10, [] { return std::string("Continue?"); }, dlg, std::nullopt, nullptr, false, false,
        false, true);
    int yes = 0, no = 0;
    auto ok = std::make_shared<TButton>();
    ok->New(
        60, 20, "&Yes", dlg,
        [&](TButton& b) {
            ++yes;
            // The dialog is reached through the button's weak owner link. End(7) would be the
            // result if Yes were clicked.
            std::static_pointer_cast<TDialog>(b.oWnd.lock())->End(7);
        },
        60, 20, std::nullopt, nullptr, true, true);
    auto cancel = std::make_shared<TButton>();
    cancel->New(
        60, 100, "&No", dlg,
        [&](TButton& b) {
            ++no;
            std::static_pointer_cast<TDialog>(b.oWnd.lock())->End(8);
        },
        60, 20, std::nullopt, nullptr, false, true);
    ASSERT_EQ(dlg->aControls.size(), 3u);
    // Inside the modal run: the first button (the default one) has the focus, Tab moves it to
    // the next button, and Enter clicks the focused button, not the default one.
    std::vector<Handle> focus, buttons;
    // Script steps run one after another inside the dialog's modal loop, so they can inspect and
    // drive the dialog while Activate has not returned yet.
    dlgtest::Script script;
    script.then([&] {
        EXPECT_FALSE(pf::is_enabled(main->hWnd)); // the owner is disabled meanwhile
        EXPECT_TRUE(LWRUNNING());
        // The handles are copied inside the run because the controls' windows are gone, and their
        // hWnd values reset, once Activate returns.
        buttons = {ok->hWnd, cancel->hWnd}; // the controls' windows while they live
        focus.push_back(pf::get_focus());
        dlgtest::tap(VK_TAB);
    });
    script.then([&] {
        focus.push_back(pf::get_focus());
        // Enter clicks the focused No button, not the default Yes, so the result is 8 and yes
        // stays 0.
        dlgtest::tap(VK_RETURN);
    });
    dlg->Activate();
    EXPECT_EQ(focus, buttons);
    EXPECT_NE(buttons.front(), 0u);
    EXPECT_EQ(yes, 0);
    EXPECT_EQ(no, 1);
    EXPECT_TRUE(dlg->nResult.IsNumber());
    EXPECT_EQ(dlg->nResult.AsInt(), 8);
    // On return the dialog is hidden, its owner is enabled again, and no modal loop is left open.
    EXPECT_FALSE(dlg->lVisible);
    EXPECT_TRUE(pf::is_enabled(main->hWnd));
    EXPECT_EQ(KvModalDepth(), 0);
}

TEST_F(Controls, EscapeEndsAModalDialogWithCancel) {
    auto dlg = std::make_shared<TDialog>();
    dlg->New(0, 0, 0, 0, "Esc", Value{}, std::nullopt, false, std::nullopt, std::nullopt,
             std::nullopt, nullptr, nullptr, true, nullptr, nullptr, std::nullopt, 200, 100);
    dlgtest::Script script;
    script.key(VK_ESCAPE);
    dlg->Activate();
    // Escape ends the dialog with 2, the same result a close gives in the nested dialog test.
    EXPECT_EQ(dlg->nResult.AsInt(), 2);
}

TEST_F(Controls, ARefusingWhenKeepsTheDialogOff) {
    auto dlg = std::make_shared<TDialog>();
    dlg->New();
    // The last argument is the dialog's bValid check, here refusing at once. The dialog still ends
    // with 2 and no native window was ever kept.
    dlg->Activate({}, {}, {}, false, {}, true, {}, {}, [](TDialog&) { return false; });
    EXPECT_EQ(dlg->nResult.AsInt(), 2);
    EXPECT_FALSE(dlg->lVisible);
    EXPECT_EQ(dlg->hWnd, 0u);
}

TEST_F(Controls, NestedModalDialogsAreBoundToTheirOwnObjects) {
    auto outer = std::make_shared<TDialog>();
    outer->New(0, 0, 0, 0, "Outer", Value{}, std::nullopt, false, std::nullopt, std::nullopt,
               std::nullopt, nullptr, nullptr, true, nullptr, nullptr, std::nullopt, 300, 200);
    Handle outer_seen = 0, inner_seen = 0;
    // The init block runs inside the outer modal loop and opens a second modal dialog there, so
    // two loops are live at once.
    outer->Activate({}, {}, {}, false, {}, true, [&](TWindow& self) {
        outer_seen = self.hWnd;
        auto inner = std::make_shared<TDialog>();
        inner->New(0, 0, 0, 0, "Inner", Value{}, std::nullopt, false, std::nullopt, std::nullopt,
                   std::nullopt, nullptr, nullptr, true, nullptr, nullptr, std::nullopt, 100, 80);
        // Posting WM_CLOSE instead of sending it lets the inner loop start before it closes. Its
        // result, 2, shows the close was handled by the inner dialog.
        inner->Activate({}, {}, {}, false, {}, true, [&](TWindow& in) {
            inner_seen = in.hWnd;
            EXPECT_EQ(KvModalDepth(), 2);
            pf::post_message(in.hWnd, WM_CLOSE, 0, 0);
        });
        EXPECT_EQ(inner->nResult.AsInt(), 2);
        // Once the inner dialog has returned, the outer one closes itself the same way, so both
        // loops unwind in order.
        pf::post_message(self.hWnd, WM_CLOSE, 0, 0);
    });
    EXPECT_NE(outer_seen, 0u);
    EXPECT_NE(inner_seen, 0u);
    // Each init block saw its own dialog's window, not the other's.
    EXPECT_NE(outer_seen, inner_seen);
    EXPECT_EQ(KvModalDepth(), 0);
}

TEST_F(Controls, ModelessDialogWithControlsIsRegisteredAndLeavesTheRegistryWhenClosed) {
    auto main = make_main();
    auto dlg = std::make_shared<TDialog>();
    dlg->New(0, 0, 0, 0, "Modeless", Value{}, std::nullopt, false, std::nullopt, std::nullopt,
             std::nullopt, nullptr, main, true, nullptr, nullptr, std::nullopt, 200, 100);
    auto b = std::make_shared<TButton>();
    int clicks = 0;
    b->New(
        10, 10, "&Go", dlg, [&](TButton&) { ++clicks; }, 60, 20, std::nullopt, nullptr, false,
        true);
    dlg->Activate({}, {}, {}, false, {}, false);
    ASSERT_NE(dlg->hWnd, 0u);
    EXPECT_TRUE(pf::is_visible(dlg->hWnd));
    EXPECT_NE(b->hWnd, 0u);
    // OWNDFROMHWND maps the native handle back to the very object that created it.
    EXPECT_EQ(OWNDFROMHWND(dlg->hWnd), dlg); // linked
    pump();
    click(b->hWnd);
    EXPECT_EQ(clicks, 1);
    // DEREGDIALOG returns true only for a registered dialog. REGDIALOG then registers it again, so
    // End works on the registry as the dialog left it.
    EXPECT_TRUE(DEREGDIALOG(dlg->hWnd)); // it was registered
    REGDIALOG(dlg->hWnd);
    dlg->End(5);
    pump();
    // Ending a modeless dialog destroys its window, resets hWnd to 0, and keeps the result passed
    // to End.
    EXPECT_EQ(dlg->hWnd, 0u);
    EXPECT_EQ(dlg->nResult.AsInt(), 5);
}

TEST_F(Controls, AWidthAndHeightAreTheDialogsSizeWhereverItIsPlaced) {
    auto main = make_main();
    // Templates count in dialog units of 2 x 2 pixels: even positions and sizes come out exact.
    const struct {
        int top, left, width, height;
    } cases[] = {{0, 2, 300, 200}, {40, 620, 260, 110}, {0, 0, 300, 130}};
    for (const auto& c : cases) {
        auto dlg = std::make_shared<TDialog>();
        dlg->New(c.top, c.left, 0, 0, "Sized", Value{}, std::nullopt, false, std::nullopt,
                 std::nullopt, std::nullopt, nullptr, main, true, nullptr, nullptr, std::nullopt,
                 c.width, c.height);
        EXPECT_EQ(dlg->nTop, c.top);
        EXPECT_EQ(dlg->nLeft, c.left);
        // Bottom and right are inclusive: top 40 with height 110 gives nBottom 149.
        EXPECT_EQ(dlg->nBottom, c.top + c.height - 1);
        EXPECT_EQ(dlg->nRight, c.left + c.width - 1);
        // Modeless, it opens at its place with a client area of that size.
        auto ok = std::make_shared<TButton>();
        ok->New(10, 10, "OK", dlg, {}, 60, 20, std::nullopt, nullptr, false, true);
        dlg->Activate({}, {}, {}, false, {}, false);
        ASSERT_NE(dlg->hWnd, 0u);
        const pf::Rect client = pf::client_rect(dlg->hWnd);
        // The left position is streamed into the message to tell the cases apart.
        EXPECT_EQ(client.width(), c.width) << c.left;
        EXPECT_EQ(client.height(), c.height) << c.left;
        const pf::Rect outer = pf::window_rect(dlg->hWnd);
        EXPECT_EQ(outer.left, c.left);
        EXPECT_EQ(outer.top, c.top);
        dlg->End(1);
        pump();
    }
}

TEST_F(Controls, ADialogShowsItsIconWhenItStarts) {
    auto main = make_main();
    // A blank 16 x 16 surface is enough: only the handle's identity is compared.
    pf::gfx::Surface picture = pf::gfx::Surface::create(16, 16);
    auto icon = TIcon::Wrap(pf::create_icon(picture));
    auto dlg = std::make_shared<TDialog>();
    dlg->New(0, 0, 0, 0, "Icon", Value{}, std::nullopt, false, std::nullopt, std::nullopt,
             std::nullopt, nullptr, main, true, icon, nullptr, std::nullopt, 200, 100);
    dlg->Activate({}, {}, {}, false, {}, false);
    ASSERT_NE(dlg->hWnd, 0u);
    EXPECT_EQ(pf::send_message(dlg->hWnd, 0x007F /* get icon */, 0, 0),
              static_cast<LResult>(icon->hIcon));
    dlg->End(1);
    pump();
}

TEST_F(Controls, DialogsByResourceNameFailWithTheDialogError) {
    auto dlg = std::make_shared<TDialog>();
    // A Value naming a resource asks for a template that the headless session cannot provide, so
    // creation fails.
    dlg->New(0, 0, 10, 40, "Res", Value("MYDIALOG"));
    dlg->Activate();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].description, "Cannot create Dialog Box");
    // The operation text starts with a line break and 22 spaces, then names the resource.
    EXPECT_EQ(errors[0].operation, "\r\n" + std::string(22, ' ') + "Resource: MYDIALOG");
}

TEST_F(Controls, DuplicatedIdsAreRefused) {
    auto dlg = std::make_shared<TDialog>();
    dlg->New();
    auto a = std::make_shared<TButton>();
    a->New(0, 0, "a", dlg);
    auto b = std::make_shared<TButton>();
    // b gets a's id directly, without New, so DefControl is the first and only check it meets.
    b->nId = a->nId;
    dlg->DefControl(b);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].description, "Duplicated Id");
    // The refused control is not added, and the error is reported once.
    EXPECT_EQ(dlg->aControls.size(), 1u);
}

TEST_F(Controls, ControlEndRemovesItselfByIdentity) {
    auto dlg = std::make_shared<TDialog>();
    dlg->New();
    auto a = std::make_shared<TButton>();
    a->New(0, 0, "a", dlg);
    auto b = std::make_shared<TButton>();
    b->New(1, 0, "b", dlg);
    // Before the dialog exists every control has hWnd 0: the right one must go.
    b->End();
    ASSERT_EQ(dlg->aControls.size(), 1u);
    EXPECT_EQ(dlg->aControls[0], a);
}

TEST_F(Controls, ValidationKeepsTheFocusAndJumpMovesIt) {
    auto w = make_main();
    // WS_TABSTOP is added to the main window's style before its buttons are created.
    w->nStyle = *w->nStyle | WS_TABSTOP;
    auto make_button = [&](int row, const char* caption) {
        auto b = std::make_shared<TButton>();
        b->New(row, 1, caption, w, {}, 60, 20);
        return b;
    };
    auto a = make_button(1, "A");
    auto b = make_button(3, "B");
    auto c = make_button(5, "C");
    bool valid = false;
    // bValid is asked when a loses the focus. While it returns false, the focus is sent back to a.
    a->bValid = [&](TWindow&) { return valid; };
    pf::set_focus(a->hWnd);
    pump();
    pf::set_focus(b->hWnd); // a refuses: it takes the focus back
    pump();
    EXPECT_EQ(pf::get_focus(), a->hWnd);
    valid = true;
    // oJump sends the focus to c instead of where it was going, and is cleared once used, so it
    // only redirects the next move.
    a->oJump = c;
    pf::set_focus(b->hWnd);
    pump();
    EXPECT_EQ(pf::get_focus(), c->hWnd);
    EXPECT_EQ(a->oJump, nullptr);
}

TEST_F(Controls, DialogCommandRouting) {
    auto dlg = std::make_shared<TDialog>();
    dlg->New(0, 0, 0, 0, "Route", Value{}, std::nullopt, false, std::nullopt, std::nullopt,
             std::nullopt, nullptr, nullptr, true, nullptr, nullptr, std::nullopt, 200, 100);
    auto b = std::make_shared<TButton>();
    int clicks = 0;
    b->New(
        10, 10, "&Go", dlg, [&](TButton&) { ++clicks; }, 60, 20, std::nullopt, nullptr, false,
        true);
    // The init block calls Command directly, in the dialog's running state, so each routing rule
    // is tested without keyboard input.
    dlg->Activate({}, {}, {}, false, {}, true, [&](TWindow& self) {
        auto& d = static_cast<TDialog&>(self);
        // A click from a control of the dialog reaches it.
        d.Command(b->nId.value_or(0), b->hWnd);
        EXPECT_EQ(clicks, 1);
        // Enter without a default button and without a control 1 moves the focus on.
        d.Command(1, 0);
        // A command of id 1 from a window that is no control ends the dialog with 1.
        d.Command(1, 0x7777);
    });
    EXPECT_EQ(dlg->nResult.AsInt(), 1);
}

// What makes a window look and act as it does, leaving out who it is (handle, control id).
std::string Describe(const TWindow& w) {
    std::ostringstream s;
    s << w.ClassName() << " at " << w.nTop << ',' << w.nLeft << ',' << w.nBottom << ',' << w.nRight
      << " style " << std::hex << w.nStyle.value_or(0) << std::dec << " caption '"
      << w.cCaption.value_or("") << "' colours " << w.nClrText.value_or(0) << '/'
      << w.nClrPane.value_or(0) << " help " << w.nHelpId.value_or(-1) << " parent "
      << (w.oWnd ? w.oWnd->ClassName() : "none") << " font " << (w.oFont ? "yes" : "no");
    if (w.hWnd) {
        const pf::Rect r = pf::window_rect(w.hWnd);
        s << " native " << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << " style "
          << std::hex << pf::get_window_long(w.hWnd, GWL_STYLE) << std::dec << " text '"
          << pf::window_text(w.hWnd) << "'";
    }
    return s.str();
}

// Every class with a long New takes its arguments by position or by name (NewArgs): both forms
// of one call give the same window, members, native window and pixels. Each form is built in a
// main window of its own, one after the other, each in a session of its own.
TEST_F(Controls, NewByNameGivesTheSameWindowAsNewByPosition) {
    using Build = std::function<std::shared_ptr<TWindow>(std::shared_ptr<TWindow> oMain)>;
    // bText and aPrompts are shared by both forms of a case, so both receive the very same
    // callback and prompt list.
    const Callback<> bText = [] { return std::string("Both forms"); };
    const Value aPrompts(ValueList{"&One", "&Two", "T&hree"});
    struct Case {
        const char* cName;
        Build bByPosition, bByName;
    };
    const Case aCases[] = {
        {"TWindow",
         [](std::shared_ptr<TWindow>) {
             auto w = std::make_shared<TWindow>();
             w->New(2, 3, 12, 40, "Both forms", std::nullopt, nullptr, nullptr, nullptr, nullptr,
                    true, false, NRGB(0, 0, 128), NRGB(255, 255, 224), nullptr, "NONE", true, true,
                    false, true, false);
             return w;
         },
         [](std::shared_ptr<TWindow>) {
             auto w = std::make_shared<TWindow>();
             // Fields not named keep their defaults, so each named call also checks that the
             // defaults equal the nullptr and nullopt values passed by position.
             w->New({.nTop = 2,
                     .nLeft = 3,
                     .nBottom = 12,
                     .nRight = 40,
                     .cTitle = "Both forms",
                     .lVScroll = true,
                     .lHScroll = false,
                     .nClrFore = NRGB(0, 0, 128),
                     .nClrBack = NRGB(255, 255, 224),
                     .cBorder = "NONE",
                     .lSysMenu = true,
                     .lCaption = true,
                     .lMin = false,
                     .lMax = true,
                     .lPixel = false});
             return w;
         }},
        {"TDialog",
         [](std::shared_ptr<TWindow> oMain) {
             auto d = std::make_shared<TDialog>();
             d->New(1, 2, 9, 30, "Both forms", Value{}, std::nullopt, false, std::nullopt,
                    NRGB(1, 2, 3), NRGB(200, 200, 200), nullptr, oMain, false, nullptr, nullptr, 7,
                    0, 0, true);
             return d;
         },
         [](std::shared_ptr<TWindow> oMain) {
             auto d = std::make_shared<TDialog>();
             d->New({.nTop = 1,
                     .nLeft = 2,
                     .nBottom = 9,
                     .nRight = 30,
                     .cCaption = "Both forms",
                     .nClrText = NRGB(1, 2, 3),
                     .nClrBack = NRGB(200, 200, 200),
                     .oWnd = oMain,
                     .nHelpId = 7,
                     .lTransparent = true});
             return d;
         }},
        {"TSay",
         [&](std::shared_ptr<TWindow> oMain) {
             auto o = std::make_shared<TSay>();
             o->New(1, 2, bText, oMain, std::nullopt, nullptr, true, false, true, false,
                    NRGB(255, 0, 0), NRGB(0, 255, 0), 120, 20, false, false, false, true);
             return o;
         },
         [&](std::shared_ptr<TWindow> oMain) {
             auto o = std::make_shared<TSay>();
             o->New({.nRow = 1,
                     .nCol = 2,
                     .bText = bText,
                     .oWnd = oMain,
                     .lCentered = true,
                     .lBorder = true,
                     .nClrText = NRGB(255, 0, 0),
                     .nClrBack = NRGB(0, 255, 0),
                     .nWidth = 120,
                     .nHeight = 20,
                     .lBox = true});
             return o;
         }},
        {"TButton",
         [](std::shared_ptr<TWindow> oMain) {
             auto o = std::make_shared<TButton>();
             o->New(3, 4, "&Both", oMain, {}, 80, 24, 12, nullptr, true, false, false, "A message",
                    false, {}, {}, true);
             return o;
         },
         [](std::shared_ptr<TWindow> oMain) {
             auto o = std::make_shared<TButton>();
             o->New({.nRow = 3,
                     .nCol = 4,
                     .cCaption = "&Both",
                     .oWnd = oMain,
                     .nWidth = 80,
                     .nHeight = 24,
                     .nHelpId = 12,
                     .lDefault = true,
                     .cMsg = "A message",
                     .lCancel = true});
             return o;
         }},
        {"TBitmap",
         [](std::shared_ptr<TWindow> oMain) {
             auto o = std::make_shared<TBitmap>();
             o->New(10, 12, 60, 40, std::nullopt, std::nullopt, true, oMain, {}, {}, false, true,
                    nullptr, false, {}, true);
             return o;
         },
         [](std::shared_ptr<TWindow> oMain) {
             auto o = std::make_shared<TBitmap>();
             o->New({.nRow = 10,
                     .nCol = 12,
                     .nWidth = 60,
                     .nHeight = 40,
                     .lNoBorder = true,
                     .oWnd = oMain,
                     .lStretch = true,
                     .lPixel = true});
             return o;
         }},
        {"TScrollBar",
         [](std::shared_ptr<TWindow> oMain) {
             auto o = std::make_shared<TScrollBar>();
             o->New(10, 20, 1, 50, 5, false, oMain, 150, 16, {}, {}, {}, {}, {}, true,
                    NRGB(0, 0, 255), NRGB(255, 255, 0), "A bar");
             return o;
         },
         [](std::shared_ptr<TWindow> oMain) {
             auto o = std::make_shared<TScrollBar>();
             o->New({.nRow = 10,
                     .nCol = 20,
                     .nMin = 1,
                     .nMax = 50,
                     .nPgStep = 5,
                     .lVertical = false,
                     .oWnd = oMain,
                     .nWidth = 150,
                     .nHeight = 16,
                     .lPixel = true,
                     .nClrFore = NRGB(0, 0, 255),
                     .nClrBack = NRGB(255, 255, 0),
                     .cMsg = "A bar"});
             return o;
         }},
        {"TFolderEx",
         [&](std::shared_ptr<TWindow> oMain) {
             auto o = std::make_shared<TFolderEx>();
             o->New(5, 5, 300, 200, oMain, Value{}, true, false, aPrompts, 30, Value{}, 4, {}, {},
                    {}, Value{}, false, std::nullopt, 2);
             return o;
         },
         [&](std::shared_ptr<TWindow> oMain) {
             auto o = std::make_shared<TFolderEx>();
             o->New({.nRow = 5,
                     .nCol = 5,
                     .nWidth = 300,
                     .nHeight = 200,
                     .oWnd = oMain,
                     .lPixel = true,
                     .aPrompts = aPrompts,
                     .nFolderHeight = 30,
                     .nRound = 4,
                     .nOption = 2});
             return o;
         }},
    };
    // SCOPED_TRACE adds the class name to every failure inside this iteration.
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.cName);
        std::string aSeen[2];
        // A surface stays default-constructed when the built object has no native window; both
        // forms are compared either way.
        pf::gfx::Surface aPixels[2];
        for (int nForm = 0; nForm < 2; ++nForm) {
            auto oMain = make_main();
            // nForm 0 builds by position and 1 by name, each inside its own new main window.
            const std::shared_ptr<TWindow> o = (nForm ? c.bByName : c.bByPosition)(oMain);
            pump();
            aSeen[nForm] = Describe(*o);
            if (o->hWnd) aPixels[nForm] = pf::snapshot_window(o->hWnd);
            // A fresh session for the other form: what one build leaves in the windowing
            // system (a folder takes its pane colour from the first device context it colours)
            // must not tell the forms apart.
            korvel_test::destroy_framework_windows();
            pump();
            HeadlessTest::TearDown();
            korvel_test::forget_framework_windows();
            ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        }
        EXPECT_EQ(aSeen[1], aSeen[0]);
        EXPECT_TRUE(pf::gfx::compare_surfaces(aPixels[1], aPixels[0]).matches());
    }
    // Neither form of any class may raise a framework error.
    EXPECT_TRUE(errors.empty());
}

} // namespace
