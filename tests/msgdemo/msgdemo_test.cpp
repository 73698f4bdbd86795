// msgdemo end to end: the program runs as its own process, driven by input scripts; the boxes it
// shows are checked on its window-tree dumps and screen pictures, the failing action on its
// error dialog, "Error.log" and its exit code.
#include "platform/gfx/png_file.h"
#include "platform/gfx/surface.h"
#include "support/child_program.h"
#include "x11/xvfb_server.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
namespace gfx = korvel::platform::gfx;

namespace {

struct Outcome {
    int exit_code = -1; // -1: killed or did not end in time
    std::string out, err;
};

// Opens in binary mode so the "\r\n" line ends the tests look for stay intact; a missing file
// gives an empty string, which makes the later find checks fail rather than throw.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class MsgDemo : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name make the directory unique per run and per test;
        // remove_all first clears anything left by an earlier run that got the same name.
        dir = fs::temp_directory_path() /
              ("korvel_msgdemo_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs msgdemo in the test's directory; `display` empty means headless.
    Outcome run(const std::vector<std::string>& args, const std::string& display = {}) {
        Outcome o;
        // The program's output goes to files in dir and is read back from "stdout.txt" and
        // "stderr.txt" once it has ended, so a failing assert can print what it wrote.
        o.exit_code = korvel_test::run_program(KORVEL_MSGDEMO, dir, args, display,
                                               korvel_test::ProgramOutput::ToFile);
        o.out = read_file(dir / "stdout.txt");
        o.err = read_file(dir / "stderr.txt");
        return o;
    }
    Outcome play(const std::string& script, const std::string& display = {}) {
        // The script lands in the test directory, and the program runs there, so the relative
        // "script.txt" argument resolves; "--headless" goes in front only when no display is
        // given.
        std::ofstream(dir / "script.txt", std::ios::binary) << script;
        std::vector<std::string> args{"--replay", "script.txt"};
        if (display.empty()) args.insert(args.begin(), "--headless");
        return run(args, display);
    }

    // The lines of a window-tree dump.
    struct Line {
        int depth = 0;
        std::string cls, text;
        int id = 0;
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    // Lines that fail the pattern are skipped, which includes the continuation lines of a
    // multi-line text. Depth is the leading spaces divided by two, so "  BUTTON id=1 visible=1
    // rect=10,20,90,44 text=\"OK\"" gives depth 1, class BUTTON, id 1, rect 10,20,90,44 and text
    // OK. The captures are numbered in pattern order, but the initializer follows the field order:
    // text is m[8] and id is m[3].
    std::vector<Line> dump(const std::string& file) {
        std::vector<Line> lines;
        std::istringstream in(read_file(dir / file));
        std::string s;
        static const std::regex re(
            R"(^( *)(\S+) id=(-?\d+) visible=\d rect=(-?\d+),(-?\d+),(-?\d+),(-?\d+) text="(.*)\")"
            R"(( checked=\d| selected=[\d,]*)?$)"); // a button's or list's value may follow
        while (std::getline(in, s)) {
            std::smatch m;
            if (!std::regex_match(s, m, re)) continue;
            lines.push_back({static_cast<int>(m[1].length()) / 2, m[2], m[8], std::stoi(m[3]),
                             std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6]), std::stoi(m[7])});
        }
        return lines;
    }
    // Returns the first line with that class and text, in dump order, or nothing.
    static std::optional<Line> find(const std::vector<Line>& lines, const std::string& cls,
                                    const std::string& text) {
        for (const Line& l : lines)
            if (l.cls == cls && l.text == text) return l;
        return std::nullopt;
    }
    gfx::Surface picture(const std::string& file) { return gfx::read_png((dir / file).string()); }
    struct Rgb {
        int r, g, b;
    };
    static Rgb at(const gfx::Surface& s, int x, int y) {
        const std::uint32_t p = s.pixel(x, y);
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                static_cast<int>(p & 0xFF)};
    }

    fs::path dir;
};

// Tab presses from the first button to the button with index n.
std::string tabs(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "key Tab\n";
    return s;
}

