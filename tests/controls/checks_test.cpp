// Check boxes, radio groups and group boxes of the framework: values through their get/set
// callbacks, clicks and keys through a window and through a dialog, and their records.
#include "classes/button.h"
#include "classes/checkbox.h"
#include "classes/dialog.h"
#include "classes/folderex.h"
#include "classes/group.h"
#include "classes/radio.h"
#include "dialogs/dialog_test_util.h"
#include "platform/dialog.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "support/error_recording.h"
#include "support/headless.h"
#include "support/set_get.h"
#include "winapi/app.h"
#include "winapi/native.h"

#include <gtest/gtest.h>

using namespace korvel;
namespace pf = korvel::platform;

namespace {

constexpr int kDown = 0x28, kUp = 0x26, kSpace = 0x20;

class Checks : public korvel_test::ErrorRecordingTest {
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
    }
    static std::shared_ptr<TWindow> make_main() {
        auto w = std::make_shared<TWindow>();
        w->New(0, 0, 299, 399, "Main", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr, nullptr,
               nullptr, nullptr, std::nullopt, std::nullopt, 0, 0x00FFFFFF, nullptr, std::nullopt,
               std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
        return w;
    }
    static void pump() {
        pf::Message m;
        while (pf::peek_message(&m, 0, 0, 0, pf::PeekMode::Remove)) {
            if (m.message == WM_QUIT) break;
            pf::translate_message(m);
            pf::dispatch_message(m);
        }
    }
    static void click(Handle h) {
        const pf::Rect r = pf::window_rect(h);
        const pf::Point p{r.left + 6, (r.top + r.bottom) / 2};
        pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, p);
        pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, p);
        pump();
    }
    // A click queued for the loop that runs (a modal dialog's).
    static void press(Handle h) {
        const pf::Rect r = pf::window_rect(h);
        const pf::Point p{r.left + 6, (r.top + r.bottom) / 2};
        pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, p);
        pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, p);
    }
    static std::string entries_of(const std::string& record) {
        const std::size_t name =
            static_cast<unsigned char>(record[3]) | (static_cast<unsigned char>(record[4]) << 8);
        return record.substr(5 + name);
    }
};

using korvel_test::over;

