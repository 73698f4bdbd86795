#include "function/errsys.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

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
    ErrorCallback fn = slot();
    if (!fn) return {};
    return fn(err);
}

void ERRORSYS() {
    SetErrorBlock(&ERRORDIALOG);
}
void ERRORLINK() {}
void KV_GT() {}

Value ERRORDIALOG(const ErrorRecord& err) {
    // Division by zero yields 0 without a word.
    if (err.genCode == 5) return Value(0);
    std::fprintf(stderr, "Error %s/%d  %s%s%s\n", err.subSystem.c_str(), err.subCode,
                 err.description.c_str(), err.operation.empty() ? "" : ": ", err.operation.c_str());
    return Value(false);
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
    if (nError < 1 || nError > 6) return std::nullopt;
    const Row& r = rows[nError - 1];
    ErrorRecord e;
    e.description = r.description;
    e.severity = r.severity;
    e.subSystem = r.subsystem;
    e.subCode = r.subcode;
    e.canDefault = r.severity < 3;
    e.operation = cOperation;
    return e;
}

Value KvRaise(int nError, const std::string& cOperation) {
    std::optional<ErrorRecord> e = _KVGENERROR(nError, cOperation);
    if (!e) return {};
    return EvalErrorBlock(*e);
}

Value __LOWMEMERROR() {
    return KvRaise(4);
}

ErrorRecord ErrorFromException(const std::exception& ex) {
    ErrorRecord e;
    e.genCode = 0;
    e.severity = 2;
    e.subSystem = "C++";
    e.description = ex.what();
    e.canDefault = true;
    return e;
}

ErrorRecord ErrorFromUnknownException() {
    ErrorRecord e;
    e.severity = 2;
    e.subSystem = "C++";
    e.description = "Unknown exception";
    e.canDefault = true;
    return e;
}

void KvQuit(int nExitCode) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(nExitCode);
}

} // namespace korvel
