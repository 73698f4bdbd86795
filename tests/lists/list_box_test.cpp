// The list: selection by clicks and keys in its three kinds, type-ahead, sorting, its messages
// and notifications, scrolling, and its pixels.
#include "platform/gdi.h"
#include "platform/gfx/png_file.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/utf8.h"
#include "platform/list_box.h"
#include "platform/menu.h"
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

constexpr ColorRef white = 0xFFFFFF;
constexpr ColorRef navy = 0x800000; // the highlight colour
constexpr int list_id = 42;

// Item ids from every draw_item the parent handles, in arrival order. It is global because
// parent_proc is a plain function registered as a window proc. SetUp clears it, and the
// owner-drawn test clears it again right before each repaint it measures.
std::vector<int> owner_drawn_rows;

// Logs every command message, which is how the lists' notifications reach the log that codes()
// reads. For draw_item it records the row, fills the row's rectangle with a grey taken from the
// item data and returns 1. Every other message goes to def_window_proc.
LResult parent_proc(Handle h, Msg m, WParam wp, LParam lp) {
    if (m == msg::command) kt::log_message(h, m, wp, lp);
    if (m == msg::draw_item) {
        const auto* di = reinterpret_cast<const DrawItemInfo*>(lp);
        owner_drawn_rows.push_back(static_cast<int>(di->item_id));
        // Row i is filled with the grey level i * 10 (its item data decides nothing else).
        const int g = static_cast<int>(di->item_data);
        // A new brush is made for each row and deleted right after the fill, so repeated paints
        // leave no objects behind.
        const Handle b = create_solid_brush(rgb(g, g, g));
        fill_rect(di->dc, di->item_rect, b);
        delete_object(b);
        return 1;
    }
    return def_window_proc(h, m, wp, lp);
}

// Snapshots are written under KORVEL_BINARY_DIR for a person to look at. No test reads them back.
void save_png(const gfx::Surface& s, const std::string& name) {
    std::string path = KORVEL_BINARY_DIR;
    path += '/';
    path += name;
    gfx::write_png(s, path);
}

// The notification codes the parent received from the list, in order.
std::vector<std::uint32_t> codes() {
    std::vector<std::uint32_t> out;
    // A command's wparam carries the control id in its low word and the notification code in its
    // high word. Lists that share list_id cannot be told apart here, which is why the focus test
    // filters on lparam instead.
    for (const kt::SeenMessage& s : kt::logged(msg::command))
        if (lo_word(s.wparam) == list_id) out.push_back(hi_word(s.wparam));
    return out;
}

// Each test gets a headless session, an empty message log, the text control classes registered
// before any LISTBOX window is made, and a visible 400 by 300 popup parent whose proc is
// parent_proc.
class ListBox : public kt::HeadlessTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        // Clearing here keeps messages left over from an earlier test out of this test's counts.
        kt::message_log().clear();
        owner_drawn_rows.clear();
        register_text_controls();
        WindowClassInfo c;
        c.name = "KvListParent";
        c.proc = register_window_proc(&parent_proc);
        c.background = 6;
        ASSERT_NE(register_class(c), 0u);
        parent =
            kt::make_window("KvListParent", style::popup | style::visible, 0, {0, 0, 400, 300});
        ASSERT_NE(parent, 0u);
    }

    // Whatever style is passed, the list becomes a visible child of parent with id list_id and the
    // notify style. Rows go in one by one with add_string, so a sorted list may end up in a
    // different order than rows gives. The default rectangle makes the window 200 by 190.
    Handle list(std::uint32_t st, const std::vector<std::string>& rows,
                Rect r = {10, 10, 210, 200}) {
        CreateWindowArgs a;
        a.class_name = "LISTBOX";
        a.style = st | style::child | style::visible | list_box_style::notify;
        a.x = r.left;
        a.y = r.top;
        a.width = r.width();
        a.height = r.height();
        a.parent = parent;
        a.menu_or_id = list_id;
        const Handle h = create_window(a);
        // The c_str pointer only has to live for the duration of the synchronous send_message.
        for (const std::string& row : rows)
            send_message(h, list_box_msg::add_string, 0, reinterpret_cast<LParam>(row.c_str()));
        return h;
    }

    static LResult count(Handle h) { return send_message(h, list_box_msg::get_count, 0, 0); }

    // Screen point of the middle of row i.
    static Point row_point(Handle h, int i) {
        Rect r{};
        send_message(h, list_box_msg::get_item_rect, static_cast<WParam>(i),
                     reinterpret_cast<LParam>(&r));
        return client_to_screen(h, {r.left + 20, (r.top + r.bottom) / 2});
    }

    // Set by SetUp. Every list this fixture makes is a child of it.
    Handle parent = 0;
};

