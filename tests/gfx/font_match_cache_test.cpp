// The kept font matches: used while everything they depend on is unchanged, dropped when a
// configuration file, a directory or the font file changes, and never trusted when the file is
// not one the cache wrote.
#include "platform/gfx/font_match_cache.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using korvel::platform::gfx::FontMatch;
using korvel::platform::gfx::FontMatchCache;
namespace fs = std::filesystem;

// Each test gets a directory under the temporary path, named with the process id. It holds a
// configuration file, an empty conf.d directory and a font file that is only text. SetUp does not
// create the cache's own "cache" directory, so storing a match has to make it.
class FontMatchCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("korvel_font_cache_" + std::to_string(::getpid()));
        // Clears whatever an earlier run with the same process id left behind, and lets the loop
        // in the second test start again from a fresh tree.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "conf.d");
        write(dir_ / "fonts.conf", "<fontconfig/>");
        write(dir_ / "face.ttf", "not really a font");
        cache_ = (dir_ / "cache" / "matches").string();
        // The match points at the fixture's font file, so the cache has a real file whose stamp it
        // can keep and compare.
        match_ = {(dir_ / "face.ttf").string(), 0, "Face Sans", 700, false};
    }
    void TearDown() override { fs::remove_all(dir_); }

    static void write(const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
    }
    // Moves a file's modification time, as an edit would.
    static void touch(const fs::path& p, int seconds) {
        // Moves only the time stamp and leaves the contents alone, so a drop that follows can come
        // from the time alone.
        fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(seconds));
    }
    // Every store is given these two paths. The font file is not among them, yet changing it still
    // drops the match, so the cache also watches the match's own file.
    std::vector<std::string> depends() const {
        return {(dir_ / "fonts.conf").string(), (dir_ / "conf.d").string()};
    }
    // The storing object is destroyed at the end of this call. Every later find goes through a new
    // FontMatchCache built from the same path.
    void keep() {
        FontMatchCache c(cache_);
        c.store("Tahoma", 400, false, match_, depends());
    }

    fs::path dir_;
    std::string cache_;
    FontMatch match_;
};

// An empty optional never equals a match. Otherwise all five fields must agree.
bool same(const std::optional<FontMatch>& a, const FontMatch& b) {
    return a && a->file == b.file && a->index == b.index && a->family == b.family &&
           a->weight == b.weight && a->italic == b.italic;
}

// The key is the name, weight and italic flag together, so changing either the weight or the
// italic flag alone misses.
TEST_F(FontMatchCacheTest, AKeptMatchIsFoundByTheNextRun) {
    keep();
    FontMatchCache next(cache_);
    EXPECT_TRUE(same(next.find("Tahoma", 400, false), match_));
    EXPECT_FALSE(next.find("Tahoma", 700, false));
    EXPECT_FALSE(next.find("Tahoma", 400, true));
    // Only the file is left in its directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "cache"), fs::directory_iterator()), 1);
}

// The two texts of the font file are both 17 bytes long, so the third change cannot be caught by a
// change of size.
TEST_F(FontMatchCacheTest, AChangeOfWhatItDependsOnDropsTheMatch) {
    const std::vector<std::function<void()>> changes{
        [&] { touch(dir_ / "fonts.conf", 5); },
        [&] { write(dir_ / "conf.d" / "50-new.conf", "<fontconfig/>"); },
        [&] { write(dir_ / "face.ttf", "another font file"); },
        [&] { fs::remove(dir_ / "face.ttf"); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // The loop runs inside one test, so calling SetUp again rebuilds the whole tree for each
        // change. The ASSERT before the change makes sure a later miss comes from the change
        // alone.
        SetUp();
        keep();
        ASSERT_TRUE(same(FontMatchCache(cache_).find("Tahoma", 400, false), match_));
        changes[i]();
        EXPECT_FALSE(FontMatchCache(cache_).find("Tahoma", 400, false)) << "change " << i;
    }
}

TEST_F(FontMatchCacheTest, AFileItDidNotWriteIsNotTrusted) {
    keep();
    std::ifstream in(cache_, std::ios::binary);
    std::stringstream good;
    good << in.rdbuf();
    const std::string text = good.str();
    // Splits the good file at its first match line: `head` is every line before it, and
    // `match_line` is that line with its newline.
    const std::string match_line = text.substr(text.find("match\t"));
    const std::string head = text.substr(0, text.find("match\t"));
    // The font file's real stamp, so that only what is malformed rejects a line.
    const std::size_t tail_at = match_line.rfind('\t', match_line.rfind('\t') - 1);
    const std::string stamp = match_line.substr(tail_at, match_line.size() - 1 - tail_at);
    const std::string file = match_.file;
    auto line = [&](const std::string& fields) { return head + "match\t" + fields + stamp + "\n"; };
    // Rewrites the file with a line built by hand first. This proves the builder matches the
    // cache's own format, so each bad case below differs from a readable file in one place.
    ASSERT_TRUE(same((write(cache_, line("Tahoma\t400\t0\t" + file + "\t0\tFace Sans\t700\t0")),
                      FontMatchCache(cache_).find("Tahoma", 400, false)),
                     match_))
        << "the well-formed line is not read";
    // The bad files are: an empty file, garbage, a different first line, a match line cut short, a
    // negative index, a weight that is not a number, a weight that overflows, the numeric weight
    // 1200, a file name made of a NUL byte, and a malformed stamp line placed before everything
    // else.
    const std::string bad[] = {
        "",
        "garbage\n",
        "korvel font matches 2\n" + text.substr(text.find('\n') + 1),
        head + "match\tTahoma\t400\n",
        line("Tahoma\t400\t0\t" + file + "\t-1\tFace Sans\t700\t0"),
        line("Tahoma\tfour\t0\t" + file + "\t0\tFace Sans\t700\t0"),
        line("Tahoma\t400\t0\t" + file + "\t0\tFace Sans\t99999999999999999999999\t0"),
        line("Tahoma\t400\t0\t" + file + "\t0\tFace Sans\t1200\t0"),
        line(std::string("Tahoma\t400\t0\t\0\t0\tFace Sans\t700\t0", 33)),
        "stamp\t/etc\tnot-a-time\t0\n" + line("Tahoma\t400\t0\t" + file + "\t0\tFace Sans\t700\t0"),
    };
    for (const std::string& b : bad) {
        write(cache_, b);
        // Each bad file must simply miss. A partial match read from it would fail here.
        EXPECT_FALSE(FontMatchCache(cache_).find("Tahoma", 400, false)) << b;
    }
    // The next match writes a good file again.
    keep();
    EXPECT_TRUE(same(FontMatchCache(cache_).find("Tahoma", 400, false), match_));
}

TEST_F(FontMatchCacheTest, EachFontConfigurationHasAFileOfItsOwn) {
    const char* old = std::getenv("FONTCONFIG_FILE");
    // The value is copied, because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    setenv("FONTCONFIG_FILE", "/one/fonts.conf", 1);
    const std::string one = FontMatchCache::default_path();
    setenv("FONTCONFIG_FILE", "/two/fonts.conf", 1);
    const std::string two = FontMatchCache::default_path();
    // Puts the environment back as it was, so that later tests in the process see it unchanged.
    if (old)
        setenv("FONTCONFIG_FILE", saved.c_str(), 1);
    else
        unsetenv("FONTCONFIG_FILE");
    EXPECT_NE(one, two);
    EXPECT_NE(one.find("/korvel/font-matches-"), std::string::npos) << one;
}

} // namespace
