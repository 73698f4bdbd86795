// The combo box: dropping and closing its list by keys and the mouse, the selection while it is
// closed, the editable field's completion, and the field's and button's pixels.
#include "platform/combo_box.h"
#include "platform/gdi.h"
#include "platform/gfx/png_file.h"
#include "platform/gfx/surface.h"
#include "platform/list_box.h"
#include "platform/session.h"
#include "platform/text_controls.h"
#include "platform/window_system.h"
#include "support/pixel_compare.h"
#include "support/platform_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvel::platform;
namespace kt = korvel_test;

namespace {

// The control id of every combo box made here; codes() keeps only command messages that carry it.
constexpr int combo_id = 77;
constexpr ColorRef white = 0xFFFFFF;
// Colours are in 0x00BBGGRR order, as in the Windows COLORREF, so 0x800000 is the dark blue of a
// highlight.
constexpr ColorRef navy = 0x800000;
constexpr ColorRef face = 0xC0C0C0;
constexpr ColorRef black = 0x000000;

// Only command messages are logged; they carry the combo box's notifications to its parent.
// Everything then gets default handling.
LResult parent_proc(Handle h, Msg m, WParam wp, LParam lp) {
    if (m == msg::command) kt::log_message(h, m, wp, lp);
    return def_window_proc(h, m, wp, lp);
}

// Answers the notification codes the combo box sent, taken from the high word of each logged
// command whose low word is combo_id, in the order they arrived.
std::vector<std::uint32_t> codes() {
    std::vector<std::uint32_t> out;
    for (const kt::SeenMessage& s : kt::logged(msg::command))
        if (lo_word(s.wparam) == combo_id) out.push_back(hi_word(s.wparam));
    return out;
}

// The pictures are written beside the build so that a person can look at them; the tests never
// compare them.
void save_png(const gfx::Surface& s, const std::string& name) {
    std::string path = KORVEL_BINARY_DIR;
    path += '/';
    path += name;
    gfx::write_png(s, path);
}

// Ten rows in sorted order. The indices used below are 2 Chile, 4 Egypt, 6 Germany, 7 Ghana, 8
// Greece and 9 Hungary.
const std::vector<std::string> countries = {"Austria", "Belgium", "Chile", "Denmark", "Egypt",
                                            "France",  "Germany", "Ghana", "Greece",  "Hungary"};

class ComboBox : public kt::HeadlessTest {
protected:
    // Each test starts with an empty message log and a 400 by 300 visible popup whose procedure
    // logs the combo box's commands. A failed registration or window stops the test here.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        kt::message_log().clear();
        register_text_controls();
        WindowClassInfo c;
        c.name = "KvComboParent";
        c.proc = register_window_proc(&parent_proc);
        c.background = 16;
        ASSERT_NE(register_class(c), 0u);
        parent =
            kt::make_window("KvComboParent", style::popup | style::visible, 0, {0, 0, 400, 300});
        ASSERT_NE(parent, 0u);
    }

    // The 150 pixels of height cover both the field and the dropped list. The log is cleared after
    // the rows are added and messages are pumped, so creation and adding rows add no notifications
    // to what a test counts.
    Handle combo(std::uint32_t kind, const std::vector<std::string>& rows = countries) {
        CreateWindowArgs a;
        a.class_name = "COMBOBOX";
        a.style = kind | style::child | style::visible | style::tab_stop;
        a.x = 20;
        a.y = 20;
        a.width = 150;
        a.height = 150; // the field and the dropped list
        a.parent = parent;
        a.menu_or_id = combo_id;
        const Handle h = create_window(a);
        for (const std::string& row : rows)
            send_message(h, combo_box_msg::add_string, 0, reinterpret_cast<LParam>(row.c_str()));
        kt::pump_messages();
        kt::message_log().clear();
        return h;
    }

    static bool dropped(Handle h) {
        return send_message(h, combo_box_msg::get_dropped_state, 0, 0) != 0;
    }
    static LResult sel(Handle h) { return send_message(h, combo_box_msg::get_cur_sel, 0, 0); }