// Eight rows, indices 0 to 7, so end lands on row 7 in the selection tables.
const std::vector<std::string> letters = {"a", "b", "c", "d", "e", "f", "g", "h"};

// ---- selection tables -------------------------------------------------------------------

enum class Act { click, key };
// One input step: a click on a row or a press of a key, with shift and/or control held around it.
struct Step {
    Act act;
    int what; // row for a click, virtual key for a key
    bool shift = false;
    bool control = false;
};

// Modifiers go down before the action and come up in reverse order afterwards, so the list sees
// them held during the click or key. A click moves the pointer first, then presses and releases at
// the same point, computed the same way as row_point.
void perform(Handle h, const Step& s) {
    if (s.shift) inject_key(vk::shift, KeyAction::Press);
    if (s.control) inject_key(vk::control, KeyAction::Press);
    if (s.act == Act::click) {
        Rect r{};
        send_message(h, list_box_msg::get_item_rect, static_cast<WParam>(s.what),
                     reinterpret_cast<LParam>(&r));
        const Point p = client_to_screen(h, {r.left + 20, (r.top + r.bottom) / 2});
        inject_pointer_move(p);
        inject_button(MouseButton::Left, ButtonAction::Press, p);
        inject_button(MouseButton::Left, ButtonAction::Release, p);
    } else {
        inject_key(s.what, KeyAction::Press);
        inject_key(s.what, KeyAction::Release);
    }
    if (s.control) inject_key(vk::control, KeyAction::Release);
    if (s.shift) inject_key(vk::shift, KeyAction::Release);
    // Pumping after each step lets the list handle this input before the next step changes the
    // modifier state.
    kt::pump_messages();
}

// The state expected after every step of a case has run: the selected rows in ascending order, the
// caret, the anchor, and how many sel_change notifications arrived.
struct SelectionCase {
    const char* name;
    std::uint32_t style;
    std::vector<Step> steps;
    std::vector<int> selected;
    int caret;
    int anchor;
    int changes; // selection-change notifications
};

