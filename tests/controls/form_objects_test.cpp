// A form of every input class (coloured where a class takes colours) used by keyboard and mouse
// keeps the number of native objects steady, and closing its window gives back all it took.
#include "classes/checkbox.h"
#include "classes/combobox.h"
#include "classes/get.h"
#include "classes/group.h"
#include "classes/listbox.h"
#include "classes/mget.h"
#include "classes/radio.h"
#include "classes/window.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "support/error_recording.h"
#include "support/headless.h"
#include "support/live_objects.h"
#include "support/set_get.h"

#include <gtest/gtest.h>

#include <string>

using namespace korvel;
namespace pf = korvel::platform;

namespace {

using korvel_test::live_object_counts;
using korvel_test::object_count_changes;
using Counts = korvel_test::ObjectCounts;

using korvel_test::over;

// Fixture that records reported errors while a headless session runs, and drives real controls
// through injected keys and clicks, draining the message queue after each input so every effect
// lands before the next step.
class FormObjects : public korvel_test::ErrorRecordingTest {
protected:
    void SetUp() override {
        // ASSERT_NO_FATAL_FAILURE stops the test here if the headless session cannot start, so
        // errors are never recorded against a broken setup.
        ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        record_errors();
    }
    // The order matters: framework windows are destroyed and their destruction messages pumped
    // while the session still exists, then the session ends, and only then are the framework's
    // window records dropped and the error handler put back.
    void TearDown() override {
        korvel_test::destroy_framework_windows();
        pump();
        HeadlessTest::TearDown();
        korvel_test::forget_framework_windows();
        restore_error_handler();
    }

