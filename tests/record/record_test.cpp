// Recording input as a replay script: what the recorder writes for timed events, that the player
// reads it back as the same input, and that the file is written whole or not at all.
#include "winapi/record.h"
#include "winapi/replay.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace korvel;
namespace fs = std::filesystem;

std::vector<KvReplayStep> parsed(const std::string& script) {
    KvReplayError error;
    auto steps = KvParseReplay(script, &error);
    EXPECT_TRUE(steps) << error.cMessage << "\n" << script;
    return steps ? *steps : std::vector<KvReplayStep>{};
}

// A session: rests and runs of moves, buttons, keys with modifiers, a lone Alt.
TEST(Recorder, WritesWhatTheUserDidWithThePausesBetween) {
    KvRecorder r;
    r.Move(1000, 10, 10);
    r.Move(1010, 20, 12); // one motion: only where it ends counts
    r.Move(1020, 30, 14);
    r.Move(1500, 31, 14); // after a rest: a move of its own
    r.Button(1600, KvButton::Left, true, 31, 14);
    r.Button(1680, KvButton::Left, false, 31, 14);
    r.Button(2000, KvButton::Right, true, 40, 50);
    r.Button(2001, KvButton::Right, false, 40, 50);
    r.Key(2100, 0xA2, true); // left Ctrl
    r.Key(2110, 0x10, true); // Shift
    r.Key(2120, 0x09, true); // Tab
    r.Key(2130, 0x09, false);
    r.Key(2135, 0x09, true); // repeated
    r.Key(2140, 0x10, false);
    r.Key(2150, 0xA2, false);
    r.Key(2200, 0x12, true); // Alt alone
    r.Key(2201, 0x12, true); // held: the keyboard repeats it
    r.Key(2250, 0x12, false);
    r.Key(2300, 'Q', true);
    r.Key(2400, 0x73, true); // F4
    r.Close(2500);
    EXPECT_EQ(r.Script(), "move 30 14\n"
                          "wait 480\n"
                          "move 31 14\n"
                          "wait 100\n"
                          "ldown 31 14\n"
                          "wait 80\n"
                          "lup 31 14\n"
                          "wait 320\n"
                          "rdown 40 50\n"
                          "wait 1\n"
                          "rup 40 50\n"
                          "wait 119\n"
                          "key Ctrl+Shift+Tab\n"
                          "wait 15\n"
                          "key Ctrl+Shift+Tab\n"
                          "wait 115\n"
                          "key Alt\n"
                          "wait 50\n"
                          "key Q\n"
                          "wait 100\n"
                          "key F4\n"
                          "wait 100\n"
                          "close\n");
    // The player reads it as the same input.
    const std::vector<KvReplayStep> steps = parsed(r.Script());
    ASSERT_EQ(steps.size(), 23u);
    EXPECT_EQ(steps[12].kind, KvReplayStep::Kind::Key);
    EXPECT_EQ(steps[12].aKeys, (std::vector<int>{0x11, 0x10, 0x09}));
    EXPECT_EQ(steps[16].aKeys, (std::vector<int>{0x12}));
    EXPECT_EQ(steps[22].kind, KvReplayStep::Kind::Close);
}

// What scripts cannot say is kept as comments; a pause longer than one wait takes is split; a
// move still pending at the end is written; the pointer leaving goes nowhere on the screen.
TEST(Recorder, KeepsWhatScriptsCannotSayAsCommentsAndLongPausesWhole) {
    KvRecorder r;
    r.Button(0, KvButton::Middle, true, 5, 6);
    r.Wheel(10, -120, 5, 6);
    r.Key(20, 0xBA, true); // a punctuation key
    r.Key(7'200'040, 'A', true);
    r.PointerLeft(7'200'050);
    const std::string script = r.Script();
    const std::vector<KvReplayStep> steps = parsed(script);
    ASSERT_EQ(steps.size(), 8u) << script;
    EXPECT_EQ(steps[2].nMs + steps[3].nMs + steps[4].nMs, 7'200'020u) << script;
    EXPECT_EQ(steps[5].aKeys, (std::vector<int>{'A'}));
    EXPECT_EQ(steps[7].kind, KvReplayStep::Kind::Move);
    EXPECT_EQ(steps[7].nX, -1);
    EXPECT_NE(script.find("# middle button down at 5 6"), std::string::npos) << script;
    EXPECT_NE(script.find("# wheel -120 at 5 6"), std::string::npos) << script;
    EXPECT_NE(script.find("# key 0xBA"), std::string::npos) << script;
}

