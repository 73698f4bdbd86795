// TGet and TMultiGet: values through their accessors, bChange after every edit, bValid keeping
// the focus, read-only text areas, persistence of their text.
#include "classes/get.h"
#include "classes/mget.h"
#include "classes/window.h"
#include "platform/edit.h"
#include "platform/session.h"
#include "platform/window_system.h"
#include "support/error_recording.h"
#include "support/headless.h"
#include "winapi/app.h"

#include <gtest/gtest.h>

using namespace korvel;
namespace pf = korvel::platform;

namespace {

class Gets : public korvel_test::ErrorRecordingTest {
protected:
    // ASSERT_NO_FATAL_FAILURE stops SetUp here if the headless base fails, so no window is created
    // without a session.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HeadlessTest::SetUp());
        record_errors();
        main = std::make_shared<TWindow>();
        main->New(0, 0, 299, 399, "Main", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr, nullptr,
                  nullptr, nullptr, std::nullopt, std::nullopt, 0, 0x00FFFFFF, nullptr,
                  std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
    }
    // Order matters: the fixture's own reference goes first so destroying the framework windows
    // can release them. Then pump dispatches whatever the destruction queued while the headless
    // session still exists. The error handler is restored last.
    void TearDown() override {
        main.reset();
        korvel_test::destroy_framework_windows();
        pump();
        HeadlessTest::TearDown();
        korvel_test::forget_framework_windows();
        restore_error_handler();
    }

    // Each character goes out as a press that carries the character, then a release, both on the
    // virtual key 'A'. The text therefore arrives through the character argument and not the key
    // code. One pump at the end delivers the whole string, and the controls still handle it one
    // character at a time.
    static void type(const std::string& text) {
        for (char c : text) {
            pf::inject_key('A', pf::KeyAction::Press, std::string(1, c));
            pf::inject_key('A', pf::KeyAction::Release);
        }
        pump();
    }
    // Drains the queue without waiting: PeekMode::Remove returns false once the queue is empty, so
    // this never blocks. Each message is translated before it is dispatched, so key presses also
    // produce their character messages.
    static void pump() {
        pf::Message m;
        while (pf::peek_message(&m, 0, 0, 0, pf::PeekMode::Remove)) {
            pf::translate_message(m);
            pf::dispatch_message(m);
        }
    }

