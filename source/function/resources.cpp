// The resource registry, the call-chain scopes, LOGFILE and value-to-text conversion.
#include "function/resources.h"

#include "base/object.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <string>
#include <utility>

namespace korvel {

namespace {

std::vector<KvCallFrame>& frames() {
    static std::vector<KvCallFrame> f;
    return f;
}

// Frames popped while an exception was on its way, innermost first.
std::vector<KvCallFrame>& unwound() {
    static std::vector<KvCallFrame> f;
    return f;
}

std::string base_name(const char* file) {
    const std::string_view s = file ? file : "";
    const auto slash = s.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? s : s.substr(slash + 1));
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

KvScope::KvScope(std::string_view cName, unsigned nLine, const char* cFile)
    : nUncaught_(std::uncaught_exceptions()) {
    // Frames an exception left belong to an error already handled once ordinary work goes on.
    if (nUncaught_ == 0) unwound().clear();
    frames().push_back(KvCallFrame{std::string(cName), base_name(cFile), nLine});
}

KvScope::~KvScope() {
    if (frames().empty()) return;
    // A frame left because an exception passes through keeps its place in the error's story.
    if (std::uncaught_exceptions() > nUncaught_)
        unwound().push_back(frames().back());
    else if (nUncaught_ == 0)
        unwound().clear(); // (a scope that lives inside a destructor during unwinding keeps them)
    frames().pop_back();
}

std::vector<KvCallFrame> KvCallFrames() {
    return {frames().rbegin(), frames().rend()};
}

std::vector<KvCallFrame> KvTakeUnwoundFrames() {
    return std::exchange(unwound(), {});
}

std::string KvCallChain() {
    std::string chain;
    const auto& f = frames();
    for (auto it = f.rbegin(); it != f.rend(); ++it) {
        if (!chain.empty()) chain += "->";
        chain += it->cName;
        chain += '(';
        chain += std::to_string(it->nLine);
        chain += ')';
    }
    return chain;
}

// ---- registry ------------------------------------------------------------------------------

void KVADDRESOURCE(Handle hHandle, const std::string& cType) {
    // A failed creation has nothing to record (the report skips 0 handles anyway).
    if (hHandle == 0) return;
    registry().push_back(ResourceEntry{cType, hHandle, KvCallChain()});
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
