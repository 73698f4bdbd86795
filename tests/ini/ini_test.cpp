// TIni: names, typed reads with their defaults, sections, deletes and refused texts.
#include "classes/ini.h"
#include "winapi/profile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace korvel;
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs each test in a directory of its own, with the system profile inside it.
class Ini : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("korvel_ini_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        old_cwd_ = fs::current_path();
        fs::current_path(dir_);
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        had_xdg_ = xdg != nullptr;
        old_xdg_ = xdg ? xdg : "";
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    }
    void TearDown() override {
        fs::current_path(old_cwd_);
        if (had_xdg_)
            ::setenv("XDG_CONFIG_HOME", old_xdg_.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(dir_);
    }
    fs::path dir_, old_cwd_;
    bool had_xdg_ = false;
    std::string old_xdg_;
};

} // namespace

TEST_F(Ini, NamesGetTheirExtension) {
    EXPECT_EQ(TIni::New("settings")->cIniFile, "settings.ini");
    EXPECT_EQ(TIni::New("app.cfg")->cIniFile, "app.cfg");
    EXPECT_EQ(TIni::New()->cIniFile, "");
    EXPECT_TRUE(TIni::New()->lAutoSet);
    ASSERT_TRUE(TIni::New("settings")->Set("Main", "Width", 1));
    EXPECT_EQ(slurp("settings.ini"), "[Main]\nWidth=1\n");
}

TEST_F(Ini, AMissingEntryGivesAndWritesTheDefault) {
    auto ini = TIni::New("settings");
    EXPECT_EQ(ini->Get("Main", "Width", 640), Value(640));
    EXPECT_EQ(slurp("settings.ini"), "[Main]\nWidth=640\n");
    EXPECT_EQ(ini->Get("Main", "Name", "Korvel"), Value("Korvel"));
    EXPECT_EQ(ini->Get("Main", "Shown", true), Value(true));
    EXPECT_EQ(ini->Get("Main", "Since", Date{2026, 12, 13}), Value(Date{2026, 12, 13}));
    EXPECT_EQ(slurp("settings.ini"),
              "[Main]\nWidth=640\nName=Korvel\nShown=.T.\nSince=12/13/2026\n");
    // Read again, every entry exists and comes back typed.
    EXPECT_EQ(ini->Get("Main", "Width", 0), Value(640));
    EXPECT_EQ(ini->Get("Main", "Shown", false), Value(true));
    EXPECT_EQ(ini->Get("Main", "Since", Date{}), Value(Date{2026, 12, 13}));
    EXPECT_EQ(ini->Get("Main", "Width", {}, 0), Value(640)); // the type from uVar
    ini->lAutoSet = false;
    EXPECT_EQ(ini->Get("Main", "Other", 5), Value(5));
    EXPECT_EQ(slurp("settings.ini").find("Other"), std::string::npos);
}

// A stored text that converts to the default must stay as the user wrote it.
TEST_F(Ini, AnExistingEntryIsNeverRewritten) {
    std::ofstream("keep.ini") << "[Main]\nShown=yes\nWidth=abc\nZero=0\nFlag=.t.\n";
    auto ini = TIni::New("keep");
    EXPECT_EQ(ini->Get("Main", "Shown", false), Value(false));
    EXPECT_EQ(ini->Get("Main", "Width", 0), Value(0));
    EXPECT_EQ(ini->Get("Main", "Zero", 0), Value(0));
    EXPECT_EQ(ini->Get("Main", "Flag", false), Value(true));
    EXPECT_EQ(slurp("keep.ini"), "[Main]\nShown=yes\nWidth=abc\nZero=0\nFlag=.t.\n");
}

TEST_F(Ini, SectionsInOrderAndDeletes) {
    auto ini = TIni::New("order.ini");
    ASSERT_TRUE(ini->Set("B", "x", 1));
    ASSERT_TRUE(ini->Set("A", "y", 2));
    ASSERT_TRUE(ini->Set("b", "z", 3));
    EXPECT_EQ(ini->Sections(), (std::vector<std::string>{"B", "A"}));
    ASSERT_TRUE(ini->DelEntry("B", "X"));
    EXPECT_EQ(ini->Get("B", "x", "gone", {}), Value("gone"));
    EXPECT_EQ(ini->Get("B", "z", 0), Value(3));
    ASSERT_TRUE(ini->DelSection("b"));
    EXPECT_EQ(ini->Sections(), (std::vector<std::string>{"A"}));
    EXPECT_TRUE(TIni::New("missing.ini")->Sections().empty());
}