// Keys that typed text are written as the text, in runs broken by pauses; spaces ending a run
// (which a script's line would lose) are keys; Ctrl and Alt with ASCII keep the key; a key that
// typed nothing (a dead key) keeps its line.
TEST(Recorder, WritesTypedTextAsTextAndShortcutsAsKeys) {
    KvRecorder r;
    r.Key(0, 0x10, true); // Shift, for the capital
    r.Key(10, 'G', true, "G");
    r.Key(15, 0x10, false);
    r.Key(100, 0xBA, true, "r"); // some layout's key for "r"
    r.Key(200, 0xDE, true, "ü");
    r.Key(300, 0x20, true, " ");
    r.Key(400, 0xBF, true, "#");
    r.Key(450, 0x20, true, " ");
    r.Key(1500, 'X', true, "Ж"); // after a pause: a run of its own
    r.Key(1600, 0x20, true, " ");
    r.Key(1700, 0x20, true, " ");
    r.Move(1800, 5, 5);
    r.Key(2000, 0xA2, true); // Ctrl+C typed a control character: a key
    r.Key(2010, 'C', true, "\x03");
    r.Key(2020, 0xA2, false);
    r.Key(2100, 0x12, true); // Alt+F: the menu, not an "f"
    r.Key(2110, 'F', true, "f");
    r.Key(2120, 0x12, false);
    r.Key(2200, 0x12, true); // AltGr (here an Alt) and a key typing "€": text
    r.Key(2210, 'E', true, "€");
    r.Key(2220, 0x12, false);
    r.Key(2300, 0xBA, true); // a dead key: nothing typed yet
    r.Key(2400, 'E', true, "é");
    r.Key(2500, 0x0D, true, "\r");
    const std::string script = r.Script();
    EXPECT_EQ(script, "type Grü #\n"
                      "key Space\n"
                      "wait 1490\n"
                      "type Ж\n"
                      "key Space\n"
                      "key Space\n"
                      "wait 300\n"
                      "move 5 5\n"
                      "wait 210\n"
                      "key Ctrl+C\n"
                      "wait 100\n"
                      "key Alt+F\n"
                      "wait 100\n"
                      "type €\n"
                      "wait 90\n"
                      "# key 0xBA (scripts have no name for it)\n"
                      "wait 100\n"
                      "type é\n"
                      "wait 100\n"
                      "key Return\n");
    // The player types the same text.
    std::string typed;
    for (const KvReplayStep& s : parsed(script)) {
        if (s.kind == KvReplayStep::Kind::Type) typed += s.cText.substr(5);
        if (s.kind == KvReplayStep::Kind::Key && s.aKeys == std::vector<int>{0x20}) typed += ' ';
    }
    EXPECT_EQ(typed, "Grü # Ж  €é");
}

TEST(Recorder, NamesEveryKeyTheScriptsKnow) {
    for (int vk = 0; vk < 0x100; ++vk) {
        const std::optional<std::string> name = KvKeyName(vk, {0x12, 0x10});
        if (!name) continue;
        const std::optional<std::vector<int>> codes = KvKeyCodes(*name);
        ASSERT_TRUE(codes) << *name;
        EXPECT_EQ(codes->back(), vk >= 0xA0 && vk <= 0xA5 ? 0x10 + (vk - 0xA0) / 2 : vk) << *name;
    }
    EXPECT_EQ(KvKeyName(0x2E, {0x11}), "Ctrl+Delete");
    EXPECT_EQ(KvKeyName(0x87, {}), "F24");
    EXPECT_EQ(KvKeyName(0x5B, {}), std::nullopt); // the Windows key
}

class RecordFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("korvel_record_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(RecordFile, IsWrittenWholeAndReplacesTheOldOne) {
    const fs::path file = dir_ / "session.txt";
    std::ofstream(file) << "old\n";
    std::string why;
    ASSERT_TRUE(KvCanWriteFile(file.string(), &why)) << why;
    ASSERT_TRUE(KvWriteFileAtomically(file.string(), "move 1 2\n", &why)) << why;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "move 1 2\n");
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(RecordFile, ThatCannotBeWrittenIsNamedAndLeavesNothing) {
    const std::string missing = (dir_ / "no" / "such" / "dir.txt").string();
    std::string why;
    EXPECT_FALSE(KvCanWriteFile(missing, &why));
    EXPECT_NE(why.find("cannot write '" + missing + "'"), std::string::npos) << why;
    why.clear();
    EXPECT_FALSE(KvWriteFileAtomically(missing, "x\n", &why));
    EXPECT_NE(why.find("cannot write '" + missing + "'"), std::string::npos) << why;
    // A directory in the file's place: the temporary file is written, the rename fails, and the
    // old content stays with no temporary file left.
    const fs::path taken = dir_ / "taken";
    fs::create_directories(taken / "inside");
    EXPECT_FALSE(KvWriteFileAtomically(taken.string(), "x\n", &why));
    EXPECT_TRUE(fs::is_directory(taken / "inside"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// A program that ends through exit() while it records (the error dialog's Quit) still leaves its
// recording.
TEST_F(RecordFile, IsWrittenWhenTheProgramEndsThroughExit) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string file = (dir_ / "quit.txt").string();
    EXPECT_EXIT(
        {
            KvStartRecording(file, "quitting");
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "# quitting\n");
}

} // namespace
