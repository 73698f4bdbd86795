#include "platform/read_file.h"

#include <cstdio>
#include <memory>

namespace korvel::platform {

std::optional<std::string> read_file_bounded(const std::string& path, std::size_t limit) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"),
                                                            &std::fclose);
    if (!f) return std::nullopt;
    std::string bytes;
    char buf[8192];
    while (true) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, f.get());
        bytes.append(buf, n);
        if (bytes.size() > limit) return std::nullopt;
        if (n < sizeof buf) break;
    }
    if (std::ferror(f.get())) return std::nullopt;
    return bytes;
}

} // namespace korvel::platform
