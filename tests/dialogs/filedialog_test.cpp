// The file-open dialog, driven from the keyboard over a directory built for each test.
#include "dialog_test_util.h"

#include "platform/file_dialog.h"
#include "platform/text_controls.h"

#include <filesystem>
#include <fstream>

using namespace korvel::platform;
using namespace dlgtest;
namespace fs = std::filesystem;

namespace {

// Item ids of the file list, the name field and the directory label, as the tests look them up
// with dialog_item on the active window.
constexpr int kList = 1120;
constexpr int kName = 1152;
constexpr int kDirectory = 1091;

// root/: a.bmp, B.BMP, notes.txt, a name with odd bytes, sub/c.bmp and an empty locked/.
class FileDialog : public Session {
protected:
    // The tree is rebuilt for each test, and remove_all runs first so that files left by an
    // earlier run cannot show up in the listings the tests compare.
    void SetUp() override {
        Session::SetUp();
        root = fs::absolute("filedialog_root");
        fs::remove_all(root);
        fs::create_directories(root / "sub");
        fs::create_directories(root / "locked");
        // Each file gets the single byte "x"; "sub/c.bmp" is joined onto root and lands inside the
        // sub directory, so only the three names without a slash and odd sit at the top level.
        for (const std::string& name :
             std::vector<std::string>{"a.bmp", "B.BMP", "notes.txt", odd, "sub/c.bmp"})
            std::ofstream(root / name) << "x";
        // With no permissions the directory cannot be read, so opening it in the dialog lists only
        // "[..]".
        fs::permissions(root / "locked", fs::perms::none);
    }
    void TearDown() override {
        // Permissions come back first, because remove_all has to open the directory to remove it.
        fs::permissions(root / "locked", fs::perms::owner_all);
        fs::remove_all(root);
        Session::TearDown();
    }

    // The filter alternates labels and patterns; the dialog starts with the first pattern, "*.bmp"
    // here. choose_file runs the dialog modally and returns only after it closes, so the Script
    // steps queued beforehand run while it is open; it answers nothing on cancel.
    std::optional<std::string> run(const std::string& filter = "Bitmaps|*.bmp|All|*") {
        FileDialogRequest r;
        r.title = "Select a BMP file";
        r.filter = filter;
        r.directory = root.string();
        return choose_file(0, r);
    }

    // list_box_text answers nothing past the last row, which ends the loop; each row is asked for
    // twice, once as the test and once for its text.
    static std::vector<std::string> rows() {
        const Handle list = dialog_item(get_active_window(), kList);
        std::vector<std::string> out;
        for (int i = 0; list_box_text(list, i); ++i)
            out.push_back(*list_box_text(list, i));
        return out;
    }
    static std::string field() { return window_text(dialog_item(get_active_window(), kName)); }

    // The whole string goes with one injected press, so a name arrives in the field in a single
    // step.
    static void type(const std::string& text) {
        inject_key('X', KeyAction::Press, text);
        inject_key('X', KeyAction::Release);
    }