// Each case runs on a fresh list. In "single keys", clicking 2 gives one change, then down to 3,
// down to 4 and up to 3 give three more, for 4 in all. In "single click again", clicking the row
// that is already selected adds no second change. In "extended shift range backwards", the anchor
// stays on 5 while the caret moves to 2.
TEST_F(ListBox, ClicksAndKeysSelectByTheListsKind) {
    const std::uint32_t multi = list_box_style::multiple_sel, ext = list_box_style::extended_sel;
    // The expected values are worked out by hand from the steps. In "multiple toggles", clicking
    // 1, then 3, then 1 again leaves only 3, with caret and anchor on the last click. In "extended
    // ctrl+shift adds a range", the ctrl click on 4 keeps 0 and moves the anchor to 4, and
    // ctrl+shift on 6 then adds 4 through 6.
    const std::vector<SelectionCase> cases = {
        {"single click", 0, {{Act::click, 2}}, {2}, 2, 2, 1},
        {"single click again", 0, {{Act::click, 2}, {Act::click, 2}}, {2}, 2, 2, 1},
        {"single keys",
         0,
         {{Act::click, 2}, {Act::key, vk::down}, {Act::key, vk::down}, {Act::key, vk::up}},
         {3},
         3,
         3,
         4},
        {"single end home", 0, {{Act::key, vk::end}, {Act::key, vk::home}}, {0}, 0, 0, 2},
        {"single shift is plain", 0, {{Act::click, 1}, {Act::click, 4, true}}, {4}, 4, 4, 2},
        {"multiple toggles",
         multi,
         {{Act::click, 1}, {Act::click, 3}, {Act::click, 1}},
         {3},
         1,
         1,
         3},
        {"multiple arrows move the caret only",
         multi,
         {{Act::click, 1}, {Act::key, vk::down}, {Act::key, vk::down}},
         {1},
         3,
         1,
         1},
        {"multiple space toggles the caret",
         multi,
         {{Act::click, 1}, {Act::key, vk::down}, {Act::key, vk::space}},
         {1, 2},
         2,
         2,
         2},
        {"extended click alone", ext, {{Act::click, 1}, {Act::click, 3}}, {3}, 3, 3, 2},
        {"extended ctrl adds",
         ext,
         {{Act::click, 1}, {Act::click, 3, false, true}, {Act::click, 5, false, true}},
         {1, 3, 5},
         5,
         5,
         3},
        {"extended ctrl removes",
         ext,
         {{Act::click, 1}, {Act::click, 3, false, true}, {Act::click, 1, false, true}},
         {3},
         1,
         1,
         3},
        {"extended shift range",
         ext,
         {{Act::click, 2}, {Act::click, 5, true}},
         {2, 3, 4, 5},
         5,
         2,
         2},
        {"extended shift range backwards",
         ext,
         {{Act::click, 5}, {Act::click, 2, true}},
         {2, 3, 4, 5},
         2,
         5,
         2},
        {"extended ctrl+shift adds a range",
         ext,
         {{Act::click, 0}, {Act::click, 4, false, true}, {Act::click, 6, true, true}},
         {0, 4, 5, 6},
         6,
         4,
         3},
        {"extended shift+arrows extend",
         ext,
         {{Act::click, 3},
          {Act::key, vk::down, true},
          {Act::key, vk::down, true},
          {Act::key, vk::up, true}},
         {3, 4},
         4,
         3,
         4},
        {"extended shift+arrows past the anchor",
         ext,
         {{Act::click, 3}, {Act::key, vk::up, true}, {Act::key, vk::up, true}},
         {1, 2, 3},
         1,
         3,
         3},
        {"extended plain arrow collapses",
         ext,
         {{Act::click, 3}, {Act::key, vk::down, true}, {Act::key, vk::down}},
         {5},
         5,
         5,
         3},
        {"extended ctrl+arrow moves the caret",
         ext,
         {{Act::click, 3}, {Act::key, vk::down, false, true}, {Act::key, vk::down, false, true}},
         {3},
         5,
         3,
         1},
        {"extended ctrl+space toggles",
         ext,
         {{Act::click, 3}, {Act::key, vk::down, false, true}, {Act::key, vk::space, false, true}},
         {3, 4},
         4,
         4,
         2},
        {"extended shift+end",
         ext,
         {{Act::click, 5}, {Act::key, vk::end, true}},
         {5, 6, 7},
         7,
         5,
         2},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        kt::message_log().clear();
        // Creating and destroying the list per case keeps one case's selection, caret and anchor
        // from leaking into the next.
        const Handle h = list(c.style, letters);
        set_focus(h);
        kt::pump_messages();
        // Cleared again after focusing, so the counted notifications come only from the steps.
        kt::message_log().clear();
        for (const Step& s : c.steps)
            perform(h, s);
        EXPECT_EQ(list_box_selections(h), c.selected);
        EXPECT_EQ(send_message(h, list_box_msg::get_caret_index, 0, 0), c.caret);
        EXPECT_EQ(send_message(h, list_box_msg::get_anchor_index, 0, 0), c.anchor);
        const std::vector<std::uint32_t> got = codes();
        EXPECT_EQ(std::count(got.begin(), got.end(), list_box_notify::sel_change), c.changes);
        // A nonzero style means a multiple or extended list, and those answer get_sel_count and
        // get_sel_items.
        if (c.style) {
            EXPECT_EQ(send_message(h, list_box_msg::get_sel_count, 0, 0),
                      static_cast<LResult>(c.selected.size()));
            // The buffer is prefilled with -1 and has room for all 8 rows.
            std::vector<int> items(16, -1);
            const LResult n = send_message(h, list_box_msg::get_sel_items, items.size(),
                                           reinterpret_cast<LParam>(items.data()));
            // The buffer is cut to the count the list reported. Clamping at 0 keeps a negative
            // answer from turning into a huge size.
            items.resize(static_cast<std::size_t>(std::max<LResult>(n, 0)));
            EXPECT_EQ(items, c.selected);
        } else {
            // A single-selection list reports its one row through get_cur_sel and answers
            // get_sel_count with list_box_err. Every single-kind case lists exactly one selected
            // row, so at(0) finds it.
            EXPECT_EQ(send_message(h, list_box_msg::get_cur_sel, 0, 0), c.selected.at(0));
            EXPECT_EQ(send_message(h, list_box_msg::get_sel_count, 0, 0), list_box_err);
        }
        destroy_window(h);
    }
}

// A second list, other, exists only to take the focus away at the end. Both lists share list_id,
// so the notifications are told apart by the window handle in lparam. The two clicks on row 2 give
// one sel_change and then dbl_clk, because the second click leaves the selection where it is.
TEST_F(ListBox, FocusDoubleClickAndEscapeNotify) {
    const Handle h = list(0, letters);
    const Handle other = list(0, {"x"}, {220, 10, 300, 60});
    set_focus(h);
    kt::pump_messages();
    const Point p = row_point(h, 2);
    inject_pointer_move(p);
    inject_button(MouseButton::Left, ButtonAction::Press, p);
    inject_button(MouseButton::Left, ButtonAction::Release, p);
    inject_button(MouseButton::Left, ButtonAction::Press, p);
    inject_button(MouseButton::Left, ButtonAction::Release, p);
    kt::pump_messages();
    // Escape is sent straight to the list as key_down rather than injected, and it is what
    // produces sel_cancel.
    send_message(h, msg::key_down, vk::escape, 0);
    // Moving the focus to other makes h send kill_focus last.
    set_focus(other);
    kt::pump_messages();
    std::vector<std::uint32_t> from_h;
    for (const kt::SeenMessage& s : kt::logged(msg::command))
        if (static_cast<Handle>(s.lparam) == h) from_h.push_back(hi_word(s.wparam));
    EXPECT_EQ(from_h,
              (std::vector<std::uint32_t>{list_box_notify::set_focus, list_box_notify::sel_change,
                                          list_box_notify::dbl_clk, list_box_notify::sel_cancel,
                                          list_box_notify::kill_focus}));
}