TEST_F(MsgDemo, TheTourGetsEveryAnswerAndWritesTheLog) {
    // With no arguments the program runs its tour, and the counters it prints to stdout are
    // checked whole. rfind with position 0 tests that the log starts with the application header.
    const Outcome o = run({});
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_NE(o.out.find("boxes 5 yesno 1 alert 2 fail-calls 2 fail-done 1 beeps 5"),
              std::string::npos)
        << o.out;
    EXPECT_TRUE(fs::exists(dir / "msgdemo.png"));
    const std::string log = read_file(dir / "Error.log");
    EXPECT_EQ(log.rfind("Application\r\n===========\r\n   Path and name: ", 0), 0u);
    EXPECT_NE(log.find("   Error description: Error C++/0  The disk in drive Q: is not ready (a "
                       "failure on purpose)\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("\r\nStack Calls\r\n===========\r\n   Called from: main.cpp => "
                       "FAILINGACTION("),
              std::string::npos);
    EXPECT_NE(log.find("   Windows total applications running: "), std::string::npos);
}

TEST_F(MsgDemo, EachBoxShowsItsTitleTextIconAndButtons) {
    const struct {
        int button;
        const char* title;
        const char* text;
        std::vector<std::string> buttons;
        Rgb icon; // at (8, 16) of the icon
    } boxes[] = {
        {0,
         "Information",
         "Korvel can talk to you.\nThis is an information box.",
         {"OK"},
         {0, 96, 208}},
        {2, "Stop", "The operation cannot go on.", {"OK"}, {220, 32, 32}},
        {3, "Select an option", "Do you like message boxes?", {"&Yes", "&No"}, {0, 96, 208}},
    };
    for (const auto& b : boxes) {
        // The dump and snapshot are taken while the box is open, so its windows and pixels are in
        // them.
        const Outcome o = play(tabs(b.button) +
                               "key Return\ndump box.txt\nsnapshot box.png\nkey Escape\nkey N\n");
        ASSERT_EQ(o.exit_code, 0) << o.err;
        const auto lines = dump("box.txt");
        const auto box = find(lines, "#32770", b.title);
        ASSERT_TRUE(box) << b.title;
        std::vector<std::string> buttons;
        std::optional<Line> icon;
        bool text = false;
        for (const Line& l : lines) {
            // Only depth-1 windows whose horizontal span lies inside the box are kept, which
            // filters out the main window's own buttons; the vertical extent is not checked. The
            // box's icon is the STATIC window with id 20.
            if (l.depth != 1 || l.left < box->left || l.right > box->right) continue;
            if (l.cls == "BUTTON") buttons.push_back(l.text);
            if (l.cls == "STATIC" && l.id == 20) icon = l;
        }
        // Texts of several lines span lines of the dump: looked for in the whole of it.
        text = read_file(dir / "box.txt").find(std::string("text=\"") + b.text + "\"\n") !=
               std::string::npos;
        EXPECT_EQ(buttons, b.buttons) << b.title;
        EXPECT_TRUE(text) << b.title;
        ASSERT_TRUE(icon) << b.title;
        const gfx::Surface s = picture("box.png");
        // Uses the dump's window coordinates directly as picture coordinates; each channel may
        // differ by up to 8 from the table.
        const Rgb p = at(s, icon->left + 8, icon->top + 16);
        EXPECT_NEAR(p.r, b.icon.r, 8) << b.title;
        EXPECT_NEAR(p.g, b.icon.g, 8) << b.title;
        EXPECT_NEAR(p.b, b.icon.b, 8) << b.title;
    }
}

TEST_F(MsgDemo, TheAlertHasFourButtonsInARow) {
    // tabs(5) reaches the sixth button; the C key answers the four-button box.
    const Outcome o = play(tabs(5) + "key Return\ndump four.txt\nkey C\n");
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_NE(o.out.find("alert 4"), std::string::npos) << o.out;
    const auto lines = dump("four.txt");
    ASSERT_TRUE(find(lines, "#32770", "Four buttons"));
    std::vector<Line> row;
    for (const char* c : {"&Save", "&Discard", "&Review", "&Cancel"}) {
        const auto b = find(lines, "BUTTON", c);
        ASSERT_TRUE(b) << c;
        row.push_back(*b);
    }
    // Every button shares the first one's top and width, and each starts right of the previous
    // one's right edge, so they are in Save, Discard, Review, Cancel order from left to right,
    // with gaps between them.
    for (std::size_t i = 1; i < row.size(); ++i) {
        EXPECT_EQ(row[i].top, row[0].top);
        EXPECT_EQ(row[i].right - row[i].left, row[0].right - row[0].left);
        EXPECT_GT(row[i].left, row[i - 1].right);
    }
    // The dumped text keeps "\r\n" line breaks, including a trailing one.
    EXPECT_NE(read_file(dir / "four.txt")
                  .find("text=\"The document has changed.\r\nWhat should happen to the "
                        "changes?\r\n\""),
              std::string::npos);
}

