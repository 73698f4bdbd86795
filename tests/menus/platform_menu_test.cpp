// Menus of the windowing system: the model, popup tracking driven by injected input, the menu
// bar, the system menu and the keys that open them.
#include "menu_test_util.h"

#include "platform/combo_box.h"
#include "platform/gdi.h"
#include "platform/handles.h"
#include "platform/menu.h"
#include "platform/text_controls.h"
#include "support/platform_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace korvel::platform;
using menutest::Script;

namespace {

// One menu-related message received by owner_proc. For measure and draw messages it also holds
// what the owner saw: the draw record, the DC's text colour and font face, and the measured
// entry's id.
struct Seen {
    Msg message;
    WParam wparam;
    LParam lparam;
    DrawItemInfo draw{};
    ColorRef text_colour = 0;
    std::string face;
    std::uint32_t measured_id = 0;
};

// Log of the owner's menu messages in arrival order, cleared by each SetUp. It is a function-local
// static so that the free function owner_proc can reach it.
std::vector<Seen>& seen() {
    static std::vector<Seen> s;
    return s;
}

// Answers owner_proc gives, reset to these defaults by each SetUp. Tests change them before
// tracking.
struct OwnerConfig {
    LResult menu_char_answer = 0;
    std::uint32_t measure_width = 60;
    std::uint32_t measure_height = 20;
    ColorRef draw_colour = rgb(0, 200, 0);
    // When nonzero, the owner destroys this menu on init-popup, so a test can check that tracking
    // copes with its menu disappearing.
    Handle destroy_menu_in_init = 0;
};

OwnerConfig& config() {
    static OwnerConfig c;
    return c;
}

// Decides which messages get logged. Timer messages are included so a test can see that timers
// keep running during tracking.
bool is_menu_message(Msg m) {
    switch (m) {
    case msg::init_menu:
    case msg::init_menu_popup:
    case msg::menu_select:
    case msg::menu_char:
    case msg::measure_item:
    case msg::draw_item:
    case msg::command:
    case msg::sys_command:
    case msg::enter_menu_loop:
    case msg::exit_menu_loop:
    case msg::timer:
        return true;
    default:
        return false;
    }
}

// Logs first and then answers. The measure and draw branches write into seen().back(), which
// depends on the push just made, since both are in is_menu_message's list.
LResult owner_proc(Handle w, Msg m, WParam wp, LParam lp) {
    if (is_menu_message(m)) seen().push_back({m, wp, lp, {}, 0, {}, 0});
    switch (m) {
    case msg::init_menu_popup:
        if (config().destroy_menu_in_init) destroy_menu(config().destroy_menu_in_init);
        return 0;
    case msg::measure_item: {
        auto* info = reinterpret_cast<MeasureItemInfo*>(lp);
        // Records which entry was measured, then answers with the configured size and returns 1.
        seen().back().measured_id = info->item_id;
        info->item_width = config().measure_width;
        info->item_height = config().measure_height;
        return 1;
    }
    case msg::draw_item: {
        auto* info = reinterpret_cast<DrawItemInfo*>(lp);
        // The text colour and font face are read before painting. This shows whether the menu
        // reset the DC after the previous draw left it altered.
        seen().back().draw = *info;
        seen().back().text_colour = text_color(info->dc);
        seen().back().face = get_text_face(info->dc);
        Handle b = create_solid_brush(config().draw_colour);
        fill_rect(info->dc, info->item_rect, b);
        delete_object(b);
        // Leave the DC in a state the menu must not inherit for the next entry.
        set_text_color(info->dc, rgb(255, 0, 255));
        select_object(info->dc, stock_object(stock::system_font));
        return 1;
    }
    case msg::menu_char:
        return config().menu_char_answer;
    default:
        return def_window_proc(w, m, wp, lp);
    }
}

// Returns the logged messages of one kind, keeping their order.
std::vector<Seen> only(Msg m) {
    std::vector<Seen> out;
    for (const Seen& s : seen())
        if (s.message == m) out.push_back(s);
    return out;
}

// The popup windows on the screen, top first.
std::vector<Handle> popups() {
    // A popup is recognised by its window class and by being visible, so hidden popup windows are
    // skipped.
    std::vector<Handle> out;
    for (Handle t : top_level_windows())
        if (class_name_of(t) == "#32768" && is_visible(t)) out.push_back(t);
    return out;
}

// Registers the owner's window class and creates a visible owner window for every test. It records
// the number of live menus so tests can check that they leave none behind.
class Menus : public korvel_test::HeadlessTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        seen().clear();
        config() = {};
        WindowClassInfo c;
        c.name = "MenuOwner";
        c.proc = register_window_proc(&owner_proc);
        ASSERT_NE(register_class(c), 0u);
        owner = korvel_test::make_window("MenuOwner", style::overlapped_window | style::visible, 0,
                                         {50, 40, 450, 340}, "Owner");
        ASSERT_NE(owner, 0u);
        menus_before = live_handle_count(ObjectKind::Menu);
    }

    // A popup: Open(101), separator(102), Save(103), Gone(104, grayed), Quit(105).
    Handle sample_popup() {
        // With the row heights used by the tests, positions 0 to 4 are 19, 9, 19, 19 and 19 pixels
        // high.
        Handle m = create_popup_menu();
        append_menu(m, 0, 101, "&Open\tCtrl+O");
        append_menu(m, menu_flag::separator, 102);
        append_menu(m, 0, 103, "&Save");
        append_menu(m, menu_flag::grayed, 104, "&Gone");
        append_menu(m, 0, 105, "&Quit");
        return m;
    }

    // Screen centre of an entry of a popup whose rows are text (19 pixels) or separators (9).
    static Point row_centre(Handle popup, const std::vector<int>& heights, std::size_t row) {
        // Rows start 3 pixels below the popup's top, after the frame. The point is 30 pixels in
        // from the left and halfway down the row. For heights {19, 9, 19, …}, row 2 gives y = top
        // + 3 + 19 + 9 + 9 = top + 40.
        const Rect r = window_rect(popup);
        int y = r.top + 3;
        for (std::size_t i = 0; i < row; ++i)
            y += heights[i];
        return {r.left + 30, y + heights[row] / 2};
    }

    // Removes and returns every message waiting in the owner's queue, so a command posted by
    // tracking shows up here and no earlier one is left for later checks.
    std::vector<Msg> posted_to_owner() {
        std::vector<Msg> out;
        Message m;
        while (peek_message(&m, owner, 0, 0, PeekMode::Remove))
            out.push_back(m.message);
        return out;
    }

    Handle owner = 0;
    std::size_t menus_before = 0;
};

