// The resource registry: every native graphics object the framework creates is recorded with the
// chain of routines that asked for it, so that a report can list what is still alive. Also the
// diagnostic log lines ("resources.txt", "checkres.txt") and the value-to-text conversion they use.
#pragma once

#include "base/types.h"
#include "base/value.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// One named frame of the call chain, alive for the scope that declares it:
//
//     std::shared_ptr<TBrush> TBrush::New(...) {
//         KvScope scope("TBrush:New");
//
// The frame's line is the line where the scope object was made, its module the source file.
// Frames must be destroyed in the reverse order of their creation, which ordinary scoping
// guarantees. Frames left by an exception are kept aside (KvUnwoundFrames) so that the error
// handler can still show where the error arose.
class KvScope {
public:
    // (The line and file come from compiler builtins: not every standard library we build with
    // has std::source_location.)
    explicit KvScope(std::string_view cName, unsigned nLine = __builtin_LINE(),
                     const char* cFile = __builtin_FILE());
    ~KvScope();
    KvScope(const KvScope&) = delete;
    KvScope& operator=(const KvScope&) = delete;

private:
    int nUncaught_ = 0;
};

// One frame of the call chain.
struct KvCallFrame {
    std::string cName;   // "TButton:Click"
    std::string cModule; // the source file's name without its folder: "button.cpp"
    unsigned nLine = 0;
    bool operator==(const KvCallFrame&) const = default;
};
// The open frames, innermost first.
std::vector<KvCallFrame> KvCallFrames();
// The frames an exception has left since the last call of KvTakeUnwoundFrames, innermost first;
// taking them clears the list.
std::vector<KvCallFrame> KvTakeUnwoundFrames();

// The routines on the scope stack from the innermost outward, each as its name followed by its
// line in parentheses, joined by "->": "TBrush:New(88)->TWindow:SetColor(412)->MAIN(12)".
// Empty when no frame is open.
std::string KvCallChain();

struct ResourceEntry {
    std::string cType; // "BRUSH", "FONT", "BMP", "PAL", "REGION", "BMP -> BrightImg"...
    Handle hHandle = 0;
    std::string cChain; // KvCallChain() when the object was recorded
};

// Records a native object with the current call chain. A 0 handle records nothing.
void KVADDRESOURCE(Handle hHandle, const std::string& cType);
// Forgets the first entry holding the handle, if any.
void KVDELRESOURCE(Handle hHandle);
// Appends the registry to "checkres.txt": one log line per entry, then a line of 100 "=".
void CHECKRES();
// Recording is always on; the flag changes nothing.
void SETRESDEBUG(bool lOn = true);
// The registry as it stands, oldest entry first.
const std::vector<ResourceEntry>& KvResources();

// Appends one line to a text file: the date and time, ": ", every value as text followed by a
// tab, then CR LF. The file is created when missing; nothing is written when it cannot be opened.
void LOGFILE(const std::string& cFileName, const ValueList& aValues);

// A value as text: texts unchanged, numbers as trimmed decimal text (no trailing zeros),
// logicals ".T." or ".F.", dates as MM/DD/YYYY, callbacks "{|| ... }", lists "{ ... }", objects
// their class name, absent "".
std::string CVALTOCHAR(const Value& xValue);

} // namespace korvel
