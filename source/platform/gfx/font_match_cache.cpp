/*
 * Keeps fontconfig's answers in a tab-separated text file, keyed by the family, weight and italic
 * flag that were asked for. load() runs once, on the first find() or store(), and keeps what the
 * file holds only when every stamp it lists still matches that path's modification time and size.
 * find() also re-checks the matched font file's own stamp. store() takes fresh stamps from its
 * dependencies and the user configuration places, and drops every kept answer when those stamps
 * differ from the kept ones. It then rewrites the whole file through a temporary file that is
 * renamed into place. Any malformed line makes load() keep nothing from the file.
 */
#include "platform/gfx/font_match_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace korvel::platform::gfx {

namespace {

// The first line must equal this exactly; a file with any other first line is ignored as a whole.
constexpr const char* kHeader = "korvel font matches 1";
// More would not be a cache of one program's fonts.
constexpr std::size_t kMaxEntries = 256;
// Caps the stamp lines that load() accepts and the depends_on paths that store() keeps.
constexpr std::size_t kMaxStamps = 4096;

// Only such strings may go into a line: a tab, newline or carriage return inside would split a
// field or a line when the file is read back.
bool storable(const std::string& s) {
    return !s.empty() && s.size() < 4096 && s.find_first_of("\t\n\r") == std::string::npos;
}

// Always returns at least one field, so f[0] exists even for an empty line; "a\t\tb" gives {"a",
// "", "b"}. With no tab left, substr takes the rest of the line.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

// The whole string must be a base-10 number. A value out of range sets errno, and any trailing
// character leaves `end` short; both give nothing.
std::optional<std::int64_t> integer(const std::string& s) {
    if (s.empty() || s.size() > 20) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || end != s.c_str() + s.size()) return std::nullopt;
    return v;
}

// Unset and empty variables both give "".
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Where a user's own configuration would be, present or not: one added later counts too.
std::vector<std::string> user_config_places() {
    std::vector<std::string> out;
    const std::string home = env("HOME");
    std::string config = env("XDG_CONFIG_HOME");
    // Uses the XDG default of $HOME/.config when XDG_CONFIG_HOME is unset or empty.
    if (config.empty() && !home.empty()) config = home + "/.config";
    if (!config.empty()) {
        out.push_back(config + "/fontconfig");
        out.push_back(config + "/fontconfig/fonts.conf");
        out.push_back(config + "/fontconfig/conf.d");
    }
    if (!home.empty()) {
        out.push_back(home + "/.fonts.conf");
        out.push_back(home + "/.fonts.conf.d");
        out.push_back(home + "/.fonts");
    }
    return out;
}

} // namespace

FontMatchCache::FontMatchCache(std::string path) : path_(std::move(path)) {}

// A path that cannot be stat'ed keeps -1 in both fields, so a path that appears or vanishes
// changes its stamp. Example: 2 s and 5 ns gives mtime_ns 2000000005.
FontMatchCache::Stamp FontMatchCache::stamp_of(const std::string& path) {
    Stamp s;
    s.path = path;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        s.mtime_ns =
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        s.size = static_cast<std::int64_t>(st.st_size);
    }
    return s;
}

std::string FontMatchCache::default_path() {
    std::string base = env("XDG_CACHE_HOME");
    if (base.empty()) {
        const std::string home = env("HOME");
        // With no place for the file, the path is empty and answers stay in memory only.
        if (home.empty()) return {};
        base = home + "/.cache";
    }
    // One file per configuration the environment selects.
    const std::string selected =
        env("FONTCONFIG_FILE") + '\n' + env("FONTCONFIG_PATH") + '\n' + env("FONTCONFIG_SYSROOT");
    char name[64];
    // The prefix plus 16 zero-padded hex digits of the hash fit in the 64 bytes.
    std::snprintf(name, sizeof name, "/korvel/font-matches-%016zx",
                  std::hash<std::string>{}(selected));
    return base + name;
}