// ---- the model -----------------------------------------------------------------------------

TEST_F(Menus, EntriesAreAddressedByCommandOrPosition) {
    // A bar created with create_menu, and a popup attached to it as the File entry.
    Handle bar = create_menu();
    Handle file = create_popup_menu();
    ASSERT_GE(bar, 0x10000u);
    ASSERT_TRUE(append_menu(file, 0, 10, "&New"));
    ASSERT_TRUE(append_menu(file, menu_flag::separator, 11));
    ASSERT_TRUE(append_menu(file, menu_flag::checked | menu_flag::grayed, 12, "&Wrap"));
    ASSERT_TRUE(append_menu(bar, menu_flag::popup, file, "&File"));
    ASSERT_TRUE(append_menu(bar, menu_flag::help, 20, "&Help"));

    EXPECT_EQ(menu_item_count(bar), 2);
    EXPECT_EQ(sub_menu(bar, 0), file);
    EXPECT_EQ(menu_item_id(bar, 0), std::nullopt); // an opener has no command id
    EXPECT_EQ(menu_item_id(bar, 1), 20u);
    // By command the search goes down into submenus; the opener's id is its submenu's handle.
    EXPECT_EQ(menu_state(bar, 12, 0), menu_flag::checked | menu_flag::grayed);
    // An opener's state carries its submenu's entry count in bits 8 and up, alongside the popup
    // flag. File holds New, the separator and Wrap, so the count is 3.
    EXPECT_EQ(menu_state(bar, file, 0), (3u << 8) | menu_flag::popup);
    EXPECT_EQ(menu_string(bar, 10, 0), "&New");
    EXPECT_EQ(menu_string(bar, 1, menu_flag::by_position), "&Help");
    EXPECT_EQ(menu_state(bar, 11, 0), menu_flag::separator);

    // Both enable and check return the state before the change. The opener was previously 0.
    // Afterwards both low bits of its state are set. An unknown command id yields no value.
    EXPECT_EQ(enable_menu_item(bar, 12, menu_flag::enabled), menu_flag::grayed);
    EXPECT_EQ(enable_menu_item(bar, file, menu_flag::grayed | menu_flag::disabled), 0u);
    EXPECT_EQ(menu_state(bar, 0, menu_flag::by_position).value() & 3u, 3u);
    EXPECT_EQ(check_menu_item(file, 12, menu_flag::unchecked), menu_flag::checked);
    EXPECT_EQ(check_menu_item(file, 999, menu_flag::checked), std::nullopt);

    ASSERT_TRUE(insert_menu(file, 0, menu_flag::by_position, 9, "&Blank"));
    // Inserting by command places the new entry before command 12 inside the submenu. File then
    // reads Blank(9), New(10), separator(11), Before wrap(13), Wrap(12), so position 3 holds 13. A
    // position past the end, such as 99, appends at position 5.
    ASSERT_TRUE(insert_menu(bar, 12, 0, 13, "&Before wrap")); // lands in the submenu
    EXPECT_EQ(menu_item_id(file, 0), 9u);
    EXPECT_EQ(menu_item_id(file, 3), 13u);
    EXPECT_TRUE(insert_menu(file, 99, menu_flag::by_position, 14, "&Last"));
    EXPECT_EQ(menu_item_id(file, 5), 14u);
    // Modify replaces the entry's id and text, so the entry is then found as 15.
    ASSERT_TRUE(modify_menu(file, 14, 0, 15, "&Renamed"));
    EXPECT_EQ(menu_string(file, 15, 0), "&Renamed");

    std::optional<MenuItemInfo> info = menu_item_info(bar, 0, ItemBy::Position);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->submenu, file);
    EXPECT_EQ(info->text, "&File");
    MenuItemInfo change;
    change.type = menu_flag::owner_draw;
    change.item_data = 77;
    ASSERT_TRUE(
        set_menu_item_info(file, 10, ItemBy::Command, change, item_field::type | item_field::data));
    info = menu_item_info(file, 10, ItemBy::Command);
    EXPECT_EQ(info->type, menu_flag::owner_draw);
    EXPECT_EQ(info->item_data, 77u);
    EXPECT_EQ(info->text, "&New"); // the text stays stored

    // Remove keeps a submenu alive, delete destroys it.
    Handle keep = create_popup_menu();
    // Removing the opener only detaches Keep, which stays valid until destroyed. Deleting by
    // position destroys File along with the entry.
    append_menu(bar, menu_flag::popup, keep, "&Keep");
    EXPECT_TRUE(remove_menu(bar, keep, 0));
    EXPECT_TRUE(is_menu(keep));
    EXPECT_TRUE(delete_menu(bar, 0, menu_flag::by_position));
    EXPECT_FALSE(is_menu(file));
    EXPECT_TRUE(destroy_menu(keep));
    EXPECT_TRUE(destroy_menu(bar));
    EXPECT_EQ(live_handle_count(ObjectKind::Menu), menus_before);
}

