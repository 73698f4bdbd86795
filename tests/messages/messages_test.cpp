// Message boxes, the about box, the beep, the alert dialog and its layout, the wait messages, the
// push button, and the text view and list the alert and the error dialog are made of.
#include "classes/button.h"
#include "classes/dialog.h"
#include "function/alert.h"
#include "messages/box_driver.h"
#include "platform/gdi.h"
#include "platform/message_box.h"
#include "platform/text_controls.h"
#include "winapi/msgbox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <tuple>

using namespace korvel;
using namespace korvel::testing;

namespace {

// Key codes handed to press(), one key per entry; the same values are the carriage return, escape
// and tab characters.
constexpr int kReturn = 0x0D, kEscape = 0x1B, kTab = 0x09;

// Adds nothing to HeadlessTest; it only gives the message tests a fixture name of their own.
class Messages : public HeadlessTest {};

// The box's message: the static with id 0xFFFF.
std::string box_text(const Seen& s) {
    // Returns the text of the first child with id 0xFFFF.
    for (const SeenChild& c : s.children)
        if (c.id == 0xFFFF) return c.text;
    return "<none>";
}

// The colour at a point of the client area of the dialog a step saw.
Rgb client_pixel(const Seen& s, int x, int y) {
    // Converts a client-area point into the captured picture's coordinates; for example, the icon
    // sample (28, 36) is read at (client_origin.x + 28, client_origin.y + 36).
    return rgb_at(s.picture, s.client_origin.x + x, s.client_origin.y + y);
}

// ---- the argument text -------------------------------------------------------------------------

TEST(MessageText, EveryKindOfValue) {
    // A function value has no text form of its own, so it checks the fixed text KvMsgText gives
    // for a kind it does not convert.
    const ValueFn fn = [](const ValueList&) { return Value(); };
    // Each value paired with the exact text KvMsgText must return. A whole double such as 1e12
    // prints without decimals, while 2.5 prints with six. Logicals print as .T./.F. A date given
    // year, month, day comes out zero-padded as month/day/year. An empty list and an object print
    // only their kind.
    const struct {
        Value v;
        const char* text;
    } cases[] = {
        {Value(), "nil"},
        {Value(12), "12"},
        {Value(-7), "-7"},
        {Value(1e12), "1000000000000"},
        {Value(2.5), "2.500000"},
        {Value(true), ".T."},
        {Value(false), ".F."},
        {Value("text"), "text"},
        {Value(Date{2024, 3, 9}), "03/09/2024"},
        {Value(ValueList{}), "Array"},
        {Value(std::make_shared<TWindow>()), "Object"},
        {Value(fn), "ValtoChar not suported type yet"},
    };
    // Each case is checked on its own, so a failure names the value that went wrong.
    for (const auto& c : cases)
        EXPECT_EQ(KvMsgText(c.v), c.text);
}

// ---- message boxes -----------------------------------------------------------------------------

TEST_F(Messages, ArgumentsGiveTheTextAndTheTitle) {
    // Same function value as in MessageText, now passed through MSGINFO to show the box uses the
    // same conversion.
    const ValueFn fn = [](const ValueList&) { return Value(); };
    // Each entry is a call that opens one box, with the message and title that box must show. A
    // missing message gives an empty text. A third argument is ignored and the default title kept.
    // A non-text title such as 5 is converted like the message.
    const struct {
        std::function<void()> call;
        const char* text;
        const char* title;
    } cases[] = {
        {[] { MSGINFO(); }, "", "Information"},
        {[] { MSGINFO(12); }, "12", "Information"},
        {[] { MSGINFO(true); }, ".T.", "Information"},
        {[] { MSGINFO(ValueList{}); }, "Array", "Information"},
        {[fn] { MSGINFO(fn); }, "ValtoChar not suported type yet", "Information"},
        {[] { MSGALERT("Disk & full", "Careful"); }, "Disk & full", "Careful"},
        {[] { MSGALERT("x"); }, "x", "Alert"},
        {[] { MSGSTOP("a", "b", "c"); }, "a", "Stop"}, // three arguments: the default title
        {[] { MSGSTOP(Value(), 5); }, "nil", "5"},
    };
    // Each case gets a fresh driver, so steps and seen boxes never carry over from the previous
    // call.
    for (const auto& c : cases) {
        // The single step answers with Return, which closes every box kind listed here.
        BoxDriver d({[](const Seen&) { press({kReturn}); }});
        c.call();
        // ASSERT, not EXPECT: a call that opened no box would make seen()[0] invalid.
        ASSERT_EQ(d.seen().size(), 1u) << c.text;
        EXPECT_EQ(box_text(d.seen()[0]), c.text);
        EXPECT_EQ(d.seen()[0].title, c.title);
    }
}

// MSGYESNO returns true only for Yes. Its title is fixed, Return picks Yes as the default, and Esc
// is ignored.
TEST_F(Messages, YesNoAnswersTrueOnlyForYes) {
    {
        // 'Y' is the accelerator of "&Yes".
        BoxDriver d({[](const Seen&) { press({'Y'}); }});
        EXPECT_TRUE(MSGYESNO("Go on?"));
        EXPECT_EQ(d.seen()[0].title, "Select an option");
        EXPECT_EQ(d.seen()[0].buttons(), (std::vector<std::string>{"&Yes", "&No"}));
    }
    {
        BoxDriver d({[](const Seen&) { press({'N'}); }});
        EXPECT_FALSE(MSGYESNO("Go on?"));
    }
    {
        // Esc cannot answer a question: the box stays until No is pressed.
        BoxDriver d({[](const Seen&) { press({kEscape}); }, [](const Seen&) { press({'N'}); }});
        // Esc leaves the box open, so the second step runs and its 'N' gives the answer.
        EXPECT_FALSE(MSGYESNO("Go on?"));
        EXPECT_EQ(d.steps_run(), 2u);
        // Both steps saw the same dialog handle, so Esc did not close and reopen the box.
        EXPECT_EQ(d.seen()[0].dialog, d.seen()[1].dialog);
    }
    {
        BoxDriver d({[](const Seen&) { press({kReturn}); }}); // Yes is the default
        EXPECT_TRUE(MSGYESNO("Go on?"));
    }
}

// The answers follow the Win32 message box return codes: 1 OK, 2 Cancel, 5 Ignore, 7 No.
TEST_F(Messages, ButtonsEscapeAndDefaultFollowTheStyle) {
    using namespace pf::message_box_style;
    // Esc answers Cancel where a Cancel button exists and OK on a lone OK box. Esc changes nothing
    // on abort/retry/ignore, so 'I' is needed. default_button2 makes Return choose the second
    // button. Tab moves the focus from Retry to Cancel before Return.
    const struct {
        std::uint32_t style;
        std::vector<std::string> captions;
        std::vector<int> keys; // pressed one step each
        int answer;
    } cases[] = {
        {ok, {"OK"}, {kEscape}, 1},
        {ok_cancel, {"OK", "Cancel"}, {kEscape}, 2},
        {ok_cancel, {"OK", "Cancel"}, {kReturn}, 1},
        {abort_retry_ignore, {"&Abort", "&Retry", "&Ignore"}, {kEscape, 'I'}, 5},
        {yes_no_cancel, {"&Yes", "&No", "Cancel"}, {kEscape}, 2},
        {yes_no | default_button2, {"&Yes", "&No"}, {kReturn}, 7},
        {retry_cancel | default_button2, {"&Retry", "Cancel"}, {kReturn}, 2},
        {retry_cancel, {"&Retry", "Cancel"}, {kTab, kReturn}, 2},
    };
    // One driver step per key, in order; a step runs only while a box is still shown.
    for (const auto& c : cases) {
        std::vector<BoxDriver::Step> steps;
        for (int k : c.keys)
            steps.push_back([k](const Seen&) { press({k}); });
        BoxDriver d(steps);
        // The style flags are unsigned but MESSAGEBOX takes an int.
        EXPECT_EQ(MESSAGEBOX(0, "Text", "Title", static_cast<int>(c.style)), c.answer)
            << "style " << c.style;
        ASSERT_FALSE(d.seen().empty());
        EXPECT_EQ(d.seen()[0].buttons(), c.captions);
        // Every listed key was consumed, so the box closed on the last key and not earlier.
        EXPECT_EQ(d.steps_run(), c.keys.size());
    }
}

// The box's owner comes from pf::set_active_window.
TEST_F(Messages, TheBoxIsOwnedByTheActiveWindowAndDisablesIt) {
    auto w = std::make_shared<TWindow>();
    w->New(0, 0, 200, 300, "Owner", WS_POPUP | WS_VISIBLE | WS_CAPTION, nullptr, nullptr, nullptr,
           nullptr, std::nullopt, std::nullopt, std::nullopt, std::nullopt, nullptr, std::nullopt,
           std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
    // The box takes whichever window is active as its owner.
    pf::set_active_window(w->hWnd);
    bool owner_enabled = true;
    pf::Handle owner = 0;
    // Owner and enabled state are read inside the step, while the box is still up, because the
    // owner is enabled again once the box closes.
    BoxDriver d({[&](const Seen& s) {
        owner_enabled = pf::is_enabled(w->hWnd);
        owner = pf::get_parent(s.dialog);
        press({kReturn});
    }});
    MSGINFO("Owned");
    EXPECT_EQ(owner, w->hWnd);
    EXPECT_FALSE(owner_enabled);
    // Closing the box re-enables its owner.
    EXPECT_TRUE(pf::is_enabled(w->hWnd));
}

// The beep codes are the Win32 icon flags: 64 information, 16 stop, 32 question, 48 exclamation.
TEST_F(Messages, EachBoxShowsItsIconAndRingsItsBeep) {
    // Empties the beep record, so KvBeeps holds exactly the beeps made below, in call order.
    pf::clear_beeps();
    const struct {
        std::function<void()> call;
        Rgb at_left; // the icon at (8, 16): the disc or the triangle's edge
        // The beep value recorded when that box opens.
        int beep;
    } cases[] = {
        {[] { MSGINFO("i"); }, {0, 96, 208}, 64},
        {[] { MSGSTOP("s"); }, {220, 32, 32}, 16},
        {[] { (void)MSGYESNO("q"); }, {0, 96, 208}, 32},
    };
    std::vector<int> expected_beeps;
    for (const auto& c : cases) {
        BoxDriver d({[](const Seen&) { press({kReturn}); }});
        c.call();
        ASSERT_EQ(d.seen().size(), 1u);
        // The icon's top-left lies at client (20, 20), so (8, 16) within the icon is client (28,
        // 36).
        const Rgb p = client_pixel(d.seen()[0], 20 + 8, 20 + 16);
        // Each channel may differ by up to 8 from the expected colour.
        EXPECT_NEAR(p.r, c.at_left.r, 8);
        EXPECT_NEAR(p.g, c.at_left.g, 8);
        EXPECT_NEAR(p.b, c.at_left.b, 8);
        expected_beeps.push_back(c.beep);
    }
    {
        // The warning triangle: yellow inside, its "!" black.
        BoxDriver d({[](const Seen&) { press({kReturn}); }});
        MSGALERT("a");
        // One point inside the triangle's fill and one on its exclamation mark, both relative to
        // the icon at (20, 20).
        const Rgb inside = client_pixel(d.seen()[0], 20 + 9, 20 + 26);
        const Rgb mark = client_pixel(d.seen()[0], 20 + 16, 20 + 15);
        EXPECT_GT(inside.r, 240);
        EXPECT_GT(inside.g, 190);
        EXPECT_LT(inside.b, 30);
        // A near-black mark: the three channels together stay under 30.
        EXPECT_LT(mark.r + mark.g + mark.b, 30);
        expected_beeps.push_back(48);
    }
    // MSGBEEP records 0 and MESSAGEBEEP records its argument, so the record ends with 0 then 48.
    MSGBEEP();
    MESSAGEBEEP(48);
    expected_beeps.push_back(0);
    expected_beeps.push_back(48);
    EXPECT_EQ(KvBeeps(), expected_beeps);
}

// The text before '#' in the first argument goes into the title after "About "; the text after '#'
// becomes the first line.
TEST_F(Messages, TheAboutBoxShowsBothTexts) {
    BoxDriver d({[](const Seen&) { press({kReturn}); }});
    MSGABOUT("Demo#First line", "Other text");
    ASSERT_EQ(d.seen().size(), 1u);
    EXPECT_EQ(d.seen()[0].title, "About Demo");
    // The search string expects the two lines next to each other, in order, each followed by '|'.
    EXPECT_NE(d.seen()[0].texts.find("First line|Other text|"), std::string::npos);
    EXPECT_EQ(d.seen()[0].buttons(), std::vector<std::string>{"OK"});
}

// ---- the alert's layout ------------------------------------------------------------------------

// Every character 7 pixels wide.
int seven(const std::string& s) {
    return 7 * static_cast<int>(s.size());
}

TEST(AlertLayout, SizesFromTheText) {
    // Worked figures: "Hello" is 5 × 7 = 35 wide, plus 10 is 45. "Attention" is 9 × 7 = 63, plus
    // 80 is 143, which sets the dialog width. The button height is 1.7 × 16 = 27.2, giving 27. The
    // dialog height is 27 + 70 + 50 = 147.
    const KvAlertGeometry g = KvAlertLayout("Hello", {}, "Attention", 1, 16, seven);
    EXPECT_EQ(g.aCaptions, std::vector<std::string>{"&OK"}); // no captions: one "&OK"
    EXPECT_EQ(g.cText, "Hello\r\n");
    EXPECT_EQ(g.nTextHeight, 16);
    EXPECT_EQ(g.nTextWidth, 35 + 10);
    EXPECT_FALSE(g.lVScroll);
    EXPECT_FALSE(g.lHScroll);
    EXPECT_EQ(g.nBtnWidth, 100);           // the minimum
    // The wider of the text and title figures gives the dialog width; here the title's 143 wins.
    EXPECT_EQ(g.nDlgWidth, 63 + 80);       // the title is wider than the text
    EXPECT_EQ(g.nBtnTop, 20 + 50);         // the text is lower than 20
    EXPECT_EQ(g.nBtnHeight, 27);           // 1.7 x 16
    EXPECT_EQ(g.nDlgHeight, 27 + 70 + 50); // 1.7 x 16 + T + 50
    // One button 100 wide in a 143-wide dialog: (143 − 100 − 15) / 2 = 14.
    EXPECT_EQ(g.aBtnLeft, std::vector<int>{(143 - 100 - 15) / 2});
    EXPECT_EQ(g.nFocus, 1);
}

TEST(AlertLayout, ButtonRowWidensTheDialog) {
    const KvAlertGeometry g = KvAlertLayout(
        "x", {"&Save", "&Discard", "A much longer caption", "&Cancel"}, "T", 1, 16, seven);
    // The longest caption is 21 characters: 21 × 7 + 50 = 197. Every button takes that width.
    EXPECT_EQ(g.nBtnWidth, 21 * 7 + 50);
    const int n = 4, b = g.nBtnWidth;
    // Four 197-wide buttons plus six 7-pixel gaps plus 10: 788 + 42 + 10 = 840.
    EXPECT_EQ(g.nDlgWidth, n * b + (n + 2) * 7 + 10);
    // (840 − 788 − 18) / 2 = 17, so the buttons start at 17, 221, 425 and 629, each 197 + 7 = 204
    // after the last.
    const int left = (g.nDlgWidth - n * b - (n + 14)) / 2;
    EXPECT_EQ(g.aBtnLeft,
              (std::vector<int>{left, left + b + 7, left + 2 * (b + 7), left + 3 * (b + 7)}));
}

TEST(AlertLayout, LargeTextsAreCappedWithScrollBars) {
    std::string tall;
    // Forty lines ending in CR LF; at 16 pixels each the text would be 640 high.
    for (int i = 0; i < 40; ++i)
        tall += "line\r\n";
    const KvAlertGeometry t = KvAlertLayout(tall, {}, "", 1, 16, seven);
    EXPECT_EQ(t.aLines.size(), 40u);
    // The height is capped at 400, and the cap brings a vertical scroll bar.
    EXPECT_EQ(t.nTextHeight, 400);
    EXPECT_TRUE(t.lVScroll);
    EXPECT_FALSE(t.lHScroll);
    // The buttons sit 50 below the capped text height: 400 + 50.
    EXPECT_EQ(t.nBtnTop, 450);

    // 100 characters × 7 + 10 = 710, capped at 500 with a horizontal bar. A vertical bar appears
    // as well, and the height is raised from 16 to 100.
    const KvAlertGeometry w = KvAlertLayout(std::string(100, 'w'), {}, "", 1, 16, seven);
    EXPECT_EQ(w.nTextWidth, 500);
    EXPECT_TRUE(w.lHScroll);
    EXPECT_TRUE(w.lVScroll);
    EXPECT_EQ(w.nTextHeight, 100); // a vertical bar needs at least 100 pixels
}

TEST(AlertLayout, TheDefaultButton) {
    const struct {
        int buttons;
        int nDefault;
        int focus;
    } cases[] = {
        {2, 1, 1},  {2, 2, 2}, {2, 3, 1}, // past the last button: the first
        {2, 0, 0},                        // 0: the text area
        {2, -4, 1},                       // negative: the first button
        {0, 1, 1},                        // no captions: the one "&OK"
    };
    for (const auto& c : cases) {
        // Only the number of captions matters to the focus, so they all share one caption.
        std::vector<std::string> options(static_cast<std::size_t>(c.buttons), "&X");
        EXPECT_EQ(KvAlertLayout("m", options, "", c.nDefault, 16, seven).nFocus, c.focus)
            << c.buttons << " buttons, default " << c.nDefault;
    }
}

TEST(AlertLayout, WidthsStayWithinTheCoordinateRange) {
    // 5000 captions and a 100000-character title would overflow the width figures without the
    // clamp to kMaxAlertWidth.
    const std::vector<std::string> many(5000, "&Choice");
    const KvAlertGeometry g = KvAlertLayout("m", many, std::string(100000, 'T'), 1, 16, seven);
    EXPECT_EQ(g.nDlgWidth, kMaxAlertWidth);
    ASSERT_EQ(g.aBtnLeft.size(), 5000u);
    for (int left : g.aBtnLeft)
        ASSERT_LE(left, kMaxAlertWidth);
    const KvAlertGeometry wide = KvAlertLayout("m", {std::string(100000, 'c')}, "", 1, 16, seven);
    EXPECT_LE(wide.nDlgWidth, kMaxAlertWidth);
    // Even a single 100000-character caption keeps the button within the clamp plus its 50-pixel
    // padding.
    EXPECT_LE(wide.nBtnWidth, kMaxAlertWidth + 50);
}

TEST(AlertLayout, MemoLinesBreakAtBlanksWithin254) {
    const std::string word(100, 'a');
    // Three 100-character words, trailing blanks, then a CR LF break and a bare LF break.
    const std::string text = word + " " + word + " " + word + "   \r\nshort  \nlast";
    const std::vector<std::string> lines = KvMemoLines(text, 254);
    // Two words plus a blank make 201 characters, which fits in 254; a third would make 302, so it
    // starts a new line. Trailing blanks are dropped, and both CR LF and LF end a line.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], word + " " + word);
    EXPECT_EQ(lines[1], word);
    EXPECT_EQ(lines[2], "short");
    EXPECT_EQ(lines[3], "last");
    // A blank-free run longer than the width is cut at 254, leaving 46 for a second line.
    EXPECT_EQ(KvMemoLines(std::string(300, 'b'), 254).size(), 2u); // a long word is cut
    EXPECT_TRUE(KvMemoLines("", 254).empty());
}

// The width is characters, not bytes, and no line ends inside a character.
TEST(AlertLayout, MemoLinesCountCharactersAndNeverSplitOne) {
    const struct {
        std::string text;
        std::size_t width;
        std::vector<std::string> lines;
    } cases[] = {
        {"Жанр Жанр", 4, {"Жанр", "Жанр"}},
        {"Жанр Жанр", 9, {"Жанр Жанр"}},
        {"ЖанрЖанр", 3, {"Жан", "рЖа", "нр"}},         // a long word is cut between characters
        {"日本語日本語", 4, {"日本語日", "本語"}},     // three bytes each
        {"a😀b😀c", 2, {"a😀", "b😀", "c"}},               // four bytes each
        {"e\u0301e\u0301", 2, {"e\u0301", "e\u0301"}}, // a combining mark is a character
    };
    // The streamed text and width label a failing case.
    for (const auto& c : cases)
        EXPECT_EQ(KvMemoLines(c.text, c.width), c.lines) << c.text << " in " << c.width;
}

// ---- the alert dialog --------------------------------------------------------------------------

TEST_F(Messages, AlertWithOnlyAMessage) {
    auto parent = std::make_shared<TWindow>();
    // Makes parent the default window for controls created later.
    SETWNDDEFAULT(parent);
    BoxDriver d({[](const Seen&) { press({kReturn}); }});
    EXPECT_EQ(ALERT("Only a message"), 1);
    // ALERT must restore the previous default afterwards.
    EXPECT_EQ(GETWNDDEFAULT(), parent); // the alert is no parent for later controls
    ASSERT_EQ(d.seen().size(), 1u);
    const Seen& s = d.seen()[0];
    EXPECT_EQ(s.title, "Attention");
    EXPECT_EQ(s.buttons(), std::vector<std::string>{"&OK"});
    const SeenChild* ok = s.child("BUTTON", "&OK");
    ASSERT_TRUE(ok);
    // The focus check shows the first button is the default when none is chosen.
    EXPECT_EQ(s.focus, ok->handle);
    EXPECT_GE(ok->rect.width(), 100);
    // The exclamation icon at (18, 20): the triangle's yellow inside.
    const Rgb p = client_pixel(s, 18 + 9, 20 + 26);
    EXPECT_GT(p.r, 240);
    EXPECT_LT(p.b, 30);
    // The message in the text area, one line ending in CR LF.
    EXPECT_TRUE(s.child("EDIT", "Only a message\r\n"));
}

// An icon file of one 32 x 32 image stored as a DIB: the left half red, the right half
// transparent by its mask.
std::vector<char> half_red_icon() {
    // Builds the icon file in memory, little-endian, in the order the icon format reads: header,
    // one directory entry, then the DIB.
    std::vector<char> b;
    // Appends the low byte, then the high byte.
    auto u16 = [&b](int v) {
        b.push_back(static_cast<char>(v & 0xFF));
        b.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    // Writes the low 16 bits first, then the high 16 bits, so the 32-bit value is little-endian
    // too.
    auto u32 = [&u16](int v) {
        u16(v & 0xFFFF);
        u16((v >> 16) & 0xFFFF);
    };
    // 32 × 32 pixels × 3 bytes = 3072 colour bytes. The mask has one bit per pixel, 4 bytes per
    // row, so 128 bytes. 40 header bytes bring the image to 3240.
    const int colours = 32 * 32 * 3, mask = 32 * 4, image = 40 + colours + mask;
    u16(0), u16(1), u16(1);                                    // icon file, one image
    b.push_back(32), b.push_back(32), u16(0), u16(1), u16(24); // 32 x 32, 24 bits
    // The image size, then its offset: the 6-byte file header plus one 16-byte directory entry is
    // 22.
    u32(image), u32(6 + 16);
    // The DIB header: 40 bytes long, width 32, height 64 because an icon's DIB height counts the
    // colour rows and mask rows together, one plane, 24 bits, no compression, then the colour byte
    // count.
    u32(40), u32(32), u32(64), u16(1), u16(24), u32(0), u32(colours), u32(0), u32(0), u32(0),
        u32(0);
    // Every pixel is written as blue 0, green 0, red 255, so the whole colour image is red; only
    // the mask leaves half of it visible.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            for (char c : {'\0', '\0', '\xFF'})
                b.push_back(c); // blue, green, red
    // In each mask row the first 16 bits are 0 (opaque) and the last 16 are 1 (transparent).
    for (int y = 0; y < 32; ++y)
        for (char m : {'\0', '\0', '\xFF', '\xFF'})
            b.push_back(m); // right half clear
    return b;
}

TEST_F(Messages, AlertShowsTheIconOfAnIconFile) {
    // The file goes in the test temporary directory so runs do not leave it elsewhere.
    const std::string path = ::testing::TempDir() + "korvel_alert_icon.ico";
    {
        const std::vector<char> bytes = half_red_icon();
        // The ofstream is a temporary, so it closes and flushes at the end of this statement,
        // before ALERT reads the file.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
    }
    BoxDriver d({[](const Seen&) { press({kReturn}); }});
    EXPECT_EQ(ALERT("With an icon", {}, std::nullopt, std::nullopt, Value(path)), 1);
    // Removed as soon as ALERT returns; the seen pictures were taken while the dialog was shown.
    std::remove(path.c_str());
    ASSERT_EQ(d.seen().size(), 1u);
    const Seen& s = d.seen()[0];
    // The icon at (18, 20): red where it is opaque, the dialog's face where its mask is clear.
    const Rgb red = client_pixel(s, 18 + 8, 20 + 16);
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.g, 0);
    EXPECT_EQ(red.b, 0);
    const Rgb clear = client_pixel(s, 18 + 24, 20 + 16), face = client_pixel(s, 4, 4);
    // std::tie compares all three channels as one tuple, so a mismatch prints the whole colour.
    EXPECT_EQ(std::tie(clear.r, clear.g, clear.b), std::tie(face.r, face.g, face.b));
}

TEST_F(Messages, AlertClosedOtherwiseAnswersZero) {
    // With buttons given, Esc closes the alert and answers 0 rather than a button number.
    BoxDriver d({[](const Seen&) { press({kEscape}); }});
    // One step shows Esc closed it at once.
    EXPECT_EQ(ALERT("Closing", {"&Yes", "&No"}), 0);
    EXPECT_EQ(d.steps_run(), 1u);
}

TEST_F(Messages, AlertAnswersTheButtonPressed) {
    // 'R' is the accelerator of "&Review", the third caption.
    BoxDriver d({[](const Seen&) { press({'R'}); }});
    // nDefault 2 puts the focus on "&Discard", yet the pressed key alone decides the answer 3.
    EXPECT_EQ(ALERT(Value(42), {"&Save", "&Discard", "&Review", "&Cancel"}, "Four", 2), 3);
    const Seen& s = d.seen()[0];
    EXPECT_EQ(s.title, "Four");
    ASSERT_TRUE(s.child("BUTTON", "&Discard"));
    EXPECT_EQ(s.focus, s.child("BUTTON", "&Discard")->handle);
    // The four buttons stand in one row, left to right, 7 pixels apart.
    std::vector<pf::Rect> r;
    for (const char* c : {"&Save", "&Discard", "&Review", "&Cancel"}) {
        ASSERT_TRUE(s.child("BUTTON", c));
        r.push_back(s.child("BUTTON", c)->rect);
    }
    for (std::size_t i = 1; i < r.size(); ++i) {
        EXPECT_EQ(r[i].top, r[0].top);
        EXPECT_EQ(r[i].left - r[i - 1].right, 7 - 1);
    }
}

TEST_F(Messages, AlertDefaultZeroFocusesTheTextAreaAndLongTextsScroll) {
    // Sixty lines, far taller than the 400-pixel cap, so the text area needs a vertical bar.
    std::string tall;
    for (int i = 0; i < 60; ++i)
        tall += "Line " + std::to_string(i) + "\r\n";
    BoxDriver d({[](const Seen&) { press({kEscape}); }});
    // nDefault 0 gives the focus to the text area; Esc then answers 0.
    EXPECT_EQ(ALERT(tall, {"&OK"}, std::nullopt, 0), 0);
    const SeenChild* f = d.seen()[0].focused();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->cls, "EDIT");
    EXPECT_TRUE(f->style & WS_VSCROLL);
    EXPECT_FALSE(f->style & WS_HSCROLL);
    // The capped height of the text area.
    EXPECT_EQ(f->rect.height(), 400);
}

TEST_F(Messages, AModelessDialogWithoutARegistrySlotIsAnAlert) {
    // Fills every free registry slot with made-up handles from 0x20000 on, keeping those REGDIALOG
    // accepted so each can be released later.
    std::vector<pf::Handle> fake;
    // The loop ends only when CANREGDIALOG reports no free slot.
    for (pf::Handle h = 0x20000; CANREGDIALOG(); ++h)
        if (REGDIALOG(h)) fake.push_back(h);
    auto dlg = std::make_shared<TDialog>();
    dlg->New(0, 0, 0, 0, "Modeless", Value{}, std::nullopt, false, std::nullopt, std::nullopt,
             std::nullopt, nullptr, nullptr, true, nullptr, nullptr, std::nullopt, 200, 100);
    auto b = std::make_shared<TButton>();
    b->New(10, 10, "&Ok", dlg, {}, 60, 24, std::nullopt, nullptr, false, true);
    BoxDriver d({[](const Seen&) { press({kReturn}); }});
    // With no slot left, activating the modeless dialog brings up the alert instead of showing the
    // dialog.
    dlg->Activate({}, {}, {}, false, {}, false);
    // Frees the slots again so later tests can register dialogs.
    for (pf::Handle h : fake)
        DEREGDIALOG(h);
    ASSERT_EQ(d.seen().size(), 1u);
    EXPECT_EQ(d.seen()[0].title, "Attention");
    EXPECT_TRUE(d.seen()[0].child("EDIT", "Not possible to create more non-modal Dialogs\r\n"));
    // Either no window was made or it stayed hidden.
    EXPECT_FALSE(dlg->hWnd && pf::is_visible(dlg->hWnd));
}

// ---- wait messages -----------------------------------------------------------------------------

TEST_F(Messages, WaitSecondsLetsTheTimePass) {
    const std::uint64_t before = pf::tick_count();
    WAITSECONDS(1.5);
    // The exact 1500 shows the wait advances the tick count by exactly the requested time, in
    // milliseconds.
    EXPECT_EQ(pf::tick_count() - before, 1500u);
}

TEST_F(Messages, WaitSecondsRefusesWhatIsNoTimeAndWaitsADayAtMost) {
    const struct {
        // The waits tried.
        double seconds;
        // The milliseconds the tick count must advance: 0 for NaN, infinities and negatives;
        // 86400000 (24 × 60 × 60 × 1000) for anything longer than a day.
        std::uint64_t ms;
    } cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
        {-std::numeric_limits<double>::infinity(), 0},
        {-3, 0},
        {1e300, 86400000},
        {90000, 86400000},
    };
    // Each wait is measured from its own starting tick.
    for (const auto& c : cases) {
        const std::uint64_t before = pf::tick_count();
        WAITSECONDS(c.seconds);
        EXPECT_EQ(pf::tick_count() - before, c.ms) << c.seconds;
    }
}

