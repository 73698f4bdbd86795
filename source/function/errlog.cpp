// The text of "Error.log" and the system facts it reports.
#include "function/errlog.h"

#include "base/object.h"
#include "classes/window.h"
#include "function/version.h"
#include "platform/window_system.h"
#include "winapi/app.h"
#include "winapi/native.h"

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace korvel {

namespace pf = platform;

namespace {

// Pads the decimal text on the left with blanks up to width characters; a longer number keeps all
// its digits, so right(12345, 3) gives "12345".
std::string right(std::uint64_t n, int width) {
    std::string s = std::to_string(n);
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

// Month first: 7 March 2024 becomes "03/07/2024".
std::string date_text(const Date& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.month, d.day, d.year);
    return buf;
}

// Splits "6.1.0-18-amd64" into numbers and the rest.
void parse_release(const std::string& release, KvErrorFacts& f) {
    // Fills major, minor and build in turn from runs of digits, each followed by an optional dot;
    // "6.1.0-18-amd64" gives 6, 1 and 0.
    int* parts[] = {&f.nOsMajor, &f.nOsMinor, &f.nOsBuild};
    std::size_t i = 0;
    for (int* p : parts) {
        std::size_t j = i;
        while (j < release.size() && std::isdigit(static_cast<unsigned char>(release[j])))
            ++j;
        // A field whose run of digits is missing, such as the build of "6.1-rc2", keeps its
        // earlier value, which is 0 by default.
        if (j == i) break;
        *p = std::atoi(release.substr(i, j - i).c_str());
        i = j;
        if (i < release.size() && release[i] == '.') ++i;
    }
}

// The value of the first "key : value" line of a /proc file whose key is one of `keys`.
std::string proc_value(const char* file, std::initializer_list<const char*> keys) {
    // A file that cannot be opened yields no lines, so the answer is then "".
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        // Trailing blanks and tabs are dropped from the key because /proc/cpuinfo pads its keys
        // before the colon, as in "model name\t: ...".
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.pop_back();
        // The first matching line in file order wins; the order of `keys` does not rank them.
        // Leading blanks are stripped from the value, trailing ones kept.
        for (const char* k : keys) {
            if (key != k) continue;
            std::string value = line.substr(colon + 1);
            const auto start = value.find_first_not_of(" \t");
            return start == std::string::npos ? std::string() : value.substr(start);
        }
    }
    return {};
}

// A "1234 kB" value of /proc as bytes.
std::uint64_t kilobytes(const std::string& v) {
    // strtoull stops at the first non-digit, so "16318480 kB" gives 16318480 × 1024 =
    // 16,710,123,520; an empty or non-numeric value gives 0.
    return static_cast<std::uint64_t>(std::strtoull(v.c_str(), nullptr, 10)) * 1024u;
}

// The values the framework keeps for the whole process, which the memory section counts as its
// static variables.
constexpr const char* kProcessWideValues[] = {
    "application window", "message loop running", "default parent window",
    "balloon switch",     "skins switch",         "alpha switch",
    "start time",         "window registry",      "control identifier counter",
    "design mode",        "modal dialog stack",   "modeless dialog registry",
    "menu builder stack", "menu item id counter", "accelerator table",
    "brush cache",        "font cache",           "resource registry",
    "palette registry",   "timer list",           "timer identifier counter",
    "error callback",     "network-error flag",
};

// A function-local static, so the slot exists before its first use; an empty function makes
// KvGatherErrorFacts read the system itself.
KvErrorFactsFn& facts_source() {
    static KvErrorFactsFn f;
    return f;
}

// Reads the local time once, so the date, the seconds of the day and hh:mm:ss all describe the
// same instant; 14:05:09 gives 50709 seconds. Either pointer may be null.
Date today_and_time(double* seconds_of_day, std::string* hhmmss) {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    if (seconds_of_day) *seconds_of_day = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec;
    if (hhmmss) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
        *hhmmss = buf;
    }
    // tm counts years from 1900 and months from 0.
    return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

// A day count, so dates can be compared and subtracted across month and year ends.
std::chrono::sys_days days_of(const Date& d) {
    return std::chrono::sys_days(std::chrono::year(d.year) / std::chrono::month(d.month) /
                                 std::chrono::day(d.day));
}

} // namespace

// ---- the log text --------------------------------------------------------------------------

