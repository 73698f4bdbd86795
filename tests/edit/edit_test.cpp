// The edit field: its text model, keys and mouse through the input path, the clipboard and
// undo, notifications, the caret, and the pixels of its states.
#include "platform/caret.h"
#include "platform/clipboard.h"
#include "platform/controls/edit_model.h"
#include "platform/dialog.h"
#include "platform/dib.h"
#include "platform/edit.h"
#include "platform/gdi.h"
#include "platform/gfx/png_file.h"
#include "platform/gfx/surface.h"
#include "platform/session.h"
#include "platform/text_controls.h"
#include "platform/window_system.h"
#include "support/pixel_compare.h"
#include "support/platform_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pf = korvel::platform;
using korvel_test::pump_messages;

namespace {

// ---- the model ---------------------------------------------------------------------------

TEST(EditModel, LinesFollowEditsAnywhere) {
    pf::detail::EditModel m;
    std::string text;
    // Fifty lines, each ending in "\r\n", make 51 lines, the last one empty.
    for (int i = 0; i < 50; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    m.set_text(text);
    ASSERT_EQ(m.line_count(), 51u);
    // Edits far apart, each checked against a plain string edited the same way.
    const std::vector<std::tuple<std::size_t, std::size_t, std::string>> edits = {
        {10, 10, "x"},  {300, 305, "AB\nCD"}, {12, 12, "yy"},       {0, 0, "\n"},
        {400, 420, ""}, {13, 13, "z"},        {200, 200, "\r\nend"}};
    // Each edit selects bytes [a, b) and replaces them. The assert lets replace_selection answer
    // false only where replacing an empty selection with nothing changes nothing.
    for (const auto& [a, b, s] : edits) {
        m.select(a, b);
        ASSERT_TRUE(m.replace_selection(s) || (a == b && s.empty()));
        text.replace(a, b - a, s);
        ASSERT_EQ(m.text(), text);
        std::size_t line = 0, start = 0;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == '\n') {
                std::size_t end = i;
                if (end > start && text[end - 1] == '\r') --end;
                ASSERT_EQ(m.line_start(line), start) << "line " << line;
                ASSERT_EQ(m.line_end(line), end) << "line " << line;
                ASSERT_EQ(m.line_of(start), line);
                ++line;
                start = i + 1;
            }
        }
        ASSERT_EQ(m.line_count(), line);
    }
}

TEST(EditModel, PositionsNeverStopInsideACharacter) {
    pf::detail::EditModel m;
    m.set_text("a\xC3\xA9\xE2\x82\xAC"
               "b"); // a é € b
    // The bytes are a at 0, é at 1 to 2, € at 3 to 5 and b at 6, so snap moves a position inside a
    // character back to that character's start: 2 becomes 1 and 4 becomes 3.
    EXPECT_EQ(m.snap(2), 1u);
    EXPECT_EQ(m.snap(4), 3u);
    EXPECT_EQ(m.next_char(1), 3u);
    EXPECT_EQ(m.prev_char(6), 3u);
    // Both ends snap back: 2 to 1 and 5 to 3.
    m.select(2, 5);
    EXPECT_EQ(m.sel_start(), 1u);
    EXPECT_EQ(m.sel_end(), 3u);
    // The limit cuts a paste at a character's start.
    m.set_limit(8);
    m.move_caret(m.size(), false);
    // The text is 7 bytes and the limit 8, so one byte is free while é needs two: nothing is
    // inserted, and the call reports both false and truncated.
    EXPECT_FALSE(m.replace_selection("\xC3\xA9")); // one byte of room would split it
    EXPECT_TRUE(m.truncated());
    EXPECT_EQ(m.size(), 7u);
    m.set_limit(10);
    // Three bytes are free: the first é takes two, and the second would need two more, so it is
    // cut whole.
    EXPECT_TRUE(m.replace_selection("\xC3\xA9\xC3\xA9")); // the first fits, the second not
    EXPECT_TRUE(m.truncated());
    EXPECT_EQ(m.text(), "a\xC3\xA9\xE2\x82\xAC"
                        "b\xC3\xA9");
}