TEST_F(MsgDemo, TheFailingActionShowsTheErrorDialog) {
    // tabs(6) reaches the failing action; D picks Default on the error dialog.
    const Outcome o = play(tabs(6) + "key Return\ndump err.txt\nsnapshot err.png\nkey D\n");
    ASSERT_EQ(o.exit_code, 0) << o.err;
    // Default: the program goes on; the action ran once and did not get through.
    EXPECT_NE(o.out.find("fail-calls 1 fail-done 0"), std::string::npos) << o.out;
    const auto lines = dump("err.txt");
    const auto dlg = find(lines, "#32770", "Korvel for C++");
    ASSERT_TRUE(dlg);
    for (const char* b : {"&Retry", "&Quit", "&Default", "See Error.log file"})
        EXPECT_TRUE(find(lines, "BUTTON", b)) << b;
    EXPECT_TRUE(find(lines, "LISTBOX", ""));
    EXPECT_TRUE(find(lines, "STATIC", "&Stack List"));
    // The logo is drawn at (6, 6) of the client area: its red disc.
    const gfx::Surface s = picture("err.png");
    const auto label = find(lines, "STATIC", "&Stack List");
    // The client origin is worked out from the label's fixed offset of 12 right and 48 down inside
    // the client area. The loop then scans the 32 by 32 square from (6, 6) and stops at the first
    // pixel with r > 180, g < 80 and b < 80.
    const int client_left = label->left - 12, client_top = label->top - 48;
    bool red = false;
    for (int y = 6; y < 38 && !red; ++y)
        for (int x = 6; x < 38 && !red; ++x) {
            const Rgb p = at(s, client_left + x, client_top + y);
            red = p.r > 180 && p.g < 80 && p.b < 80;
        }
    EXPECT_TRUE(red);
    EXPECT_NE(read_file(dir / "Error.log").find("FAILINGACTION"), std::string::npos);
}

TEST_F(MsgDemo, QuitAndEscEndTheProgramWithExitCodeOne) {
    for (const char* key : {"key Q\n", "key Escape\n"}) {
        // The log is removed first, so its existence afterwards proves this run wrote it.
        fs::remove(dir / "Error.log");
        // The Tab and Return after the key would go on with the tour if the program were still
        // running.
        const Outcome o = play(tabs(6) + "key Return\n" + key + "key Tab\nkey Return\n");
        EXPECT_EQ(o.exit_code, 1) << key << o.err;
        EXPECT_EQ(o.out.find("boxes"), std::string::npos); // it ended in the handler
        EXPECT_TRUE(fs::exists(dir / "Error.log")) << key;
    }
}

TEST_F(MsgDemo, RetryRunsTheActionAgain) {
    // R runs the action a second time, and it gets through: calls 2, done 1.
    const Outcome o = play(tabs(6) + "key Return\nkey R\n");
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_NE(o.out.find("fail-calls 2 fail-done 1"), std::string::npos) << o.out;
}

TEST_F(MsgDemo, TheTourOnX11) {
#ifdef KORVEL_NO_X11
    // GTEST_SKIP returns from the test body, so nothing below runs in such a build.
    GTEST_SKIP() << "this build has no X11 backend";
#endif
    korvel_test::XvfbServer xvfb;
    // Asks for a 1024x768 screen with 24-bit depth; if the server cannot start, the test is
    // skipped with its error rather than failed.
    if (!xvfb.start("1024x768x24")) GTEST_SKIP() << xvfb.error();
    // "--tour" with a display and no "--headless" runs the same tour on the X11 server, and it
    // must reach the same counters as the headless tour.
    const Outcome o = run({"--tour"}, xvfb.display());
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_NE(o.out.find("boxes 5 yesno 1 alert 2 fail-calls 2 fail-done 1 beeps 5"),
              std::string::npos)
        << o.out;
    EXPECT_TRUE(fs::exists(dir / "Error.log"));
}

} // namespace