std::string KvPictureThousands(std::uint64_t n) {
    std::string digits = std::to_string(n), s;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it: 1234567
        // gives "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) s += ',';
        s += digits[i];
    }
    // Short results are padded to nine places, so 1234 gives "    1,234".
    if (s.size() < 9) s.insert(0, 9 - s.size(), ' ');
    return s;
}

// The checks run in the order shown; a value of none of these kinds gives 'U'.
char KvValType(const Value& x) {
    if (x.IsText()) return 'C';
    if (x.IsNumber()) return 'N';
    if (x.IsLogical()) return 'L';
    if (x.IsDate()) return 'D';
    if (x.IsList()) return 'A';
    if (x.IsObject()) return 'O';
    if (x.IsCallback()) return 'B';
    return 'U';
}

// Text is quoted, an object shows its class name (empty for a null object), and a list shows its
// length in four places ("Len:    3"); anything else uses CVALTOCHAR.
std::string CGETINFO(const Value& x) {
    if (x.IsText()) return "\"" + x.AsText() + "\"";
    if (x.IsObject()) {
        const auto o = x.AsObject();
        return "Class: " + (o ? o->ClassName() : std::string());
    }
    if (x.IsList()) return "Len: " + right(x.AsList().size(), 4);
    return CVALTOCHAR(x);
}

// The call levels the log reports: from the one that raised the error outward, at most
// kStackLevels of them (named or not).
static std::vector<KvCallFrame> reported_frames(const ErrorRecord& err) {
    // Falls back to the frames open now, while the log is built, when the record carries none. The
    // cut keeps the first 72, unnamed ones included, so fewer than 72 lines can be printed.
    std::vector<KvCallFrame> frames = err.aFrames.empty() ? KvCallFrames() : err.aFrames;
    if (frames.size() > kStackLevels) frames.resize(kStackLevels);
    return frames;
}

std::vector<std::string> KvStackLines(const ErrorRecord& err) {
    std::vector<std::string> lines;
    for (const KvCallFrame& f : reported_frames(err)) {
        if (f.cName.empty()) continue;
        lines.push_back("Called from: " + f.cModule + " => " + f.cName + "(" +
                        std::to_string(f.nLine) + ")");
    }
    return lines;
}

std::string KvErrorLogText(const ErrorRecord& err, const KvErrorFacts& f) {
    std::string out;
    // Every line, empty ones included, ends in CR LF.
    auto line = [&out](const std::string& s) { out += s + "\r\n"; };

    line("Application");
    line("===========");
    line("   Path and name: " + f.cExePath + " (" + std::to_string(f.nBits) + " bits)");
    line("   Size: " + KvPictureThousands(f.nExeSize) + " bytes");
    line("   Time from start: " + f.cTimeFromStart);
    line("   Error occurred at: " + date_text(f.dToday) + ", " + f.cTime);
    line("   Error description: " + ERRORMESSAGE(err));
    // An absent list leaves out even the "Args:" heading, while an empty list prints the heading
    // alone; entries are numbered from 1.
    if (err.args) {
        line("   Args:");
        for (std::size_t i = 0; i < err.args->size(); ++i)
            line("     [" + right(i + 1, 4) + "] = " + KvValType((*err.args)[i]) + "   " +
                 CVALTOCHAR((*err.args)[i]));
    }

    line("");
    line("Stack Calls");
    line("===========");
    const std::vector<std::string> stack = KvStackLines(err);
    for (const std::string& s : stack)
        line("   " + s);

    line("");
    line("System");
    line("======");
    line("   CPU type: " + f.cCpuName + " " + std::to_string(f.nCpuMhz) + " Mhz");
    // The integer division truncates and one is added: 16,710,123,520 bytes give 15936 + 1 = 15937
    // megs.
    line("   Hardware memory: " + std::to_string(f.nMemoryBytes / 1048576u + 1) + " megs");
    line("");
    line("   Free System resources: 90 %");
    line("        GDI    resources: 90 %");
    line("        User   resources: 90 %");
    line("");
    line("   Compiler version: " + f.cCompilerVersion);
    line("   Windows version: " + std::to_string(f.nOsMajor) + "." + std::to_string(f.nOsMinor) +
         ", Build " + std::to_string(f.nOsBuild) + " " + f.cOsExtra);
    line("");
    line("   Windows total applications running: " + std::to_string(f.aTasks.size()));
    for (std::size_t i = 0; i < f.aTasks.size(); ++i)
        line("    " + right(i + 1, 3) + " " + f.aTasks[i]);

    line("");
    line("Variables in use");
    line("================");
    line("   Procedure     Type   Value");
    line("   ==========================");
    // The frames know their routines, not their parameters and locals.
    for (const KvCallFrame& fr : reported_frames(err))
        if (!fr.cName.empty()) line("   " + fr.cName);

    // These two sections carry only their headings.
    line("");
    line("Linked RDDs");
    line("===========");

    line("");
    line("DataBases in use");
    line("================");

    line("");
    line("Classes in use:");
    line("===============");
    for (std::size_t i = 0; i < f.aClasses.size(); ++i)
        line("   " + right(i + 1, 3) + " " + f.aClasses[i]);

    line("");
    line("Memory Analysis");
    line("===============");
    line("      " + std::to_string(f.nStaticVars) + " Static variables");
    line("");
    line("   Dynamic memory consume:");
    line("      Actual  Value: " + right(f.nMemoryInUse, 10) + " bytes");
    line("      Highest Value: " + right(f.nMemoryHighest, 10) + " bytes");
    return out;
}