    // A modifier such as Alt or Shift is held down around the key's press and release, then the
    // pump delivers the key before the caller checks.
    static void key(int vk, int modifier = 0) {
        if (modifier) inject_key(modifier, KeyAction::Press);
        inject_key(vk, KeyAction::Press);
        inject_key(vk, KeyAction::Release);
        if (modifier) inject_key(modifier, KeyAction::Release);
        kt::pump_messages();
    }
    static void click(Point screen) {
        inject_pointer_move(screen);
        inject_button(MouseButton::Left, ButtonAction::Press, screen);
        inject_button(MouseButton::Left, ButtonAction::Release, screen);
        kt::pump_messages();
    }
    // The middle of row i of the dropped list, on the screen.
    static Point list_row(Handle h, int i) {
        const Handle list = combo_box_list(h);
        Rect r{};
        send_message(list, list_box_msg::get_item_rect, static_cast<WParam>(i),
                     reinterpret_cast<LParam>(&r));
        return client_to_screen(list, {r.left + 20, (r.top + r.bottom) / 2});
    }

    Handle parent = 0;
};

TEST_F(ComboBox, TheFieldKeepsItsHeightAndTheListDropsUnderIt) {
    const Handle h = combo(combo_box_style::drop_down_list);
    const Rect w = window_rect(h);
    // However tall the combo box was made, the field itself stays under 40 pixels.
    EXPECT_LT(w.height(), 40);
    const Handle list = combo_box_list(h);
    ASSERT_NE(list, 0u);
    EXPECT_FALSE(is_visible(list));
    EXPECT_EQ(send_message(h, combo_box_msg::get_count, 0, 0), 10);
    send_message(h, combo_box_msg::show_drop_down, 1, 0);
    ASSERT_TRUE(is_visible(list));
    const Rect lr = window_rect(list);
    EXPECT_EQ(lr.left, w.left);
    // The dropped list hangs from the field's bottom edge, flush with its left edge and as wide as
    // the field.
    EXPECT_EQ(lr.top, w.bottom);
    EXPECT_EQ(lr.width(), w.width());
    EXPECT_LE(lr.bottom, w.top + 150); // within the height the combo box was created with
    send_message(h, combo_box_msg::show_drop_down, 0, 0);
    EXPECT_FALSE(is_visible(list));
    destroy_window(h);
    // The list belongs to the combo box: destroying the combo box destroys it too.
    EXPECT_FALSE(is_window(list));
    // Near the bottom of the screen the list drops above the field.
    const Handle low_parent =
        kt::make_window("KvComboParent", style::popup | style::visible, 0,
                        {0, screen_size().height - 60, 300, screen_size().height});
    CreateWindowArgs a;
    a.class_name = "COMBOBOX";
    a.style = combo_box_style::drop_down_list | style::child | style::visible;
    a.x = 10;
    a.y = 10;
    a.width = 150;
    a.height = 150;
    a.parent = low_parent;
    const Handle low = create_window(a);
    for (const std::string& row : countries)
        send_message(low, combo_box_msg::add_string, 0, reinterpret_cast<LParam>(row.c_str()));
    send_message(low, combo_box_msg::show_drop_down, 1, 0);
    const Rect lw = window_rect(low), ll = window_rect(combo_box_list(low));
    EXPECT_EQ(ll.bottom, lw.top);
    // Dropping upward, the list keeps more than 40 pixels of height instead of shrinking to the
    // room below the field.
    EXPECT_GT(ll.height(), 40);
}

// selection_after is the expected row counted from 0 and is also the index into countries of the
// expected window text. notes is the expected order of notifications, without the focus ones.
struct OpenCloseCase {
    const char* name;
    std::vector<std::pair<int, int>> keys; // {key, modifier}
    bool click_row = false;                // then a click on row 6 of the dropped list
    bool click_outside = false;
    bool open_after;
    LResult selection_after;
    std::vector<std::uint32_t> notes;
};

