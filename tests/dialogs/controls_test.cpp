// The Static and Button classes on pixels, and buttons clicked by mouse and keyboard.
#include "dialog_test_util.h"

#include "platform/gdi.h"

#include <algorithm>

using namespace korvel::platform;
using namespace dlgtest;

namespace {

constexpr ColorRef face = 0xC0C0C0;
constexpr ColorRef white = 0xFFFFFF;
constexpr ColorRef black = 0x000000;
constexpr ColorRef shadow = 0x808080;
constexpr ColorRef light = 0xDFDFDF;

// The commands the parents below received, in order.
std::vector<korvel_test::SeenMessage> commands() {
    return korvel_test::logged(msg::command);
}

Handle red_brush = 0;

// A parent that colours its statics: red background, blue text; and records commands.
LResult colouring_parent(Handle h, Msg m, WParam wp, LParam lp) {
    if (m == msg::ctl_color_static) {
        set_text_color(static_cast<Handle>(wp), rgb(0, 0, 255));
        return red_brush;
    }
    if (m == msg::command) korvel_test::log_message(h, m, wp, lp);
    return def_window_proc(h, m, wp, lp);
}

LResult recording_parent(Handle h, Msg m, WParam wp, LParam lp) {
    if (m == msg::command) korvel_test::log_message(h, m, wp, lp);
    return def_window_proc(h, m, wp, lp);
}

class Controls : public Session {
protected:
    void SetUp() override {
        Session::SetUp();
        korvel_test::message_log().clear();
        red_brush = create_solid_brush(rgb(255, 0, 0));
        WindowClassInfo c;
        c.name = "KvColouring";
        c.proc = register_window_proc(&colouring_parent);
        c.background = 6; // white
        ASSERT_NE(register_class(c), 0u);
        WindowClassInfo r;
        r.name = "KvRecording";
        r.proc = register_window_proc(&recording_parent);
        r.background = 16; // button face
        ASSERT_NE(register_class(r), 0u);
    }
    void TearDown() override {
        delete_object(red_brush);
        Session::TearDown();
    }

