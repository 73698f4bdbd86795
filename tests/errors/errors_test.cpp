// The error handler: the description line, the framework's numbered errors, the settled cases,
// the error dialog's buttons and choices, "Error.log" (against a golden file, with the system
// facts injected), the system facts themselves, and the road of an exception from a callback
// through the shared window procedure.
#include "classes/window.h"
#include "function/errlog.h"
#include "function/errsys.h"
#include "messages/box_driver.h"
#include "winapi/app.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

using namespace korvel;
using namespace korvel::testing;
namespace fs = std::filesystem;

namespace {

// Character code of the Escape key, pressed to answer a dialog.
constexpr int kEscape = 0x1B;

// Reads in binary so "\r\n" line ends are compared byte for byte. A file that cannot be opened
// yields an empty string.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Subsystem, subcode and description are fixed, so only the codes and the two flags vary between
// cases, and each message contains "BASE/1001  Something failed".
ErrorRecord record(int genCode, int osCode, bool canRetry, bool canDefault) {
    ErrorRecord e;
    e.genCode = genCode;
    e.osCode = osCode;
    e.subSystem = "BASE";
    e.subCode = 1001;
    e.description = "Something failed";
    e.canRetry = canRetry;
    e.canDefault = canDefault;
    return e;
}

// Fixed facts make the log text the same on every machine. Several values exercise the formats:
// 12345678 gets thousands separators, 3725.4 seconds reads "1 hours 2 mins 5 secs ", 512 MiB is
// expected as 513 megs, and a raw 2394.5 MHz becomes a nominal 2400.
KvErrorFacts fixed_facts() {
    KvErrorFacts f;
    f.cExePath = "/opt/app/bin/program";
    f.nExeSize = 12345678;
    f.nBits = 64;
    f.cTimeFromStart = KvElapsedText(3725.4);
    f.dToday = {2024, 2, 29};
    f.cTime = "23:59:58";
    f.cCpuName = "Test CPU @ 2.40GHz";
    f.nCpuMhz = KvNominalCpuSpeed(2394.5f);
    f.nMemoryBytes = 512ull * 1048576;
    f.cCompilerVersion = "Korvel 0.1 (test)";
    f.nOsMajor = 6;
    f.nOsMinor = 1;
    f.nOsBuild = 0;
    f.cOsExtra = "Linux 6.1.0-test x86_64";
    f.aTasks = {"Main window", "A dialog"};
    f.aClasses = {"TWINDOW", "TBUTTON"};
    f.nStaticVars = 17;
    f.nMemoryInUse = 1234567;
    f.nMemoryHighest = 7654321;
    return f;
}

// A headless session in a directory of its own, with the handler's way out and its viewer
// recorded instead of carried out.
class Errors : public HeadlessTest {
protected:
    // Each test gets a fresh directory named from the process id and the test name, and it is made
    // current so that "Error.log" is written there. The quit, viewer and facts hooks are swapped
    // for recorders and the old ones are kept. NETERR(false) clears a flag that an earlier test
    // may have set.
    void SetUp() override {
        HeadlessTest::SetUp();
        dir = fs::temp_directory_path() /
              ("korvel_errors_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        old_cwd = fs::current_path();
        fs::current_path(dir);
        old_quit = KvSetErrorQuit([this](int code) { quits.push_back(code); });
        old_viewer = KvSetErrorViewer([this](const std::string& p) { viewed.push_back(p); });
        old_facts = KvSetErrorFactsSource(&fixed_facts);
        NETERR(false);
    }
    // The hooks are restored and the working directory is changed back before the test directory
    // is removed.
    void TearDown() override {
        KvSetErrorQuit(old_quit);
        KvSetErrorViewer(old_viewer);
        KvSetErrorFactsSource(old_facts);
        fs::current_path(old_cwd);
        fs::remove_all(dir);
        HeadlessTest::TearDown();
    }
    fs::path dir, old_cwd;
    // Each exit code the handler asked for, in order; the process keeps running.
    std::vector<int> quits;
    // Each path the handler asked the viewer to open.
    std::vector<std::string> viewed;
    KvQuitFn old_quit;
    KvViewerFn old_viewer;
    KvErrorFactsFn old_facts;
};

// ---- the description line and the numbered errors ----------------------------------------------

TEST(ErrorMessage, Variants) {
    // General code 21 with OS code 2 gets a "(DOS Error 2)" prefix, and the filename takes the
    // operation's place after the colon.
    ErrorRecord dos = record(21, 2, false, true);
    dos.filename = "data.dbf";
    dos.operation = "OPEN";
    EXPECT_EQ(ERRORMESSAGE(dos), "(DOS Error 2) BASE/1001  Something failed: data.dbf");

    ErrorRecord op = record(1, 0, false, false);
    op.operation = "the operation";
    // With no filename, the operation follows the description.
    EXPECT_EQ(ERRORMESSAGE(op), "Error BASE/1001  Something failed: the operation");

    ErrorRecord warning = record(1, 0, false, false);
    // Severity 1 turns the leading word into "Warning".
    warning.severity = 1;
    EXPECT_EQ(ERRORMESSAGE(warning), "Warning BASE/1001  Something failed");

    ErrorRecord unknown = record(1, 0, false, false);
    unknown.subSystem.reset();
    unknown.subCode.reset();
    EXPECT_EQ(ERRORMESSAGE(unknown),
              "Error " + std::string(3, '?') + "/" + std::string(3, '?') + "  Something failed");

    // _KVGENERROR fills in the framework's text for number 6 and places the argument after the
    // colon.
    EXPECT_EQ(ERRORMESSAGE(*_KVGENERROR(6, "Class: X")),
              "Error Korvel/6  Cannot create window or control: Class: X");
}

TEST(FrameworkErrors, TheTableAndNothingOutsideIt) {
    const struct {
        int n;
        const char* description;
        int severity;
        const char* subsystem;
        int subcode;
    } rows[] = {{1, "Non defined Id", 3, "Korvel", 1},
                {2, "Duplicated Id", 3, "Korvel", 2},
                {3, "Cannot create Dialog Box", 3, "Korvel", 3},
                {4, "Memory Low", 1, "BASE", 5300},
                {5, "GPF occurred", 3, "Korvel", 5},
                {6, "Cannot create window or control", 3, "Korvel", 6}};
    for (const auto& r : rows) {
        const std::optional<ErrorRecord> e = _KVGENERROR(r.n, "op");
        ASSERT_TRUE(e);
        EXPECT_EQ(e->description, r.description);
        EXPECT_EQ(e->severity, r.severity);
        EXPECT_EQ(e->subSystem, r.subsystem);
        EXPECT_EQ(e->subCode, r.subcode);
        // canDefault holds exactly when severity is below 3. In this table that is only row 4,
        // Memory Low.
        EXPECT_EQ(e->canDefault, r.severity < 3);
        EXPECT_EQ(e->operation, "op");
    }
    // Numbers outside 1 to 6 give an empty optional.
    EXPECT_FALSE(_KVGENERROR(0));
    EXPECT_FALSE(_KVGENERROR(7));

    // The callback never gets an absent record: an unknown number calls nothing.
    int calls = 0;
    ErrorCallback old = SetErrorBlock([&calls](const ErrorRecord& e) {
        ++calls;
        // Returns 42 only for severity 1, so a 42 shows the callback ran for a warning record.
        return Value(e.severity == 1 ? 42 : 0);
    });
    EXPECT_TRUE(KvRaise(7).IsAbsent());
    EXPECT_EQ(calls, 0);
    // The 42 shows that the record raised here had severity 1, like row 4 of the table.
    EXPECT_EQ(__LOWMEMERROR(), Value(42));
    EXPECT_EQ(calls, 1);
    // The previous callback is put back so later tests see the usual handling.
    SetErrorBlock(old);
}

// ---- the settled cases -------------------------------------------------------------------------

TEST_F(Errors, SettledCasesShowNothingAndWriteNothing) {
    // No steps are given: the driver only records dialogs, so an empty seen() proves none was
    // shown.
    BoxDriver d({});
    // Each settled case returns at once. NETERR(false) returns the flag as it was left and clears
    // it for the next case: general code 5 leaves it false, while 21 with OS code 32, 21 with OS
    // code 5, and general code 40 each set it.
    EXPECT_EQ(ERRORDIALOG(record(5, 0, false, true)), Value(0));
    EXPECT_FALSE(NETERR());
    EXPECT_EQ(ERRORDIALOG(record(21, 32, false, true)), Value(false));
    EXPECT_TRUE(NETERR(false));
    EXPECT_EQ(ERRORDIALOG(record(21, 5, false, true)), Value(false));
    EXPECT_TRUE(NETERR(false));
    EXPECT_EQ(ERRORDIALOG(record(40, 0, false, true)), Value(false));
    EXPECT_TRUE(NETERR(false));
    EXPECT_TRUE(d.seen().empty());
    EXPECT_FALSE(fs::exists(dir / "Error.log"));
    EXPECT_TRUE(quits.empty());
}

TEST_F(Errors, AnOpenFailureOfAnotherKindIsShown) {
    // OS code 2 is not one of the settled open failures, so a dialog appears. 'D' picks Default,
    // the log is written, and NETERR stays false.
    BoxDriver d({[](const Seen&) { press({'D'}); }});
    EXPECT_EQ(ERRORDIALOG(record(21, 2, false, true)), Value(false));
    ASSERT_EQ(d.seen().size(), 1u);
    EXPECT_EQ(d.seen()[0].title, "Korvel for C++");
    EXPECT_FALSE(NETERR());
    EXPECT_TRUE(fs::exists(dir / "Error.log"));
}

// ---- the dialog's buttons ----------------------------------------------------------------------

TEST_F(Errors, ButtonLayoutsFollowWhatTheErrorAllows) {
    struct Expect {
        const char* caption;
        // Expected left edge of the button, in client pixels.
        int left; // pixels in the client area: dialog units x 2
        bool is_default;
    };
    const struct {
        bool retry, defaults;
        std::vector<Expect> buttons;
    } cases[] = {
        {false, false, {{"&Quit", 195, true}}},
        {true, false, {{"&Retry", 307, false}, {"&Quit", 82, false}}},
        {true, true, {{"&Retry", 45, false}, {"&Quit", 195, true}, {"&Default", 345, false}}},
        {false, true, {{"&Quit", 82, false}, {"&Default", 307, false}}},
    };
    for (const auto& c : cases) {
        // Every layout is answered with Escape, and each expects a single quit with code 1.
        BoxDriver d({[](const Seen&) { press({kEscape}); }});
        quits.clear();
        EXPECT_EQ(ERRORDIALOG(record(1, 0, c.retry, c.defaults)), Value(false));
        EXPECT_EQ(quits, std::vector<int>{1}); // Esc quits
        ASSERT_EQ(d.seen().size(), 1u);
        const Seen& s = d.seen()[0];
        // The window rectangle plus the client origin gives the client area's corner, so child
        // positions are measured from inside the frame.
        const int client_left = s.rect.left + s.client_origin.x;
        const int client_top = s.rect.top + s.client_origin.y;
        std::vector<std::string> captions;
        for (const SeenChild& b : s.children)
            if (b.cls == "BUTTON" && b.text.rfind("See ", 0) != 0) captions.push_back(b.text);
        ASSERT_EQ(captions.size(), c.buttons.size());
        for (const Expect& e : c.buttons) {
            const SeenChild* b = s.child("BUTTON", e.caption);
            ASSERT_TRUE(b) << e.caption;
            EXPECT_EQ(b->rect.left - client_left, e.left) << e.caption;
            // All choice buttons share one row, 324 pixels down.
            EXPECT_EQ(b->rect.top - client_top, 324) << e.caption;
            // 30 x 11 units; a push button's rectangle includes its far edges (one pixel more).
            EXPECT_EQ(b->rect.width(), 60 + 1);
            EXPECT_EQ(b->rect.height(), 22 + 1);
            // In the low four bits of a button's style, 1 is the default push-button style.
            EXPECT_EQ((b->style & 0xF) == 1, e.is_default) << e.caption;
        }
        const SeenChild* list = nullptr;
        for (const SeenChild& ch : s.children)
            if (ch.cls == "LISTBOX") list = &ch;
        ASSERT_TRUE(list);
        // The stack list has the same geometry whatever the buttons are.
        EXPECT_EQ(list->rect.left - client_left, 6);
        EXPECT_EQ(list->rect.top - client_top, 66);
        EXPECT_EQ(list->rect.width(), 440);
        EXPECT_EQ(list->rect.height(), 254);
        EXPECT_TRUE(s.child("STATIC", "&Stack List"));
        EXPECT_TRUE(s.child("STATIC", "   Error description: Error BASE/1001  Something failed"));
    }
}

TEST_F(Errors, WhatEachChoiceDoes) {
    {
        // 'Q' quits with code 1 even when Retry and Default are allowed.
        BoxDriver d({[](const Seen&) { press({'Q'}); }});
        EXPECT_EQ(ERRORDIALOG(record(1, 0, true, true)), Value(false));
        EXPECT_EQ(quits, std::vector<int>{1});
    }
    quits.clear();
    {
        // 'D' returns false and asks for no quit.
        BoxDriver d({[](const Seen&) { press({'D'}); }});
        EXPECT_EQ(ERRORDIALOG(record(1, 0, true, true)), Value(false));
        EXPECT_TRUE(quits.empty());
    }
    {
        // Retry before the message loop runs cannot help: the program ends.
        BoxDriver d({[](const Seen&) { press({'R'}); }});
        EXPECT_EQ(ERRORDIALOG(record(1, 0, true, true)), Value(false));
        EXPECT_EQ(quits, std::vector<int>{1});
    }
    quits.clear();
    {
        // With the message loop marked as running, Retry returns true and nothing quits.
        KvSetLoopRunning(true);
        BoxDriver d({[](const Seen&) { press({'R'}); }});
        EXPECT_EQ(ERRORDIALOG(record(1, 0, true, true)), Value(true));
        // The flag is reset so later tests start with the loop not running.
        KvSetLoopRunning(false);
        EXPECT_TRUE(quits.empty());
    }
}

TEST_F(Errors, AnErrorInsideTheHandlerEndsTheProgramAtOnce) {
    Value inner;
    std::vector<int> quits_seen_inside;
    // The first dialog's step raises a second error while that dialog is still open. The nested
    // call returns false at once and asks to quit with code 1 without showing anything. 'D' then
    // closes the outer dialog.
    BoxDriver d({[&](const Seen&) {
                     inner = ERRORDIALOG(record(1, 0, false, true));
                     quits_seen_inside = quits;
                     press({'D'});
                 },
                 // Would answer a second dialog, if the handler showed one.
                 [](const Seen&) { press({'D'}); }});
    EXPECT_EQ(ERRORDIALOG(record(1, 0, false, true)), Value(false));
    EXPECT_EQ(inner, Value(false));
    EXPECT_EQ(quits_seen_inside, std::vector<int>{1});
    EXPECT_EQ(d.seen().size(), 1u); // no second dialog
    // The guard is down again afterwards.
    BoxDriver again({[](const Seen&) { press({'D'}); }});
    EXPECT_EQ(ERRORDIALOG(record(1, 0, false, true)), Value(false));
    EXPECT_EQ(again.seen().size(), 1u);
}

TEST_F(Errors, AnErrorFromAnotherWindowWhileTheDialogIsOpenIsLoggedBeforeTheEnd) {
    auto other = std::make_shared<TWindow>();
    other->New(0, 0, 99, 99, "Other", WS_POPUP | WS_VISIBLE, nullptr, nullptr, nullptr, nullptr,
               std::nullopt, std::nullopt, std::nullopt, std::nullopt, nullptr, std::nullopt,
               std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
    // Another window's handler fails while the first error's dialog runs its loop.
    other->bLClicked = [](int, int, int, TWindow&) { throw std::runtime_error("second failure"); };
    std::string log_while_open;
    BoxDriver d({[&](const Seen&) {
                     // The log already holds the first report while the dialog is open, so it is
                     // written before the dialog shows.
                     log_while_open = read_file(dir / "Error.log");
                     pf::send_message(other->hWnd, WM_LBUTTONDOWN, 0, 0);
                     press({'D'});
                 },
                 [](const Seen&) { press({'D'}); }});
    ErrorRecord first = record(1, 0, false, true);
    first.description = "first failure";
    // With ERRORDIALOG installed as the callback, the exception from the click goes to the same
    // handler while the handler is already active.
    const ErrorCallback old = SetErrorBlock(&ERRORDIALOG);
    EXPECT_EQ(ERRORDIALOG(first), Value(false));
    SetErrorBlock(old);
    EXPECT_EQ(quits, std::vector<int>{1}); // the second error ended the program
    EXPECT_EQ(d.seen().size(), 1u);        // without a dialog of its own
    const std::string log = read_file(dir / "Error.log");
    // The first report stays as it was; the second follows it after an empty line.
    ASSERT_FALSE(log_while_open.empty());
    // The first report is untouched. The rest starts with an empty line and the "Application"
    // heading, gives the exception as "C++/0", and does not repeat the first description.
    EXPECT_EQ(log.substr(0, log_while_open.size()), log_while_open);
    const std::string rest = log.substr(log_while_open.size());
    EXPECT_EQ(rest.rfind("\r\nApplication\r\n", 0), 0u);
    EXPECT_NE(rest.find("   Error description: Error C++/0  second failure\r\n"),
              std::string::npos);
    EXPECT_EQ(rest.find("first failure"), std::string::npos);
}

TEST_F(Errors, AWindowMadeWithoutMakeSharedIsAFrameworkErrorSayingWhatToDo) {
    BoxDriver d({[](const Seen&) { press({'Q'}); }});
    // The callback in effect before KorvelStart is saved here and restored after it.
    const ErrorCallback old = GetErrorBlock();
    KorvelStart(0, nullptr, [](const std::vector<std::string>&) {
        // A window on the stack has no owning shared_ptr, so New fails and reports framework error
        // 6.
        TWindow w; // on the stack: the framework cannot keep it
        w.New(0, 0, 99, 99, "Stack", WS_POPUP, nullptr, nullptr, nullptr, nullptr, std::nullopt,
              std::nullopt, std::nullopt, std::nullopt, nullptr, std::nullopt, std::nullopt,
              std::nullopt, std::nullopt, std::nullopt, true);
    });
    SetErrorBlock(old);
    ASSERT_EQ(d.seen().size(), 1u);
    EXPECT_EQ(quits, std::vector<int>{1});
    const std::string& texts = d.seen()[0].texts;
    EXPECT_NE(texts.find("Error Korvel/6  Cannot create window or control: a TWindow was made "
                         "without std::make_shared: make it with auto o = "
                         "std::make_shared<TWindow>();"),
              std::string::npos)
        << texts;
    // The message explains what to do, and the library's bad_weak_ptr text does not leak into it.
    EXPECT_EQ(texts.find("bad_weak_ptr"), std::string::npos);
    EXPECT_NE(read_file(dir / "Error.log").find("Cannot create window or control"),
              std::string::npos);
}

// ---- the log -----------------------------------------------------------------------------------

ErrorRecord golden_record() {
    // The arguments cover each kind of value, and the frames include one with no routine name,
    // which the log omits.
    ErrorRecord e = record(1, 0, true, true);
    e.operation = "APPEND";
    e.args = {Value(1),           Value("two"), Value(true), Value(Date{2024, 1, 5}),
              Value(ValueList{}), Value()};
    e.aFrames = {{"FAILINGACTION", "main.cpp", 64},
                 {"TButton:Click", "button.cpp", 102},
                 {"", "hidden.cpp", 1}, // no routine name: left out
                 {"MAIN", "app.cpp", 119}};
    return e;
}

// The golden file is written by hand, line by line from the log's line formats and the facts
// above; it is never regenerated from the handler's output.
TEST_F(Errors, TheLogMatchesTheGoldenFile) {
    // The golden file lives under the directory given by KORVEL_TEST_DATA.
    const fs::path golden = fs::path(KORVEL_TEST_DATA) / "errors" / "Error.golden.log";
    BoxDriver d({[](const Seen&) { press({'D'}); }});
    // The handler writes the log before its dialog appears; 'D' closes the dialog.
    ERRORDIALOG(golden_record());
    const std::string written = read_file(dir / "Error.log");
    EXPECT_EQ(written, read_file(golden));
    // The memory section, from its line formats: the static variables, an empty line, then the
    // two figures right-aligned in ten positions.
    const std::string memory = "Memory Analysis\r\n===============\r\n"
                               "      17 Static variables\r\n"
                               "\r\n"
                               "   Dynamic memory consume:\r\n"
                               "      Actual  Value:    1234567 bytes\r\n"
                               "      Highest Value:    7654321 bytes\r\n";
    ASSERT_GE(written.size(), memory.size());
    EXPECT_EQ(written.substr(written.size() - memory.size()), memory);
    // Facts the layout makes visible.
    EXPECT_NE(written.find("   Size: 12,345,678 bytes\r\n"), std::string::npos);
    EXPECT_NE(written.find("   Hardware memory: 513 megs\r\n"), std::string::npos);
    // The elapsed text keeps a trailing space after "secs".
    EXPECT_NE(written.find("   Time from start: 1 hours 2 mins 5 secs \r\n"), std::string::npos);
    // The dialog lists the same stack lines.
    ASSERT_EQ(d.seen().size(), 1u);
}

TEST(ErrorLog, TheArgsLineFollowsTheArgumentList) {
    const struct {
        Opt<ValueList> args;
        // An empty string means no Args line appears at all.
        const char* lines; // between the description line and the stack section
    } cases[] = {
        {std::nullopt, ""},
        {ValueList{}, "   Args:\r\n"},
        {ValueList{Value(7)}, "   Args:\r\n     [   1] = N   7\r\n"},
    };
    for (const auto& c : cases) {
        ErrorRecord e = record(1, 0, false, false);
        e.args = c.args;
        const std::string text = KvErrorLogText(e, fixed_facts());
        // The slice runs from the end of the description line to the stack heading.
        const std::string from = "Something failed\r\n", to = "\r\nStack Calls\r\n";
        const auto a = text.find(from), b = text.find(to);
        ASSERT_NE(a, std::string::npos);
        ASSERT_NE(b, std::string::npos);
        EXPECT_EQ(text.substr(a + from.size(), b - a - from.size()), c.lines) << c.lines;
    }
}

TEST(ErrorLog, TheStackListsCallLevelsTwoTo73) {
    // Frames from the raiser outward: the raiser is call level 2, so the 72nd frame is level 73.
    ErrorRecord e = record(1, 0, false, false);
    // A hundred frames, where frame 3 has no name. Only frames 1 to 72 are listed; frame 3 still
    // takes its level, so 71 lines are expected.
    for (int i = 1; i <= 100; ++i)
        e.aFrames.push_back(
            {i == 3 ? "" : "F" + std::to_string(i), "m.cpp", static_cast<unsigned>(i)});
    std::vector<std::string> expected;
    for (int i = 1; i <= 72; ++i)
        if (i != 3)
            expected.push_back("Called from: m.cpp => F" + std::to_string(i) + "(" +
                               std::to_string(i) + ")");
    EXPECT_EQ(KvStackLines(e), expected);
    // The variables section names the same levels.
    const std::string text = KvErrorLogText(e, fixed_facts());
    // The variables section heads each level with the routine name indented by three spaces: F72
    // is the last, and F73 appears nowhere.
    EXPECT_NE(text.find("\r\n   F72\r\n"), std::string::npos);
    EXPECT_EQ(text.find("\r\n   F73\r\n"), std::string::npos);
    EXPECT_EQ(text.find("F73("), std::string::npos);
}

TEST_F(Errors, SizesAndMemoryBeyondThirtyTwoBits) {
    KvErrorFacts f = fixed_facts();
    // 5,000,000,000 does not fit in 32 bits, and 64 GiB is 65536 MiB, shown as 65537 megs, the
    // same plus one as 512 MiB showing as 513.
    f.nExeSize = 5'000'000'000ull;
    f.nMemoryBytes = 64ull << 30;
    const std::string text = KvErrorLogText(record(1, 0, false, false), f);
    EXPECT_NE(text.find("   Size: 5,000,000,000 bytes\r\n"), std::string::npos);
    EXPECT_NE(text.find("   Hardware memory: 65537 megs\r\n"), std::string::npos);
}

TEST_F(Errors, ALogThatCannotBeWrittenIsSaidSo) {
    // A directory at the log's path makes writing fail. The dialog says so and disables its "See
    // Error.log file" button.
    fs::create_directory(dir / "Error.log"); // a directory where the file should go
    BoxDriver d({[](const Seen&) { press({'D'}); }});
    EXPECT_EQ(ERRORDIALOG(record(1, 0, false, true)), Value(false));
    ASSERT_EQ(d.seen().size(), 1u);
    const Seen& s = d.seen()[0];
    EXPECT_NE(s.texts.find("(Error.log could not be written)"), std::string::npos);
    const SeenChild* see = s.child("BUTTON", "See Error.log file");
    ASSERT_TRUE(see);
    EXPECT_TRUE(see->style & WS_DISABLED);
}

TEST_F(Errors, TheViewerOpensTheFileThatWasWritten) {
    BoxDriver d({[](const Seen& s) {
                     const SeenChild* see = s.child("BUTTON", "See Error.log file");
                     ASSERT_TRUE(see);
                     // Clicks the middle of the "See" button with an injected press and release.
                     // The second step's 'D' closes the dialog.
                     const pf::Point p{(see->rect.left + see->rect.right) / 2,
                                       (see->rect.top + see->rect.bottom) / 2};
                     pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Press, p);
                     pf::inject_button(pf::MouseButton::Left, pf::ButtonAction::Release, p);
                 },
                 [](const Seen&) { press({'D'}); }});
    ERRORDIALOG(record(1, 0, false, true));
    // Two steps ran, so the dialog was still open after the viewer was called.
    EXPECT_EQ(d.steps_run(), 2u); // the dialog stayed open after the viewer
    ASSERT_EQ(viewed.size(), 1u);
    EXPECT_EQ(fs::path(viewed[0]).filename(), "Error.log");
    // equivalent compares the files themselves, not the spelling of the two paths.
    EXPECT_TRUE(fs::equivalent(viewed[0], dir / "Error.log"));
}

// ---- facts and helpers -------------------------------------------------------------------------

TEST(ErrorFacts, CpuSpeedRounding) {
    const struct {
        float raw;
        int mhz;
    } cases[] = {{2394.5f, 2400}, {666.4f, 667}, {1266.0f, 1266}, {133.0f, 133},
                 {90.0f, 83},     {76.0f, 75},   {30.0f, 30},     {2998.7f, 3000}};
    for (const auto& c : cases)
        EXPECT_EQ(KvNominalCpuSpeed(c.raw), c.mhz) << c.raw;
}

TEST(ErrorFacts, TimeFromStart) {
    const Date d{2024, 2, 28};
    // On the same date the result is the difference: 3825.4 - 100 = 3725.4.
    EXPECT_EQ(KvSecondsSince(d, 100, d, 3825.4), 3725.4);
    // Across midnight: the rest of the first day, then the time of the next.
    EXPECT_EQ(KvSecondsSince(d, 86000, {2024, 2, 29}, 100), 399 + 100);
    EXPECT_EQ(KvSecondsSince({2024, 2, 28}, 0, {2024, 3, 1}, 10), 86399 + 86399 + 10);
    // A date or clock that went backwards gives 0 rather than a negative time.
    EXPECT_EQ(KvSecondsSince(d, 500, {2024, 2, 27}, 900), 0); // the date went backwards
    EXPECT_EQ(KvSecondsSince(d, 500, d, 495), 0);             // the clock stepped back 5 s
    // Negative seconds print as all zeros.
    EXPECT_EQ(KvElapsedText(-5), "0 hours 0 mins 0 secs ");
    EXPECT_EQ(KvElapsedText(3725.4), "1 hours 2 mins 5 secs ");
    EXPECT_EQ(KvElapsedText(0), "0 hours 0 mins 0 secs ");
}

TEST(ErrorFacts, PicturesTypeLettersAndValueTexts) {
    EXPECT_EQ(KvPictureThousands(1234567), "1,234,567");
    // The field is at least nine characters wide, so 12345 gets three leading spaces; longer
    // numbers are not cut.
    EXPECT_EQ(KvPictureThousands(12345), "   12,345");
    EXPECT_EQ(KvPictureThousands(0), "        0");
    EXPECT_EQ(KvPictureThousands(12345678), "12,345,678");
    EXPECT_EQ(CGETINFO(Value("abc")), "\"abc\"");
    EXPECT_EQ(CGETINFO(Value(ValueList{Value(1), Value(2)})), "Len:    2");
    EXPECT_EQ(CGETINFO(Value(std::make_shared<TWindow>())), "Class: TWINDOW");
    EXPECT_EQ(CGETINFO(Value(2.5)), "2.5");
    // A logical true shows as ".T.".
    EXPECT_EQ(CGETINFO(Value(true)), ".T.");
    const ValueFn fn = [](const ValueList&) { return Value(); };
    const std::string letters = {
        KvValType(Value("a")),         KvValType(Value(1)),
        KvValType(Value(true)),        KvValType(Value(Date{2000, 1, 1})),
        KvValType(Value(ValueList{})), KvValType(Value(std::make_shared<TWindow>())),
        KvValType(Value(fn)),          KvValType(Value())};
    // One letter per value, in order: text C, number N, logical L, date D, list A, window O,
    // function B, empty U.
    EXPECT_EQ(letters, "CNLDAOBU");
}

TEST_F(Errors, TasksListEachTitleOnce) {
    auto make = [](const char* title) {
        pf::CreateWindowArgs a;
        a.class_name = "#32770";
        a.title = title;
        a.style = WS_POPUP;
        return pf::create_window(a);
    };
    // Created with the dialog class "#32770"; the untitled one tests that empty titles are
    // skipped.
    for (const char* t : {"", "Alpha", "Al", "Beta"})
        ASSERT_NE(make(t), 0u);
    // Top of the Z order first: "Beta", "Al", "Alpha" (not under "Al"), and "" is left out.
    EXPECT_EQ(GETTASKS(), (std::vector<std::string>{"Beta", "Al", "Alpha"}));
}

TEST(ErrorFacts, TheRunningProgramsFacts) {
    // An empty source makes KvGatherErrorFacts read the running process instead of fixed values.
    KvSetErrorFactsSource({});
    const KvErrorFacts f = KvGatherErrorFacts();
    // On Linux, /proc/self/exe links to the running executable.
    EXPECT_EQ(fs::path(f.cExePath), fs::read_symlink("/proc/self/exe"));
    EXPECT_EQ(f.nExeSize, fs::file_size(f.cExePath));
    EXPECT_EQ(f.nBits, static_cast<int>(sizeof(void*) * 8));
    EXPECT_GT(f.nMemoryBytes, 0u);
    EXPECT_GT(f.nMemoryHighest, 0u);
    EXPECT_EQ(f.cOsExtra.rfind("Linux ", 0), 0u);
    EXPECT_GT(f.nCpuMhz, 0);
}

// ---- an exception from a callback --------------------------------------------------------------

TEST_F(Errors, ACallbackErrorReachesTheHandlerAndMayBeRetried) {
    auto w = std::make_shared<TWindow>();
    w->New(0, 0, 99, 99, "W", WS_POPUP | WS_VISIBLE, nullptr, nullptr, nullptr, nullptr,
           std::nullopt, std::nullopt, std::nullopt, std::nullopt, nullptr, std::nullopt,
           std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
    int runs = 0;
    w->bLClicked = [&runs](int, int, int, TWindow&) {
        // KvScope adds a frame named THROWER, so it is the first stack line.
        KvScope scope("THROWER");
        ++runs;
        throw std::runtime_error("callback failed");
    };
    std::vector<ErrorRecord> seen;
    ErrorCallback old = SetErrorBlock([&seen](const ErrorRecord& e) {
        seen.push_back(e);
        // Returning true asks for a retry, so the click handler runs twice. The tries count is 0
        // on the first report and 1 on the second.
        return Value(seen.size() == 1); // retry once, then the default
    });
    pf::send_message(w->hWnd, WM_LBUTTONDOWN, 0, 0);
    SetErrorBlock(old);
    EXPECT_EQ(runs, 2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].description, "callback failed");
    EXPECT_TRUE(seen[0].canRetry);
    EXPECT_TRUE(seen[0].canDefault);
    EXPECT_EQ(seen[0].tries, 0);
    EXPECT_EQ(seen[1].tries, 1);
    const std::vector<std::string> stack = KvStackLines(seen[0]);
    ASSERT_GE(stack.size(), 2u);
    EXPECT_EQ(stack[0].rfind("Called from: errors_test.cpp => THROWER(", 0), 0u) << stack[0];
    // The frame after THROWER is _KVH from native.cpp, the shared window procedure the click
    // passed through.
    EXPECT_EQ(stack[1].rfind("Called from: native.cpp => _KVH(", 0), 0u);
}

} // namespace