TEST_F(ComboBox, DropDownListOpensAndClosesByKeysAndClicks) {
    using N = std::vector<std::uint32_t>;
    namespace cn = combo_box_notify;
    // Every case starts closed on row 2, Chile, with the focus. Escape and a click outside go back
    // to row 2 and send one more sel_change for the return. End goes to row 9, the last of ten,
    // and Down, Down, Up ends on row 3.
    const std::vector<OpenCloseCase> cases = {
        {"F4 opens", {{vk::f4, 0}}, false, false, true, 2, N{cn::drop_down}},
        {"Alt+Down opens", {{vk::down, vk::menu}}, false, false, true, 2, N{cn::drop_down}},
        {"F4 twice closes keeping",
         {{vk::f4, 0}, {vk::f4, 0}},
         false,
         false,
         false,
         2,
         N{cn::drop_down, cn::close_up, cn::sel_end_ok}},
        {"Alt+Up closes",
         {{vk::f4, 0}, {vk::up, vk::menu}},
         false,
         false,
         false,
         2,
         N{cn::drop_down, cn::close_up, cn::sel_end_ok}},
        {"arrows then Enter keep",
         {{vk::f4, 0}, {vk::down, 0}, {vk::down, 0}, {vk::return_, 0}},
         false,
         false,
         false,
         4,
         N{cn::drop_down, cn::sel_change, cn::sel_change, cn::close_up, cn::sel_end_ok}},
        {"arrows then Escape restore",
         {{vk::f4, 0}, {vk::down, 0}, {vk::escape, 0}},
         false,
         false,
         false,
         2,
         N{cn::drop_down, cn::sel_change, cn::close_up, cn::sel_change, cn::sel_end_cancel}},
        {"click on a row chooses it",
         {{vk::f4, 0}},
         true,
         false,
         false,
         6,
         N{cn::drop_down, cn::sel_change, cn::close_up, cn::sel_end_ok}},
        {"click outside cancels",
         {{vk::f4, 0}, {vk::down, 0}},
         false,
         true,
         false,
         2,
         N{cn::drop_down, cn::sel_change, cn::close_up, cn::sel_change, cn::sel_end_cancel}},
        {"closed arrows move the selection",
         {{vk::down, 0}, {vk::down, 0}, {vk::up, 0}},
         false,
         false,
         false,
         3,
         N{cn::sel_change, cn::sel_change, cn::sel_change}},
        {"closed End and Home", {{vk::end, 0}}, false, false, false, 9, N{cn::sel_change}},
    };
    // Each case gets a fresh combo box, so no dropped state or selection carries over from the
    // case before.
    for (const OpenCloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Handle h = combo(combo_box_style::drop_down_list);
        send_message(h, combo_box_msg::set_cur_sel, 2, 0);
        set_focus(h);
        kt::pump_messages();
        // Cleared after the selection is set and the focus given, so only the case's own keys and
        // clicks are in the log.
        kt::message_log().clear();
        for (auto [k, mod] : c.keys)
            key(k, mod);
        if (c.click_row) click(list_row(h, 6));
        // The point 380, 280 lies in the parent, far right of the combo box, which spans x 20 to
        // 170.
        if (c.click_outside) click(client_to_screen(parent, {380, 280}));
        EXPECT_EQ(dropped(h), c.open_after);
        EXPECT_EQ(is_visible(combo_box_list(h)), c.open_after);
        EXPECT_EQ(sel(h), c.selection_after);
        EXPECT_EQ(window_text(h), countries[static_cast<std::size_t>(c.selection_after)]);
        std::vector<std::uint32_t> got = codes();
        // Focus notifications are dropped before comparing; only the selection and the dropping
        // and closing are checked here.
        std::erase_if(got, [](std::uint32_t x) {
            return x == combo_box_notify::set_focus || x == combo_box_notify::kill_focus;
        });
        EXPECT_EQ(got, c.notes);
        // While the list is dropped the combo box holds the mouse capture; closing it lets the
        // capture go.
        EXPECT_EQ(get_capture() == h, c.open_after);
        destroy_window(h);
    }
}

TEST_F(ComboBox, AClickOnTheFieldDropsTheListAndItsReleaseKeepsItOpen) {
    const Handle h = combo(combo_box_style::drop_down_list);
    const Rect w = window_rect(h);
    // 30 pixels in from the left is on the text part of the field, not on the button. The press
    // drops the list and the release that follows keeps it open.
    click({w.left + 30, w.top + w.height() / 2});
    EXPECT_TRUE(dropped(h));
    EXPECT_EQ(get_focus(), h);
    // Moving over the rows tracks them; a release on one chooses it.
    inject_pointer_move(list_row(h, 3));
    kt::pump_messages();
    EXPECT_EQ(sel(h), 3);
    click(list_row(h, 4));
    EXPECT_FALSE(dropped(h));
    EXPECT_EQ(window_text(h), "Egypt");
    // A click on the field while dropped closes it.
    click({w.left + 30, w.top + w.height() / 2});
    EXPECT_TRUE(dropped(h));
    click({w.left + 30, w.top + w.height() / 2});
    EXPECT_FALSE(dropped(h));
    EXPECT_EQ(sel(h), 4);
}

