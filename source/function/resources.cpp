// The resource registry, the call-chain scopes, LOGFILE and value-to-text conversion.
#include "function/resources.h"

#include "classes/object.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace korvel {

namespace {

struct Frame {
    std::string name;
    unsigned line = 0;
    const char* file = ""; // the source file of the frame's routine
};

std::vector<Frame>& frames() {
    static std::vector<Frame> f;
    return f;
}

std::vector<ResourceEntry>& registry() {
    static std::vector<ResourceEntry> r;
    return r;
}

std::string two_digits(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

std::string date_text(int year, int month, int day) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", month, day, year);
    return buf;
}

std::string number_text(double n) {
    if (std::isnan(n)) return "NaN";
    if (std::isinf(n)) return n > 0 ? "Inf" : "-Inf";
    if (n == 0) return "0"; // also -0
    char buf[400];
    // The shortest decimal text that reads back as the same number, never in exponent form.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::fixed);
    if (ec != std::errc{}) return "0";
    return std::string(buf, end);
}

} // namespace

// ---- call chain ----------------------------------------------------------------------------

namespace {

bool same_file(const char* a, const char* b) {
    return a == b || std::strcmp(a, b) == 0;
}

std::string base_name(const char* file) {
    const std::string_view f(file);
    const std::size_t slash = f.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? f : f.substr(slash + 1));
}

// The frame a call made at `at` stands for: the innermost frame when the call is written in its
// file, otherwise a frame named after the file of the call.
bool call_is_in_top_frame(const KvCallLine& at) {
    return !frames().empty() && same_file(frames().back().file, at.cFile);
}

void append(std::string& chain, const std::string& name, unsigned line) {
    if (!chain.empty()) chain += "->";
    chain += name;
    chain += '(';
    chain += std::to_string(line);
    chain += ')';
}

} // namespace

KvScope::KvScope(std::string_view cName, unsigned nLine, const char* cFile) {
    frames().push_back(Frame{std::string(cName), nLine, cFile});
    nPushed = 1;
}

KvScope::KvScope(std::string_view cName, KvCallLine nCalledFrom, unsigned nLine,
                 const char* cFile) {
    if (call_is_in_top_frame(nCalledFrom)) {
        frames().back().line = nCalledFrom.nLine;
    } else {
        frames().push_back(
            Frame{base_name(nCalledFrom.cFile), nCalledFrom.nLine, nCalledFrom.cFile});
        ++nPushed;
    }
    frames().push_back(Frame{std::string(cName), nLine, cFile});
    ++nPushed;
}

void KvScope::SetLine(unsigned nLine) {
    if (nPushed > 0 && !frames().empty()) frames().back().line = nLine;
}

KvScope::~KvScope() {
    for (; nPushed > 0 && !frames().empty(); --nPushed)
        frames().pop_back();
}

std::string KvCallChain() {
    std::string chain;
    const auto& f = frames();
    for (auto it = f.rbegin(); it != f.rend(); ++it)
        append(chain, it->name, it->line);
    return chain;
}

std::string KvCallChain(KvCallLine nCallLine) {
    std::string chain;
    const auto& f = frames();
    auto it = f.rbegin();
    if (call_is_in_top_frame(nCallLine)) {
        append(chain, it->name, nCallLine.nLine);
        ++it;
    } else {
        append(chain, base_name(nCallLine.cFile), nCallLine.nLine);
    }
    for (; it != f.rend(); ++it)
        append(chain, it->name, it->line);
    return chain;
}

// ---- registry ------------------------------------------------------------------------------

void KVADDRESOURCE(Handle hHandle, const std::string& cType, KvCallLine nCalledFrom) {
    // A failed creation has nothing to record (the report skips 0 handles anyway).
    if (hHandle == 0) return;
    registry().push_back(ResourceEntry{cType, hHandle, KvCallChain(nCalledFrom)});
}

void KVDELRESOURCE(Handle hHandle) {
    auto& r = registry();
    auto it = std::find_if(r.begin(), r.end(),
                           [&](const ResourceEntry& e) { return e.hHandle == hHandle; });
    if (it != r.end()) r.erase(it);
}

void CHECKRES() {
    for (const ResourceEntry& e : registry())
        if (e.hHandle != 0)
            LOGFILE("checkres.txt",
                    {e.cType + "," + std::to_string(e.hHandle) + "," + e.cChain + "\r\n"});
    LOGFILE("checkres.txt", {std::string(100, '=')});
}

void SETRESDEBUG(bool) {}

const std::vector<ResourceEntry>& KvResources() {
    return registry();
}

// ---- log lines -----------------------------------------------------------------------------

void LOGFILE(const std::string& cFileName, const ValueList& aValues) {
    std::FILE* f = std::fopen(cFileName.c_str(), "ab");
    if (!f) return;
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::string line = date_text(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) + " " +
                       two_digits(tm.tm_hour) + ":" + two_digits(tm.tm_min) + ":" +
                       two_digits(tm.tm_sec) + ": ";
    for (const Value& v : aValues) {
        line += CVALTOCHAR(v);
        line += '\t';
    }
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
}

std::string CVALTOCHAR(const Value& xValue) {
    if (xValue.IsText()) return xValue.AsText();
    if (xValue.IsNumber()) return number_text(xValue.AsNumber());
    if (xValue.IsLogical()) return xValue.AsLogical() ? ".T." : ".F.";
    if (const auto* d = std::get_if<Date>(&xValue.raw()))
        return date_text(d->year, d->month, d->day);
    if (xValue.IsCallback()) return "{|| ... }";
    if (xValue.IsList()) return "{ ... }";
    if (xValue.IsObject()) {
        auto o = xValue.AsObject();
        return o ? o->ClassName() : "";
    }
    return "";
}

} // namespace korvel
