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

// One open frame: pointers to the routine's name and to its source file's name, both constant
// text the compiler made, and a line. Opening and closing a frame stores and drops these few
// words; the texts of KvCallFrame are made only when somebody reads the chain.
struct Frame {
    const char* name; // null: the frame of a call from outside any framed file, named after it
    const char* file; // the source file, as the compiler names it
    unsigned line;
};

// A value made before any code runs and never destroyed, so that frames opened and closed by
// the destructors of other static objects at exit still find it.
template <class T> union Lasting {
    T value;
    constexpr Lasting() : value() {}
    ~Lasting() {}
};

// The open frames, outermost first. Its capacity only grows, so a frame is a store, not an
// allocation, once the deepest chain has been reached.
constinit Lasting<std::vector<Frame>> g_open;
// Frames popped while an exception was on its way, innermost first.
constinit Lasting<std::vector<Frame>> g_left;
std::vector<Frame>& g_frames = g_open.value;
std::vector<Frame>& g_unwound = g_left.value;

std::string_view base_name(const char* file) {
    const std::string_view s = file ? file : "";
    const auto slash = s.find_last_of("/\\");
    return slash == std::string_view::npos ? s : s.substr(slash + 1);
}

std::string_view name_of(const Frame& f) {
    return f.name ? std::string_view(f.name) : base_name(f.file);
}

KvCallFrame call_frame(const Frame& f) {
    return KvCallFrame{std::string(name_of(f)), std::string(base_name(f.file)), f.line};
}

// Opens a frame. (Stored field by field: a frame built aside and copied in whole is read back
// wider than it was written, which stalls the processor on every message.)
void push(const char* name, const char* file, unsigned line) {
    Frame& f = g_frames.emplace_back();
    f.name = name;
    f.file = file;
    f.line = line;
}

bool same_file(const char* a, const char* b) {
    return a == b || std::strcmp(a, b) == 0;
}

// The frame a call made at `at` stands for: the innermost frame when the call is written in its
// file, otherwise a frame named after the file of the call.
bool call_is_in_top_frame(const KvCallLine& at) {
    return !g_frames.empty() && same_file(g_frames.back().file, at.cFile);
}

void append(std::string& chain, std::string_view name, unsigned line) {
    if (!chain.empty()) chain += "->";
    chain += name;
    chain += '(';
    chain += std::to_string(line);
    chain += ')';
}

} // namespace

KvScope::KvScope(KvFrameName cName, unsigned nLine, const char* cFile)
    : nUncaught_(std::uncaught_exceptions()) {
    // Frames an exception left belong to an error already handled once ordinary work goes on.
    if (nUncaught_ == 0) g_unwound.clear();
    push(cName.cText, cFile, nLine);
    nPushed = 1;
}

KvScope::KvScope(KvFrameName cName, KvCallLine nCalledFrom, unsigned nLine, const char* cFile)
    : nUncaught_(std::uncaught_exceptions()) {
    if (nUncaught_ == 0) g_unwound.clear();
    if (call_is_in_top_frame(nCalledFrom)) {
        g_frames.back().line = nCalledFrom.nLine;
    } else {
        push(nullptr, nCalledFrom.cFile, nCalledFrom.nLine);
        ++nPushed;
    }
    push(cName.cText, cFile, nLine);
    ++nPushed;
}

void KvScope::SetLine(unsigned nLine) {
    if (nPushed > 0 && !g_frames.empty()) g_frames.back().line = nLine;
}

KvScope::~KvScope() {
    // Frames left because an exception passes through keep their place in the error's story.
    const bool unwinding = std::uncaught_exceptions() > nUncaught_;
    if (!unwinding && nUncaught_ == 0)
        g_unwound.clear(); // (a scope that lives inside a destructor during unwinding keeps them)
    for (; nPushed > 0 && !g_frames.empty(); --nPushed) {
        if (unwinding) g_unwound.push_back(g_frames.back());
        g_frames.pop_back();
    }
}

std::vector<KvCallFrame> KvCallFrames() {
    std::vector<KvCallFrame> out;
    out.reserve(g_frames.size());
    for (auto it = g_frames.rbegin(); it != g_frames.rend(); ++it)
        out.push_back(call_frame(*it));
    return out;
}

std::vector<KvCallFrame> KvTakeUnwoundFrames() {
    std::vector<KvCallFrame> out;
    out.reserve(g_unwound.size());
    for (const Frame& f : g_unwound)
        out.push_back(call_frame(f));
    g_unwound.clear();
    return out;
}

std::string KvCallChain() {
    std::string chain;
    for (auto it = g_frames.rbegin(); it != g_frames.rend(); ++it)
        append(chain, name_of(*it), it->line);
    return chain;
}

std::string KvCallChain(KvCallLine nCallLine) {
    std::string chain;
    auto it = g_frames.rbegin();
    if (call_is_in_top_frame(nCallLine)) {
        append(chain, name_of(*it), nCallLine.nLine);
        ++it;
    } else {
        append(chain, base_name(nCallLine.cFile), nCallLine.nLine);
    }
    for (; it != g_frames.rend(); ++it)
        append(chain, name_of(*it), it->line);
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
