/*
 * Keeps one process-wide error callback and routes every error record through it. _KVGENERROR
 * turns a number from 1 to 6 into a record from a fixed table, and KvRaise adds the open call
 * frames and hands that record to EvalErrorBlock. ErrorFromException and ErrorFromUnknownException
 * build records from caught exceptions for the same callback. ERRORSYS installs ERRORDIALOG as the
 * callback, and KvQuit ends the process after flushing the standard streams.
 */
#include "function/errsys.h"

#include "base/object.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <utility>

namespace korvel {

namespace {

ErrorCallback& slot() {
    static ErrorCallback s;
    return s;
}

} // namespace

ErrorCallback GetErrorBlock() {
    return slot();
}

ErrorCallback SetErrorBlock(ErrorCallback fn) {
    ErrorCallback old = std::move(slot());
    slot() = std::move(fn);
    return old;
}

Value EvalErrorBlock(const ErrorRecord& err) {
    // Calls a copy, so a callback that installs another one through SetErrorBlock keeps running to
    // its end; with no callback set the answer is an empty Value.
    ErrorCallback fn = slot();
    if (!fn) return {};
    return fn(err);
}

void ERRORSYS() {
    SetErrorBlock(&ERRORDIALOG);
}
void ERRORLINK() {}
void KV_GT() {}

bool NETERR(Opt<bool> lOn) {
    // The previous value is always answered, so NETERR() reads the flag and NETERR(true) sets it
    // while reporting what it was.
    static bool flag = false;
    const bool old = flag;
    if (lOn) flag = *lOn;
    return old;
}

std::optional<ErrorRecord> _KVGENERROR(int nError, const std::string& cOperation) {
    struct Row {
        const char* description;
        int severity;
        const char* subsystem;
        int subcode;
    };
    static const Row rows[] = {
        {"Non defined Id", 3, "Korvel", 1},
        {"Duplicated Id", 3, "Korvel", 2},
        {"Cannot create Dialog Box", 3, "Korvel", 3},
        {"Memory Low", 1, "BASE", 5300},
        {"GPF occurred", 3, "Korvel", 5},
        {"Cannot create window or control", 3, "Korvel", 6},
    };
    // Row nError - 1 of the table: 4 gives "Memory Low" with subsystem BASE and subcode 5300.
    if (nError < 1 || nError > 6) return std::nullopt;
    const Row& r = rows[nError - 1];
    ErrorRecord e;
    e.description = r.description;
    e.severity = r.severity;
    e.subSystem = r.subsystem;
    e.subCode = r.subcode;
    // Only the severity-1 row, "Memory Low", can be left to its default; every other row is
    // severity 3.
    e.canDefault = r.severity < 3;
    e.operation = cOperation;
    return e;
}

Value KvRaise(int nError, const std::string& cOperation) {
    // A number without a framework error makes no record, and no callback is called with none.
    std::optional<ErrorRecord> e = _KVGENERROR(nError, cOperation);
    if (!e) return {};
    e->aFrames = KvCallFrames();
    return EvalErrorBlock(*e);
}

Value __LOWMEMERROR() {
    return KvRaise(4);
}

namespace {

ErrorRecord exception_record(std::string description) {
    ErrorRecord e;
    // The frames the exception left while unwinding come first, from the throw outward, followed
    // by the frames still open in the catch block; KvStackLines prints them in that order.
    e.aFrames = KvTakeUnwoundFrames();
    for (KvCallFrame& f : KvCallFrames())
        e.aFrames.push_back(std::move(f));
    e.genCode = 0;
    e.severity = 2;
    e.subSystem = "C++";
    e.description = std::move(description);
    e.canRetry = true;
    e.canDefault = true;
    return e;
}

} // namespace

ErrorRecord ErrorFromException(const std::exception& ex) {
    // An object the framework cannot keep: its own error, with what to do instead.
    if (dynamic_cast<const KvNotShared*>(&ex)) {
        ErrorRecord e = *_KVGENERROR(6, ex.what());
        e.aFrames = exception_record({}).aFrames;
        return e;
    }
    return exception_record(ex.what());
}

ErrorRecord ErrorFromUnknownException() {
    return exception_record("Unknown exception");
}

void KvQuit(int nExitCode) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(nExitCode);
}

} // namespace korvel