TEST_F(Menus, BadHandlesAndCyclesFailCleanly) {
    Handle a = create_popup_menu();
    Handle b = create_popup_menu();
    // A menu cannot become its own submenu, and attaching a to b would close a cycle through a →
    // b.
    EXPECT_FALSE(append_menu(a, menu_flag::popup, a, "self"));
    ASSERT_TRUE(append_menu(a, menu_flag::popup, b, "b"));
    EXPECT_FALSE(append_menu(b, menu_flag::popup, a, "back to a"));
    EXPECT_FALSE(append_menu(a, menu_flag::popup, 0xDEAD, "no menu"));
    // b plus 2^32 is rejected even though its low 32 bits name a valid menu.
    EXPECT_FALSE(append_menu(a, menu_flag::popup, 0x1'0000'0000ull + b, "too wide"));
    EXPECT_FALSE(append_menu(0, 0, 1, "x"));
    EXPECT_FALSE(insert_menu(a, 5, 0, 1, "x")); // no entry with command 5
    EXPECT_EQ(menu_item_count(0xDEAD), std::nullopt);
    EXPECT_EQ(menu_item_id(a, -1), std::nullopt);
    EXPECT_EQ(menu_item_id(a, 7), std::nullopt);
    EXPECT_EQ(sub_menu(a, 9), 0u);
    EXPECT_EQ(menu_string(a, 3, menu_flag::by_position), std::nullopt);
    EXPECT_FALSE(remove_menu(a, 42, 0));
    EXPECT_FALSE(modify_menu(a, 42, 0, 1, "x"));
    EXPECT_FALSE(set_menu(owner, 0xDEAD));
    EXPECT_FALSE(set_menu(0xDEAD, a));
    EXPECT_EQ(track_popup_menu(0xDEAD, 0, {10, 10}, owner), std::nullopt);
    EXPECT_EQ(track_popup_menu(a, 0, {10, 10}, 0xDEAD), std::nullopt);
    // Destroying the parent takes the submenu along; a second destroy fails.
    EXPECT_TRUE(destroy_menu(a));
    EXPECT_FALSE(is_menu(b));
    EXPECT_FALSE(destroy_menu(a));
    EXPECT_EQ(live_handle_count(ObjectKind::Menu), menus_before);
}

// ---- tracking ------------------------------------------------------------------------------

TEST_F(Menus, PointerChoosesAnEntryAndTheCommandIsPostedAfterTheClosingSelect) {
    // The popup's rows are Open, the separator, Save, grayed Gone and Quit, with heights 19, 9,
    // 19, 19 and 19.
    Handle m = sample_popup();
    const std::vector<int> rows{19, 9, 19, 19, 19};
    Script script;
    Point save, gone;
    // The first step runs once the popup is shown. It computes the row centres from the popup's
    // actual position and hovers over Open. Each later step runs at the next wait for input.
    script.then([&] {
        ASSERT_EQ(popups().size(), 1u);
        save = row_centre(popups()[0], rows, 2);
        gone = row_centre(popups()[0], rows, 3);
        inject_pointer_move(row_centre(popups()[0], rows, 0));
    });
    script.then([&] { inject_pointer_move(save); });
    script.then([&] {
        // A click on a grayed entry chooses nothing and the menu stays.
        inject_button(MouseButton::Left, ButtonAction::Press, gone);
        // Pressing and releasing on the grayed entry must leave the menu open, which the next step
        // checks before clicking Save.
        inject_button(MouseButton::Left, ButtonAction::Release, gone);
    });
    script.then([&] {
        EXPECT_EQ(popups().size(), 1u);
        inject_button(MouseButton::Left, ButtonAction::Press, save);
        inject_button(MouseButton::Left, ButtonAction::Release, save);
    });
    // Tracking returns the chosen command, 103 for Save, and the popup window is gone afterwards.
    EXPECT_EQ(track_popup_menu(m, 0, {100, 100}, owner), 103u);
    EXPECT_TRUE(popups().empty());

    // init-popup first, then a select per change (Open, Save, Gone, Save), then the closing one.
    std::vector<Msg> order;
    // The first three messages are enter-menu-loop, init-menu and init-menu-popup, in that order.
    for (const Seen& s : seen())
        order.push_back(s.message);
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], msg::enter_menu_loop);
    EXPECT_EQ(order[1], msg::init_menu);
    EXPECT_EQ(order[2], msg::init_menu_popup);
    std::vector<int> selected;
    for (const Seen& s : only(msg::menu_select))
        selected.push_back(lo_word(s.wparam));
    // One select is sent per change of the selection (Open, Save, Gone, Save), then a closing
    // select. The closing one has 0 in the low word, 0xFFFF in the high word and a zero lparam.
    // The second select carries the popup's handle and the mouse flag.
    EXPECT_EQ(selected, (std::vector<int>{101, 103, 104, 103, 0}));
    const Seen closing = only(msg::menu_select).back();
    EXPECT_EQ(hi_word(closing.wparam), 0xFFFF);
    EXPECT_EQ(closing.lparam, 0);
    EXPECT_EQ(only(msg::menu_select)[1].lparam, static_cast<LParam>(m));
    EXPECT_TRUE(hi_word(only(msg::menu_select)[1].wparam) & menu_flag::mouse_select);
    // The command was posted to the owner's queue rather than sent, so the log has none. Draining
    // the queue finds exactly one.
    EXPECT_TRUE(only(msg::command).empty()); // posted, not yet dispatched
    EXPECT_EQ(posted_to_owner(), std::vector<Msg>{msg::command});
    destroy_menu(m);
}