    // Drains only what is already queued and never waits. Messages that is_dialog_message claims
    // are not translated or dispatched again, which lets Tab and arrow keys move focus between
    // controls. A quit message ends the drain.
    static void pump() {
        pf::Message m;
        while (pf::peek_message(&m, 0, 0, 0, pf::PeekMode::Remove)) {
            if (m.message == pf::msg::quit) break;
            if (pf::is_dialog_message(m.window, m)) continue;
            pf::translate_message(m);
            pf::dispatch_message(m);
        }
    }
    // The optional text travels with the press only; pumping after the release lets the focused
    // control act on the key before the next one arrives.
    static void key(int vk, std::string_view text = {}) {
        pf::inject_key(vk, pf::KeyAction::Press, text);
        pf::inject_key(vk, pf::KeyAction::Release);
        pump();
    }
    // The modifier stays down across the inner key's own pump, so the control sees the
    // combination, for example Shift+Tab or Alt+Down.
    static void chord(int modifier, int vk) {
        pf::inject_key(modifier, pf::KeyAction::Press);
        key(vk);
        pf::inject_key(modifier, pf::KeyAction::Release);
        pump();
    }
    static void click(pf::Handle h) {
        const pf::Rect r = pf::window_rect(h);
        // Aims at the centre of the window's rectangle; a rectangle from (10,110) to (210,170)
        // gives the point (110,140).
        const pf::Point p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        pf::inject_pointer_move(p);
        pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, p);
        pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, p);
        pump();
    }

    // The form on a main window; every control's handle in `controls`.
    std::shared_ptr<TWindow> make_form() {
        auto w = std::make_shared<TWindow>();
        w->New(0, 0, 399, 499, "Form", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr, nullptr,
               nullptr, nullptr, std::nullopt, std::nullopt, 0, 0x00FFFFFF, nullptr, std::nullopt,
               std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
        // Releases the previous form's control objects before this form's controls are made.
        keep.clear();
        auto get = std::make_shared<TGet>();
        // over(name) ties the edit's value to the fixture's name member, so typing changes that
        // member; the test checks this after use.
        get->New({.nRow = 1,
                  .nCol = 2,
                  .bSetGet = over(name),
                  .oWnd = w,
                  .nWidth = 150,
                  .nClrText = 0x00000080,
                  .nClrBack = 0x00E0FFFF});
        auto notes = std::make_shared<TMultiGet>();
        notes->New({.nTop = 40,
                    .nLeft = 10,
                    .oWnd = w,
                    .nWidth = 200,
                    .nHeight = 60,
                    .lVScroll = true,
                    .nClrText = 0x00800000,
                    .nClrBack = 0x00FFF0F0,
                    .lReadOnly = false,
                    .bSetGet = over(text)});
        auto list = std::make_shared<TListBox>();
        list->New({.nRow = 110,
                   .nCol = 10,
                   .bSetGet = over(tag),
                   .aItems = {"Work", "Family", "Travel", "Music", "Sport", "Books", "Film"},
                   .nHeight = 60,
                   .oWnd = w,
                   .lPixel = true,
                   .lMultiple = true});
        auto combo = std::make_shared<TComboBox>();
        combo->New({.nRow = 180,
                    .nCol = 10,
                    .bSetGet = over(country),
                    .aItems = {"Austria", "Chile", "Denmark", "Japan"},
                    .oWnd = w,
                    .lPixel = true,
                    .lEditable = true});
        auto group = std::make_shared<TGroup>();
        group->New({.nTop = 210,
                    .nLeft = 5,
                    .nBottom = 300,
                    .nRight = 200,
                    .cLabel = "&Size",
                    .oWnd = w,
                    .nClrFore = 0x00008000,
                    .lPixel = true});
        auto radios = std::make_shared<TRadMenu>();
        radios->New({.nRow = 225,
                     .nCol = 15,
                     .aPrompts = {"&One", "&Two", "T&hree"},
                     .bSetGet = over(size),
                     .oWnd = w,
                     .nClrFore = 0x00000080,
                     .nClrBack = 0x00F0F0F0,
                     .lPixel = true});
        auto check = std::make_shared<TCheckBox>();
        check->New({.nRow = 310,
                    .nCol = 10,
                    .cCaption = "&Bold",
                    .bSetGet = over(bold),
                    .oWnd = w,
                    .nClrFore = 0x00800080,
                    .lPixel = true});
        // The fixture holds every control object, so use() can call Refresh on each one.
        keep = {get, notes, list, combo, group, radios, check};
        controls.clear();
        // One handle is collected per child window, not per object. The radio menu adds three, one
        // for each prompt, which is why the test expects nine handles from seven objects.
        for (const pf::Handle c : pf::child_windows(w->hWnd))
            controls.push_back(c);
        // Creation messages are handled before the form is used.
        pump();
        return w;
    }

    // One round of use: every control clicked and typed into, Tab round the form, the combo
    // box's list dropped and closed, every value shown again by the program.
    void use() {
        // Each control gets the same sequence: a click to focus it, a typed "x", Backspace, Down
        // and Space. Whether a key changes a control depends on the control.
        for (const pf::Handle c : controls) {
            click(c);
            key('A', "x");
            key(pf::vk::back);
            key(pf::vk::down);
            key(pf::vk::space);
        }
        // One more Tab than there are controls walks focus all the way round the form and past its
        // start. With nine controls that is ten Tabs; the Shift+Tab loop below then walks back the
        // same distance.
        for (std::size_t i = 0; i < controls.size() + 1; ++i)
            key(pf::vk::tab);
        for (std::size_t i = 0; i < controls.size() + 1; ++i)
            chord(pf::vk::shift, pf::vk::tab);
        for (const pf::Handle c : controls) {
            // Only combo boxes get the Alt+Down that opens their list, then Down and Return to
            // pick an entry and close the list.
            if (pf::class_name_of(c) != "COMBOBOX") continue;
            pf::set_focus(c);
            chord(pf::vk::menu, pf::vk::down);
            key(pf::vk::down);
            key(pf::vk::return_);
        }
        // Each control shows its bound value again.
        for (const auto& k : keep)
            k->Refresh();
        pump();
    }

    // Bound values the controls read and write through over(); they start as the values the form
    // first shows.
    std::string name = "Ann", text = "Line one\r\nLine two";
    Value tag = 2, country = "Chile";
    int size = 2;
    bool bold = true;
    // Owners of the control objects; clearing this, with the window's End, is part of giving
    // everything back.
    std::vector<std::shared_ptr<TWindow>> keep;
    std::vector<pf::Handle> controls;
};

// Counts are compared twice: across repeated use after the first round, and before the form versus
// after it is closed.
TEST_F(FormObjects, UsingAFormKeepsAndClosingItGivesBackEveryObject) {
    // A first form made, used and closed warms what the process keeps for good.
    {
        auto w = make_form();
        use();
        w->End();
        keep.clear();
        pump();
    }
    // The baseline is taken only after the warm-up form has come and gone, so whatever the first
    // form creates that the process keeps for good is already counted.
    const Counts before = live_object_counts();
    auto w = make_form();
    ASSERT_EQ(controls.size(), 9u); // get, notes, list, combo, group, three radios, check
    use();
    // Measured after one round of use, so objects made lazily on first use are not counted as
    // growth.
    const Counts after_one = live_object_counts();
    use();
    use();
    // object_count_changes gives an empty string when no kind of object changed in number.
    EXPECT_EQ(object_count_changes(after_one, live_object_counts()), "")
        << "objects piled up while used";
    EXPECT_NE(name, "Ann"); // the keys reached the controls
    w->End();
    keep.clear();
    // The local pointer is the last owner released here, so nothing the test holds keeps the
    // window object alive during the final count.
    w.reset();
    pump();
    EXPECT_EQ(object_count_changes(before, live_object_counts()), "")
        << "objects left after the form closed";
    // Nothing the controls did may have raised a framework error.
    EXPECT_TRUE(errors.empty());
}

} // namespace
