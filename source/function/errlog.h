// The error log: the facts of the running system it reports and the text of "Error.log", built
// as a pure function of an error record and those facts; the system facts themselves (processor,
// memory, program file, windows, time since start).
#pragma once

#include "base/value.h"
#include "function/errsys.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvel {

// Everything of the running system the log reports.
struct KvErrorFacts {
    std::string cExePath;       // full path of the running program
    std::uint64_t nExeSize = 0; // its size in bytes
    int nBits = 64;             // the program's word size
    std::string cTimeFromStart; // TIMEFROMSTART()
    Date dToday;                // the date of the error
    std::string cTime;          // its time, hh:mm:ss
    std::string cCpuName;       // GETCPU()
    int nCpuMhz = 0;            // GETCPUSPEED()
    std::uint64_t nMemoryBytes = 0;
    std::string cCompilerVersion; // the runtime's version text
    int nOsMajor = 0;
    int nOsMinor = 0;
    int nOsBuild = 0;
    std::string cOsExtra;              // the rest of the system's version text
    std::vector<std::string> aTasks;   // GETTASKS()
    std::vector<std::string> aClasses; // the framework classes in use, first seen first
    std::uint64_t nStaticVars = 0;     // the framework's process-wide values
    std::uint64_t nMemoryInUse = 0;    // bytes
    std::uint64_t nMemoryHighest = 0;  // bytes
};

// The facts as they are now. A test replaces the source with KvSetErrorFactsSource.
KvErrorFacts KvGatherErrorFacts();
using KvErrorFactsFn = std::function<KvErrorFacts()>;
// Test hook: installs another source of facts (empty: the system's), so a test gets a log that
// does not depend on the machine; answers the one it replaced.
KvErrorFactsFn KvSetErrorFactsSource(KvErrorFactsFn fn);

// The text of "Error.log", lines ending in CR LF.
std::string KvErrorLogText(const ErrorRecord& err, const KvErrorFacts& facts);
// The call-stack lines of the log (also the error dialog's list): "Called from: module =>
// routine(line)", without their leading blanks. At most kStackLevels call levels are listed
// (levels 2 to 73 counted from the handler), frames without a routine name left out.
std::vector<std::string> KvStackLines(const ErrorRecord& err);
constexpr std::size_t kStackLevels = 72;

// A number as the picture "9,999,999": thousands separators, right-aligned in nine positions;
// larger numbers take the room they need.
std::string KvPictureThousands(std::uint64_t n);
// The type letter of a value: C N L D A O B U.
char KvValType(const Value& x);
// A value as the variables section of the log writes it.
std::string CGETINFO(const Value& x);

// ---- system facts --------------------------------------------------------------------------

// The processor's name as the kernel reports it ("" when unknown).
std::string GETCPU();
// The processor clock in MHz, measured and rounded to a nominal value.
int GETCPUSPEED();
// The rounding of a measured clock (MHz) to its nominal value.
int KvNominalCpuSpeed(float nRawMhz);
// The titles of the top-level windows in Z order, each left out when a title already listed
// begins with it.
std::vector<std::string> GETTASKS();
// The time since the program started: "H hours M mins S secs ".
std::string TIMEFROMSTART();
// Seconds between the start (date, second of the day) and now (date, second of the day); a day
// counts 86399 seconds; 0 when the date or, within a day, the clock went backwards.
double KvSecondsSince(const Date& dStart, double nStartSeconds, const Date& dNow,
                      double nNowSeconds);
std::string KvElapsedText(double nSeconds);

} // namespace korvel