TEST_F(Menus, EscapeOrAClickOutsideCloseWithoutACommand) {
    Handle m = sample_popup();
    {
        Script script;
        script.key(vk::escape);
        EXPECT_EQ(track_popup_menu(m, 0, {100, 100}, owner), 0u);
    }
    {
        Script script;
        // (5, 700) lies outside the popup at (100, 100), so the click closes the menu without a
        // choice.
        script.click(5, 700);
        EXPECT_EQ(track_popup_menu(m, 0, {100, 100}, owner), 0u);
    }
    const std::vector<Msg> posted = posted_to_owner();
    EXPECT_EQ(std::count(posted.begin(), posted.end(), msg::command), 0);
    // Neither close selected anything, so only the two closing selects were logged.
    EXPECT_EQ(only(msg::menu_select).size(), 2u); // only the two closing notifications
    EXPECT_TRUE(popups().empty());
    destroy_menu(m);
}

TEST_F(Menus, TheReleaseOfTheOpeningClickChoosesNothing) {
    Handle m = sample_popup();
    Script script;
    // The button that opened the menu comes up where the menu appeared, before any movement.
    script.then([] {
              // The pointer is at (110, 110), inside the popup, before tracking starts. A
              // right-button release there, with no movement since, is taken as the end of the
              // opening click and chooses nothing. Escape then closes the menu.
              inject_button(MouseButton::Right, ButtonAction::Release, {110, 110});
          })
        .key(vk::escape);
    inject_pointer_move({110, 110});
    EXPECT_EQ(track_popup_menu(m, track_flag::right_button, {100, 100}, owner), 0u);
    destroy_menu(m);
}

TEST_F(Menus, ArrowKeysSkipSeparatorsAndWrap) {
    Handle m = sample_popup();
    Script script;
    // Down five times: Open, Save, Gone, Quit, Open again; up twice: Quit, Gone.
    script.key(vk::down).key(vk::down).key(vk::down).key(vk::down).key(vk::down);
    // Down passes over the separator and wraps from Quit back to Open, and up wraps from Open to
    // Quit. Return on grayed Gone does nothing; one more up reaches Save, which Return chooses.
    script.key(vk::up)
        .key(vk::up)
        .key(vk::return_) // on the grayed entry: nothing
        .key(vk::up)
        .key(vk::return_);
    EXPECT_EQ(track_popup_menu(m, 0, {100, 100}, owner), 103u);
    std::vector<int> selected;
    for (const Seen& s : only(msg::menu_select))
        selected.push_back(lo_word(s.wparam));
    EXPECT_EQ(selected, (std::vector<int>{101, 103, 104, 105, 101, 105, 104, 103, 0}));
    destroy_menu(m);
}

TEST_F(Menus, SubmenusOpenOnHoverOrRightAndCloseOnLeft) {
    Handle m = create_popup_menu();
    Handle sub = create_popup_menu();
    append_menu(sub, 0, 201, "&Alpha");
    append_menu(sub, 0, 202, "&Beta");
    append_menu(m, 0, 101, "&First");
    append_menu(m, menu_flag::popup, sub, "&More");
    const std::vector<int> rows{19, 19};
    Script script;
    // Hovering over the More row opens the submenu. Afterwards popups() lists two windows, the
    // submenu first.
    script.then([&] { inject_pointer_move(row_centre(popups().at(0), rows, 1)); });
    script.then([&] {
        ASSERT_EQ(popups().size(), 2u);
        const Rect parent = window_rect(popups()[1]);
        const Rect child = window_rect(popups()[0]);
        // The child overlaps the parent's right frame by 3 pixels. Its top is level with the More
        // row's top minus the child's own frame: parent.top + 3 + 19 − 3 = parent.top + 19.
        EXPECT_EQ(child.left, parent.right - 3);
        EXPECT_EQ(child.top, parent.top + 19);
        inject_key(vk::left, KeyAction::Press);
    });
    script.then([&] {
        EXPECT_EQ(popups().size(), 1u);
        // Left closed the submenu. Right reopens it and selects Alpha, so down then Return chooses
        // Beta, 202.
        inject_key(vk::right, KeyAction::Press); // opens and selects the first entry
    });
    script.key(vk::down).key(vk::return_);
    EXPECT_EQ(track_popup_menu(m, 0, {100, 100}, owner), 202u);
    std::vector<Seen> inits = only(msg::init_menu_popup);
    // There are three init-popup messages: the main popup and the submenu twice, since it was
    // closed and opened again. The submenu's message names its handle and the opener's position,
    // 1.
    ASSERT_EQ(inits.size(), 3u);
    EXPECT_EQ(inits[1].wparam, sub);
    EXPECT_EQ(lo_word(static_cast<std::uint64_t>(inits[1].lparam)), 1); // opener's position
    // The opener's select names its position, with the popup flag.
    const Seen opener = only(msg::menu_select)[0];
    EXPECT_EQ(lo_word(opener.wparam), 1);
    EXPECT_TRUE(hi_word(opener.wparam) & menu_flag::popup);
    destroy_menu(m);
}