// The press lands on row 1 and the release on row 4 after a move with the button held, so the
// selection ends on 4. The last check shows the list has released the pointer capture by the time
// the button is up.
TEST_F(ListBox, DraggingWithTheButtonDownMovesTheSelection) {
    const Handle h = list(0, letters);
    const Point a = row_point(h, 1), b = row_point(h, 4);
    inject_pointer_move(a);
    inject_button(MouseButton::Left, ButtonAction::Press, a);
    inject_pointer_move(b);
    inject_button(MouseButton::Left, ButtonAction::Release, b);
    kt::pump_messages();
    EXPECT_EQ(send_message(h, list_box_msg::get_cur_sel, 0, 0), 4);
    EXPECT_EQ(get_capture(), 0u);
}

// ---- type-ahead --------------------------------------------------------------------------

TEST_F(ListBox, TypeAheadBuildsAPrefixWithoutRegardToCase) {
    // Rows in Latin, Latin-1 accented, Greek and Cyrillic script, both capitalised and not, with
    // indices 0 to 9. Row 9, "Ärmel", is the row each case starts from.
    const std::vector<std::string> rows = {"apple", "Äpfel", "apricot", "Banane", "ölbaum",
                                           "Ωmega", "ωραίο", "Яблоко",  "ящик",   "Ärmel"};
    const Handle h = list(list_box_style::type_ahead, rows);
    set_focus(h);
    struct Case {
        const char* name;
        std::u32string typed;
        int selected;
    };
    const std::vector<Case> cases = {
        {"one letter", U"b", 3},
        {"a prefix", U"apr", 2},
        {"upper case letters find lower", U"APP", 0},
        {"accented capital finds small", U"äp", 1},
        {"small finds accented capital", U"ÄR", 9},
        {"Latin-1 small o with diaeresis", U"Öl", 4},
        {"Greek capital omega", U"ωμ", 5},
        {"Greek small then capital rho", U"ΩΡ", 6},
        {"Cyrillic", U"я", 7},
        {"Cyrillic prefix", U"ЯЩ", 8},
        {"no match keeps the selection", U"zz", -1},
    };
    // Each case first selects row 9 so that home is a real move to row 0, and home also ends any
    // prefix left from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        send_message(h, list_box_msg::set_cur_sel, static_cast<WParam>(9), 0);
        send_message(h, list_box_msg::set_caret_index, 9, 0);
        send_message(h, msg::key_down, vk::home, 0); // ends any prefix, selects row 0
        // Code points are sent one at a time as char_ messages, each extending the prefix.
        for (char32_t ch : c.typed)
            send_message(h, msg::char_, ch, 0);
        // A table value of -1 means no row matches. The expectation is then row 0, where home left
        // the selection.
        EXPECT_EQ(send_message(h, list_box_msg::get_cur_sel, 0, 0),
                  c.selected == -1 ? 0 : c.selected);
    }
    // The same letter again steps through the rows that start with it.
    send_message(h, msg::key_down, vk::home, 0);
    // After home selects row 0, each further a moves to the next row after the current one that
    // starts with a. That gives apricot at 2, then apple at 0 after wrapping, and so on.
    std::vector<LResult> steps;
    for (int i = 0; i < 4; ++i) {
        send_message(h, msg::char_, U'a', 0);
        steps.push_back(send_message(h, list_box_msg::get_cur_sel, 0, 0));
    }
    // "Äpfel" and "Ärmel" start with another letter: a, aa, aaa, aaaa step through apricot
    // and apple.
    EXPECT_EQ(steps, (std::vector<LResult>{2, 0, 2, 0}));
}

// After b selects row 1, a typed within the timeout would form the prefix "ba" and pick row 2.
// After the pause, a alone picks row 0, "ab".
TEST_F(ListBox, APauseStartsANewPrefix) {
    const Handle h = list(list_box_style::type_ahead, {"ab", "b", "ba"});
    send_message(h, msg::char_, U'b', 0);
    EXPECT_EQ(send_message(h, list_box_msg::get_cur_sel, 0, 0), 1);
    // This moves the session's clock past the type-ahead timeout without any real waiting.
    advance_clock(type_ahead_ms + 1);
    send_message(h, msg::char_, U'a', 0); // a new prefix "a", not "ba"
    EXPECT_EQ(send_message(h, list_box_msg::get_cur_sel, 0, 0), 0);
}

