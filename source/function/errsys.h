// Runtime errors: the error record, the process-wide error-callback slot, the framework's
// numbered errors and the program's end.
#pragma once

#include "classes/value.h"

#include <functional>
#include <optional>
#include <string>

namespace korvel {

// The description of one runtime or framework error.
struct ErrorRecord {
    int genCode = 0;
    int subCode = 0;
    int osCode = 0;
    int severity = 2;
    std::string description;
    std::string operation;
    std::string filename;
    std::string subSystem;
    ValueList args;
    bool canRetry = false;
    bool canDefault = false;
    bool canSubstitute = false;
    int tries = 0;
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
// The framework's error handler.
Value ERRORDIALOG(const ErrorRecord& err);
// The framework's numbered errors 1 to 6; absent for any other number.
std::optional<ErrorRecord> _KVGENERROR(int nError, const std::string& cOperation = {});
// Raises framework error `nError` through the current callback and returns its answer.
Value KvRaise(int nError, const std::string& cOperation = {});
Value __LOWMEMERROR();

// An error record for an exception that reached the window procedure or the main function.
ErrorRecord ErrorFromException(const std::exception& e);
ErrorRecord ErrorFromUnknownException();

// Ends the process at once with an exit code (after flushing the standard streams).
[[noreturn]] void KvQuit(int nExitCode);

} // namespace korvel