    // Parent for every control a test creates; it is held here so it lives until TearDown.
    std::shared_ptr<TWindow> main;
};

TEST_F(Gets, TypingStoresTheValueAndCallsChange) {
    std::string name = "Ann";
    int changes = 0;
    auto get = std::make_shared<TGet>();
    // The test expects row 1 to place the control at top 18 and column 2 at left 12.
    get->New({.nRow = 1,
              .nCol = 2,
              .bSetGet =
                  [&](Opt<Value> v) {
                      // bSetGet serves both ways: it is called with a value to store or with
                      // nothing to read, and it returns the current value in both cases.
                      if (v) name = v->AsText();
                      return Value(name);
                  },
              .oWnd = main,
              .nWidth = 150,
              .bChange =
                  [&] {
                      ++changes;
                      return Value{};
                  }});
    ASSERT_NE(get->hWnd, 0u);
    EXPECT_EQ(get->nTop, 18);
    EXPECT_EQ(get->nLeft, 12);
    EXPECT_EQ(pf::window_text(get->hWnd), "Ann");
    pf::set_focus(get->hWnd);
    // Moves the caret to position 3, after "Ann", so the typed characters are appended.
    pf::send_message(get->hWnd, pf::edit_msg::set_sel, 3, 3);
    type("ie");
    EXPECT_EQ(name, "Annie");
    // Two typed characters give two change calls: bChange runs once per edit.
    EXPECT_EQ(changes, 2);
    // A value set by the program shows on Refresh, without a change call.
    name = "Bob";
    // Refresh reads through bSetGet with no argument, so the program's new value shows without
    // going through bChange.
    get->Refresh();
    EXPECT_EQ(get->cText(), "Bob");
    EXPECT_EQ(changes, 2);
    // Numbers stay numbers.
    Value number(42.0);
    auto num = std::make_shared<TGet>();
    num->New({.nRow = 3,
              .bSetGet =
                  [&](Opt<Value> v) {
                      if (v) number = *v;
                      return number;
                  },
              .oWnd = main});
    // The number 42.0 is shown as "42", without a decimal part.
    EXPECT_EQ(num->cText(), "42");
    pf::set_focus(num->hWnd);
    // Caret after "42": typing "7" gives "427", which is stored back as a number. Typing "x" then
    // gives "427x", which can only be kept as text.
    pf::send_message(num->hWnd, pf::edit_msg::set_sel, 2, 2);
    type("7");
    ASSERT_TRUE(number.IsNumber());
    EXPECT_EQ(number.AsNumber(), 427);
    type("x");
    EXPECT_TRUE(number.IsText());
}

TEST_F(Gets, AnInvalidFieldKeepsTheFocus) {
    std::string a = "", b = "";
    auto first = std::make_shared<TGet>();
    first->New({.nRow = 1,
                .bSetGet =
                    [&](Opt<Value> v) {
                        if (v) a = v->AsText();
                        return Value(a);
                    },
                .oWnd = main,
                .bValid = [&](TWindow&) { return Value(!a.empty()); }});
    auto second = std::make_shared<TGet>();
    second->New({.nRow = 3,
                 .bSetGet =
                     [&](Opt<Value> v) {
                         if (v) b = v->AsText();
                         return Value(b);
                     },
                 .oWnd = main});
    pf::set_focus(first->hWnd);
    pump();
    pf::set_focus(second->hWnd);
    pump();
    EXPECT_EQ(pf::get_focus(), first->hWnd); // empty: refused
    // The focus is still on first, so this text fills a and makes the field valid.
    type("ok");
    pf::set_focus(second->hWnd);
    pump();
    EXPECT_EQ(pf::get_focus(), second->hWnd);
}

TEST_F(Gets, MultiGetReadOnlyByDefaultEditableWhenAsked) {
    auto view = std::make_shared<TMultiGet>();
    // Built with text and no bSetGet; this form is expected to be read-only, so the typed "x"
    // below is not inserted.
    view->New(10, 10, "line one\r\nline two", main, 200, 60);
    pf::set_focus(view->hWnd);
    type("x");
    EXPECT_EQ(view->cText(), "line one\r\nline two");
    std::string notes = "first";
    int changes = 0;
    auto edit = std::make_shared<TMultiGet>();
    edit->New({.nTop = 80,
               .nLeft = 10,
               .oWnd = main,
               .nWidth = 200,
               .nHeight = 80,
               .lReadOnly = false,
               .bSetGet =
                   [&](Opt<Value> v) {
                       if (v) notes = v->AsText();
                       return Value(notes);
                   },
               .bChange =
                   [&] {
                       ++changes;
                       return Value{};
                   }});
    EXPECT_EQ(edit->cText(), "first");
    pf::set_focus(edit->hWnd);
    // Caret after "first" (five characters).
    pf::send_message(edit->hWnd, pf::edit_msg::set_sel, 5, 5);
    // "\r" arrives as Enter and the area stores it as "\r\n". Seven characters are typed, so
    // bChange runs seven times.
    type("\rsecond");
    EXPECT_EQ(notes, "first\r\nsecond");
    EXPECT_EQ(changes, 7);
}

TEST_F(Gets, TextRoundTripsThroughAPropertyRecord) {
    std::string value = "saved text";
    auto get = std::make_shared<TGet>();
    get->New({.nRow = 1,
              .bSetGet =
                  [&](Opt<Value> v) {
                      if (v) value = v->AsText();
                      return Value(value);
                  },
              .oWnd = main});
    // Save returns an optional record; an empty one would mean nothing was saved.
    const auto record = get->Save();
    ASSERT_TRUE(record);
    value = "other";
    get->Refresh();
    // As the test reads the record, bytes 3 and 4 hold a little-endian name length, and the part
    // Load accepts starts 5 bytes plus that length in. For example, a length of 4 gives substr(9).
    const auto name =
        static_cast<unsigned char>((*record)[3]) | (static_cast<unsigned char>((*record)[4]) << 8);
    // Load restores the text and also writes it back through bSetGet, which is why value returns
    // to "saved text".
    ASSERT_TRUE(get->Load(record->substr(5 + static_cast<std::size_t>(name))));
    EXPECT_EQ(get->cText(), "saved text");
    EXPECT_EQ(value, "saved text");
    auto area = std::make_shared<TMultiGet>();
    area->New(100, 0, "a\r\nb", main, 100, 50);
    const auto r2 = area->Save();
    ASSERT_TRUE(r2);
    // cText with an argument replaces the text, so the later compare shows that Load restored it.
    area->cText("changed");
    const auto n2 =
        static_cast<unsigned char>((*r2)[3]) | (static_cast<unsigned char>((*r2)[4]) << 8);
    ASSERT_TRUE(area->Load(r2->substr(5 + static_cast<std::size_t>(n2))));
    EXPECT_EQ(area->cText(), "a\r\nb");
}

} // namespace