TEST_F(Menus, MnemonicsChooseAndOwnerDrawnEntriesAskTheOwner) {
    Handle m = sample_popup();
    {
        Script script;
        script.then([] { inject_key('Q', KeyAction::Press); });
        // 'Q' matches the mnemonic of &Quit and chooses it at once.
        EXPECT_EQ(track_popup_menu(m, 0, {100, 100}, owner), 105u);
    }
    Handle od = create_popup_menu();
    append_menu(od, menu_flag::owner_draw, 301, "One");
    append_menu(od, menu_flag::owner_draw, 302, "Two");
    append_menu(od, menu_flag::owner_draw, 303, "Three");
    struct Case {
        LResult answer;
        std::uint32_t chosen;
        bool stays_open; // the letter leaves the menu open: Escape closes it
    } cases[] = {
        {make_long(2, menu_char_answer::execute), 303, false},
        {make_long(1, menu_char_answer::close), 0, false},
        {make_long(9, menu_char_answer::execute), 0, true}, // no such position: ignored
        {make_long(0, menu_char_answer::ignore), 0, true},
    };
    // The owner-drawn entries have no mnemonics, so the typed 'T' goes to the owner as a menu-char
    // message. The owner's answer packs a position in the low word and an action in the high word.
    // Execute at position 2 chooses Three (303). Close ends the menu with nothing chosen. Execute
    // at a missing position, or ignore, leaves the menu open until the scripted Escape.
    for (const Case& c : cases) {
        seen().clear();
        config().menu_char_answer = c.answer;
        Script script;
        script.then([] { inject_key('T', KeyAction::Press); });
        if (c.stays_open) script.key(vk::escape);
        EXPECT_EQ(track_popup_menu(od, 0, {100, 100}, owner), c.chosen);
        std::vector<Seen> asked = only(msg::menu_char);
        ASSERT_EQ(asked.size(), 1u);
        // The owner receives the letter in lower case, the popup flag and the menu's handle.
        EXPECT_EQ(lo_word(asked[0].wparam), 't');
        EXPECT_EQ(hi_word(asked[0].wparam), menu_flag::popup);
        EXPECT_EQ(asked[0].lparam, static_cast<LParam>(od));
    }
    // Drains the commands posted by the cases, so nothing is left in the owner's queue.
    posted_to_owner();
    destroy_menu(m);
    destroy_menu(od);
}

TEST_F(Menus, OwnerDrawnEntriesAreMeasuredThenDrawnWithAFreshDc) {
    Handle m = create_popup_menu();
    append_menu(m, menu_flag::owner_draw, 401, "A");
    append_menu(m, menu_flag::owner_draw, 402, "B");
    MenuItemInfo data;
    data.item_data = 0xABC;
    // Only the data field is set, so entry 402 keeps its type and text.
    set_menu_item_info(m, 402, ItemBy::Command, data, item_field::data);
    config().measure_width = 80;
    config().measure_height = 24;
    Script script;
    gfx::Surface shot;
    script.then([&] {
        // The snapshot is taken at the first wait for input, after both entries have been drawn
        // and before the Down key changes the selection.
        shot = snapshot_screen();
        inject_key(vk::down, KeyAction::Press);
    });
    script.key(vk::escape);
    EXPECT_EQ(track_popup_menu(m, 0, {100, 100}, owner), 0u);
    menutest::save_png(shot, "menus_owner_drawn_popup.png");

    std::vector<Msg> order;
    for (const Seen& s : seen())
        if (s.message == msg::init_menu_popup || s.message == msg::measure_item ||
            s.message == msg::draw_item)
            order.push_back(s.message);
    ASSERT_GE(order.size(), 5u);
    // All entries are measured before any is drawn. The first five owner messages are init-popup,
    // two measures and two draws.
    EXPECT_EQ(std::vector<Msg>(order.begin(), order.begin() + 5),
              (std::vector<Msg>{msg::init_menu_popup, msg::measure_item, msg::measure_item,
                                msg::draw_item, msg::draw_item}));
    std::vector<Seen> draws = only(msg::draw_item);
    ASSERT_GE(draws.size(), 3u);
    EXPECT_EQ(draws[0].draw.control_type, owner_draw::control_menu);
    EXPECT_EQ(draws[0].draw.item_window, m);
    EXPECT_EQ(draws[0].draw.item_action, owner_draw::action_draw_entire);
    EXPECT_EQ(draws[1].draw.item_data, 0xABCu);
    // The width is the measured one plus the check-mark allowance.
    EXPECT_EQ(draws[0].draw.item_rect, (Rect{3, 3, 3 + 80 + 12, 3 + 24}));
    // Each rectangle is the owner's 80 × 24 plus 12 pixels of width for the check mark, placed
    // inside the 3-pixel frame. The second row starts at 3 + 24 = 27.
    EXPECT_EQ(draws[1].draw.item_rect, (Rect{3, 27, 3 + 80 + 12, 27 + 24}));
    // Every draw starts with the menu font and colours, whatever the previous one left.
    for (const Seen& d : draws) {
        // The owner leaves magenta text and the system font in the DC after each draw. Each draw
        // must still start with the DC's text colour set to system colour 7 and the same face as
        // the first draw.
        EXPECT_EQ(d.text_colour, sys_color(7));
        EXPECT_EQ(d.face, draws[0].face);
    }
    // The selection change redraws the entry with the select action and state.
    EXPECT_EQ(draws[2].draw.item_action, owner_draw::action_select);
    // The third draw comes from the Down key and carries the select action with the selected state
    // bit.
    EXPECT_EQ(draws[2].draw.item_state & owner_draw::state_selected, owner_draw::state_selected);
    // What the owner drew is what the screen shows.
    ASSERT_FALSE(shot.empty());
    // (143, 115) lies inside the first entry of the popup opened at (100, 100). The screen must
    // show the owner's fill colour there.
    EXPECT_EQ(shot.pixel(100 + 3 + 40, 100 + 3 + 12) & 0xFFFFFF,
              gfx::pixel_from_color(config().draw_colour) & 0xFFFFFF);
    destroy_menu(m);
}