    fs::path root;
    const std::string odd = "odd\xff\x01name.bmp";
};

// Directories come first in brackets, "[..]" included, then only the files that match "*.bmp":
// B.BMP matches too, so matching ignores case, while notes.txt is left out and c.bmp stays inside
// sub. The name field starts on the first file, so one Down moves it from a.bmp to B.BMP and
// Return chooses that.
TEST_F(FileDialog, ListsDirectoriesThenMatchingFilesAndChoosesWithTheKeys) {
    Script s;
    std::string title, first_field, after_down;
    std::vector<std::string> listed;
    s.then([&] {
         title = window_text(get_active_window());
         listed = rows();
         first_field = field();
         save_png(snapshot_screen(), "dialogs_file_dialog.png");
         tap(vk::down);
     }).then([&] {
        after_down = field();
        tap(vk::return_);
    });
    const std::optional<std::string> chosen = run();
    // Zero steps left shows that every queued step ran before the dialog closed.
    EXPECT_EQ(s.left(), 0u);
    EXPECT_EQ(title, "Select a BMP file");
    EXPECT_EQ(listed,
              (std::vector<std::string>{"[..]", "[locked]", "[sub]", "a.bmp", "B.BMP", odd}));
    EXPECT_EQ(first_field, "a.bmp");
    EXPECT_EQ(after_down, "B.BMP");
    EXPECT_EQ(chosen, (root / "B.BMP").string());
}

TEST_F(FileDialog, OpensDirectoriesAndTakesATypedName) {
    Script s;
    std::vector<std::string> in_sub, in_locked;
    std::string shown_dir;
    // Home puts the selection on "[..]", and one Down moves it to "[locked]", the second row,
    // which Return opens.
    s.key(vk::home)
        .key(vk::down) // [locked]
        .key(vk::return_)
        .then([&] {
            in_locked = rows();
            tap(vk::return_); // ".." is selected: back up
        })
        .then([&] {
            // Back in root the list starts over, so Home and two Downs reach "[sub]", the third
            // row.
            tap(vk::home);
            tap(vk::down);
            tap(vk::down); // [sub]
        })
        .key(vk::return_)
        .then([&] {
            in_sub = rows();
            shown_dir = window_text(dialog_item(get_active_window(), kDirectory));
            // Alt+N moves the focus to the name field, which shows "c.bmp", the first file in sub.
            chord(vk::menu, 'N'); // to the name field
        })
        .then([] {
            // Five backspaces erase the five characters of "c.bmp".
            for (int i = 0; i < 5; ++i)
                tap(vk::back);
        })
        .then([] { type("nothing.bmp"); })
        .key(vk::return_) // no such file: the dialog stays
        .then([] {
            // Eleven backspaces erase "nothing.bmp"; the relative "../a.bmp" is then resolved from
            // sub, which gives root/a.bmp.
            for (int i = 0; i < 11; ++i)
                tap(vk::back);
            type("../a.bmp");
        })
        .key(vk::return_);
    const std::optional<std::string> chosen = run();
    EXPECT_EQ(s.left(), 0u);
    EXPECT_EQ(in_locked, (std::vector<std::string>{"[..]"}));
    EXPECT_EQ(in_sub, (std::vector<std::string>{"[..]", "c.bmp"}));
    EXPECT_EQ(shown_dir, (root / "sub").string());
    EXPECT_EQ(chosen, (root / "a.bmp").string());
}

TEST_F(FileDialog, ANameWithOddBytesComesBackAsItIsAndCancelAnswersNothing) {
    Script s;
    // End selects the last row, which is odd, so the name comes back byte for byte.
    s.key(vk::end).key(vk::return_);
    EXPECT_EQ(run(), (root / odd).string());
    // A typed pattern lists what it matches.
    std::vector<std::string> listed;
    // The same Script is used again: its new steps run inside the second dialog.
    s.then([] { chord(vk::menu, 'N'); })
        .then([] {
            // Five backspaces erase "a.bmp"; Return on a pattern then lists what it matches
            // instead of closing, and the directories stay in the list.
            for (int i = 0; i < 5; ++i)
                tap(vk::back);
            type("*.txt");
        })
        .key(vk::return_)
        .then([&] {
            listed = rows();
            tap(vk::escape);
        });
    EXPECT_FALSE(run());
    EXPECT_EQ(listed, (std::vector<std::string>{"[..]", "[locked]", "[sub]", "notes.txt"}));
    EXPECT_EQ(s.left(), 0u);
}

TEST_F(FileDialog, TheNameIsTypedInAnEditFieldOneCharacterAtATime) {
    Script s;
    std::string cls, typed;
    s.then([&] {
         const Handle name = dialog_item(get_active_window(), kName);
         cls = class_name_of(name);
         set_focus(name);
         // End puts the caret after "a.bmp", so the five backspace characters that follow erase it
         // before the new name is typed.
         send_message(name, msg::key_down, vk::end, 0); // after the name shown
         // Characters arrive as code points: one each, whatever their length in UTF-8.
         for (char32_t c : std::u32string(U"\b\b\b\b\bé€𝄞.bmp"))
             send_message(name, msg::char_, c, 0);
         typed = field();
     }).key(vk::escape);
    EXPECT_FALSE(run());
    EXPECT_EQ(s.left(), 0u);
    EXPECT_EQ(cls, "EDIT");
    EXPECT_EQ(typed, "é€𝄞.bmp");
}

// The first pattern of the filter is used, a string without '|' is taken as the pattern itself,
// and an empty pattern becomes "*". In matching, case is ignored, ';' separates patterns and may
// be followed by a space, '?' takes exactly one byte, a non-ASCII byte too, "*" matches the empty
// name, and an empty pattern list matches nothing.
TEST(FileDialogPatterns, FiltersAndPatterns) {
    EXPECT_EQ(file_filter_patterns("*.bmp|*.bmp"), "*.bmp");
    EXPECT_EQ(file_filter_patterns("Pictures|*.bmp;*.dib|All|*"), "*.bmp;*.dib");
    EXPECT_EQ(file_filter_patterns("*.txt"), "*.txt");
    EXPECT_EQ(file_filter_patterns("Nothing|"), "*");
    EXPECT_EQ(file_filter_patterns(""), "*");
    struct Case {
        const char* name;
        const char* patterns;
        bool match;
    };
    const Case cases[] = {
        {"a.bmp", "*.bmp", true}, {"A.BMP", "*.bmp", true},        {"a.bmp.txt", "*.bmp", false},
        {"bmp", "*.bmp", false},  {"x.dib", "*.bmp; *.dib", true}, {"ab", "a?", true},
        {"a", "a?", false},       {"aXbXc", "a*b*c", true},        {"aXbXd", "a*b*c", false},
        {"", "*", true},          {"anything", "", false},         {"\xff.bmp", "?.bmp", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(file_name_matches(c.name, c.patterns), c.match) << c.name << " " << c.patterns;
}

} // namespace
