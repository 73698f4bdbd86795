// Arbitrary bytes through the profile reader, and edits of what it read: the first bytes choose
// a section, a key and a value, the rest is the file.
#include "platform/profile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace korvel::platform;

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Takes a piece of `in` up to the next 0x01 byte.
std::string_view take(std::string_view& in) {
    const auto end = in.find('\x01');
    const std::string_view piece = in.substr(0, end);
    in.remove_prefix(end == std::string_view::npos ? in.size() : end + 1);
    return piece;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string_view section = take(in), key = take(in), value = take(in);
    const std::string_view contents = in;

    for (const std::string& s : profile_sections_in(contents))
        for (const std::string& k : profile_keys_in(contents, s))
            if (!profile_value_in(contents, s, k)) std::abort(); // a listed key is found
    (void)profile_value_in(contents, section, key);

    const auto set = profile_edited(contents, section, ProfileEdit::Set, key, value);
    const bool valid =
        profile_section_ok(section) && profile_key_ok(key) && profile_value_ok(value);
    if (set.has_value() != valid) std::abort();
    if (set) {
        // The entry reads back as written, and no other section appeared or went.
        if (profile_value_in(*set, section, key) != trim(value)) std::abort();
        const auto before = profile_sections_in(contents).size();
        const auto after = profile_sections_in(*set).size();
        if (after != before && after != before + 1) std::abort();
        // A byte-order mark in front stays there, and none is added.
        if (set->starts_with("\xEF\xBB\xBF") != contents.starts_with("\xEF\xBB\xBF")) std::abort();
        const auto gone = profile_edited(*set, section, ProfileEdit::DeleteEntry, key);
        if (!gone || profile_value_in(*gone, section, key)) std::abort();
        const auto no_section = profile_edited(*set, section, ProfileEdit::DeleteSection);
        if (!no_section || !profile_keys_in(*no_section, section).empty()) std::abort();
    }
    return 0;
}
