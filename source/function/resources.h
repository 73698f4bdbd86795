// The resource registry: every native graphics object the framework creates is recorded with the
// chain of routines that asked for it, so that a report can list what is still alive. Also the
// diagnostic log lines ("resources.txt", "checkres.txt") and the value-to-text conversion they use.
#pragma once

#include "base/types.h"
#include "base/value.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel {

// The name of a frame: a text written in the program ("TBrush:New"), so it lives as long as the
// program and is fixed when the program is compiled.
struct KvFrameName {
    template <std::size_t N>
    consteval KvFrameName(const char (&cText_)[N]) // NOLINT: implicit, a literal is a name
        : cText(cText_) {}
    const char* cText;
};

// The native-object functions and the framed routines take the place of their call as a last,
// defaulted KvCallLine (base/types.h) and hand it on:
//
//     std::shared_ptr<TBrush> TBrush::New(..., KvCallLine nCalledFrom = {});
//     Handle CREATESOLIDBRUSH(Color nColor, KvCallLine nCalledFrom = {});
//
// One named frame of the call chain, alive for the scope that declares it:
//
//     std::shared_ptr<TBrush> TBrush::New(..., KvCallLine nCalledFrom) {
//         KvScope scope("TBrush:New", nCalledFrom);
//
// Every frame shows the line of the call it is making: the call into the next framed routine,
// or into the function that creates the native object. That line is handed over by the call
// itself (KvCallLine), so it is only taken when the call is written in the frame's own source
// file; a call from anywhere else (a program's routine that declares no frame, a callback)
// shows up as a frame of its own, named after its file: "main.cpp(62)". Before its first such
// call a frame shows the line where its scope was declared.
//
// A scope declared without KvCallLine (a program's MAIN, a routine whose callers cannot hand
// one over) leaves the frame below it as it is. Frames must be destroyed in the reverse order of
// their creation, which ordinary scoping guarantees. Frames left by an exception are kept aside
// (KvTakeUnwoundFrames) so that the error handler can still show where the error arose.
//
// A frame holds its name and its file as the compiler's constant texts, so opening and closing
// one stores and drops a few words; nothing is copied, allocated or scanned until the chain is
// read.
class KvScope {
public:
    explicit KvScope(KvFrameName cName, unsigned nLine = __builtin_LINE(),
                     const char* cFile = __builtin_FILE());
    KvScope(KvFrameName cName, KvCallLine nCalledFrom, unsigned nLine = __builtin_LINE(),
            const char* cFile = __builtin_FILE());
    ~KvScope();
    // Passes its argument through and puts the frame at the line where it is written: for a
    // call that cannot hand its place over (an overridden method, a dispatch through the
    // windowing system), written around one of the call's arguments:
    //
    //     ctl->Initiate(scope.At(hWnd));
    template <class T> T&& At(T&& xValue, unsigned nLine = __builtin_LINE()) {
        SetLine(nLine);
        return std::forward<T>(xValue);
    }
    KvScope(const KvScope&) = delete;
    KvScope& operator=(const KvScope&) = delete;

private:
    void SetLine(unsigned nLine);
    int nPushed = 0;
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

// The frames from the innermost outward, each as its name followed by its line in parentheses,
// joined by "->": "TBrush:New(150)->TWindow:SetColor(408)->TWindow:New(111)->MAIN(62)". Empty
// when no frame is open.
std::string KvCallChain();
// The chain as a call made at `nCallLine` sees it: the innermost frame shows that line when the
// call is written in its file, otherwise the caller comes first as "file(line)".
std::string KvCallChain(KvCallLine nCallLine);

struct ResourceEntry {
    std::string cType; // "BRUSH", "FONT", "BMP", "PAL", "REGION", "BMP -> BrightImg"...
    Handle hHandle = 0;
    std::string cChain; // the call chain of the call that created the object
};

// Records a native object with the chain of the call that created it: the call of the function
// that calls KVADDRESOURCE, whose line it hands over. A 0 handle records nothing.
void KVADDRESOURCE(Handle hHandle, const std::string& cType, KvCallLine nCalledFrom = {});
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
