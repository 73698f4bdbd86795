// The profile interface over the platform's profile files.
#include "winapi/profile.h"

#include "platform/profile.h"

#include <algorithm>

namespace korvel {
namespace {

namespace pf = platform;

// The buffer the texts are read into holds 1024 bytes, of which the platform is told 1023.
constexpr std::size_t kReadSize = 1023;

// Reads one entry's text when xEntry is a text. Otherwise it builds the section's key list, each
// name followed by a NUL, so callers can step through the names.
std::string read_string(const std::string& cSection, const Value& xEntry,
                        const std::string& cDefault, const std::string& cFile) {
    if (xEntry.IsText())
        return pf::profile_string(cFile, cSection, xEntry.AsText(), cDefault, kReadSize);
    std::string keys;
    for (const std::string& k : pf::profile_keys(cFile, cSection)) {
        keys += k;
        keys += '\0';
    }
    // The list is cut to 1022 characters, the same limit the platform applies to a single entry's
    // text; the cut may end inside a name.
    if (keys.size() > kReadSize - 1) keys.resize(kReadSize - 1);
    return keys;
}

// The checks run in order: no entry deletes the whole section whatever cText holds, then no text
// deletes the entry, and only otherwise is the value set.
bool write(const std::string& cSection, const std::optional<std::string>& cEntry,
           const std::optional<std::string>& cText, const std::string& cFile) {
    if (!cEntry) return pf::write_profile(cFile, cSection, pf::ProfileEdit::DeleteSection);
    if (!cText) return pf::write_profile(cFile, cSection, pf::ProfileEdit::DeleteEntry, *cEntry);
    return pf::write_profile(cFile, cSection, pf::ProfileEdit::Set, *cEntry, *cText);
}

} // namespace

int GETPROFINT(const std::string& cSection, const std::string& cEntry, int nDefault) {
    // An empty file name selects the system profile.
    return pf::profile_int("", cSection, cEntry, nDefault);
}

int GETPVPROFINT(const std::string& cSection, const std::string& cEntry, int nDefault,
                 const std::string& cFile) {
    return pf::profile_int(cFile, cSection, cEntry, nDefault);
}

std::string GETPROFSTRING(const std::string& cSection, const Value& xEntry,
                          const std::string& cDefault) {
    return read_string(cSection, xEntry, cDefault, "");
}

std::string GETPVPROFSTRING(const std::string& cSection, const Value& xEntry,
                            const std::string& cDefault, const std::string& cFile) {
    return read_string(cSection, xEntry, cDefault, cFile);
}

bool WRITEPROFSTRING(const std::string& cSection, const std::optional<std::string>& cEntry,
                     const std::optional<std::string>& cText) {
    return write(cSection, cEntry, cText, "");
}

bool WRITEPPROSTRING(const std::string& cSection, const std::optional<std::string>& cEntry,
                     const std::optional<std::string>& cText, const std::string& cFile) {
    return write(cSection, cEntry, cText, cFile);
}

bool DELINISECTION(const std::string& cSection, const std::string& cFile) {
    // Passing "" as text changes nothing here, because the missing entry already selects the
    // section deletion.
    return write(cSection, std::nullopt, "", cFile);
}

bool DELINIENTRY(const std::string& cSection, const std::string& cEntry, const std::string& cFile) {
    return write(cSection, cEntry, std::nullopt, cFile);
}

int GETPVPRFSE(std::string& cBuffer, int nSize, const std::string& cFile) {
    // Below 2 nothing is written, not even the closing NUL, and cBuffer keeps its contents.
    if (nSize < 2) return 0;
    const std::size_t size = static_cast<std::size_t>(nSize);
    std::string list;
    for (const std::string& name : pf::profile_sections(cFile)) {
        list += name;
        list += '\0';
    }
    // Example: sections "ab" and "cd" give "ab\0cd\0" (6 characters). With nSize 5 the list is cut
    // to "ab\0", 3 = nSize - 2 characters, and the closing NUL follows.
    if (list.size() > size - 1) {
        // Cut: the last name kept ends in a NUL, and the list's closing NUL follows it. A buffer
        // of two holds no name at all, only the two NULs.
        list.resize(size - 2);
        if (!list.empty()) list.back() = '\0';
    }
    // cBuffer only grows, so any bytes after the closing NUL in a longer buffer stay as they were.
    if (cBuffer.size() < list.size() + 1) cBuffer.resize(list.size() + 1);
    std::copy(list.begin(), list.end(), cBuffer.begin());
    cBuffer[list.size()] = '\0';
    return static_cast<int>(list.size());
}

bool KvIniHasEntry(const std::string& cSection, const std::string& cEntry,
                   const std::string& cFile) {
    // Unlike GETPROFSTRING, this tells a missing entry apart from one whose value equals the
    // default.
    return pf::profile_value(cFile, cSection, cEntry).has_value();
}

} // namespace korvel
