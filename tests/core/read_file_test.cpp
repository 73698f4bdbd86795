// The bounded whole-file reader every small-file reader goes through: a file at the limit is read
// whole, one byte more is refused, and missing files, directories and files whose reported size
// is 0 are told apart from empty ones.
#include "platform/read_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace pf = korvel::platform;
namespace fs = std::filesystem;

namespace {

TEST(ReadFileBounded, ReadsUpToItsLimitAndRefusesMore) {
    const fs::path dir =
        fs::temp_directory_path() / ("korvel_read_file_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const auto write = [&](const char* name, std::size_t size) {
        std::ofstream(dir / name, std::ios::binary) << std::string(size, 'x');
        return (dir / name).string();
    };
    struct Case {
        std::string path;
        std::size_t limit;
        std::optional<std::size_t> size; // nothing: refused
    };
    const Case cases[] = {
        {write("empty", 0), 10, 0},
        {write("under", 9), 10, 9},
        {write("at", 10), 10, 10},
        {write("over", 11), 10, std::nullopt},
        {write("big", 100000), 8192, std::nullopt}, // stops after a block past the limit
        {write("block", 8192), 8192, 8192},
        {(dir / "missing").string(), 10, std::nullopt},
        {dir.string(), 10, std::nullopt},             // a directory
        {"/proc/self/status", 1 << 20, std::nullopt}, // reported as 0 bytes, holds more
    };
    for (const Case& c : cases) {
        const std::optional<std::string> got = pf::read_file_bounded(c.path, c.limit);
        if (c.path == "/proc/self/status") {
            ASSERT_TRUE(got) << c.path;
            EXPECT_NE(got->find("VmRSS"), std::string::npos);
            continue;
        }
        ASSERT_EQ(got.has_value(), c.size.has_value()) << c.path;
        if (got) {
            EXPECT_EQ(got->size(), *c.size) << c.path;
        }
        const auto bytes = pf::read_file_bytes_bounded(c.path, c.limit);
        EXPECT_EQ(bytes.has_value(), c.size.has_value()) << c.path;
    }
    fs::remove_all(dir);
}

} // namespace