TEST_F(Checks, ACheckBoxShowsAndStoresItsLogical) {
    auto w = make_main();
    bool bold = true;
    int changes = 0;
    auto cbx = std::make_shared<TCheckBox>();
    cbx->New({.nRow = 2,
              .nCol = 3,
              .cCaption = "&Bold",
              .bSetGet = over(bold),
              .oWnd = w,
              .bChange = [&] { ++changes; }});
    EXPECT_EQ(cbx->nTop, 36);
    EXPECT_EQ(cbx->nLeft, 18);
    EXPECT_EQ(cbx->nRight - cbx->nLeft, 6 * 5 + 18);
    ASSERT_TRUE(cbx->hWnd);
    EXPECT_EQ(pf::send_message(cbx->hWnd, pf::button_msg::get_check, 0, 0), 1);
    // A click reaches the control through the parent's command and toggles the value.
    click(cbx->hWnd);
    EXPECT_FALSE(bold);
    EXPECT_FALSE(cbx->GetCheck());
    EXPECT_EQ(changes, 1);
    // Space on the focused box: toggled when the key comes up.
    ASSERT_EQ(pf::get_focus(), cbx->hWnd);
    dlgtest::tap(kSpace);
    pump();
    EXPECT_TRUE(bold);
    EXPECT_EQ(changes, 2);
    // The program sets the value: shown and stored, no change callback.
    cbx->SetCheck(false);
    EXPECT_FALSE(bold);
    EXPECT_EQ(pf::send_message(cbx->hWnd, pf::button_msg::get_check, 0, 0), 0);
    bold = true;
    cbx->Refresh();
    EXPECT_TRUE(cbx->GetCheck());
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Checks, ARadioGroupHoldsThePositionOfTheChosenButton) {
    auto w = make_main();
    int size = 2, changes = 0;
    auto menu = std::make_shared<TRadMenu>();
    menu->New({.nRow = 1,
               .nCol = 2,
               .aPrompts = {"&Small", "&Medium", "&Large"},
               .bSetGet = over(size),
               .oWnd = w,
               .bChange = [&] { ++changes; }});
    ASSERT_EQ(menu->aItems.size(), 3u);
    EXPECT_EQ(menu->aItems[0]->nTop, 18);
    EXPECT_EQ(menu->aItems[1]->nTop, 36);
    EXPECT_EQ(menu->aItems[2]->nLeft, 12);
    EXPECT_EQ(menu->nOption, 2);
    auto checked = [&] {
        std::vector<int> on;
        for (const auto& r : menu->aItems)
            if (pf::send_message(r->hWnd, pf::button_msg::get_check, 0, 0) == 1)
                on.push_back(r->nPos);
        return on;
    };
    EXPECT_EQ(checked(), std::vector<int>{2});
    // Only the first starts the group and is a tab stop.
    EXPECT_TRUE(pf::get_window_long(menu->aItems[0]->hWnd, GWL_STYLE) & WS_GROUP);
    EXPECT_FALSE(pf::get_window_long(menu->aItems[1]->hWnd, GWL_STYLE) & WS_TABSTOP);
    click(menu->aItems[2]->hWnd);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(checked(), std::vector<int>{3});
    EXPECT_EQ(changes, 1);
    // Clicking the chosen one changes nothing.
    click(menu->aItems[2]->hWnd);
    EXPECT_EQ(changes, 1);
    // In a window that is not a dialog the arrows go round the group and choose.
    dlgtest::tap(kDown);
    pump();
    EXPECT_EQ(pf::get_focus(), menu->aItems[0]->hWnd);
    EXPECT_EQ(size, 1);
    EXPECT_EQ(checked(), std::vector<int>{1});
    EXPECT_EQ(changes, 2);
    // The program chooses; out of range chooses none.
    menu->SetOption(2);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(checked(), std::vector<int>{2});
    menu->SetOption(9);
    EXPECT_EQ(size, 0);
    EXPECT_TRUE(checked().empty());
    size = 3;
    menu->Refresh();
    EXPECT_EQ(checked(), std::vector<int>{3});
    EXPECT_EQ(changes, 2);
    menu->Disable();
    EXPECT_FALSE(pf::is_enabled(menu->aItems[1]->hWnd));
    EXPECT_TRUE(errors.empty());
}

// A modal dialog built from the controls' own template: the keyboard alone fills it in (Tab into
// the radio group, Down to choose, Space on the check box, Alt+letter through the group box's
// caption, Enter on the default button), and the values reach the program's variables.
TEST_F(Checks, ADialogIsFilledInByKeyboard) {
    auto main = make_main();
    auto dlg = std::make_shared<TDialog>();
    dlg->New(0, 0, 0, 0, "Form", Value{}, std::nullopt, false, std::nullopt, std::nullopt,
             std::nullopt, nullptr, main, true, nullptr, nullptr, std::nullopt, 300, 200);
    bool bold = false;
    int size = 1, pressed = 0;
    auto group = std::make_shared<TGroup>();
    group->New({.nTop = 5,
                .nLeft = 5,
                .nBottom = 90,
                .nRight = 140,
                .cLabel = "&Size",
                .oWnd = dlg,
                .lPixel = true});
    auto menu = std::make_shared<TRadMenu>();
    menu->New({.nRow = 20,
               .nCol = 15,
               .aPrompts = {"&One", "&Two", "T&hree"},
               .bSetGet = over(size),
               .oWnd = dlg,
               .lPixel = true});
    auto cbx = std::make_shared<TCheckBox>();
    cbx->New({.nRow = 10,
              .nCol = 160,
              .cCaption = "&Bold",
              .bSetGet = over(bold),
              .oWnd = dlg,
              .lPixel = true});
    auto ok = std::make_shared<TButton>();
    ok->New(
        150, 20, "OK", dlg,
        [&](TButton& b) {
            ++pressed;
            std::static_pointer_cast<TDialog>(b.oWnd.lock())->End(1);
        },
        60, 20, std::nullopt, nullptr, true, true);
    ASSERT_EQ(dlg->aControls.size(), 6u); // the group box, three buttons, the box and OK
    std::vector<Handle> focus, windows;
    dlgtest::Script script;
    script.then([&] {
        windows = {menu->aItems[0]->hWnd, menu->aItems[1]->hWnd, cbx->hWnd};
        focus.push_back(pf::get_focus()); // the first tab stop: the first radio button
        dlgtest::tap(kDown);
    });
    script.then([&] {
        focus.push_back(pf::get_focus());
        dlgtest::tap(VK_TAB);
    });
    script.then([&] {
        focus.push_back(pf::get_focus());
        dlgtest::tap(kSpace);
    });
    script.then([&] {
        // Alt+S: the group box hands its hot key on to the group, entered at its choice.
        dlgtest::chord(VK_MENU, 'S');
    });
    script.then([&] {
        focus.push_back(pf::get_focus());
        dlgtest::tap(VK_RETURN);
    });
    dlg->Activate();
    ASSERT_EQ(focus.size(), 4u);
    EXPECT_EQ(focus, (std::vector<Handle>{windows[0], windows[1], windows[2], windows[1]}));
    EXPECT_EQ(size, 2);
    EXPECT_TRUE(bold);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(dlg->nResult.AsInt(), 1);
    EXPECT_TRUE(errors.empty());
}

