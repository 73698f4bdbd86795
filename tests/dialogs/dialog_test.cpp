// The dialog manager: templates become windows, modal and modeless dialogs, the keyboard.
#include "dialog_test_util.h"

#include "platform/gdi.h"
#include "support/pixel_compare.h"

#include <algorithm>

using namespace korvel::platform;
using namespace dlgtest;

namespace {

using Seen = korvel_test::SeenMessage;

// The shared log that every procedure below appends to; each test clears it so that only messages
// from that point on are counted.
std::vector<Seen>& seen() {
    return korvel_test::message_log();
}

// Only the command messages from the log, in the order they were recorded; each call makes a fresh
// copy, so call it again after more keys.
std::vector<Seen> commands() {
    return korvel_test::logged(msg::command);
}

// A dialog procedure that records what it sees; commands end a modal dialog with their id.
LResult recording_dialog(Handle dlg, Msg m, WParam wp, LParam lp) {
    // Every message is logged before it is answered, so the log holds the init-dialog parameters
    // as well as the commands.
    korvel_test::log_message(dlg, m, wp, lp);
    // Returning nonzero from init-dialog is the answer under which the tests expect the manager to
    // focus the first tab stop.
    if (m == msg::init_dialog) return 1;
    // Only modal dialogs end on a command; a modeless dialog just logs it, which is what the
    // modeless test counts.
    if (m == msg::command && is_modal_dialog(dlg)) {
        // The low word of wparam is the control id, so OK ends the run with 1 and Cancel with 2.
        end_dialog(dlg, lo_word(wp));
        return 1;
    }
    return 0;
}

// A control that wants what its creation text asks for ("tab", "arrows", "chars", "all") and
// records the keys and characters it gets.
LResult wanting_control(Handle h, Msg m, WParam wp, LParam lp) {
    if (m == msg::nc_create) {
        const auto* cp = reinterpret_cast<const CreateParams*>(lp);
        // The creation data, when there is some: its size word, then the bytes.
        if (cp && cp->create_param) {
            // The first two bytes are read as a 16-bit size, low byte first, followed by one data
            // byte. For creation data {0x5A} that gives size 1, so the prop becomes (1 << 8) |
            // 0x5A = 0x15A. Only the first data byte is kept.
            const auto* p = reinterpret_cast<const std::uint8_t*>(cp->create_param);
            set_prop(h, "data", static_cast<std::uint64_t>(p[0] | (p[1] << 8)) << 8 | p[2]);
        }
    }
    if (m == msg::get_dlg_code) {
        // The wants come from the window text, so one class serves every case and only the text
        // changes; "plain" matches none of the words and wants nothing.
        const std::string t = window_text(h);
        LResult code = 0;
        if (t.find("tab") != std::string::npos) code |= dialog_code::want_tab;
        if (t.find("arrows") != std::string::npos) code |= dialog_code::want_arrows;
        if (t.find("chars") != std::string::npos) code |= dialog_code::want_chars;
        if (t.find("all") != std::string::npos) code |= dialog_code::want_all_keys;
        return code;
    }
    // Only keys and characters that reach the control itself are logged, which lets the keyboard
    // tests tell whether the dialog or the control handled a key.
    if (m == msg::key_down || m == msg::char_) korvel_test::log_message(h, m, wp, lp);
    return def_window_proc(h, m, wp, lp);
}

LResult plain_window(Handle h, Msg m, WParam wp, LParam lp) {
    // Commands and enter-idle are logged so that a test can see when a modal loop it owns goes
    // idle.
    if (m == msg::command || m == msg::enter_idle) korvel_test::log_message(h, m, wp, lp);
    return def_window_proc(h, m, wp, lp);
}

class Dialogs : public Session {
protected:
    void SetUp() override {
        Session::SetUp();
        // Clearing the log here keeps messages from earlier tests out of this one.
        seen().clear();
        WindowClassInfo c;
        c.name = "KvWanting";
        c.proc = register_window_proc(&wanting_control);
        ASSERT_NE(register_class(c), 0u);
        WindowClassInfo p;
        p.name = "KvPlain";
        p.proc = register_window_proc(&plain_window);
        p.background = 16;
        ASSERT_NE(register_class(p), 0u);
    }

    Handle owner_window() {
        return korvel_test::make_window("KvPlain", style::overlapped_window | style::visible, 0,
                                        {50, 40, 550, 440}, "Owner");
    }