TEST_F(Messages, MsgRunShowsTheCaptionWhileTheActionRuns) {
    std::string caption;
    bool visible = false;
    const std::uint64_t before = pf::tick_count();
    // Both optional arguments are left out, so the default caption is used.
    MSGRUN(std::nullopt, std::nullopt, [&](TDialog& d) {
        caption = d.cMsg.value_or("");
        visible = pf::is_visible(d.hWnd);
    });
    EXPECT_EQ(caption, "Please, wait...");
    EXPECT_TRUE(visible);
    // Unchanged ticks show the action replaced the wait.
    EXPECT_EQ(pf::tick_count(), before); // the action given replaces the one-second wait
    MSGWAIT("Wait", "Title", 2);
    EXPECT_EQ(pf::tick_count() - before, 2000u);
    // Checks every top-level window, not only those named here.
    for (pf::Handle t : pf::top_level_windows())
        EXPECT_FALSE(pf::is_visible(t) && pf::is_dialog(t)); // both dialogs are gone
}

// A global, because the timer callback captures nothing.
bool g_timer_fired = false;

TEST_F(Messages, StopUntilHandlesMessagesUntilTheConditionHolds) {
    pf::CreateWindowArgs a;
    a.class_name = "STATIC";
    a.style = WS_POPUP;
    // A hidden popup STATIC window whose only role is to own the timer.
    const pf::Handle w = pf::create_window(a);
    ASSERT_NE(w, 0u);
    g_timer_fired = false;
    // Timer id 1 fires after 250 ticks.
    pf::set_timer(w, 1, 250,
                  [](pf::Handle, pf::Msg, std::uint64_t, std::uint64_t) { g_timer_fired = true; });
    int checks = 0;
    const std::uint64_t before = pf::tick_count();
    // STOPUNTIL keeps handling messages and asking the condition until it returns true.
    STOPUNTIL([&checks] {
        ++checks;
        return g_timer_fired;
    });
    EXPECT_TRUE(g_timer_fired);
    // At least two checks: one before the timer fired and one after.
    EXPECT_GE(checks, 2);
    EXPECT_GE(pf::tick_count() - before, 250u);
    pf::kill_timer(w, 1);
}