TEST(EditModel, TypedRunsUndoAsOneStep) {
    pf::detail::EditModel m;
    // With the second argument true these count as typing, so the three characters join a single
    // run.
    for (char c : std::string("abc"))
        m.replace_selection(std::string(1, c), true);
    m.move_caret(0, false); // a move ends the run
    m.replace_selection("X", true);
    EXPECT_EQ(m.text(), "Xabc");
    EXPECT_TRUE(m.undo());
    EXPECT_EQ(m.text(), "abc");
    EXPECT_TRUE(m.undo());
    EXPECT_EQ(m.text(), "");
    EXPECT_FALSE(m.undo());
    EXPECT_TRUE(m.redo());
    EXPECT_EQ(m.text(), "abc");
    EXPECT_EQ(m.caret(), 3u);
    // Overwrite replaces the next character, and undo brings it back.
    m.move_caret(1, false);
    // Overwrite at position 1 replaces 'b' with 'Z' and leaves the length as it was.
    m.replace_selection("Z", true, pf::detail::EditModel::Typing::Overwrite);
    EXPECT_EQ(m.text(), "aZc");
    m.undo();
    EXPECT_EQ(m.text(), "abc");
}

// ---- the control through the input path ----------------------------------------------------

constexpr int ctrl = 1, shift = 2;

// A vk of zero means typed text, handled by press. For a real key, text is the character the key
// produces, such as "\b" for Backspace.
struct Key {
    int vk;
    int mods = 0;
    std::string text = {};
};

Key type(std::string t) {
    return {0, 0, std::move(t)};
}

class EditField : public korvel_test::HeadlessTest {
protected:
    // The text controls are registered before any EDIT window is made.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        pf::register_text_controls();
        top = pf::create_window([] {
            pf::CreateWindowArgs a;
            a.class_name = "Static";
            a.style = pf::style::popup | pf::style::visible;
            a.x = 10;
            a.y = 10;
            a.width = 320;
            a.height = 200;
            return a;
        }());
        pf::WindowClassInfo wc;
        wc.name = "EditTestParent";
        // Every field is a child of this parent, whose procedure logs its command messages so that
        // notifications can be read back.
        wc.proc = pf::register_window_proc(&parent_proc);
        pf::register_class(wc);
        parent = korvel_test::make_window("EditTestParent", pf::style::popup | pf::style::visible,
                                          0, {10, 10, 330, 250});
        // Cleared so that the messages sent during creation are not counted.
        korvel_test::message_log().clear();
    }

    static pf::LResult parent_proc(pf::Handle w, pf::Msg m, pf::WParam wp, pf::LParam lp) {
        if (m == pf::msg::command) korvel_test::log_message(w, m, wp, lp);
        return pf::def_window_proc(w, m, wp, lp);
    }

    // The focus goes to the new field, and the pump lets it handle its focus messages before any
    // key arrives.
    pf::Handle field(std::uint32_t style, std::string_view text = "",
                     pf::Rect r = {4, 4, 204, 28}) {
        const pf::Handle h = korvel_test::make_window(
            "EDIT", pf::style::child | pf::style::visible | style, parent, r, text);
        pf::set_focus(h);
        pump_messages();
        return h;
    }

    // Modifiers go down before the key and come up after it in reverse order, and a final pump
    // dispatches what the key caused.
    static void press(const Key& k) {
        if (k.mods & ctrl) pf::inject_key(pf::vk::control, pf::KeyAction::Press);
        if (k.mods & shift) pf::inject_key(pf::vk::shift, pf::KeyAction::Press);
        if (k.vk == 0) {
            // Typed text: one key per character, 'A' standing for all of them.
            // Characters beyond ASCII go as the code point the character message carries.
            for (char32_t c : utf32(k.text)) {
                std::string one;
                append(one, c);
                // ASCII characters go through key injection. Other characters are posted as
                // character messages straight to the focused window, with the code point as
                // wparam.
                if (c < 0x80) {
                    pf::inject_key('A', pf::KeyAction::Press, one);
                    pf::inject_key('A', pf::KeyAction::Release);
                } else {
                    pf::post_message(pf::get_focus(), pf::msg::char_, c, 0);
                }
                // A pump after each character keeps them in typing order.
                pump_messages();
            }
        } else {
            pf::inject_key(k.vk, pf::KeyAction::Press, k.text);
            pf::inject_key(k.vk, pf::KeyAction::Release);
        }
        if (k.mods & shift) pf::inject_key(pf::vk::shift, pf::KeyAction::Release);
        if (k.mods & ctrl) pf::inject_key(pf::vk::control, pf::KeyAction::Release);
        pump_messages();
    }

    // The length of each sequence comes from its lead byte, and the mask keeps the lead byte's
    // payload bits. For é, C3 A9: n is 2, C3 & 0x1F gives 3, and (3 << 6) | 0x29 gives 0xE9.
    static std::u32string utf32(const std::string& s) {
        std::u32string out;
        for (std::size_t i = 0; i < s.size();) {
            const auto b = static_cast<unsigned char>(s[i]);
            const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            char32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
            for (int k = 1; k < n; ++k)
                c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
            out.push_back(c);
            i += static_cast<std::size_t>(n);
        }
        return out;
    }
    // Produces one, two or three bytes, so it covers code points up to 0xFFFF.
    static void append(std::string& s, char32_t c) {
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xE0 | (c >> 12));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    // get_sel packs the start into the low 16 bits and the end into the next 16.
    static std::pair<int, int> sel(pf::Handle h) {
        const auto v = static_cast<std::uint64_t>(pf::send_message(h, pf::edit_msg::get_sel, 0, 0));
        return {static_cast<int>(v & 0xFFFF), static_cast<int>((v >> 16) & 0xFFFF)};
    }

    // The notification code is the high word of wparam, read from logged commands whose lparam is
    // this field.
    std::vector<std::uint32_t> notifications(pf::Handle h) const {
        std::vector<std::uint32_t> out;
        for (const auto& s : korvel_test::logged(pf::msg::command))
            if (static_cast<pf::Handle>(s.lparam) == h)
                out.push_back(static_cast<std::uint32_t>(s.wparam >> 16) & 0xFFFF);
        return out;
    }

    pf::Handle top = 0;
    pf::Handle parent = 0;
};

