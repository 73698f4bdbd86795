// Alt+letter on the controls of a folder page: the keys reach the control that has the focus,
// which selects a folder tab, or reaches a control of its page, or one of the window that holds
// the folder.
#include "classes/button.h"
#include "classes/dialog.h"
#include "classes/folderex.h"
#include "classes/window.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "support/headless.h"
#include "winapi/app.h"
#include "winapi/native.h"

#include <gtest/gtest.h>

using namespace korvel;
namespace pf = korvel::platform;

namespace {

class AltKeys : public korvel_test::HeadlessTest {
protected:
    void TearDown() override {
        korvel_test::destroy_framework_windows();
        SYSREFRESH();
        HeadlessTest::TearDown();
        korvel_test::forget_framework_windows();
    }

    static std::shared_ptr<TWindow> make_window() {
        auto w = std::make_shared<TWindow>();
        w->New(0, 0, 299, 499, "Alt keys", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr,
               nullptr, nullptr, nullptr, std::nullopt, std::nullopt, 0, 0x00FFFFFF, nullptr,
               std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
        return w;
    }

    // A folder with the tabs "&First", "&Second" and "&Third".
    static std::shared_ptr<TFolderEx> make_folder(const std::shared_ptr<TWindow>& parent) {
        auto f = std::make_shared<TFolderEx>();
        f->New(0, 0, 400, 240, parent, Value(ValueList{}), true, false,
               Value(ValueList{Value("&First"), Value("&Second"), Value("&Third")}));
        return f;
    }

    static std::shared_ptr<TButton> button(const std::shared_ptr<TWindow>& parent, int row,
                                           const char* caption, int* clicks) {
        auto b = std::make_shared<TButton>();
        b->New(
            row, 10, caption, parent, [clicks](TButton&) { ++*clicks; }, 90, 24, std::nullopt,
            nullptr, false, true);
        return b;
    }

    // Alt held down around a letter key, as a user types it.
    static void alt(int letter) {
        pf::inject_key(pf::vk::menu, pf::KeyAction::Press);
        pf::inject_key(letter, pf::KeyAction::Press);
        pf::inject_key(letter, pf::KeyAction::Release);
        pf::inject_key(pf::vk::menu, pf::KeyAction::Release);
        SYSREFRESH();
    }
};

TEST_F(AltKeys, AltLetterTypedOnAPageSelectsTheTabWithThatHotKey) {
    auto w = make_window();
    auto f = make_folder(w);
    ASSERT_EQ(f->aDialogs.size(), 3u);
    const std::shared_ptr<TDialog> page = f->aDialogs[0];
    ASSERT_NE(page->hWnd, 0u);
    int applied = 0;
    auto apply = button(page, 10, "&Apply", &applied);
    apply->SetFocus();
    SYSREFRESH();
    ASSERT_EQ(pf::get_focus(), apply->hWnd);

    alt('T');
    EXPECT_EQ(f->nOption, 3);
    // The selected tab's own letter selects nothing; no other window has it either.
    f->SetOption(1);
    apply->SetFocus();
    SYSREFRESH();
    alt('F');
    EXPECT_EQ(f->nOption, 1);
    alt('S');
    EXPECT_EQ(f->nOption, 2);
    EXPECT_EQ(applied, 0);
}

// The character typed with Alt finds the tab whose hot key is that letter in either case, in
// any script.
TEST_F(AltKeys, AltWithALetterOfAnyScriptSelectsItsTab) {
    auto w = make_window();
    auto f = std::make_shared<TFolderEx>();
    f->New(0, 0, 400, 240, w, Value(ValueList{}), true, false,
           Value(ValueList{Value("&Open"), Value("&Ärger"), Value("&Жанр"), Value("&Σχήμα"),
                           Value("A && B")}));
    ASSERT_EQ(f->aDialogs.size(), 5u);
    int applied = 0;
    auto apply = button(f->aDialogs[0], 10, "&Apply", &applied);
    const struct {
        const char* typed;
        int option; // afterwards, starting from the first tab
    } cases[] = {
        {"\u00E4", 2}, {"\u00C4", 2}, {"\u0436", 3}, {"\u0416", 3}, {"\u03C3", 4},
        {"\u03C2", 4}, {"a", 1},      {"b", 1},      {"&", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        f->SetOption(1);
        apply->SetFocus();
        SYSREFRESH();
        ASSERT_EQ(pf::get_focus(), apply->hWnd);
        pf::inject_key(pf::vk::menu, pf::KeyAction::Press);
        pf::inject_key(0xE7, pf::KeyAction::Press, c.typed);
        pf::inject_key(0xE7, pf::KeyAction::Release);
        pf::inject_key(pf::vk::menu, pf::KeyAction::Release);
        SYSREFRESH();
        EXPECT_EQ(f->nOption, c.option);
    }
    EXPECT_EQ(applied, 0);
}

TEST_F(AltKeys, ThePageThenTheHolderAnswerAndAForeignWindowOnThePageEndsTheSearch) {
    // The folder sits in a dialog that has controls of its own.
    auto holder = std::make_shared<TDialog>();
    holder->New(0, 0, 0, 0, "Holder", Value{}, std::nullopt, false, std::nullopt, std::nullopt,
                std::nullopt, nullptr, nullptr, true, nullptr, nullptr, std::nullopt, 500, 400);
    holder->Activate(nullptr, nullptr, nullptr, false, {}, false);
    ASSERT_NE(holder->hWnd, 0u);
    auto f = make_folder(holder);
    int go = 0, kick = 0, applied = 0, yes = 0;
    auto go_button = button(holder, 300, "&Go", &go);
    auto kick_button = button(holder, 330, "&Kick", &kick);
    // A Cancel button of the holder is reached all the same (only the page's keep the focus).
    int quit = 0;
    auto quit_button = std::make_shared<TButton>();
    quit_button->New(
        360, 10, "&Quit", holder, [&quit](TButton&) { ++quit; }, 90, 24, std::nullopt, nullptr,
        false, true, false, std::nullopt, false, {}, {}, true);
    const std::shared_ptr<TDialog> page = f->aDialogs[0];
    auto apply = button(page, 10, "&Apply", &applied);
    auto yes_button = button(page, 40, "&Yes", &yes);
    // A window on the page that is none of its controls, with the hot key "k".
    pf::CreateWindowArgs a;
    a.class_name = "BUTTON";
    a.title = "&Keep";
    a.style = WS_CHILD | WS_VISIBLE;
    a.x = 10;
    a.y = 70;
    a.width = 90;
    a.height = 24;
    a.parent = page->hWnd;
    a.menu_or_id = 900;
    const Handle foreign = pf::create_window(a);
    ASSERT_NE(foreign, 0u);

    struct Case {
        int key;
        HResult answer;
        int option, go, kick, yes, quit; // afterwards
        bool focus_on_apply;
    } cases[] = {
        {'s', LResult{0}, 2, 0, 0, 0, 0, false},  // a tab first (its page hides this one)
        {'y', LResult{0}, 1, 0, 0, 1, 0, false},  // then a control of the page
        {'g', LResult{0}, 1, 1, 0, 0, 0, false},  // then a control of the holder
        {'q', LResult{0}, 1, 0, 0, 0, 1, false},  // its Cancel button too
        {'k', std::nullopt, 1, 0, 0, 0, 0, true}, // the page's foreign window: nothing at all
        {'z', std::nullopt, 1, 0, 0, 0, 0, true}, // nobody has it
        {'a', std::nullopt, 1, 0, 0, 0, 0, true}, // the focused control itself is not searched
    };
    for (const Case& c : cases) {
        f->SetOption(1);
        apply->SetFocus();
        SYSREFRESH();
        go = kick = yes = quit = applied = 0;
        EXPECT_EQ(apply->SysCommandKey(SC_KEYMENU, c.key, 0), c.answer) << char(c.key);
        SYSREFRESH(); // the posted click
        EXPECT_EQ(f->nOption, c.option) << char(c.key);
        EXPECT_EQ(go, c.go) << char(c.key);
        EXPECT_EQ(kick, c.kick) << char(c.key);
        EXPECT_EQ(yes, c.yes) << char(c.key);
        EXPECT_EQ(quit, c.quit) << char(c.key);
        EXPECT_EQ(applied, 0) << char(c.key);
        EXPECT_EQ(pf::get_focus() == apply->hWnd, c.focus_on_apply) << char(c.key);
    }
    // Other system commands are not the control's.
    EXPECT_EQ(apply->SysCommandKey(0xF060 /* close */, 'g', 0), std::nullopt);
    EXPECT_EQ(go, 0);
}

} // namespace