// ---- facts ---------------------------------------------------------------------------------

KvErrorFactsFn KvSetErrorFactsSource(KvErrorFactsFn fn) {
    // std::exchange installs fn and answers the previous source in one step; installing an empty
    // function restores the system reads.
    return std::exchange(facts_source(), std::move(fn));
}

KvErrorFacts KvGatherErrorFacts() {
    // An installed source supplies every fact, and none of the system reads below run.
    if (facts_source()) return facts_source()();
    KvErrorFacts f;
    char path[4096];
    // readlink writes no terminating NUL, so the text is taken with its returned length; on
    // failure the path stays empty and the size stays 0, since stat is skipped.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) f.cExePath.assign(path, static_cast<std::size_t>(n));
    struct stat st {};
    if (!f.cExePath.empty() && stat(f.cExePath.c_str(), &st) == 0)
        f.nExeSize = static_cast<std::uint64_t>(st.st_size);
    // The pointer width in bits: 8 bytes give 64.
    f.nBits = static_cast<int>(sizeof(void*) * 8);
    f.cTimeFromStart = TIMEFROMSTART();
    f.dToday = today_and_time(nullptr, &f.cTime);
    f.cCpuName = GETCPU();
    f.nCpuMhz = GETCPUSPEED();
    f.nMemoryBytes = kilobytes(proc_value("/proc/meminfo", {"MemTotal"}));
#if defined(__clang__)
    f.cCompilerVersion = std::string(KorvelVersion()) + " (clang " + __clang_version__ + ")";
#elif defined(__GNUC__)
    f.cCompilerVersion = std::string(KorvelVersion()) + " (GCC " + __VERSION__ + ")";
#else
    f.cCompilerVersion = KorvelVersion();
#endif
    struct utsname u {};
    if (uname(&u) == 0) {
        parse_release(u.release, f);
        f.cOsExtra = std::string(u.sysname) + " " + u.release + " " + u.machine;
    }
    f.aTasks = GETTASKS();
    // Null windows are skipped, and each class name is listed once, in the order it is first seen.
    for (const auto& w : GETALLWIN()) {
        if (!w) continue;
        const std::string name = w->ClassName();
        if (std::find(f.aClasses.begin(), f.aClasses.end(), name) == f.aClasses.end())
            f.aClasses.push_back(name);
    }
    // Counts the 23 names of kProcessWideValues at compile time.
    f.nStaticVars = std::size(kProcessWideValues);
    // VmRSS is the current resident size and VmHWM its peak, both in kB.
    f.nMemoryInUse = kilobytes(proc_value("/proc/self/status", {"VmRSS"}));
    f.nMemoryHighest = kilobytes(proc_value("/proc/self/status", {"VmHWM"}));
    return f;
}

std::string GETCPU() {
    return proc_value("/proc/cpuinfo", {"model name", "Hardware", "cpu model", "Processor"});
}