TEST_F(ListBox, WithoutTypeAheadLettersGoToTheDialog) {
    const Handle plain = list(0, letters);
    const Handle typing = list(list_box_style::type_ahead, letters);
    // Only the type-ahead list sets this bit in its get_dlg_code answer. That is how letters reach
    // it rather than the dialog.
    EXPECT_FALSE(send_message(plain, msg::get_dlg_code, 0, 0) & 0x0080);
    EXPECT_TRUE(send_message(typing, msg::get_dlg_code, 0, 0) & 0x0080);
}

// ---- rows and messages -------------------------------------------------------------------

TEST_F(ListBox, SortedListsInsertInOrderAndInsertStringPlacesWhereAsked) {
    // Seven rows added in arrival order to a sorted list. The expected order shows a comparison
    // that ignores case, keeps "Apple" ahead of "apple" because it came first, and puts "Éclair"
    // last.
    const Handle h =
        list(list_box_style::sort, {"pear", "Apple", "fig", "banana", "apple", "Éclair", "cherry"});
    std::vector<std::string> got;
    for (int i = 0; i < count(h); ++i)
        got.push_back(*list_box_text(h, i));
    // Without regard to case; equal texts keep their order of arrival; É after every ASCII letter.
    EXPECT_EQ(got, (std::vector<std::string>{"Apple", "apple", "banana", "cherry", "fig", "pear",
                                             "Éclair"}));
    // In sort order "date" lands after apple, apple, banana and cherry, at index 4, and add_string
    // returns that index.
    EXPECT_EQ(send_message(h, list_box_msg::add_string, 0, reinterpret_cast<LParam>("date")), 4);
    // insert_string puts "zzz" at exactly the index asked for, even though the list is sorted.
    EXPECT_EQ(send_message(h, list_box_msg::insert_string, 0, reinterpret_cast<LParam>("zzz")), 0);
    // Index -1 appends. The list then holds 7 rows plus "date" and "zzz", so "end" lands at 9.
    EXPECT_EQ(send_message(h, list_box_msg::insert_string, static_cast<WParam>(-1),
                           reinterpret_cast<LParam>("end")),
              9);
    // Index 99 is past the row count, so the insert is refused.
    EXPECT_EQ(send_message(h, list_box_msg::insert_string, 99, reinterpret_cast<LParam>("x")),
              list_box_err);
    EXPECT_EQ(list_box_text(h, 0), "zzz");
    EXPECT_EQ(list_box_text(h, 9), "end");
}

