// What fontconfig answered for each font request, kept in a small file between runs, so that a
// program that starts again with an unchanged font configuration needs no fontconfig at all
// (loading its configuration and caches is most of a warm start). The file names the files and
// directories the answers depend on with their modification times and sizes: the configuration
// files, the font directories, the places a user's configuration would be; each answer also
// names its font file. Any of them changed, and the kept answers are not used.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace korvel::platform::gfx {

struct FontMatch {
    std::string file;
    int index = 0;
    std::string family;
    int weight = 400; // the matched face's weight on the 100..900 scale
    bool italic = false;
};

class FontMatchCache {
public:
    // Keeps its answers in `path`; an empty path keeps them for this process only.
    explicit FontMatchCache(std::string path);

    // The kept answer for a request, when everything it depends on is unchanged.
    std::optional<FontMatch> find(const std::string& family, int weight, bool italic);
    // Keeps fontconfig's answer; `depends_on` are the configuration's files and directories
    // (the places of a user's configuration are added). Rewrites the file whole.
    void store(const std::string& family, int weight, bool italic, const FontMatch& match,
               const std::vector<std::string>& depends_on);

    // The file for the font configuration the environment selects: under $XDG_CACHE_HOME (or
    // ~/.cache)/korvel/; empty when there is no such place.
    static std::string default_path();

private:
    struct Stamp {
        std::string path;
        std::int64_t mtime_ns = -1; // -1: the path does not exist
        std::int64_t size = -1;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    struct Entry {
        FontMatch match;
        Stamp file;
    };
    static Stamp stamp_of(const std::string& path);
    void load();
    void save() const;

    std::string path_;
    bool loaded_ = false;
    std::vector<Stamp> stamps_;
    std::map<std::tuple<std::string, int, bool>, Entry> entries_;
};

} // namespace korvel::platform::gfx
