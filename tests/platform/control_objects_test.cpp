// The controls keep no native objects beyond their own while they are used: a round of typing,
// clicking, selecting, scrolling and focus changes leaves the counts of windows, DCs, fonts,
// brushes and the rest where the first round left them, and destroying a control gives back
// everything it took.
#include "platform/combo_box.h"
#include "platform/dialog.h"
#include "platform/edit.h"
#include "platform/list_box.h"
#include "platform/session.h"
#include "platform/text_controls.h"
#include "platform/window_system.h"
#include "support/live_objects.h"
#include "support/platform_session.h"

#include <gtest/gtest.h>

#include <string>

namespace pf = korvel::platform;
using korvel_test::pump_messages;

namespace {

using korvel_test::live_object_counts;
using korvel_test::object_count_changes;
using Counts = korvel_test::ObjectCounts;

// Presses and releases one key, attaching `text` to the press only, then pumps so the control has
// handled both before the next step of a round begins.
void key(int vk, std::string_view text = {}) {
    pf::inject_key(vk, pf::KeyAction::Press, text);
    pf::inject_key(vk, pf::KeyAction::Release);
    pump_messages();
}

// Holds the modifier down around a full press and release of `vk`, so the control sees the key as
// a shortcut; the closing pump lets the control handle the modifier's release before the next key.
void chord(int modifier, int vk) {
    pf::inject_key(modifier, pf::KeyAction::Press);
    key(vk);
    pf::inject_key(modifier, pf::KeyAction::Release);
    pump_messages();
}

// Moves the pointer first so every press lands at `p`; the `times` press and release pairs come
// without the clock being advanced between them, so 2 and 3 make double and triple clicks for
// controls that take them.
void click_at(pf::Point p, int times = 1) {
    pf::inject_pointer_move(p);
    for (int i = 0; i < times; ++i) {
        pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, p);
        pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, p);
    }
    pump_messages();
}

// Integer midpoint of the window's screen rectangle; for {10, 10, 300, 120} it is (155, 65).
pf::Point middle_of(pf::Handle h) {
    const pf::Rect r = pf::window_rect(h);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// One round of use through the input path, as a user would: into the control by mouse and by
// the keyboard, typing, selecting, scrolling, the clipboard, and the focus leaving and coming
// back (the caret goes and comes with it).
void use(pf::Handle control, pf::Handle other) {
    const pf::Point p = middle_of(control);
    click_at(p);
    click_at(p, 2);
    click_at(p, 3);
    // A press, a move 30 to the right and 5 down, then the release there: a drag across the
    // control with the button held.
    pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, p);
    pf::inject_pointer_move({p.x + 30, p.y + 5});
    pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, {p.x + 30, p.y + 5});
    pump_messages();
    // Each press of the 'A' key carries its own text, so the three presses type "abc".
    for (const char* t : {"a", "b", "c"})
        key('A', t);
    key(pf::vk::back);
    for (int vk :
         {pf::vk::home, pf::vk::end, pf::vk::down, pf::vk::up, pf::vk::next, pf::vk::prior})
        key(vk);
    // Shift+Left extends a selection before the copy, paste and undo that follow, so the clipboard
    // steps have something to work on.
    chord(pf::vk::shift, pf::vk::left);
    chord(pf::vk::control, 'C');
    chord(pf::vk::control, 'V');
    chord(pf::vk::control, 'Z');
    // One wheel step down and one back up, at the control's middle.
    pf::inject_wheel(-120, p);
    pf::inject_wheel(120, p);
    pump_messages();
    // Taking the focus away and giving it back destroys and recreates the caret, so the caret's
    // objects are counted in every round.
    pf::set_focus(other);
    pump_messages();
    pf::set_focus(control);
    pump_messages();
}

// Alt+Down opens the list, Down and Return pick a row, and F4 then Escape open and close it again
// by keyboard; the two clicks then do the same through the mouse.
void open_and_close_drop_down(pf::Handle combo) {
    chord(pf::vk::menu, pf::vk::down);
    key(pf::vk::down);
    key(pf::vk::return_);
    key(pf::vk::f4);
    key(pf::vk::escape);
    const pf::Rect r = pf::window_rect(combo);
    // Four pixels in from the right edge, at half height, is where the click is aimed at the
    // arrow.
    click_at({r.right - 4, (r.top + r.bottom) / 2}); // the arrow: opens
    click_at({r.right - 4, (r.top + r.bottom) / 2}); // and closes
}

// One parameter of the suite: `name` becomes the test's name, `class_name` picks the control class
// and which rows are filled in, `style` is added to child and visible, and `drop_down` gives a
// taller window and adds the drop-down steps to each round.
struct ControlCase {
    const char* name;
    const char* class_name;
    std::uint32_t style;
    bool drop_down;
};

