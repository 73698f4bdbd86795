// Runtime errors: the error record, the process-wide error-callback slot, the framework's
// numbered errors and the program's end.
#pragma once

#include "base/value.h"
#include "function/resources.h"

#include <functional>
#include <optional>
#include <string>

namespace korvel {

// The description of one runtime or framework error.
struct ErrorRecord {
    int genCode = 0;
    Opt<int> subCode = 0; // absent: not known

    int osCode = 0;
    int severity = 2;
    std::string description;
    std::string operation;
    std::string filename;
    Opt<std::string> subSystem; // absent: not known
    Opt<ValueList> args;        // absent: the error has no argument list
    bool canRetry = false;
    bool canDefault = false;
    bool canSubstitute = false;
    int tries = 0;
    // Where the error arose: the framework's named frames from the one that raised it outward
    // (empty: the frames open when the handler runs).
    std::vector<KvCallFrame> aFrames;
};

// The current error callback receives every error record; its answer tells the raiser how to
// go on: true retry, false continue with the default, a number use it as the result.
using ErrorCallback = std::function<Value(const ErrorRecord&)>;

// The error-callback slot.
ErrorCallback GetErrorBlock();
// Installs a callback and returns the one it replaced.
ErrorCallback SetErrorBlock(ErrorCallback fn);
// Hands a record to the current callback and returns its answer (absent when none is set).
Value EvalErrorBlock(const ErrorRecord& err);

// Makes the framework's error handler the callback of every runtime error.
void ERRORSYS();
void ERRORLINK();
void KV_GT();
// The framework's error handler: settles division by zero and sharing failures silently,
// otherwise writes "Error.log", shows the error dialog and ends the program or answers how to go
// on (true retry, false default).
Value ERRORDIALOG(const ErrorRecord& err);
// The one-line description of an error used in the log and the dialog.
std::string ERRORMESSAGE(const ErrorRecord& err);
// The runtime's network-error flag: set when a sharing failure was settled. Answers the current
// value and replaces it when given one.
bool NETERR(Opt<bool> lOn = std::nullopt);
// The framework's numbered errors 1 to 6; absent for any other number.
std::optional<ErrorRecord> _KVGENERROR(int nError, const std::string& cOperation = {});
// Raises framework error `nError` through the current callback and returns its answer.
Value KvRaise(int nError, const std::string& cOperation = {});
Value __LOWMEMERROR();

// An error record for an exception that reached the window procedure or the main function.
// Call it first thing in the catch block: it takes the frames the exception left. The operation
// the exception stopped may be retried (the message is handled again) or left to its default.
ErrorRecord ErrorFromException(const std::exception& e);
ErrorRecord ErrorFromUnknownException();

// Ends the process at once with an exit code (after flushing the standard streams).
[[noreturn]] void KvQuit(int nExitCode);

// Test hook. How the error handler ends the program (after releasing the resource libraries and
// posting the quit message): KvQuit by default. A test installs its own and gets the exit code; the
// handler then answers false. Answers the routine it replaced.
using KvQuitFn = std::function<void(int)>;
KvQuitFn KvSetErrorQuit(KvQuitFn fn);
// Test hook. How "See Error.log file" shows the log: given the log's full path. By default the
// desktop's viewer (xdg-open) on a display, and a line on the standard error output headless.
// Answers the routine it replaced.
using KvViewerFn = std::function<void(const std::string&)>;
KvViewerFn KvSetErrorViewer(KvViewerFn fn);
// The file the handler writes: "Error.log" in the current directory.
constexpr const char* kErrorLogName = "Error.log";

} // namespace korvel