    // The list is reversed so that index i matches the i-th item of the template, which the loops
    // over the children rely on.
    static std::vector<Handle> children_in_order(Handle h) {
        std::vector<Handle> k = child_windows(h);
        std::reverse(k.begin(), k.end());
        return k;
    }
};

DialogItemTemplate wanting(std::string text, int id, std::uint32_t st = style::tab_stop) {
    // The item names the registered class as a string rather than as a class atom, so the dialog
    // manager has to look the class up by name.
    DialogItemTemplate i = item(0, std::move(text), id, st, {5, 60, 60, 70});
    i.class_name = {"KvWanting", std::nullopt};
    return i;
}

TEST_F(Dialogs, TemplateBecomesAWindowTree) {
    DialogItemTemplate probe = wanting("probe", 300, 0);
    // creation_data gives the control one extra byte, which wanting_control stores as a prop when
    // it handles nc_create.
    probe.creation_data = {0x5A};
    const DialogTemplate t = dialog(
        "Tree", {10, 20, 110, 80},
        {item(class_atom::static_, "&Name:", 100, 0, {5, 5, 45, 15}),
         item(class_atom::button, "OK", 1,
              style::tab_stop | style::group | button_style::def_push_button, {10, 40, 50, 54}),
         item(class_atom::button, "Cancel", 2, style::tab_stop, {60, 40, 100, 54}), probe});
    const std::vector<std::uint8_t> bytes = build_dialog_template(t);
    // 77 is the caller's parameter and has to come back as the lparam of init-dialog.
    const Handle dlg = create_dialog_indirect(program_instance(), bytes, 0, &recording_dialog, 77);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(class_name_of(dlg), "#32770");
    EXPECT_EQ(window_text(dlg), "Tree");
    EXPECT_FALSE(is_visible(dlg)); // no visible style: the program shows it
    // The template is in dialog units: 100 by 60 units becomes 200 by 120 pixels, so each unit is
    // 2 pixels here. The origin (10, 20) becomes the window's 20, 40.
    EXPECT_EQ(client_rect(dlg), (Rect{0, 0, 200, 120}));
    EXPECT_EQ(window_rect(dlg).left, 20);
    EXPECT_EQ(window_rect(dlg).top, 40);

    const std::vector<Handle> kids = children_in_order(dlg);
    ASSERT_EQ(kids.size(), 4u);
    // Expected values, in template order. For example, the label at {5,5,45,15} doubles to
    // {10,10,90,30}. Class names come back in capitals, including the registered one.
    const char* classes[] = {"STATIC", "BUTTON", "BUTTON", "KVWANTING"};
    const int ids[] = {100, 1, 2, 300};
    const Rect rects[] = {
        {10, 10, 90, 30}, {20, 80, 100, 108}, {120, 80, 200, 108}, {10, 120, 120, 140}};
    const char* texts[] = {"&Name:", "OK", "Cancel", "probe"};
    for (std::size_t i = 0; i < kids.size(); ++i) {
        EXPECT_EQ(class_name_of(kids[i]), classes[i]);
        EXPECT_EQ(dialog_control_id(kids[i]), ids[i]);
        EXPECT_EQ(window_rect_in_parent(kids[i]), rects[i]);
        EXPECT_EQ(window_text(kids[i]), texts[i]);
        EXPECT_EQ(dialog_item(dlg, ids[i]), kids[i]);
    }
    EXPECT_EQ(get_prop(kids[3], "data"), (1u << 8 | 0x5A)); // size 1, byte 0x5A

    // The init-dialog message: the first tab stop and the caller's parameter.
    auto init = std::find_if(seen().begin(), seen().end(),
                             [](const Seen& s) { return s.message == msg::init_dialog; });
    ASSERT_NE(init, seen().end());
    // The wparam of init-dialog is the control the manager picked for the focus. That is OK, the
    // first item with a tab stop, because the label has none.
    EXPECT_EQ(init->wparam, kids[1]);
    EXPECT_EQ(init->lparam, 77);
    // The true answer puts the focus on that tab stop once the dialog is active.
    show_window(dlg, show::normal);
    EXPECT_EQ(get_focus(), kids[1]);
    // The default id comes back with has_def_id in the high word, so a caller can tell a default
    // of id 1 apart from having no default.
    EXPECT_EQ(send_message(dlg, dialog_msg::get_def_id, 0, 0), make_long(1, has_def_id));
    // Moving the default changes both buttons' looks.
    send_message(dlg, dialog_msg::set_def_id, 2, 0);
    EXPECT_EQ(send_message(dlg, dialog_msg::get_def_id, 0, 0), make_long(2, has_def_id));
    // set_def_id swaps the button types: the old default becomes a plain push button and the new
    // one takes def_push_button.
    EXPECT_EQ(get_window_long(kids[1], window_long::style) & button_style::type_mask,
              button_style::push_button);
    EXPECT_EQ(get_window_long(kids[2], window_long::style) & button_style::type_mask,
              button_style::def_push_button);
    destroy_window(dlg);
}

// This is a global because a dialog procedure is a plain function and cannot capture the brush.
Handle green_brush = 0;
LResult green_dialog(Handle dlg, Msg m, WParam wp, LParam lp) {
    // Returning a brush from the dialog-colour message replaces the default background; every
    // other message goes on to the recording procedure.
    if (m == msg::ctl_color_dlg) return green_brush;
    return recording_dialog(dlg, m, wp, lp);
}

TEST_F(Dialogs, BackgroundComesFromTheDialogColourMessage) {
    green_brush = create_solid_brush(rgb(0, 255, 0));
    DialogTemplate t = dialog("Colours", {0, 0, 60, 30},
                              {item(class_atom::static_, "text", 5, 0, {5, 5, 55, 15})});
    t.style |= style::visible;
    Handle plain = create_dialog_indirect(0, build_dialog_template(t), 0, &recording_dialog, 0);
    Handle green = create_dialog_indirect(0, build_dialog_template(t), 0, &green_dialog, 0);
    // Pumping lets both dialogs paint before they are snapshotted.
    pump();
    const gfx::Surface a = snapshot_window(plain), b = snapshot_window(green);
    // Two pixels into the client area, in window coordinates.
    const Point client = client_to_screen(plain, {0, 0});
    // The client origin is converted into the snapshot's window coordinates, then moved 2 pixels
    // inward, away from the frame.
    const int x = client.x - window_rect(plain).left + 2, y = client.y - window_rect(plain).top + 2;
    EXPECT_EQ(at(a, x, y), rgb(192, 192, 192));
    EXPECT_EQ(at(b, x, y), rgb(0, 255, 0));
    // The static asks the dialog too: the default is the button face.
    const Rect sr = window_rect_in_parent(dialog_item(plain, 5));
    // The static at {5,5,55,15} sits at {10,10,110,30} in client pixels. Subtracting 2 from x and
    // y undoes the inset, so this reads the static's top-right pixel, which shows the colour the
    // static got from the dialog.
    EXPECT_EQ(at(a, x - 2 + sr.right - 1, y - 2 + sr.top), rgb(192, 192, 192));
    destroy_window(plain);
    destroy_window(green);
    delete_object(green_brush);
}

TEST_F(Dialogs, UnknownClassesAndBadTemplatesFailCleanly) {
    // Comparing the count of top-level windows before and after shows that failed creations leave
    // no window behind.
    const std::size_t before = top_level_windows().size();
    DialogItemTemplate unknown = item(0, "x", 5, 0, {0, 0, 10, 10});
    unknown.class_name = {"NoSuchClass", std::nullopt};
    std::vector<std::uint8_t> bytes = build_dialog_template(dialog(
        "Bad", {0, 0, 50, 50}, {item(class_atom::static_, "a", 1, 0, {0, 0, 9, 9}), unknown}));
    // One item with an unknown class fails the whole dialog, even though the static before it
    // could be created.
    EXPECT_EQ(create_dialog_indirect(0, bytes, 0, nullptr, 0), 0u);
    // The edit class is not one of ours.
    bytes = build_dialog_template(
        dialog("Bad", {0, 0, 50, 50}, {item(class_atom::edit, "a", 1, 0, {0, 0, 9, 9})}));
    // The class is given by atom here, and it fails in the same way as an unknown name.
    EXPECT_EQ(create_dialog_indirect(0, bytes, 0, nullptr, 0), 0u);
    // The modal call reports the failure as an empty optional rather than as a result.
    EXPECT_FALSE(dialog_box_indirect(0, bytes, 0, nullptr, 0));
    // Cutting the bytes down to 10 leaves a truncated template, which must be refused rather than
    // read past its end.
    bytes.resize(10);
    EXPECT_EQ(create_dialog_indirect(0, bytes, 0, nullptr, 0), 0u);
    EXPECT_EQ(top_level_windows().size(), before);
    // end_dialog refuses a window that is not a dialog.
    EXPECT_FALSE(end_dialog(desktop_window(), 1));
}

TEST_F(Dialogs, TemplateFontGoesToTheItemsAndDiesWithTheDialog) {
    // The number of live GDI objects must return to this count after destroy_window, so the font
    // made from the template is freed along with the dialog.
    const std::size_t objects = live_gdi_objects();
    DialogTemplate t =
        dialog("Font", {0, 0, 80, 40}, {item(class_atom::button, "OK", 1, 0, {5, 5, 40, 20})});
    // set_font makes the template carry the point size and face name set below.
    t.style |= dialog_style::set_font;
    t.point_size = 10;
    t.face_name = "Courier New";
    const Handle dlg = create_dialog_indirect(0, build_dialog_template(t), 0, nullptr, 0);
    ASSERT_NE(dlg, 0u);
    // The item and the dialog must answer get_font with the same handle, meaning one font is
    // shared rather than one made per control.
    const Handle font = static_cast<Handle>(send_message(dialog_item(dlg, 1), msg::get_font, 0, 0));
    ASSERT_NE(font, 0u);
    EXPECT_EQ(static_cast<Handle>(send_message(dlg, msg::get_font, 0, 0)), font);
    std::optional<LogFont> lf = font_info(font);
    ASSERT_TRUE(lf);
    EXPECT_EQ(lf->face_name, "Courier New");
    EXPECT_EQ(lf->height, -13);
    destroy_window(dlg);
    EXPECT_EQ(live_gdi_objects(), objects);
}

// Three buttons in the order OK, Cancel, More, with OK as the default. The caption can be changed
// so that nested dialogs can be told apart.
std::vector<std::uint8_t> ok_cancel_template(std::string caption = "Modal") {
    return build_dialog_template(dialog(
        std::move(caption), {10, 10, 110, 60},
        {item(class_atom::button, "OK", 1,
              style::tab_stop | style::group | button_style::def_push_button, {5, 30, 45, 44}),
         item(class_atom::button, "Cancel", 2, style::tab_stop, {55, 30, 95, 44}),
         item(class_atom::button, "More", 10, style::tab_stop, {5, 5, 45, 19})}));
}

TEST_F(Dialogs, ModalRunEndsWithTheResultAndGivesTheOwnerBack) {
    const Handle owner = owner_window();
    ASSERT_NE(owner, 0u);
    bool owner_was_disabled = false;
    Handle running = 0;
    std::string running_class;
    int ticks = 0;
    // A 50-tick timer on the owner with an empty callback; the first step advances the clock by
    // 60, past one period.
    set_timer(owner, 5, 50, [](Handle, Msg, std::uint64_t, std::uint64_t) {});
    Script s;
    // The test expects these steps to play while dialog_box_indirect below is in its loop: the
    // first step finds the dialog active and the owner disabled.
    s.then([&] {
         running = get_active_window();
         running_class = class_name_of(running);
         owner_was_disabled = !is_enabled(owner);
         advance_clock(60);
     })
        .then([&] {
            // Counts the enter-idle messages the owner has logged by the time the second step
            // runs.
            ticks = static_cast<int>(std::count_if(seen().begin(), seen().end(), [&](auto& x) {
                return x.window == owner && x.message == msg::enter_idle;
            }));
        })
        .key(vk::return_);
    const std::optional<LResult> r =
        dialog_box_indirect(0, ok_cancel_template(), owner, &recording_dialog, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, dialog_id::ok); // Enter: the default push button
    EXPECT_TRUE(owner_was_disabled);
    EXPECT_NE(running, owner);
    EXPECT_EQ(running_class, "#32770");
    // After the run the dialog window no longer exists, and activation goes back to the owner,
    // which is enabled again.
    EXPECT_FALSE(is_window(running));
    EXPECT_TRUE(is_enabled(owner));
    EXPECT_EQ(get_active_window(), owner);
    EXPECT_GT(ticks, 0); // the owner heard the loop going idle
    // Zero steps left means every scripted step ran before the modal call returned.
    EXPECT_EQ(s.left(), 0u);
}

// The outer dialog opens an inner one when "More" is clicked.
std::optional<LResult> inner_result;
// Set from inside the inner run, because the check has to happen while both dialogs are up.
bool outer_disabled_during_inner = false;
LResult outer_dialog(Handle dlg, Msg m, WParam wp, LParam lp) {
    // Id 10 is the "More" button of ok_cancel_template. Its command opens an inner dialog owned by
    // the outer one instead of ending the outer dialog.
    if (m == msg::command && lo_word(wp) == 10) {
        inner_result = dialog_box_indirect(
            0, ok_cancel_template("Inner"), dlg,
            [](Handle d, Msg im, WParam iwp, LParam) -> LResult {
                if (im == msg::command) {
                    // The inner dialog ends with 100 plus the command id, so its result cannot be
                    // mistaken for the outer one's.
                    end_dialog(d, 100 + lo_word(iwp));
                    return 1;
                }
                // Returns true only for init-dialog, so the focus goes to the first tab stop, as
                // it does with recording_dialog.
                return im == msg::init_dialog;
            },
            0);
        // Returning here keeps the command from reaching recording_dialog, which would end the
        // outer dialog too.
        return 1;
    }
    return recording_dialog(dlg, m, wp, lp);
}

TEST_F(Dialogs, NestedModalDialogs) {
    const Handle owner = owner_window();
    inner_result.reset();
    Script s;
    Handle outer = 0;
    s.then([&] {
         outer = get_active_window();
         // Focus on "More" (third tab stop) and press it with Space.
         tap(vk::tab);
         tap(vk::tab);
     })
        .key(vk::space)
        .then([&] {
            // Both windows must be disabled during the inner run: the outer dialog because the
            // inner one is modal over it, and the owner still from the outer run.
            outer_disabled_during_inner = !is_enabled(outer) && !is_enabled(owner);
            // This Escape ends the inner dialog with 100 plus cancel; the next step's Escape ends
            // the outer dialog.
            tap(vk::escape);
        })
        .then([&] { tap(vk::escape); });
    const std::optional<LResult> r =
        dialog_box_indirect(0, ok_cancel_template(), owner, &outer_dialog, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, dialog_id::cancel);
    ASSERT_TRUE(inner_result);
    EXPECT_EQ(*inner_result, 100 + dialog_id::cancel);
    EXPECT_TRUE(outer_disabled_during_inner);
    EXPECT_TRUE(is_enabled(owner));
    EXPECT_EQ(s.left(), 0u);
}

TEST_F(Dialogs, QuitEndsTheModalLoopAndIsKeptForTheCaller) {
    Script s;
    s.then([] { post_quit_message(3); });
    const std::optional<LResult> r =
        dialog_box_indirect(0, ok_cancel_template(), 0, &recording_dialog, 0);
    ASSERT_TRUE(r);
    // The quit ends the loop as if the dialog were cancelled.
    EXPECT_EQ(*r, dialog_id::cancel);
    Message m;
    // The quit is put back in the queue for the caller: get_message then returns false, with the
    // exit code 3 in wparam.
    EXPECT_FALSE(get_message(&m));
    EXPECT_EQ(m.wparam, 3u);
}

TEST_F(Dialogs, ModelessDialogIsShownAndClosedThroughCancel) {
    const Handle owner = owner_window();
    DialogTemplate t = dialog("Modeless", {0, 0, 100, 50}, {});
    // With the visible style the dialog shows itself at creation, unlike the dialog in the first
    // test.
    t.style |= style::visible;
    const Handle dlg =
        create_dialog_indirect(0, build_dialog_template(t), owner, &recording_dialog, 0);
    ASSERT_NE(dlg, 0u);
    EXPECT_TRUE(is_visible(dlg));
    // A modeless dialog leaves its owner enabled.
    EXPECT_TRUE(is_enabled(owner));
    EXPECT_FALSE(is_modal_dialog(dlg));
    EXPECT_EQ(get_parent(dlg), owner);
    // Position relative to the owner's window.
    EXPECT_EQ(window_rect(dlg).left, 50);
    EXPECT_EQ(window_rect(dlg).top, 40);
    // Closing asks for the cancel command; ending hides.
    send_message(dlg, msg::close, 0, 0);
    ASSERT_EQ(commands().size(), 1u);
    EXPECT_EQ(commands()[0].wparam, static_cast<WParam>(dialog_id::cancel));
    // end_dialog only hides a modeless dialog; the window lives on until it is destroyed.
    EXPECT_TRUE(end_dialog(dlg, 5));
    EXPECT_FALSE(is_visible(dlg));
    EXPECT_TRUE(is_window(dlg));
}

// ---- the keyboard ----------------------------------------------------------------------------

class Keyboard : public Dialogs {
protected:
    // Each call makes a fresh dialog and replaces dlg_; item_of and press then work on the latest
    // one.
    Handle open(std::vector<DialogItemTemplate> items) {
        DialogTemplate t = dialog("Keys", {0, 0, 200, 120}, std::move(items));
        t.style |= style::visible;
        dlg_ = create_dialog_indirect(0, build_dialog_template(t), 0, &recording_dialog, 0);
        // Pumping before clearing lets the creation and first-focus messages through, so
        // afterwards the log holds only what the test's keys cause.
        pump(dlg_);
        seen().clear();
        return dlg_;
    }
    void press(int vk) {
        tap(vk);
        // Pumped after each key so that the dialog has handled it before the test looks at the
        // focus or the log.
        pump(dlg_);
    }
    void press(int modifier, int vk) {
        chord(modifier, vk);
        pump(dlg_);
    }
    Handle item_of(int id) { return dialog_item(dlg_, id); }
    Handle dlg_ = 0;
};

// Every button gets the same rectangle, since only order and styles matter to the keyboard tests;
// by default the only extra style is tab_stop.
DialogItemTemplate push(std::string text, int id, std::uint32_t extra = style::tab_stop) {
    return item(class_atom::button, std::move(text), id, extra, {5, 5, 40, 18});
}

TEST_F(Keyboard, TabAndShiftTabVisitTheTabStopsInOrder) {
    DialogItemTemplate disabled = push("C", 13);
    disabled.style |= style::disabled;
    // Tab stops in order are 11, 12, 13 (disabled) and 14; the label and 15 have none.
    open({item(class_atom::static_, "label", 10, 0, {0, 0, 20, 8}), push("A", 11), push("B", 12),
          disabled, push("D", 14), push("no stop", 15, 0)});
    ASSERT_EQ(get_focus(), item_of(11));
    // Starting from A, Tab goes to B, then to D, skipping the disabled C, then wraps back to A,
    // then B.
    const int forward[] = {12, 14, 11, 12};
    for (int id : forward) {
        press(vk::tab);
        EXPECT_EQ(get_focus(), item_of(id));
    }
    // Shift+Tab from B walks the same ring backwards: A, then a wrap to D, then B.
    const int backward[] = {11, 14, 12};
    for (int id : backward) {
        press(vk::shift, vk::tab);
        EXPECT_EQ(get_focus(), item_of(id));
    }
    // Tab only moves the focus; no key in this test presses a button.
    EXPECT_TRUE(commands().empty());
}

TEST_F(Keyboard, EnterAndEscapeSendCommands) {
    struct Case {
        const char* what;
        std::vector<DialogItemTemplate> items;
        int focus_id;
        int key;
        int id;      // expected command id
        int control; // id of the control named in the command, 0: none
    };
    // Each row builds its own dialog, and the focus is put on focus_id before the key is pressed.
    const std::vector<Case> cases = {
        {"default button",
         {push("A", 11), push("Def", 12, style::tab_stop | 1)},
         11,
         vk::return_,
         11,
         11}, // a focused push button takes Enter itself
        {"default button, focus elsewhere",
         {wanting("w", 20), push("Def", 12, style::tab_stop | 1)},
         20,
         vk::return_,
         12,
         12},
        {"no default, an OK button", {wanting("w", 20), push("OK", 1)}, 20, vk::return_, 1, 1},
        {"no default, no OK button", {wanting("w", 20), push("A", 11)}, 20, vk::return_, 1, 0},
        {"escape", {wanting("w", 20), push("Cancel", 2)}, 20, vk::escape, 2, 2},
        {"escape without cancel button", {wanting("w", 20)}, 20, vk::escape, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Handle dlg = open(c.items);
        // focus_dialog_item sets the focus through the dialog manager, overriding the first tab
        // stop chosen at creation.
        focus_dialog_item(dlg, item_of(c.focus_id));
        press(c.key);
        ASSERT_EQ(commands().size(), 1u);
        EXPECT_EQ(commands()[0].wparam, static_cast<WParam>(c.id)); // notification 0
        // When no button has the id, a command is still sent, but with lparam 0 instead of a
        // control handle: id 1 for Enter and id 2 for Escape.
        EXPECT_EQ(static_cast<Handle>(commands()[0].lparam), c.control ? item_of(c.control) : 0);
        destroy_window(dlg);
    }
}

TEST_F(Keyboard, DialogCodesDecideWhoGetsTheKey) {
    struct Case {
        const char* text; // what the control wants
        int key;
        bool control_gets_it;
    };
    // Each row opens a control with the given wants next to another button. A key the control
    // wants must reach its key-down; any other key goes to the dialog, so a plain Tab moves the
    // focus on.
    const std::vector<Case> cases = {
        {"plain", vk::tab, false},     {"tab", vk::tab, true},     {"plain", vk::down, false},
        {"arrows", vk::down, true},    {"all", vk::return_, true}, {"all", vk::escape, true},
        {"plain", vk::return_, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.key));
        const Handle dlg = open({wanting(c.text, 20), push("Other", 21)});
        const Handle w = item_of(20);
        focus_dialog_item(dlg, w);
        press(c.key);
        const bool got = std::any_of(seen().begin(), seen().end(), [&](const Seen& s) {
            return s.window == w && s.message == msg::key_down && s.wparam == WParam(c.key);
        });
        EXPECT_EQ(got, c.control_gets_it);
        // When the control took the key, the dialog must not also act on it: the focus stays and
        // no command is sent.
        if (c.control_gets_it) {
            EXPECT_EQ(get_focus(), w);
            EXPECT_TRUE(commands().empty());
        }
        destroy_window(dlg);
    }
}

TEST_F(Keyboard, MnemonicsMoveTheFocusOrClick) {
    // Items in order: a label with N marked, a field that wants characters, two push buttons with
    // A and S marked, and a check box with C marked.
    open({item(class_atom::static_, "&Name:", 10, 0, {0, 0, 20, 8}), wanting("chars", 20),
          push("&Apply", 21), push("Re&set", 22),
          item(class_atom::button, "&Check", 23, style::tab_stop | button_style::auto_check_box,
               {0, 30, 50, 40})});
    focus_dialog_item(dlg_, item_of(21));
    // Alt+N: the label hands the focus to the control after it.
    press(vk::menu, 'N');
    EXPECT_EQ(get_focus(), item_of(20));
    // A plain letter in a control that wants characters is just a character.
    press('A');
    EXPECT_TRUE(commands().empty());
    // The field receives the character as lowercase 'a', because no Shift is held.
    EXPECT_TRUE(std::any_of(seen().begin(), seen().end(), [](const Seen& s) {
        return s.message == msg::char_ && s.wparam == 'a';
    }));
    // Alt+A clicks the push button without moving the focus.
    press(vk::menu, 'A');
    ASSERT_EQ(commands().size(), 1u);
    EXPECT_EQ(lo_word(commands()[0].wparam), 21);
    EXPECT_EQ(get_focus(), item_of(20));
    // With the focus on a button, plain letters are mnemonics; a check box is focused and clicked.
    focus_dialog_item(dlg_, item_of(22));
    // A push button wants no characters, so a plain 'C' acts as the check box's mnemonic: it
    // focuses the check box and ticks it.
    press('C');
    EXPECT_EQ(get_focus(), item_of(23));
    EXPECT_EQ(is_dialog_button_checked(dlg_, 23), button_check::checked);
    // 'S' is Re&set's mnemonic and clicks it; the focus is not checked here.
    press('S');
    EXPECT_EQ(lo_word(commands().back().wparam), 22);
}

// Alt with a letter of any script reaches the control whose mnemonic it is in either case;
// "&&" is an ampersand and marks nothing.
TEST_F(Keyboard, MnemonicsMatchLettersOfAnyScriptInEitherCase) {
    open({push("&\u00C4rger", 21), push("&\u0416\u0430\u043D\u0440", 22),
          push("&\u03A3\u03C7\u03AE\u03BC\u03B1", 23), push("A && B", 24), push("&Open", 25)});
    // Buttons 21 to 23 each mark a non-ASCII letter; 24 doubles its ampersand and so marks
    // nothing. In the rows, both cases of a marked letter click the same button, and 'a' and 'b'
    // click nothing.
    const struct {
        const char* typed;
        int clicked; // 0: none
    } cases[] = {
        {"\u00E4", 21}, {"\u00C4", 21}, {"\u0436", 22}, {"\u0416", 22}, {"\u03C3", 23},
        {"\u03C2", 23}, {"\u03A3", 23}, {"o", 25},      {"b", 0},       {"a", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The focus is put back on 25 for every row so that each row starts from the same state.
        focus_dialog_item(dlg_, item_of(25));
        // Cleared for each row so that commands() holds only this row's click.
        seen().clear();
        pf::inject_key(vk::menu, pf::KeyAction::Press);
        // The letter travels as the text of the key press, not as a key code, and Alt is held
        // around it.
        pf::inject_key(0xE7, pf::KeyAction::Press, c.typed);
        pf::inject_key(0xE7, pf::KeyAction::Release);
        pf::inject_key(vk::menu, pf::KeyAction::Release);
        pump(dlg_);
        if (c.clicked) {
            ASSERT_EQ(commands().size(), 1u);
            EXPECT_EQ(lo_word(commands()[0].wparam), c.clicked);
        } else {
            EXPECT_TRUE(commands().empty());
        }
    }
}

TEST_F(Keyboard, ArrowsStayInTheGroupAndPickRadioButtons) {
    // Automatic radio buttons; only the first has group and tab_stop, so the three form one group,
    // closed by the group style on "After".
    auto radio = [](std::string t, int id, std::uint32_t extra) {
        return item(class_atom::button, std::move(t), id, extra | button_style::auto_radio_button,
                    {0, 0, 40, 10});
    };
    open({radio("One", 31, style::group | style::tab_stop), radio("Two", 32, 0),
          radio("Three", 33, 0), push("After", 40, style::group | style::tab_stop)});
    focus_dialog_item(dlg_, item_of(31));
    // Down moves to the next radio button and, because the buttons are automatic, checks it.
    press(vk::down);
    EXPECT_EQ(get_focus(), item_of(32));
    EXPECT_EQ(is_dialog_button_checked(dlg_, 32), button_check::checked);
    press(vk::down);
    // From Two, Down goes to Three and then wraps to One, which becomes the only checked button.
    press(vk::down); // wraps within the group
    EXPECT_EQ(get_focus(), item_of(31));
    EXPECT_EQ(is_dialog_button_checked(dlg_, 31), button_check::checked);
    EXPECT_EQ(is_dialog_button_checked(dlg_, 32), button_check::unchecked);
    EXPECT_EQ(is_dialog_button_checked(dlg_, 33), button_check::unchecked);
    // Up from One wraps back to the last button of the group.
    press(vk::up);
    EXPECT_EQ(get_focus(), item_of(33));
    // Tab leaves the group.
    press(vk::tab);
    EXPECT_EQ(get_focus(), item_of(40));
}

// A small form: a label and a field, a group box around three automatic radio buttons, a check
// box, OK (the default button) and Cancel. Each row plays its keys on a fresh dialog (the focus
// starts on the field) and checks where the focus is, what is checked and which of OK and Cancel
// was pressed.
TEST_F(Keyboard, KeySequencesOverAForm) {
    auto radio = [](std::string t, int id, std::uint32_t extra, int y) {
        return item(class_atom::button, std::move(t), id, extra | button_style::auto_radio_button,
                    {10, y, 90, y + 10});
    };
    // The tab stops after the field are One (31, which starts the radio group), Bold (40), OK (1)
    // and Cancel (2); the label and the group box are not tab stops.
    const std::vector<DialogItemTemplate> form = {
        item(class_atom::static_, "&Name:", 10, 0, {0, 0, 30, 8}),
        wanting("chars", 20),
        item(class_atom::button, "&Size", 30, button_style::group_box, {0, 20, 100, 70}),
        radio("&One", 31, style::group | style::tab_stop, 30),
        radio("&Two", 32, 0, 42),
        radio("T&hree", 33, 0, 54),
        item(class_atom::button, "&Bold", 40,
             style::group | style::tab_stop | button_style::auto_check_box, {110, 20, 180, 32}),
        push("OK", 1, style::tab_stop | style::group | button_style::def_push_button),
        push("Cancel", 2)};
    // Negative markers that cannot be confused with the letters and key codes used in the rows.
    constexpr int alt = -1, shift = -2;
    struct Case {
        const char* what;
        std::vector<int> keys; // alt or shift applies to the key after it
        int focus;
        std::vector<int> checked;
        std::vector<int> pressed; // commands of OK and Cancel
    };
    // A trace of the checked-button row: Tab to One, Down twice to Three, which is then checked,
    // Tab to Bold, and Shift+Tab lands on Three rather than One. In the focused push button row,
    // four Tabs reach Cancel, and Enter presses Cancel, not the default OK.
    const std::vector<Case> cases = {
        {"tab enters the radio group", {vk::tab}, 31, {}, {}},
        {"arrows choose within the group", {vk::tab, vk::down}, 32, {32}, {}},
        {"arrows wrap in the group", {vk::tab, vk::down, vk::down, vk::down}, 31, {31}, {}},
        {"up goes back, left too", {vk::tab, vk::up, vk::left}, 32, {32}, {}},
        {"the group is entered at its checked button",
         {vk::tab, vk::down, vk::down, vk::tab, shift, vk::tab},
         33,
         {33},
         {}},
        {"tab past the group", {vk::tab, vk::tab}, 40, {}, {}},
        {"space ticks the check box", {vk::tab, vk::tab, vk::space}, 40, {40}, {}},
        {"space twice clears it", {vk::tab, vk::tab, vk::space, vk::space}, 40, {}, {}},
        {"space chooses a radio button", {vk::tab, vk::space}, 31, {31}, {}},
        {"alt+letter of a radio button focuses and chooses it", {alt, 'T'}, 32, {32}, {}},
        {"alt+letter of a check box ticks it", {alt, 'B'}, 40, {40}, {}},
        {"a group box hands its letter on to the group", {alt, 'S'}, 31, {}, {}},
        {"a label hands its letter on to the field", {vk::tab, vk::tab, alt, 'N'}, 20, {}, {}},
        {"a plain letter is a hot key where chars are not wanted",
         {vk::tab, vk::tab, 'H'},
         33,
         {33},
         {}},
        {"a plain letter in the field is typed", {'T'}, 20, {}, {}},
        {"enter presses the default button", {vk::return_}, 20, {}, {1}},
        {"enter on a focused push button presses it",
         {vk::tab, vk::tab, vk::tab, vk::tab, vk::return_},
         2,
         {},
         {2}},
        {"escape cancels", {vk::tab, vk::escape}, 31, {}, {2}},
        {"shift+tab wraps backwards", {shift, vk::tab}, 2, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Handle dlg = open(form);
        ASSERT_EQ(get_focus(), item_of(20));
        int modifier = 0;
        for (int k : c.keys) {
            // A marker only sets the modifier; it is pressed together with the next key and then
            // cleared.
            if (k == alt || k == shift) {
                modifier = k == alt ? vk::menu : vk::shift;
                continue;
            }
            if (modifier)
                press(modifier, k);
            else
                press(k);
            modifier = 0;
        }
        EXPECT_EQ(get_focus(), item_of(c.focus));
        std::vector<int> checked;
        // Collects the checked ids in this fixed order, so they can be compared with the row's
        // list.
        for (int id : {31, 32, 33, 40})
            if (is_dialog_button_checked(dlg, id) == button_check::checked) checked.push_back(id);
        EXPECT_EQ(checked, c.checked);
        std::vector<int> pressed;
        // Other commands, such as clicks on radio buttons and the check box, are ignored; only ids
        // 1 and 2 count.
        for (const Seen& m : commands())
            if (lo_word(m.wparam) == 1 || lo_word(m.wparam) == 2)
                pressed.push_back(lo_word(m.wparam));
        EXPECT_EQ(pressed, c.pressed);
        destroy_window(dlg);
        // Cleared so that commands from this row do not leak into the next one.
        seen().clear();
    }
}

// Focus rectangles are hidden in a dialog until a key moves about it; the mouse alone keeps them
// hidden.
TEST_F(Keyboard, TheFocusIsShownOnceTheKeyboardIsUsed) {
    auto check = [](std::string t, int id, int y) {
        return item(class_atom::button, std::move(t), id,
                    style::tab_stop | button_style::auto_check_box, {5, y, 80, y + 10});
    };
    const Handle dlg = open({check("First", 11, 5), check("Second", 12, 20)});
    const Handle first = item_of(11), second = item_of(12);
    ASSERT_EQ(get_focus(), first);
    // Right after the dialog opens, the first box's ui state has the hide-focus bit set.
    EXPECT_EQ(send_message(first, msg::query_ui_state, 0, 0) & ui_state::hide_focus,
              static_cast<LResult>(ui_state::hide_focus));
    pump(dlg);
    // The first box while it has the focus but its cue is hidden.
    const gfx::Surface hidden = snapshot_window(first);
    // A click moves the focus and ticks the box; the focus stays unseen.
    const Rect r = window_rect(second);
    // The click lands 30 pixels into the second box, which moves the focus there and ticks it.
    inject_button(MouseButton::Left, ButtonAction::Press, {r.left + 30, r.top + 5});
    inject_button(MouseButton::Left, ButtonAction::Release, {r.left + 30, r.top + 5});
    pump(dlg);
    ASSERT_EQ(get_focus(), second);
    // Without the focus, the first box must look exactly as it did with the focus and a hidden
    // cue.
    const gfx::Surface unfocused = snapshot_window(first);
    EXPECT_TRUE(gfx::compare_surfaces(hidden, unfocused).matches());
    // The mouse use leaves the dialog's hide-focus bit set.
    EXPECT_NE(send_message(dlg, msg::query_ui_state, 0, 0) & ui_state::hide_focus, 0);
    // Shift+Tab: the focus is back on the first box, and now it shows.
    press(vk::shift, vk::tab);
    ASSERT_EQ(get_focus(), first);
    // Once a key has moved the focus, the first box's hide-focus bit is clear.
    EXPECT_EQ(send_message(first, msg::query_ui_state, 0, 0) & ui_state::hide_focus, 0);
    pump(dlg);
    const gfx::Surface shown = snapshot_window(first);
    save_png(shown, "dialogs_focus_cue_shown.png");
    // The difference is a dotted frame around the text: it lies on the rectangle's edges only,
    // every other pixel of them.
    Rect box{1000, 1000, -1, -1};
    int changed = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (at(shown, x, y) != at(unfocused, x, y)) {
                ++changed;
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
            }
    ASSERT_GT(changed, 0);
    EXPECT_GT(box.left, 13); // right of the box, around the text
    // Every pixel strictly inside the frame must be unchanged, so the changes lie only on the
    // rectangle's border.
    for (int y = box.top + 1; y < box.bottom - 1; ++y)
        for (int x = box.left + 1; x < box.right - 1; ++x)
            EXPECT_EQ(at(shown, x, y), at(unfocused, x, y)) << x << "," << y;
    // Counts each border pixel once. For example, a 40 by 12 box has 2 * (40 + 12) - 4 = 100 of
    // them, and a dotted line that changes every other pixel alters about 50, which the check
    // allows to be off by 2.
    const int perimeter = 2 * (box.width() + box.height()) - 4;
    EXPECT_NEAR(changed, perimeter / 2, 2);
    destroy_window(dlg);
}

} // namespace