void FontMatchCache::load() {
    if (loaded_) return;
    // Set before any work, so a missing or bad file is read only once; every early return below
    // leaves stamps_ and entries_ empty.
    loaded_ = true;
    if (path_.empty()) return;
    // Plain stdio: a start-up that needs no stream keeps the stream library's locale unloaded.
    std::FILE* file = std::fopen(path_.c_str(), "rb");
    if (!file) return;
    std::string text;
    char buf[4096];
    // Reading stops after the buffer that takes the text to 1 MiB, so at most 1 MiB plus 4095
    // bytes is kept.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file)) > 0 && text.size() < (1u << 20);)
        text.append(buf, n);
    std::fclose(file);
    std::size_t at = 0;
    // Yields each line without its newline. A last line without a newline is still returned, and a
    // final newline yields no extra empty line.
    auto next_line = [&text, &at](std::string& line) {
        if (at >= text.size()) return false;
        std::size_t eol = text.find('\n', at);
        if (eol == std::string::npos) eol = text.size();
        line.assign(text, at, eol - at);
        at = eol + 1;
        return true;
    };
    std::string line;
    if (!next_line(line) || line != kHeader) return;
    std::vector<Stamp> stamps;
    std::map<std::tuple<std::string, int, bool>, Entry> entries;
    auto stamp_from = [](const std::string& path, const std::string& mtime,
                         const std::string& size) -> std::optional<Stamp> {
        const auto m = integer(mtime), z = integer(size);
        if (!storable(path) || !m || !z) return std::nullopt;
        return Stamp{path, *m, *z};
    };
    while (next_line(line)) {
        const std::vector<std::string> f = fields_of(line);
        // A stamp or match line beyond its cap, a wrong field count, or a blank line falls through
        // to the last branch, which discards the whole file.
        if (f[0] == "stamp" && f.size() == 4 && stamps.size() < kMaxStamps) {
            const auto s = stamp_from(f[1], f[2], f[3]);
            if (!s) return;
            stamps.push_back(*s);
        } else if (f[0] == "match" && f.size() == 11 && entries.size() < kMaxEntries) {
            // Field order: tag, asked family, weight, italic, font file, face index, matched
            // family, matched weight, matched italic, file mtime, file size. Any nonzero italic
            // value counts as true.
            const auto weight = integer(f[2]), italic = integer(f[3]), index = integer(f[5]),
                       mweight = integer(f[7]), mitalic = integer(f[8]);
            const auto file = stamp_from(f[4], f[9], f[10]);
            if (!weight || !italic || !index || !mweight || !mitalic || !file || !storable(f[1]) ||
                *index < 0 || *index > 0xFFFF || *weight < 0 || *weight > 1000 || *mweight < 0 ||
                *mweight > 1000)
                return;
            Entry e;
            e.match = {f[4], static_cast<int>(*index), f[6], static_cast<int>(*mweight),
                       *mitalic != 0};
            e.file = *file;
            // A key that appears twice keeps its later line.
            entries[{f[1], static_cast<int>(*weight), *italic != 0}] = e;
        } else {
            return; // not a file of ours: nothing of it is used
        }
    }
    // The configuration changed: the kept answers are of another one.
    for (const Stamp& s : stamps)
        if (stamp_of(s.path) != s) return;
    // A file without stamps proves nothing about the configuration, so its answers are not used.
    if (stamps.empty()) return;
    stamps_ = std::move(stamps);
    entries_ = std::move(entries);
}

std::optional<FontMatch> FontMatchCache::find(const std::string& family, int weight, bool italic) {
    load();
    const auto it = entries_.find({family, weight, italic});
    if (it == entries_.end()) return std::nullopt;
    // The font file changed since the answer was kept: the entry is erased so it is not checked
    // again. The file on disk keeps it until the next store() rewrites it.
    if (stamp_of(it->second.file.path) != it->second.file) {
        entries_.erase(it);
        return std::nullopt;
    }
    return it->second.match;
}

void FontMatchCache::store(const std::string& family, int weight, bool italic,
                           const FontMatch& match, const std::vector<std::string>& depends_on) {
    load();
    // The matched family may be empty; only the asked family and the font file must be storable.
    if (!storable(family) || !storable(match.file) ||
        match.family.find_first_of("\t\n\r") != std::string::npos)
        return;
    std::vector<Stamp> stamps;
    for (const std::string& p : depends_on)
        if (storable(p) && stamps.size() < kMaxStamps) stamps.push_back(stamp_of(p));
    for (const std::string& p : user_config_places())
        if (storable(p)) stamps.push_back(stamp_of(p));
    // Answers kept under another configuration go.
    if (stamps != stamps_) entries_.clear();
    stamps_ = std::move(stamps);
    // With 256 answers under an unchanged configuration, a new one is neither kept nor written.
    if (entries_.size() >= kMaxEntries) return;
    // Stamps the font file now, so that find() notices a later change to it.
    entries_[{family, weight, italic}] = Entry{match, stamp_of(match.file)};
    save();
}

void FontMatchCache::save() const {
    if (path_.empty()) return;
    using std::to_string;
    // Writes the same layout load() reads: header, stamp lines, then match lines in key order.
    std::string text = std::string(kHeader) + "\n";
    for (const Stamp& s : stamps_)
        text += "stamp\t" + s.path + "\t" + to_string(s.mtime_ns) + "\t" + to_string(s.size) + "\n";
    for (const auto& [key, e] : entries_)
        text += "match\t" + std::get<0>(key) + "\t" + to_string(std::get<1>(key)) + "\t" +
                (std::get<2>(key) ? "1" : "0") + "\t" + e.match.file + "\t" +
                to_string(e.match.index) + "\t" + e.match.family + "\t" +
                to_string(e.match.weight) + "\t" + (e.match.italic ? "1" : "0") + "\t" +
                to_string(e.file.mtime_ns) + "\t" + to_string(e.file.size) + "\n";
    // Written beside the file, then renamed: a reader never sees half of it.
    const std::size_t slash = path_.rfind('/');
    // Creates the directory and its parent (for example ~/.cache and ~/.cache/korvel) with mode
    // 0700, ignoring errors. A missing ancestor further up makes the fopen below fail.
    if (slash != std::string::npos && slash > 0) {
        const std::string dir = path_.substr(0, slash);
        ::mkdir(dir.substr(0, dir.rfind('/')).c_str(), 0700);
        ::mkdir(dir.c_str(), 0700);
    }
    // The process id keeps two processes from writing the same temporary file.
    const std::string temp = path_ + "." + std::to_string(::getpid()) + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // After a short write, a failed close or a failed rename, the temporary file is removed and
    // the old file stays as it was.
    if (std::fclose(f) != 0 || !ok || std::rename(temp.c_str(), path_.c_str()) != 0)
        std::remove(temp.c_str());
}

} // namespace korvel::platform::gfx