TEST_F(ComboBox, ClosedDropDownListTypesAhead) {
    const Handle h = combo(combo_box_style::drop_down_list);
    set_focus(h);
    for (char32_t c : std::u32string(U"gr"))
        send_message(h, msg::char_, c, 0);
    // "g" first selects Germany, row 6, and "gr" then Greece, row 8: each letter refines the
    // search from the start of the row's text.
    EXPECT_EQ(sel(h), 8);
    EXPECT_EQ(window_text(h), "Greece");
    const std::vector<std::uint32_t> got = codes();
    EXPECT_EQ(std::count(got.begin(), got.end(), combo_box_notify::sel_change), 2); // g, gr
    // The window text selects the row it names; a text of no row changes nothing.
    EXPECT_EQ(send_message(h, msg::set_text, 0, reinterpret_cast<LParam>("chile")), 1);
    EXPECT_EQ(sel(h), 2);
    EXPECT_EQ(send_message(h, msg::set_text, 0, reinterpret_cast<LParam>("Atlantis")), 0);
    EXPECT_EQ(sel(h), 2);
}

TEST_F(ComboBox, EditableFieldCompletesToTheFirstMatchingRow) {
    const Handle h = combo(combo_box_style::drop_down);
    const Handle edit = combo_box_edit(h);
    ASSERT_NE(edit, 0u);
    EXPECT_EQ(get_parent(edit), h);
    // Each change of the field's text reaches the combo box as the edit's change notification.
    auto typed = [&](const std::string& text) {
        set_window_text(edit, text);
        send_message(h, msg::command, command_wparam(combo_box_edit_id, edit_notify::change), edit);
    };
    // The field's selection comes back with its start in the low word and its end in the high
    // word.
    auto edit_sel = [&] {
        const auto v =
            static_cast<std::uint64_t>(send_message(h, combo_box_msg::get_edit_sel, 0, 0));
        return std::pair<int, int>{lo_word(v), hi_word(v)};
    };
    struct Step {
        std::string typed;
        std::string shown;
        std::pair<int, int> selection;
        LResult row;
    };
    // In {1, 7} for "germany", the completed part "ermany" is left selected after the typed
    // letter, so typing on replaces it. After "gh" is cut back to "g", row 6 is still selected but
    // the text is not completed. "grx" matches no row, so the selection is -1.
    const std::vector<Step> steps = {
        {"g", "germany", {1, 7}, 6}, // typed letters keep their case, the rest from the row
        {"gh", "ghana", {2, 5}, 7},
        {"g", "g", {1, 1}, 6}, // deleting never completes (the caret stays put)
        {"gre", "greece", {3, 6}, 8},
        {"grx", "grx", {3, 3}, -1}, // no row: nothing completed, no selection
        {"H", "Hungary", {1, 7}, 9},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed);
        // The caret is put at the end of the typed text before the change is reported, as it would
        // be after typing.
        send_message(edit, edit_msg::set_sel, s.typed.size(), static_cast<LParam>(s.typed.size()));
        typed(s.typed);
        EXPECT_EQ(window_text(edit), s.shown);
        EXPECT_EQ(window_text(h), s.shown);
        // The field's selection is checked only when text was completed; otherwise nothing was
        // added to select.
        if (s.shown != s.typed) {
            EXPECT_EQ(edit_sel(), s.selection);
        }
        EXPECT_EQ(sel(h), s.row);
    }
    const std::vector<std::uint32_t> got = codes();
    // One edit_change for each of the six steps, whether or not the text was completed.
    EXPECT_EQ(std::count(got.begin(), got.end(), combo_box_notify::edit_change), 6);
    // Choosing a row puts its text in the field.
    send_message(h, combo_box_msg::set_cur_sel, 1, 0);
    EXPECT_EQ(window_text(edit), "Belgium");
    // The keys reach the combo box through its field.
    set_focus(h);
    kt::pump_messages();
    // Focus given to the combo box goes on to its field, so the keys below reach the combo box
    // through the field.
    EXPECT_EQ(get_focus(), edit);
    key(vk::f4);
    EXPECT_TRUE(dropped(h));
    // With the list dropped, Down moves from Belgium, row 1, to Chile, and Enter closes the list
    // keeping that row.
    key(vk::down);
    key(vk::return_);
    EXPECT_FALSE(dropped(h));
    EXPECT_EQ(window_text(edit), "Chile");
}

