// Menu resources: the text format is parsed whole into entries first, then built into native
// menus, so a resource with an error leaves nothing behind.
#include "platform/menu_resource.h"

#include "platform/dib.h"
#include "platform/menu.h"
#include "platform/read_file.h"
#include "platform/window_system.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <map>
#include <vector>

namespace korvel::platform {

namespace fs = std::filesystem;

namespace {

// The parsed form of one resource line: an Item carries text, id and flags, a Separator only an
// optional id, and a Popup its text, flags and the entries read up to its matching "end".
struct Entry {
    enum class Kind { Item, Separator, Popup } kind = Kind::Item;
    std::string text;
    std::uint32_t id = 0;
    std::uint32_t flags = 0;
    std::vector<Entry> children; // a popup's entries
};

// Upper-cases byte by byte through std::toupper, so only single-byte letters change; names and
// file stems are compared in this form.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// One line split into words; a quoted text is one word (marked quoted).
struct Word {
    std::string text;
    bool quoted = false;
};

std::optional<std::vector<Word>> split_line(std::string_view line) {
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '"') {
            Word w;
            w.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\') {
                    if (i >= line.size()) return std::nullopt;
                    const char e = line[i++];
                    if (e == 't')
                        w.text += '\t';
                    else if (e == '"' || e == '\\')
                        w.text += e;
                    else
                        return std::nullopt;
                    continue;
                }
                w.text += d;
            }
            if (!closed) return std::nullopt;
            words.push_back(std::move(w));
            continue;
        }
        Word w;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
               line[i] != '"')
            w.text += line[i++];
        words.push_back(std::move(w));
    }
    return words;
}

// Takes only an unquoted word that is entirely decimal digits with a value up to 0xFFFF: "65535"
// passes, while "65536", "12a" and "-1" fail.
std::optional<std::uint32_t> parse_id(const Word& w) {
    if (w.quoted || w.text.empty()) return std::nullopt;
    std::uint32_t n = 0;
    auto [end, ec] = std::from_chars(w.text.data(), w.text.data() + w.text.size(), n);
    if (ec != std::errc{} || end != w.text.data() + w.text.size() || n > 0xFFFF)
        return std::nullopt;
    return n;
}

// Every word from `from` on must be one of these names, matched case-sensitively and unquoted; one
// unknown word fails the line. Repeated names just OR the same bit again.
std::optional<std::uint32_t> parse_flags(const std::vector<Word>& words, std::size_t from) {
    static const std::map<std::string, std::uint32_t> names = {
        {"checked", menu_flag::checked},    {"grayed", menu_flag::grayed},
        {"disabled", menu_flag::disabled},  {"break", menu_flag::menu_break},
        {"barbreak", menu_flag::bar_break}, {"help", menu_flag::help}};
    std::uint32_t flags = 0;
    for (std::size_t i = from; i < words.size(); ++i) {
        if (words[i].quoted) return std::nullopt;
        auto it = names.find(words[i].text);
        if (it == names.end()) return std::nullopt;
        flags |= it->second;
    }
    return flags;
}

// `stack` holds the entry list of each level being filled, the top-level list first, and `open`
// holds the popup owning each deeper list, so stack.size() is always open.size() + 1.
std::optional<std::vector<Entry>> parse(std::string_view text) {
    if (text.size() > kMenuResourceMaxSize) return std::nullopt;
    std::vector<std::vector<Entry>> stack(1);
    std::vector<Entry> open; // the popups being read, innermost last
    std::size_t pos = 0;
    // The `<=` also reads the text after the last newline; text ending in a newline yields one
    // final empty line, which is skipped.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        // After the last line this goes past the end and ends the loop.
        pos = end + 1;
        auto words = split_line(line);
        if (!words) return std::nullopt;
        // A line whose first word is unquoted and starts with "#" is a comment.
        if (words->empty() || (!(*words)[0].quoted && (*words)[0].text.starts_with("#"))) continue;
        const Word& head = (*words)[0];
        if (head.quoted) return std::nullopt;
        if (head.text == "item") {
            if (words->size() < 3 || !(*words)[1].quoted) return std::nullopt;
            auto id = parse_id((*words)[2]);
            auto flags = parse_flags(*words, 3);
            if (!id || !flags) return std::nullopt;
            Entry e;
            e.text = (*words)[1].text;
            e.id = *id;
            e.flags = *flags;
            stack.back().push_back(std::move(e));
        } else if (head.text == "separator") {
            if (words->size() > 2) return std::nullopt;
            Entry e;
            e.kind = Entry::Kind::Separator;
            if (words->size() == 2) {
                auto id = parse_id((*words)[1]);
                if (!id) return std::nullopt;
                e.id = *id;
            }
            stack.back().push_back(std::move(e));
        } else if (head.text == "popup") {
            if (words->size() < 2 || !(*words)[1].quoted) return std::nullopt;
            auto flags = parse_flags(*words, 2);
            if (!flags) return std::nullopt;
            // Popups nest at most kMenuResourceMaxDepth deep; one more "popup" line fails the
            // parse.
            if (static_cast<int>(open.size()) >= kMenuResourceMaxDepth) return std::nullopt;
            Entry e;
            e.kind = Entry::Kind::Popup;
            e.text = (*words)[1].text;
            e.flags = *flags;
            open.push_back(std::move(e));
            stack.emplace_back();
        } else if (head.text == "end") {
            // "end" takes no other words and needs an open popup; the finished popup moves into
            // its parent's list.
            if (words->size() != 1 || open.empty()) return std::nullopt;
            Entry popup = std::move(open.back());
            open.pop_back();
            popup.children = std::move(stack.back());
            stack.pop_back();
            stack.back().push_back(std::move(popup));
        } else {
            return std::nullopt;
        }
    }
    // A popup without its "end" fails the whole text.
    if (!open.empty()) return std::nullopt;
    return std::move(stack.front());
}