struct KeyCase {
    const char* name;
    std::uint32_t style;
    const char* start;
    std::vector<Key> keys;
    const char* text;
    int sel_start, sel_end;
};

TEST_F(EditField, KeysByTable) {
    using namespace pf;
    const std::uint32_t ml = edit_style::multi_line | edit_style::auto_hscroll;
    // Traces from the table: in "up and down keep the column" the caret leaves "efgh" at column 4,
    // stops at 1 at the end of "x", then returns to column 4 of "abcd". In "right steps over a
    // line break" one Right goes from 1 to 3, past both bytes of "\r\n".
    const std::vector<KeyCase> cases = {
        {"typing", 0, "", {type("hello")}, "hello", 5, 5},
        {"utf8 characters", 0, "", {type("h\xC3\xA9\xE2\x82\xAC")}, "h\xC3\xA9\xE2\x82\xAC", 6, 6},
        {"left and backspace", 0, "", {type("abc"), {vk::left}, {vk::back, 0, "\b"}}, "ac", 1, 1},
        {"backspace over utf8", 0, "", {type("a\xC3\xA9"), {vk::back, 0, "\b"}}, "a", 1, 1},
        {"home shift end", 0, "", {type("abc"), {vk::home}, {vk::end, shift}}, "abc", 0, 3},
        {"shift left twice",
         0,
         "",
         {type("abcd"), {vk::left, shift}, {vk::left, shift}},
         "abcd",
         2,
         4},
        {"typing replaces selection",
         0,
         "",
         {type("abcd"), {vk::left, shift}, {vk::left, shift}, type("X")},
         "abX",
         3,
         3},
        {"ctrl left by words",
         0,
         "",
         {type("one two three"), {vk::left, ctrl}, {vk::left, ctrl}},
         "one two three",
         4,
         4},
        {"ctrl shift right",
         0,
         "",
         {type("one two"), {vk::home}, {vk::right, ctrl | shift}},
         "one two",
         0,
         4},
        {"ctrl a then type", 0, "", {type("abc"), {'A', ctrl}, type("z")}, "z", 1, 1},
        {"delete", 0, "", {type("abc"), {vk::home}, {vk::delete_}}, "bc", 0, 0},
        {"insert toggles overwrite",
         0,
         "",
         {type("abc"), {vk::home}, {vk::insert}, type("XY")},
         "XYc",
         2,
         2},
        {"undo and redo", 0, "", {type("abc"), {'Z', ctrl}, {'Y', ctrl}}, "abc", 3, 3},
        {"undo a typed run", 0, "", {type("ab"), {vk::left}, type("cd"), {'Z', ctrl}}, "ab", 1, 1},
        {"read-only refuses typing",
         edit_style::read_only,
         "",
         {type("abc"), {vk::back, 0, "\b"}},
         "",
         0,
         0},
        {"enter in one line", 0, "", {type("a"), {vk::return_, 0, "\r"}}, "a", 1, 1},
        {"enter in several lines",
         ml,
         "",
         {type("a"), {vk::return_, 0, "\r"}, type("b")},
         "a\r\nb",
         4,
         4},
        {"up and down keep the column",
         ml,
         "",
         {type("abcd"),
          {vk::return_, 0, "\r"},
          type("x"),
          {vk::return_, 0, "\r"},
          type("efgh"),
          {vk::up},
          {vk::up}},
         "abcd\r\nx\r\nefgh",
         4,
         4},
        {"ctrl home and end",
         ml,
         "",
         {type("ab"),
          {vk::return_, 0, "\r"},
          type("cd"),
          {vk::home, ctrl},
          {vk::end, ctrl | shift}},
         "ab\r\ncd",
         0,
         6},
        {"right steps over a line break",
         ml,
         "",
         {type("a"), {vk::return_, 0, "\r"}, {vk::home, ctrl}, {vk::right}, {vk::right}},
         "a\r\n",
         3,
         3},
        {"tab in one line goes nowhere", 0, "", {type("a"), {vk::tab, 0, "\t"}}, "a", 1, 1},
        {"tab with want_tab",
         edit_style::want_tab,
         "",
         {type("a"), {vk::tab, 0, "\t"}},
         "a\t",
         2,
         2},
    };
    // Each case gets a new field 76 pixels tall, so multi-line cases have room for several rows;
    // it is destroyed before the next case.
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Handle h = field(c.style, c.start, {4, 4, 204, 80});
        for (const Key& k : c.keys)
            press(k);
        EXPECT_EQ(window_text(h), c.text);
        EXPECT_EQ(sel(h), std::make_pair(c.sel_start, c.sel_end));
        destroy_window(h);
    }
}

