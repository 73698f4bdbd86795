// Profile files: parsing on plain bytes, edits that keep untouched lines as they were, and the
// atomic replacement of the file on disk.
#include "platform/profile.h"
#include "platform/gfx/codepage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace korvel::platform {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && (is_blank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

enum class LineKind { Other, Section, Entry };

struct Line {
    std::string_view raw; // without the LF (a CR before it stays)
    LineKind kind = LineKind::Other;
    std::string_view name; // section name or key
    std::string_view value;
};

Line parse_line(std::string_view raw) {
    Line line;
    line.raw = raw;
    const std::string_view t = trim(raw);
    if (t.empty() || t.front() == ';') return line;
    if (t.front() == '[') {
        std::string_view name = t.substr(1);
        if (const auto close = name.find(']'); close != std::string_view::npos)
            name = name.substr(0, close);
        line.kind = LineKind::Section;
        line.name = trim(name);
        return line;
    }
    const auto eq = t.find('=');
    if (eq == std::string_view::npos) return line;
    line.kind = LineKind::Entry;
    line.name = trim(t.substr(0, eq));
    line.value = trim(t.substr(eq + 1));
    return line;
}

// The lines of a file. A final line without LF counts as a line; the empty piece after a final
// LF does not.
std::vector<Line> split_lines(std::string_view contents) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < contents.size()) {
        const auto end = contents.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(parse_line(contents.substr(start)));
            break;
        }
        lines.push_back(parse_line(contents.substr(start, end - start)));
        start = end + 1;
    }
    return lines;
}

// Calls `fn`(index, line) for every entry line in the sections named `section`.
template <class Fn>
void for_each_entry(const std::vector<Line>& lines, std::string_view section, Fn fn) {
    bool inside = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        if (l.kind == LineKind::Section)
            inside = same_name(l.name, section);
        else if (inside && l.kind == LineKind::Entry)
            if (!fn(i, l)) return;
    }
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream all;
    all << in.rdbuf();
    return std::move(all).str();
}

std::filesystem::path file_path(std::string_view file) {
    return file.empty() ? system_profile_path() : std::filesystem::path(std::string(file));
}

bool has_line_break_or_nul(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Replaces `path` by `contents` through a temporary file in the same directory and a rename.
// The file keeps its permission bits; a new one gets 0644 less the umask.
bool replace_file(const std::filesystem::path& path, std::string_view contents) {
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    std::string temp = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    mode_t mode = 0644;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    bool ok = write_all(fd, contents) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself reaches the disk with the directory.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

} // namespace

std::filesystem::path system_profile_path() {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home && home[0] ? home : "/tmp") / ".config";
    }
    return base / "Korvel" / "profile.ini";
}

bool profile_section_ok(std::string_view section) {
    return !trim(section).empty() && !has_line_break_or_nul(section) &&
           section.find(']') == std::string_view::npos;
}

bool profile_key_ok(std::string_view key) {
    const std::string_view t = trim(key);
    return !t.empty() && !has_line_break_or_nul(key) && key.find('=') == std::string_view::npos &&
           t.front() != '[' && t.front() != ';';
}

bool profile_value_ok(std::string_view value) {
    return !has_line_break_or_nul(value);
}

std::optional<std::string> profile_value_in(std::string_view contents, std::string_view section,
                                            std::string_view key) {
    std::optional<std::string> found;
    const std::string_view k = trim(key);
    for_each_entry(split_lines(contents), trim(section), [&](std::size_t, const Line& l) {
        if (!same_name(l.name, k)) return true;
        found = gfx::stored_text_to_utf8(l.value);
        return false;
    });
    return found;
}

std::vector<std::string> profile_keys_in(std::string_view contents, std::string_view section) {
    std::vector<std::string> keys;
    for_each_entry(split_lines(contents), trim(section), [&](std::size_t, const Line& l) {
        if (l.name.empty()) return true;
        for (const std::string& k : keys)
            if (same_name(k, l.name)) return true;
        keys.emplace_back(l.name);
        return true;
    });
    return keys;
}

std::vector<std::string> profile_sections_in(std::string_view contents) {
    std::vector<std::string> names;
    for (const Line& l : split_lines(contents)) {
        if (l.kind != LineKind::Section || l.name.empty()) continue;
        bool seen = false;
        for (const std::string& n : names)
            seen = seen || same_name(n, l.name);
        if (!seen) names.emplace_back(l.name);
    }
    return names;
}

