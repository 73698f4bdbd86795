// Profile files on their own: reading any file, edits in place, refused texts, the system
// profile's place, writes that survive a killed writer, files that cannot be read and
// symbolic links.
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

using namespace korvel::platform;
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void put(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// The names in a directory.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// Runs `fn` in a child process, as the user nobody when the tests run as root (so that file
// permissions bind it), and answers its exit code; 99 when the child could not become nobody.
int in_unprivileged_child(const std::function<int()>& fn) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(99);
        ::_exit(fn());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ProfileFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("korvel_profile_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = (dir_ / "test.ini").string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
    std::string file_;
};

} // namespace

TEST(ProfileParse, FindsEntriesWithoutRegardToCaseAndBlanks) {
    const std::string text = "; comment\n"
                             "orphan=before any section\n"
                             "[Main]\r\n"
                             "  Width = 640 \r\n"
                             "junk line without equals\n"
                             "width=second\n"
                             "[Other]\n"
                             "Width=1\n"
                             "[MAIN]\n"
                             "Height=480\n";
    EXPECT_EQ(profile_value_in(text, "main", "WIDTH"), "640");  // the first duplicate wins
    // Values are UTF-8; one that is not was written in Windows-1252 and is read as that.
    EXPECT_EQ(profile_value_in("[s]\nold=Caf\xE9 \x80\nnew=Caf\xC3\xA9\n", "s", "old"),
              "Caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(profile_value_in("[s]\nold=Caf\xE9 \x80\nnew=Caf\xC3\xA9\n", "s", "new"),
              "Caf\xC3\xA9");
    EXPECT_EQ(profile_value_in(text, "Main", "height"), "480"); // split sections read as one
    EXPECT_EQ(profile_value_in(text, "Other", "Width"), "1");
    EXPECT_EQ(profile_value_in(text, "Main", "orphan"), std::nullopt);
    EXPECT_EQ(profile_value_in(text, "", "orphan"), std::nullopt);
    EXPECT_EQ(profile_value_in(text, "Main", "junk line without equals"), std::nullopt);
    EXPECT_EQ(profile_sections_in(text), (std::vector<std::string>{"Main", "Other"}));
    EXPECT_EQ(profile_keys_in(text, "MAIN"), (std::vector<std::string>{"Width", "Height"}));
}

