// Profile files: parsing on plain bytes, edits that keep untouched lines as they were, and the
// atomic replacement of the file on disk.
#include "platform/profile.h"
#include "platform/gfx/codepage.h"
#include "platform/gfx/utf8.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>
#include <unordered_set>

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

bool same_bytes_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A name as the file stores it: one that is not UTF-8 was written in Windows-1252 by an earlier
// version and is read as that.
std::string stored_name(std::string_view s) {
    return ascii(s) ? std::string(s) : gfx::stored_text_to_utf8(s);
}

// Section and key names compare without regard to ASCII case, the stored one read as
// stored_name reads it.
bool same_name(std::string_view stored, std::string_view asked) {
    if (same_bytes_folded(stored, asked)) return true;
    if (ascii(stored) || gfx::is_valid_utf8(stored)) return false;
    return same_bytes_folded(gfx::stored_text_to_utf8(stored), asked);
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

// A UTF-8 byte-order mark at the start of a file belongs to no line: it is skipped when reading
// and written back in front of the edited contents.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view without_bom(std::string_view contents) {
    if (contents.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        contents.remove_prefix(kByteOrderMark.size());
    return contents;
}

// Sets of names compared without regard to ASCII case, over the names where they stand.
struct FoldedHash {
    std::size_t operator()(std::string_view s) const {
        std::size_t h = 14695981039346656037ull; // FNV-1a
        for (char c : s) {
            h ^= static_cast<unsigned char>(lower(c));
            h *= 1099511628211ull;
        }
        return h;
    }
};
struct FoldedEqual {
    bool operator()(std::string_view a, std::string_view b) const {
        return same_bytes_folded(a, b);
    }
};
using NameSet = std::unordered_set<std::string_view, FoldedHash, FoldedEqual>;

// Calls `fn`(line) for the lines of a file (after its byte-order mark), in order. A final line
// without LF counts as a line; the empty piece after a final LF does not.
template <class Fn> void for_each_line(std::string_view contents, Fn fn) {
    contents = without_bom(contents);
    std::size_t start = 0;
    while (start < contents.size()) {
        const auto end = contents.find('\n', start);
        const std::size_t stop = end == std::string_view::npos ? contents.size() : end;
        fn(parse_line(contents.substr(start, stop - start)));
        start = stop + 1;
    }
}

std::vector<Line> split_lines(std::string_view contents) {
    std::vector<Line> lines;
    for_each_line(contents, [&](const Line& l) { lines.push_back(l); });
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

// What reading a file found: its bytes, no file at all, or a file that could not be read (no
// permission, a directory or device in its place, a loop of links, an input error).
struct FileRead {
    enum class State { Read, Missing, Failed } state = State::Failed;
    std::string bytes;
};

FileRead read_file(const std::filesystem::path& path) {
    // Non-blocking, so that a FIFO in the file's place is refused instead of waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {errno == ENOENT ? FileRead::State::Missing : FileRead::State::Failed, {}};
    FileRead result;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        result.state = FileRead::State::Read;
        char chunk[1 << 16];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n == 0) break;
            if (n < 0) {
                if (errno == EINTR) continue;
                result = {FileRead::State::Failed, {}};
                break;
            }
            result.bytes.append(chunk, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return result;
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

// The file a path leads to through symbolic links, so that a write replaces the link's target
// and keeps the link. A link whose target does not exist leads to that target (the write creates
// it). Nothing for a loop of links or a link that cannot be read.
std::optional<std::filesystem::path> resolve_links(std::filesystem::path path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return errno == ENOENT ? std::optional(path) : std::nullopt;
        if (!S_ISLNK(st.st_mode)) return path;
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
        if (ec) return std::nullopt;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return std::nullopt;
}

// Temporary files are named "." + the file's name + "." + six letters or digits (mkstemp's).
bool is_temp_name(std::string_view name, std::string_view file_name) {
    constexpr std::size_t kRandom = 6;
    if (name.size() != file_name.size() + 2 + kRandom || name.front() != '.' ||
        name.substr(1, file_name.size()) != file_name || name[file_name.size() + 1] != '.')
        return false;
    return std::all_of(name.end() - kRandom, name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Removes the temporary files that writes of `file_name` killed before their rename left in
// `dir`. A writer holds a lock on its temporary file from just after creating it until after the
// rename, so a file of that naming that nobody holds locked, owned by us, is a dead writer's.
void remove_stale_temps(const std::filesystem::path& dir, std::string_view file_name) {
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    DIR* d = ::fdopendir(dfd);
    if (!d) {
        ::close(dfd);
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(d))
        if (is_temp_name(e->d_name, file_name)) stale.emplace_back(e->d_name);
    for (const std::string& name : stale) {
        const int fd = ::openat(dfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held = {};
        struct stat named = {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dfd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_ino == held.st_ino && named.st_dev == held.st_dev)
            ::unlinkat(dfd, name.c_str(), 0);
        ::close(fd);
    }
    ::closedir(d);
}

// A new temporary file beside the target, locked (see remove_stale_temps); -1 on failure.
int create_locked_temp(const std::filesystem::path& dir, const std::string& file_name,
                       std::string& temp) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        temp = (dir / ("." + file_name + ".XXXXXX")).string();
        const int fd = ::mkstemp(temp.data());
        if (fd < 0) return -1;
        // Where the file system has no locks, the write goes on unlocked (and no temporary file
        // is ever taken for stale there).
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            continue;
        }
        // A cleaner may have removed the file between its creation and the lock.
        struct stat held = {};
        struct stat named = {};
        if (::fstat(fd, &held) == 0 && ::lstat(temp.c_str(), &named) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev)
            return fd;
        ::close(fd);
    }
    return -1;
}

// Replaces `path` by `contents` through a temporary file in the same directory and a rename.
// The file keeps its permission bits; a new one gets 0644 less the umask.
bool replace_file(const std::filesystem::path& path, std::string_view contents) {
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    const std::string file_name = path.filename().string();
    remove_stale_temps(dir, file_name);
    std::string temp;
    const int fd = create_locked_temp(dir, file_name, temp);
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
    // The lock is held through the rename: the file is closed only afterwards.
    bool ok = write_all(fd, contents) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0 &&
              ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    ::close(fd);
    if (!ok) return false;
    // The rename itself reaches the disk with the directory.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// The bytes of a profile file for the readers: nothing when it is missing or unreadable (the
// readers then answer as for a missing entry).
std::optional<std::string> contents_of(std::string_view file) {
    FileRead r = read_file(file_path(file));
    if (r.state != FileRead::State::Read) return std::nullopt;
    return std::move(r.bytes);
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
    section = trim(section);
    std::vector<std::string> keys;
    NameSet seen;
    bool inside = false;
    for_each_line(contents, [&](const Line& l) {
        if (l.kind == LineKind::Section)
            inside = same_name(l.name, section);
        else if (inside && l.kind == LineKind::Entry && !l.name.empty() &&
                 seen.insert(l.name).second)
            keys.push_back(stored_name(l.name));
    });
    return keys;
}

std::vector<std::string> profile_sections_in(std::string_view contents) {
    std::vector<std::string> names;
    NameSet seen;
    for_each_line(contents, [&](const Line& l) {
        if (l.kind == LineKind::Section && !l.name.empty() && seen.insert(l.name).second)
            names.push_back(stored_name(l.name));
    });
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
    const bool bom = without_bom(contents).size() != contents.size();
    if (bom) out += kByteOrderMark;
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
        if (out.size() > (bom ? kByteOrderMark.size() : 0)) out += eol;
        out += "[" + std::string(section) + "]" + eol;
        out += entry;
        out += '\n';
    }
    return out;
}

std::optional<std::string> profile_value(std::string_view file, std::string_view section,
                                         std::string_view key) {
    const auto contents = contents_of(file);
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
    const auto contents = contents_of(file);
    return contents ? profile_keys_in(*contents, section) : std::vector<std::string>{};
}

std::vector<std::string> profile_sections(std::string_view file) {
    const auto contents = contents_of(file);
    return contents ? profile_sections_in(*contents) : std::vector<std::string>{};
}

bool write_profile(std::string_view file, std::string_view section, ProfileEdit edit,
                   std::string_view key, std::string_view value) {
    const auto path = resolve_links(file_path(file));
    if (!path) return false;
    // Only a file that does not exist counts as empty: one that exists but cannot be read would
    // be replaced by the edit alone, losing everything else in it.
    const FileRead old = read_file(*path);
    if (old.state == FileRead::State::Failed) return false;
    const bool missing = old.state == FileRead::State::Missing;
    const auto edited = profile_edited(old.bytes, section, edit, key, value);
    if (!edited) return false;
    if (!missing && old.bytes == *edited) return true;
    if (missing && edit != ProfileEdit::Set) return true; // nothing to delete
    if (file.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(path->parent_path(), ec);
    }
    return replace_file(*path, *edited);
}

} // namespace korvel::platform