TEST_F(ListBox, MessagesAnswerAndRefuseOutOfRange) {
    const Handle h =
        list(list_box_style::multiple_sel, {"alpha", "Beta", "beta", "gamma", "ä-umlaut"});
    auto text = [](const char* s) { return reinterpret_cast<LParam>(s); };
    // Finding: a prefix or the whole text, case ignored, after the start row, wrapping.
    EXPECT_EQ(send_message(h, list_box_msg::find_string, static_cast<WParam>(-1), text("be")), 1);
    EXPECT_EQ(send_message(h, list_box_msg::find_string, 1, text("be")), 2);
    EXPECT_EQ(send_message(h, list_box_msg::find_string, 2, text("BE")), 1);
    // Case is ignored beyond ASCII too: "Ä" matches "ä-umlaut".
    EXPECT_EQ(send_message(h, list_box_msg::find_string, static_cast<WParam>(-1), text("Ä")), 4);
    // find_string_exact needs the whole text to match, so "bet" finds nothing, while "BETA"
    // searched after row 1 finds row 2.
    EXPECT_EQ(
        send_message(h, list_box_msg::find_string_exact, static_cast<WParam>(-1), text("bet")),
        list_box_err);
    EXPECT_EQ(send_message(h, list_box_msg::find_string_exact, 1, text("BETA")), 2);
    EXPECT_EQ(send_message(h, list_box_msg::find_string, static_cast<WParam>(-1), text("zeta")),
              list_box_err);
    // Text and its length in bytes.
    EXPECT_EQ(send_message(h, list_box_msg::get_text_len, 4, 0), 9);
    // 16 bytes hold the 9-byte text plus its terminator.
    char buffer[16] = {};
    EXPECT_EQ(send_message(h, list_box_msg::get_text, 4, reinterpret_cast<LParam>(buffer)), 9);
    EXPECT_STREQ(buffer, "ä-umlaut");
    EXPECT_EQ(send_message(h, list_box_msg::get_text, 5, reinterpret_cast<LParam>(buffer)),
              list_box_err);
    // Item data.
    EXPECT_EQ(send_message(h, list_box_msg::set_item_data, 3, 777), 1);
    EXPECT_EQ(send_message(h, list_box_msg::get_item_data, 3, 0), 777);
    EXPECT_EQ(send_message(h, list_box_msg::get_item_data, 5, 0), list_box_err);
    // Selection by message: one row, all, a range; a list of several refuses set_cur_sel.
    EXPECT_EQ(send_message(h, list_box_msg::set_cur_sel, 1, 0), list_box_err);
    // For set_sel, wparam is the mark to set and lparam the row. A row of -1 applies it to all 5
    // rows.
    EXPECT_EQ(send_message(h, list_box_msg::set_sel, 1, 3), 0);
    EXPECT_EQ(list_box_selections(h), (std::vector<int>{3}));
    EXPECT_EQ(send_message(h, list_box_msg::set_sel, 1, static_cast<LParam>(-1)), 0);
    EXPECT_EQ(send_message(h, list_box_msg::get_sel_count, 0, 0), 5);
    // wparam 0 takes the mark off rows 1 through 3, the range packed into lparam by make_long. Of
    // the 5 rows, only 0 and 4 stay selected.
    EXPECT_EQ(send_message(h, list_box_msg::sel_item_range, 0, make_long(1, 3)), 0);
    EXPECT_EQ(list_box_selections(h), (std::vector<int>{0, 4}));
    EXPECT_EQ(send_message(h, list_box_msg::get_sel, 4, 0), 1);
    EXPECT_EQ(send_message(h, list_box_msg::get_sel, 2, 0), 0);
    EXPECT_EQ(send_message(h, list_box_msg::get_sel, 9, 0), list_box_err);
    // Row 9 is past the last row, so the request is refused.
    EXPECT_EQ(send_message(h, list_box_msg::set_sel, 1, 9), list_box_err);
    // In a multiple-selection list, select_string adds the matching row, gamma at 3, to the marks
    // already set.
    EXPECT_EQ(send_message(h, list_box_msg::select_string, static_cast<WParam>(-1), text("GAM")),
              3);
    EXPECT_EQ(list_box_selections(h), (std::vector<int>{0, 3, 4}));
    // Deleting keeps the marks on their rows.
    EXPECT_EQ(send_message(h, list_box_msg::delete_string, 0, 0), 4);
    EXPECT_EQ(list_box_selections(h), (std::vector<int>{2, 3}));
    // After the delete only 4 rows remain, so row 4 no longer exists.
    EXPECT_EQ(send_message(h, list_box_msg::delete_string, 4, 0), list_box_err);
    send_message(h, list_box_msg::reset_content, 0, 0);
    EXPECT_EQ(count(h), 0);
    EXPECT_TRUE(list_box_selections(h).empty());
    // Once the content is reset, the caret no longer points at any row.
    EXPECT_EQ(send_message(h, list_box_msg::get_caret_index, 0, 0), -1);
}

TEST_F(ListBox, OneSelectionListsDeleteAndInsertAroundTheSelection) {
    const Handle h = list(0, letters);
    // Row 3 is "d". Inserting at 0 moves "d", and with it the selection, down to 4.
    send_message(h, list_box_msg::set_cur_sel, 3, 0);
    send_message(h, list_box_msg::insert_string, 0, reinterpret_cast<LParam>("new"));
    EXPECT_EQ(send_message(h, list_box_msg::get_cur_sel, 0, 0), 4); // still "d"
    // Deleting the selected row leaves the list with no selection.
    send_message(h, list_box_msg::delete_string, 4, 0);
    EXPECT_EQ(send_message(h, list_box_msg::get_cur_sel, 0, 0), -1);
    EXPECT_EQ(send_message(h, list_box_msg::set_cur_sel, static_cast<WParam>(-1), 0), list_box_err);
    EXPECT_EQ(send_message(h, list_box_msg::set_sel, 1, 0), list_box_err);
    // The rows are now new, a, b, c, e, f, g, h, so a search for "F" that ignores case finds "f"
    // at 5 and selects it.
    EXPECT_EQ(send_message(h, list_box_msg::select_string, static_cast<WParam>(-1),
                           reinterpret_cast<LParam>("F")),
              5);
    EXPECT_EQ(send_message(h, list_box_msg::get_cur_sel, 0, 0), 5);
}

// ---- geometry, scrolling and pixels ------------------------------------------------------