TEST_F(Menus, AnOwnerDrawnSeparatorIsMeasuredByTheOwner) {
    Handle m = create_popup_menu();
    append_menu(m, menu_flag::owner_draw, 401, "A");
    append_menu(m, menu_flag::separator | menu_flag::owner_draw, 402);
    // A separator that is also owner-drawn is measured by the owner, while a plain separator is
    // not and keeps its own 9 pixels. Only entries 401, 402 and 404 are measured.
    append_menu(m, menu_flag::separator, 403); // a plain one keeps its own height
    append_menu(m, menu_flag::owner_draw, 404, "B");
    config().measure_width = 40;
    config().measure_height = 10;
    Script script;
    script.key(vk::escape);
    EXPECT_EQ(track_popup_menu(m, 0, {100, 100}, owner), 0u);
    EXPECT_EQ(script.left(), 0u);
    std::vector<std::uint32_t> measured;
    for (const Seen& s : only(msg::measure_item))
        measured.push_back(s.measured_id);
    EXPECT_EQ(measured, (std::vector<std::uint32_t>{401, 402, 404}));
    std::vector<Rect> drawn;
    for (const Seen& s : only(msg::draw_item))
        if (s.draw.item_action == owner_draw::action_draw_entire) drawn.push_back(s.draw.item_rect);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0], (Rect{3, 3, 3 + 40 + 12, 13}));
    // The rows stack as 3–13 and 13–23 (the owner's 10 pixels), then 9 pixels for the plain
    // separator, so the last entry starts at 23 + 9 = 32.
    EXPECT_EQ(drawn[1], (Rect{3, 13, 3 + 40 + 12, 23})); // the owner's 10 pixels
    EXPECT_EQ(drawn[2], (Rect{3, 23 + 9, 3 + 40 + 12, 23 + 9 + 10}));
    destroy_menu(m);
}

TEST_F(Menus, OtherWindowsKeepTheirTimersAndPaintsWhileTracking) {
    // Timer 7 has a 50 ms interval. Advancing the clock by 60 during tracking makes it due while
    // the menu loop runs.
    set_timer(owner, 7, 50);
    Handle m = sample_popup();
    Script script;
    script.then([] { advance_clock(60); });
    // The whole owner window is invalidated during tracking. Afterwards no update region remains,
    // so the loop dispatched the paint.
    script.then([&] { invalidate_rect(owner, nullptr, true); });
    script.key(vk::escape);
    EXPECT_EQ(track_popup_menu(m, 0, {100, 100}, owner), 0u);
    EXPECT_FALSE(only(msg::timer).empty());
    Rect r;
    EXPECT_FALSE(get_update_rect(owner, &r)); // the paint was handled during the loop
    destroy_menu(m);
}

TEST_F(Menus, PopupsStayOnScreenAndOneMenuRunsAtATime) {
    Handle m = sample_popup();
    const Size screen = screen_size();
    Script script;
    script.then([&] {
        // The popup was asked for 5 pixels from the screen's corner but lies fully on the screen.
        ASSERT_EQ(popups().size(), 1u);
        const Rect r = window_rect(popups()[0]);
        EXPECT_LE(r.right, screen.width);
        EXPECT_LE(r.bottom, screen.height);
        EXPECT_GE(r.left, 0);
        // A second menu cannot start while this one runs.
        Handle other = create_popup_menu();
        append_menu(other, 0, 1, "x");
        // A nested track call fails with no value while this menu runs. end_menu succeeds here and
        // ends the outer tracking with 0. Once no menu runs, end_menu returns false.
        EXPECT_EQ(track_popup_menu(other, 0, {10, 10}, owner), std::nullopt);
        destroy_menu(other);
        EXPECT_EQ(menu_tracking_owner(), owner);
        EXPECT_TRUE(end_menu());
    });
    EXPECT_EQ(track_popup_menu(m, 0, {screen.width - 5, screen.height - 5}, owner), 0u);
    EXPECT_FALSE(end_menu());
    destroy_menu(m);
}

TEST_F(Menus, AMenuDestroyedWhileOpeningOrAQuitEndTheTracking) {
    Handle m = sample_popup();
    // The owner destroys the menu in its init-popup handler. Tracking returns 0 and leaves no
    // popup on the screen.
    config().destroy_menu_in_init = m;
    EXPECT_EQ(track_popup_menu(m, 0, {100, 100}, owner), 0u);
    EXPECT_TRUE(popups().empty());
    config().destroy_menu_in_init = 0;

    Handle m2 = sample_popup();
    Script script;
    // A quit posted during tracking ends it with 0. The quit stays in the queue, so get_message
    // returns false with the exit code 3.
    script.then([] { post_quit_message(3); });
    EXPECT_EQ(track_popup_menu(m2, 0, {100, 100}, owner), 0u);
    Message q;
    EXPECT_FALSE(get_message(&q)); // the quit is still there for the program's loop
    EXPECT_EQ(q.wparam, 3u);
    destroy_menu(m2);
}

TEST_F(Menus, ThousandOpenCloseCyclesLeaveNoHandles) {
    const std::size_t windows = live_handle_count(ObjectKind::Window);
    const std::size_t gdi = live_gdi_objects();
    // Each cycle creates a popup, closes it with Escape and destroys it. Afterwards the counts of
    // menus, windows and graphics objects must match those taken before the loop.
    for (int i = 0; i < 1000; ++i) {
        Handle m = sample_popup();
        Script script;
        script.key(vk::escape);
        ASSERT_EQ(track_popup_menu(m, 0, {100, 100}, owner), 0u);
        destroy_menu(m);
    }
    EXPECT_EQ(live_handle_count(ObjectKind::Menu), menus_before);
    EXPECT_EQ(live_handle_count(ObjectKind::Window), windows);
    EXPECT_EQ(live_gdi_objects(), gdi);
}

// ---- the menu bar and the system menu ------------------------------------------------------

