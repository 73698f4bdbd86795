// The profile interface: INI files and the system profile read and written entry by entry.
//
// A file argument "" means the system profile file (see platform/profile.h). Texts are in the
// framework's 8-bit character set. Writes refuse texts that would forge entries (CR, LF or NUL
// anywhere, "=" or a leading "[" or ";" in an entry name, "]" in a section name) and answer
// false; the file is then unchanged.
#pragma once

#include "base/value.h"

#include <optional>
#include <string>

namespace korvel {

// The entry read as a whole number (its leading sign and digits; 0 when it has none), or
// nDefault when it is missing.
int GETPROFINT(const std::string& cSection, const std::string& cEntry, int nDefault);
int GETPVPROFINT(const std::string& cSection, const std::string& cEntry, int nDefault,
                 const std::string& cFile);
// The entry's text, or cDefault when it is missing, at most 1022 characters. When xEntry is not
// a text: the section's entry names, each followed by a NUL, cut the same way.
std::string GETPROFSTRING(const std::string& cSection, const Value& xEntry,
                          const std::string& cDefault);
std::string GETPVPROFSTRING(const std::string& cSection, const Value& xEntry,
                            const std::string& cDefault, const std::string& cFile);
// Writes an entry (creating the file and the section when missing). No entry name removes the
// whole section, no text removes the entry, "" writes an empty value. True on success.
bool WRITEPROFSTRING(const std::string& cSection, const std::optional<std::string>& cEntry,
                     const std::optional<std::string>& cText);
bool WRITEPPROSTRING(const std::string& cSection, const std::optional<std::string>& cEntry,
                     const std::optional<std::string>& cText, const std::string& cFile);
bool DELINISECTION(const std::string& cSection, const std::string& cFile);
bool DELINIENTRY(const std::string& cSection, const std::string& cEntry, const std::string& cFile);
// The file's section names in file order, each followed by a NUL, then one more NUL, written
// into cBuffer from its start (cBuffer grows when shorter). At most nSize - 1 characters and the
// closing NUL are written; names that do not fit are cut, and the answer is then nSize - 2.
// Answers the number of characters before the closing NUL (0 for an nSize below 3 with a cut).
int GETPVPRFSE(std::string& cBuffer, int nSize, const std::string& cFile);

// Whether the entry exists in the file ("" the system profile).
bool KvIniHasEntry(const std::string& cSection, const std::string& cEntry,
                   const std::string& cFile);

} // namespace korvel