TEST_F(ListBox, RowsAndTheItemFromAPointFollowTheTopIndex) {
    // 100 rows, far more than fit, so the vertical scroll range and the top index both come into
    // play.
    std::vector<std::string> many;
    for (int i = 0; i < 100; ++i)
        many.push_back("row " + std::to_string(i));
    const Handle h = list(style::vscroll | style::border, many);
    const int rh = static_cast<int>(send_message(h, list_box_msg::get_item_height, 0, 0));
    // Rows start 1 pixel inside the client area and stop 1 pixel short of its bottom, as the row 2
    // rectangle below shows. A page is therefore the client height minus 2, divided by the row
    // height, with any partial row dropped.
    const int page = (client_rect(h).height() - 2) / rh;
    Rect r{};
    EXPECT_EQ(send_message(h, list_box_msg::get_item_rect, 2, reinterpret_cast<LParam>(&r)), 1);
    // With a row height of 16, row 2 spans y 33 to 49 and x 1 to the client width minus 1.
    EXPECT_EQ(r, (Rect{1, 1 + 2 * rh, client_rect(h).width() - 1, 1 + 3 * rh}));
    EXPECT_EQ(send_message(h, list_box_msg::get_item_rect, 100, reinterpret_cast<LParam>(&r)),
              list_box_err);
    // One page down moves the top index by exactly one page. The scroll bar then shows that
    // position, a range ending at row 99, and a page size equal to the number of whole rows.
    send_message(h, msg::vscroll, scroll_request::page_down, 0);
    EXPECT_EQ(send_message(h, list_box_msg::get_top_index, 0, 0), page);
    ScrollInfo si;
    si.mask = scroll_info_mask::all;
    ASSERT_TRUE(get_scroll_info(h, scroll_bar_kind::vertical, &si));
    EXPECT_EQ(si.pos, page);
    EXPECT_EQ(si.max, 99);
    EXPECT_EQ(si.page, static_cast<std::uint32_t>(page));
    const auto at = static_cast<std::uint64_t>(
        send_message(h, list_box_msg::item_from_point, 0, make_long(5, 1 + rh + 2)));
    EXPECT_EQ(lo_word(at), page + 1);
    EXPECT_EQ(hi_word(at), 0);
    send_message(h, msg::vscroll, scroll_wparam(scroll_request::thumb_track, 50), 0);
    EXPECT_EQ(send_message(h, list_box_msg::get_top_index, 0, 0), 50);
    // Scrolling to the bottom puts the last whole page in view, so the top index is 100 minus
    // page.
    send_message(h, msg::vscroll, scroll_request::bottom, 0);
    EXPECT_EQ(send_message(h, list_box_msg::get_top_index, 0, 0), 100 - page);
    // The keys keep the selection in sight.
    send_message(h, msg::key_down, vk::home, 0);
    EXPECT_EQ(send_message(h, list_box_msg::get_top_index, 0, 0), 0);
    // Two page-down keys move the selection down by two pages from row 0, and the top index
    // follows so that the selected row stays among the visible rows.
    send_message(h, msg::key_down, vk::next, 0);
    send_message(h, msg::key_down, vk::next, 0);
    const LResult sel = send_message(h, list_box_msg::get_cur_sel, 0, 0);
    const LResult top = send_message(h, list_box_msg::get_top_index, 0, 0);
    EXPECT_EQ(sel, 2 * page);
    EXPECT_TRUE(sel >= top && sel < top + page);
}

TEST_F(ListBox, RowsSelectionAndFocusOnPixels) {
    // A 150 by 80 window holding three rows, with the middle row selected and the focus on the
    // list.
    const Handle h = list(0, {"first", "second", "third"}, {10, 10, 160, 90});
    set_focus(h);
    send_message(h, list_box_msg::set_cur_sel, 1, 0);
    kt::pump_messages();
    const gfx::Surface screen = snapshot_screen();
    save_png(screen, "lists_list_box.png");
    const int rh = static_cast<int>(send_message(h, list_box_msg::get_item_height, 0, 0));
    const Point o = client_to_screen(h, {0, 0});
    // Reads a pixel by client coordinates from the one snapshot taken above.
    auto at = [&](int x, int y) { return gfx::color_from_pixel(screen.pixel(o.x + x, o.y + y)); };
    const int w = client_rect(h).width();
    // The selected row (1, 1 + rh)..(w - 1, 1 + 2 rh) is filled with the highlight colour inside
    // the dotted focus rectangle on its edge.
    const Rect sel{1, 1 + rh, w - 1, 1 + 2 * rh};
    EXPECT_EQ(at(w - 4, sel.top + 2), navy);
    // From x 60 rightward the selected row holds no text, so every pixel strictly inside the focus
    // rectangle's edges is navy. The expected count is the width times the height of that region.
    EXPECT_EQ(gfx::count_pixels(
                  screen, {o.x + 60, o.y + sel.top + 1, o.x + w - 2, o.y + sel.bottom - 1}, navy),
              static_cast<long long>(w - 2 - 60) * (rh - 2));
    EXPECT_NE(at(3, sel.top), navy); // the focus rectangle's dots start at the corner
    // Rows outside the selection are white, with their text in black.
    EXPECT_EQ(at(w - 4, 3), white);
    EXPECT_EQ(at(w - 4, sel.bottom + 2), white);
    // The text of row 0 puts more than 10 black pixels within its first 60 pixels.
    EXPECT_GT(gfx::count_pixels(screen, {o.x + 2, o.y + 1, o.x + 60, o.y + 1 + rh}, 0x000000), 10);
    // The selected text is white on the highlight.
    EXPECT_GT(gfx::count_pixels(
                  screen, {o.x + 3, o.y + sel.top + 1, o.x + 60, o.y + sel.bottom - 1}, white),
              10);
    // Below the last row: the window colour only.
    EXPECT_EQ(gfx::count_pixels(
                  screen, {o.x, o.y + 1 + 3 * rh, o.x + w, o.y + client_rect(h).height()}, white),
              static_cast<long long>(w) * (client_rect(h).height() - 1 - 3 * rh));
}