// Controls of a dialog template of the program's own (ReDefine), bound when the dialog starts.
TEST_F(Checks, ControlsOfATemplateAreBoundByIdentifier) {
    namespace bs = pf::button_style;
    std::string tpl = CDLG2CHR(4, 0, 0, 100, 200, "Template", 0x80C80080);
    const auto item = [](int top, std::uint64_t id, std::uint32_t st, const char* text) {
        return CCTRL2CHR(top, 10, top + 10, 150, id, WS_CHILD | WS_VISIBLE | st, "BUTTON", text);
    };
    tpl += item(5, 301, bs::group_box, "Box");
    tpl += item(20, 302, WS_TABSTOP | bs::auto_check_box, "Check");
    tpl += item(40, 303, WS_TABSTOP | WS_GROUP | bs::auto_radio_button, "A");
    tpl += item(60, 304, bs::auto_radio_button, "B");
    auto dlg = std::make_shared<TDialog>();
    dlg->New(0, 0, 0, 0, "Template", Value{}, std::nullopt, false, std::nullopt, std::nullopt,
             std::nullopt, nullptr, nullptr, true, nullptr, nullptr, std::nullopt, 200, 100);
    dlg->cResData = tpl;
    bool on = true;
    int pick = 2;
    auto group = std::make_shared<TGroup>();
    group->ReDefine(301, "&Frame", dlg);
    auto cbx = std::make_shared<TCheckBox>();
    cbx->ReDefine(302, over(on), dlg);
    auto menu = std::make_shared<TRadMenu>();
    menu->ReDefine(over(pick), dlg, {303, 304});
    std::vector<std::string> seen;
    dlgtest::Script script;
    script.then([&] {
        seen.push_back(pf::window_text(group->hWnd));
        seen.push_back(
            std::to_string(pf::send_message(cbx->hWnd, pf::button_msg::get_check, 0, 0)));
        seen.push_back(std::to_string(
            pf::send_message(menu->aItems[1]->hWnd, pf::button_msg::get_check, 0, 0)));
        press(menu->aItems[0]->hWnd);
        press(cbx->hWnd);
        dlgtest::tap(VK_ESCAPE);
    });
    dlg->Activate();
    EXPECT_EQ(seen, (std::vector<std::string>{"&Frame", "1", "1"}));
    EXPECT_EQ(pick, 1);
    EXPECT_FALSE(on);
    EXPECT_TRUE(errors.empty());
}

