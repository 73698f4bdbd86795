// The replay script's `type` command: the rest of its line, UTF-8, typed as characters into the
// window that has the focus, one key press and one character message per character; and the
// modifiers a pointer command holds.
#include "classes/window.h"
#include "platform/gfx/utf8.h"
#include "support/headless.h"
#include "winapi/automation.h"
#include "winapi/replay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace korvel;

TEST(ReplayType, TakesTheRestOfTheLineAsTextAndRefusesWhatIsNotUtf8) {
    const struct {
        const char* script;
        const char* typed; // nullptr: an error
        const char* message;
    } cases[] = {
        {"type Grüße, Жанр\n", "Grüße, Жанр", ""},
        {"type a # is text\n", "a # is text", ""}, // no comment in a typed text
        {"  type  two\r\n", " two", ""},           // one space ends the command, CR the line
        {"type\ttab\n", "tab", ""},
        {"type 日本語", "日本語", ""},
        {"type\n", nullptr, "line 1: 'type' takes text to type"},
        {"type \n", nullptr, "line 1: 'type' takes text to type"},
        {"move 1 2\ntype caf\xE9!\n", nullptr,
         "line 2: 'type' takes UTF-8 text; byte 4 of the text is not UTF-8"},
        {"type \xC3\n", nullptr,
         "line 1: 'type' takes UTF-8 text; byte 1 of the text is not UTF-8"},
        {"type \xED\xA0\x80\n", nullptr, // a surrogate
         "line 1: 'type' takes UTF-8 text; byte 1 of the text is not UTF-8"},
        {"typed x\n", nullptr, "line 1: unknown command 'typed'"},
        {"# type x\n", "", ""}, // a comment types nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        KvReplayError error;
        const auto steps = KvParseReplay(c.script, &error);
        if (!c.typed) {
            EXPECT_FALSE(steps);
            EXPECT_EQ(error.cMessage, c.message);
            continue;
        }
        ASSERT_TRUE(steps) << error.cMessage;
        if (*c.typed == '\0') {
            EXPECT_TRUE(steps->empty());
            continue;
        }
        ASSERT_EQ(steps->size(), 1u);
        EXPECT_EQ(steps->front().kind, KvReplayStep::Kind::Type);
        EXPECT_EQ(steps->front().cTyped, c.typed);
    }
}

// A pointer command may end with the modifiers held down while it runs (a Ctrl+click).
TEST(ReplayPointer, TakesTheModifiersHeldAfterXAndY) {
    const struct {
        const char* script;
        std::vector<int> keys;
        const char* message; // the error, or nullptr
    } cases[] = {
        {"click 1 2\n", {}, nullptr},
        {"click 1 2 Ctrl\n", {0x11}, nullptr},
        {"ldown 1 2 Ctrl+Shift\n", {0x11, 0x10}, nullptr},
        {"click 1 2 A\n", {}, "line 1: 'click' takes only modifiers after X and Y"},
        {"click 1 2 Ctrl+A\n", {}, "line 1: 'click' takes only modifiers after X and Y"},
        {"click 1 2 Ctrl 3\n", {}, "line 1: 'click' takes X and Y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        KvReplayError error;
        const auto steps = KvParseReplay(c.script, &error);
        if (c.message) {
            EXPECT_FALSE(steps);
            EXPECT_EQ(error.cMessage, c.message);
            continue;
        }
        ASSERT_TRUE(steps) << error.cMessage;
        ASSERT_EQ(steps->size(), 1u);
        EXPECT_EQ(steps->front().aKeys, c.keys);
    }
}

class ReplayTypeRun : public korvel_test::HeadlessTest {
protected:
    void TearDown() override {
        korvel_test::destroy_framework_windows();
        korvel::platform::shutdown();
        korvel_test::forget_framework_windows();
    }
};

// Played into a window: every character arrives once, in order, as its code point, a long
// text (more characters than the keyboard keeps waiting) included; keys before and after keep
// their place.
TEST_F(ReplayTypeRun, TypesEveryCharacterAsItsCodePointInOrder) {
    std::string long_text;
    for (int i = 0; i < 200; ++i)
        long_text += "жx";
    const std::string script = "key A\ntype Grüße, Жанр 😀 #1\ntype " + long_text + "\nkey B\n";
    KvReplayError error;
    auto steps = KvParseReplay(script, &error);
    ASSERT_TRUE(steps) << error.cMessage;

    auto oWnd = std::make_shared<TWindow>();
    oWnd->New(0, 0, 299, 499, "Typed", WS_POPUP | WS_VISIBLE, nullptr, nullptr, nullptr, nullptr,
              std::nullopt, std::nullopt, 0, 0x00FFFFFF, nullptr, std::nullopt, std::nullopt,
              std::nullopt, std::nullopt, std::nullopt, true);
    std::vector<char32_t> got;
    oWnd->bKeyChar = [&](int nKey, std::int64_t) {
        got.push_back(static_cast<char32_t>(nKey));
        return Value(0);
    };
    KvStartReplay(*steps);
    oWnd->Activate();

    std::string text;
    for (char32_t c : got)
        platform::gfx::append_utf8(text, c);
    EXPECT_EQ(text, "aGrüße, Жанр 😀 #1" + long_text + "b");
    EXPECT_EQ(got.size(), 2 + platform::gfx::count_chars("Grüße, Жанр 😀 #1") + 400);
    EXPECT_EQ(KvReplayLeftUndone(), "");
}

} // namespace
