// TIni over the profile interface.
#include "classes/ini.h"

#include "function/resources.h"
#include "winapi/profile.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <string_view>

namespace korvel {
namespace {

// A date in the date format (MM/DD/YYYY); the empty date for anything else, a day the month
// does not have (02/30, 02/29 outside leap years, 04/31) included.
Date text_to_date(const std::string& text) {
    int m = 0, d = 0, y = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d/%d/%d%c", &m, &d, &y, &tail) != 3) return {};
    if (m < 1 || m > 12 || d < 1 || d > 31 || y < 0 || y > 9999) return {};
    const std::chrono::year_month_day day{std::chrono::year{y},
                                          std::chrono::month{static_cast<unsigned>(m)},
                                          std::chrono::day{static_cast<unsigned>(d)}};
    if (!day.ok()) return {};
    return Date{y, m, d};
}

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

int to_int(const Value& v) {
    const double n = v.AsNumber();
    if (!(n > -2147483648.0)) return n < 0 ? -2147483647 - 1 : 0; // NaN too
    if (n >= 2147483647.0) return 2147483647;
    return static_cast<int>(n);
}

} // namespace

std::shared_ptr<TIni> TIni::New(const std::string& cIniFile) {
    auto o = std::make_shared<TIni>();
    o->cIniFile = cIniFile;
    if (!cIniFile.empty() && cIniFile.find('.') == std::string::npos) o->cIniFile += ".ini";
    o->lAutoSet = true;
    return o;
}

Value TIni::Get(const std::string& cSection, const std::string& cEntry, const Value& uDefault,
                const Value& uVar) {
    const Value& typed = uDefault.IsAbsent() ? uVar : uDefault;
    // Only a missing entry gets the default written back: a stored "yes" under a logical
    // default, or "abc" under a number, is the user's text and stays.
    const bool missing = !KvIniHasEntry(cSection, cEntry, cIniFile);
    Value result;
    if (typed.IsNumber()) {
        const int fallback = to_int(uDefault);
        result = cIniFile.empty() ? GETPROFINT(cSection, cEntry, fallback)
                                  : GETPVPROFINT(cSection, cEntry, fallback, cIniFile);
    } else {
        const std::string fallback = CVALTOCHAR(uDefault);
        const std::string text = cIniFile.empty()
                                     ? GETPROFSTRING(cSection, cEntry, fallback)
                                     : GETPVPROFSTRING(cSection, cEntry, fallback, cIniFile);
        if (typed.IsDate())
            result = text_to_date(text);
        else if (typed.IsLogical())
            result = upper(text) == ".T.";
        else
            result = text;
    }
    if (missing && lAutoSet && !uDefault.IsAbsent()) Set(cSection, cEntry, uDefault);
    return result;
}

bool TIni::Set(const std::string& cSection, const std::string& cEntry, const Value& uValue) {
    const std::string text = CVALTOCHAR(uValue);
    return cIniFile.empty() ? WRITEPROFSTRING(cSection, cEntry, text)
                            : WRITEPPROSTRING(cSection, cEntry, text, cIniFile);
}

std::vector<std::string> TIni::Sections() {
    // The names come in a buffer of 4096 characters. When they fill it (the answer is the size
    // less two), the last name may have been cut: the buffer is doubled and the names read again
    // until they fit, so that every name comes back whole.
    std::string buffer;
    int n = 0;
    for (int size = 4096;; size *= 2) {
        buffer.assign(static_cast<std::size_t>(size), ' ');
        n = GETPVPRFSE(buffer, size, cIniFile);
        if (n < size - 2) break;
        if (size > INT_MAX / 2) return {}; // never whole: better no names than a cut one
    }
    const std::string_view text(buffer.data(), static_cast<std::size_t>(std::max(n, 0)));
    std::vector<std::string> names;
    for (std::size_t start = 0; start < text.size();) {
        const auto nul = text.find('\0', start);
        if (nul == std::string_view::npos || nul == start) break;
        names.emplace_back(text.substr(start, nul - start));
        start = nul + 1;
    }
    return names;
}

bool TIni::DelSection(const std::string& cSection) {
    return DELINISECTION(cSection, cIniFile);
}

bool TIni::DelEntry(const std::string& cSection, const std::string& cEntry) {
    return DELINIENTRY(cSection, cEntry, cIniFile);
}

} // namespace korvel