TEST_F(EditField, ClipboardAndUndoAcrossFields) {
    using namespace pf;
    const Handle a = field(0, "", {4, 4, 204, 28});
    press(type("copy me"));
    // Ctrl+Shift+Left from the end selects back to the start of the last word.
    press({vk::left, ctrl | shift}); // "me"
    press({'C', ctrl});
    const Handle b = field(0, "", {4, 40, 204, 64});
    press(type("<"));
    press({'V', ctrl});
    press({vk::insert, shift}); // Shift+Ins pastes too
    // Both pastes insert "me", and one undo removes only the second.
    EXPECT_EQ(window_text(b), "<meme");
    press({'Z', ctrl});
    EXPECT_EQ(window_text(b), "<me");
    set_focus(a);
    press({vk::home});
    // From Home, Ctrl+Shift+Right selects the first word with its trailing space, which is what
    // the cut then takes.
    press({vk::right, ctrl | shift}); // "copy "
    press({'X', ctrl});
    EXPECT_EQ(window_text(a), "me");
    press({'Z', ctrl});
    EXPECT_EQ(window_text(a), "copy me");
    // The clipboard holds the cut text as UTF-8 for any reader.
    ASSERT_TRUE(open_clipboard(0));
    const Handle block = clipboard_data(ClipboardFormat::Text);
    ASSERT_NE(block, 0u);
    // The clipboard block holds the cut text followed by a terminating zero.
    EXPECT_STREQ(reinterpret_cast<const char*>(global_bytes(block).data()), "copy ");
    close_clipboard();
    // The clipboard messages do the same as the keys.
    send_message(a, edit_msg::set_sel, 0, 4);
    send_message(a, msg::cut, 0, 0);
    EXPECT_EQ(window_text(a), " me");
    send_message(a, msg::undo, 0, 0);
    EXPECT_EQ(window_text(a), "copy me");
    // An end of -1 selects everything; clear deletes it without touching the clipboard.
    send_message(a, edit_msg::set_sel, 0, -1);
    send_message(a, msg::clear, 0, 0);
    EXPECT_EQ(window_text(a), "");
    send_message(a, msg::paste, 0, 0);
    EXPECT_EQ(window_text(a), "copy");
    // A password field never hands its text out.
    const Handle p = field(edit_style::password, "secret");
    // After this copy the clipboard still holds "copy", so pasting over all of a gives "copy"
    // again.
    send_message(p, edit_msg::set_sel, 0, -1);
    send_message(p, msg::copy, 0, 0);
    send_message(a, edit_msg::set_sel, 0, -1);
    send_message(a, msg::paste, 0, 0);
    EXPECT_EQ(window_text(a), "copy");
}