// Appends depth-first, building each submenu whole before appending it to its parent. A failed
// submenu is destroyed here; entries already appended to `menu` stay, so the caller must destroy
// `menu` on false.
bool build(Handle menu, const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
        switch (e.kind) {
        case Entry::Kind::Item:
            if (!append_menu(menu, e.flags, e.id, e.text)) return false;
            break;
        case Entry::Kind::Separator:
            if (!append_menu(menu, menu_flag::separator, e.id)) return false;
            break;
        case Entry::Kind::Popup: {
            const Handle sub = create_popup_menu();
            if (!sub) return false;
            if (!build(sub, e.children) ||
                !append_menu(menu, menu_flag::popup | e.flags, sub, e.text)) {
                destroy_menu(sub);
                return false;
            }
            break;
        }
        }
    }
    return true;
}

// The menus added to modules, by module and canonical name.
std::map<Handle, std::map<std::string, std::string>>& tables() {
    // Holds the raw text per module and canonical name, created on first use; it is parsed again
    // on each load.
    static std::map<Handle, std::map<std::string, std::string>> t;
    return t;
}

// A "#" followed only by digits is normalised through its number, so "#007" becomes "#7"; anything
// else, including "#7x" or a number too big for unsigned long, is just upper-cased.
std::string canonical(std::string_view name) {
    if (name.size() > 1 && name[0] == '#') {
        unsigned long n = 0;
        auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
        if (ec == std::errc() && end == name.data() + name.size()) return "#" + std::to_string(n);
    }
    return upper(name);
}

// Compares each file's upper-cased stem with the key without its "#": key "#7" finds "7.menu", key
// "FILE" finds "file.MENU". The first match decides; if it is not a regular file, nothing is read.
// An iteration error ends the search with nothing.
std::optional<std::string> read_resource_file(const std::string& directory,
                                              const std::string& key) {
    if (directory.empty()) return std::nullopt;
    const std::string stem = key[0] == '#' ? key.substr(1) : key;
    std::error_code ec;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (upper(p.extension().string()) != ".MENU" || upper(p.stem().string()) != stem) continue;
        if (!it->is_regular_file(ec)) return std::nullopt;
        return read_file_bounded(p.string(), kMenuResourceMaxSize);
    }
    return std::nullopt;
}

// A module counts only when it has a resource directory.
bool live_module(Handle module) {
    return module != 0 && !resource_module_directory(module).empty();
}

} // namespace

// Parsing the whole text before creating any menu means a malformed text creates nothing; a build
// failure destroys the partly built menu.
Handle menu_from_resource_text(std::string_view text) {
    auto entries = parse(text);
    if (!entries) return 0;
    const Handle menu = create_menu();
    if (!menu) return 0;
    if (!build(menu, *entries)) {
        destroy_menu(menu);
        return 0;
    }
    return menu;
}

// The text is parsed only to check it and stored unchanged; a second add under the same canonical
// name replaces the first.
bool add_menu_resource(Handle module, std::string_view name, std::string_view text) {
    if (!live_module(module) || name.empty() || !parse(text)) return false;
    tables()[module][canonical(name)] = std::string(text);
    return true;
}

// Texts added for the module win over files in its directory; each call builds a new menu from the
// text.
Handle load_menu(Handle module, std::string_view name) {
    if (!live_module(module) || name.empty()) return 0;
    const std::string key = canonical(name);
    auto& t = tables();
    if (auto m = t.find(module); m != t.end())
        if (auto it = m->second.find(key); it != m->second.end())
            return menu_from_resource_text(it->second);
    auto text = read_resource_file(resource_module_directory(module), key);
    if (!text) return 0;
    return menu_from_resource_text(*text);
}

} // namespace korvel::platform