// Tab from the field before a radio group with nothing chosen enters the group at its first
// button, on a folder's page as in a window; an arrow then chooses the next button.
TEST_F(Checks, TabEntersARadioGroupWithNothingChosenAtItsFirstButton) {
    auto w = make_main();
    auto folder = std::make_shared<TFolderEx>();
    folder->New(0, 0, 280, 200, w, Value(ValueList{}), true, false,
                Value(ValueList{Value("&First"), Value("&Second")}));
    ASSERT_EQ(folder->aDialogs.size(), 2u);
    const std::shared_ptr<TWindow> page = folder->aDialogs[0];
    bool on = false;
    int pick = 0;
    auto cbx = std::make_shared<TCheckBox>();
    cbx->New({.nRow = 1, .cCaption = "&Box", .bSetGet = over(on), .oWnd = page});
    auto menu = std::make_shared<TRadMenu>();
    menu->New({.nRow = 3, .aPrompts = {"&a", "&b", "&c"}, .bSetGet = over(pick), .oWnd = page});
    cbx->SetFocus();
    SYSREFRESH();
    ASSERT_EQ(pf::get_focus(), cbx->hWnd);
    dlgtest::tap(VK_TAB);
    SYSREFRESH();
    EXPECT_EQ(pf::get_focus(), menu->aItems[0]->hWnd);
    dlgtest::tap(kDown);
    SYSREFRESH();
    EXPECT_EQ(pick, 2);
    EXPECT_FALSE(on);
    // The same typed ahead, all keys queued before the first is handled.
    cbx->SetFocus();
    SYSREFRESH();
    menu->SetOption(0);
    for (int key : {VK_TAB, kDown, kDown, kUp})
        dlgtest::tap(key);
    SYSREFRESH();
    EXPECT_EQ(pf::get_focus(), menu->aItems[1]->hWnd);
    EXPECT_EQ(pick, 2);
    EXPECT_FALSE(on);
    EXPECT_TRUE(errors.empty());
}

// The records keep the values: a check box's tick, a radio button's, a group's choice.
TEST_F(Checks, ValuesMakeTheRoundTripThroughRecords) {
    auto w = make_main();
    bool a = true, b = false;
    auto one = std::make_shared<TCheckBox>();
    one->New({.nRow = 1, .cCaption = "One", .bSetGet = over(a), .oWnd = w});
    const std::optional<std::string> record = one->Save();
    ASSERT_TRUE(record);
    EXPECT_NE(record->find("lChecked"), std::string::npos);
    auto two = std::make_shared<TCheckBox>();
    two->New({.nRow = 3, .cCaption = "One", .bSetGet = over(b), .oWnd = w});
    ASSERT_TRUE(two->Load(entries_of(*record)));
    EXPECT_TRUE(two->GetCheck());
    EXPECT_TRUE(b); // the loaded value went to the variable too
    // Unchecked is the default: not written.
    one->SetCheck(false);
    EXPECT_EQ(one->Save()->find("lChecked"), std::string::npos);

    int x = 3, y = 1;
    auto m1 = std::make_shared<TRadMenu>();
    m1->New({.nRow = 5, .aPrompts = {"a", "b", "c"}, .bSetGet = over(x), .oWnd = w});
    auto m2 = std::make_shared<TRadMenu>();
    m2->New({.nRow = 5, .nCol = 30, .aPrompts = {"a", "b", "c"}, .bSetGet = over(y), .oWnd = w});
    const std::optional<std::string> choice = m1->Save();
    ASSERT_TRUE(choice);
    ASSERT_TRUE(m2->Load(entries_of(*choice)));
    EXPECT_EQ(m2->nOption, 3);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(pf::send_message(m2->aItems[2]->hWnd, pf::button_msg::get_check, 0, 0), 1);
    EXPECT_NE(m1->SaveToText().find("::nOption = 3"), std::string::npos);
    // A radio button's own record chooses it in its group.
    const std::optional<std::string> radio = m1->aItems[2]->Save();
    ASSERT_TRUE(radio);
    m2->SetOption(1);
    ASSERT_TRUE(m2->aItems[2]->Load(entries_of(*radio)));
    EXPECT_EQ(m2->nOption, 3);
    EXPECT_EQ(y, 3);

    auto g = std::make_shared<TGroup>();
    g->New({.nTop = 100,
            .nLeft = 100,
            .nBottom = 150,
            .nRight = 250,
            .cLabel = "&Frame",
            .oWnd = w,
            .lPixel = true});
    auto h = std::make_shared<TGroup>();
    h->New({.nTop = 160, .nLeft = 100, .nBottom = 200, .nRight = 250, .oWnd = w, .lPixel = true});
    ASSERT_TRUE(h->Load(entries_of(*g->Save())));
    EXPECT_EQ(h->cTitle(), "&Frame");
    EXPECT_TRUE(errors.empty());
}

} // namespace