class MenuBar : public Menus {
protected:
    // The bar has File (New 501, Exit 502), Edit (Copy 511) and a plain command entry Now (520).
    // Setting it takes 19 pixels from the client height. The queue is pumped and the log cleared
    // so that setup messages do not count.
    void SetUp() override {
        Menus::SetUp();
        bar = create_menu();
        file = create_popup_menu();
        append_menu(file, 0, 501, "&New");
        append_menu(file, 0, 502, "E&xit");
        edit = create_popup_menu();
        append_menu(edit, 0, 511, "&Copy");
        append_menu(bar, menu_flag::popup, file, "&File");
        append_menu(bar, menu_flag::popup, edit, "&Edit");
        append_menu(bar, 0, 520, "&Now");
        const Rect before = client_rect(owner);
        ASSERT_TRUE(set_menu(owner, bar));
        EXPECT_EQ(client_rect(owner).height(), before.height() - 19);
        menutest::pump();
        seen().clear();
    }
    // 10 pixels above the client origin lies inside the 19-pixel bar. x is measured from the
    // client's left edge.
    Point bar_point(int x) const {
        const Point c = client_to_screen(owner, {0, 0});
        return {c.x + x, c.y - 10};
    }
    Handle bar = 0, file = 0, edit = 0;
};

TEST_F(MenuBar, ClickingAnEntryDropsItsPopupBelowIt) {
    Script script;
    script.then([&] {
        ASSERT_EQ(popups().size(), 1u);
        const Rect p = window_rect(popups()[0]);
        EXPECT_EQ(p.top, client_to_screen(owner, {0, 0}).y);
        EXPECT_EQ(p.left, client_to_screen(owner, {0, 0}).x);
        const gfx::Surface shot = snapshot_screen();
        menutest::save_png(shot, "menus_bar_open.png");
        // The open entry is highlighted on the bar.
        const Point b = bar_point(3);
        // The File entry is drawn highlighted while its popup is open.
        EXPECT_EQ(shot.pixel(b.x, b.y) & 0xFFFFFF, gfx::pixel_from_color(sys_color(13)) & 0xFFFFFF);
        // The popup drops at the client origin, directly below the bar. top + 3 + 19 + 9 is the
        // centre of the second row, Exit.
        inject_pointer_move({p.left + 30, p.top + 3 + 19 + 9});
    });
    script.then([&] {
        const Rect p = window_rect(popups()[0]);
        const Point exit{p.left + 30, p.top + 3 + 19 + 9};
        inject_button(MouseButton::Left, ButtonAction::Press, exit);
        inject_button(MouseButton::Left, ButtonAction::Release, exit);
    });
    const Point f = bar_point(10);
    inject_pointer_move(f);
    inject_button(MouseButton::Left, ButtonAction::Press, f);
    inject_button(MouseButton::Left, ButtonAction::Release, f);
    menutest::pump();
    std::vector<Seen> commands = only(msg::command);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wparam, 502u);
    // One click on the bar gives one init-menu for the bar itself and one command, 502.
    EXPECT_EQ(only(msg::init_menu).size(), 1u);
    EXPECT_EQ(only(msg::init_menu)[0].wparam, bar);
}

TEST_F(MenuBar, AltThenArrowsAndEnter) {
    Script script;
    // Pressing and releasing Alt selects the bar. Right moves to Edit, Down opens its popup and
    // Return chooses Copy, 511.
    script.key(vk::right).key(vk::down).key(vk::return_);
    inject_key(vk::menu, KeyAction::Press);
    inject_key(vk::menu, KeyAction::Release);
    menutest::pump();
    std::vector<Seen> commands = only(msg::command);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wparam, 511u);
    // The keyboard menu went through the system command, as programs expect.
    std::vector<Seen> sys = only(msg::sys_command);
    ASSERT_FALSE(sys.empty());
    // The low 4 bits of a system command's wparam are masked off before comparing with key_menu.
    EXPECT_EQ(sys[0].wparam & 0xFFF0, sys_command::key_menu);
}

// A key pressed while Alt is down makes the release of Alt no menu key, also when the window
// with the focus takes that key without the default processing (Alt+Down drops a combo box's
// list): the list stays down and the menus do not open.
TEST_F(MenuBar, AltReleasedAfterAKeyAControlTookOpensNoMenu) {
    // The combo box, created as a child of the owner, has the focus. Alt+Down drops its list down,
    // and the Alt release that follows must not open the bar.
    register_text_controls();
    const Handle combo = korvel_test::make_window("COMBOBOX",
                                                  style::child | style::visible | style::tab_stop |
                                                      combo_box_style::drop_down_list,
                                                  owner, {10, 10, 160, 120});
    ASSERT_NE(combo, 0u);
    send_message(combo, combo_box_msg::add_string, 0, reinterpret_cast<LParam>("One"));
    set_focus(combo);
    menutest::pump();
    seen().clear();
    {
        Script script; // fails when the menus wait for keys
        inject_key(vk::menu, KeyAction::Press);
        inject_key(vk::down, KeyAction::Press);
        inject_key(vk::down, KeyAction::Release);
        inject_key(vk::menu, KeyAction::Release);
        menutest::pump();
    }
    // The list is still down and neither a system command nor a menu loop was logged. The list is
    // closed before teardown.
    EXPECT_EQ(send_message(combo, combo_box_msg::get_dropped_state, 0, 0), 1);
    EXPECT_TRUE(only(msg::sys_command).empty());
    EXPECT_TRUE(only(msg::enter_menu_loop).empty());
    send_message(combo, combo_box_msg::show_drop_down, 0, 0);
}