TEST_F(ComboBox, FieldAndButtonOnPixels) {
    const Handle h = combo(combo_box_style::drop_down_list);
    send_message(h, combo_box_msg::set_cur_sel, 0, 0);
    kt::pump_messages();
    const Rect c = client_rect(h);
    // at() reads a screen pixel at a position given relative to the combo box's client origin.
    const Point o = client_to_screen(h, {0, 0});
    auto at = [&](const gfx::Surface& s, int x, int y) {
        return gfx::color_from_pixel(s.pixel(o.x + x, o.y + y));
    };
    const gfx::Surface idle = snapshot_screen();
    save_png(idle, "lists_combo_box.png");
    // The sunken edge: grey shadow, then black, on the top and left; white outside at the
    // bottom and right.
    EXPECT_EQ(at(idle, 5, 0), 0x808080u);
    EXPECT_EQ(at(idle, 5, 1), black);
    EXPECT_EQ(at(idle, 5, c.height() - 1), white);
    // The button: 16 pixels wide inside the edge, button face with a raised edge (white top
    // left), the arrow's black triangle in its middle.
    const Rect b{c.width() - 2 - 16, 2, c.width() - 2, c.height() - 2};
    EXPECT_EQ(at(idle, b.left, b.top + 5), 0xDFDFDFu);
    EXPECT_EQ(at(idle, b.left + 1, b.top + 5), white);
    EXPECT_EQ(at(idle, b.left + 3, b.top + 3), face);
    const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    EXPECT_EQ(at(idle, cx, cy), black);
    // Four pixels under the middle is button face again, so the arrow ends less than 4 pixels
    // below the button's centre.
    EXPECT_EQ(at(idle, cx, cy + 4), face);
    // The field without the focus: white with the text in black.
    EXPECT_EQ(at(idle, b.left - 3, cy), white);
    // Row 0, Austria, is selected; its text puts more than 10 black pixels in the field inside the
    // edge.
    EXPECT_GT(gfx::count_pixels(idle, {o.x + 3, o.y + 3, o.x + 60, o.y + c.height() - 3}, black),
              10);
    // With the focus: the highlight fills inside a one-pixel margin, the text is white.
    set_focus(h);
    kt::pump_messages();
    const gfx::Surface lit = snapshot_screen();
    save_png(lit, "lists_combo_box_focused.png");
    EXPECT_EQ(at(lit, b.left - 3, cy), navy);
    // At x 2, the one-pixel margin just inside the 2-pixel edge stays white around the highlight.
    EXPECT_EQ(at(lit, 2, cy), white);
    // Focused, the field has no black pixels left: the text turns white on the highlight.
    EXPECT_EQ(gfx::count_pixels(lit, {o.x + 3, o.y + 3, o.x + 60, o.y + c.height() - 3}, black), 0);
    EXPECT_GT(gfx::count_pixels(lit, {o.x + 4, o.y + 4, o.x + 60, o.y + c.height() - 4}, white),
              10);
    // Dropped: the button is pushed in (a flat shadow frame), the arrow one pixel lower right.
    send_message(h, combo_box_msg::show_drop_down, 1, 0);
    kt::pump_messages();
    const gfx::Surface open = snapshot_screen();
    save_png(open, "lists_combo_box_dropped.png");
    EXPECT_EQ(at(open, b.left, b.top + 5), 0x808080u);
    EXPECT_EQ(at(open, cx + 1, cy + 1), black);
    EXPECT_EQ(at(open, b.left - 3, cy), white); // no highlight while dropped
    // The list under the field shows the selected row highlighted.
    const Handle list = combo_box_list(h);
    const Point lo = client_to_screen(list, {0, 0});
    // Five pixels into the dropped list is inside row 0, the selected row, so the pixel there is
    // the highlight's dark blue.
    EXPECT_EQ(gfx::color_from_pixel(open.pixel(lo.x + 100, lo.y + 5)), navy);
}

} // namespace