// Rounds to the nearer of a step grid, with an extra grid below 200 and a fixed 75 as rivals. For
// example, 1866.7 gives trunc(1875.03 × 0.06) = 112, and 112 × 16.667 + 0.5 gives 1867, which is
// lowered to 1866; 2394.5 gives 2400.
int KvNominalCpuSpeed(float raw) {
    const double r = raw;
    int w = static_cast<int>(
        std::trunc(std::trunc((r + 8.333333333333334) * 0.06) * 16.666666666666668 + 0.5));
    // A result ending in 67 is lowered by one, except 667.
    if (w % 100 == 67 && w != 667) w -= 1;
    if (r < 200) {
        const int a =
            static_cast<int>(std::trunc(std::trunc((r + 15) * 0.03333333333333333) * 15 + 0.5));
        if (std::fabs(r - a) < std::fabs(r - w)) w = a;
    }
    if (std::fabs(r - 75) < std::fabs(r - w)) w = 75;
    // A result under 50 falls back to the raw value rounded to the nearest whole number.
    if (w < 50) w = static_cast<int>(std::trunc(r + 0.5));
    return w;
}

int GETCPUSPEED() {
    // Stays 0 on other architectures, so the /proc fallback below is used there.
    float raw = 0;
#if defined(__x86_64__) || defined(__i386__)
    // The time-stamp counter against the steady clock over 1/32 second.
    using clock = std::chrono::steady_clock;
    const auto q0 = clock::now();
    // Time-stamp ticks per microsecond of a busy wait give MHz: 74,843,750 ticks over 31250 µs
    // read as 2395.
    const unsigned long long t0 = __rdtsc();
    auto q1 = q0;
    while (q1 - q0 < std::chrono::microseconds(31250))
        q1 = clock::now();
    const unsigned long long t1 = __rdtsc();
    const double us = std::chrono::duration<double, std::micro>(q1 - q0).count();
    if (us > 0) raw = static_cast<float>(static_cast<double>(t1 - t0) / us);
#endif
    // If /proc offers no usable "cpu MHz" either, the answer is 0, not a rounded value.
    if (raw <= 0) raw = std::strtof(proc_value("/proc/cpuinfo", {"cpu MHz"}).c_str(), nullptr);
    return raw > 0 ? KvNominalCpuSpeed(raw) : 0;
}

std::vector<std::string> GETTASKS() {
    std::vector<std::string> titles;
    for (Handle h : pf::top_level_windows()) {
        const std::string title = pf::window_text(h);
        // A title is left out when a listed title begins with it, equal titles included; an empty
        // title matches any listed title, so it is kept only when it comes first.
        const bool known = std::any_of(titles.begin(), titles.end(), [&](const std::string& t) {
            return t.compare(0, title.size(), title) == 0;
        });
        if (!known) titles.push_back(title);
    }
    return titles;
}

double KvSecondsSince(const Date& dStart, double nStart, const Date& dNow, double nNow) {
    const auto start = days_of(dStart), now = days_of(dNow);
    // A start date later than today counts as no time.
    if (now < start) return 0;
    // A clock stepped back within the day counts as no time, never as a negative one.
    if (now == start) return std::max(0.0, nNow - nStart);
    const auto days = (now - start).count();
    // Each day counts 86399 seconds: starting at 86000 and reading 100 on the next day gives
    // (86399 − 86000) + 0 + 100 = 499.
    return std::max(0.0, (86399 - nStart) + static_cast<double>(days - 1) * 86399 + nNow);
}

std::string KvElapsedText(double s) {
    // Never negative; a time beyond any program's life (or not a number) reads as none.
    const auto total = s > 0 && s < 1e15 ? static_cast<long long>(s) : 0LL;
    const long long hours = total / 3600, mins = total % 3600 / 60, secs = total % 60;
    return std::to_string(hours) + " hours " + std::to_string(mins) + " mins " +
           std::to_string(secs) + " secs ";
}

std::string TIMEFROMSTART() {
    StartTime start = KvStartTime();
    // A year of 0 means no start time was recorded.
    if (start.year == 0) {
        // Not started through KorvelStart: the first call is the start.
        static const StartTime first = [] {
            StartTime t;
            double sec = 0;
            const Date d = today_and_time(&sec, nullptr);
            t.year = d.year;
            t.month = d.month;
            t.day = d.day;
            t.seconds = sec;
            return t;
        }();
        start = first;
    }
    double now_sec = 0;
    const Date today = today_and_time(&now_sec, nullptr);
    return KvElapsedText(
        KvSecondsSince({start.year, start.month, start.day}, start.seconds, today, now_sec));
}

} // namespace korvel
