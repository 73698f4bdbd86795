/*
 * Reads a whole file in binary mode into a string or a byte vector through one shared template. It
 * returns nullopt when the file cannot be opened, when its contents grow past the limit, or when
 * reading fails.
 */
#include "platform/read_file.h"

#include <cstdio>
#include <memory>

namespace korvel::platform {

namespace {

template <typename Bytes>
std::optional<Bytes> read_bounded(const std::string& path, std::size_t limit) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"),
                                                            &std::fclose);
    if (!f) return std::nullopt;
    Bytes bytes;
    char buf[8192];
    while (true) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, f.get());
        bytes.insert(bytes.end(), buf, buf + n);
        // Checked after each chunk is appended, so a file of exactly `limit` bytes passes, and at
        // most one 8192-byte chunk is buffered beyond the limit before giving up.
        if (bytes.size() > limit) return std::nullopt;
        if (n < sizeof buf) break;
    }
    // A short read ends the loop at end of file or on an error, and this tells the two apart.
    if (std::ferror(f.get())) return std::nullopt;
    return bytes;
}

} // namespace

std::optional<std::string> read_file_bounded(const std::string& path, std::size_t limit) {
    return read_bounded<std::string>(path, limit);
}

std::optional<std::vector<std::uint8_t>> read_file_bytes_bounded(const std::string& path,
                                                                 std::size_t limit) {
    return read_bounded<std::vector<std::uint8_t>>(path, limit);
}

} // namespace korvel::platform