TEST_F(Ini, LongValuesComeBackCut) {
    auto ini = TIni::New("long.ini");
    ASSERT_TRUE(ini->Set("Main", "Text", std::string(5000, 'x')));
    EXPECT_EQ(ini->Get("Main", "Text", "").AsText().size(), 1022u);
    EXPECT_EQ(GETPVPROFSTRING("Main", Value(), "", "long.ini"), std::string("Text\0", 5));
}

TEST_F(Ini, ForgedEntriesAreRefused) {
    auto ini = TIni::New("forged.ini");
    ASSERT_TRUE(ini->Set("Main", "Name", "ok"));
    EXPECT_FALSE(ini->Set("Main", "Name", "x\n[Admin]\nRoot=1"));
    EXPECT_FALSE(ini->Set("Main", "Root=1", "x"));
    EXPECT_FALSE(ini->Set("Main]\n[Admin", "Root", "1"));
    EXPECT_EQ(ini->Sections(), (std::vector<std::string>{"Main"}));
    EXPECT_EQ(slurp("forged.ini"), "[Main]\nName=ok\n");
}

// With no name every method works on the system profile, deletes and the section list
// included.
TEST_F(Ini, NoNameMeansTheSystemProfile) {
    const fs::path system = dir_ / "config" / "Korvel" / "profile.ini";
    auto ini = TIni::New();
    EXPECT_EQ(ini->Get("Main", "Width", 320), Value(320));
    ASSERT_TRUE(ini->Set("Other", "k", "v"));
    EXPECT_EQ(slurp(system), "[Main]\nWidth=320\n\n[Other]\nk=v\n");
    EXPECT_EQ(ini->Sections(), (std::vector<std::string>{"Main", "Other"}));
    ASSERT_TRUE(ini->DelEntry("Main", "Width"));
    ASSERT_TRUE(ini->DelSection("Other"));
    EXPECT_EQ(slurp(system), "[Main]\n\n");
    EXPECT_FALSE(fs::exists(dir_ / ".ini"));
}

TEST_F(Ini, ASectionListThatDoesNotFitIsCut) {
    auto ini = TIni::New("many.ini");
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(ini->Set("Section" + std::to_string(i), "k", i));
    std::string buffer;
    EXPECT_EQ(GETPVPRFSE(buffer, 20, "many.ini"), 18);
    EXPECT_EQ(buffer, std::string("Section0\0Section1\0\0", 19));
    EXPECT_EQ(ini->Sections().size(), 10u);
}

// A buffer of two (or less) holds no name: nothing is cut then (the cut used to take the last
// character of an empty list).
TEST_F(Ini, ASectionBufferTooSmallForAnyName) {
    auto ini = TIni::New("small.ini");
    ASSERT_TRUE(ini->Set("Main", "k", 1));
    for (int size : {-1, 0, 1, 2}) {
        std::string buffer = "zz";
        EXPECT_EQ(GETPVPRFSE(buffer, size, "small.ini"), 0) << size;
        EXPECT_EQ(buffer[0], size == 2 ? '\0' : 'z') << size;
    }
    std::string buffer;
    EXPECT_EQ(GETPVPRFSE(buffer, 3, "small.ini"), 1);
    EXPECT_EQ(buffer, std::string("\0\0", 2));
}

// Sections() used to cut the list at 4096 characters and give the cut end of the last name that
// started inside it as a name of its own. Every name now comes back whole, however many.
TEST_F(Ini, SectionsBeyondTheBufferComeBackWhole) {
    std::string text;
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i) {
        names.push_back("Section number " + std::to_string(i));
        text += "[" + names.back() + "]\nk=1\n";
    }
    std::ofstream("many.ini", std::ios::binary) << text;
    EXPECT_EQ(TIni::New("many.ini")->Sections(), names);
}

// A date the calendar does not have reads as the empty date, not as a day of another month.
TEST_F(Ini, ImpossibleDatesReadAsTheEmptyDate) {
    const struct {
        const char* text;
        Date date;
    } cases[] = {
        {"02/30/2026", {}},
        {"02/29/2026", {}},
        {"04/31/2026", {}},
        {"13/01/2026", {}},
        {"00/10/2026", {}},
        {"02/29/1900", {}},
        {"02/29/2024", {2024, 2, 29}},
        {"02/29/2000", {2000, 2, 29}},
        {"12/31/2026", {2026, 12, 31}},
        {"1/2/2026", {2026, 1, 2}},
    };
    auto ini = TIni::New("dates.ini");
    for (const auto& c : cases) {
        ASSERT_TRUE(ini->Set("Dates", "d", c.text));
        EXPECT_EQ(ini->Get("Dates", "d", Date{1999, 1, 1}), Value(c.date)) << c.text;
    }
}