TEST_F(EditField, LimitReadOnlyAndNotifications) {
    using namespace pf;
    const Handle h = field(0);
    send_message(h, edit_msg::limit_text, 4, 0);
    korvel_test::message_log().clear();
    // With a limit of 4, the first four characters each bring one change and one update; the last
    // two are refused, and each refusal brings one max_text.
    press(type("abcdef"));
    EXPECT_EQ(window_text(h), "abcd");
    const auto n = notifications(h);
    EXPECT_EQ(std::count(n.begin(), n.end(), edit_notify::change), 4);
    EXPECT_EQ(std::count(n.begin(), n.end(), edit_notify::update), 4);
    EXPECT_EQ(std::count(n.begin(), n.end(), edit_notify::max_text), 2);
    korvel_test::message_log().clear();
    // While read-only, neither typing nor pasting changes the text, and no notification is sent.
    send_message(h, edit_msg::set_read_only, 1, 0);
    press(type("x"));
    press({'V', ctrl});
    EXPECT_EQ(window_text(h), "abcd");
    EXPECT_TRUE(notifications(h).empty());
    // Focus notifications and the caret follow the focus.
    EXPECT_EQ(caret_window(), h);
    // The log was cleared before the read-only part, so the focus leaving and coming back each
    // give exactly one notification.
    set_focus(parent);
    EXPECT_EQ(caret_window(), 0u);
    set_focus(h);
    EXPECT_EQ(caret_window(), h);
    const auto f = notifications(h);
    EXPECT_EQ(std::count(f.begin(), f.end(), edit_notify::kill_focus), 1);
    EXPECT_EQ(std::count(f.begin(), f.end(), edit_notify::set_focus), 1);
    // The dialog code: arrows and characters always; Enter and Tab only when asked for.
    EXPECT_EQ(send_message(h, msg::get_dlg_code, 0, 0) &
                  (dialog_code::want_all_keys | dialog_code::want_tab),
              0);
    // With multi_line, want_return and want_tab the field asks for all keys, Tab and characters.
    const Handle m = field(edit_style::multi_line | edit_style::want_return | edit_style::want_tab);
    EXPECT_EQ(send_message(m, msg::get_dlg_code, 0, 0) &
                  (dialog_code::want_all_keys | dialog_code::want_tab | dialog_code::want_chars),
              dialog_code::want_all_keys | dialog_code::want_tab | dialog_code::want_chars);
}