TEST_F(MenuBar, AltLetterOpensThatPopupAndF10ReachesTheBar) {
    {
        Script script;
        // Alt+F opens File, and 'X' then matches E&xit, giving 502.
        script.key('X');
        inject_key(vk::menu, KeyAction::Press);
        inject_key('F', KeyAction::Press);
        inject_key('F', KeyAction::Release);
        inject_key(vk::menu, KeyAction::Release);
        menutest::pump();
    }
    ASSERT_EQ(only(msg::command).size(), 1u);
    EXPECT_EQ(only(msg::command)[0].wparam, 502u);
    seen().clear();
    {
        Script script;
        // F10 selects the bar's first entry, File. Left wraps to the last entry, Now, which is a
        // command entry, so Return chooses 520 directly.
        script.key(vk::left).key(vk::return_); // wraps to the command entry on the bar
        inject_key(vk::f10, KeyAction::Press);
        inject_key(vk::f10, KeyAction::Release);
        menutest::pump();
    }
    ASSERT_EQ(only(msg::command).size(), 1u);
    EXPECT_EQ(only(msg::command)[0].wparam, 520u);
}

// Alt with a letter of any script opens the bar entry whose mnemonic it is in either case, and
// a letter typed in the open popup chooses its entry the same way; "&&" marks no mnemonic.
TEST_F(MenuBar, MnemonicsMatchLettersOfAnyScriptInEitherCase) {
    // "A && B" shows a literal ampersand and has no mnemonic. The Cyrillic and Greek entries have
    // mnemonics on their first letters. The new bar entry is Ärger, and redrawing the bar makes it
    // take part.
    Handle words = create_popup_menu();
    append_menu(words, 0, 531, "A && B");
    append_menu(words, 0, 532, "&\u0416\u0430\u043D\u0440");       // Жанр
    append_menu(words, 0, 533, "&\u03A3\u03C7\u03AE\u03BC\u03B1"); // Σχήμα
    append_menu(bar, menu_flag::popup, words, "&\u00C4rger");
    draw_menu_bar(owner);
    menutest::pump();
    const struct {
        const char* opener; // typed with Alt
        const char* typed;  // typed in the popup
        std::uint32_t command;
    } cases[] = {
        {"\u00E4", "\u0436", 532}, // ä opens Ärger, ж chooses Жанр
        {"\u00C4", "\u03C2", 533}, // Ä, then final sigma chooses Σχήμα
        {"\u00E4", "\u03C3", 533},
    };
    // Each case types the opener with Alt under virtual key 0xE7 carrying the text, then the popup
    // letter in the scripted step. The ä and Ä forms both open Ärger. Final sigma and ordinary
    // small sigma are both lower-case forms of Σ, so both choose 533.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        seen().clear();
        {
            Script script;
            script.then([&] {
                inject_key(0xE7, KeyAction::Press, c.typed);
                inject_key(0xE7, KeyAction::Release);
            });
            inject_key(vk::menu, KeyAction::Press);
            inject_key(0xE7, KeyAction::Press, c.opener);
            inject_key(0xE7, KeyAction::Release);
            inject_key(vk::menu, KeyAction::Release);
            menutest::pump();
        }
        ASSERT_EQ(only(msg::command).size(), 1u);
        EXPECT_EQ(only(msg::command)[0].wparam, c.command);
    }
    // "b" is no mnemonic of "A && B": the popup stays open until Escape.
    seen().clear();
    {
        Script script;
        script.then([] {
            inject_key('B', KeyAction::Press, "b");
            inject_key('B', KeyAction::Release);
        });
        // The 'b' step leaves the popup open, so the two scripted Escapes end the menu and no
        // command follows.
        script.key(vk::escape).key(vk::escape);
        inject_key(vk::menu, KeyAction::Press);
        inject_key(0xE7, KeyAction::Press, "\u00E4");
        inject_key(0xE7, KeyAction::Release);
        inject_key(vk::menu, KeyAction::Release);
        menutest::pump();
    }
    EXPECT_TRUE(only(msg::command).empty());
}

TEST_F(MenuBar, DestroyingTheWindowDestroysItsMenus) {
    // The window's system menu is created once and returned again on the next call. It has 7
    // entries.
    const Handle sys = system_menu(owner);
    ASSERT_NE(sys, 0u);
    EXPECT_EQ(system_menu(owner), sys);
    EXPECT_EQ(menu_item_count(sys), 7);
    // Destroying the owner destroys its bar, the bar's submenus and its system menu. The live-menu
    // count returns to its starting value.
    destroy_window(owner);
    EXPECT_FALSE(is_menu(bar));
    EXPECT_FALSE(is_menu(file));
    EXPECT_FALSE(is_menu(sys));
    EXPECT_EQ(live_handle_count(ObjectKind::Menu), menus_before);
}

TEST_F(Menus, SystemMenuChoicesBecomeSystemCommands) {
    Script script;
    script.then([&] {
        ASSERT_EQ(popups().size(), 1u);
        menutest::save_png(snapshot_screen(), "menus_system_menu.png");
    });
    // Alt+Space opens the system menu. Up wraps to Close, and Return chooses it, which destroys
    // the owner.
    script.key(vk::up).key(vk::return_); // wraps to Close
    inject_key(vk::menu, KeyAction::Press);
    inject_key(vk::space, KeyAction::Press, " ");
    inject_key(vk::space, KeyAction::Release);
    inject_key(vk::menu, KeyAction::Release);
    menutest::pump();
    EXPECT_FALSE(is_window(owner));
    // Restore was grayed for a normal window, Close chosen through a system command.
    std::vector<Seen> sys = only(msg::sys_command);
    ASSERT_FALSE(sys.empty());
    // The last system command logged is close, with its wparam compared in full.
    EXPECT_EQ(sys.back().wparam, sys_command::close);
}

} // namespace
