// Profile files: settings kept as text in bracketed sections of "key=value" entries.
//
// A file argument names the file (a relative name counts from the current directory); an empty
// name means the system profile file, system_profile_path(). Sections and keys are compared
// without regard to ASCII case. Keys and values are read without the blanks around them.
//
// Reading accepts any bytes: lines may be of any length and end in LF or CR LF, a UTF-8
// byte-order mark at the start is skipped, entries before the first section belong to no
// section and are never found, a line that is neither a section, a comment (";") nor an entry is
// kept but ignored, the first of duplicate keys wins and duplicate sections are read as one.
// Listing sections or keys takes time linear in the size of the file. A file that exists but
// cannot be read (no permission, not a regular file) reads as a missing one.
//
// Writing is atomic: the new contents go to a temporary file in the same directory, which is
// flushed to the disk and then renamed over the old file, so a crash at any moment leaves either
// the old file or the new one; the temporary files that killed writes leave behind are removed
// by the next write of the same file. Lines the write does not touch are kept as they were, the
// byte-order mark too. A symbolic link is written through: its target is replaced, the link
// stays. A file that exists but cannot be read is never written (the write fails), so that
// nothing in it is lost. Texts that would forge other entries are refused: CR, LF or NUL
// anywhere; "=" or a leading "[" or ";" in a key; "]" in a section name; an empty section name
// or key.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform {

// $XDG_CONFIG_HOME/Korvel/profile.ini, or ~/.config/Korvel/profile.ini when that variable is
// unset or not absolute.
std::filesystem::path system_profile_path();

// The value of an entry, or nothing when the file, the section or the key is missing.
std::optional<std::string> profile_value(std::string_view file, std::string_view section,
                                         std::string_view key);

// The value of an entry, or `fallback` when it is missing, cut to at most `size` - 1 characters
// (a size of 0 gives "").
std::string profile_string(std::string_view file, std::string_view section, std::string_view key,
                           std::string_view fallback, std::size_t size);

// The entry read as a whole number: an optional sign and the decimal digits at its start (0 when
// there are none, saturated at the int range); `fallback` when the entry is missing.
int profile_int(std::string_view file, std::string_view section, std::string_view key,
                int fallback);

// The keys of a section, in file order, each once.
std::vector<std::string> profile_keys(std::string_view file, std::string_view section);

// The section names of the file, in file order, each once (as first written).
std::vector<std::string> profile_sections(std::string_view file);

// What a write does to an entry or a section.
enum class ProfileEdit {
    Set,           // the entry gets `value` (created with its section when missing)
    DeleteEntry,   // the entry goes; nothing else changes
    DeleteSection, // the whole section goes, and every other section of the same name
};

// Changes the file (creating it, and the system profile's directory, when missing). `key` and
// `value` are not looked at where the edit does not need them. False when a text is refused or
// the file cannot be read or written; the file is then unchanged.
bool write_profile(std::string_view file, std::string_view section, ProfileEdit edit,
                   std::string_view key = {}, std::string_view value = {});

// Whether a write would accept these texts.
bool profile_section_ok(std::string_view section);
bool profile_key_ok(std::string_view key);
bool profile_value_ok(std::string_view value);

// Parsing on plain bytes (the readers above read the file and call these).
std::optional<std::string> profile_value_in(std::string_view contents, std::string_view section,
                                            std::string_view key);
std::vector<std::string> profile_keys_in(std::string_view contents, std::string_view section);
std::vector<std::string> profile_sections_in(std::string_view contents);
// The contents after an edit, or nothing when a text is refused.
std::optional<std::string> profile_edited(std::string_view contents, std::string_view section,
                                          ProfileEdit edit, std::string_view key = {},
                                          std::string_view value = {});

} // namespace korvel::platform
