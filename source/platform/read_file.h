// Reading a small file whole. Files under /proc and similar report a size of 0 and may fail any
// read; both are told apart from an empty file here, and no read error escapes as an exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvel::platform {

// The bytes of the file when it could be opened and read to its end and holds at most `limit`
// bytes; nothing when it cannot be opened, a read fails, or it holds more (reading stops soon
// after `limit` bytes, whatever size the file reports).
std::optional<std::string> read_file_bounded(const std::string& path, std::size_t limit);
// The same, as bytes (pictures, icons).
std::optional<std::vector<std::uint8_t>> read_file_bytes_bounded(const std::string& path,
                                                                 std::size_t limit);

} // namespace korvel::platform
