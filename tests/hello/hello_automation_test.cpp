// The shared command line and scripted runs, seen from a small program of the suite: what a run
// was asked to write is written or the run fails saying why, steps the program never reached are
// named, and a window can be moved and sized with the mouse on the headless screen.
#include "platform/profile.h"
#include "support/child_program.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using korvel::platform::profile_value;

namespace {

class HelloRun : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("korvel_hello_" + std::string(info->name()) + "_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ini_ = (dir_ / "hello.ini").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs hello headless with its settings in the test's directory; `script`, when given, is
    // written to "steps.txt" and replayed.
    int run(std::vector<std::string> args, const std::string& script = {}) {
        if (!script.empty()) {
            std::ofstream(dir_ / "steps.txt") << script;
            args.insert(args.begin(), {"--replay", "steps.txt"});
        }
        args.insert(args.begin(), {"--settings", ini_});
        return korvel_test::run_program(KORVEL_HELLO, dir_, args, "",
                                        korvel_test::ProgramOutput::ToFile);
    }
    std::string errors() const {
        std::ifstream in(dir_ / "stderr.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    int setting(const char* entry) const {
        return std::stoi(profile_value(ini_, "Window", entry).value_or("-1"));
    }

    fs::path dir_;
    std::string ini_;
};

TEST_F(HelloRun, TakesThePictureBeforeTheClosingStep) {
    ASSERT_EQ(run({"--snapshot", "end.png"}, "move 40 40\nclose\n"), 0) << errors();
    EXPECT_TRUE(fs::exists(dir_ / "end.png"));
}

struct FailedRun {
    const char* what;
    std::vector<std::string> args;
    const char* script;
    int code;
    const char* message; // the whole first line of standard error
};

TEST_F(HelloRun, FailsSayingWhatWasNotDone) {
    const std::vector<FailedRun> cases = {
        {"steps left when the program ends by itself",
         {},
         "key Alt+F4\nmove 1 1  # never reached\n",
         1,
         "hello: steps.txt: the program ended before line 2 ran: move 1 1"},
        {"the picture promised after the last step",
         {"--snapshot", "end.png"},
         "key Alt+F4\n",
         1,
         "hello: the program ended before the picture 'end.png' was taken"},
        {"a picture that cannot be written, found at the start",
         {"--snapshot", "missing/end.png"},
         "",
         1,
         "hello: cannot take the picture: cannot write 'missing/end.png': No such file or "
         "directory"},
        {"a step that cannot write, with the script and the system's reason",
         {},
         "move 5 5\nsnapshot missing/step.png\n",
         1,
         "hello: steps.txt: line 2: cannot write 'missing/step.png': No such file or "
         "directory"},
        {"a number option given something else",
         {"--move", "10", "20", "wide", "200"},
         "",
         2,
         "hello: '--move' takes 4 whole numbers, not 'wide'"},
    };
    for (const FailedRun& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(ini_);
        EXPECT_EQ(run(c.args, c.script), c.code);
        const std::string err = errors();
        EXPECT_EQ(err.substr(0, err.find('\n')), c.message) << err;
    }
    // Refused at the start: the program never ran, so it saved no settings.
    EXPECT_FALSE(fs::exists(ini_));
    EXPECT_NE(errors().find("usage: hello [--headless] [--settings VALUE] [--move N N N N]"),
              std::string::npos)
        << errors();
    EXPECT_FALSE(fs::exists(dir_ / "end.png"));
}

TEST_F(HelloRun, TheWindowIsMovedAndSizedWithTheMouse) {
    // Where the window opens, saved by a first run that only closes it.
    ASSERT_EQ(run({}, "close\n"), 0) << errors();
    const int top = setting("Top"), left = setting("Left");
    const int width = setting("Width"), height = setting("Height");
    ASSERT_GT(width, 200);
    ASSERT_GT(height, 150);

    // The caption dragged 40 right and 30 down, then the lower right corner 50 right and 20
    // down, then the left border 10 to the left and back out again with Escape.
    const int cx = left + 100, cy = top + 12;
    const int rx = left + 40 + width - 2, ry = top + 30 + height - 2;
    const int lx = left + 40 + 1, ly = top + 30 + 60;
    std::ostringstream script;
    script << "ldown " << cx << ' ' << cy << "\nmove " << cx + 20 << ' ' << cy + 10 << "\nlup "
           << cx + 40 << ' ' << cy + 30 << "\nldown " << rx << ' ' << ry << "\nmove " << rx + 50
           << ' ' << ry + 20 << "\nlup " << rx + 50 << ' ' << ry + 20 << "\nldown " << lx << ' '
           << ly << "\nmove " << lx - 10 << ' ' << ly << "\nkey Escape\nlup " << lx - 10 << ' '
           << ly << "\nclose\n";
    ASSERT_EQ(run({}, script.str()), 0) << errors();
    EXPECT_EQ(setting("Top"), top + 30);
    EXPECT_EQ(setting("Left"), left + 40);
    EXPECT_EQ(setting("Width"), width + 50);
    EXPECT_EQ(setting("Height"), height + 20);
}

} // namespace
