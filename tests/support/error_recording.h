// A headless session whose framework errors are recorded for the test to check, instead of going
// to the program's error handler.
#pragma once

#include "function/errsys.h"
#include "support/headless.h"

#include <vector>

namespace korvel_test {

class ErrorRecordingTest : public HeadlessTest {
protected:
    // Starts recording into `errors` (emptied first); the handler that was set is kept.
    void record_errors() {
        errors.clear();
        old_handler_ = korvel::SetErrorBlock([this](const korvel::ErrorRecord& e) {
            errors.push_back(e);
            return korvel::Value(false);
        });
    }
    // Puts back the handler that was set before record_errors().
    void restore_error_handler() { korvel::SetErrorBlock(old_handler_); }

    std::vector<korvel::ErrorRecord> errors;

private:
    korvel::ErrorCallback old_handler_;
};

} // namespace korvel_test