    Handle top(std::string_view cls, int w, int h) {
        CreateWindowArgs a;
        a.class_name = cls;
        a.style = style::popup | style::visible;
        a.x = 10;
        a.y = 10;
        a.width = w;
        a.height = h;
        return create_window(a);
    }
    Handle child(Handle parent, std::string_view cls, std::string_view text, std::uint32_t st,
                 Rect r, int id = 0) {
        CreateWindowArgs a;
        a.class_name = cls;
        a.title = text;
        a.style = st | style::child | style::visible;
        a.x = r.left;
        a.y = r.top;
        a.width = r.width();
        a.height = r.height();
        a.parent = parent;
        a.menu_or_id = static_cast<std::uint64_t>(id);
        const Handle h = create_window(a);
        if (h) send_message(h, msg::set_font, gui_font(), 0);
        return h;
    }
    static Handle gui_font() { return stock_object(stock::default_gui_font); }
};

// The columns of `s` (within `r`) that hold a pixel of colour `c`: {first, last}, or {-1, -1}.
std::pair<int, int> columns_of(const gfx::Surface& s, Rect r, ColorRef c) {
    int first = -1, last = -1;
    for (int x = r.left; x < r.right; ++x)
        for (int y = r.top; y < r.bottom; ++y)
            if (at(s, x, y) == c) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

// Pixels in `r` that are neither of the two background colours.
int ink(const gfx::Surface& s, Rect r, ColorRef background) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (at(s, x, y) != background) ++n;
    return n;
}

TEST_F(Controls, StaticTextAlignmentFramesAndParentColours) {
    const Handle parent = top("KvColouring", 320, 200);
    const Handle l = child(parent, "Static", "Left", static_style::left, {10, 10, 210, 30});
    const Handle c = child(parent, "Static", "Centre", static_style::center, {10, 40, 210, 60});
    const Handle r = child(parent, "Static", "Right", static_style::right, {10, 70, 210, 90});
    child(parent, "Static", "", static_style::black_frame, {230, 10, 300, 60});
    child(parent, "Static", "", static_style::gray_rect, {230, 70, 300, 90});
    child(parent, "Static", "", static_style::etched_horz, {10, 100, 300, 102});
    const Handle wrap = child(parent, "Static", "Words wrap onto the next line here",
                              static_style::left, {10, 110, 110, 160});
    const std::vector<std::uint32_t> green(16, 0x0000FF00);
    const Handle bitmap = create_bitmap(4, 4, 1, 32, green.data());
    const Handle image = child(parent, "Static", "", static_style::bitmap, {230, 110, 250, 130});
    send_message(image, static_msg::set_image, 0, static_cast<LParam>(bitmap));
    pump();
    const gfx::Surface shot = snapshot_window(parent);
    save_png(shot, "dialogs_statics.png");

    const ColorRef red = rgb(255, 0, 0), blue = rgb(0, 0, 255);
    // The parent's brush fills the background; the text is drawn in the parent's colour.
    EXPECT_EQ(at(shot, 150, 12), red);
    EXPECT_EQ(at(shot, 208, 28), red);
    auto text_columns = [&](Handle h) {
        const Rect wr = window_rect_in_parent(h);
        return columns_of(shot, wr, blue);
    };
    auto [ll, lr] = text_columns(l);
    auto [cl, cr] = text_columns(c);
    auto [rl, rr] = text_columns(r);
    ASSERT_GE(ll, 0);
    ASSERT_GE(cl, 0);
    ASSERT_GE(rl, 0);
    EXPECT_LE(ll, 12);                  // left edge
    EXPECT_NEAR((cl + cr) / 2, 110, 3); // centred on 110
    EXPECT_GE(rr, 205);                 // right edge
    EXPECT_GT(rl, 150);
    // Frames and rectangles in their fixed colours.
    EXPECT_EQ(at(shot, 230, 10), black);
    EXPECT_EQ(at(shot, 299, 59), black);
    EXPECT_EQ(at(shot, 260, 30), red); // inside the frame: the background
    EXPECT_EQ(at(shot, 260, 80), shadow);
    // The etched line: shadow over highlight.
    EXPECT_EQ(at(shot, 100, 100), shadow);
    EXPECT_EQ(at(shot, 100, 101), white);
    // The bitmap at the top-left corner of its static, the background around it.
    EXPECT_EQ(at(shot, 231, 111), rgb(0, 255, 0));
    EXPECT_EQ(at(shot, 236, 116), red);
    // Word wrap: ink on more than one line.
    const Rect wr = window_rect_in_parent(wrap);
    EXPECT_GT(ink(shot, {wr.left, wr.top + 16, wr.right, wr.top + 30}, red), 0);
    destroy_window(parent);
    delete_object(bitmap);
}

TEST_F(Controls, AmpersandUnderlinesUnlessNoPrefix) {
    const Handle parent = top("KvColouring", 200, 80);
    child(parent, "Static", "&Under", static_style::left, {10, 10, 110, 30});
    child(parent, "Static", "&Under", static_style::left | static_style::no_prefix,
          {10, 40, 110, 60});
    pump();
    const gfx::Surface shot = snapshot_window(parent);
    save_png(shot, "dialogs_underline.png");
    const ColorRef blue = rgb(0, 0, 255);
    // The underline: a run of text-coloured pixels on one row below the letters of "U".
    auto longest_run = [&](int top) {
        int best = 0;
        for (int y = top; y < top + 20; ++y) {
            int run = 0;
            for (int x = 10; x < 30; ++x) {
                run = at(shot, x, y) == blue ? run + 1 : 0;
                best = std::max(best, run);
            }
        }
        return best;
    };
    EXPECT_GE(longest_run(10), 6);
    // Without the prefix, "&" is shown and nothing is underlined: the first glyph is the
    // ampersand, narrower runs only.
    EXPECT_LT(longest_run(40), 6);
}

TEST_F(Controls, StaticsLetClicksThroughUnlessTheyNotify) {
    const Handle parent = top("KvColouring", 200, 80);
    const Handle quiet = child(parent, "Static", "quiet", 0, {10, 10, 90, 30}, 7);
    const Handle loud =
        child(parent, "Static", "loud", static_style::notify, {100, 10, 190, 30}, 8);
    const Point base = client_to_screen(parent, {0, 0});
    EXPECT_EQ(window_from_point({base.x + 20, base.y + 20}), parent);
    EXPECT_EQ(window_from_point({base.x + 120, base.y + 20}), loud);
    inject_button(MouseButton::Left, ButtonAction::Press, {base.x + 120, base.y + 20});
    inject_button(MouseButton::Left, ButtonAction::Release, {base.x + 120, base.y + 20});
    pump();
    ASSERT_EQ(commands().size(), 1u);
    EXPECT_EQ(commands()[0].wparam, (static_cast<WParam>(static_notify::clicked) << 16) | 8u);
    EXPECT_EQ(static_cast<Handle>(commands()[0].lparam), loud);
    EXPECT_EQ(send_message(quiet, msg::get_dlg_code, 0, 0), dialog_code::static_);
}

class Buttons : public Controls {
protected:
    void SetUp() override {
        Controls::SetUp();
        parent_ = top("KvRecording", 300, 160);
        button_ = child(parent_, "Button", "Press", button_style::push_button | style::tab_stop,
                        {20, 20, 100, 46}, 42);
        pump();
    }
    gfx::Surface shot(const char* name) {
        pump();
        gfx::Surface s = snapshot_window(button_);
        save_png(s, name);
        return s;
    }
    Point screen(int x, int y) {
        const Rect r = window_rect(button_);
        return {r.left + x, r.top + y};
    }
    Handle parent_ = 0;
    Handle button_ = 0;
};

// The bounding box of the button text (black pixels in the face).
Rect text_box(const gfx::Surface& s, ColorRef ink_color) {
    Rect box{1000, 1000, -1, -1};
    for (int y = 4; y < s.height() - 4; ++y)
        for (int x = 4; x < s.width() - 4; ++x)
            if (at(s, x, y) == ink_color) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

TEST_F(Buttons, PushButtonLooks) {
    const gfx::Surface normal = shot("dialogs_button_normal.png");
    const int w = normal.width(), h = normal.height();
    EXPECT_EQ(at(normal, 0, 0), light);
    EXPECT_EQ(at(normal, 1, 1), white);
    EXPECT_EQ(at(normal, w - 1, h - 1), black);
    EXPECT_EQ(at(normal, w - 2, h - 2), shadow);
    EXPECT_EQ(at(normal, 5, h / 2), face);
    const Rect text = text_box(normal, black);
    ASSERT_LT(text.left, text.right);
    EXPECT_NEAR((text.left + text.right) / 2, w / 2, 2);

    send_message(button_, button_msg::set_style, button_style::def_push_button, 1);
    const gfx::Surface def = shot("dialogs_button_default.png");
    EXPECT_EQ(at(def, 0, 0), black);
    EXPECT_EQ(at(def, w - 1, 0), black);
    EXPECT_EQ(at(def, 1, 1), light);
    EXPECT_EQ(send_message(button_, msg::get_dlg_code, 0, 0),
              dialog_code::button | dialog_code::def_push_button);

    send_message(button_, button_msg::set_state, 1, 0);
    const gfx::Surface pressed = shot("dialogs_button_pressed.png");
    EXPECT_EQ(at(pressed, 0, 0), black);
    EXPECT_EQ(at(pressed, 1, 1), shadow);
    EXPECT_EQ(at(pressed, w - 2, h - 2), shadow);
    const Rect moved = text_box(pressed, black);
    EXPECT_EQ(moved.left, text.left + 1);
    EXPECT_EQ(moved.top, text.top + 1);
    send_message(button_, button_msg::set_state, 0, 0);
    send_message(button_, button_msg::set_style, button_style::push_button, 1);

    set_focus(button_);
    const gfx::Surface focused = shot("dialogs_button_focus.png");
    // A dotted rectangle three pixels in: alternate pixels along its top.
    int dots = 0;
    for (int x = 4; x < w - 4; ++x)
        if (at(focused, x, 3) != at(normal, x, 3)) ++dots;
    EXPECT_GT(dots, (w - 8) / 3);
    EXPECT_LT(dots, w - 8);

    enable_window(button_, false);
    const gfx::Surface disabled = shot("dialogs_button_disabled.png");
    EXPECT_EQ(text_box(disabled, black).right, -1); // no black text
    const Rect grey = text_box(disabled, shadow);
    const Rect highlight = text_box(disabled, white);
    ASSERT_LT(grey.left, grey.right);
    EXPECT_EQ(highlight.right, grey.right + 1); // the white copy lies one pixel to the right
}

TEST_F(Buttons, ClickOnReleaseInsideOnly) {
    inject_pointer_move(screen(10, 10));
    inject_button(MouseButton::Left, ButtonAction::Press, screen(10, 10));
    pump();
    EXPECT_EQ(get_capture(), button_);
    EXPECT_EQ(get_focus(), button_);
    EXPECT_EQ(send_message(button_, button_msg::get_state, 0, 0) & button_state::pushed,
              button_state::pushed);
    const gfx::Surface down = shot("dialogs_button_down.png");
    EXPECT_EQ(at(down, 1, 1), shadow);
    inject_button(MouseButton::Left, ButtonAction::Release, screen(12, 12));
    pump();
    ASSERT_EQ(commands().size(), 1u);
    EXPECT_EQ(commands()[0].window, parent_);
    EXPECT_EQ(commands()[0].wparam, 42u); // id 42, clicked (0)
    EXPECT_EQ(static_cast<Handle>(commands()[0].lparam), button_);
    EXPECT_EQ(get_capture(), 0u);

    // Pressed, dragged out (it rises), released outside: nothing.
    inject_button(MouseButton::Left, ButtonAction::Press, screen(10, 10));
    pump();
    inject_pointer_move(screen(150, 10));
    pump();
    EXPECT_EQ(send_message(button_, button_msg::get_state, 0, 0) & button_state::pushed, 0);
    inject_button(MouseButton::Left, ButtonAction::Release, screen(150, 10));
    pump();
    EXPECT_EQ(commands().size(), 1u);
    EXPECT_EQ(get_capture(), 0u);
}

TEST_F(Buttons, SpaceClicks) {
    set_focus(button_);
    inject_key(vk::space, KeyAction::Press);
    pump();
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(send_message(button_, button_msg::get_state, 0, 0) & button_state::pushed,
              button_state::pushed);
    inject_key(vk::space, KeyAction::Release);
    pump();
    ASSERT_EQ(commands().size(), 1u);
    EXPECT_EQ(lo_word(commands()[0].wparam), 42);
    // Losing the focus while Space is held takes the press back.
    inject_key(vk::space, KeyAction::Press);
    pump();
    set_focus(parent_);
    inject_key(vk::space, KeyAction::Release);
    pump();
    EXPECT_EQ(commands().size(), 1u);
}

TEST_F(Buttons, CheckBoxesRadioButtonsAndGroupBoxes) {
    const Handle group =
        child(parent_, "Button", "Group", button_style::group_box, {110, 10, 290, 150}, 50);
    const Handle check =
        child(parent_, "Button", "Check", button_style::auto_check_box, {120, 30, 280, 50}, 51);
    const Handle r1 = child(parent_, "Button", "One",
                            button_style::auto_radio_button | style::group, {120, 60, 280, 80}, 52);
    const Handle r2 =
        child(parent_, "Button", "Two", button_style::auto_radio_button, {120, 90, 280, 110}, 53);
    child(parent_, "Button", "After", button_style::push_button | style::group,
          {120, 120, 200, 140}, 54);
    send_message(check, button_msg::click, 0, 0);
    send_message(r1, button_msg::click, 0, 0);
    EXPECT_EQ(send_message(check, button_msg::get_check, 0, 0), button_check::checked);
    EXPECT_EQ(send_message(r1, button_msg::get_check, 0, 0), button_check::checked);
    send_message(r2, button_msg::click, 0, 0);
    EXPECT_EQ(send_message(r1, button_msg::get_check, 0, 0), button_check::unchecked);
    EXPECT_EQ(send_message(r2, button_msg::get_check, 0, 0), button_check::checked);
    EXPECT_EQ(commands().size(), 3u);
    pump();
    const gfx::Surface s = snapshot_window(parent_);
    save_png(s, "dialogs_checks.png");
    // The check box's box: a sunken edge around a white square with a black tick.
    const Rect cr = window_rect_in_parent(check);
    const int top = cr.top + (cr.height() - 13) / 2;
    EXPECT_EQ(at(s, cr.left, top), shadow);
    EXPECT_EQ(at(s, cr.left + 12, top + 12), white);
    EXPECT_GT(ink(s, {cr.left + 2, top + 2, cr.left + 11, top + 11}, white), 10);
    // The group box is transparent to the mouse and its frame is etched.
    const Point inside = client_to_screen(parent_, {115, 140});
    EXPECT_EQ(window_from_point(inside), parent_);
    const Rect gr = window_rect_in_parent(group);
    EXPECT_EQ(at(s, gr.left, gr.bottom - 2), shadow);
}

// Check boxes and radio buttons in each state, on pixels. A control 100 x 20 puts its 13-pixel
// box at the left (the right with left_text), centred: rows 3 to 15. A check box's box has a
// sunken edge (shadow at the top left, white at the bottom right) around its inside (white;
// button face when pressed, disabled or indeterminate) and the tick from two pixels in: its
// knee lies at (5, 10) from the box, black, grey when indeterminate or disabled. A radio button
// is round, white inside, with a black dot of five pixels in the middle when chosen.
TEST_F(Buttons, CheckBoxAndRadioButtonStatesOnPixels) {
    struct Case {
        const char* what;
        std::uint32_t type;
        int check;
        bool enabled;
        bool pressed;
        ColorRef inside; // at (10, 10) of the box
        ColorRef mark;   // the tick's knee, or the dot's middle
    };
    const std::vector<Case> cases = {
        {"check box", button_style::auto_check_box, 0, true, false, white, white},
        {"ticked", button_style::auto_check_box, 1, true, false, white, black},
        {"ticked, box on the right", button_style::auto_check_box | button_style::left_text, 1,
         true, false, white, black},
        {"pressed", button_style::auto_check_box, 0, true, true, face, face},
        {"ticked, disabled", button_style::check_box, 1, false, false, face, shadow},
        {"indeterminate", button_style::auto_three_state, 2, true, false, face, shadow},
        {"radio button", button_style::auto_radio_button, 0, true, false, white, white},
        {"chosen", button_style::radio_button, 1, true, false, white, black},
        {"chosen, disabled", button_style::auto_radio_button, 1, false, false, face, shadow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Handle h = child(parent_, "Button", "Text", c.type, {120, 60, 220, 80}, 60);
        send_message(h, button_msg::set_check, static_cast<WParam>(c.check), 0);
        EXPECT_EQ(send_message(h, button_msg::get_check, 0, 0), c.check);
        if (c.pressed) send_message(h, button_msg::set_state, 1, 0);
        if (!c.enabled) enable_window(h, false);
        pump();
        const gfx::Surface s = snapshot_window(h);
        const int left = (c.type & button_style::left_text) ? 100 - 13 : 0, top = 3;
        const bool radio = (c.type & button_style::type_mask) == button_style::auto_radio_button ||
                           (c.type & button_style::type_mask) == button_style::radio_button;
        if (radio) {
            EXPECT_EQ(at(s, left + 6, top), shadow); // the ring's top
            EXPECT_EQ(at(s, left + 3, top + 9), c.inside);
            EXPECT_EQ(at(s, left + 6, top + 6), c.mark);
            EXPECT_EQ(at(s, left + 4, top + 6), c.check ? c.mark : c.inside);
            EXPECT_EQ(at(s, left + 6, top + 3), c.inside); // outside the dot
        } else {
            EXPECT_EQ(at(s, left, top), shadow);
            EXPECT_EQ(at(s, left + 12, top + 12), white);
            EXPECT_EQ(at(s, left + 10, top + 10), c.inside);
            EXPECT_EQ(at(s, left + 5, top + 7), c.mark);
        }
        EXPECT_EQ(at(s, left ? 5 : 95, 10), face); // the background beside the box
        if (std::string(c.what) == "ticked") save_png(s, "dialogs_check_ticked.png");
        if (std::string(c.what) == "chosen") save_png(s, "dialogs_radio_chosen.png");
        destroy_window(h);
    }
    // What the automatic kinds answer the dialog manager.
    const Handle check = child(parent_, "Button", "c", button_style::auto_check_box, {0, 0, 9, 9});
    const Handle radio = child(parent_, "Button", "r", button_style::radio_button, {0, 0, 9, 9});
    const Handle group = child(parent_, "Button", "g", button_style::group_box, {0, 0, 9, 9});
    EXPECT_EQ(send_message(check, msg::get_dlg_code, 0, 0), dialog_code::button);
    EXPECT_EQ(send_message(radio, msg::get_dlg_code, 0, 0),
              dialog_code::button | dialog_code::radio_button);
    EXPECT_EQ(send_message(group, msg::get_dlg_code, 0, 0), dialog_code::static_);
}

// A three-state box goes round unchecked, checked, indeterminate on clicks; a plain check box
// or radio button does not change by itself but tells its parent.
TEST_F(Buttons, ClicksCycleTheAutomaticKinds) {
    const Handle three =
        child(parent_, "Button", "Three", button_style::auto_three_state, {120, 10, 220, 30}, 61);
    const Handle plain =
        child(parent_, "Button", "Plain", button_style::check_box, {120, 40, 220, 60}, 62);
    std::vector<LResult> states;
    for (int i = 0; i < 4; ++i) {
        send_message(three, button_msg::click, 0, 0);
        states.push_back(send_message(three, button_msg::get_check, 0, 0));
    }
    EXPECT_EQ(states, (std::vector<LResult>{1, 2, 0, 1}));
    send_message(plain, button_msg::click, 0, 0);
    EXPECT_EQ(send_message(plain, button_msg::get_check, 0, 0), 0);
    EXPECT_EQ(commands().size(), 5u);
    EXPECT_EQ(lo_word(commands().back().wparam), 62);
    // Space on a focused check box: pressed while held, toggled when it comes up.
    const Handle box =
        child(parent_, "Button", "Box", button_style::auto_check_box, {120, 70, 220, 90}, 63);
    set_focus(box);
    inject_key(vk::space, KeyAction::Press);
    pump();
    EXPECT_EQ(send_message(box, button_msg::get_state, 0, 0),
              button_state::pushed | button_state::focus);
    inject_key(vk::space, KeyAction::Release);
    pump();
    EXPECT_EQ(send_message(box, button_msg::get_state, 0, 0),
              button_check::checked | button_state::focus);
}

// The "&" marks the letter that is underlined: the caption "&Ab" draws as "Ab" does, plus a line
// of text colour under the "A" alone.
TEST_F(Buttons, TheHotKeyLetterIsUnderlined) {
    for (std::uint32_t type : {button_style::auto_check_box, button_style::group_box}) {
        SCOPED_TRACE(type);
        const Handle marked = child(parent_, "Button", "&Ab", type, {120, 10, 220, 40});
        const Handle plain = child(parent_, "Button", "Ab", type, {120, 50, 220, 80});
        pump();
        const gfx::Surface a = snapshot_window(marked), b = snapshot_window(plain);
        int changed = 0, row = -1, first = 1000, last = -1;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (at(a, x, y) != at(b, x, y)) {
                    ++changed;
                    EXPECT_EQ(at(a, x, y), black);
                    if (row < 0) row = y;
                    EXPECT_EQ(y, row);
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        ASSERT_GT(changed, 3);
        EXPECT_EQ(changed, last - first + 1); // one unbroken line
        // Under the "A": the columns of black in b between the line's ends hold text.
        EXPECT_GT(ink(b, {first, 0, last + 1, row}, at(b, first, row)), 0);
        EXPECT_EQ(ink(b, {last + 3, row, a.width() - 4, row + 1}, at(b, last + 3, row)), 0);
        destroy_window(marked);
        destroy_window(plain);
    }
}

// A group box: an etched frame whose top line runs through the middle of the caption's height
// and is cut where the caption stands, nine pixels in from the left.
TEST_F(Buttons, GroupBoxCaptionCutsTheTopLine) {
    const Handle group =
        child(parent_, "Button", "Caption", button_style::group_box, {110, 10, 290, 150}, 70);
    pump();
    const gfx::Surface s = snapshot_window(group);
    save_png(s, "dialogs_group_box.png");
    // The caption's text: the columns and rows of dark pixels (darker than the etched line) in
    // the top rows.
    Rect text{1000, 1000, -1, -1};
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < s.width(); ++x)
            if ((at(s, x, y) & 0xFF) < 0x60)
                text = {std::min(text.left, x), std::min(text.top, y), std::max(text.right, x + 1),
                        std::max(text.bottom, y + 1)};
    ASSERT_LT(text.left, text.right);
    EXPECT_NEAR(text.left, 9, 2);
    // The etched line: shadow with white under it, at half the caption's height.
    int line = -1;
    for (int y = 0; y < 20 && line < 0; ++y)
        if (at(s, 3, y) == shadow && at(s, 3, y + 1) == white) line = y;
    ASSERT_GE(line, text.top);
    EXPECT_LE(line, text.bottom);
    // The caption stands at 9 with a pixel of background on either side: the line runs to
    // column 7, resumes just after the text and runs on to the right side.
    EXPECT_EQ(at(s, 7, line), shadow);
    EXPECT_EQ(at(s, 8, line), face);
    int resume = text.left;
    while (resume < s.width() && at(s, resume, line) != shadow)
        ++resume;
    EXPECT_GE(resume, text.right);
    EXPECT_LE(resume, text.right + 8);
    for (int x = resume; x < s.width() - 2; ++x)
        EXPECT_EQ(at(s, x, line), shadow) << x;
    // The left side, the bottom and the right side are etched too.
    EXPECT_EQ(at(s, 0, 60), shadow);
    EXPECT_EQ(at(s, 1, 60), white);
    EXPECT_EQ(at(s, 60, s.height() - 2), shadow);
    EXPECT_EQ(at(s, 60, s.height() - 1), white);
    EXPECT_EQ(at(s, 60, 60), face); // inside stays the parent's
}

} // namespace