TEST(ProfileParse, SurvivesJunk) {
    std::string junk(1 << 16, '\0');
    for (std::size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char>((i * 7919u) >> 3);
    junk += "\n[A]\nk=" + std::string(100000, 'v'); // a long last line without LF
    EXPECT_EQ(profile_value_in(junk, "A", "k")->size(), 100000u);
    EXPECT_EQ(profile_sections_in("[unclosed\nx=1").front(), "unclosed");
    EXPECT_TRUE(profile_sections_in("[]\n[ ]\n").empty());
    EXPECT_TRUE(profile_keys_in("[A]\n=novalue\n", "A").empty());
}

// A UTF-8 byte-order mark in front of the first section used to make it an ignored line: the
// section was not found, and a write appended a second one of the same name.
TEST(ProfileParse, AByteOrderMarkHidesNoSection) {
    const std::string bom = "\xEF\xBB\xBF", text = bom + "[Main]\r\nWidth=640\r\n";
    EXPECT_EQ(profile_sections_in(text), (std::vector<std::string>{"Main"}));
    EXPECT_EQ(profile_value_in(text, "Main", "Width"), "640");
    EXPECT_EQ(profile_keys_in(text, "main"), (std::vector<std::string>{"Width"}));
    // Edits keep the mark in front, once, and go into the section it stood before.
    EXPECT_EQ(*profile_edited(text, "MAIN", ProfileEdit::Set, "Height", "480"),
              bom + "[Main]\r\nWidth=640\r\nHeight=480\r\n");
    EXPECT_EQ(*profile_edited(text, "Main", ProfileEdit::Set, "Width", "1"),
              bom + "[Main]\r\nWidth=1\r\n");
    EXPECT_EQ(*profile_edited(text, "Main", ProfileEdit::DeleteSection), bom);
    EXPECT_EQ(*profile_edited(bom, "S", ProfileEdit::Set, "k", "v"), bom + "[S]\nk=v\n");
    // Only at the very start is it a mark.
    EXPECT_TRUE(profile_sections_in("\n" + text).empty());
}

TEST(ProfileEdit, ChangesOnlyWhatItMust) {
    const std::string text = "; keep me\n[Main]\nWidth=1\n\n[Next]\nA=b\n";
    EXPECT_EQ(*profile_edited(text, "main", ProfileEdit::Set, "width", "2"),
              "; keep me\n[Main]\nwidth=2\n\n[Next]\nA=b\n");
    EXPECT_EQ(*profile_edited(text, "Main", ProfileEdit::Set, "Height", ""),
              "; keep me\n[Main]\nWidth=1\nHeight=\n\n[Next]\nA=b\n");
    EXPECT_EQ(*profile_edited(text, "New", ProfileEdit::Set, "k", "v"),
              "; keep me\n[Main]\nWidth=1\n\n[Next]\nA=b\n\n[New]\nk=v\n");
    EXPECT_EQ(*profile_edited(text, "Main", ProfileEdit::DeleteEntry, "WIDTH"),
              "; keep me\n[Main]\n\n[Next]\nA=b\n");
    EXPECT_EQ(*profile_edited(text, "MAIN", ProfileEdit::DeleteSection),
              "; keep me\n[Next]\nA=b\n");
    EXPECT_EQ(*profile_edited("", "S", ProfileEdit::Set, "k", "v"), "[S]\nk=v\n");
    // A file written with CR LF keeps them on the lines added.
    EXPECT_EQ(*profile_edited("[S]\r\na=1\r\n", "S", ProfileEdit::Set, "b", "2"),
              "[S]\r\na=1\r\nb=2\r\n");
}

TEST(ProfileEdit, RefusesForgedEntries) {
    struct Case {
        const char* section;
        const char* key;
        std::string value;
    };
    const Case refused[] = {
        {"S", "k", "x\n[Evil]\nk=1"},
        {"S", "k", "x\r"},
        {"S", "k", std::string("a\0b", 3)},
        {"S", "k=v", "x"},
        {"S", "[T]", "x"},
        {"S", " ;c", "x"},
        {"S", "a\nb", "x"},
        {"S]x", "k", "x"},
        {"", "k", "x"},
        {"S", "", "x"},
        {"S\n", "k", "x"},
    };
    for (const Case& c : refused)
        EXPECT_EQ(profile_edited("[S]\n", c.section, ProfileEdit::Set, c.key, c.value),
                  std::nullopt)
            << c.section << " / " << c.key;
    // Within a value these are ordinary characters.
    EXPECT_NE(profile_edited("", "S", ProfileEdit::Set, "k", "a=b;[c]"), std::nullopt);
}

TEST_F(ProfileFile, ReadsAndWritesTheFile) {
    EXPECT_EQ(profile_string(file_, "Main", "Width", "none", 1024), "none");
    EXPECT_EQ(profile_int(file_, "Main", "Width", 7), 7);
    ASSERT_TRUE(write_profile(file_, "Main", ProfileEdit::Set, "Width", "-640px"));
    EXPECT_EQ(profile_int(file_, "MAIN", "width", 7), -640);
    ASSERT_TRUE(write_profile(file_, "Main", ProfileEdit::Set, "Name", "abc"));
    EXPECT_EQ(profile_int(file_, "Main", "Name", 7), 0);
    EXPECT_EQ(profile_string(file_, "Main", "Name", "", 3), "ab");
    EXPECT_EQ(profile_string(file_, "Main", "Name", "", 0), "");
    EXPECT_EQ(profile_keys(file_, "Main"), (std::vector<std::string>{"Width", "Name"}));
    EXPECT_FALSE(write_profile(file_, "Main", ProfileEdit::Set, "Evil", "1\n[X]"));
    EXPECT_EQ(slurp(file_), "[Main]\nWidth=-640px\nName=abc\n");
    put(file_, "[Main]\nBig=99999999999\n");
    EXPECT_EQ(profile_int(file_, "Main", "Big", 0), 2147483647);
}

TEST_F(ProfileFile, DeletesOnAMissingFileCreateNothing) {
    EXPECT_TRUE(write_profile(file_, "Main", ProfileEdit::DeleteSection));
    EXPECT_TRUE(write_profile(file_, "Main", ProfileEdit::DeleteEntry, "k"));
    EXPECT_FALSE(fs::exists(file_));
}

TEST_F(ProfileFile, SystemProfileLivesInTheConfigurationDirectory) {
    const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old_xdg ? old_xdg : "";
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    EXPECT_EQ(system_profile_path(), dir_ / "Korvel" / "profile.ini");
    ASSERT_TRUE(write_profile("", "Main", ProfileEdit::Set, "k", "v"));
    EXPECT_EQ(slurp(dir_ / "Korvel" / "profile.ini"), "[Main]\nk=v\n");
    EXPECT_EQ(profile_sections(""), (std::vector<std::string>{"Main"}));
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(system_profile_path(), fs::path("/home/someone/.config/Korvel/profile.ini"));
    if (old_xdg)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

// A writer killed in the middle of a write leaves the old file whole. The child process may
// write files of at most 6 MB, so writing the new 8 MB contents kills it part way through (the
// system sends it SIGXFSZ), as a crash or a power cut would.
TEST_F(ProfileFile, AWriterKilledMidWriteLeavesTheOldFile) {
    const std::string old_value(4 << 20, 'a'), new_value(8 << 20, 'b');
    ASSERT_TRUE(write_profile(file_, "Data", ProfileEdit::Set, "Value", old_value));
    ASSERT_TRUE(write_profile(file_, "Data", ProfileEdit::Set, "End", "yes"));
    const std::string before = slurp(file_);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const rlimit limit{6 << 20, 6 << 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        write_profile(file_, "Data", ProfileEdit::Set, "Value", new_value);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was not killed";
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_TRUE(slurp(file_) == before) << "the old file was damaged";
    // The killed writer may leave its temporary file beside the profile, nothing else.
    for (const auto& e : fs::directory_iterator(dir_)) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "test.ini" || name.rfind(".test.ini.", 0) == 0) << name;
    }
}

// The next write of the file removes what a killed writer left behind.
TEST_F(ProfileFile, TheNextWriteRemovesAKilledWritersTemporaryFile) {
    ASSERT_TRUE(write_profile(file_, "Data", ProfileEdit::Set, "Value", "old"));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const rlimit limit{1 << 20, 1 << 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        write_profile(file_, "Data", ProfileEdit::Set, "Value", std::string(2 << 20, 'b'));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was not killed";
    ASSERT_EQ(names_in(dir_).size(), 2u) << "the killed writer left no temporary file";
    ASSERT_TRUE(write_profile(file_, "Data", ProfileEdit::Set, "Next", "1"));
    EXPECT_EQ(names_in(dir_), std::set<std::string>{"test.ini"});
    EXPECT_EQ(slurp(file_), "[Data]\nValue=old\nNext=1\n");
}

// Only dead writers' temporary files of this file go. A live writer's (it holds a lock on it),
// other files' and names not of the writer's making stay, and so does one another user owns.
TEST_F(ProfileFile, OnlyStaleTemporaryFilesOfOurOwnNamingAreRemoved) {
    const std::set<std::string> others{".test.ini.bak",     ".test.ini.Ab3xY_", ".test.ini.Ab3xYzz",
                                       ".other.ini.Ab3xYz", "test.ini.Ab3xYz",  ".test.ini.Live01"};
    for (const std::string& name : others)
        put(dir_ / name, "x");
    put(dir_ / ".test.ini.Ab3xYz", "dead");
    put(dir_ / ".test.ini.9Zq0aB", "dead");
    const int live = ::open((dir_ / ".test.ini.Live01").c_str(), O_RDONLY);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    std::set<std::string> expected = others;
    if (::geteuid() == 0) {
        put(dir_ / ".test.ini.Nobody", "x");
        ASSERT_EQ(::chown((dir_ / ".test.ini.Nobody").c_str(), 65534, 65534), 0);
        expected.insert(".test.ini.Nobody");
    }
    ASSERT_TRUE(write_profile(file_, "S", ProfileEdit::Set, "k", "v"));
    ::close(live);
    expected.insert("test.ini");
    EXPECT_EQ(names_in(dir_), expected);
}

// A file that exists but cannot be read is not a missing one: a write used to replace it by the
// new entry alone, losing every other section. Every edit now fails and leaves it as it was.
TEST_F(ProfileFile, AFileThatCannotBeReadIsNeverReplaced) {
    const std::string kept = "[Keep]\nall=of this\n[Other]\nx=1\n";
    struct Edit {
        ProfileEdit edit;
        const char* key;
    };
    const Edit edits[] = {{ProfileEdit::Set, "new"},
                          {ProfileEdit::DeleteEntry, "all"},
                          {ProfileEdit::DeleteSection, ""}};
    const auto writes = [&](const std::string& file) {
        int succeeded = 0;
        for (const Edit& e : edits)
            succeeded += write_profile(file, "Keep", e.edit, e.key, "1") ? 1 : 0;
        return succeeded;
    };

    // A file its writer may not read, in a directory the writer may write.
    put(file_, kept);
    fs::permissions(file_, fs::perms::none);
    fs::permissions(dir_, fs::perms::all);
    const int code = in_unprivileged_child([&] {
        if (::access(file_.c_str(), R_OK) == 0) return 2;
        if (::access(dir_.c_str(), W_OK | X_OK) != 0) return 3;
        if (profile_value(file_, "Keep", "all")) return 4;
        return writes(file_) == 0 ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << "1: a write succeeded; 2: the file was readable; 3: the directory was "
                          "not writable; 4: the read succeeded; 99: could not become nobody";
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(slurp(file_), kept);

    // A directory in the file's place, and a loop of symbolic links.
    const fs::path directory = dir_ / "directory.ini", loop = dir_ / "loop.ini";
    fs::create_directory(directory);
    put(directory / "inside", kept);
    fs::create_symlink("loop.ini", loop);
    EXPECT_EQ(writes(directory.string()), 0);
    EXPECT_EQ(writes(loop.string()), 0);
    EXPECT_EQ(slurp(directory / "inside"), kept);
    EXPECT_TRUE(fs::is_symlink(loop));
    EXPECT_EQ(names_in(dir_), (std::set<std::string>{"test.ini", "directory.ini", "loop.ini"}));
}

// A settings file kept elsewhere behind a symbolic link used to be replaced by a regular file
// in the link's place, and the target kept the old settings. Writes go through the link, a chain
// of links or a link whose target does not exist yet; the links stay.
TEST_F(ProfileFile, WritesGoThroughSymbolicLinks) {
    fs::create_directories(dir_ / "real");
    put(dir_ / "real" / "a.ini", "[Main]\nold=1\n");
    fs::create_symlink("real/a.ini", dir_ / "relative.ini");
    fs::create_symlink(dir_ / "relative.ini", dir_ / "chain.ini");
    fs::create_symlink("real/new.ini", dir_ / "dangling.ini");
    ASSERT_TRUE(write_profile((dir_ / "chain.ini").string(), "Main", ProfileEdit::Set, "k", "v"));
    ASSERT_TRUE(write_profile((dir_ / "dangling.ini").string(), "S", ProfileEdit::Set, "k", "v"));
    EXPECT_EQ(slurp(dir_ / "real" / "a.ini"), "[Main]\nold=1\nk=v\n");
    EXPECT_EQ(slurp(dir_ / "real" / "new.ini"), "[S]\nk=v\n");
    ASSERT_TRUE(
        write_profile((dir_ / "relative.ini").string(), "Main", ProfileEdit::DeleteEntry, "old"));
    EXPECT_EQ(slurp(dir_ / "real" / "a.ini"), "[Main]\nk=v\n");
    for (const char* link : {"relative.ini", "chain.ini", "dangling.ini"})
        EXPECT_TRUE(fs::is_symlink(dir_ / link)) << link;
    EXPECT_EQ(names_in(dir_ / "real"), (std::set<std::string>{"a.ini", "new.ini"}));
}