TEST_F(EditField, MouseSelects) {
    using namespace pf;
    const Handle h = field(0, "alpha beta gamma", {4, 4, 304, 28});
    // pos_from_char packs a signed x into the low word and y into the high word; the offsets move
    // the point 1 pixel right of the character's left edge and 4 pixels down, into the character's
    // cell.
    const auto at = [&](int pos) {
        const auto v = static_cast<std::uint64_t>(send_message(h, edit_msg::pos_from_char, pos, 0));
        const Point c{static_cast<std::int16_t>(v & 0xFFFF) + 1,
                      static_cast<std::int16_t>((v >> 16) & 0xFFFF) + 4};
        return client_to_screen(h, c);
    };
    // Press at "beta", drag to "gamma"'s third letter.
    inject_button(MouseButton::Left, ButtonAction::Press, at(6));
    inject_pointer_move(at(13));
    inject_button(MouseButton::Left, ButtonAction::Release, at(13));
    pump_messages();
    EXPECT_EQ(sel(h), std::make_pair(6, 13));
    // Shift+click extends from the anchor.
    inject_key(vk::shift, KeyAction::Press);
    // The anchor stays at 6, so a shift-click at 2 gives the selection [2, 6).
    inject_button(MouseButton::Left, ButtonAction::Press, at(2));
    inject_button(MouseButton::Left, ButtonAction::Release, at(2));
    inject_key(vk::shift, KeyAction::Release);
    pump_messages();
    EXPECT_EQ(sel(h), std::make_pair(2, 6));
    // A double click takes the word; a third click the line.
    advance_clock(1000);
    inject_button(MouseButton::Left, ButtonAction::Press, at(8));
    inject_button(MouseButton::Left, ButtonAction::Release, at(8));
    inject_button(MouseButton::Left, ButtonAction::Press, at(8));
    inject_button(MouseButton::Left, ButtonAction::Release, at(8));
    pump_messages();
    // The double click at 8 selects the word "beta", [6, 10); the third click selects the whole
    // 16-byte line.
    EXPECT_EQ(sel(h), std::make_pair(6, 10));
    inject_button(MouseButton::Left, ButtonAction::Press, at(8));
    inject_button(MouseButton::Left, ButtonAction::Release, at(8));
    pump_messages();
    EXPECT_EQ(sel(h), std::make_pair(0, 16));
}

TEST_F(EditField, AKeystrokeRepaintsOnlyItsLine) {
    using namespace pf;
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "line number " + std::to_string(i) + "\r\n";
    // Each line "line number N\r\n" with a one-digit N is 15 bytes, so two Downs from 0 put the
    // caret at 30, the start of the third line.
    const Handle h = field(edit_style::multi_line | edit_style::auto_hscroll | style::vscroll, text,
                           {4, 4, 304, 184});
    EXPECT_EQ(send_message(h, edit_msg::get_line_count, 0, 0), 100001);
    send_message(h, edit_msg::set_sel, 0, 0);
    press({vk::down});
    press({vk::down});
    pump_messages();
    press(type("x"));
    // Only the third row is repainted: the messages dispatched by press() painted it already,
    // so type once more without pumping the paint.
    inject_key('A', KeyAction::Press, "y");
    Message msg;
    while (peek_message(&msg, 0, 0, 0, PeekMode::Remove)) {
        if (msg.message == pf::msg::paint) break;
        translate_message(msg);
        dispatch_message(msg);
    }
    Rect r;
    ASSERT_TRUE(get_update_rect(h, &r));
    TextMetricsInfo tm;
    const Handle dc = get_dc(h);
    select_object(dc, stock_object(stock::system_font));
    get_text_metrics(dc, &tm);
    release_dc(h, dc);
    // The invalid area starts two system-font lines down and is exactly one line tall.
    EXPECT_EQ(r.top, 2 * tm.height);
    EXPECT_EQ(r.height(), tm.height);
    // The 40 bytes checked are 30 bytes of the first two lines, then "xy", then 8 bytes of the
    // third line.
    EXPECT_EQ(window_text(h).substr(0, 40), text.substr(0, 30) + "xyline num");
    // Page Down moves a page of lines and the view with it.
    press({vk::next});
    EXPECT_GT(send_message(h, edit_msg::get_first_visible_line, 0, 0), 0);
}

// ---- pixels --------------------------------------------------------------------------------

// Columns of the field's snapshot where any pixel has colour `c` in rows [y0, y1).
std::vector<int> columns_with(const pf::gfx::Surface& s, pf::Rect r, std::uint32_t c) {
    // Each column is recorded once, at its first matching pixel, so the result is in ascending
    // order without repeats; only the low 24 bits are compared.
    std::vector<int> cols;
    for (int x = r.left; x < r.right; ++x)
        for (int y = r.top; y < r.bottom; ++y)
            if ((s.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF)) {
                cols.push_back(x);
                break;
            }
    return cols;
}