TEST_F(Messages, XPadCCentresWithBlanks) {
    const pf::Handle dc = pf::create_compatible_dc(0);
    pf::Size blank, text;
    // Both extents are measured with the same DC, so the expected padding matches XPADC's own
    // measure.
    pf::get_text_extent(dc, " ", &blank);
    pf::get_text_extent(dc, "abc", &text);
    // Room for the text plus ten blanks. The input's own blanks are trimmed first, so five go on
    // each side.
    const std::string padded = XPADC("  abc ", dc, text.width + 10 * blank.width);
    EXPECT_EQ(padded, std::string(5, ' ') + "abc" + std::string(5, ' '));
    // A width narrower than the text returns the text unpadded.
    EXPECT_EQ(XPADC("abc", dc, 1), "abc");
    // A width beyond the coordinate range pads no further than that range.
    const std::string far = XPADC("abc", dc, 100000000);
    // Any width past kMaxAlertWidth pads exactly as much as kMaxAlertWidth does.
    EXPECT_EQ(far, XPADC("abc", dc, kMaxAlertWidth));
    EXPECT_LE(static_cast<int>(far.size()) * blank.width, kMaxAlertWidth);
    pf::delete_dc(dc);
}

// ---- the push button ---------------------------------------------------------------------------

class Buttons : public HeadlessTest {
protected:
    // (0x00010000 lets a plain window move the focus between its controls.)
    std::shared_ptr<TWindow> make_main() {
        auto w = std::make_shared<TWindow>();
        // A white background and a visible popup. The remaining arguments are left unset, as
        // elsewhere in this file.
        w->New(0, 0, 299, 399, "Main", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | 0x00010000,
               nullptr, nullptr, nullptr, nullptr, std::nullopt, std::nullopt, 0, 0x00FFFFFF,
               nullptr, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
        return w;
    }
    static std::uint32_t type_of(const TButton& b) {
        // The low four style bits hold the Win32 button type: 0 for a push button, 1 for a default
        // push button.
        return static_cast<std::uint32_t>(pf::get_window_long(b.hWnd, GWL_STYLE)) & 0xF;
    }
};

TEST_F(Buttons, GeometryDefaults) {
    auto w = make_main();
    auto b = std::make_shared<TButton>();
    // Placed by row 2 and column 3 with the default size; the four edges below are what that
    // placement gives.
    b->New(2, 3, "Ok", w);
    EXPECT_EQ(b->nTop, 36);
    EXPECT_EQ(b->nLeft, 18);
    EXPECT_EQ(b->nBottom, 49);
    EXPECT_EQ(b->nRight, 48);
    auto c = std::make_shared<TButton>();
    // Ten characters give a button 60 pixels wide.
    c->New(0, 0, "0123456789", w);
    EXPECT_EQ(c->nRight - c->nLeft, 60);
}

TEST_F(Buttons, AClickDuringTheActionIsDropped) {
    auto w = make_main();
    int runs = 0;
    auto b = std::make_shared<TButton>();
    // The action clicks its own button again while it is still running.
    b->New(1, 1, "&Go", w, [&runs](TButton& self) {
        ++runs;
        self.Click(); // re-entry while the action runs
    });
    // The inner click is dropped, so the action runs once.
    b->Click();
    EXPECT_EQ(runs, 1);
    // lProcessing is cleared once the action ends, which lets the next click through.
    EXPECT_FALSE(b->lProcessing);
    b->Click();
    EXPECT_EQ(runs, 2);
}

TEST_F(Buttons, AFailingActionLeavesTheButtonUsable) {
    auto w = make_main();
    int runs = 0;
    auto b = std::make_shared<TButton>();
    b->New(1, 1, "&Go", w, [&runs](TButton&) {
        // Only the first run throws.
        if (++runs == 1) throw std::runtime_error("first click fails");
    });
    EXPECT_THROW(b->Click(), std::runtime_error);
    // The exception leaves Click, yet lProcessing is still cleared, so the button keeps working.
    EXPECT_FALSE(b->lProcessing);
    b->Click();
    EXPECT_EQ(runs, 2);
}

TEST_F(Buttons, WhenFalseRunsNothingAndCancelSkipsTheParentsWhen) {
    auto w = make_main();
    bool allowed = false;
    int runs = 0, parent_checks = 0;
    auto b = std::make_shared<TButton>();
    // The last argument is the when-condition; while it returns false, a click runs nothing.
    b->New(
        1, 1, "&Go", w, [&runs](TButton&) { ++runs; }, std::nullopt, std::nullopt, std::nullopt,
        nullptr, false, false, false, std::nullopt, false, [&allowed] { return allowed; });
    // A second button whose when-condition counts how often the window re-checks its controls.
    auto watcher = std::make_shared<TButton>();
    watcher->New(3, 1, "&W", w, {}, std::nullopt, std::nullopt, std::nullopt, nullptr, false, false,
                 false, std::nullopt, false, [&parent_checks] {
                     ++parent_checks;
                     return true;
                 });
    // The condition is false: no run, and lProcessing is not left set.
    b->Click();
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(b->lProcessing);
    allowed = true;
    parent_checks = 0;
    b->Click();
    EXPECT_EQ(runs, 1);
    // After a run the parent's controls re-check their conditions.
    EXPECT_GT(parent_checks, 0); // the parent's controls re-evaluate their conditions
    // lCancel skips that re-check, though the action itself still runs.
    b->lCancel = true;
    parent_checks = 0;
    b->Click();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(parent_checks, 0);
}

TEST_F(Buttons, DefaultLookFollowsTheFocusUnlessDefault) {
    auto w = make_main();
    auto a = std::make_shared<TButton>();
    a->New(1, 1, "&A", w, {}, 60, 24, std::nullopt, nullptr, true /* default */, true);
    auto b = std::make_shared<TButton>();
    b->New(40, 1, "&B", w, {}, 60, 24, std::nullopt, nullptr, false, true);
    EXPECT_TRUE(a->lDefault);
    // Focusing a non-default button gives it the default look until the focus moves away.
    b->SetFocus();
    SYSREFRESH();
    // SYSREFRESH lets the focus change be handled before the style is read.
    EXPECT_EQ(type_of(*b), 1u); // focused: shown as the default
    a->SetFocus();
    SYSREFRESH();
    EXPECT_EQ(type_of(*b), 0u); // b loses the default look
    b->SetFocus();
    SYSREFRESH();
    EXPECT_EQ(type_of(*a), 1u); // a keeps it: it is the default button
}

TEST_F(Buttons, EnterClicksAndArrowsMoveTheFocus) {
    auto w = make_main();
    int runs = 0;
    auto a = std::make_shared<TButton>();
    a->New(
        1, 1, "&A", w, [&runs](TButton&) { ++runs; }, 60, 24, std::nullopt, nullptr, false, true);
    auto b = std::make_shared<TButton>();
    b->New(40, 1, "&B", w, {}, 60, 24, std::nullopt, nullptr, false, true);
    a->SetFocus();
    SYSREFRESH();
    // KeyDown returns 0 for Return and only posts the click.
    EXPECT_EQ(a->KeyDown(kReturn, 0), HResult(0));
    // The action waits for the posted message, which the next SYSREFRESH handles.
    EXPECT_EQ(runs, 0); // posted, not run at once
    SYSREFRESH();
    EXPECT_EQ(runs, 1);
    // The parent records Return as its last key.
    EXPECT_EQ(w->nLastKey, kReturn);
    // Down moves the focus to the next button, and Left moves it back.
    a->KeyDown(0x28 /* Down */, 0);
    SYSREFRESH();
    EXPECT_EQ(pf::get_focus(), b->hWnd);
    b->KeyDown(0x25 /* Left */, 0);
    SYSREFRESH();
    EXPECT_EQ(pf::get_focus(), a->hWnd);
}

// ---- the text view and the list ----------------------------------------------------------------

TEST_F(Messages, ListKeepsRowsAndMovesTheSelection) {
    pf::register_text_controls();
    pf::CreateWindowArgs a;
    a.class_name = "LISTBOX";
    a.style = WS_POPUP | WS_VISIBLE | WS_VSCROLL;
    a.width = 200;
    a.height = 80;
    const pf::Handle list = pf::create_window(a);
    ASSERT_NE(list, 0u);
    // Rows keep the order they were added in.
    for (const char* row : {"one", "two", "three", "four", "five", "six", "seven", "eight"})
        pf::send_message(list, pf::list_box_msg::add_string, 0, reinterpret_cast<pf::LParam>(row));
    EXPECT_EQ(pf::send_message(list, pf::list_box_msg::get_count, 0, 0), 8);
    EXPECT_EQ(pf::send_message(list, pf::list_box_msg::get_cur_sel, 0, 0), -1);
    // Index 9 is past the eight rows: the selection is refused and -1 returned.
    EXPECT_EQ(pf::send_message(list, pf::list_box_msg::set_cur_sel, 9, 0), -1); // out of range
    // Row 6 lies below the 80-pixel view, so selecting it scrolls the list.
    pf::send_message(list, pf::list_box_msg::set_cur_sel, 6, 0);
    EXPECT_GT(pf::send_message(list, pf::list_box_msg::get_top_index, 0, 0), 0); // scrolled
    pf::send_message(list, WM_KEYDOWN, 0x24 /* Home */, 0);
    EXPECT_EQ(pf::send_message(list, pf::list_box_msg::get_cur_sel, 0, 0), 0);
    pf::send_message(list, WM_KEYDOWN, 0x28 /* Down */, 0);
    EXPECT_EQ(pf::list_box_text(list, 1), "two");
    EXPECT_EQ(pf::send_message(list, pf::list_box_msg::get_cur_sel, 0, 0), 1);
    EXPECT_EQ(pf::list_box_text(list, 8), std::nullopt);
    // delete_string returns the rows left. Deleting row 0 shifts the selected "two" down to index
    // 0.
    EXPECT_EQ(pf::send_message(list, pf::list_box_msg::delete_string, 0, 0), 7);
    // The selection follows its row rather than staying at index 1.
    EXPECT_EQ(pf::send_message(list, pf::list_box_msg::get_cur_sel, 0, 0), 0);
}

TEST_F(Messages, TextViewScrollsItsLines) {
    pf::register_text_controls();
    pf::CreateWindowArgs a;
    a.class_name = "EDIT";
    a.style =
        WS_POPUP | WS_VISIBLE | WS_VSCROLL | pf::edit_style::multi_line | pf::edit_style::read_only;
    a.width = 200;
    a.height = 60;
    std::string text;
    // Every line ends in CR LF, so an empty line follows the last.
    for (int i = 0; i < 20; ++i)
        text += "row\r\n";
    a.title = text;
    const pf::Handle edit = pf::create_window(a);
    ASSERT_NE(edit, 0u);
    pf::set_window_text(edit, text);
    // Twenty lines, each ended by CR LF, and the empty line after the last.
    EXPECT_EQ(pf::send_message(edit, pf::edit_msg::get_line_count, 0, 0), 21);
    // In a read-only view, Down scrolls the first visible line by one line per press.
    pf::send_message(edit, WM_KEYDOWN, 0x28 /* Down */, 0);
    pf::send_message(edit, WM_KEYDOWN, 0x28, 0);
    EXPECT_EQ(pf::send_message(edit, pf::edit_msg::get_first_visible_line, 0, 0), 2);
    pf::send_message(edit, WM_KEYDOWN, 0x23 /* End */, 0);
    const auto last = pf::send_message(edit, pf::edit_msg::get_first_visible_line, 0, 0);
    EXPECT_GT(last, 10);
    // Down at the last page scrolls no further.
    pf::send_message(edit, WM_KEYDOWN, 0x28, 0);
    EXPECT_EQ(pf::send_message(edit, pf::edit_msg::get_first_visible_line, 0, 0), last);
    // A typed character must leave the text exactly as it was.
    pf::send_message(edit, WM_CHAR, 'x', 0); // read-only
    EXPECT_EQ(pf::window_text(edit), text);
}

} // namespace