TEST_F(ListBox, HorizontalScrollingMovesTheText) {
    // Sixty W characters are far wider than the 150-pixel window, which forces a horizontal range
    // beyond the client width.
    const std::string wide(60, 'W');
    const Handle h = list(style::hscroll, {wide, "short"}, {10, 10, 160, 90});
    ScrollInfo si;
    si.mask = scroll_info_mask::all;
    ASSERT_TRUE(get_scroll_info(h, scroll_bar_kind::horizontal, &si));
    EXPECT_GT(si.max + 1, client_rect(h).width()); // the widest row is more than fits
    kt::pump_messages();
    const Point o = client_to_screen(h, {0, 0});
    auto ink = [&](const gfx::Surface& s) {
        // Counts black ink in a 39 by 39 strip at the left of the client area, where both rows
        // start their text.
        return gfx::count_pixels(s, {o.x + 1, o.y + 1, o.x + 40, o.y + 40}, 0x000000);
    };
    const long long before = ink(snapshot_screen());
    send_message(h, msg::hscroll, scroll_request::bottom, 0);
    kt::pump_messages();
    ASSERT_TRUE(get_scroll_info(h, scroll_bar_kind::horizontal, &si));
    // After scrolling to the bottom, the position is the largest one that still fills a page: max
    // + 1 - page.
    EXPECT_EQ(si.pos, si.max + 1 - static_cast<int>(si.page));
    const gfx::Surface after = snapshot_screen();
    save_png(after, "lists_list_box_scrolled.png");
    // "short" is scrolled away; the end of the wide row still inks the strip.
    EXPECT_GT(before, 0);
    // After the scroll, "short" has moved out of the strip. Only the later part of the wide row
    // inks it now, so the count drops.
    EXPECT_LT(ink(after), before);
}

TEST_F(ListBox, OwnerDrawnRowsOfAFixedHeightAreDrawnByTheParentOnlyWhereSeen) {
    // Fifty rows with the same text. Only their item data differs, and parent_proc draws each row
    // from that data.
    std::vector<std::string> rows(50, "x");
    const Handle h = list(list_box_style::owner_draw_fixed | style::vscroll, rows,
                          {10, 10, 110, 10 + 2 + 5 * 12});
    for (int i = 0; i < 50; ++i)
        send_message(h, list_box_msg::set_item_data, static_cast<WParam>(i), (i % 20) * 10);
    EXPECT_EQ(send_message(h, list_box_msg::set_item_height, 0, 12), 0);
    // A height of zero is refused, and the row height stays 12.
    EXPECT_EQ(send_message(h, list_box_msg::set_item_height, 0, 0), list_box_err);
    EXPECT_EQ(send_message(h, list_box_msg::get_item_height, 0, 0), 12);
    send_message(h, list_box_msg::set_top_index, 10, 0);
    owner_drawn_rows.clear();
    // The whole list is invalidated, so exactly the rows the list considers visible are asked for.
    invalidate_rect(h, nullptr, true);
    kt::pump_messages();
    // Five whole rows and the top line of the sixth in the bottom margin.
    EXPECT_EQ(owner_drawn_rows, (std::vector<int>{10, 11, 12, 13, 14, 15}));
    const gfx::Surface screen = snapshot_screen();
    const Point o = client_to_screen(h, {0, 0});
    for (int k = 0; k < 5; ++k) {
        // Checks the middle of each of the five whole rows. For k = 0 the row is 10 and its grey
        // level is 100.
        const int g = ((10 + k) % 20) * 10;
        EXPECT_EQ(gfx::color_from_pixel(screen.pixel(o.x + 20, o.y + 1 + k * 12 + 6)), rgb(g, g, g))
            << k;
    }
    // Selecting a row repaints that row and the one it leaves, not the list.
    send_message(h, list_box_msg::set_cur_sel, 11, 0);
    kt::pump_messages();
    owner_drawn_rows.clear();
    // Moving the selection from 11 to 12 asks the parent to redraw only those two rows, in that
    // order.
    send_message(h, list_box_msg::set_cur_sel, 12, 0);
    kt::pump_messages();
    EXPECT_EQ(owner_drawn_rows, (std::vector<int>{11, 12}));
}

} // namespace