std::optional<std::string> profile_edited(std::string_view contents, std::string_view section,
                                          ProfileEdit edit, std::string_view key,
                                          std::string_view value) {
    if (!profile_section_ok(section)) return std::nullopt;
    if (edit != ProfileEdit::DeleteSection && !profile_key_ok(key)) return std::nullopt;
    if (edit == ProfileEdit::Set && !profile_value_ok(value)) return std::nullopt;
    section = trim(section);
    key = trim(key);

    const std::vector<Line> lines = split_lines(contents);
    const bool crlf = contents.find("\r\n") != std::string_view::npos;
    const std::string eol = crlf ? "\r\n" : "\n";
    // The new file as lines (without their LF), and which old lines to drop.
    std::vector<bool> drop(lines.size(), false);
    std::optional<std::size_t> replace;      // entry line that gets the new value
    std::optional<std::size_t> insert_after; // last line of the first matching section
    std::string entry;
    if (edit == ProfileEdit::Set) {
        entry = std::string(key) + "=" + std::string(value);
        if (crlf) entry += '\r';
    }

    bool inside = false, first_section_done = false, in_first = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        if (l.kind == LineKind::Section) {
            if (in_first) first_section_done = true;
            inside = same_name(l.name, section);
            in_first = inside && !first_section_done;
            if (inside && edit == ProfileEdit::DeleteSection) drop[i] = true;
            if (in_first) insert_after = i;
            continue;
        }
        if (!inside) continue;
        if (edit == ProfileEdit::DeleteSection) {
            drop[i] = true;
            continue;
        }
        if (in_first && !trim(l.raw).empty()) insert_after = i;
        if (l.kind == LineKind::Entry && same_name(l.name, key)) {
            if (edit == ProfileEdit::DeleteEntry)
                drop[i] = true;
            else if (!replace)
                replace = i;
        }
    }

    std::string out;
    out.reserve(contents.size() + entry.size() + section.size() + 8);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (drop[i]) continue;
        if (replace && *replace == i)
            out += entry;
        else
            out += lines[i].raw;
        out += '\n';
        if (edit == ProfileEdit::Set && !replace && insert_after && *insert_after == i) {
            out += entry;
            out += '\n';
        }
    }
    if (edit == ProfileEdit::Set && !replace && !insert_after) {
        if (!out.empty()) out += eol;
        out += "[" + std::string(section) + "]" + eol;
        out += entry;
        out += '\n';
    }
    return out;
}

std::optional<std::string> profile_value(std::string_view file, std::string_view section,
                                         std::string_view key) {
    const auto contents = read_file(file_path(file));
    if (!contents) return std::nullopt;
    return profile_value_in(*contents, section, key);
}

std::string profile_string(std::string_view file, std::string_view section, std::string_view key,
                           std::string_view fallback, std::size_t size) {
    std::string text = profile_value(file, section, key).value_or(std::string(fallback));
    if (size == 0) return {};
    if (text.size() > size - 1) text.resize(size - 1);
    return text;
}

int profile_int(std::string_view file, std::string_view section, std::string_view key,
                int fallback) {
    const auto text = profile_value(file, section, key);
    if (!text) return fallback;
    std::string_view s = *text;
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    long long n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        n = std::min<long long>(n * 10 + (c - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    if (negative) n = -n;
    return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
}

std::vector<std::string> profile_keys(std::string_view file, std::string_view section) {
    const auto contents = read_file(file_path(file));
    return contents ? profile_keys_in(*contents, section) : std::vector<std::string>{};
}

std::vector<std::string> profile_sections(std::string_view file) {
    const auto contents = read_file(file_path(file));
    return contents ? profile_sections_in(*contents) : std::vector<std::string>{};
}

bool write_profile(std::string_view file, std::string_view section, ProfileEdit edit,
                   std::string_view key, std::string_view value) {
    const std::filesystem::path path = file_path(file);
    const auto old = read_file(path);
    const auto edited = profile_edited(old.value_or(""), section, edit, key, value);
    if (!edited) return false;
    if (old && *old == *edited) return true;
    if (!old && edit != ProfileEdit::Set) return true; // nothing to delete
    if (file.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    return replace_file(path, *edited);
}

} // namespace korvel::platform