TEST_F(EditField, PixelsOfItsStates) {
    using namespace pf;
    // The system colours the field draws with, as 0xRRGGBB pixels.
    const auto px = [](ColorRef c) {
        // Swaps the red and blue bytes, turning the 0x00BBGGRR colour into a 0xRRGGBB pixel.
        return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    };
    const std::uint32_t window = px(sys_color(5)), text = px(sys_color(8));
    const std::uint32_t highlight = px(sys_color(13));
    const Handle h = field(0, "", {4, 4, 204, 28});
    // A fixed blink time lets advance_clock move the caret through exactly one phase.
    set_caret_blink_time(500);
    press(type("ab"));
    pump_messages();
    const auto caret_x = [&] {
        return static_cast<int>(send_message(h, edit_msg::pos_from_char, 2, 0) & 0xFFFF);
    };
    gfx::Surface s = snapshot_window(h);
    ASSERT_FALSE(s.empty());
    const Rect inside{0, 0, s.width(), s.height()};
    // The caret: one column inverted over the window colour, the height of a line, right after
    // the text; after one blink phase it is gone, after another back.
    const int cx = caret_x();
    ASSERT_TRUE(caret_drawn());
    // The caret inverts what is under it, so in the middle row its column shows the complement of
    // the window colour.
    EXPECT_EQ(s.pixel(cx, s.height() / 2) & 0xFFFFFF, (~window) & 0xFFFFFF);
    advance_clock(caret_blink_time() + 1);
    pump_messages();
    s = snapshot_window(h);
    EXPECT_EQ(s.pixel(cx, s.height() / 2) & 0xFFFFFF, window);
    // Selected text: a highlight block from the field's left margin to the caret place.
    send_message(h, edit_msg::set_sel, 0, 2);
    pump_messages();
    s = snapshot_window(h);
    pf::gfx::write_png(s, "edit_selected.png"); // for a look at the field
    const std::vector<int> lit = columns_with(s, inside, highlight);
    ASSERT_FALSE(lit.empty());
    // The highlight starts at column 2, the left margin, and ends one column before the x of
    // position 2.
    EXPECT_EQ(lit.front(), 2);
    EXPECT_EQ(lit.back(), cx - 1);
    EXPECT_TRUE(columns_with(s, inside, text).empty()); // the text is in the highlight colours
    // Alignment: the ink ends at the right margin in a right-aligned field, starts at the left
    // margin in a left-aligned one, and lies in the middle when centred.
    const auto ink = [&](std::uint32_t style) {
        // Read-only, with the focus taken away, so no caret is drawn into the snapshot; an empty
        // result gives the pair (-1, -1).
        const Handle f = field(style | edit_style::read_only, "mmm", {4, 40, 104, 64});
        set_focus(parent);
        pump_messages();
        const gfx::Surface t = snapshot_window(f);
        const std::vector<int> cols = columns_with(t, {0, 0, t.width(), t.height()}, text);
        destroy_window(f);
        return cols.empty() ? std::pair{-1, -1} : std::pair{cols.front(), cols.back()};
    };
    const auto [l0, l1] = ink(edit_style::left);
    const auto [r0, r1] = ink(edit_style::right);
    const auto [c0, c1] = ink(edit_style::center);
    const int width = l1 - l0;
    EXPECT_LE(l0, 2 + 2); // the margin and the glyph's own bearing
    EXPECT_EQ(r1 - r0, width);
    // The field is 100 pixels wide, from 4 to 104, so right-aligned ink must end within 5 pixels
    // of its right edge, and centred ink must lie within 3 pixels of 50.
    EXPECT_GE(r1, 100 - 2 - 3);
    EXPECT_NEAR((c0 + c1) / 2, 50, 3);
    // A password shows one bullet per character: the same ink for "ab" and "xy".
    const auto bullets = [&](const char* t) {
        const Handle f = field(edit_style::password, t, {4, 70, 104, 94});
        set_focus(parent);
        pump_messages();
        const gfx::Surface u = snapshot_window(f);
        destroy_window(f);
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < u.height(); ++y)
            for (int x = 0; x < u.width(); ++x)
                pixels.push_back(u.pixel(x, y) & 0xFFFFFF);
        return pixels;
    };
    const std::vector<std::uint32_t> p1 = bullets("ab"), p2 = bullets("xy");
    // Equal snapshots for different text show that the characters themselves are not drawn, and
    // the count below shows that something was drawn in the text colour.
    EXPECT_EQ(p1, p2);
    EXPECT_NE(std::count(p1.begin(), p1.end(), text), 0);
}

} // namespace
