// The resource registry, the call-chain scopes, LOGFILE and value-to-text conversion.
#include "function/resources.h"

#include "base/object.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>
#include <utility>

namespace korvel {

namespace {

struct Frame {
    KvCallFrame frame;
    const char* file = ""; // the source file of the frame's routine, as the compiler names it
};

std::vector<Frame>& frames() {
    static std::vector<Frame> f;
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

namespace {

bool same_file(const char* a, const char* b) {
    return a == b || std::strcmp(a, b) == 0;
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

void push(std::string name, unsigned line, const char* file) {
    frames().push_back(Frame{KvCallFrame{std::move(name), base_name(file), line}, file});
}

} // namespace

KvScope::KvScope(std::string_view cName, unsigned nLine, const char* cFile)
    : nUncaught_(std::uncaught_exceptions()) {
    // Frames an exception left belong to an error already handled once ordinary work goes on.
    if (nUncaught_ == 0) unwound().clear();
    push(std::string(cName), nLine, cFile);
    nPushed = 1;
}

KvScope::KvScope(std::string_view cName, KvCallLine nCalledFrom, unsigned nLine, const char* cFile)
    : nUncaught_(std::uncaught_exceptions()) {
    if (nUncaught_ == 0) unwound().clear();
    if (call_is_in_top_frame(nCalledFrom)) {
        frames().back().frame.nLine = nCalledFrom.nLine;
    } else {
        push(base_name(nCalledFrom.cFile), nCalledFrom.nLine, nCalledFrom.cFile);
        ++nPushed;
    }
    push(std::string(cName), nLine, cFile);
    ++nPushed;
}

void KvScope::SetLine(unsigned nLine) {
    if (nPushed > 0 && !frames().empty()) frames().back().frame.nLine = nLine;
}

KvScope::~KvScope() {
    // Frames left because an exception passes through keep their place in the error's story.
    const bool unwinding = std::uncaught_exceptions() > nUncaught_;
    if (!unwinding && nUncaught_ == 0)
        unwound().clear(); // (a scope that lives inside a destructor during unwinding keeps them)
    for (; nPushed > 0 && !frames().empty(); --nPushed) {
        if (unwinding) unwound().push_back(frames().back().frame);
        frames().pop_back();
    }
}

std::vector<KvCallFrame> KvCallFrames() {
    std::vector<KvCallFrame> out;
    for (auto it = frames().rbegin(); it != frames().rend(); ++it)
        out.push_back(it->frame);
    return out;
}

std::vector<KvCallFrame> KvTakeUnwoundFrames() {
    return std::exchange(unwound(), {});
}

std::string KvCallChain() {
    std::string chain;
    const auto& f = frames();
    for (auto it = f.rbegin(); it != f.rend(); ++it)
        append(chain, it->frame.cName, it->frame.nLine);
    return chain;
}

std::string KvCallChain(KvCallLine nCallLine) {
    std::string chain;
    const auto& f = frames();
    auto it = f.rbegin();
    if (call_is_in_top_frame(nCallLine)) {
        append(chain, it->frame.cName, nCallLine.nLine);
        ++it;
    } else {
        append(chain, base_name(nCallLine.cFile), nCallLine.nLine);
    }
    for (; it != f.rend(); ++it)
        append(chain, it->frame.cName, it->frame.nLine);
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