class ControlObjects : public korvel_test::HeadlessTest,
                       public ::testing::WithParamInterface<ControlCase> {
protected:
    void SetUp() override {
        // The text control classes must be registered before `make` creates any window of them.
        ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        pf::register_text_controls();
        // `top` hosts every control made in the test, and `other` is a second field for `use` to
        // hand the focus to and take it back from.
        top = korvel_test::make_window("Static", pf::style::popup | pf::style::visible, 0,
                                       {20, 20, 420, 320});
        other = korvel_test::make_window("EDIT", pf::style::child | pf::style::visible, top,
                                         {10, 260, 200, 284}, "another field");
        pump_messages();
    }

    // Makes one control of the parameter's class under `top`: drop-downs get 200 of height instead
    // of 120; list and combo boxes are filled with twelve rows, edits and buttons keep only their
    // title text.
    pf::Handle make() {
        const ControlCase& c = GetParam();
        const pf::Handle h =
            korvel_test::make_window(c.class_name, pf::style::child | pf::style::visible | c.style,
                                     top, {10, 10, 300, c.drop_down ? 200 : 120}, "Some text");
        for (const char* row : {"Apple", "Banana", "Cherry", "Date", "Elder", "Fig", "Grape",
                                "Hazel", "Kiwi", "Lemon", "Mango", "Nut"}) {
            // The comparison is exact and case-sensitive, so the class names in the instantiation
            // must be written "LISTBOX" and "COMBOBOX" for their rows to be added.
            if (std::string(c.class_name) == "LISTBOX")
                pf::send_message(h, pf::list_box_msg::add_string, 0,
                                 reinterpret_cast<pf::LParam>(row));
            if (std::string(c.class_name) == "COMBOBOX")
                pf::send_message(h, pf::combo_box_msg::add_string, 0,
                                 reinterpret_cast<pf::LParam>(row));
        }
        // The focus goes to the new control so the keyboard input of `use` reaches it.
        pf::set_focus(h);
        pump_messages();
        return h;
    }

    // One full round of use, with the drop-down steps added only for combo boxes.
    void round(pf::Handle h) {
        use(h, other);
        if (GetParam().drop_down) open_and_close_drop_down(h);
    }

    pf::Handle top = 0;
    pf::Handle other = 0;
};

TEST_P(ControlObjects, UseKeepsAndDestroyGivesBackEveryObject) {
    // A first control made, used and destroyed warms whatever the process keeps for good
    // (fonts of the cache, stock objects, the clipboard's data).
    {
        const pf::Handle h = make();
        round(h);
        pf::destroy_window(h);
        pump_messages();
    }
    // Taken after the warm-up control is gone and before the measured control exists, so the final
    // check covers everything the control takes during its whole life.
    const Counts before = live_object_counts();
    const pf::Handle h = make();
    round(h);
    // The first round of the measured control may still create things it keeps for the rest of its
    // life, so growth is measured only from after it.
    const Counts after_one = live_object_counts();
    // Two further rounds must leave every count where the first left it; a single round could miss
    // a pile-up that only shows on repetition.
    round(h);
    round(h);
    EXPECT_EQ(object_count_changes(after_one, live_object_counts()), "")
        << "objects piled up while used";
    pf::destroy_window(h);
    pump_messages();
    EXPECT_EQ(object_count_changes(before, live_object_counts()), "")
        << "objects left after the control went";
}

// Each case's `name` gives the generated test its name, so names must be unique and valid as test
// names.
INSTANTIATE_TEST_SUITE_P(
    EveryTextControl, ControlObjects,
    ::testing::Values(
        ControlCase{"Field", "EDIT", pf::edit_style::auto_hscroll, false},
        ControlCase{"Password", "EDIT", pf::edit_style::password, false},
        ControlCase{"CentredField", "EDIT", pf::edit_style::center, false},
        ControlCase{"TextArea", "EDIT",
                    pf::edit_style::multi_line | pf::style::vscroll | pf::style::hscroll, false},
        ControlCase{"WrappedTextArea", "EDIT", pf::edit_style::multi_line | pf::style::vscroll,
                    false},
        ControlCase{"List", "LISTBOX", pf::list_box_style::notify | pf::style::vscroll, false},
        ControlCase{"ExtendedList", "LISTBOX",
                    pf::list_box_style::extended_sel | pf::list_box_style::sort |
                        pf::style::vscroll,
                    false},
        ControlCase{"DropDownList", "COMBOBOX", pf::combo_box_style::drop_down_list, true},
        ControlCase{"EditableDropDown", "COMBOBOX", pf::combo_box_style::drop_down, true},
        ControlCase{"CheckBox", "Button", pf::button_style::auto_check_box, false},
        ControlCase{"RadioButton", "Button", pf::button_style::auto_radio_button, false}),
    [](const ::testing::TestParamInfo<ControlCase>& info) { return info.param.name; });

} // namespace
