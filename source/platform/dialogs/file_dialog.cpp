// The file-open dialog (file_dialog.h): a list of the directory's entries, a one-line "EDIT" for a
// file's name, OK and Cancel.
#include "platform/file_dialog.h"

#include "platform/core/core_internal.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/message_box.h"
#include "platform/text_controls.h"
#include "platform/gfx/utf8.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace korvel::platform {

using namespace detail;
namespace fs = std::filesystem;

namespace {

// A directory with more entries than this shows the first ones.
constexpr std::size_t max_entries = 10000;
// The longest name the field takes.
constexpr std::size_t max_name = 4096;

// ---- patterns ------------------------------------------------------------------------------

char fold(char c) {
    // Lowercases one byte through std::tolower. Matching and sorting compare folded bytes, so
    // "A.TXT" matches "*.txt".
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Glob match without recursion: the last "*" is where a failed match starts again.
bool glob(std::string_view name, std::string_view pattern) {
    // Example: "a*c" against "abbc". After "a" the star is noted with resume 1. "b" fails against
    // "c", so matching restarts at name positions 2 and then 3, where "c" matches and both ends
    // are reached. "?" takes any one byte.
    std::size_t n = 0, p = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "abc" matches "abc*"; any other leftover pattern
    // fails.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// ---- the dialog ----------------------------------------------------------------------------

namespace id {
constexpr int look_label = 1090;
constexpr int directory = 1091;
constexpr int entries = 1120;
constexpr int name_label = 1092;
constexpr int name = 1152;
} // namespace id

// One list row: the name as the directory holds it, and whether taking it opens a directory.
struct Entry {
    std::string name;
    bool directory = false;
};

// Lives on choose_file's stack for the whole modal loop, and the procedure reaches it through the
// dialog's user long. entries matches the list box row for row. chosen is set only when a file is
// accepted.
struct State {
    fs::path dir;
    std::string patterns;
    std::vector<Entry> entries;
    std::optional<std::string> chosen;
    // The name the dialog put in the field, as the directory holds it: the field shows a name
    // that is not UTF-8 with replacement characters, and OK takes the name itself back.
    std::string shown_name;
};

// Keeps the raw name beside the field text, so ok() can tell whether the field still holds it.
void show_name(Handle dlg, State& s, const std::string& name) {
    s.shown_name = name;
    set_window_text(dialog_item(dlg, id::name), name);
}

State* state_of(Handle dlg) {
    return reinterpret_cast<State*>(get_window_long(dlg, dialog_long::user));
}

// Compares folded bytes, so "a" sorts before "B", although the byte 'B' is smaller than 'a'.
bool less_nocase(const Entry& a, const Entry& b) {
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                        [](char x, char y) { return fold(x) < fold(y); });
}

// The directory's entries; what cannot be read is left out, never raised.
std::vector<Entry> read_entries(const fs::path& dir, const std::string& patterns) {
    std::vector<Entry> dirs, files;
    std::error_code ec;
    // A directory that cannot be opened leaves ec set, so the loop does not run and the list holds
    // at most "..".
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    // Stops at the first increment error, or at max_entries rows counting directories and kept
    // files together; files filtered out do not count.
    for (; !ec && it != fs::directory_iterator() && dirs.size() + files.size() < max_entries;
         it.increment(ec)) {
        std::error_code type_ec;
        // An entry whose type cannot be read counts as a file, so the patterns decide whether it
        // is listed.
        const bool is_dir = it->is_directory(type_ec);
        std::string name = it->path().filename().string();
        if (name.empty()) continue;
        // Directories are listed whatever the patterns; only files must match.
        if (is_dir)
            dirs.push_back({std::move(name), true});
        else if (file_name_matches(name, patterns))
            files.push_back({std::move(name), false});
    }
    std::sort(dirs.begin(), dirs.end(), less_nocase);
    std::sort(files.begin(), files.end(), less_nocase);
    std::vector<Entry> out;
    // A root such as "/" has no relative path and so gets no way up; every other directory starts
    // with "..".
    if (dir.has_relative_path()) out.push_back({"..", true});
    out.insert(out.end(), dirs.begin(), dirs.end());
    out.insert(out.end(), files.begin(), files.end());
    return out;
}

void fill(Handle dlg, State& s) {
    s.entries = read_entries(s.dir, s.patterns);
    const Handle list = dialog_item(dlg, id::entries);
    send_message(list, list_box_msg::reset_content, 0, 0);
    std::optional<int> first_file;
    for (std::size_t i = 0; i < s.entries.size(); ++i) {
        const Entry& e = s.entries[i];
        const std::string text = e.directory ? "[" + e.name + "]" : e.name;
        send_message(list, list_box_msg::add_string, 0, reinterpret_cast<LParam>(text.c_str()));
        if (!e.directory && !first_file) first_file = static_cast<int>(i);
    }
    // The first file, else the first row (the way up or a subdirectory).
    const int selected = first_file.value_or(s.entries.empty() ? -1 : 0);
    send_message(list, list_box_msg::set_cur_sel, static_cast<WParam>(selected), 0);
    show_name(dlg, s, first_file ? s.entries[*first_file].name : "");
    set_window_text(dialog_item(dlg, id::directory), s.dir.string());
}

// nullptr when no row is selected or the row lies past entries.
const Entry* selected_entry(Handle dlg, const State& s) {
    const std::optional<int> row = list_box_selection(dialog_item(dlg, id::entries));
    if (!row || *row >= static_cast<int>(s.entries.size())) return nullptr;
    return &s.entries[static_cast<std::size_t>(*row)];
}

void open_directory(Handle dlg, State& s, const fs::path& dir) {
    std::error_code ec;
    // weakly_canonical resolves ".." and links for the part of the path that exists. On error or
    // an empty result, the path is only normalized lexically.
    fs::path next = fs::weakly_canonical(dir, ec);
    if (ec || next.empty()) next = dir.lexically_normal();
    s.dir = next;
    fill(dlg, s);
}

void choose(Handle dlg, State& s, const fs::path& file) {
    // Stored normalized, so "dir/./a.txt" comes back as "dir/a.txt".
    s.chosen = file.lexically_normal().string();
    end_dialog(dlg, dialog_id::ok);
}

// A row taken: a directory opens, a file is chosen.
void take(Handle dlg, State& s, const Entry& e) {
    // ".." opens the parent: from /a/b that is /a.
    if (e.name == "..")
        open_directory(dlg, s, s.dir.parent_path());
    else if (e.directory)
        open_directory(dlg, s, s.dir / e.name);
    else
        choose(dlg, s, s.dir / e.name);
}

// Handles OK in this order. A blank field takes the selected row. Text with "*" or "?" becomes the
// new patterns. Other text names a path relative to the shown directory, which opens if it is a
// directory and is chosen if it is a regular file. Anything else, a missing path included, beeps.
void ok(Handle dlg, State& s) {
    std::string text = window_text(dialog_item(dlg, id::name));
    // While the field still shows the sanitized form of the name the dialog put there, the raw
    // name is used, so a name that is not UTF-8 still opens.
    if (!s.shown_name.empty() && text == gfx::sanitize_utf8(s.shown_name)) text = s.shown_name;
    if (text.find_first_not_of(' ') == std::string::npos) {
        if (const Entry* e = selected_entry(dlg, s)) {
            const Entry copy = *e; // the list is refilled under it
            take(dlg, s, copy);
        } else {
            message_beep(0);
        }
        return;
    }
    if (text.find_first_of("*?") != std::string::npos) {
        // The typed text replaces the filter whole; "*.c;*.h" lists only those files.
        s.patterns = text;
        fill(dlg, s);
        return;
    }
    const fs::path typed(text);
    // An absolute path ignores the shown directory. "../x" is joined as dir/../x and normalized
    // when opened or chosen.
    const fs::path path = typed.is_absolute() ? typed : s.dir / typed;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (!ec && fs::is_directory(st))
        open_directory(dlg, s, path);
    else if (!ec && fs::is_regular_file(st))
        choose(dlg, s, path);
    else
        message_beep(0);
}

LResult file_dialog_proc(Handle dlg, Msg m, WParam wp, LParam lp) {
    switch (m) {
    case msg::init_dialog: {
        // lp carries the State pointer that choose_file passed. Storing it here lets later
        // messages find it through state_of.
        auto* s = reinterpret_cast<State*>(lp);
        set_window_long(dlg, dialog_long::user, lp);
        // Caps the name field at max_name characters.
        send_message(dialog_item(dlg, id::name), edit_msg::limit_text, max_name, 0);
        fill(dlg, *s);
        return 1;
    }
    case msg::ctl_color_static:
    case msg::ctl_color_edit:
        // The name field is white, as a field that takes typing.
        if (static_cast<Handle>(lp) == dialog_item(dlg, id::name)) {
            set_text_color(static_cast<Handle>(wp), sys_color(8));
            set_bk_color(static_cast<Handle>(wp), sys_color(5));
            return sys_color_brush(gfx::SystemColor::Window);
        }
        return 0;
    case msg::command: {
        State* s = state_of(dlg);
        // Commands that come before init_dialog has stored the state are not handled.
        if (!s) return 0;
        const int cmd = lo_word(wp);
        const std::uint32_t code = hi_word(wp);
        if (cmd == dialog_id::ok) {
            ok(dlg, *s);
        } else if (cmd == dialog_id::cancel) {
            end_dialog(dlg, dialog_id::cancel);
        } else if (cmd == id::entries && code == list_box_notify::sel_change) {
            const Entry* e = selected_entry(dlg, *s);
            show_name(dlg, *s, e && !e->directory ? e->name : "");
        } else if (cmd == id::entries && code == list_box_notify::dbl_clk) {
            if (const Entry* e = selected_entry(dlg, *s)) {
                // Copied because take may refill s.entries under the reference.
                const Entry copy = *e;
                take(dlg, *s, copy);
            }
        }
        return 1;
    }
    default:
        return 0;
    }
}

// Lays out the dialog in dialog units, with each rectangle given as left, top, right, bottom. The
// directory path runs beside its label across the top, the list fills the left, the name field
// sits under it, and OK and Cancel stand to the right. The list, field and buttons each start a
// tab group.
std::vector<std::uint8_t> file_dialog_template(const std::string& title) {
    DialogTemplate t;
    t.style = style::popup | style::caption | style::sys_menu | dialog_style::modal_frame |
              dialog_style::set_font | dialog_style::center;
    t.cx = 220;
    t.cy = 150;
    t.caption = title;
    t.point_size = 8;
    t.face_name = "MS Sans Serif";
    const std::string st(system_class::static_), bt(system_class::button);
    const std::uint32_t stop = style::tab_stop | style::group;
    const std::uint32_t list_style =
        stop | style::vscroll | style::border | list_box_style::notify | list_box_style::type_ahead;
    auto& items = t.items;
    items.push_back(
        dialog_item(st, "Look in:", id::look_label, static_style::simple, {7, 6, 40, 14}));
    items.push_back(dialog_item(st, "", id::directory,
                                static_style::simple | static_style::no_prefix, {42, 6, 213, 14}));
    items.push_back(dialog_item("LISTBOX", "", id::entries, list_style, {7, 18, 160, 124}));
    items.push_back(
        dialog_item(st, "File &name:", id::name_label, static_style::simple, {7, 131, 48, 139}));
    items.push_back(dialog_item("EDIT", "", id::name,
                                stop | style::border | edit_style::auto_hscroll,
                                {50, 128, 160, 142}));
    items.push_back(dialog_item(bt, "OK", dialog_id::ok, stop | button_style::def_push_button,
                                {166, 18, 213, 32}));
    items.push_back(dialog_item(bt, "Cancel", dialog_id::cancel, stop, {166, 36, 213, 50}));
    return build_dialog_template(t);
}

} // namespace

// Takes the part after the first "|" up to the next one and trims its spaces:
// "Text|*.txt;*.md|All|*" gives "*.txt;*.md". With no "|", the whole string is trimmed. A blank
// result, as from "Text|", gives "*".
std::string file_filter_patterns(std::string_view filter) {
    std::string_view patterns = filter;
    if (const auto bar = filter.find('|'); bar != std::string_view::npos) {
        patterns = filter.substr(bar + 1);
        patterns = patterns.substr(0, patterns.find('|'));
    }
    const auto first = patterns.find_first_not_of(' ');
    if (first == std::string_view::npos) return "*";
    patterns = patterns.substr(first, patterns.find_last_not_of(' ') - first + 1);
    return std::string(patterns);
}

// Splits on ";", trims each piece, and matches the name against each piece in turn: "a.MD" matches
// "*.txt; *.md". Empty patterns match nothing.
bool file_name_matches(std::string_view name, std::string_view patterns) {
    while (true) {
        const auto semi = patterns.find(';');
        std::string_view one = patterns.substr(0, semi);
        while (!one.empty() && one.front() == ' ')
            one.remove_prefix(1);
        while (!one.empty() && one.back() == ' ')
            one.remove_suffix(1);
        // Empty pieces, as in "*.c;;*.h", are skipped.
        if (!one.empty() && glob(name, one)) return true;
        if (semi == std::string_view::npos) return false;
        patterns.remove_prefix(semi + 1);
    }
}

std::optional<std::string> choose_file(Handle owner, const FileDialogRequest& request) {
    // A null owner is allowed; a non-null handle that is not a window fails before anything is
    // shown.
    if (owner && !is_window(owner)) return std::nullopt;
    register_text_controls();
    State s;
    std::error_code ec;
    // An empty directory means the current one. If that cannot be read, start is empty and the
    // fallback below uses "/".
    const fs::path start =
        request.directory.empty() ? fs::current_path(ec) : fs::path(request.directory);
    s.dir = fs::weakly_canonical(start, ec);
    // When weakly_canonical fails, the path is kept as given.
    if (ec || s.dir.empty()) s.dir = start.empty() ? fs::path("/") : start;
    s.patterns = file_filter_patterns(request.filter);
    const std::vector<std::uint8_t> t = file_dialog_template(request.title);
    const std::optional<LResult> r = dialog_box_indirect(
        program_instance(), t, owner, &file_dialog_proc, reinterpret_cast<LParam>(&s));
    // Cancel, closing or a failed dialog all give nullopt; only choose() sets chosen.
    if (!r || *r != dialog_id::ok) return std::nullopt;
    return s.chosen;
}

} // namespace korvel::platform
